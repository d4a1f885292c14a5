#include "foundation/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace orv {
namespace {

// The capacity follows the fixed growth rule: +16 up to 32, +64 up to 256, then doubling.
TEST(MemoryStream, CapacityFollowsTheGrowthRule) {
  struct Case {
    const char* name;
    std::vector<size_t> writes;
    int64_t capacity;
  };
  const Case cases[] = {
      {"one byte", {1}, 16},
      {"forty bytes in pieces", {1, 15, 16, 8}, 48},
      {"thirty-three bytes", {33}, 48},
      {"three hundred bytes", {40, 260}, 304},
      {"then one more", {300, 5}, 608},
      {"exactly 256", {256}, 304},
      {"one write of 1000", {1000}, 1216},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream stream;
    for (size_t n : c.writes) {
      std::vector<uint8_t> bytes(n, 0x5A);
      ASSERT_EQ(stream.Write(bytes.data(), n), n);
    }
    EXPECT_EQ(stream.Capacity(), c.capacity);
  }
}

TEST(MemoryStream, GrownCapacityOfLargeSizes) {
  EXPECT_EQ(MemoryStreamGrownCapacity(0, 257), 304 * 1);
  EXPECT_EQ(MemoryStreamGrownCapacity(304, 100000), 304 * 512);
  EXPECT_EQ(MemoryStreamGrownCapacity(256, 300), 320);
}

// A write that would need more than the limit writes nothing and returns 0, before it looks at
// the bytes (the buffer below is far smaller than the count on purpose); SetSize refuses sizes
// outside 0..limit before allocating.
TEST(MemoryStream, SizesBeyondTheLimitAreRefused) {
  TMemoryStream stream;
  stream.WriteAnsi("abc");
  const uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(stream.Write(bytes, static_cast<size_t>(TMemoryStream::kMaxSize) + 1), 0u);
  EXPECT_EQ(stream.Write(bytes, static_cast<size_t>(TMemoryStream::kMaxSize) - 1), 0u);
  EXPECT_EQ(stream.GetSize(), 3);
  EXPECT_EQ(stream.GetPosition(), 3);
  EXPECT_EQ(stream.Capacity(), 16);
  EXPECT_THROW(stream.WriteExact(bytes, static_cast<size_t>(TMemoryStream::kMaxSize)),
               EStreamWriteError);
  EXPECT_THROW(stream.SetSize(TMemoryStream::kMaxSize + 1), EStreamError);
  EXPECT_THROW(stream.SetSize(-1), EStreamError);
  EXPECT_EQ(stream.GetSize(), 3);
}

TEST(MemoryStream, PositionIsClampedToTheContent) {
  TMemoryStream stream;
  stream.WriteAnsi("0123456789");
  struct Case {
    int64_t asked, expected;
  };
  for (Case c :
       {Case{-5, 0}, Case{0, 0}, Case{7, 7}, Case{10, 10}, Case{11, 10}, Case{INT64_MAX, 10}}) {
    SCOPED_TRACE(c.asked);
    stream.SetPosition(c.asked);
    EXPECT_EQ(stream.GetPosition(), c.expected);
  }
}

// Growing by SetSize allocates exactly, zero-fills and keeps the content; shrinking keeps the
// buffer and pulls the position back; size 0 releases everything.
TEST(MemoryStream, SetSizeGrowsExactlyAndShrinksInPlace) {
  TMemoryStream stream;
  stream.WriteAnsi("abcdef");
  stream.SetSize(1000);
  EXPECT_EQ(stream.Capacity(), 1000);
  EXPECT_EQ(std::memcmp(stream.Memory(), "abcdef\0\0", 8), 0);
  EXPECT_EQ(stream.GetPosition(), 6);
  stream.SetPosition(900);
  stream.SetSize(3);
  EXPECT_EQ(stream.GetPosition(), 3);
  EXPECT_EQ(stream.Capacity(), 1000);
  stream.SetSize(0);
  EXPECT_EQ(stream.Capacity(), 0);
  EXPECT_EQ(stream.GetPosition(), 0);
}

TEST(MemoryStream, ReadDeliversWhatIsLeft) {
  TMemoryStream stream;
  stream.WriteAnsi("hello");
  stream.SetPosition(2);
  char out[16] = {};
  EXPECT_EQ(stream.Read(out, sizeof out), 3u);
  EXPECT_STREQ(out, "llo");
  EXPECT_EQ(stream.Read(out, sizeof out), 0u);
}

// A source of known size is copied in one piece from its position, limited to what it has.
TEST(MemoryStream, CopyFromKnownSizeReadsOnlyWhatIsLeft) {
  TMemoryStream source;
  std::vector<uint8_t> bytes(70000);
  std::iota(bytes.begin(), bytes.end(), uint8_t{0});
  source.WriteExact(bytes.data(), bytes.size());
  source.SetPosition(100);

  TMemoryStream target;
  target.WriteAnsi("xy");
  EXPECT_EQ(target.CopyFrom(source, 1'000'000), 69900);
  EXPECT_EQ(target.GetSize(), 69902);
  EXPECT_EQ(std::memcmp(target.Memory() + 2, bytes.data() + 100, 69900), 0);
  EXPECT_EQ(source.GetPosition(), 70000);
}

TEST(MemoryStream, FileRoundTrip) {
  const std::string path = std::string(ORV_BINARY_DIR) + "/MemoryStreamTest.bin";
  TMemoryStream out;
  out.WriteAnsi("round trip");
  out.SaveToFile(path);
  TMemoryStream in;
  in.WriteAnsi("old content that is longer");
  in.LoadFromFile(path);
  EXPECT_EQ(in.GetSize(), 10);
  EXPECT_EQ(in.GetPosition(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(in.Memory()), 10), "round trip");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace orv
