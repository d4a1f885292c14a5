/*
 * Defines the base bitmap's class identity, its progress call and its copy, and clips rectangle
 * copies one axis at a time in 64-bit arithmetic, so pos + len cannot overflow.
 */
#include "graphics/Bitmap.h"

#include "foundation/CommonException.h"
#include "graphics/BitmapFactory.h"

namespace orv {

const TBitmapClass& TBitmap::StaticClass() {
  static const TBitmapClass info{"TBitmap", nullptr};
  return info;
}

bool TBitmap::DoProgress(float fraction) const {
  return m_onProgress ? m_onProgress(fraction) : true;
}

std::unique_ptr<TBitmap> TBitmap::CreateCopy() const {
  // A null format and a null event mean the bitmap's own, so the copy matches it in format, class
  // and event.
  return CreateConverted(*this, nullptr, &Class(), nullptr);
}

void TBitmap::Assign(const TBitmap&) {
  ORV_ASSERT(false, ClassName() + ".Assign - Not supported");
}

namespace {

// Clips one axis of a copy: the target span [pos, pos + len) within [0, limit), moving the other
// side's start along with it.
bool ClipAxis(int64_t& pos, int64_t& other, int64_t& len, int64_t limit) {
  // E.g. pos -3, other 10, len 8, limit 100: the three hidden pixels are cut, giving pos 0, other
  // 13, len 5.
  if (pos >= limit || pos + len <= 0) return false;
  if (pos < 0) {
    other -= pos;
    len += pos;
    pos = 0;
  }
  if (pos + len > limit) len = limit - pos;
  return len > 0;
}

}  // namespace

bool ClipCopy(TSize dstSize, const TRect& dstRect, TSize srcSize, TPoint srcPoint,
              TCopyClip& clip) {
  int64_t x = dstRect.Left, y = dstRect.Top, w = dstRect.Width(), h = dstRect.Height();
  int64_t sx = srcPoint.X, sy = srcPoint.Y;
  if (w <= 0 || h <= 0) return false;
  if (!ClipAxis(x, sx, w, dstSize.Width) || !ClipAxis(y, sy, h, dstSize.Height)) return false;
  // The second pass clips against the source with the roles swapped, so a cut there moves the
  // destination start too.
  if (!ClipAxis(sx, x, w, srcSize.Width) || !ClipAxis(sy, y, h, srcSize.Height)) return false;
  clip = {static_cast<int32_t>(x),  static_cast<int32_t>(y), static_cast<int32_t>(sx),
          static_cast<int32_t>(sy), static_cast<int32_t>(w), static_cast<int32_t>(h)};
  return true;
}

}  // namespace orv
