#pragma once

#include <cstdint>

#include "graphics/Geometry.h"
#include "graphics/SysBitmap.h"

namespace orv {

// Hue, saturation and lightness of a colour on a 0..255 scale (hue 0..255 for a full turn).
struct THsl {
  int32_t H, S, L;
};
struct TRgb {
  uint8_t R, G, B;
};

// The conversions AdjustHSL uses. Saturation divides by 511 - max - min for light colours, and
// hue wraps by 255 inside these two functions but by 256 where AdjustHSL adds its change: the
// adjusted colours depend on exactly these scales, so they are not to be "corrected".
THsl RgbToHsl(TRgb colour);
TRgb HslToRgb(THsl hsl);

// Shifts hue by hueDegrees and adds saturation and lightness in percent of 256 to every pixel of
// rect (clipped) of an "A8R8G8B8" bitmap; alpha is untouched. Nothing happens when all three
// changes are 0. Asks the bitmap's progress event once per row.
void AdjustHSL(TSysBitmap& bitmap, const TRect& rect, int32_t lightnessPercent,
               int32_t saturationPercent, int32_t hueDegrees);

}  // namespace orv
