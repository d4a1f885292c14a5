#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/Bitmap.h"

namespace orv {

// A bitmap that owns its rows: one zero-filled allocation per row of exactly Width x
// BytesPerPixel bytes (no slack, so an overrun past a row end is caught by the address
// sanitizer).
class TDirectBitmap : public TBitmap {
 public:
  ORV_BITMAP_CLASS(TDirectBitmap)

  // Fails an assertion unless width > 0, height > 0 and a format is given.
  TDirectBitmap(int32_t width, const TCommonPixelFormat* format, int32_t height);

  uint8_t* ScanLine(int32_t y) { return m_rows[static_cast<size_t>(y)].get(); }
  const uint8_t* ScanLine(int32_t y) const { return m_rows[static_cast<size_t>(y)].get(); }
  template <class T>
  T* Row(int32_t y) {
    return reinterpret_cast<T*>(ScanLine(y));
  }
  template <class T>
  const T* Row(int32_t y) const {
    return reinterpret_cast<const T*>(ScanLine(y));
  }

  int32_t GetPixels(int32_t x, int32_t y, int32_t count, std::span<uint8_t> buffer,
                    int32_t offset) const override;
  void GetPixels8(int32_t x, int32_t y, int32_t count, std::span<uint8_t> buffer,
                  int32_t offset) const override;
  void GetPixels16(int32_t x, int32_t y, int32_t count, std::span<uint16_t> buffer,
                   int32_t offset) const override;
  void GetPixels24(int32_t x, int32_t y, int32_t count, std::span<TFColor> buffer,
                   int32_t offset) const override;
  void GetPixels32(int32_t x, int32_t y, int32_t count, std::span<TFColorA> buffer,
                   int32_t offset) const override;

  // Copies the rectangle rect of this bitmap from source at srcPoint, converting the format;
  // clipped to both bitmaps. Reports no progress.
  virtual void CopyRect(const TRect& rect, const TBitmap& source, TPoint srcPoint);
  void Assign(const TBitmap& source) override;
  // Fills rect with colour taken raw: its low three bytes b0, b1, b2 (b0 least significant) make
  // a grey level (1 byte), a 5-6-5 or 5-5-5 word (2 bytes), three bytes, or the whole value
  // (4 bytes).
  void FillRect(const TRect& rect, uint32_t colour);

 private:
  template <class T>
  void GetPixelsTyped(int bits, int32_t x, int32_t y, int32_t count, std::span<T> buffer,
                      int32_t offset) const;

  std::vector<std::unique_ptr<uint8_t[]>> m_rows;
};

// Factory for requests of class TDirectBitmap (or a class it derives from).
void InstallDirectBitmapFactory();
void UninstallDirectBitmapFactory();

}  // namespace orv
