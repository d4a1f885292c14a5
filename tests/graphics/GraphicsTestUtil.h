#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/CommonException.h"
#include "graphics/BitmapFactory.h"
#include "graphics/PixelRegistry.h"
#include "graphics/SysBitmap.h"

namespace orv::test {

// Runs fn and returns the message of the EAbort the assertion channel raises ("" when none).
template <class F>
std::string AbortMessage(F&& fn) {
  try {
    fn();
  } catch (const EAbort& e) {
    return e.Message();
  }
  return "";
}

// A row-pointer bitmap whose rows are separate allocations of exactly Width x BytesPerPixel
// bytes, so an overrun past a row end is caught by the address sanitizer.
inline std::unique_ptr<TSysBitmap> MakeBitmap(int32_t width, int32_t height,
                                              const TCommonPixelFormat& format) {
  return CreateSysBitmap(width, height, format);
}

// Fills every byte with values from a seeded generator.
inline void FillRandom(TSysBitmap& bitmap, uint32_t seed) {
  std::mt19937 random(seed);
  const size_t rowBytes = static_cast<size_t>(bitmap.Width()) * bitmap.BytesPerPixel();
  for (int32_t y = 0; y < bitmap.Height(); ++y)
    for (size_t i = 0; i < rowBytes; ++i) bitmap.ScanLine(y)[i] = static_cast<uint8_t>(random());
}

inline std::vector<uint8_t> RowBytes(const TSysBitmap& bitmap, int32_t y) {
  const uint8_t* row = bitmap.ScanLine(y);
  return {row, row + static_cast<size_t>(bitmap.Width()) * bitmap.BytesPerPixel()};
}

// Whether reference kernels are forced by the environment (then fast paths are not compared).
inline bool ReferenceKernelsForced() {
  const char* value = std::getenv("ORV_REFERENCE_KERNELS");
  return value != nullptr && value[0] != '\0' && std::string(value) != "0";
}

}  // namespace orv::test
