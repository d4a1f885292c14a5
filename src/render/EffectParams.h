#pragma once

#include <cstdint>

namespace orv {

// A colour as three bytes in memory order blue, green, red.
struct TBgrColour {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
  friend bool operator==(const TBgrColour&, const TBgrColour&) = default;
};

// A colour integer of the show options (red in bits 0-7, green 8-15, blue 16-23) as bytes.
inline TBgrColour ColourFromOptionInt(std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

// The parameters handed to a transition effect. The show's options give the global copy; a
// slide with its own transition may override them. The smooth-line width and the roll diameter
// are fractions of the effect area's width.
struct TEffectParams {
  float smoothLineWidth = 0;
  float broomOffset = 0;
  float rollDiameter = 0;
  std::uint8_t rollVariants = 1;
  std::uint8_t rollUsesBackColour = 0;
  TBgrColour rollBackColour;
  std::uint8_t roll3D = 0;
  float rollCurving = 0.125f;
  std::uint8_t flipAroundCentre = 0;
  float flipCurving = 0.5f;
  std::uint8_t smoothFlip = 1;
  float swapDepth = 4;
  float swapWidth = 1;
  float swapMaxAngle = 60;
  std::int32_t centreXPercent = 50;
  std::int32_t centreYPercent = 50;
  std::int32_t mosaicDx = 1;
  std::int32_t mosaicDy = 1;
  std::int32_t mosaicScale = 0;
  // Drawn per transition: 24 random bits for effects that vary their pattern.
  std::int32_t randomSeed = 0;
  friend bool operator==(const TEffectParams&, const TEffectParams&) = default;
};

}  // namespace orv
