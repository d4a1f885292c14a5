#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/CommonObject.h"
#include "graphics/Geometry.h"
#include "render/EffectParams.h"
#include "render/GdiEngine/SoftwareEffect.h"

namespace orv {

class TGdiEffSurface;

// The cylinder of the software roll, in pixels and radians.
struct TRollRecord {
  double Diameter = 0;
  // 2 pi when the roll-variants parameter is set, else pi.
  double WrapAngle = 0;
  double BrightnessMax = 255.0;
  double BrightnessMin = 100.0;
  bool UsesBackColour = false;
  TBgrColour BackColour;
};

class TEffectGenerator;

// Makes the effect object of a class (1..18) and variant letter ("1".."8", "a".."h") with a
// feather of that many pixels, binding it through BindForward or BindSwapped; null when the
// class or variant has none.
using TGdiEffectCreator = std::function<std::unique_ptr<TGdiEffect>(
    TEffectGenerator& generator, int32_t effectClass, char variant, int32_t featherWidth)>;

// The variant letter the software effects receive: 1..8 become "1".."8", 9..16 "a".."h"; any
// other number reads as variant 1, as a variant character of the project text does.
char EffectTypeLetter(int32_t effectNumber);
// The feather of the software effects: the smooth-line width (a fraction of the effect area's
// width) in whole pixels, truncated; never negative.
int32_t SmoothLineWidthPixels(float smoothLineWidth, int32_t areaWidth);

// The factory of the software drawer's transition effects. It holds the output surface and the
// two input surfaces (the drawer swaps the inputs at each new pair of slides, so that the first
// input is always the layer of the incoming slide), the parameters loaded for the transition and
// the progress bounds of the last effect it made: the drawer advances an effect to
// g0 + p * (g1 - g0) for progress p. The surfaces are borrowed from the drawer, which frees the
// generator before them. Engine thread only.
class TEffectGenerator : public TCommonObject {
 public:
  ORV_CLASS_NAME(TEffectGenerator)
  TEffectGenerator(TGdiEffSurface& output, TGdiEffSurface& secondInput, TGdiEffSurface& firstInput,
                   double brightnessMax, double brightnessMin);

  void SetCreator(TGdiEffectCreator creator) { m_creator = std::move(creator); }

  void SwapInputs() { std::swap(m_first, m_second); }
  // Takes the transition's parameters for an effect area (the slide size) of that size; the
  // pixel values are measured on the output surface.
  void LoadParams(const TEffectParams& params, TSize effectArea);
  // A new effect from the creator, or null without one. A new effect starts with all three
  // surfaces marked for redraw.
  std::unique_ptr<TGdiEffect> CreateEffect(int32_t effectClass, char variant, int32_t featherWidth);

  // For the creator. Forward: the step runs from start to end over the inputs in their order.
  // Swapped: the effect gets the inputs exchanged and the step runs from end to start.
  void BindForward(TGdiEffect& effect, int32_t start, int32_t end);
  void BindSwapped(TGdiEffect& effect, int32_t start, int32_t end);

  TGdiEffSurface& Output() const { return *m_output; }
  TGdiEffSurface& FirstInput() const { return *m_first; }
  TGdiEffSurface& SecondInput() const { return *m_second; }
  TSize SlideSize() const { return m_slideSize; }
  const TRollRecord& Roll() const { return m_roll; }
  int32_t MosaicAcross() const { return m_mosaicAcross; }
  int32_t MosaicDown() const { return m_mosaicDown; }
  int32_t MosaicScale() const { return m_mosaicScale; }
  double BroomOffset() const { return m_broomOffset; }
  double CentreX() const { return m_centreX; }
  double CentreY() const { return m_centreY; }
  // Always 0; kept for the effects that read it.
  int32_t Option() const { return 0; }
  int32_t Seed() const { return m_seed; }
  double ProgressStart() const { return m_g0; }
  double ProgressEnd() const { return m_g1; }

 private:
  TGdiEffSurface* m_output;
  TGdiEffSurface* m_first;
  TGdiEffSurface* m_second;
  TGdiEffectCreator m_creator;
  TSize m_slideSize;
  TRollRecord m_roll;
  int32_t m_mosaicAcross = 1;
  int32_t m_mosaicDown = 1;
  int32_t m_mosaicScale = 0;
  double m_broomOffset = 0;
  double m_centreX = 0;
  double m_centreY = 0;
  int32_t m_seed = 0;
  double m_g0 = 0;
  double m_g1 = 0;
};

}  // namespace orv
