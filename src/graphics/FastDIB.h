#pragma once

#include <cstdint>
#include <memory>

#include "graphics/PixelMemory.h"
#include "graphics/SysBitmap.h"

namespace orv {

// A device bitmap: one buffer of 8, 15, 16, 24 or 32 bits per pixel whose rows start on 4-byte
// boundaries, stored top-down (row 0 first), so it can back a display surface without a copy.
// The buffer starts zero-filled; a large one is mapped from the system (see TPixelMemory).
// 15- and 16-bit pixels are 2-byte words with blue in bits 0-4.
class TFastDIB : public TCommonObject {
 public:
  ORV_CLASS_NAME(TFastDIB)

  // Fails an assertion for other bit depths, sizes below 1 and buffers past 2^31 bytes.
  TFastDIB(int32_t width, int32_t height, int32_t bitCount);

  int32_t Width() const { return m_width; }
  int32_t Height() const { return m_height; }
  int32_t BitCount() const { return m_bitCount; }
  int32_t Pitch() const { return m_pitch; }  // bytes from one row to the next
  uint8_t* Bits() { return m_bits.Data(); }
  const uint8_t* Bits() const { return m_bits.Data(); }
  uint8_t* ScanLine(int32_t y) { return m_bits.Data() + static_cast<int64_t>(y) * m_pitch; }

 private:
  int32_t m_width;
  int32_t m_height;
  int32_t m_bitCount;
  int32_t m_pitch;
  TPixelMemory m_bits;
};

// Green bits of a 16-bit display: 6 (5-6-5) or 5 (5-5-5). Displays driven by this program keep
// 16-bit surfaces in 5-6-5, so the probe's answer is 6.
int32_t DisplayGreenBits16();

// "Y8" for 8, "X1R5G5B5" for 15, "R5G6B5" for 16, "R8G8B8" for 24, "A8R8G8B8" for 32; any other
// depth fails an assertion.
const TCommonPixelFormat& FormatForBitDepth(int32_t bitCount);

// Row pointers into a TFastDIB (row 0 the top row), freed with the bitmap when owned. Fails with
// "Pixel Formats Not Compatible" when the DIB's depth differs from the format's BitCount.
class TDibBitmap : public TSysBitmap {
 public:
  ORV_BITMAP_CLASS(TDibBitmap)
  TDibBitmap(TFastDIB* dib, const TCommonPixelFormat* format, bool owned);
  ~TDibBitmap() override;
  TFastDIB* Dib() const { return m_dib; }

 private:
  TFastDIB* m_dib;
  bool m_owned;
};

// Factory for requests of exactly class TDibBitmap in the format FormatForBitDepth gives for the
// format's BitCount.
void InstallDibBitmapFactory();
void UninstallDibBitmapFactory();

}  // namespace orv
