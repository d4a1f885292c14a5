/*
 * Checks that TInflator::InflateAll turns raw deflate data read from one memory stream into the
 * original bytes in another. It also checks that input ending early, or holding an invalid block,
 * raises EZDecompressionError. Fixture builders make the inputs, and Fill and Content move bytes
 * into and out of TMemoryStream.
 */
#include "package/Inflator.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/MemoryStream.h"
#include "package/DeflateFixtures.h"
#include "package/ZStream.h"

namespace orv {
namespace {

using testing::MixedContent;
using testing::Noise;
using testing::RawDeflate;
using testing::TBytes;

// Rewinds after writing, so the inflator reads from the first packed byte rather than from the end
// of the stream.
void Fill(TMemoryStream& stream, const TBytes& bytes) {
  stream.WriteExact(bytes.data(), bytes.size());
  stream.SetPosition(0);
}

TBytes Content(const TMemoryStream& stream) {
  return {stream.Memory(), stream.Memory() + stream.GetSize()};
}

// Whole buffers of every block kind decode to their original.
TEST(Inflator, DecodesWholeBuffers) {
  const TBytes mixed = MixedContent(150000, 21);
  const TBytes noise = Noise(100000, 22);
  struct Case {
    const char* name;
    TBytes original, packed;
  };
  // Level 0 yields stored blocks and Z_FIXED forces fixed Huffman codes. Noise at the default
  // level covers data that does not compress, and empty input still needs a valid final block.
  const Case cases[] = {
      {"dynamic", mixed, RawDeflate(mixed)},   {"fixed", mixed, RawDeflate(mixed, 6, Z_FIXED)},
      {"stored", noise, RawDeflate(noise, 0)}, {"noise", noise, RawDeflate(noise)},
      {"empty", {}, RawDeflate({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream source, destination;
    Fill(source, c.packed);
    TInflator().InflateAll(source, destination);
    EXPECT_EQ(Content(destination), c.original);
  }
}

// Truncated or damaged input raises with zlib's text, never a short success.
TEST(Inflator, TruncatedOrDamagedInputRaises) {
  const TBytes packed = RawDeflate(MixedContent(80000, 23));
  TBytes damaged = packed;
  // The first byte's low three bits are the final flag and the two-bit block type, so 0xFF makes
  // the type 3, which deflate reserves.
  damaged[0] = 0xFF;
  struct Case {
    const char* name;
    TBytes packed;
    const char* message;
  };
  // Every cut, even one of a single byte, must fail with zlib's buffer error rather than return
  // the bytes decoded so far.
  const Case cases[] = {
      {"nothing", {}, "buffer error"},
      {"half", TBytes(packed.begin(), packed.begin() + packed.size() / 2), "buffer error"},
      {"all but the last byte", TBytes(packed.begin(), packed.end() - 1), "buffer error"},
      {"bad block type", damaged, "data error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream source, destination;
    Fill(source, c.packed);
    try {
      TInflator().InflateAll(source, destination);
      ADD_FAILURE() << "no exception";
    } catch (const EZDecompressionError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

}  // namespace
}  // namespace orv
