/*
 * Tests pixel formats, which are built from name strings, and the shared registry that maps each
 * name to one format object and each destination/source pair to one converter. Parsing is checked
 * against a table, and so are the derived sizes and flags. The registry tests check that each name
 * and each pair always gives back the same object, and that converters are chosen by the pair's
 * layouts. The later tests use the registry that start-up fills. Registrations and new formats
 * made here stay in that process-wide registry for the rest of the run.
 */
#include "graphics/PixelFormat.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "graphics/PixelRegistry.h"

namespace orv {
namespace {

using C = TChannel;

// Names are read most significant component first and stored least significant first.
TEST(PixelFormat, GrammarTable) {
  // One row per format name: the parsed components and the values derived from them.
  struct Case {
    const char* name;
    std::vector<TFormatComponent> components;
    int32_t bitCount, bytesPerPixel;
    bool packed, alpha;
    int32_t kind;
  };
  // BytesPerPixel is the bit count rounded up to whole bytes, with at least one byte. So R12 has
  // 12 bits and takes 2 bytes, x4 takes 1, and the empty name with 0 bits still takes 1.
  const Case cases[] = {
      {"A8R8G8B8", {{C::B, 8}, {C::G, 8}, {C::R, 8}, {C::A, 8}}, 32, 4, false, true, 3},
      {"R8G8B8", {{C::B, 8}, {C::G, 8}, {C::R, 8}}, 24, 3, false, false, 0},
      {"R5G6B5", {{C::B, 5}, {C::G, 6}, {C::R, 5}}, 16, 2, true, false, 0},
      {"B5G6R5", {{C::R, 5}, {C::G, 6}, {C::B, 5}}, 16, 2, true, false, 0},
      {"X1R5G5B5", {{C::B, 5}, {C::G, 5}, {C::R, 5}, {C::X, 1}}, 16, 2, true, false, 0},
      {"X8B8G8R8", {{C::R, 8}, {C::G, 8}, {C::B, 8}, {C::X, 8}}, 32, 4, false, false, 0},
      {"y8", {{C::A, 8}}, 8, 1, false, true, 2},
      {"A8", {{C::A, 8}}, 8, 1, false, true, 2},
      {"x4", {{C::X, 4}}, 4, 1, false, false, 2},  // X widths never make a format packed
      {"r3 g3-b2", {{C::B, 2}, {C::G, 3}, {C::R, 3}}, 8, 1, true, false, 0},
      {"A1R5G5B5", {{C::B, 5}, {C::G, 5}, {C::R, 5}, {C::A, 1}}, 16, 2, true, true, 3},
      {"R12", {{C::R, 12}}, 12, 2, true, false, 0},
      {"", {}, 0, 1, false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TCommonPixelFormat format(c.name);
    EXPECT_EQ(format.Components(), c.components);
    EXPECT_EQ(format.BitCount(), c.bitCount);
    EXPECT_EQ(format.BytesPerPixel(), c.bytesPerPixel);
    EXPECT_EQ(format.IsPacked(), c.packed);
    EXPECT_EQ(format.HasAlpha(), c.alpha);
    EXPECT_EQ(format.FormatKind(), c.kind);
    // The name is kept exactly as given, lowercase letters, space and hyphen included, even though
    // the parse ignores them.
    EXPECT_EQ(format.Name(), c.name);
  }
}

// A run of digits too long for 32 bits saturates instead of overflowing.
TEST(PixelFormat, HugeWidthSaturates) {
  // Twenty nines exceed the 32-bit range, so the width is clamped to the largest int32.
  const auto components = ParseFormatComponents("R99999999999999999999");
  ASSERT_EQ(components.size(), 1u);
  EXPECT_EQ(components[0].Width, 2147483647);
}

// One object per name: identity of the object is identity of the format.
TEST(PixelRegistry, OneObjectPerName) {
  EXPECT_EQ(&GetPixelFormat("A8R8G8B8"), &FormatA8R8G8B8());
  EXPECT_EQ(&GetPixelFormat("R5G6B5"), &FormatR5G6B5());
  // A8 and Y8 parse to the same components yet are separate objects, so identity follows the name,
  // not the layout.
  EXPECT_NE(&FormatA8(), &FormatY8());
  EXPECT_EQ(FormatA8().Components(), FormatY8().Components());
  // A name not registered before is created on first lookup and then kept.
  const TCommonPixelFormat& fresh = GetPixelFormat("R4G4B4A4");
  EXPECT_EQ(&GetPixelFormat("R4G4B4A4"), &fresh);
  EXPECT_EQ(fresh.BitCount(), 16);
}

// The registry picks the converter class by the pair, with the specific converters installed at
// start-up.
TEST(PixelRegistry, ConverterChoiceTable) {
  struct Case {
    const char* src;
    const char* dst;
    const char* converter;
  };
  const Case cases[] = {
      {"A8R8G8B8", "A8R8G8B8", "TDirectConvertor"},
      {"R5G6B5", "R5G6B5", "TDirectConvertor"},
      {"A8", "Y8", "TByteConvertor"},
      {"A8R8G8B8", "A8", "TByteConvertor"},
      {"R8G8B8", "B8G8R8", "TByteConvertor"},
      {"R5G6B5", "A8R8G8B8", "TBitConvertor"},
      {"A8R8G8B8", "X1R5G5B5", "TBitConvertor"},
      {"A8", "B8G8R8", "TAYtoRGBConvertor"},
      {"A8", "R8G8B8", "TAYtoRGBConvertor"},
      {"Y8", "B8G8R8", "TAYtoRGBConvertor"},
      {"Y8", "R8G8B8", "TAYtoRGBConvertor"},
      {"B8G8R8", "A8B8G8R8", "TRGBToRGBA"},
      {"R8G8B8", "A8R8G8B8", "TRGBToRGBA"},
      {"A8B8G8R8", "B8G8R8", "TRGBAToRGB"},
      {"A8R8G8B8", "R8G8B8", "TRGBAToRGB"},
      {"R5G6B5", "R8G8B8", "TR5G6B5ToBGR8"},
      {"X1R5G5B5", "R8G8B8", "TX1R5G5B5ToBGR8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.src) + "->" + c.dst);
    // GetConverter takes the destination first, then the source.
    const TPixelConverter& converter = GetConverter(GetPixelFormat(c.dst), GetPixelFormat(c.src));
    EXPECT_EQ(converter.ClassName(), c.converter);
    // A second lookup of the same pair returns the cached object, not a new converter.
    EXPECT_EQ(&GetConverter(GetPixelFormat(c.dst), GetPixelFormat(c.src)), &converter);
  }
}

// A registered converter replaces the one there, for every later lookup.
TEST(PixelRegistry, RegisterConverterReplaces) {
  const TCommonPixelFormat& src = GetPixelFormat("G8");
  const TCommonPixelFormat& dst = GetPixelFormat("B8");
  EXPECT_EQ(GetConverter(dst, src).ClassName(), "TByteConvertor");
  // The registry takes ownership of the new converter. G8 and B8 appear nowhere else in this file,
  // so the replacement cannot change other tests here.
  RegisterConverter(dst, src, std::make_unique<TAYtoRGBConvertor>());
  EXPECT_EQ(GetConverter(dst, src).ClassName(), "TAYtoRGBConvertor");
}

// Threads asking for the same new format and converter at once all get the same objects.
TEST(PixelRegistry, LookupOrCreateIsLocked) {
  constexpr int kThreads = 8;
  for (int round = 0; round < 20; ++round) {
    // Each round appends one more underscore, giving a name no earlier round used: round 0 uses
    // one, round 19 uses twenty. This makes every round race on the create path.
    const std::string srcName = "R6G5B5" + std::string(static_cast<size_t>(round) + 1, '_');
    std::vector<const void*> formats(kThreads), converters(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // Each thread writes only its own slot, and the results are read only after all joins.
      threads.emplace_back([&, t] {
        const TCommonPixelFormat& src = GetPixelFormat(srcName);
        formats[t] = &src;
        converters[t] = &GetConverter(FormatA8R8G8B8(), src);
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 1; t < kThreads; ++t) {
      EXPECT_EQ(formats[t], formats[0]);
      EXPECT_EQ(converters[t], converters[0]);
    }
  }
}

}  // namespace
}  // namespace orv
