#pragma once

// Helpers of the store and loader tests.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "foundation/MemoryStream.h"
#include "graphics/Bitmap.h"

namespace orv::test {

inline std::unique_ptr<TMemoryStream> StreamOf(const std::vector<uint8_t>& bytes) {
  auto stream = std::make_unique<TMemoryStream>();
  if (!bytes.empty()) stream->Write(bytes.data(), bytes.size());
  stream->SetPosition(0);
  return stream;
}

// Pixels of a bitmap in its own format, rows top first, no padding.
inline std::vector<uint8_t> BitmapBytes(const TBitmap& bitmap) {
  const size_t rowBytes = size_t(bitmap.Width()) * bitmap.BytesPerPixel();
  std::vector<uint8_t> out(rowBytes * size_t(bitmap.Height()));
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    std::span<uint8_t> row(out.data() + rowBytes * size_t(y), rowBytes);
    bitmap.GetPixels(0, y, bitmap.Width(), row, 0);
  }
  return out;
}

// Mean absolute difference of two byte buffers of one size.
inline double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / double(a.size());
}

// Collects the global log's lines while alive.
class TLogCapture {
 public:
  TLogCapture() {
    GlobalLog().SetWriteTarget([this](std::string_view line) { Lines.emplace_back(line); });
  }
  ~TLogCapture() { GlobalLog().SetWriteTarget(nullptr); }
  std::vector<std::string> Lines;
};

}  // namespace orv::test
