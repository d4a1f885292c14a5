#include "graphics/PngWriter.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/DirectBitmap.h"
#include "graphics/PixelRegistry.h"

namespace orv {

namespace {

struct TPngError {
  std::jmp_buf Jump;
  char Message[256] = {};
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<TPngError*>(png_get_error_ptr(png));
  std::snprintf(error->Message, sizeof error->Message, "%s", message);
  std::longjmp(error->Jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Encodes prepared rows. Owns no C++ objects, so the encoder's error exit may jump out of it;
// returns false with the message filled in.
bool EncodeRows(std::FILE* file, uint32_t width, uint32_t height, bool alpha, png_bytep* rows,
                TPngError& error) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
  if (png == nullptr) {
    std::snprintf(error.Message, sizeof error.Message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (setjmp(error.Jump) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  if (info == nullptr) png_error(png, "out of memory");
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void WritePng(const std::string& path, const TBitmap& bitmap) {
  const int32_t width = bitmap.Width(), height = bitmap.Height();
  if (width <= 0 || height <= 0)
    throw EPngWriteError("Cannot write an empty picture to \"" + path + "\"");
  const bool alpha = bitmap.Format().HasAlpha() && bitmap.Format().FormatKind() == 3;
  // Rows as R, G, B(, A) bytes, converted through a 32-bit copy of the bitmap.
  TDirectBitmap converted(width, &FormatA8R8G8B8(), height);
  converted.CopyRect(TRect{0, 0, width, height}, bitmap, TPoint{0, 0});
  const size_t channels = alpha ? 4 : 3;
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * channels);
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* src = converted.ScanLine(y);
    uint8_t* dst = &pixels[size_t(y) * size_t(width) * channels];
    rows[size_t(y)] = dst;
    for (int32_t x = 0; x < width; ++x, src += 4, dst += channels) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      if (alpha) dst[3] = src[3];
    }
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    throw EPngWriteError("Cannot create \"" + path + "\": " + std::strerror(errno));
  TPngError error;
  const bool encoded =
      EncodeRows(file, uint32_t(width), uint32_t(height), alpha, rows.data(), error);
  const bool closed = std::fclose(file) == 0;
  if (!encoded) throw EPngWriteError("Cannot write \"" + path + "\": " + error.Message);
  if (!closed) throw EPngWriteError("Cannot write \"" + path + "\": " + std::strerror(errno));
}

}  // namespace orv
