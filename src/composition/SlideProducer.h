#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "composition/Timing.h"
#include "foundation/CommonObject.h"
#include "graphics/Geometry.h"
#include "model/SlideInfo.h"
#include "render/DrawTypes.h"

namespace orv {

class TOrvSource;
class TOrvSlide;
class TOrvDialog;
class TOrvSlideHost;
class TDrawContainer;

// How the slide area fills the output.
enum class TSlideFit : uint8_t { Fit = 0, Cover = 1 };

// What decides the size of the slide area on the output.
struct TSlideAreaParams {
  TSize output;
  TSlideFit fit = TSlideFit::Fit;
  float scaleX = 100;  // percent
  float scaleY = 100;
  double aspect = 4.0 / 3.0;  // width / height of the show's slides
  TSize design;               // the show's design size; not positive = none
  bool fixedSize = false;     // show at the design size (never larger unless upscale)
  bool upscale = false;
};

// Size of the slide area. Fixed-size mode needs a positive design size and is skipped without
// one; an empty output or a non-positive scale gives 0 x 0.
TSize ComputeSlideSize(const TSlideAreaParams& params);
// The area of `size` centred on the output, clipped to it; an empty result is (0, 0, 0, 0).
TRect CentredSlideRect(TSize output, TSize size);
// Width / height of the slides: the design size when positive and the project is newer than
// version 12, otherwise the output's (4:3 without a positive output height), replaced by
// `ratioKey` when positive.
double SlideAspect(int32_t minorVersion, TSize design, TSize output, double ratioKey);

// The first and last slide number visible at `timeMs`, moving `cursor` (kept between calls) from
// where the previous lookup ended. `timing(k)` answers the record of number k, including the
// virtual records of negative numbers and the shifted records of numbers past the slide count.
struct TActiveRange {
  int32_t first = 0;
  int32_t last = 0;
};
TActiveRange FindActiveSlides(int32_t& cursor, double timeMs,
                              const std::function<TSlideInfo(int32_t)>& timing);

// What the slide cache needs from its producer: the visible numbers of a time and a new container.
class TSlideSupply {
 public:
  virtual ~TSlideSupply() = default;
  virtual TActiveRange FindActive(double timeMs) = 0;
  virtual std::unique_ptr<TDrawContainer> CreateContainer(int32_t number) = 0;
};

// Turns slide numbers of a show into ready slides, builds dialog slides, answers where the slide
// area lies on the output and which slides are visible when. Lives on the slide loader's thread.
class TSlideProducer : public TCommonObject, public TSlideSupply {
 public:
  ORV_CLASS_NAME(TSlideProducer)
  // `source` is required; owned when `ownsSource`.
  TSlideProducer(TOrvSource* source, bool ownsSource);
  ~TSlideProducer() override;

  void SetOutput(TSize output, TSlideFit fit, float scaleX = 100, float scaleY = 100);
  TRect GetSlideRect() const { return CentredSlideRect(m_output, m_slideSize); }
  TSize GetSlideSize() const;
  TSize Output() const { return m_output; }
  double Aspect() const { return m_aspect; }
  TSize DesignSize() const { return m_design; }

  // The record of number k (wrapping and virtual records included).
  TSlideInfo GetTiming(int32_t number) const;
  TActiveRange FindActive(double timeMs) override;
  // A container for number k with its timing and produced slide (none when the slide failed).
  // Needs a current timing.
  std::unique_ptr<TDrawContainer> CreateContainer(int32_t number) override;
  // The slide of number k (negative: the empty slide before the show), or null when its section
  // is missing or fails to load.
  TObjectPtr<TOrvSlide> ProduceSlide(int32_t number);
  // The dialog slide of a name, or null when the show has none.
  TObjectPtr<TOrvDialog> CreateDialog(std::u16string_view name);
  TPointF Centre() const { return {m_output.Width / 2.0f, m_output.Height / 2.0f}; }

  void SetCurrentTiming(TRef<TTiming> timing) { m_timing = std::move(timing); }
  TTiming* CurrentTiming() const { return m_timing.Get(); }

  TOrvSource& Source() const { return *m_source; }
  TOrvSlideHost& Host() const { return *m_host; }

 private:
  TOrvSource* m_source;
  bool m_ownsSource;
  TSize m_output;
  float m_scaleX = 100;
  float m_scaleY = 100;
  double m_aspect = 4.0 / 3.0;
  TSlideFit m_fit = TSlideFit::Fit;
  TSize m_slideSize;
  TSize m_design;
  bool m_fixedSize = false;
  int32_t m_minorVersion = 13;
  double m_ratioKey = 0;
  int32_t m_cursor = 0;
  TRef<TTiming> m_timing;
  bool m_upscale = false;
  TObjectPtr<TOrvSlideHost> m_host;

  TSize SizePercent() const;
};

}  // namespace orv
