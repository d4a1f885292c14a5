#include "graphics/PngWriter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "graphics/BitmapFactory.h"
#include "graphics/DirectBitmap.h"
#include "graphics/PixelRegistry.h"

namespace orv {
namespace {

std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() /
          (std::string("orv_png_") + std::to_string(::getpid()) + "_" + name))
      .string();
}

// Reads a PNG back through libpng's simplified API as RGBA.
std::vector<uint8_t> ReadRgba(const std::string& path, uint32_t& width, uint32_t& height,
                              uint32_t& format) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0);
  width = image.width;
  height = image.height;
  format = image.format;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  EXPECT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0);
  return pixels;
}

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

}  // namespace
}  // namespace orv
