#pragma once

#include <cstdint>
#include <optional>

#include "foundation/CommonObject.h"
#include "render/DrawTypes.h"

namespace orv {

class TImage;

enum class TFiltering : uint8_t {
  Nearest = 0,
  Bilinear = 1,
  // The drawer's choice, which is bilinear.
  Default = 2,
};

// Picture parameters of DrawImage, PrepareImage and the mask entries. Objects start from the
// defaults below and change what their keys say.
struct TImageDrawParams {
  // Antialias the picture's outline.
  bool SmoothEdges = false;
  // Draw a blurred copy of the picture.
  bool SimpleBlur = false;
  // Percent, 0..100.
  float Opacity = 100;
  TFiltering Filtering = TFiltering::Default;
  // Part of the picture to draw, in level-0 pixels; empty means the whole picture.
  TRect SourceRect;
  // Draw the picture's alpha as a mask filled with TintColor (text uses it).
  bool Tint = false;
  // 24-bit colour, red in bits 16..23.
  uint32_t TintColor = 0xFFFFFF;
  // Build a mip-mapped texture.
  bool MipLevels = false;
  // Level of the picture's store to draw: level L is 2^L times smaller than level 0.
  int32_t Level = 0;
  // Animation frames the picture holds across and down.
  int32_t FrameColumns = 1;
  int32_t FrameRows = 1;
};

// Fill types of TBoxDrawParams: 0..7 are two-colour gradients along a direction, 8 is solid.
constexpr uint8_t kBoxFillSolid = 8;

// Parameters of DrawBox.
struct TBoxDrawParams {
  bool SmoothEdges = false;
  // Scratch values of the GPU drawer's edge antialiasing.
  float SmoothScaleX = 1.0f;
  float SmoothScaleY = 1.0f;
  uint8_t FillType = kBoxFillSolid;
  TDrawColor FirstColor = 0xFF000000;
  TDrawColor SecondColor = 0xFF000000;
  // Prepared box of the software drawer; freed through ReleaseBoxCache.
  TRef<TCommonRefObject> SoftwareCache;
  // The box spans WidthFactor times the X axis and HeightFactor times the Y axis.
  int32_t WidthFactor = 1;
  int32_t HeightFactor = 1;
  // Percent.
  float Opacity = 100;
  // Box width divided by box height, in pixels.
  float Aspect = 1.0f;
};

// Direction in box coordinates along which a gradient fill goes from the first to the second
// colour; none for the solid fill and for fill types above it.
std::optional<TPointF> GradientDirection(uint8_t fillType, float aspect);

// A box colour at an opacity in percent: below 100 the alpha becomes opacity * alpha * 0.01
// truncated toward zero (never below 0); at 100 or more the colour is unchanged.
TDrawColor ApplyBoxOpacity(TDrawColor color, float opacityPercent);

// One mask of a viewport, built by the viewport object for DrawMasked.
struct TMaskEntry {
  // Borrowed from the viewport object for the call.
  TImage* Picture = nullptr;
  TVector3F Position;
  TPointF Anchor;
  TVector3F XAxis;
  TVector3F YAxis;
  // The opacity of an invisible mask is 0.
  TImageDrawParams Params;
};

}  // namespace orv
