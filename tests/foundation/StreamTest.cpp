#include "foundation/Stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/MemoryStream.h"

namespace orv {
namespace {

// A read-only stream over fixed bytes that can hide its size, claim more bytes than it has, and
// deliver at most `piece` bytes per Read.
class TScriptedStream : public TStream {
 public:
  TScriptedStream(std::vector<uint8_t> bytes, int64_t claimedSize, size_t piece = SIZE_MAX)
      : m_bytes(std::move(bytes)), m_claimedSize(claimedSize), m_piece(piece) {}
  int64_t GetPosition() const override { return m_position; }
  void SetPosition(int64_t position) override { m_position = position; }
  int64_t GetSize() const override { return m_claimedSize; }
  void SetSize(int64_t) override { throw EStreamError(); }
  size_t Read(void* buffer, size_t count) override {
    if (m_position >= static_cast<int64_t>(m_bytes.size())) return 0;
    const size_t n = std::min({count, m_piece, m_bytes.size() - static_cast<size_t>(m_position)});
    std::memcpy(buffer, m_bytes.data() + m_position, n);
    m_position += static_cast<int64_t>(n);
    return n;
  }
  size_t Write(const void*, size_t) override { return 0; }

 private:
  std::vector<uint8_t> m_bytes;
  int64_t m_claimedSize;
  size_t m_piece;
  int64_t m_position = 0;
};

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

std::vector<uint8_t> Content(const TMemoryStream& stream) {
  return {stream.Memory(), stream.Memory() + stream.GetSize()};
}

// Typed values are stored little-endian whatever the machine, and read back as written.
TEST(Stream, TypedValuesAreLittleEndian) {
  TMemoryStream stream;
  stream.WriteByte(0xA1);
  stream.WriteWord(0xB2C3);
  stream.WriteInt32(-2);
  stream.WriteInt64(0x0102030405060708);
  stream.WriteFloat32(1.5f);
  const std::vector<uint8_t> expected = {0xA1, 0xC3, 0xB2, 0xFE, 0xFF, 0xFF, 0xFF, 0x08, 0x07, 0x06,
                                         0x05, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0xC0, 0x3F};
  EXPECT_EQ(Content(stream), expected);
  stream.SetPosition(0);
  EXPECT_EQ(stream.ReadByte(), 0xA1);
  EXPECT_EQ(stream.ReadWord(), 0xB2C3);
  EXPECT_EQ(stream.ReadInt32(), -2);
  EXPECT_EQ(stream.ReadInt64(), 0x0102030405060708);
  EXPECT_EQ(stream.ReadFloat32(), 1.5f);
}

// A typed read that finds fewer bytes than the value needs raises EStreamReadError.
TEST(Stream, ShortTypedReadsRaise) {
  struct Case {
    const char* name;
    size_t bytes;
    void (*read)(TStream&);
  };
  const Case cases[] = {
      {"byte of nothing", 0, [](TStream& s) { s.ReadByte(); }},
      {"word of one byte", 1, [](TStream& s) { s.ReadWord(); }},
      {"int32 of three", 3, [](TStream& s) { s.ReadInt32(); }},
      {"int64 of seven", 7, [](TStream& s) { s.ReadInt64(); }},
      {"float of two", 2, [](TStream& s) { s.ReadFloat32(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedStream stream(Pattern(c.bytes), static_cast<int64_t>(c.bytes));
    EXPECT_THROW(c.read(stream), EStreamReadError);
  }
  EXPECT_EQ(EStreamReadError().Message(), "Tarquel Exception: \"EStreamReadError\"");
}

// A typed write to a stream that takes fewer bytes raises EStreamWriteError.
TEST(Stream, ShortTypedWritesRaise) {
  TScriptedStream readOnly({}, 0);
  EXPECT_THROW(readOnly.WriteByte(1), EStreamWriteError);
  EXPECT_THROW(readOnly.WriteInt32(1), EStreamWriteError);
  EXPECT_THROW(readOnly.WriteAnsi("x"), EStreamWriteError);
  EXPECT_NO_THROW(readOnly.WriteAnsi(""));
}

// Texts longer than one 1024-byte piece are written whole; wide text goes out as UTF-16LE.
TEST(Stream, TextWritersAndReaders) {
  TMemoryStream stream;
  std::u16string wide(1500, u'\0');
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<char16_t>(0x20 + i * 37);
  stream.WriteWide(wide);
  std::string ansi(2500, 'q');
  ansi[2499] = 'z';
  stream.WriteAnsi(ansi);
  EXPECT_EQ(stream.GetSize(), 3000 + 2500);
  EXPECT_EQ(stream.Memory()[2], 0x45);  // unit 1 is 0x45, low byte first
  EXPECT_EQ(stream.Memory()[3], 0x00);

  stream.SetPosition(0);
  std::u16string wideBack(1502, u'#');
  EXPECT_EQ(stream.ReadWideChars(wideBack, 2, 1500), 1500u);
  EXPECT_EQ(wideBack.substr(2), wide);
  std::string ansiBack(2500, ' ');
  EXPECT_EQ(stream.ReadAnsiChars(ansiBack, 0, 2500), 2500u);
  EXPECT_EQ(ansiBack, ansi);
}

// Reading wide characters stops at the end of the stream and counts whole units only; a read
// that ends in the middle of a unit does not shift the following units.
TEST(Stream, ReadWideCharsEndsEarlyOnShortData) {
  TScriptedStream stream({'a', 0, 'b', 0, 'c'}, 5, 3);
  std::u16string text(4, u'-');
  EXPECT_EQ(stream.ReadWideChars(text, 0, 4), 2u);
  EXPECT_EQ(text, u"ab--");
}

// LoadFrom a source that cannot tell its size copies until it ends, and leaves it where it was.
TEST(Stream, LoadFromUnknownSizeCopiesToTheEnd) {
  const std::vector<uint8_t> bytes = Pattern(100000);
  TScriptedStream source(bytes, -1, 1000);
  source.SetPosition(1234);
  TMemoryStream target;
  target.WriteAnsi("old");
  target.LoadFrom(source);
  EXPECT_EQ(Content(target), bytes);
  EXPECT_EQ(target.GetPosition(), 0);
  EXPECT_EQ(source.GetPosition(), 1234);
}

// A source that claims more than it delivers makes LoadFrom raise EStreamError; the source's
// position is still restored.
TEST(Stream, LoadFromShortSourceRaises) {
  TScriptedStream source(Pattern(100), 150, 7);
  source.SetPosition(40);
  TMemoryStream target;
  EXPECT_THROW(target.LoadFrom(source), EStreamError);
  EXPECT_EQ(source.GetPosition(), 40);
  EXPECT_EQ(target.GetPosition(), 0);
}

// The general copy moves at most `count` bytes in pieces and stops when the source is dry.
TEST(Stream, CopyFromStopsAtCountOrAtTheEnd) {
  const std::vector<uint8_t> bytes = Pattern(70000);
  TScriptedStream source(bytes, -1, 5000);
  TMemoryStream target;
  EXPECT_EQ(target.CopyFrom(source, 40000), 40000);
  EXPECT_EQ(target.CopyFrom(source, 40000), 30000);
  EXPECT_EQ(target.CopyFrom(source, 40000), 0);
  EXPECT_EQ(Content(target), bytes);
  EXPECT_EQ(target.CopyFrom(source, -3), 0);
}

// A target that refuses bytes makes the general copy raise EStreamWriteError.
TEST(Stream, CopyIntoRefusingTargetRaises) {
  TMemoryStream source;
  source.WriteAnsi("data");
  source.SetPosition(0);
  TScriptedStream target({}, 0);
  EXPECT_THROW(target.CopyFrom(source, 4), EStreamWriteError);
}

}  // namespace
}  // namespace orv
