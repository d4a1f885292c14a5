/*
 * Stores one produced slide with its timing and draw item, and maps show time to the slide's local
 * time by subtracting the wrap-around shift.
 */
#include "composition/DrawContainer.h"

#include "model/OrvSlide.h"

namespace orv {

TDrawContainer::TDrawContainer(TRef<TTiming> timing, int32_t number, const TSlideInfo& record,
                               double shift, TObjectPtr<TDrawItem> item, TOrvSlide* slide,
                               TOrvFilter* params)
    : m_timing(std::move(timing)),
      m_item(std::move(item)),
      m_slide(slide),
      m_record(record),
      m_shift(shift),
      m_params(params),
      m_number(number) {}

TDrawContainer::~TDrawContainer() = default;

void TDrawContainer::SetLocalTime(double showTimeMs) {
  // Show time 12000 with shift 10000 sets the slide to 2000; without a slide nothing happens.
  if (m_slide != nullptr) m_slide->EvaluateAndTransform(true, showTimeMs - m_shift);
}

}  // namespace orv
