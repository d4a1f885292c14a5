#pragma once

#include <cstdint>

#include "graphics/Geometry.h"

namespace orv {

// A colour handed to a drawer: alpha in bits 24..31, red 16..23, green 8..15, blue 0..7.
using TDrawColor = uint32_t;

// Opaque colour from a three-byte show colour (blue, green, red in memory order).
constexpr TDrawColor OpaqueColor(uint8_t red, uint8_t green, uint8_t blue) {
  return 0xFF000000u | (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
}

// Positions, anchors and axis vectors in target pixels (single precision, as drawers take them).
struct TPointF {
  float X = 0;
  float Y = 0;
  friend bool operator==(const TPointF&, const TPointF&) = default;
};

// Three components; the drawers use X and Y, Z travels along for the object placement.
struct TVector3F {
  float X = 0;
  float Y = 0;
  float Z = 0;
  friend bool operator==(const TVector3F&, const TVector3F&) = default;
};

}  // namespace orv
