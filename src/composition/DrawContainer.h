#pragma once

#include <cstdint>

#include "composition/Timing.h"
#include "foundation/CommonObject.h"
#include "model/SlideInfo.h"
#include "render/DrawItem.h"

namespace orv {

class TOrvSlide;
class TOrvFilter;

// One produced slide with its timing: made by the cache on the loader thread, then only read on
// the engine thread. The slide may be missing (its section failed to load); such a container
// draws nothing.
class TDrawContainer : public TCommonObject {
 public:
  ORV_CLASS_NAME(TDrawContainer)
  // `item` (owned, may be null) is what the container draws: normally the slide (then `slide`
  // points at it); `params` belong to the slide. `record` already holds the wrap-around shift.
  TDrawContainer(TRef<TTiming> timing, int32_t number, const TSlideInfo& record, double shift,
                 TObjectPtr<TDrawItem> item, TOrvSlide* slide, TOrvFilter* params);
  ~TDrawContainer() override;

  int32_t Number() const { return m_number; }
  const TSlideInfo& Record() const { return m_record; }
  double Shift() const { return m_shift; }
  double Now() const { return m_timing ? m_timing->Now() : 0; }
  TDrawItem* Item() const { return m_item.get(); }
  TOrvSlide* Slide() const { return m_slide; }
  TOrvFilter* TransitionParams() const { return m_params; }
  // Sets the slide to its own local time (the show time less the wrap-around shift).
  void SetLocalTime(double showTimeMs);

 private:
  TRef<TTiming> m_timing;
  TObjectPtr<TDrawItem> m_item;
  TOrvSlide* m_slide;
  TSlideInfo m_record;
  double m_shift;
  TOrvFilter* m_params;
  int32_t m_number;
};

}  // namespace orv
