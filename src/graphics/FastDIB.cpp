/*
 * Provides TFastDIB, a packed pixel block with 32-bit-aligned rows, the mapping from its five bit
 * depths to registered pixel formats, and TDibBitmap, a system bitmap whose row pointers point
 * into a TFastDIB it may own. CreateDibBitmap, chained in by InstallDibBitmapFactory, serves only
 * requests for exactly TDibBitmap in a device format. It builds the DIB, wraps it and copies any
 * source in, and passes every other request to the previously installed function.
 */
#include "graphics/FastDIB.h"

#include <limits>

#include "foundation/CommonException.h"
#include "graphics/BitmapFactory.h"
#include "graphics/PixelRegistry.h"

namespace orv {

TFastDIB::TFastDIB(int32_t width, int32_t height, int32_t bitCount)
    : m_width(width), m_height(height), m_bitCount(bitCount), m_pitch(0) {
  ORV_ASSERT(bitCount == 8 || bitCount == 15 || bitCount == 16 || bitCount == 24 || bitCount == 32,
             "TFastDIB.Create - Unsupported Bit Depth");
  ORV_ASSERT(width > 0 && height > 0, "TFastDIB.Create - Bitmap is Empty");
  const int64_t storedBits = bitCount == 15 ? 16 : bitCount;
  // Row bits are rounded up to a multiple of 32 and turned into bytes: 3 pixels at 24 bits give
  // (72 + 31) / 32 * 4 = 12 bytes. 15-bit pixels are stored as 16 bits.
  const int64_t pitch = (int64_t{width} * storedBits + 31) / 32 * 4;
  const int64_t size = pitch * height;
  // The size is computed in 64 bits, so the product cannot wrap before the check.
  ORV_ASSERT(size <= std::numeric_limits<int32_t>::max(), "TFastDIB.Create - Bitmap too large");
  m_pitch = static_cast<int32_t>(pitch);
  m_bits = TPixelMemory(static_cast<size_t>(size));
}

int32_t DisplayGreenBits16() {
  // Returns 6 in every case.
  return 6;
}

const TCommonPixelFormat& FormatForBitDepth(int32_t bitCount) {
  switch (bitCount) {
    case 8:
      return FormatY8();
    case 15:
      return FormatX1R5G5B5();
    case 16:
      return FormatR5G6B5();
    case 24:
      return FormatR8G8B8();
    case 32:
      return FormatA8R8G8B8();
    default:
      break;
  }
  // An unsupported depth fails the assertion; Y8 is returned if the assertion does not stop
  // execution.
  ORV_ASSERT(false, "");
  return FormatY8();
}

namespace {

TFastDIB* CheckedDib(TFastDIB* dib, const TCommonPixelFormat* format) {
  ORV_ASSERT(dib != nullptr && format != nullptr, "TDibBitmap.Create - Bitmap not Assigned");
  // Each call returns the DIB it was given, so the checks can run inline in the initialiser list.
  ORV_ASSERT(dib->BitCount() == format->BitCount(), "Pixel Formats Not Compatible");
  return dib;
}

TScanLines DibRows(TFastDIB& dib) {
  TScanLines rows(static_cast<size_t>(dib.Height()));
  // Each row pointer is taken once here; TSysBitmap reaches the pixels through these pointers.
  for (int32_t y = 0; y < dib.Height(); ++y) rows[static_cast<size_t>(y)] = dib.ScanLine(y);
  return rows;
}

}  // namespace

const TBitmapClass& TDibBitmap::StaticClass() {
  static const TBitmapClass info{"TDibBitmap", &TSysBitmap::StaticClass()};
  return info;
}

TDibBitmap::TDibBitmap(TFastDIB* dib, const TCommonPixelFormat* format, bool owned)
    // Every argument checks the DIB itself: their order of evaluation is unspecified.
    : TSysBitmap({CheckedDib(dib, format)->Width(), CheckedDib(dib, format)->Height()},
                 DibRows(*CheckedDib(dib, format)), format),
      m_dib(dib),
      m_owned(owned) {}

TDibBitmap::~TDibBitmap() {
  // A DIB that is not owned is left to its owner.
  if (m_owned) TObjectFree{}(m_dib);
}

namespace {

TCreateBitmapFunc g_previousFactory = nullptr;

bool IsDeviceFormat(const TCommonPixelFormat& format) {
  const int32_t bits = format.BitCount();
  if (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32) return false;
  // Compares object identity, so an equal but separate format object does not count as a device
  // format.
  return &FormatForBitDepth(bits) == &format;
}

std::unique_ptr<TBitmap> CreateDibBitmap(int32_t width, int32_t height,
                                         const TCommonPixelFormat& format,
                                         const TProgressEvent& onProgress, const TBitmap* source,
                                         const TBitmapClass* requestedClass) {
  // Needs an exact class match; unlike the TDirectBitmap factory, a request for an ancestor class
  // is passed on.
  if (requestedClass != &TDibBitmap::StaticClass() || !IsDeviceFormat(format)) {
    return g_previousFactory
               ? g_previousFactory(width, height, format, onProgress, source, requestedClass)
               : nullptr;
  }
  auto dib = std::make_unique<TFastDIB>(width, height, format.BitCount());
  auto bitmap = std::make_unique<TDibBitmap>(dib.get(), &format, true);
  // Released only after the TDibBitmap is built, so a failed construction still frees the DIB
  // through the unique_ptr.
  dib.release();
  bitmap->SetOnProgress(onProgress);
  if (source != nullptr) bitmap->Assign(*source);
  return bitmap;
}

}  // namespace

void InstallDibBitmapFactory() {
  // Keeps the replaced function so that other requests can be passed on to it.
  g_previousFactory = InstallCreateBitmap(&CreateDibBitmap);
}

void UninstallDibBitmapFactory() {
  // Reinstates the function that was current at install time.
  InstallCreateBitmap(g_previousFactory);
  g_previousFactory = nullptr;
}

}  // namespace orv
