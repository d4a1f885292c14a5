#include "config/TextWriter.h"

#include <gtest/gtest.h>

#include "config/ConfigTestUtil.h"
#include "config/TextReader.h"

namespace orv {
namespace {

using test::BytesOf;

template <class TWriter>
std::string Written(void (*write)(TTextWriter&)) {
  TMemoryStream stream;
  {
    TWriter writer(stream);
    write(writer);
    writer.Detach();
  }
  return BytesOf(stream);
}

// Line ends in both encodings, and a pair written as one four-byte UTF-8 sequence.
TEST(TextWriter, WritesMarkTextAndLineEnds) {
  auto write = [](TTextWriter& w) {
    w.Write(u"a", TLineEnd::LF);
    w.Write(u"b", TLineEnd::CR);
    w.Write(u"c", TLineEnd::LFCR);
    w.WriteLine(u"\u00E9\U0001F600");
    w.Write(u"e", TLineEnd::None);
    w.NewLine();
  };
  EXPECT_EQ(Written<TUTF8Writer>(write),
            "\xEF\xBB\xBF"
            "a\nb\rc\n\r\xC3\xA9\xF0\x9F\x98\x80\r\ne\r\n");
  EXPECT_EQ(Written<TUnicodeWriter>(write),
            test::Utf16Bytes(u"a\nb\rc\n\r\u00E9\U0001F600\r\ne\r\n", false));
}

// Unpaired surrogates: a high one before anything but a low one is refused; alone at the end, or
// a lone low one, becomes U+FFFD so the file stays UTF-8.
TEST(TextWriter, Utf8WriterUnpairedSurrogates) {
  EXPECT_EQ(Written<TUTF8Writer>([](TTextWriter& w) { w.Write(u"a\xD83D", TLineEnd::None); }),
            "\xEF\xBB\xBF"
            "a\xEF\xBF\xBD");
  EXPECT_EQ(Written<TUTF8Writer>([](TTextWriter& w) { w.Write(u"\xDE00", TLineEnd::None); }),
            "\xEF\xBB\xBF\xEF\xBF\xBD");
  TMemoryStream stream;
  TUTF8Writer writer(stream);
  EXPECT_THROW(writer.Write(u"\xD83Dx", TLineEnd::None), EInvalidChar);
}

// A text bigger than the buffer arrives whole and reads back the same.
TEST(TextWriter, LargeTextRoundTrips) {
  TWideString text;
  for (int i = 0; i < 40000; ++i)
    text += static_cast<TWideChar>(i % 3 == 0 ? u'\u20AC' : u'a' + i % 26);
  TMemoryStream stream;
  {
    TUTF8Writer writer(stream);
    writer.WriteLine(text);
  }
  stream.SetPosition(0);
  std::unique_ptr<TTextReader> reader = FindReader(stream);
  TWideString back(text.size() + 10, u'\0');
  back.resize(reader->Read(back, 0, back.size()));
  EXPECT_EQ(back, text + u"\r\n");
}

// A stream that takes fewer bytes than written is a write error, not silence.
TEST(TextWriter, ShortWriteRaises) {
  test::TFullStream stream;
  TUTF8Writer writer(stream);
  writer.WriteLine(u"x");
  EXPECT_THROW(writer.Flush(), EStreamWriteError);
  writer.Detach();
  EXPECT_THROW(writer.Flush(), EStreamWriteError);  // detached: no stream any more
}

}  // namespace
}  // namespace orv
