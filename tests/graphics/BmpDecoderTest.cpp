#include "graphics/BmpDecoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/BitmapFactory.h"
#include "graphics/BmpTestUtil.h"
#include "graphics/DirectBitmap.h"
#include "graphics/PictureTestUtil.h"
#include "graphics/PixelRegistry.h"

namespace orv {
namespace {

using test::BuildBmp;
using test::TBmpLayout;

class BmpDecoder : public ::testing::Test {
 protected:
  void SetUp() override { InitGraphics(); }
};

// Pixels of a bitmap in its own format, rows top first, no padding.
std::vector<uint8_t> PixelBytes(const TBitmap& bitmap) {
  const size_t rowBytes = size_t(bitmap.Width()) * bitmap.BytesPerPixel();
  std::vector<uint8_t> out(rowBytes * size_t(bitmap.Height()));
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    std::span<uint8_t> row(out.data() + rowBytes * size_t(y), rowBytes);
    bitmap.GetPixels(0, y, bitmap.Width(), row, 0);
  }
  return out;
}

// Blue, green, red triples of the reference PPM (red, green, blue).
std::vector<uint8_t> PpmAsBgr(const test::TPnm& pnm) {
  std::vector<uint8_t> out(pnm.Pixels.size());
  for (size_t i = 0; i + 2 < pnm.Pixels.size(); i += 3) {
    out[i] = pnm.Pixels[i + 2];
    out[i + 1] = pnm.Pixels[i + 1];
    out[i + 2] = pnm.Pixels[i];
  }
  return out;
}

// Files an outside encoder writes decode, through the file loader, to the pixels the same tool
// reads back from them: every depth, RLE8, the 12-byte header and the longer headers current
// tools write. 16-bit pictures may differ by one step, because our widening of 5- and 6-bit
// channels repeats their bits where the tool scales and rounds.
TEST_F(BmpDecoder, FilesFromOutsideEncoderMatchItsReading) {
  if (!test::ToolAvailable("convert")) GTEST_SKIP() << "ImageMagick not installed";
  test::TTempDir dir("bmp-decoder");
  const std::string source = dir.File("source.ppm");
  ASSERT_TRUE(test::RunCommand("convert '" + test::PhotoPath("Landscape_0.jpg") +
                               "' -resize 13x7! '" + source + "'"));
  struct {
    const char* name;
    std::string options;
    int bitCount;
    int tolerance;
  } cases[] = {
      {"1-bit", "-type bilevel BMP3:", 1, 0},
      {"4-bit", "-colors 16 -type palette BMP3:", 4, 0},
      {"8-bit", "-colors 200 -type palette -compress none BMP3:", 8, 0},
      {"8-bit RLE", "-colors 200 -type palette -compress RLE BMP3:", 8, 0},
      {"24-bit", "-type truecolor BMP3:", 24, 0},
      {"16-bit 565, 124-byte header", "-define bmp:subtype=RGB565 BMP:", 16, 1},
      {"16-bit 555, 124-byte header", "-define bmp:subtype=RGB555 BMP:", 16, 1},
      {"24-bit, 124-byte header", "-type truecolor BMP:", 24, 0},
      {"4-bit, 12-byte header", "-colors 16 -type palette BMP2:", 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.File("t.bmp");
    ASSERT_TRUE(test::RunCommand("convert '" + source + "' " + c.options + "'" + file + "'"));
    const std::vector<uint8_t> bytes = test::ReadFileBytes(file);
    ASSERT_GT(bytes.size(), 30u);
    ASSERT_EQ(bytes[14] == 12 ? bytes[24] : bytes[28], c.bitCount);
    auto reference = test::ParsePnm(*test::RunCommand("convert '" + file + "' -depth 8 ppm:-"));
    ASSERT_TRUE(reference.has_value());

    std::unique_ptr<TBitmap> bitmap = DecodeBmpFile(bytes);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(&bitmap->Format(), &FormatR8G8B8());
    ASSERT_EQ(bitmap->Width(), 13);
    ASSERT_EQ(bitmap->Height(), 7);
    const std::vector<uint8_t> ours = PixelBytes(*bitmap);
    const std::vector<uint8_t> theirs = PpmAsBgr(*reference);
    ASSERT_EQ(ours.size(), theirs.size());
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(ours[i] - theirs[i]));
    EXPECT_LE(worst, c.tolerance);
  }
}

// A 32-bit file with real alpha keeps it; one whose alpha bytes are all 0 shows opaque.
TEST_F(BmpDecoder, ThirtyTwoBitAlpha) {
  TBmpLayout layout;
  layout.Width = 2;
  layout.Height = 1;
  layout.BitCount = 32;
  layout.Pixels = {1, 2, 3, 0, 4, 5, 6, 0};
  std::unique_ptr<TBitmap> opaque = DecodeBmpFile(BuildBmp(layout));
  ASSERT_NE(opaque, nullptr);
  EXPECT_EQ(&opaque->Format(), &FormatA8R8G8B8());
  EXPECT_EQ(PixelBytes(*opaque), (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));

  layout.Pixels = {1, 2, 3, 0, 4, 5, 6, 9};
  std::unique_ptr<TBitmap> translucent = DecodeBmpFile(BuildBmp(layout));
  ASSERT_NE(translucent, nullptr);
  EXPECT_EQ(PixelBytes(*translucent), (std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 9}));

  // Masks that put red in the low byte and alpha in the top byte (a 108-byte header).
  layout.HeaderSize = 108;
  layout.Compression = 3;
  layout.Masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
  layout.Pixels = {10, 20, 30, 40, 50, 60, 70, 80};
  std::unique_ptr<TBitmap> swapped = DecodeBmpFile(BuildBmp(layout));
  ASSERT_NE(swapped, nullptr);
  EXPECT_EQ(PixelBytes(*swapped), (std::vector<uint8_t>{30, 20, 10, 40, 70, 60, 50, 80}));
}

// 16-bit pixels widen each mask channel by repeating its bits: full scale stays 255, and a 5-bit
// 16 (10000) becomes 132 (10000100).
TEST_F(BmpDecoder, SixteenBitMasksWidenByRepeatingBits) {
  struct {
    const char* name;
    uint32_t compression;
    std::vector<uint32_t> masks;
    uint16_t word;
    uint8_t b, g, r;
  } cases[] = {
      {"555 default white", 0, {}, 0x7FFF, 255, 255, 255},
      {"555 default 16,1,0", 0, {}, 0x0030, 132, 8, 0},
      {"565 green 63", 3, {0xF800, 0x07E0, 0x001F}, 0x07E0, 0, 255, 0},
      {"565 green 32", 3, {0xF800, 0x07E0, 0x001F}, 0x0400, 0, 130, 0},
      {"444 masks", 3, {0x0F00, 0x00F0, 0x000F}, 0x0F80, 0, 0x88, 0xFF},
      {"zero masks", 3, {0, 0, 0}, 0xFFFF, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBmpLayout layout;
    layout.BitCount = 16;
    layout.Compression = c.compression;
    layout.Masks = c.masks;
    layout.Pixels = {uint8_t(c.word), uint8_t(c.word >> 8), 0, 0};
    std::unique_ptr<TBitmap> bitmap = DecodeBmpFile(BuildBmp(layout));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(PixelBytes(*bitmap), (std::vector<uint8_t>{c.b, c.g, c.r}));
  }
}

// RLE4 made by hand: a run, a literal, end of line, a delta and end of picture; rows are stored
// bottom first.
TEST_F(BmpDecoder, Rle4ByHand) {
  TBmpLayout layout;
  layout.Width = 7;
  layout.Height = 3;
  layout.BitCount = 4;
  layout.Compression = 2;
  for (uint32_t i = 0; i < 16; ++i) layout.Palette.push_back(i * 0x101010);
  layout.Pixels = {
      4, 0x12, 0, 3, 0x34, 0x50,  // bottom row: 1 2 1 2, then 3 4 5
      0, 0,                       // end of line
      0, 2,    2, 1,              // delta: two right, one up (to the top row)
      3, 0x55,                    // top row from x = 2: 5 5 5
      0, 1,                       // end of picture
  };
  std::unique_ptr<TBitmap> bitmap = DecodeBmpFile(BuildBmp(layout));
  ASSERT_NE(bitmap, nullptr);
  auto grey = [](uint8_t index) { return uint8_t(index * 0x10); };
  std::vector<uint8_t> want;
  const uint8_t rows[3][7] = {{0, 0, 5, 5, 5, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, {1, 2, 1, 2, 3, 4, 5}};
  for (const auto& row : rows) {
    for (uint8_t index : row) want.insert(want.end(), 3, grey(index));
  }
  EXPECT_EQ(PixelBytes(*bitmap), want);

  // The same through the container's decoder, which keeps the table colours as well.
  std::unique_ptr<TDirectBitmap> payload = DecodeBmpPayload(BuildBmp(layout));
  ASSERT_NE(payload, nullptr);
  EXPECT_EQ(PixelBytes(*payload), want);
}

// Damaged files are declined, never read outside their bytes (the suite also runs under
// AddressSanitizer).
TEST_F(BmpDecoder, MalformedFilesDeclined) {
  TBmpLayout good;
  good.Width = 3;
  good.Height = 2;
  good.BitCount = 8;
  good.Palette = {0x000000, 0xFFFFFF};
  good.Pixels = {0, 1, 0, 0, 1, 0, 1, 0};

  const std::vector<uint8_t> goodBytes = BuildBmp(good);
  struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"signature only", {'B', 'M'}},
      {"header cut", std::vector<uint8_t>(goodBytes.begin(), goodBytes.begin() + 30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeBmpFile(c.bytes), nullptr);
    EXPECT_EQ(DecodeBmpPayload(c.bytes), nullptr);
  }

  struct {
    const char* name;
    void (*change)(TBmpLayout&);
    bool fileDeclines;
    bool payloadDeclines;
  } variants[] = {
      {"huge dimensions",
       [](TBmpLayout& s) {
         s.Width = 60000;
         s.Height = 60000;
       },
       true, true},
      {"side beyond cap", [](TBmpLayout& s) { s.Width = 70000; }, true, true},
      {"most negative height", [](TBmpLayout& s) { s.Height = INT32_MIN; }, true, true},
      {"negative width", [](TBmpLayout& s) { s.Width = -3; }, true, true},
      {"zero height", [](TBmpLayout& s) { s.Height = 0; }, true, true},
      {"two planes", [](TBmpLayout& s) { s.Planes = 2; }, true, true},
      {"bit count 7", [](TBmpLayout& s) { s.BitCount = 7; }, true, true},
      {"pixel offset beyond file", [](TBmpLayout& s) { s.PixelOffsetOverride = 5000; }, true, true},
      {"image size larger than file", [](TBmpLayout& s) { s.ImageSize = 0x7FFFFFFF; }, false,
       false},
      {"rows cut short", [](TBmpLayout& s) { s.Pixels.resize(5); }, false, true},
      {"RLE8 run past the row",
       [](TBmpLayout& s) {
         s.Compression = 1;
         s.Pixels = {5, 1, 0, 1};
       },
       true, false},
      {"RLE8 run past the picture",
       [](TBmpLayout& s) {
         s.Compression = 1;
         s.Pixels = {0, 0, 0, 0, 255, 1, 0, 1};
       },
       true, true},
      {"RLE8 delta past the picture",
       [](TBmpLayout& s) {
         s.Compression = 1;
         s.Pixels = {0, 2, 200, 200, 1, 1, 0, 1};
       },
       true, true},
      {"RLE8 literal cut by the end",
       [](TBmpLayout& s) {
         s.Compression = 1;
         s.Pixels = {0, 10, 1, 1};
       },
       false, true},
      {"RLE on 24 bits",
       [](TBmpLayout& s) {
         s.BitCount = 24;
         s.Compression = 1;
       },
       true, true},
  };
  for (const auto& v : variants) {
    SCOPED_TRACE(v.name);
    TBmpLayout layout = good;
    v.change(layout);
    const std::vector<uint8_t> bytes = BuildBmp(layout);
    EXPECT_EQ(DecodeBmpFile(bytes) == nullptr, v.fileDeclines);
    EXPECT_EQ(DecodeBmpPayload(bytes) == nullptr, v.payloadDeclines);
  }
}

// The container's decoder keeps 16-bit pixels as stored, in the format the green mask names,
// refuses other masks, and keeps 32-bit alpha even when it is 0 everywhere.
TEST_F(BmpDecoder, PayloadFormats) {
  struct {
    const char* name;
    uint16_t bitCount;
    uint32_t compression;
    std::vector<uint32_t> masks;
    const TCommonPixelFormat* format;
  } cases[] = {
      {"16-bit plain", 16, 0, {}, &FormatX1R5G5B5()},
      {"16-bit 555 masks", 16, 3, {0x7C00, 0x3E0, 0x1F}, &FormatX1R5G5B5()},
      {"16-bit 565 masks", 16, 3, {0xF800, 0x7E0, 0x1F}, &FormatR5G6B5()},
      {"16-bit 444 masks", 16, 3, {0xF00, 0xF0, 0xF}, nullptr},
      {"24-bit", 24, 0, {}, &FormatR8G8B8()},
      {"32-bit", 32, 0, {}, &FormatA8R8G8B8()},
      {"32-bit masks", 32, 3, {0xFF0000, 0xFF00, 0xFF}, &FormatA8R8G8B8()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBmpLayout layout;
    layout.Width = 1;
    layout.BitCount = c.bitCount;
    layout.Compression = c.compression;
    layout.Masks = c.masks;
    layout.Pixels = {0x12, 0x34, 0x56, 0x00};
    std::unique_ptr<TDirectBitmap> bitmap = DecodeBmpPayload(BuildBmp(layout));
    if (c.format == nullptr) {
      EXPECT_EQ(bitmap, nullptr);
      continue;
    }
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(&bitmap->Format(), c.format);
    std::vector<uint8_t> want(layout.Pixels.begin(), layout.Pixels.begin() + c.bitCount / 8);
    EXPECT_EQ(PixelBytes(*bitmap), want);
  }
  // A 12-byte header is not taken by the container's decoder.
  TBmpLayout core;
  core.HeaderSize = 12;
  core.Pixels = {1, 2, 3, 0};
  EXPECT_EQ(DecodeBmpPayload(BuildBmp(core)), nullptr);
  EXPECT_NE(DecodeBmpFile(BuildBmp(core)), nullptr);
}

}  // namespace
}  // namespace orv
