#include "graphics/PngWriter.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "graphics/Bitmap.h"
#include "graphics/DirectBitmap.h"
#include "graphics/PixelRegistry.h"

namespace orv {

namespace {

// Level 1 with the Up filter on every row. Over the demo's 100 frames at 1920x1080 this writes
// 7 times faster than libpng's defaults (level 6, a filter chosen per row) into files 1.3 times
// larger; of the other cheap choices, run-length deflate with Sub or Up is slower and larger, and
// Paeth is 1.4 times slower for files 0.7 times the size.
constexpr int kCompressionLevel = 1;
constexpr int kCompressionStrategy = Z_DEFAULT_STRATEGY;
constexpr int kRowFilter = PNG_FILTER_UP;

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

// Fills `row` with the bytes of row y (R, G, B and, with alpha, A per pixel).
using TRowFiller = void (*)(const void* source, int32_t y, uint8_t* row);

// Encodes the rows the filler gives, one row buffer at a time. Owns no C++ objects, so the
// encoder's error exit may jump out of it; returns false with the message filled in.
bool EncodeRows(std::FILE* file, uint32_t width, uint32_t height, bool alpha, TRowFiller filler,
                const void* source, uint8_t* row, TPngError& error) {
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
  png_set_compression_level(png, kCompressionLevel);
  png_set_compression_strategy(png, kCompressionStrategy);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, kRowFilter);
  png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) {
    filler(source, int32_t(y), row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Opens, encodes and closes, raising EPngWriteError with the path on any failure.
void WriteRows(const std::string& path, int32_t width, int32_t height, bool alpha,
               TRowFiller filler, const void* source) {
  if (width <= 0 || height <= 0)
    throw EPngWriteError("Cannot write an empty picture to \"" + path + "\"");
  std::vector<uint8_t> row(size_t(width) * (alpha ? 4 : 3));
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    throw EPngWriteError("Cannot create \"" + path + "\": " + std::strerror(errno));
  TPngError error;
  const bool encoded =
      EncodeRows(file, uint32_t(width), uint32_t(height), alpha, filler, source, row.data(), error);
  const bool closed = std::fclose(file) == 0;
  if (!encoded) throw EPngWriteError("Cannot write \"" + path + "\": " + error.Message);
  if (!closed) throw EPngWriteError("Cannot write \"" + path + "\": " + std::strerror(errno));
}

struct TPixelRows {
  const uint32_t* Pixels;
  size_t Pitch;
  int32_t Width;
};

void FillFromPixels(const void* source, int32_t y, uint8_t* row) {
  const auto& rows = *static_cast<const TPixelRows*>(source);
  const uint32_t* src = rows.Pixels + size_t(y) * rows.Pitch;
  for (int32_t x = 0; x < rows.Width; ++x, row += 3) {
    const uint32_t p = src[x];
    row[0] = uint8_t(p >> 16);
    row[1] = uint8_t(p >> 8);
    row[2] = uint8_t(p);
  }
}

struct TBitmapRows {
  const TDirectBitmap* Converted;  // A8R8G8B8
  bool Alpha;
};

void FillFromBitmap(const void* source, int32_t y, uint8_t* row) {
  const auto& rows = *static_cast<const TBitmapRows*>(source);
  const uint8_t* src = rows.Converted->ScanLine(y);
  const int32_t width = rows.Converted->Width();
  for (int32_t x = 0; x < width; ++x, src += 4) {
    *row++ = src[2];
    *row++ = src[1];
    *row++ = src[0];
    if (rows.Alpha) *row++ = src[3];
  }
}

}  // namespace

void WritePng(const std::string& path, const TBitmap& bitmap) {
  const int32_t width = bitmap.Width(), height = bitmap.Height();
  if (width <= 0 || height <= 0)
    throw EPngWriteError("Cannot write an empty picture to \"" + path + "\"");
  const bool alpha = bitmap.Format().HasAlpha() && bitmap.Format().FormatKind() == 3;
  // Any pixel format goes through a 32-bit copy of the bitmap.
  TDirectBitmap converted(width, &FormatA8R8G8B8(), height);
  converted.CopyRect(TRect{0, 0, width, height}, bitmap, TPoint{0, 0});
  const TBitmapRows rows{&converted, alpha};
  WriteRows(path, width, height, alpha, FillFromBitmap, &rows);
}

void WritePngPixels(const std::string& path, int32_t width, int32_t height, const uint32_t* pixels,
                    size_t pitch) {
  const TPixelRows rows{pixels, pitch, width};
  WriteRows(path, width, height, false, FillFromPixels, &rows);
}

TPngFrameWriter::TPngFrameWriter() : m_thread([this] { Run(); }) {}

TPngFrameWriter::~TPngFrameWriter() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_stop = true;
  }
  m_changed.notify_all();
  m_thread.join();
}

void TPngFrameWriter::WaitIdle(std::unique_lock<std::mutex>& lock) {
  m_changed.wait(lock, [this] { return !m_busy; });
  if (m_error) std::rethrow_exception(std::exchange(m_error, nullptr));
}

void TPngFrameWriter::Write(std::string path, int32_t width, int32_t height,
                            std::vector<uint32_t> pixels) {
  if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height))
    throw EPngWriteError("The frame for \"" + path + "\" does not hold " + std::to_string(width) +
                         " x " + std::to_string(height) + " pixels");
  {
    std::unique_lock<std::mutex> lock(m_lock);
    WaitIdle(lock);
    m_path = std::move(path);
    m_width = width;
    m_height = height;
    m_pixels = std::move(pixels);
    m_busy = true;
  }
  m_changed.notify_all();
}

void TPngFrameWriter::Finish() {
  std::unique_lock<std::mutex> lock(m_lock);
  WaitIdle(lock);
}

void TPngFrameWriter::Run() {
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    // On stop, a frame already handed over is still written.
    m_changed.wait(lock, [this] { return m_busy || m_stop; });
    if (!m_busy) return;
    // The caller waits for m_busy to clear before touching the frame, so it is read unlocked.
    lock.unlock();
    std::exception_ptr error;
    try {
      WritePngPixels(m_path, m_width, m_height, m_pixels.data(), size_t(m_width));
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    m_error = error;
    m_busy = false;
    m_changed.notify_all();
  }
}

}  // namespace orv
