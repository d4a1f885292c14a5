#include "graphics/PngWriter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <vector>

#include "graphics/BitmapFactory.h"
#include "graphics/DirectBitmap.h"
#include "graphics/PixelRegistry.h"
#include "graphics/PngWriterTestUtil.h"

namespace orv {
namespace {

using namespace png_test;

// A frame written as PNG reads back with the same pixels, in red, green, blue order; alpha is
// kept for formats that have it.
TEST(PngWriter, RoundTripsRgbAndRgba) {
  InitGraphics();
  for (const bool alpha : {false, true}) {
    SCOPED_TRACE(alpha ? "RGBA" : "RGB");
    TDirectBitmap bitmap(3, alpha ? &FormatA8R8G8B8() : &FormatR8G8B8(), 2);
    bitmap.FillRect(TRect{0, 0, 3, 2}, alpha ? 0x80102030u : 0x102030u);
    bitmap.FillRect(TRect{2, 1, 3, 2}, alpha ? 0xFFA0B0C0u : 0xA0B0C0u);
    const std::string path = TempPath(alpha ? "rgba.png" : "rgb.png");
    WritePng(path, bitmap);
    uint32_t width = 0, height = 0, format = 0;
    const std::vector<uint8_t> pixels = ReadRgba(path, width, height, format);
    std::filesystem::remove(path);
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);
    EXPECT_EQ((format & PNG_FORMAT_FLAG_ALPHA) != 0, alpha);
    ASSERT_EQ(pixels.size(), 24u);
    EXPECT_EQ(pixels[0], 0x10);
    EXPECT_EQ(pixels[1], 0x20);
    EXPECT_EQ(pixels[2], 0x30);
    EXPECT_EQ(pixels[3], alpha ? 0x80 : 0xFF);
    EXPECT_EQ(pixels[20], 0xA0);
    EXPECT_EQ(pixels[22], 0xC0);
  }
}

// A path that cannot be created is an error with the path in the message.
TEST(PngWriter, UnwritablePathRaises) {
  InitGraphics();
  TDirectBitmap bitmap(1, &FormatR8G8B8(), 1);
  try {
    WritePng("/nonexistent-dir/frame.png", bitmap);
    FAIL() << "no exception";
  } catch (const EPngWriteError& e) {
    EXPECT_NE(e.Message().find("/nonexistent-dir/frame.png"), std::string::npos);
  }
}

// Raw frames: rows taken `pitch` pixels apart, the top byte ignored, every pixel kept exactly.
TEST(PngWriter, PixelFramesAreLossless) {
  struct TRow {
    int32_t width, height;
    size_t pitch;
  };
  for (const TRow& row : {TRow{1, 1, 1}, TRow{37, 5, 37}, TRow{37, 5, 40}, TRow{3, 64, 3}}) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + " pitch " +
                 std::to_string(row.pitch));
    const std::vector<uint32_t> frame = NoiseFrame(int32_t(row.pitch), row.height, 7);
    const std::string path = TempPath("pixels.png");
    WritePngPixels(path, row.width, row.height, frame.data(), row.pitch);
    ExpectFrame(path, frame.data(), row.width, row.height, row.pitch);
    std::filesystem::remove(path);
  }
}

}  // namespace
}  // namespace orv
