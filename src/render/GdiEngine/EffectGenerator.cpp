/*
 * Implements the variant-letter and feather helpers and the effect factory's loading, creation and
 * binding steps. LoadParams turns the transition's fractional and percentage parameters into
 * pixels measured on the output surface. CreateEffect clears the progress bounds, asks the creator
 * for an effect and, when it gets one, marks all three surfaces for redraw. The creator binds the
 * effect through BindForward or BindSwapped, which set the bounds the drawer reads.
 */
#include "render/GdiEngine/EffectGenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/GdiEngine/GdiEffSurface.h"

namespace orv {

char EffectTypeLetter(int32_t effectNumber) {
  // For example 5 gives '5', 9 gives 'a' and 16 gives 'h'; 0 or 17 falls through to '1'.
  if (effectNumber >= 1 && effectNumber <= 8) return char('0' + effectNumber);
  if (effectNumber >= 9 && effectNumber <= 16) return char('a' + (effectNumber - 9));
  return '1';
}

int32_t SmoothLineWidthPixels(float smoothLineWidth, int32_t areaWidth) {
  // For example 0.015 of 800 pixels is 12.0, giving 12, and 0.0019 of 800 is 1.52, giving 1.
  const double pixels = std::trunc(double(smoothLineWidth) * double(areaWidth));
  // Also keeps a damaged value (NaN, huge) from reaching the effects' integer arithmetic.
  if (!(pixels > 0)) return 0;
  // The cap of 2^24 keeps the converted value well inside int32_t.
  return int32_t(std::min(pixels, double(1 << 24)));
}

TEffectGenerator::TEffectGenerator(TGdiEffSurface& output, TGdiEffSurface& secondInput,
                                   TGdiEffSurface& firstInput, double brightnessMax,
                                   double brightnessMin)
    : m_output(&output), m_first(&firstInput), m_second(&secondInput) {
  m_roll.BrightnessMax = brightnessMax;
  m_roll.BrightnessMin = brightnessMin;
}

void TEffectGenerator::LoadParams(const TEffectParams& params, TSize effectArea) {
  const double width = m_output->Width();
  const double height = m_output->Height();
  m_slideSize = effectArea;
  m_roll.Diameter = width * double(params.rollDiameter);
  m_roll.WrapAngle = params.rollVariants != 0 ? 2 * std::numbers::pi : std::numbers::pi;
  m_roll.UsesBackColour = params.rollUsesBackColour != 0;
  m_roll.BackColour = params.rollBackColour;
  m_mosaicAcross = params.mosaicDx;
  m_mosaicDown = params.mosaicDy;
  m_mosaicScale = params.mosaicScale;
  m_broomOffset = width * double(params.broomOffset);
  // For example 50 percent of an 800-pixel-wide output gives 400.
  m_centreX = double(params.centreXPercent) * width / 100;
  m_centreY = double(params.centreYPercent) * height / 100;
  m_seed = params.randomSeed;
}

std::unique_ptr<TGdiEffect> TEffectGenerator::CreateEffect(int32_t effectClass, char variant,
                                                           int32_t featherWidth) {
  // Reset first, so a null effect, or one the creator never binds, leaves the bounds at 0..0.
  m_g0 = 0;
  m_g1 = 0;
  if (!m_creator) return nullptr;
  std::unique_ptr<TGdiEffect> effect = m_creator(*this, effectClass, variant, featherWidth);
  if (effect) {
    // Marking every cell makes the new effect's first step render whole surfaces.
    m_output->MarkAllRedraw();
    m_first->MarkAllRedraw();
    m_second->MarkAllRedraw();
  }
  return effect;
}

void TEffectGenerator::BindForward(TGdiEffect& effect, int32_t start, int32_t end) {
  effect.Bind(m_output, m_first, m_second, start, end);
  m_g0 = start;
  m_g1 = end;
}

void TEffectGenerator::BindSwapped(TGdiEffect& effect, int32_t start, int32_t end) {
  effect.Bind(m_output, m_second, m_first, start, end);
  // For start 0 and end 100, g0 becomes 100 and g1 becomes 0, so progress 0.25 advances the effect
  // to 75.
  m_g0 = end;
  m_g1 = start;
}

}  // namespace orv
