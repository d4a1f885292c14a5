/*
 * Bitmaps whose pixels are reached through a list of row pointers (TScanLines), with their class
 * records and a factory hook. TSysBitmap reads, copies, converts and fills through those pointers.
 * TRefBitmap adds an owner object that is freed with the bitmap when owned. TCropBitmap points its
 * rows into a rectangle of another TSysBitmap, and TSysDirectWrapper points them at the rows of a
 * TDirectBitmap. CreateWrappedBitmap checks the chain of StaticClass records to decide whether it
 * serves a request or passes it to the factory installed before it.
 */
#include "graphics/SysBitmap.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/CommonException.h"
#include "graphics/BitmapFactory.h"
#include "graphics/Convertor.h"
#include "graphics/DirectBitmap.h"
#include "graphics/PixelRegistry.h"

namespace orv {

// Each record links to its base's record, giving the chain TCropBitmap, TRefBitmap, TSysBitmap,
// TBitmap.
const TBitmapClass& TSysBitmap::StaticClass() {
  static const TBitmapClass info{"TSysBitmap", &TBitmap::StaticClass()};
  return info;
}
const TBitmapClass& TRefBitmap::StaticClass() {
  static const TBitmapClass info{"TRefBitmap", &TSysBitmap::StaticClass()};
  return info;
}
const TBitmapClass& TCropBitmap::StaticClass() {
  static const TBitmapClass info{"TCropBitmap", &TRefBitmap::StaticClass()};
  return info;
}
const TBitmapClass& TSysDirectWrapper::StaticClass() {
  static const TBitmapClass info{"TSysDirectWrapper", &TSysBitmap::StaticClass()};
  return info;
}

TSysBitmap::TSysBitmap(TSize size, TScanLines scanLines, const TCommonPixelFormat* format)
    : TBitmap(size.Width, size.Height, format), m_scanLines(std::move(scanLines)) {
  ORV_ASSERT(size.Width >= 0, "");
  ORV_ASSERT(format != nullptr, "");
  ORV_ASSERT(static_cast<int64_t>(m_scanLines.size()) == int64_t{size.Height}, "");
}

// Returns the bytes copied, clipped to the row end and to the whole pixels that fit in the buffer
// after offset. Example: width 10, 3 bytes per pixel, x = 7, count 5, a 12-byte buffer at offset
// 0: room is 4 and pixels min(5, 3, 4) = 3, so 9 bytes are copied and 9 is returned.
int32_t TSysBitmap::GetPixels(int32_t x, int32_t y, int32_t count, std::span<uint8_t> buffer,
                              int32_t offset) const {
  // A start outside the bitmap or a negative offset copies nothing.
  if (x < 0 || y < 0 || x >= Width() || y >= Height() || offset < 0) return 0;
  const int64_t bpp = BytesPerPixel();
  const int64_t room = (static_cast<int64_t>(buffer.size()) - offset) / bpp;
  const int64_t pixels = std::min({int64_t{count}, int64_t{Width()} - x, room});
  if (pixels <= 0) return 0;
  std::memcpy(buffer.data() + offset, ScanLine(y) + x * bpp, static_cast<size_t>(pixels * bpp));
  return static_cast<int32_t>(pixels * bpp);
}

template <class T>
void TSysBitmap::GetPixelsTyped(int32_t x, int32_t y, int32_t count, std::span<T> buffer,
                                int32_t offset) const {
  ORV_ASSERT(BytesPerPixel() == static_cast<int32_t>(sizeof(T)), "");
  // offset counts elements of T, so for uint16_t an offset of 2 becomes byte 4; an offset past the
  // buffer end copies nothing.
  const int64_t byteOffset = int64_t{offset} * static_cast<int64_t>(sizeof(T));
  if (offset < 0 || byteOffset > static_cast<int64_t>(buffer.size_bytes())) return;
  GetPixels(x, y, count, {reinterpret_cast<uint8_t*>(buffer.data()), buffer.size_bytes()},
            static_cast<int32_t>(byteOffset));
}

void TSysBitmap::GetPixels8(int32_t x, int32_t y, int32_t count, std::span<uint8_t> buffer,
                            int32_t offset) const {
  GetPixelsTyped(x, y, count, buffer, offset);
}
void TSysBitmap::GetPixels16(int32_t x, int32_t y, int32_t count, std::span<uint16_t> buffer,
                             int32_t offset) const {
  GetPixelsTyped(x, y, count, buffer, offset);
}
void TSysBitmap::GetPixels24(int32_t x, int32_t y, int32_t count, std::span<TFColor> buffer,
                             int32_t offset) const {
  GetPixelsTyped(x, y, count, buffer, offset);
}
void TSysBitmap::GetPixels32(int32_t x, int32_t y, int32_t count, std::span<TFColorA> buffer,
                             int32_t offset) const {
  GetPixelsTyped(x, y, count, buffer, offset);
}

void TSysBitmap::CopyRect(const TRect& rect, const TBitmap& source, TPoint srcPoint) {
  TCopyClip c;
  if (!ClipCopy(Size(), rect, source.Size(), srcPoint, c)) return;
  const int32_t bpp = BytesPerPixel();
  const int32_t srcBpp = source.BytesPerPixel();
  // The registry keeps one object per format name, so equal addresses mean the bytes can be moved
  // without conversion.
  const bool sameFormat = &source.Format() == &Format();
  const TPixelConverter* converter =
      sameFormat ? nullptr : &GetConverter(Format(), source.Format());
  // A TSysBitmap source is read straight from its row pointers; any other source goes through its
  // GetPixels.
  const auto* sysSource = dynamic_cast<const TSysBitmap*>(&source);
  std::vector<uint8_t> temp;
  // Only a converted copy from a source that is not a TSysBitmap needs a staging row in the source
  // format.
  if (!sameFormat && sysSource == nullptr)
    temp.resize(static_cast<size_t>(c.Width) * static_cast<size_t>(srcBpp));
  const size_t rowBytes = static_cast<size_t>(c.Width) * static_cast<size_t>(bpp);
  // The length of a whole destination row, passed to GetPixels so that its clipping keeps the copy
  // inside that row.
  const size_t rowSize = static_cast<size_t>(Width()) * static_cast<size_t>(bpp);

  float fraction = 0.0f;
  const float step = 1.0f / static_cast<float>(c.Height);
  for (int32_t row = 0; row < c.Height; ++row, fraction += step) {
    // Stopping leaves the row loop, but the final 1.0 report below is still made.
    if (!DoProgress(fraction)) break;
    uint8_t* dstRow = ScanLine(c.Y + row);
    const int32_t sy = c.SrcY + row;
    if (sysSource != nullptr) {
      const uint8_t* srcRow = sysSource->ScanLine(sy);
      // memmove, because a crop can share pixels with this same bitmap.
      if (sameFormat)
        std::memmove(dstRow + int64_t{c.X} * bpp, srcRow + int64_t{c.SrcX} * srcBpp, rowBytes);
      else
        ConvertRow(*converter, dstRow, bpp, c.X, srcRow, c.SrcX * srcBpp, c.Width);
    } else if (sameFormat) {
      source.GetPixels(c.SrcX, sy, c.Width, {dstRow, rowSize}, c.X * bpp);
    } else {
      source.GetPixels(c.SrcX, sy, c.Width, temp, 0);
      ConvertRow(*converter, dstRow, bpp, c.X, temp.data(), 0, c.Width);
    }
  }
  DoProgress(1.0f);
}

void TSysBitmap::Assign(const TBitmap& source) {
  CopyRect(TRect::FromXYWH(0, 0, Width(), Height()), source, {0, 0});
}

void TSysBitmap::FillRect(const TRect& rect, uint32_t colour) {
  const TRect r = rect.Intersect({0, 0, Width(), Height()});
  if (r.IsEmpty()) return;
  // A pre-converted pattern of up to 3072 bytes is copied instead of converting every pixel.
  constexpr int32_t kPatternBytes = 3072;
  const int32_t bpp = BytesPerPixel();
  if (bpp > kPatternBytes) return;
  const int32_t span = static_cast<int32_t>(r.Width());
  std::array<uint8_t, kPatternBytes> pattern{};
  // The bytes of colour from the lowest up, the memory order of one A8R8G8B8 pixel, are converted
  // once into this bitmap's format.
  const std::array<uint8_t, 4> argb{uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16),
                                    uint8_t(colour >> 24)};
  ConvertRow(GetConverter(Format(), GetPixelFormat("A8R8G8B8")), pattern.data(), bpp, 0,
             argb.data(), 0, 1);
  // The pattern doubles until it covers the span or fills the buffer. With 3 bytes per pixel and a
  // span of 2000 it grows through 1, 2, 4 ... 512 to 1024 pixels, then stops because 1025 pixels
  // would not fit.
  int32_t filled = 1;
  while (filled < span && (filled + 1) * bpp < kPatternBytes) {
    int32_t f = std::min(2 * filled, span);
    if (f * bpp > kPatternBytes) f = kPatternBytes / bpp;
    std::memcpy(pattern.data() + filled * bpp, pattern.data(),
                static_cast<size_t>(f - filled) * static_cast<size_t>(bpp));
    filled = f;
  }
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    uint8_t* dst = ScanLine(y) + int64_t{r.Left} * bpp;
    // Each row is written in pattern-sized pieces; in the example above, 1024 pixels and then 976.
    for (int32_t done = 0; done < span;) {
      const int32_t piece = std::min(filled, span - done);
      std::memcpy(dst + int64_t{done} * bpp, pattern.data(), static_cast<size_t>(piece) * bpp);
      done += piece;
    }
  }
  DoProgress(1.0f);
}

TRefBitmap::TRefBitmap(TSize size, bool owned, TCommonObject* owner, TScanLines scanLines,
                       const TCommonPixelFormat* format)
    : TSysBitmap(size, std::move(scanLines), format), m_owner(owner), m_owned(owned) {}

TRefBitmap::~TRefBitmap() {
  // The owner is freed only when the bitmap was created as its owner.
  if (m_owned && m_owner != nullptr) TObjectFree{}(m_owner);
}

TCropBitmap::TGeometry TCropBitmap::Crop(const TRect& rect, const TSysBitmap* source) {
  ORV_ASSERT(source != nullptr, "TCropBitmap.Create - Bitmap not Assigned");
  // The part of the rectangle outside the source is cut off: (-5, -5) to (10, 10) on a 100 x 100
  // source gives a 10 x 10 crop from (0, 0).
  const TRect r = rect.Intersect({0, 0, source->Width(), source->Height()});
  ORV_ASSERT(!r.IsEmpty(), "TCropBitmap.Create - Bitmap is Empty");
  TGeometry g{{static_cast<int32_t>(r.Width()), static_cast<int32_t>(r.Height())}, {}};
  g.Rows.reserve(static_cast<size_t>(r.Height()));
  for (int32_t y = r.Top; y < r.Bottom; ++y)
    g.Rows.push_back(source->ScanLine(y) + int64_t{r.Left} * source->BytesPerPixel());
  return g;
}

TCropBitmap::TCropBitmap(const TRect& rect, bool owned, TSysBitmap* source)
    : TCropBitmap(Crop(rect, source), owned, source) {}

// The source becomes the owner, so an owning crop frees the whole source bitmap when it is
// destroyed.
TCropBitmap::TCropBitmap(TGeometry geometry, bool owned, TSysBitmap* source)
    : TRefBitmap(geometry.Size, owned, source, std::move(geometry.Rows), &source->Format()) {}

namespace {

TDirectBitmap* CheckedDirect(TDirectBitmap* bitmap) {
  ORV_ASSERT(bitmap != nullptr, "TSysDirectWrapper.Create - Bitmap not Assigned");
  ORV_ASSERT(bitmap->Width() >= 1 && bitmap->Height() >= 1,
             "TSysDirectWrapper.Create - Bitmap is Empty");
  return bitmap;
}

// The row addresses are read once, at construction, and kept by the wrapper.
TScanLines DirectRows(TDirectBitmap& bitmap) {
  TScanLines rows(static_cast<size_t>(bitmap.Height()));
  for (int32_t y = 0; y < bitmap.Height(); ++y) rows[static_cast<size_t>(y)] = bitmap.ScanLine(y);
  return rows;
}

}  // namespace

TSysDirectWrapper::TSysDirectWrapper(TDirectBitmap* bitmap, bool owned)
    // Every argument checks the bitmap itself: their order of evaluation is unspecified.
    : TSysBitmap(CheckedDirect(bitmap)->Size(), DirectRows(*CheckedDirect(bitmap)),
                 &CheckedDirect(bitmap)->Format()),
      m_bitmap(bitmap),
      m_owned(owned) {}

TSysDirectWrapper::~TSysDirectWrapper() {
  if (m_owned) TObjectFree{}(m_bitmap);
}

namespace {

TCreateBitmapFunc g_previousFactory = nullptr;

std::unique_ptr<TBitmap> CreateWrappedBitmap(int32_t width, int32_t height,
                                             const TCommonPixelFormat& format,
                                             const TProgressEvent& onProgress,
                                             const TBitmap* source,
                                             const TBitmapClass* requestedClass) {
  // A request for a class that TSysDirectWrapper does not descend from, such as TCropBitmap, goes
  // to the previous factory, or gets nullptr when there is none.
  if (requestedClass != nullptr &&
      !TSysDirectWrapper::StaticClass().InheritsFrom(*requestedClass)) {
    return g_previousFactory
               ? g_previousFactory(width, height, format, onProgress, source, requestedClass)
               : nullptr;
  }
  auto direct = std::make_unique<TDirectBitmap>(width, &format, height);
  auto bitmap = std::make_unique<TSysDirectWrapper>(direct.get(), true);
  // Released only after the wrapper has taken ownership, so a throw while building the wrapper
  // still frees the direct bitmap.
  direct.release();
  bitmap->SetOnProgress(onProgress);
  // The copy reports progress through the handler just set.
  if (source != nullptr) bitmap->Assign(*source);
  return bitmap;
}

}  // namespace

void InstallSysBitmapFactory() {
  // Keeps the factory it replaces, for requests it cannot serve and for UninstallSysBitmapFactory.
  g_previousFactory = InstallCreateBitmap(&CreateWrappedBitmap);
}

void UninstallSysBitmapFactory() {
  InstallCreateBitmap(g_previousFactory);
  g_previousFactory = nullptr;
}

}  // namespace orv
