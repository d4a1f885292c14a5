#include "render/DrawParams.h"

#include <cmath>

namespace orv {

std::optional<TPointF> GradientDirection(uint8_t fillType, float aspect) {
  switch (fillType) {
    case 0:
      return TPointF{1, aspect};
    case 1:
      return TPointF{-1, aspect};
    case 2:
      return TPointF{-1, -aspect};
    case 3:
      return TPointF{1, -aspect};
    case 4:
      return TPointF{0, -1};
    case 5:
      return TPointF{0, 1};
    case 6:
      return TPointF{1, 0};
    case 7:
      return TPointF{-1, 0};
    default:
      return std::nullopt;
  }
}

TDrawColor ApplyBoxOpacity(TDrawColor color, float opacityPercent) {
  if (!(opacityPercent < 100)) return color;
  const uint32_t alpha = color >> 24;
  // The product is formed in double so the truncation does not depend on float rounding of the
  // intermediate; negative and NaN opacities give a transparent colour.
  const double scaled = std::trunc(double(opacityPercent) * alpha * 0.01);
  const uint32_t newAlpha = scaled > 0 ? uint32_t(scaled) : 0;
  return (color & 0x00FFFFFFu) | (newAlpha << 24);
}

}  // namespace orv
