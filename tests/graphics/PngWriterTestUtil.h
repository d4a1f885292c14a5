#pragma once

// Writing and reading back PNG files in the PNG writer's tests.

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace orv::png_test {

inline std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() /
          (std::string("orv_png_") + std::to_string(::getpid()) + "_" + name))
      .string();
}

// Reads a PNG back through libpng's simplified API as RGBA.
inline std::vector<uint8_t> ReadRgba(const std::string& path, uint32_t& width, uint32_t& height,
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

// A frame of 0x00RRGGBB pixels with noise in every channel (so every filter path of the encoder
// sees work) and garbage in the unused top byte.
inline std::vector<uint32_t> NoiseFrame(int32_t width, int32_t height, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  for (uint32_t& p : pixels) p = uint32_t(random());
  return pixels;
}

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads the PNG back and compares every pixel with the frame (rows `pitch` pixels apart).
inline void ExpectFrame(const std::string& path, const uint32_t* frame, int32_t width,
                        int32_t height, size_t pitch) {
  uint32_t w = 0, h = 0, format = 0;
  const std::vector<uint8_t> pixels = ReadRgba(path, w, h, format);
  ASSERT_EQ(w, uint32_t(width));
  ASSERT_EQ(h, uint32_t(height));
  EXPECT_EQ(format & PNG_FORMAT_FLAG_ALPHA, 0u);
  int mismatches = 0;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t expected = frame[size_t(y) * pitch + size_t(x)] & 0xFFFFFFu;
      const uint8_t* got = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
      const uint32_t actual = uint32_t(got[0]) << 16 | uint32_t(got[1]) << 8 | got[2];
      if (actual != expected && ++mismatches <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << actual << " not "
                      << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace orv::png_test
