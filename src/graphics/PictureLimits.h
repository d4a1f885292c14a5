#pragma once

#include <cstdint>

namespace orv {

// Caps on the size of a decoded picture, whatever a file's header claims. A header is untrusted:
// without a cap a few bytes could ask for many GiB. 128 Mi pixels keeps a 32-bit level 0 at
// 512 MiB, well above the photographs a show carries (a 100-megapixel camera still fits), and a
// side of 65,535 is what JPEG itself can state. A picture beyond either cap is declined like any
// damaged file.
inline constexpr int64_t kMaxPictureSide = 65535;
inline constexpr int64_t kMaxPicturePixels = int64_t{1} << 27;

// True when a width x height picture may be decoded (both sides positive and within the caps).
constexpr bool PictureSizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

}  // namespace orv
