#include "graphics/Convertor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "graphics/PixelRegistry.h"

namespace orv {
namespace {

std::vector<uint8_t> ConvertPixels(const char* dstName, const char* srcName,
                                   const std::vector<uint8_t>& src) {
  const TCommonPixelFormat& dst = GetPixelFormat(dstName);
  const TCommonPixelFormat& from = GetPixelFormat(srcName);
  const int32_t count = static_cast<int32_t>(src.size()) / from.BytesPerPixel();
  std::vector<uint8_t> out(static_cast<size_t>(count) * dst.BytesPerPixel());
  ConvertRow(GetConverter(dst, from), out.data(), dst.BytesPerPixel(), 0, src.data(), 0, count);
  return out;
}

// Converted pixel values, including the two ways of widening 5- and 6-bit fields (zeros below
// in the specific converters, ones below in the bit converter) and the constants of missing
// channels.
TEST(Convertor, PixelTable) {
  struct Case {
    const char* src;
    const char* dst;
    std::vector<uint8_t> in, out;
  };
  const Case cases[] = {
      {"R5G6B5", "R8G8B8", {0xFF, 0xFF}, {248, 252, 248}},
      {"R5G6B5", "A8R8G8B8", {0xFF, 0xFF}, {255, 255, 255, 255}},
      {"R5G6B5", "A8R8G8B8", {0x00, 0x00}, {0, 0, 0, 255}},
      // r = g = b = 1: widened with ones below, 5 bits -> 15, 6 bits -> 7.
      {"R5G6B5", "A8R8G8B8", {0x21, 0x08}, {15, 7, 15, 255}},
      {"X1R5G5B5", "R8G8B8", {0xFF, 0xFF}, {248, 248, 248}},
      {"X1R5G5B5", "R8G8B8", {0x1F, 0x7C}, {248, 0, 248}},
      {"R8G8B8", "A8R8G8B8", {1, 2, 3}, {1, 2, 3, 255}},
      {"A8R8G8B8", "R8G8B8", {1, 2, 3, 4}, {1, 2, 3}},
      {"A8R8G8B8", "A8", {1, 2, 3, 4}, {4}},
      {"A8R8G8B8", "A8B8G8R8", {1, 2, 3, 4}, {3, 2, 1, 4}},
      {"R8G8B8", "X8B8G8R8", {1, 2, 3}, {3, 2, 1, 0}},
      {"A8", "Y8", {77}, {77}},
      {"Y8", "R8G8B8", {9}, {9, 9, 9}},
      {"Y8", "A8R8G8B8", {9}, {0, 0, 0, 9}},
      {"R8G8B8", "A8", {1, 2, 3}, {255}},
      // Narrowing keeps the top bits: b 0xFF -> 31, g 0x80 -> 32, r 0x10 -> 2.
      {"A8R8G8B8", "R5G6B5", {0xFF, 0x80, 0x10, 0}, {0x1F, 0x14}},
      // A 1-bit alpha the source lacks receives the top bit of 255.
      {"R8G8B8", "A1R5G5B5", {0, 0, 0}, {0x00, 0x80}},
      {"R5G6B5", "R3G3B2", {0xFF, 0xFF}, {0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.src) + "->" + c.dst);
    EXPECT_EQ(ConvertPixels(c.dst, c.src, c.in), c.out);
  }
}

// Every converter pair over rows of every short length writes exactly count pixels: the
// buffers have no slack (the address sanitizer sees an overrun) and a guard after a second copy
// must stay untouched. Each row also equals the pixels converted one at a time.
TEST(Convertor, RowsNeverWritePastTheirEnd) {
  const char* names[] = {"Y8",       "A8",       "R8G8B8", "A8R8G8B8", "X8B8G8R8",
                         "B8G8R8",   "A8B8G8R8", "R5G6B5", "X1R5G5B5", "R3G3B2",
                         "A1R5G5B5", "R4G4B4A4", "X4R4"};
  std::mt19937 random(7);
  for (const char* srcName : names) {
    for (const char* dstName : names) {
      const TCommonPixelFormat& src = GetPixelFormat(srcName);
      const TCommonPixelFormat& dst = GetPixelFormat(dstName);
      const TPixelConverter& converter = GetConverter(dst, src);
      const int32_t sb = src.BytesPerPixel(), db = dst.BytesPerPixel();
      for (int32_t count = 1; count <= 9; ++count) {
        SCOPED_TRACE(std::string(srcName) + "->" + dstName + " count " + std::to_string(count));
        std::vector<uint8_t> in(static_cast<size_t>(count * sb));
        for (uint8_t& b : in) b = static_cast<uint8_t>(random());
        std::vector<uint8_t> exact(static_cast<size_t>(count * db));
        ConvertRow(converter, exact.data(), db, 0, in.data(), 0, count);

        constexpr size_t kGuard = 8;
        std::vector<uint8_t> guarded(exact.size() + kGuard, 0xCD);
        ConvertRow(converter, guarded.data(), db, 0, in.data(), 0, count);
        EXPECT_EQ(std::vector<uint8_t>(guarded.end() - kGuard, guarded.end()),
                  std::vector<uint8_t>(kGuard, 0xCD));

        std::vector<uint8_t> single(exact.size());
        for (int32_t i = 0; i < count; ++i) {
          std::vector<uint8_t> onePixel(static_cast<size_t>(db));
          ConvertRow(converter, onePixel.data(), db, 0, in.data(), i * sb, 1);
          std::copy(onePixel.begin(), onePixel.end(), single.begin() + i * db);
        }
        EXPECT_EQ(exact, single);
        ASSERT_EQ(std::vector<uint8_t>(guarded.begin(), guarded.end() - kGuard), exact);
      }
    }
  }
}

// The row entry points start at destination pixel x and source byte offset.
TEST(Convertor, RowEntryOffsets) {
  const TPixelConverter& converter = GetConverter(FormatA8R8G8B8(), FormatR8G8B8());
  const std::vector<uint8_t> src{0, 0, 1, 2, 3, 4, 5, 6};
  std::vector<TFColorA> dst(3, TFColorA{9, 9, 9, 9});
  converter.ConvertRow32(dst.data(), src.data(), 1, 2, 2);
  EXPECT_EQ(dst[0].B, 9);
  EXPECT_EQ((std::vector<uint8_t>{dst[1].B, dst[1].G, dst[1].R, dst[1].A}),
            (std::vector<uint8_t>{1, 2, 3, 255}));
  EXPECT_EQ((std::vector<uint8_t>{dst[2].B, dst[2].G, dst[2].R, dst[2].A}),
            (std::vector<uint8_t>{4, 5, 6, 255}));
}

// Channels with the same width pair share one table; each table has 2^source width entries.
TEST(Convertor, BitConvertorSharesTables) {
  const TBitConvertor converter(FormatA8R8G8B8(), FormatR5G6B5());
  const TBitConvert& r = converter.Record();
  EXPECT_EQ(r.TableOffset[1], r.TableOffset[3]);  // red and blue: 5 -> 8
  EXPECT_NE(r.TableOffset[1], r.TableOffset[2]);  // green: 6 -> 8
  EXPECT_EQ(r.TableOffset[4], -1);                // alpha: constant
  EXPECT_EQ(r.Constant[4], 255u);
  EXPECT_EQ(r.Table.size(), 32u + 64u);
}

}  // namespace
}  // namespace orv
