#pragma once

#include <cstdint>

#include "foundation/CommonObject.h"

namespace orv {

class TGdiEffSurface;

// A transition effect of the software path. It composes its first and second input surfaces
// into its output surface for a step between its two bounds, marking for redraw (or present) the
// output cells it changed. The inputs' Changed flags tell which of them changed since the last
// step. Made by the effect generator for each new pair of slides; engine thread only.
class TGdiEffect : public TCommonObject {
 public:
  ORV_CLASS_NAME(TGdiEffect)

  // Renders the frame of this step (between the bounds, in either order) into the output.
  virtual void Advance(double step) = 0;

  // The step of the first frame and of the last one.
  int32_t StartBound() const { return m_start; }
  int32_t EndBound() const { return m_end; }
  // Borrowed from the generator, which outlives the effect.
  TGdiEffSurface* Output() const { return m_output; }
  TGdiEffSurface* FirstInput() const { return m_first; }
  TGdiEffSurface* SecondInput() const { return m_second; }

  // Set by the generator when it hands the effect out.
  void Bind(TGdiEffSurface* output, TGdiEffSurface* first, TGdiEffSurface* second, int32_t start,
            int32_t end) {
    m_output = output;
    m_first = first;
    m_second = second;
    m_start = start;
    m_end = end;
  }

 private:
  int32_t m_start = 0;
  int32_t m_end = 0;
  TGdiEffSurface* m_output = nullptr;
  TGdiEffSurface* m_first = nullptr;
  TGdiEffSurface* m_second = nullptr;
};

}  // namespace orv
