#include "package/InflateStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "foundation/FileStream.h"
#include "foundation/MemoryStream.h"
#include "package/DeflateFixtures.h"
#include "package/LoadHookTesting.h"
#include "package/PartialStream.h"

namespace orv {
namespace {

using testing::MixedContent;
using testing::Noise;
using testing::RawDeflate;
using testing::TBytes;

std::unique_ptr<TMemoryStream> StreamOf(const TBytes& bytes) {
  auto stream = std::make_unique<TMemoryStream>();
  stream->WriteExact(bytes.data(), bytes.size());
  stream->SetPosition(0);
  return stream;
}

// Reads everything in pieces whose sizes come from `pieceOf(i)`.
template <class F>
TBytes ReadAll(TStream& stream, F pieceOf) {
  TBytes out;
  for (size_t i = 0;; ++i) {
    const size_t piece = pieceOf(i);
    const size_t at = out.size();
    out.resize(at + piece);
    const size_t got = stream.Read(out.data() + at, piece);
    out.resize(at + got);
    if (got == 0) return out;
  }
}

struct TFixture {
  const char* name;
  TBytes original;
  TBytes packed;
};

std::vector<TFixture> Fixtures() {
  const TBytes mixed = MixedContent(200000, 7);
  const TBytes noise = Noise(150000, 8);
  std::vector<TFixture> fixtures = {
      {"dynamic blocks", mixed, RawDeflate(mixed)},
      {"fixed-code blocks", mixed, RawDeflate(mixed, 6, Z_FIXED)},
      {"stored blocks", MixedContent(70000, 9), RawDeflate(MixedContent(70000, 9), 0)},
      // Packed larger than the 65,536-byte input buffer: several refills.
      {"incompressible", noise, RawDeflate(noise)},
      {"one byte", {42}, RawDeflate({42})},
      {"empty", {}, RawDeflate({})},
  };
  return fixtures;
}

// Every fixture decodes to its original whatever the read sizes: fixed odd sizes from 1 to 300
// bytes and seeded random ones.
TEST(InflateStream, DecodesInAnyPieceSize) {
  const size_t fixedPieces[] = {1, 2, 3, 7, 64, 255, 256, 257, 300, 65536, 1 << 20};
  for (const TFixture& fixture : Fixtures()) {
    for (size_t piece : fixedPieces) {
      SCOPED_TRACE(std::string(fixture.name) + ", pieces of " + std::to_string(piece));
      auto source = StreamOf(fixture.packed);
      TInflateStream stream(*source, -1);
      EXPECT_EQ(ReadAll(stream, [&](size_t) { return piece; }), fixture.original);
      EXPECT_EQ(stream.GetPosition(), static_cast<int64_t>(fixture.original.size()));
      EXPECT_TRUE(stream.Finished());
    }
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(fixture.name) + ", random pieces, seed " + std::to_string(seed));
      std::mt19937 random(seed);
      auto source = StreamOf(fixture.packed);
      TInflateStream stream(*source, -1);
      EXPECT_EQ(ReadAll(stream, [&](size_t) { return 1 + random() % 300; }), fixture.original);
    }
  }
}

// zlib can hold the last output after taking its last input (a long final match whose end of
// block already sits in its bit buffer); a read that ends right there must not lose it. Split
// small streams at every point: the two reads together give everything.
TEST(InflateStream, NoOutputLostAtAnySplit) {
  // Runs after prefixes of different lengths end the data at different bit alignments.
  std::vector<TBytes> originals = {MixedContent(3000, 3), Noise(600, 2)};
  for (size_t prefix = 0; prefix < 24; ++prefix) {
    TBytes original = Noise(prefix, static_cast<uint32_t>(prefix));
    original.insert(original.end(), 700, 'x');
    originals.push_back(original);
  }
  for (const TBytes& original : originals) {
    for (int strategy : {Z_FIXED, Z_DEFAULT_STRATEGY}) {
      const TBytes packed = RawDeflate(original, 9, strategy);
      for (size_t split = 0; split <= original.size(); ++split) {
        SCOPED_TRACE("size " + std::to_string(original.size()) + ", strategy " +
                     std::to_string(strategy) + ", split " + std::to_string(split));
        auto source = StreamOf(packed);
        TInflateStream stream(*source, -1);
        TBytes out(original.size() + 10);
        const size_t first = stream.Read(out.data(), split);
        ASSERT_EQ(first, split);
        const size_t second = stream.Read(out.data() + first, out.size() - first);
        ASSERT_EQ(first + second, original.size());
        out.resize(original.size());
        ASSERT_EQ(out, original);
      }
    }
  }
}

// A source that delivers one byte per read starves zlib of input at every step.
class TTrickleStream : public TMemoryStream {
 public:
  size_t Read(void* buffer, size_t count) override {
    return TMemoryStream::Read(buffer, count == 0 ? 0 : 1);
  }
};

TEST(InflateStream, DecodesFromATricklingSource) {
  const TBytes original = MixedContent(20000, 4);
  const TBytes packed = RawDeflate(original);
  TTrickleStream source;
  source.WriteExact(packed.data(), packed.size());
  source.SetPosition(0);
  TInflateStream stream(source, -1);
  EXPECT_EQ(ReadAll(stream, [](size_t) { return 4096; }), original);
}

// Data cut short, damaged, or absent raises EZDecompressionError with zlib's text; it is never
// handed out as a complete result.
TEST(InflateStream, TruncatedOrDamagedDataRaises) {
  const TBytes original = MixedContent(100000, 5);
  const TBytes packed = RawDeflate(original);
  TBytes damaged = packed;
  damaged[0] = 0xFF;  // a block type that does not exist
  struct Case {
    const char* name;
    TBytes packed;
    const char* message;
  };
  const Case cases[] = {
      {"no bytes at all", {}, "buffer error"},
      {"first byte only", TBytes(packed.begin(), packed.begin() + 1), "buffer error"},
      {"half", TBytes(packed.begin(), packed.begin() + packed.size() / 2), "buffer error"},
      {"all but the last byte", TBytes(packed.begin(), packed.end() - 1), "buffer error"},
      {"bad block type", damaged, "data error"},
  };
  for (const Case& c : cases) {
    for (size_t piece : {size_t{1}, size_t{300}, size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      auto source = StreamOf(c.packed);
      TInflateStream stream(*source, -1);
      try {
        ReadAll(stream, [&](size_t) { return piece; });
        ADD_FAILURE() << "no exception";
      } catch (const EZDecompressionError& e) {
        EXPECT_EQ(e.Message(), c.message);
      }
    }
  }
  // Loading a whole entry does not turn the failure into a short result either.
  auto source = StreamOf(TBytes(packed.begin(), packed.end() - 1));
  TInflateStream stream(*source, -1);
  TMemoryStream whole;
  EXPECT_THROW(whole.LoadFrom(stream), EZDecompressionError);
}

// Bytes after the end of the compressed data are not decoded and do not disturb the result.
TEST(InflateStream, IgnoresWhatFollowsTheData) {
  const TBytes original = MixedContent(5000, 6);
  TBytes packed = RawDeflate(original);
  packed.insert(packed.end(), {0xFF, 0xFF, 0xFF, 0x00});
  auto source = StreamOf(packed);
  TInflateStream stream(*source, -1);
  EXPECT_EQ(ReadAll(stream, [](size_t) { return 999; }), original);
}

// Seeking: forward decodes and discards (also in 8,192-byte steps), 0 restarts, the current
// position is a no-op even when it is not 0, backward and past the end raise.
TEST(InflateStream, SeekingRules) {
  const TBytes original = MixedContent(100000, 10);
  auto source = StreamOf(RawDeflate(original));
  TInflateStream stream(*source, 123);
  EXPECT_EQ(stream.GetSize(), 123);

  uint8_t bytes[100];
  for (int64_t position = 8192; position + 100 <= 100000; position += 8192) {
    SCOPED_TRACE(position);
    stream.SetPosition(position);
    ASSERT_EQ(stream.Read(bytes, 100), 100u);
    EXPECT_EQ(std::memcmp(bytes, original.data() + position, 100), 0);
    EXPECT_EQ(stream.GetPosition(), position + 100);
  }
  const int64_t here = stream.GetPosition();
  stream.SetPosition(here);  // no-op: the next bytes follow on
  ASSERT_EQ(stream.Read(bytes, 10), 10u);
  EXPECT_EQ(std::memcmp(bytes, original.data() + here, 10), 0);

  try {
    stream.SetPosition(here - 1);
    ADD_FAILURE() << "backward seek accepted";
  } catch (const EZDecompressionError& e) {
    EXPECT_EQ(e.Message(), "Invalid ZStream operation!");
  }
  EXPECT_THROW(stream.SetPosition(-1), EZDecompressionError);
  EXPECT_THROW(stream.SetSize(10), EZDecompressionError);
  EXPECT_THROW(stream.WriteByte(1), EZDecompressionError);

  stream.SetPosition(0);
  ASSERT_EQ(stream.Read(bytes, 100), 100u);
  EXPECT_EQ(std::memcmp(bytes, original.data(), 100), 0);

  EXPECT_THROW(stream.SetPosition(100001), EStreamReadError);
  stream.SetPosition(0);
  stream.SkipToEnd();
  EXPECT_EQ(stream.GetPosition(), 100000);
}

// Two decoding streams on one source, read alternately, each deliver their own data: each puts
// the source back where it left it.
TEST(InflateStream, TwoStreamsShareOneSource) {
  const TBytes first = Noise(150000, 11);
  const TBytes second = MixedContent(150000, 12);
  const TBytes packedFirst = RawDeflate(first);
  TBytes both = packedFirst;
  const TBytes packedSecond = RawDeflate(second);
  both.insert(both.end(), packedSecond.begin(), packedSecond.end());
  auto source = StreamOf(both);
  TInflateStream a(*source, -1);
  source->SetPosition(static_cast<int64_t>(packedFirst.size()));
  TInflateStream b(*source, -1);

  TBytes outA(first.size()), outB(second.size());
  size_t atA = 0, atB = 0;
  while (atA < outA.size() || atB < outB.size()) {
    atA += a.Read(outA.data() + atA, std::min<size_t>(20000, outA.size() - atA));
    atB += b.Read(outB.data() + atB, std::min<size_t>(20000, outB.size() - atB));
  }
  EXPECT_EQ(outA, first);
  EXPECT_EQ(outB, second);
}

// A whole entry loads into a memory stream; the progress event follows each refill.
TEST(InflateStream, LoadsWholeAndReportsProgress) {
  const TBytes original = Noise(200000, 13);
  auto source = StreamOf(RawDeflate(original));
  TInflateStream stream(*source, -1);
  int refills = 0;
  stream.SetProgress([&] { ++refills; });
  TMemoryStream whole;
  whole.LoadFrom(stream);
  ASSERT_EQ(whole.GetSize(), static_cast<int64_t>(original.size()));
  EXPECT_EQ(std::memcmp(whole.Memory(), original.data(), original.size()), 0);
  EXPECT_EQ(refills, 4);  // about 200 KB of input in 65,536-byte blocks
}

// A clock that moves on by 1 ms whenever it is read, so that yields fall due while loading.
class TTickingEnvironment : public testing::TManualLoadHookEnvironment {
 public:
  int64_t NowMs() override { return ++nowMs; }
};

// The whole road of a deflated entry while a show plays: a file, the entry's window with the load
// hook in 256-byte pieces, and the decoder on top. The bytes are right and the hook yields.
TEST(InflateStream, DeflatedEntryOfAFileWhilePlaying) {
  const TBytes original = MixedContent(300000, 15);
  const TBytes packed = RawDeflate(original);
  const std::string path = std::string(ORV_BINARY_DIR) + "/InflateStreamTest-entry.bin";
  {
    TFileStream file(path, TFileAccess::Write, TFileShare::None, TFileCreation::CreateAlways);
    file.WriteAnsi("leading bytes");
    file.WriteExact(packed.data(), packed.size());
    file.WriteAnsi("trailing bytes");
  }
  TTickingEnvironment environment;
  struct TRestoreHook {
    ~TRestoreHook() {
      SetLoadMode(TLoadMode::Idle);
      SetLoadHookEnvironment(nullptr);
    }
  } restore;
  SetLoadHookEnvironment(&environment);
  SetLoadMode(TLoadMode::Playing);
  TPartialStream entry(std::make_unique<TFileStream>(path, TFileAccess::Read, TFileShare::Read,
                                                     TFileCreation::OpenExisting),
                       static_cast<int64_t>(packed.size()), 13);
  std::remove(path.c_str());  // the open file stays readable
  entry.SetHook(32768, CallLoadHook, nullptr);
  TInflateStream stream(entry, -1);
  TMemoryStream whole;
  whole.LoadFrom(stream);
  ASSERT_EQ(whole.GetSize(), static_cast<int64_t>(original.size()));
  EXPECT_EQ(std::memcmp(whole.Memory(), original.data(), original.size()), 0);
  EXPECT_GE(environment.sleeps.size(), packed.size() / 256 / 6);
}

// The zlib-wrapped decoder reads data made by compress().
TEST(ZDecompressionStream, DecodesZlibData) {
  const TBytes original = MixedContent(50000, 14);
  uLongf packedSize = compressBound(static_cast<uLong>(original.size()));
  TBytes packed(packedSize);
  ASSERT_EQ(compress(packed.data(), &packedSize, original.data(), original.size()), Z_OK);
  packed.resize(packedSize);
  auto source = StreamOf(packed);
  TZDecompressionStream stream(*source);
  EXPECT_EQ(stream.GetSize(), -1);
  EXPECT_EQ(ReadAll(stream, [](size_t) { return 777; }), original);
}

}  // namespace
}  // namespace orv
