#pragma once

#include <algorithm>
#include <cstdint>

namespace orv {

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
};

struct TSize {
  int32_t Width = 0;
  int32_t Height = 0;
};

// Rectangle with exclusive right and bottom edges. Width and height are computed in 64 bits so
// that rectangles spanning the whole 32-bit range never overflow.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;

  static constexpr TRect FromXYWH(int32_t x, int32_t y, int32_t width, int32_t height) {
    return TRect{x, y, static_cast<int32_t>(int64_t{x} + width),
                 static_cast<int32_t>(int64_t{y} + height)};
  }
  constexpr int64_t Width() const { return int64_t{Right} - Left; }
  constexpr int64_t Height() const { return int64_t{Bottom} - Top; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  constexpr TRect Intersect(const TRect& other) const {
    return TRect{std::max(Left, other.Left), std::max(Top, other.Top), std::min(Right, other.Right),
                 std::min(Bottom, other.Bottom)};
  }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

}  // namespace orv
