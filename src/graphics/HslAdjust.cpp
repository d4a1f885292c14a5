/*
 * Converts each pixel of a clipped rectangle to hue, saturation and lightness on a 0..255 scale,
 * shifts the three values, and converts back, keeping alpha. RgbToHsl and HslToRgb do the
 * per-pixel conversions with round-half-to-even. AdjustHSL first scales the caller's degrees and
 * percents to steps out of 256.
 */
#include "graphics/HslAdjust.h"

#include <algorithm>
#include <cmath>

#include "foundation/CommonException.h"
#include "graphics/PixelRegistry.h"

namespace orv {

namespace {

// Rounding to nearest, halves to even.
int32_t RoundEven(double v) {
  // nearbyint rounds in the current floating-point mode, so halves go to even only under the
  // default mode.
  return static_cast<int32_t>(std::nearbyint(v));
}

uint8_t ToByte(double v) {
  return static_cast<uint8_t>(std::clamp(RoundEven(v), 0, 255));
}

// The thresholds are sixths of the 255 turn: 42.5 is one, 127.5 three and 170 four. t is wrapped
// only once, so it must lie within one turn of 0..255.
double HueChannel(double m1, double m2, double t) {
  if (t < 0) t += 255;
  if (t > 255) t -= 255;
  if (t < 42.5) return m1 + (m2 - m1) * t / 42.5;
  if (t < 127.5) return m2;
  if (t < 170) return m1 + (m2 - m1) * (170 - t) / 42.5;
  return m1;
}

}  // namespace

THsl RgbToHsl(TRgb colour) {
  const int32_t r = colour.R, g = colour.G, b = colour.B;
  const int32_t mx = std::max({r, g, b}), mn = std::min({r, g, b});
  // Example: pure red (255, 0, 0) gives l = RoundEven(127.5) = 128, s = 255 * 255 / 256 rounded to
  // 254, and h = 0, so the result is {0, 254, 128}.
  const int32_t l = RoundEven((mx + mn) / 2.0);
  if (mx == mn) return {0, 0, l};
  const double delta = mx - mn;
  const double s = l >= 128 ? delta * 255 / (511 - mx - mn) : delta * 255 / (mx + mn);
  double h;
  if (r == mx)
    h = (g - b) / delta;
  else if (g == mx)
    h = (b - r) / delta + 2;
  else
    h = (r - g) / delta + 4;
  h *= 42.5;
  if (h < 0) h += 255;
  if (h > 255) h -= 255;
  return {RoundEven(h), RoundEven(s), l};
}

TRgb HslToRgb(THsl hsl) {
  const double h = hsl.H, s = hsl.S, l = hsl.L;
  if (hsl.S == 0) {
    const uint8_t v = static_cast<uint8_t>(std::clamp(hsl.L, 0, 255));
    return {v, v, v};
  }
  const double m2 = hsl.L >= 128 ? (s + l - s * l / 255) / 255 : l * (s + 255) / 65025;
  const double m1 = l * 2 / 255 - m2;
  return {ToByte(255 * HueChannel(m1, m2, h + 85)), ToByte(255 * HueChannel(m1, m2, h)),
          ToByte(255 * HueChannel(m1, m2, h - 85))};
}

void AdjustHSL(TSysBitmap& bitmap, const TRect& rect, int32_t lightnessPercent,
               int32_t saturationPercent, int32_t hueDegrees) {
  ORV_ASSERT(&bitmap.Format() == &FormatA8R8G8B8(), "");
  if (lightnessPercent == 0 && saturationPercent == 0 && hueDegrees == 0) return;
  const TRect r = rect.Intersect({0, 0, bitmap.Width(), bitmap.Height()});
  if (r.IsEmpty()) return;
  // Integer division truncating toward zero, in 64 bits so that any change is safe.
  const int64_t dh = int64_t{hueDegrees} * 256 / 360;
  const int64_t ds = int64_t{saturationPercent} * 256 / 100;
  const int64_t dl = int64_t{lightnessPercent} * 256 / 100;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    // Once a progress call returns false the adjustment stops, and the rows above stay changed.
    if (!bitmap.DoProgress(static_cast<float>(y - r.Top) / static_cast<float>(r.Height()))) return;
    TFColorA* p = bitmap.Row<TFColorA>(y);
    for (int32_t x = r.Left; x < r.Right; ++x) {
      THsl hsl = RgbToHsl({p[x].R, p[x].G, p[x].B});
      // The double modulo keeps negative sums in 0..255: 10 - 64 = -54 becomes 202.
      hsl.H = static_cast<int32_t>(((hsl.H + dh) % 256 + 256) % 256);
      hsl.S = static_cast<int32_t>(std::clamp<int64_t>(hsl.S + ds, 0, 255));
      hsl.L = static_cast<int32_t>(std::clamp<int64_t>(hsl.L + dl, 0, 255));
      const TRgb out = HslToRgb(hsl);
      p[x].R = out.R;
      p[x].G = out.G;
      p[x].B = out.B;
    }
  }
}

}  // namespace orv
