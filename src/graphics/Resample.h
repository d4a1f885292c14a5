#pragma once

#include <cstdint>
#include <span>

#include "foundation/CommonException.h"
#include "graphics/SysBitmap.h"

namespace orv {

// Raised for a source narrower or lower than 2 pixels.
ORV_EXCEPTION(EResampleError, TCommonException);

// A filter kernel: weight at distance t (in source pixels at scale 1).
using TResampleFilter = double (*)(double t);

double BoxFilter(double t);       // support 0.5
double TriangleFilter(double t);  // support 1
double HermiteFilter(double t);   // support 1
double BellFilter(double t);      // support 1.5
double BSplineFilter(double t);   // support 2
double Lanczos3Filter(double t);  // support 3
double MitchellFilter(double t);  // support 2, B = C = 1/3

inline constexpr double kBoxSupport = 0.5;
inline constexpr double kTriangleSupport = 1.0;
inline constexpr double kHermiteSupport = 1.0;
inline constexpr double kBellSupport = 1.5;
inline constexpr double kBSplineSupport = 2.0;
inline constexpr double kLanczos3Support = 3.0;
inline constexpr double kMitchellSupport = 2.0;

// Two-pass filtered rescaling of a one-byte-per-pixel picture: source columns are filtered into a
// 16-bit intermediate of destination width, whose columns are then filtered into the
// destination. scale maps source to destination coordinates on both axes (destination x =
// source x * scale); below 1 the filter is widened by 1 / scale. Source indices beyond an edge are
// mirrored back into the picture. With a 4096-entry table the result is table[value * 4095 /
// 65535]. The destination's progress event is asked once per destination column and row; false
// stops with the destination partly written. Throws EResampleError("Source bitmap too small") for
// a source below 2 x 2.
void Resample(const TSysBitmap& source, TSysBitmap& destination, TResampleFilter filter,
              std::span<const uint8_t> table, double scale, double support);

}  // namespace orv
