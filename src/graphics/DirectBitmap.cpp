/*
 * Implements TDirectBitmap, whose rows are separate zero-filled heap arrays, with its raw pixel
 * reads, rectangle copy, fill and factory hook. The reads copy bytes out of ScanLine rows after
 * bounds assertions. CopyRect clips first. It then either lets the source write rows straight in
 * through its typed GetPixels, when both bitmaps share one format object, or reads each source row
 * into a scratch buffer and converts it with ConvertRow. The factory function is chained ahead of
 * the creation function installed before it and passes other requests on to that function.
 */
#include "graphics/DirectBitmap.h"

#include <cstring>
#include <limits>
#include <string>

#include "foundation/CommonException.h"
#include "graphics/BitmapFactory.h"
#include "graphics/Convertor.h"
#include "graphics/PixelRegistry.h"

namespace orv {

const TBitmapClass& TDirectBitmap::StaticClass() {
  // Built once, on the first call, and linked to TBitmap's class info as its parent.
  static const TBitmapClass info{"TDirectBitmap", &TBitmap::StaticClass()};
  return info;
}

TDirectBitmap::TDirectBitmap(int32_t width, const TCommonPixelFormat* format, int32_t height)
    : TBitmap(width, height, format) {
  ORV_ASSERT(width > 0, "");
  ORV_ASSERT(height > 0, "");
  ORV_ASSERT(format != nullptr, "");
  // Computed in 64 bits so that width times bytes per pixel cannot overflow before the check. For
  // example, 600 million pixels of 4 bytes (2.4e9 bytes) fails the check.
  const uint64_t rowBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(BytesPerPixel());
  ORV_ASSERT(rowBytes <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()),
             "TDirectBitmap.Create - Row too long");
  m_rows.reserve(static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y)
    m_rows.emplace_back(new uint8_t[static_cast<size_t>(rowBytes)]());
}

int32_t TDirectBitmap::GetPixels(int32_t x, int32_t y, int32_t count, std::span<uint8_t> buffer,
                                 int32_t offset) const {
  const std::string name = ClassName();
  ORV_ASSERT(x >= 0 && y >= 0 && x < Width() && y < Height(),
             name + ".GetPixels (X,Y) out of Bitmap.Size");
  ORV_ASSERT(offset >= 0, name + ".GetPixels - Offset out of Bounds");
  // Clips the run to the row end: with width 100, x = 90 and count 20, 10 pixels are copied. A
  // count of zero or less returns 0 before the buffer is checked.
  const int64_t pixels = std::min<int64_t>(count, int64_t{Width()} - x);
  if (pixels <= 0) return 0;
  const int64_t bytes = pixels * BytesPerPixel();
  ORV_ASSERT(int64_t{offset} + bytes <= static_cast<int64_t>(buffer.size()),
             name + ".GetPixels - Not Enought Pixel Buffer Space");
  std::memcpy(buffer.data() + offset, ScanLine(y) + int64_t{x} * BytesPerPixel(),
              static_cast<size_t>(bytes));
  // The result is a byte count, not a pixel count.
  return static_cast<int32_t>(bytes);
}

template <class T>
void TDirectBitmap::GetPixelsTyped(int bits, int32_t x, int32_t y, int32_t count,
                                   std::span<T> buffer, int32_t offset) const {
  ORV_ASSERT(BytesPerPixel() == static_cast<int32_t>(sizeof(T)), "");
  const std::string method = ClassName() + ".GetPixels" + std::to_string(bits);
  // Unlike GetPixels, the typed reads do not clip: the whole run must lie inside the row, and
  // offset and count are in elements of T, not bytes.
  ORV_ASSERT(x >= 0 && y >= 0 && int64_t{x} + count <= Width() && y < Height(),
             method + " out of Bitmap.Size");
  ORV_ASSERT(offset >= 0 && int64_t{offset} + count <= static_cast<int64_t>(buffer.size()),
             method + " - Out of Pixel Buffer Bounds");
  if (count <= 0) return;
  // Row<T>(y) + x steps by sizeof(T), which the first assertion ties to BytesPerPixel.
  std::memcpy(buffer.data() + offset, Row<T>(y) + x, static_cast<size_t>(count) * sizeof(T));
}

void TDirectBitmap::GetPixels8(int32_t x, int32_t y, int32_t count, std::span<uint8_t> buffer,
                               int32_t offset) const {
  GetPixelsTyped(8, x, y, count, buffer, offset);
}
void TDirectBitmap::GetPixels16(int32_t x, int32_t y, int32_t count, std::span<uint16_t> buffer,
                                int32_t offset) const {
  GetPixelsTyped(16, x, y, count, buffer, offset);
}
void TDirectBitmap::GetPixels24(int32_t x, int32_t y, int32_t count, std::span<TFColor> buffer,
                                int32_t offset) const {
  GetPixelsTyped(24, x, y, count, buffer, offset);
}
void TDirectBitmap::GetPixels32(int32_t x, int32_t y, int32_t count, std::span<TFColorA> buffer,
                                int32_t offset) const {
  GetPixelsTyped(32, x, y, count, buffer, offset);
}

void TDirectBitmap::CopyRect(const TRect& rect, const TBitmap& source, TPoint srcPoint) {
  TCopyClip c;
  // ClipCopy fills c with the destination origin, the source origin and a size clipped to both
  // bitmaps. A false result means nothing overlaps and nothing is copied.
  if (!ClipCopy(Size(), rect, source.Size(), srcPoint, c)) return;
  const int32_t bpp = BytesPerPixel();
  // The fast path needs the very same format object on both sides (a pointer comparison). The
  // source then writes straight into this row through a span over the whole row, at element offset
  // c.X.
  if (&source.Format() == &Format() && bpp >= 1 && bpp <= 4) {
    for (int32_t row = 0; row < c.Height; ++row) {
      const int32_t y = c.Y + row;
      const int32_t sy = c.SrcY + row;
      switch (bpp) {
        case 1:
          source.GetPixels8(c.SrcX, sy, c.Width, {Row<uint8_t>(y), size_t(Width())}, c.X);
          break;
        case 2:
          source.GetPixels16(c.SrcX, sy, c.Width, {Row<uint16_t>(y), size_t(Width())}, c.X);
          break;
        case 3:
          source.GetPixels24(c.SrcX, sy, c.Width, {Row<TFColor>(y), size_t(Width())}, c.X);
          break;
        // Serves 4-byte pixels, since the test above limits bpp to 1 to 4.
        default:
          source.GetPixels32(c.SrcX, sy, c.Width, {Row<TFColorA>(y), size_t(Width())}, c.X);
          break;
      }
    }
    return;
  }
  // Converts from the source's format to this bitmap's format. temp holds one clipped source row
  // and is reused for every row.
  const TPixelConverter& converter = GetConverter(Format(), source.Format());
  std::vector<uint8_t> temp(static_cast<size_t>(c.Width) *
                            static_cast<size_t>(source.BytesPerPixel()));
  for (int32_t row = 0; row < c.Height; ++row) {
    source.GetPixels(c.SrcX, c.SrcY + row, c.Width, temp, 0);
    // srcOffset is 0 because temp already starts at pixel c.SrcX.
    ConvertRow(converter, ScanLine(c.Y + row), bpp, c.X, temp.data(), 0, c.Width);
  }
}

void TDirectBitmap::Assign(const TBitmap& source) {
  // The copy is clipped, so a source smaller than this bitmap leaves the pixels outside it
  // unchanged.
  CopyRect(TRect::FromXYWH(0, 0, Width(), Height()), source, {0, 0});
}

void TDirectBitmap::FillRect(const TRect& rect, uint32_t colour) {
  const TRect r = rect.Intersect({0, 0, Width(), Height()});
  if (r.IsEmpty()) return;
  const uint32_t b0 = colour & 0xFF, b1 = (colour >> 8) & 0xFF, b2 = (colour >> 16) & 0xFF;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    switch (BytesPerPixel()) {
      case 1: {
        uint8_t* row = Row<uint8_t>(y);
        // The grey level is a plain average: colour 0x00FF0000 gives (0 + 0 + 255) / 3 = 85.
        std::fill(row + r.Left, row + r.Right, static_cast<uint8_t>((b0 + b1 + b2) / 3));
        break;
      }
      case 2: {
        // Only a format named R5G6B5 gets six green bits; every other 2-byte format gets 5-5-5.
        // For example, b0 = b1 = b2 = 255 gives 0xFFFF as 5-6-5 and 0x7FFF as 5-5-5.
        const uint16_t v =
            Format().Name() == "R5G6B5"
                ? static_cast<uint16_t>((b0 >> 3) | ((b1 >> 2) << 5) | ((b2 >> 3) << 11))
                : static_cast<uint16_t>((b0 >> 3) | ((b1 >> 3) << 5) | ((b2 >> 3) << 10));
        uint16_t* row = Row<uint16_t>(y);
        std::fill(row + r.Left, row + r.Right, v);
        break;
      }
      case 3: {
        TFColor* row = Row<TFColor>(y);
        std::fill(row + r.Left, row + r.Right, TFColor{uint8_t(b0), uint8_t(b1), uint8_t(b2)});
        break;
      }
      case 4: {
        TFColorA* row = Row<TFColorA>(y);
        std::fill(row + r.Left, row + r.Right,
                  TFColorA{uint8_t(b0), uint8_t(b1), uint8_t(b2), uint8_t(colour >> 24)});
        break;
      }
      default:
        // Pixel sizes other than 1 to 4 bytes return without filling anything.
        return;
    }
  }
}

namespace {

TCreateBitmapFunc g_previousFactory = nullptr;

std::unique_ptr<TBitmap> CreateDirectBitmap(int32_t width, int32_t height,
                                            const TCommonPixelFormat& format,
                                            const TProgressEvent& onProgress, const TBitmap* source,
                                            const TBitmapClass* requestedClass) {
  // A null request, or a class that TDirectBitmap does not inherit from, goes to the previous
  // creation function, or yields null when there is none.
  if (requestedClass == nullptr || !TDirectBitmap::StaticClass().InheritsFrom(*requestedClass)) {
    return g_previousFactory
               ? g_previousFactory(width, height, format, onProgress, source, requestedClass)
               : nullptr;
  }
  // The constructor takes width, format, height in that order.
  auto bitmap = std::make_unique<TDirectBitmap>(width, &format, height);
  bitmap->SetOnProgress(onProgress);
  // Assign copies the source with format conversion through CopyRect.
  if (source != nullptr) bitmap->Assign(*source);
  return bitmap;
}

}  // namespace

void InstallDirectBitmapFactory() {
  // Keeps the replaced function, so that other requests can be passed on to it and uninstall can
  // put it back.
  g_previousFactory = InstallCreateBitmap(&CreateDirectBitmap);
}

void UninstallDirectBitmapFactory() {
  // Reinstates the function that was current at install time and clears the link, so later calls
  // pass nothing on.
  InstallCreateBitmap(g_previousFactory);
  g_previousFactory = nullptr;
}

}  // namespace orv
