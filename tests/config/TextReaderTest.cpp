#include "config/TextReader.h"

#include <cstdio>
#include <map>

#include <gtest/gtest.h>

#include "config/ConfigTestUtil.h"

namespace orv {
namespace {

using test::StreamOf;
using test::Utf16Bytes;

// Reads the whole text in pieces of `piece` units.
TWideString ReadAll(TTextReader& reader, size_t piece = 1000) {
  TWideString text, buffer(piece, u'\0');
  for (;;) {
    const size_t got = reader.Read(buffer, 0, piece);
    text.append(buffer, 0, got);
    if (got == 0) return text;
  }
}

struct TDecoded {
  std::string className;
  TWideString text;
};

TDecoded Decode(const std::string& bytes, size_t piece = 1000) {
  auto stream = StreamOf(bytes);
  std::unique_ptr<TTextReader> reader = FindReader(*stream);
  return {reader->ClassName(), ReadAll(*reader, piece)};
}

const char16_t kSample[] = u"[Main]\r\nTitle=\u00C9t\u00E9 \u20AC \U0001F600";

// The byte-order mark picks the reader, and every encoding yields the same units.
TEST(TextReader, DetectsEncodingFromByteOrderMark) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* reader;
    TWideString text;
  } cases[] = {
      {"utf-16le", Utf16Bytes(kSample, false), "TUnicodeReader", kSample},
      {"utf-16be", Utf16Bytes(kSample, true), "TUnicodeBEReader", kSample},
      {"utf-8", "\xEF\xBB\xBF[Main]\r\nTitle=\xC3\x89t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "TUTF8Reader", kSample},
      {"FF FE 00 00 is utf-16le", std::string("\xFF\xFE\x00\x00", 4), "TUnicodeReader",
       TWideString(1, u'\0')},
      {"mark only", "\xEF\xBB\xBF", "TUTF8Reader", u""},
      {"one plain byte", "A", "TAnsiReader", u"A"},
      // Without a mark UTF-8 is taken for ANSI text: each byte is one CP1252 character.
      {"utf-8 without mark", "\xC3\xA9", "TAnsiReader", u"\u00C3\u00A9"},
      {"half a mark", "\xEF\xBBx", "TAnsiReader", u"\u00EF\u00BBx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TDecoded decoded = Decode(c.bytes);
    EXPECT_EQ(decoded.className, c.reader);
    EXPECT_EQ(decoded.text, c.text);
  }
}

// Detection needs at least one byte, and all of a mark it has begun to match.
TEST(TextReader, ShortStreamsFailDetection) {
  for (const char* bytes : {"", "\xFF", "\xFE", "\xEF", "\xEF\xBB"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
    auto stream = StreamOf(bytes);
    EXPECT_THROW(FindReader(*stream), EStreamReadError);
  }
}

// Sequences of every length decode wherever the 32,768-byte refill cuts them.
TEST(TextReader, Utf8SequencesSplitAcrossRefill) {
  const std::string sequences[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  const TWideString units[] = {u"\u00E9", u"\u20AC", u"\U0001F600"};
  for (size_t s = 0; s < 3; ++s) {
    for (size_t cut = 1; cut < sequences[s].size() + 1; ++cut) {
      SCOPED_TRACE(testing::Message() << "sequence " << s << " cut " << cut);
      // The mark is not in the buffer: the buffer starts after it.
      const size_t lead = TUnicodeReader::kBufferBytes - cut;
      const std::string bytes = "\xEF\xBB\xBF" + std::string(lead, 'a') + sequences[s] + "z";
      const TWideString expected = TWideString(lead, u'a') + units[s] + u"z";
      EXPECT_EQ(Decode(bytes).text, expected);
      EXPECT_EQ(Decode(bytes, 7).text, expected);
    }
  }
}

// A pair that does not fit the caller's room arrives in two reads, and nothing is lost; a
// position taken between the halves returns to the low half.
TEST(TextReader, SurrogatePairDeliveredInTwoReads) {
  auto stream = StreamOf("\xEF\xBB\xBFx\xF0\x9F\x98\x80y");
  std::unique_ptr<TTextReader> reader = FindReader(*stream);
  EXPECT_EQ(ReadAll(*reader, 1), u"x\U0001F600y");

  stream->SetPosition(0);
  reader = FindReader(*stream);
  TWideChar unit = 0;
  ASSERT_EQ(reader->Read(&unit, 1), 1u);
  ASSERT_EQ(reader->Read(&unit, 1), 1u);
  EXPECT_EQ(unit, 0xD83D);
  const std::unique_ptr<TTextPosition> between = reader->GetPosition();
  EXPECT_EQ(ReadAll(*reader), u"\xDE00y");
  reader->SetPosition(*between);
  EXPECT_EQ(reader->CharCount(), 2);
  EXPECT_EQ(ReadAll(*reader, 1), u"\xDE00y");
}

// Bytes UTF-8 cannot carry raise EInvalidChar (the units before them are delivered first).
TEST(TextReader, InvalidUtf8RaisesInvalidChar) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"continuation as lead", "ab\x80"},
      {"FE lead", "\xFE"},
      {"FF lead", "\xFF\x80"},
      {"bad continuation", "\xC3("},
      {"above U+10FFFF", "\xF4\x90\x80\x80"},
      {"five bytes above U+10FFFF", "\xF8\x88\x80\x80\x80"},
      {"cut short at the end", "ab\xE2\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = StreamOf("\xEF\xBB\xBF" + c.bytes);
    std::unique_ptr<TTextReader> reader = FindReader(*stream);
    EXPECT_THROW(ReadAll(*reader), EInvalidChar);
  }
}

// Old forms the reader accepts as they are: overlong sequences and encoded surrogates.
TEST(TextReader, Utf8ReaderDoesNotCheckOverlongForms) {
  EXPECT_EQ(Decode("\xEF\xBB\xBF\xC0\xAF\xED\xA0\x80").text, TWideString(u"/\xD800"));
}

// An odd trailing byte of a UTF-16 text is dropped.
TEST(TextReader, Utf16OddTrailingByteIsDropped) {
  EXPECT_EQ(Decode(std::string("\xFF\xFE"
                               "a\0b",
                               5))
                .text,
            u"a");
}

// ANSI texts: the CP1252 bytes glibc leaves undefined read as Windows reads them; a double-byte
// code page joins a pair that the 4,096-byte buffer splits.
TEST(TextReader, AnsiCodePages) {
  EXPECT_EQ(Decode("\xC9t\xE9 \x80 \x89").text, u"\u00C9t\u00E9 \u20AC \u2030");
  EXPECT_EQ(Decode("\x81\x8D\x8F\x90\x9D").text, u"\u0081\u008D\u008F\u0090\u009D");

  TRef<TAnsiCodePage> cp932 = TAnsiCodePage::Build("932");
  const std::string japanese = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67";
  const TWideString expected = u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8";
  for (size_t pad : {size_t{0}, TAnsiReader::kBufferBytes - 1, TAnsiReader::kBufferBytes - 3}) {
    SCOPED_TRACE(pad);
    auto stream = StreamOf(std::string(pad, 'a') + japanese + "\xB1\x8A\xBF");
    TAnsiReader reader(*stream, cp932);
    EXPECT_EQ(ReadAll(reader, 5), TWideString(pad, u'a') + expected + u"\uFF71\u6F22");
  }
  // A lead byte at the very end, or a pair the code page lacks, gives unit 0.
  auto stream = StreamOf(
      "a\x81\x20"
      "b\x93");
  TAnsiReader reader(*stream, cp932);
  EXPECT_EQ(ReadAll(reader), TWideString(u"a\0b\0", 4));
  EXPECT_THROW(TAnsiCodePage::Build("no-such-code-page"), EUnknownCodePage);
}

// Every byte and byte pair maps as Python's codec (Microsoft's tables) maps it; the five CP1252
// bytes the codec leaves undefined are the C1 controls Windows gives them.
TEST(TextReader, CodePageTablesMatchPythonCodecs) {
  for (const char* codePage : {"cp1252", "cp932"}) {
    SCOPED_TRACE(codePage);
    const std::string script = std::string("python3 -c \"") +
                               "import sys\n"
                               "cp=sys.argv[1]\n"
                               "for b in range(256):\n"
                               " try:\n"
                               "  s=bytes([b]).decode(cp)\n"
                               "  print('%x %x'%(b,ord(s)));continue\n"
                               " except UnicodeDecodeError: pass\n"
                               " for t in range(256):\n"
                               "  try: print('%x %x'%(b*256+t,ord(bytes([b,t]).decode(cp))))\n"
                               "  except (UnicodeDecodeError,TypeError): pass\n"
                               "\" " +
                               codePage + " 2>/dev/null";
    FILE* pipe = popen(script.c_str(), "r");
    if (pipe == nullptr) GTEST_SKIP() << "python3 is not available";
    std::map<unsigned, unsigned> expected;
    unsigned code = 0, unit = 0;
    while (std::fscanf(pipe, "%x %x", &code, &unit) == 2) expected[code] = unit;
    pclose(pipe);
    if (expected.empty()) GTEST_SKIP() << "python3 is not available";
    EXPECT_GE(expected.size(), std::string(codePage) == "cp932" ? 9000u : 250u);
    if (std::string(codePage) == "cp1252") {
      for (unsigned byte : {0x81u, 0x8Du, 0x8Fu, 0x90u, 0x9Du}) expected[byte] = byte;
    }

    std::map<unsigned, unsigned> ours;
    TRef<TAnsiCodePage> page = TAnsiCodePage::Build(codePage);
    for (unsigned lead = 0; lead < 256; ++lead) {
      if (const TDBCSInfo* info = page->Lead(static_cast<uint8_t>(lead))) {
        for (unsigned trail = 0; trail < 256; ++trail) {
          if (info->trail[trail] != 0) ours[lead * 256 + trail] = info->trail[trail];
        }
      } else {
        ours[lead] = page->Single(static_cast<uint8_t>(lead));
      }
    }
    // Python decodes undefined single bytes of a double-byte page as errors; we give unit 0.
    for (auto it = ours.begin(); it != ours.end();) {
      it = it->second == 0 && !expected.contains(it->first) ? ours.erase(it) : std::next(it);
    }
    EXPECT_EQ(ours, expected);
  }
}

// A position goes only to the reader that made it, and brings that reader back.
TEST(TextReader, PositionsBelongToTheirReader) {
  for (const std::string& bytes :
       {std::string("\xEF\xBB\xBFhello"), std::string("hello"), Utf16Bytes(u"hello", true)}) {
    auto stream = StreamOf(bytes);
    auto other = StreamOf(bytes);
    std::unique_ptr<TTextReader> reader = FindReader(*stream);
    std::unique_ptr<TTextReader> otherReader = FindReader(*other);
    SCOPED_TRACE(reader->ClassName());
    EXPECT_EQ(reader->Skip(2), 2u);
    const std::unique_ptr<TTextPosition> position = reader->GetPosition();
    EXPECT_EQ(ReadAll(*reader), u"llo");
    reader->SetPosition(*position);
    EXPECT_EQ(ReadAll(*reader), u"llo");
    EXPECT_THROW(otherReader->SetPosition(*position), EIncorrectPositionValue);
    EXPECT_THROW(reader->SetPosition(TTextPosition()), EIncorrectPositionValue);
  }
}

}  // namespace
}  // namespace orv
