#pragma once

#include <cstdint>
#include <vector>

#include "graphics/Bitmap.h"

namespace orv {

class TDirectBitmap;

// One row pointer per row, row 0 the top row.
using TScanLines = std::vector<uint8_t*>;

// A bitmap over rows that belong to someone else (another bitmap, a device buffer). Every pixel
// routine of the imaging modules works on these rows.
class TSysBitmap : public TBitmap {
 public:
  ORV_BITMAP_CLASS(TSysBitmap)

  // Fails an assertion unless size.Width >= 0 and there is one row pointer per row.
  TSysBitmap(TSize size, TScanLines scanLines, const TCommonPixelFormat* format);

  uint8_t* ScanLine(int32_t y) const { return m_scanLines[static_cast<size_t>(y)]; }
  template <class T>
  T* Row(int32_t y) const {
    return reinterpret_cast<T*>(ScanLine(y));
  }
  const TScanLines& ScanLines() const { return m_scanLines; }

  // Copies min(count, Width - x, (buffer size - offset) / BytesPerPixel) pixels; 0 bytes when
  // none fits or the position lies outside the bitmap.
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
  // clipped to both bitmaps. Asks DoProgress before each row (stopping when it returns false)
  // and with 1 at the end, unless nothing overlaps.
  virtual void CopyRect(const TRect& rect, const TBitmap& source, TPoint srcPoint);
  void Assign(const TBitmap& source) override;
  // Fills rect (clipped) with colour given as "A8R8G8B8", converted once to this format.
  void FillRect(const TRect& rect, uint32_t colour);

 protected:
  void SetScanLines(TScanLines scanLines) { m_scanLines = std::move(scanLines); }

 private:
  template <class T>
  void GetPixelsTyped(int32_t x, int32_t y, int32_t count, std::span<T> buffer,
                      int32_t offset) const;

  TScanLines m_scanLines;
};

// A row-pointer bitmap that keeps an owner object alive; frees it on destruction when owned.
class TRefBitmap : public TSysBitmap {
 public:
  ORV_BITMAP_CLASS(TRefBitmap)
  TRefBitmap(TSize size, bool owned, TCommonObject* owner, TScanLines scanLines,
             const TCommonPixelFormat* format);
  ~TRefBitmap() override;
  TCommonObject* Owner() const { return m_owner; }

 private:
  TCommonObject* m_owner;
  bool m_owned;
};

// A view of a rectangle of another row-pointer bitmap (the owner). The rectangle is clipped to
// the source; an empty result fails an assertion.
class TCropBitmap : public TRefBitmap {
 public:
  ORV_BITMAP_CLASS(TCropBitmap)
  TCropBitmap(const TRect& rect, bool owned, TSysBitmap* source);

 private:
  struct TGeometry {
    TSize Size;
    TScanLines Rows;
  };
  static TGeometry Crop(const TRect& rect, const TSysBitmap* source);
  TCropBitmap(TGeometry geometry, bool owned, TSysBitmap* source);
};

// Row pointers into a TDirectBitmap, freed with the wrapper when owned.
class TSysDirectWrapper : public TSysBitmap {
 public:
  ORV_BITMAP_CLASS(TSysDirectWrapper)
  TSysDirectWrapper(TDirectBitmap* bitmap, bool owned);
  ~TSysDirectWrapper() override;
  TDirectBitmap* Bitmap() const { return m_bitmap; }

 private:
  TDirectBitmap* m_bitmap;
  bool m_owned;
};

// Factory for requests without a class or of class TSysDirectWrapper (or a class it derives
// from): a TDirectBitmap wrapped by an owning TSysDirectWrapper.
void InstallSysBitmapFactory();
void UninstallSysBitmapFactory();

}  // namespace orv
