/*
 * Maps slide numbers of a show to loaded slides and works out where the slide area lies on the
 * output. SetOutput stores the output and scale, derives the aspect, and caches the area size;
 * GetSlideRect centres that size, and SizePercent turns it back into unscaled units for slides and
 * dialogs. FindActive walks a cursor kept between calls through the timing records.
 * CreateContainer wraps ProduceSlide's result with its timing record, a time shift for wrapped
 * numbers, and the transition filter. The constructor reads the design size, flags and version
 * from the main section, and builds the slide host, whose callbacks read the output at call time.
 */
#include "composition/SlideProducer.h"

#include <algorithm>
#include <cmath>

#include "composition/DrawContainer.h"
#include "config/IniStorage.h"
#include "foundation/CommonException.h"
#include "foundation/Log.h"
#include "model/OrvDialog.h"
#include "model/OrvSlide.h"
#include "model/OrvSlideHost.h"
#include "model/OrvSource.h"
#include "render/OrvFilter.h"

namespace orv {

namespace {

// std::nearbyint rounds in the current rounding mode, half to even by default, so 2.5 gives 2.
int32_t RoundToInt(double value) {
  return static_cast<int32_t>(std::nearbyint(value));
}

int32_t Trunc(double value) {
  return static_cast<int32_t>(std::trunc(value));
}

// Design size fitted to the output keeping its aspect; without upscale never above the design.
TSize FixedSize(TSize output, TSize design, bool upscale) {
  // The sizes are widened to 64 bits so the cross products below cannot overflow.
  const int64_t ow = output.Width, oh = output.Height, dw = design.Width, dh = design.Height;
  // Ow / Oh >= Dw / Dh, compared without division.
  if (ow * dh >= dw * oh) {
    // With output 1920x1080 and design 800x600, 1920*600 >= 800*1080, so the height limits: h is
    // 600 without upscale (800x600) and 1080 with it (1440x1080).
    const int64_t h = upscale ? oh : std::min(oh, dh);
    return {RoundToInt(double(h) * double(dw) / double(dh)), static_cast<int32_t>(h)};
  }
  const int64_t w = upscale ? ow : std::min(ow, dw);
  return {static_cast<int32_t>(w), RoundToInt(double(w) * double(dh) / double(dw))};
}

}  // namespace

TSize ComputeSlideSize(const TSlideAreaParams& p) {
  const int32_t ow = p.output.Width, oh = p.output.Height;
  // The negated comparisons also reject NaN scales.
  if (ow <= 0 || oh <= 0 || !(p.scaleX > 0) || !(p.scaleY > 0)) return {};
  if (p.fixedSize && p.design.Width > 0 && p.design.Height > 0)
    return FixedSize(p.output, p.design, p.upscale);

  // Multiplied before dividing, so that 100 % gives the output size exactly (301 / 100 * 100 is
  // 300.99999... in binary floating point and would lose a pixel).
  const int32_t bw = Trunc(double(ow) * 100.0 / p.scaleX);
  const int32_t bh = Trunc(double(oh) * 100.0 / p.scaleY);
  // An aspect that is zero, negative, NaN or infinite gives an empty size.
  if (bw <= 0 || bh <= 0 || !(p.aspect > 0) || !std::isfinite(p.aspect)) return {};
  // The width comes from the base height alone, and the fit step rescales both sides to the base
  // box. At 100 % on 1920x1080 with aspect 4/3, the area is 1440x1080. Fit keeps r = min(1.333, 1)
  // = 1, while Cover takes r = 1 / min(0.75, 1) = 1.333 and gives 1920x1440.
  double w = RoundToInt(double(bh) * p.aspect);
  double h = bh;
  float r = 0;
  if (w > 0 && h > 0) {
    if (p.fit == TSlideFit::Fit)
      r = std::min(float(bw) / float(w), float(bh) / float(h));
    else
      r = 1.0f / std::min(float(w) / float(bw), float(h) / float(bh));
  }
  // When r stays 0 because a side was not positive, both sides round to 0.
  if (r != 1.0f) {
    w = RoundToInt(double(r) * w);
    h = RoundToInt(double(r) * h);
  }
  // The scale is applied again here. At 50 % the base box was twice the output, so this halves the
  // fitted size back.
  int32_t iw = Trunc(w * p.scaleX / 100.0);
  int32_t ih = Trunc(h * p.scaleY / 100.0);
  // Odd sides are raised to even only while below the output; 1441 on a 1920-wide output becomes
  // 1442, while an odd side equal to the output stays.
  if (iw % 2 != 0 && iw < ow) ++iw;
  if (ih % 2 != 0 && ih < oh) ++ih;
  return {iw, ih};
}

TRect CentredSlideRect(TSize output, TSize size) {
  const double cx = output.Width / 2.0, cy = output.Height / 2.0;
  // With output 1920x1080 and size 1440x1080, left is 240 and top is 0, giving 240,0,1680,1080.
  const int64_t left = RoundToInt(cx - size.Width / 2.0);
  const int64_t top = RoundToInt(cy - size.Height / 2.0);
  const int64_t right = left + size.Width, bottom = top + size.Height;
  // Clipping to the output makes an oversized Cover area report the whole output.
  TRect rect{static_cast<int32_t>(std::max<int64_t>(left, 0)),
             static_cast<int32_t>(std::max<int64_t>(top, 0)),
             static_cast<int32_t>(std::min<int64_t>(right, output.Width)),
             static_cast<int32_t>(std::min<int64_t>(bottom, output.Height))};
  // An empty or inverted rectangle is returned as all zeros.
  if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return {};
  return rect;
}

double SlideAspect(int32_t minorVersion, TSize design, TSize output, double ratioKey) {
  // Versions above 12 take the design ratio, and versions up to 12 take a positive, finite ratio
  // key. Otherwise the output's ratio is used, or 1.333333333 when the output has no positive
  // size.
  if (minorVersion > 12 && design.Width > 0 && design.Height > 0)
    return double(design.Width) / double(design.Height);
  if (minorVersion <= 12 && ratioKey > 0 && std::isfinite(ratioKey)) return ratioKey;
  if (output.Height <= 0 || output.Width <= 0) return 1.333333333;
  return double(output.Width) / double(output.Height);
}

TActiveRange FindActiveSlides(int32_t& cursor, double timeMs,
                              const std::function<TSlideInfo(int32_t)>& timing) {
  // Times are compared as whole milliseconds. The cursor steps back, not below -2, while the
  // previous record is still visible after t, then forward past records that ended before t, so
  // seeks in either direction resume from the last position.
  const double t = std::nearbyint(timeMs);
  // The virtual records of negative numbers end the first loop before the first slide.
  while (cursor > -2 && std::nearbyint(timing(cursor - 1).visibleEnd) > t) --cursor;
  while (std::nearbyint(timing(cursor).visibleEnd) < t) ++cursor;
  // The range holds at most two numbers: the cursor's record, and the next one when it has already
  // started and is still visible at t.
  TActiveRange range{cursor, cursor};
  const TSlideInfo next = timing(cursor + 1);
  if (std::nearbyint(next.start) <= t && std::nearbyint(next.visibleEnd) >= t)
    range.last = cursor + 1;
  return range;
}

TSlideProducer::TSlideProducer(TOrvSource* source, bool ownsSource)
    : m_source(source), m_ownsSource(ownsSource) {
  OrvAssert(source != nullptr, "Assertion failure");
  // Without a main section, the defaults stay: no design size, not fixed, version 13, and no ratio
  // key.
  if (TIniSection* main = m_source->Document().FindSection(u"main")) {
    m_design = {main->ReadInt(u"opt_scr_width", 0), main->ReadInt(u"opt_scr_height", 0)};
    m_fixedSize = main->ReadFlag(u"opt_scr_fullfixedsize", false);
    m_minorVersion = main->ReadInt(u"MinorVersion", 13);
    m_ratioKey = main->ReadReal(u"opt_scr_ratio", 0);
  }
  TWideString buttons;
  if (TIniSection* main = m_source->Document().FindSection(u"main"))
    buttons = main->ReadString(u"PathToButtons");
  // The callbacks capture this and read m_output and the slide size when called, so they follow
  // later SetOutput calls. The third component of the first callback is the negated output height.
  m_host.reset(new TOrvSlideHost(
      m_source->Accessor(),
      [this] {
        return TVector3F{m_output.Width / 2.0f, m_output.Height / 2.0f, -float(m_output.Height)};
      },
      [this] { return GetSlideSize(); }, std::move(buttons), false));
  m_host->SetSlideCount(m_source->SlideCount());
  m_host->SetDesignSize(m_design.Width, m_design.Height);
}

TSlideProducer::~TSlideProducer() {
  // The host is released explicitly before the source is freed.
  m_host.reset();
  if (m_ownsSource) m_source->Free();
}

TSize TSlideProducer::SizePercent() const {
  const TSize size = GetSlideSize();
  if (!(m_scaleX > 0) || !(m_scaleY > 0)) return size;
  // This undoes the percent scale: at 50 %, a 960-wide area reports 1920.
  return {Trunc(size.Width * 100.0 / m_scaleX), Trunc(size.Height * 100.0 / m_scaleY)};
}

std::unique_ptr<TDrawContainer> TSlideProducer::CreateContainer(int32_t number) {
  OrvAssert(m_timing.Get() != nullptr, "TSlideProducer.CurrentTiming not Assigned");
  const TSlideInfo record = GetTiming(number);
  double shift = 0;
  const int32_t count = m_source->SlideCount();
  // Numbers past the slide count repeat the show, and each full round adds TotalLength; with 10
  // slides, number 23 is shifted by 2 * TotalLength, while negative numbers get no shift.
  if (number >= 0 && count > 0) shift = (number / count) * m_source->TotalLength();
  TObjectPtr<TOrvSlide> slide = ProduceSlide(number);
  TOrvSlide* raw = slide.get();
  TOrvFilter* params = raw != nullptr ? raw->TransitionParams() : nullptr;
  // The container owns the slide through the released pointer, and also gets the same slide and
  // its filter as plain pointers. A failed slide yields a container with null pointers.
  return std::make_unique<TDrawContainer>(m_timing, number, record, shift,
                                          TObjectPtr<TDrawItem>(slide.release()), raw, params);
}

TObjectPtr<TOrvSlide> TSlideProducer::ProduceSlide(int32_t number) {
  TIniSection* main = m_source->Document().FindSection(u"main");
  const int32_t count = m_source->SlideCount();
  const TSize percent = SizePercent();
  const TPointF centre = Centre();
  try {
    // Negative numbers give the blank slide before the show. It gets fixed times, with the first
    // slide's transitionIn as the last value, and the first slide's background.
    if (number < 0) {
      TObjectPtr<TOrvSlide> slide(TOrvObject::CreateRoot<TOrvSlide>(m_host.get()).release());
      slide->SetSize(percent.Width, percent.Height);
      slide->SetScreenOrigin({centre.X, centre.Y});
      const double next = count > 0 ? GetTiming(0).transitionIn : 0;
      slide->SetTimes(-1073741823, 0, 0, next);
      TIniSection* first = count > 0 ? m_source->SlideSection(0) : nullptr;
      if (main != nullptr && first != nullptr) slide->ReadBackground(*main, *first);
      slide->LoadBackgroundPicture();
      return slide;
    }
    if (count <= 0 || main == nullptr) return {};
    // Numbers wrap over the slide count: number 23 of 10 slides reads section 3, while Load still
    // receives 23.
    const int32_t k = number % count;
    TIniSection* section = m_source->SlideSection(k);
    if (section == nullptr) return {};
    const TSlideInfo info = GetTiming(k);
    TObjectPtr<TOrvSlide> slide(TOrvObject::CreateRoot<TOrvSlide>(m_host.get()).release());
    slide->SetSize(percent.Width, percent.Height);
    slide->SetScreenOrigin({centre.X, centre.Y});
    // A slide whose Load reports failure is dropped, and null is returned.
    if (!slide->Load(*main, *section, number, info.transitionIn, info.nextTransition)) return {};
    slide->LoadBackgroundPicture();
    // The transition filter is built from the source's transition of the wrapped number.
    auto filter = std::make_unique<TOrvFilter>();
    const TTransition transition = m_source->GetTransition(k);
    filter->EffectClass = transition.effectClass;
    filter->EffectNumber = transition.effectType;
    filter->DurationMs = transition.durationMs;
    filter->EffectParams = std::make_shared<const TEffectParams>(transition.params);
    slide->SetTransitionParams(std::move(filter));
    return slide;
  } catch (const std::exception& e) {
    GlobalLog().WriteLine(std::string("Slide ") + std::to_string(number) +
                          " not produced: " + e.what());
    return {};
  }
}

TObjectPtr<TOrvDialog> TSlideProducer::CreateDialog(std::u16string_view name) {
  TIniStorage& document = m_source->Document();
  TIniSection* main = document.FindSection(u"main");
  if (main == nullptr) return {};
  // The section suffix is the name itself, unless a listed custom dialog carries that name;
  // custom_dialog2 naming it selects section dialog_2_.
  TWideString suffix(name);
  const int32_t dialogs = main->ReadInt(u"opt_customdialogscount", 0);
  for (int32_t k = 1; k <= dialogs; ++k) {
    const std::string digits = std::to_string(k);
    const TWideString number(digits.begin(), digits.end());
    // The non-empty default keeps absent keys from matching an empty name.
    if (main->ReadString(u"custom_dialog" + number, u"NotFound") == name) {
      suffix = number + u"_";
      break;
    }
  }
  TIniSection* section = document.FindSection(u"dialog_" + suffix);
  if (section == nullptr) return {};
  try {
    TObjectPtr<TOrvDialog> dialog(
        TOrvObject::CreateRoot<TOrvDialog>(m_host.get(), TWideString(name)).release());
    dialog->SetPauseShow(section->ReadFlag(u"DialogPause", false));
    const TSize percent = SizePercent();
    dialog->SetSize(percent.Width, percent.Height);
    dialog->SetScreenOrigin({Centre().X, Centre().Y});
    dialog->SetTimes(0, 0, 0, 0);
    dialog->SetName(TWideString(name));
    if (!dialog->Load(*main, *section, -1, 0, 0)) return {};
    // Scaled after loading, so that key points read from the section are scaled too.
    const TSize size = GetSlideSize();
    // A zero percent size skips the scaling and the division by zero. At 50 % scale, a 960 size
    // over a 1920 percent size gives a factor of 0.5.
    if (percent.Width > 0 && percent.Height > 0)
      dialog->ScaleKeyPoints(float(double(size.Width) / percent.Width),
                             float(double(size.Height) / percent.Height));
    dialog->Start();
    return dialog;
  } catch (const std::exception& e) {
    GlobalLog().WriteLine(std::string("Dialog not produced: ") + e.what());
    return {};
  }
}

void TSlideProducer::SetOutput(TSize output, TSlideFit fit, float scaleX, float scaleY) {
  // The aspect is derived again on each call, because without a design size or ratio key it
  // follows the output.
  m_output = output;
  m_fit = fit;
  m_scaleX = scaleX;
  m_scaleY = scaleY;
  m_aspect = SlideAspect(m_minorVersion, m_design, output, m_ratioKey);
  TSlideAreaParams params;
  params.output = output;
  params.fit = fit;
  params.scaleX = scaleX;
  params.scaleY = scaleY;
  params.aspect = m_aspect;
  params.design = m_design;
  params.fixedSize = m_fixedSize;
  params.upscale = m_upscale;
  // Only the size is cached; GetSlideRect centres and clips it on each call.
  m_slideSize = ComputeSlideSize(params);
}

TSize TSlideProducer::GetSlideSize() const {
  // This is the size of the clipped rectangle, so in Cover mode it can be smaller than
  // m_slideSize.
  const TRect rect = GetSlideRect();
  return {rect.Right - rect.Left, rect.Bottom - rect.Top};
}

TSlideInfo TSlideProducer::GetTiming(int32_t number) const {
  TSlideInfo info;
  // The source fills in a default-constructed record.
  m_source->GetTiming(number, info);
  return info;
}

TActiveRange TSlideProducer::FindActive(double timeMs) {
  // m_cursor persists between calls, so consecutive lookups start from the previous position.
  return FindActiveSlides(m_cursor, timeMs, [this](int32_t k) { return GetTiming(k); });
}

}  // namespace orv
