/*
 * Reads a show's project document into its schedule and its transition choices. The constructor
 * first writes the screen-saver options into the document. It then reads the slide count and show
 * options, the global effect settings and the per-class effect groups, and finally builds one
 * timing record per slide. Indices beyond the count wrap: GetTiming shifts a record by whole loops
 * of the show length, and SlideAt maps a time back to an index. GetTransition, GetEndAction and
 * GetRunApp read the slide section chosen through the playing order. Effect picks share a random
 * generator, a counter and a parity, guarded by m_pickLock.
 */
#include "model/OrvSource.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "config/IniStorage.h"
#include "foundation/CaseFold.h"
#include "foundation/Log.h"
#include "foundation/Utf8.h"
#include "model/SlideRandomList.h"
#include "package/FileAccessor.h"
#include "package/ShowLocator.h"

namespace orv {

namespace {

// One effect class for each key from opt_fx_eff1 to opt_fx_eff18.
constexpr int kEffectClassCount = 18;
// Choice texts follow the order of TRepeatMode and of the slide end actions; the empty third end
// action keeps the show's own setting.
constexpr std::u16string_view kRepeatTexts[] = {u"repeat", u"close", u"stop"};
constexpr std::u16string_view kEndActionTexts[] = {u"pause", u"loop", u""};

// Readers over a section that may be missing: every key then takes its default.
TWideString Text(const TCommonIniSection* s, std::u16string_view key,
                 std::u16string_view def = {}) {
  return s != nullptr ? s->ReadString(key, def) : TWideString(def);
}
std::int32_t Int(const TCommonIniSection* s, std::u16string_view key, std::int32_t def) {
  return s != nullptr ? s->ReadInt(key, def) : def;
}
bool Flag(const TCommonIniSection* s, std::u16string_view key, bool def) {
  return s != nullptr ? s->ReadFlag(key, def) : def;
}
double Real(const TCommonIniSection* s, std::u16string_view key, double def) {
  return s != nullptr ? s->ReadReal(key, def) : def;
}
bool IsOne(const TCommonIniSection* s, std::u16string_view key, std::u16string_view def) {
  return Text(s, key, def) == u"1";
}

// ("Slide", 3) gives "Slide3".
TWideString TypeKeyName(std::u16string_view prefix, int number) {
  TWideString key(prefix);
  for (char c : std::to_string(number)) key.push_back(static_cast<TWideChar>(c));
  return key;
}

// "C:\pictures\sea.jpg" -> "sea".
TWideString FileTitle(std::u16string_view path) {
  const size_t slash = path.find_last_of(u"\\/");
  std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind(u'.');
  // Only the last extension is cut: "a.b.jpg" gives "a.b".
  if (dot != std::u16string_view::npos) name = name.substr(0, dot);
  return TWideString(name);
}

void WriteOption(TIniStorage& document, std::u16string_view key, std::u16string_view value) {
  document.WriteString(u"main", key, value);
}

}  // namespace

// Values outside the enumeration fall back to "repeat".
const char* RepeatModeText(TRepeatMode mode) {
  switch (mode) {
    case TRepeatMode::Repeat:
      return "repeat";
    case TRepeatMode::Close:
      return "close";
    case TRepeatMode::Stop:
      return "stop";
  }
  return "repeat";
}

// '1'..'8' map to types 1..8, and 'A'..'H' or 'a'..'h' to 9..16, so 'C' gives 11; any other
// character counts as type 1.
std::int32_t EffectTypeOfChar(TWideChar c) {
  if (c >= u'1' && c <= u'8') return c - u'1' + 1;
  if (c >= u'A' && c <= u'H') return c - u'A' + 9;
  if (c >= u'a' && c <= u'h') return c - u'a' + 9;
  return 1;
}

TEffGroup::TEffGroup(TWideString text) : m_text(std::move(text)) {
  // Each character sets bit type-1 of a 16-bit mask: "1A" sets bits 0 and 8, and a repeated
  // character sets its bit only once.
  for (TWideChar c : m_text) m_types |= static_cast<std::uint16_t>(1u << (EffectTypeOfChar(c) - 1));
}

// Only the extension of the last path element counts, compared without case: "saver.SCR" is a
// screen saver, while "scr" with no dot is not.
bool IsScreenSaverPath(const std::string& programPath) {
  const size_t slash = programPath.find_last_of("\\/");
  const std::string name = slash == std::string::npos ? programPath : programPath.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = name.substr(dot);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".scr";
}

// Each source borrows the accessor and the project (it owns neither), so both must outlive it; the
// program path is moved into the closure.
void InstallShowSourceFactory(std::string programPath) {
  SetShowSourceFactory(
      [programPath = std::move(programPath)](TFileAccessor& accessor, TIniFile& project) {
        return TObjectPtr<TCommonObject>(new TOrvSource(&accessor, false, &project, programPath));
      });
}

// --- TOrvSource ---

TOrvSource::TOrvSource(TFileAccessor* accessor, bool ownsDocument, TIniStorage* document,
                       const std::string& programPath)
    : m_document(document),
      m_accessor(accessor),
      m_random(TRandomGenerator::For(TRandomConsumer::TransitionPick)) {
  OrvAssert(accessor != nullptr, "TOrvSource: no file accessor");
  OrvAssert(document != nullptr, "TOrvSource: no project document");
  if (ownsDocument) m_ownedDocument.reset(document);
  // The order matters: ReadOptions sets m_main and the repeat mode, and BuildTimeline comes last
  // because its transition lengths need the effect settings.
  ReadOptions(programPath);
  ReadEffectSettings();
  BuildTimeline();
}

TOrvSource::~TOrvSource() = default;

// The adopted accessor replaces the borrowed pointer and is freed together with the source.
void TOrvSource::AdoptAccessor(TObjectPtr<TFileAccessor> accessor) {
  m_accessor = accessor.get();
  m_ownedAccessor = std::move(accessor);
}

void TOrvSource::ReadOptions(const std::string& programPath) {
  // A screen-saver run writes its options into the document before anything is read from it.
  m_screenSaver = IsScreenSaverPath(programPath);
  if (m_screenSaver) {
    WriteOption(*m_document, u"opt_ssaver", u"1");
    WriteOption(*m_document, u"opt_fcp", u"0");
    WriteOption(*m_document, u"opt_hidecursor", u"1");
    WriteOption(*m_document, u"opt_scr_full", u"1");
    WriteOption(*m_document, u"opt_repeat", u"repeat");
  } else {
    WriteOption(*m_document, u"opt_ssaver", u"0");
  }
  // m_main may be null; every reader then takes its default.
  m_main = m_document->FindSection(u"Main");

  std::int32_t count = Int(m_main, u"opt_slidescount", 0);
  // A negative count becomes 0, and a count above kMaxSlides throws.
  if (count < 0) {
    GlobalLog().WriteLine("Show source: negative opt_slidescount " + std::to_string(count) +
                          " taken as 0");
    count = 0;
  }
  if (count > kMaxSlides) {
    throw EOrvSourceError("The show has too many slides: " + std::to_string(count) + " (at most " +
                          std::to_string(kMaxSlides) + ")");
  }
  m_slideCount = count;
  if (m_main != nullptr) {
    // opt_repeat is matched against kRepeatTexts, with choice 0 (repeat) as the fallback.
    m_repeatMode = static_cast<TRepeatMode>(m_main->ReadChoice(u"opt_repeat", kRepeatTexts, 0));
  }
  m_pauseWhenInactive = Flag(m_main, u"opt_pausewheninactive", true);
  m_backgroundColour = ColourFromOptionInt(Int(m_main, u"opt_scr_hidercolor", 0));
  m_manualShow = Text(m_main, u"opt_manualshow") == u"1";

  const TWideString projectPath = Text(m_main, u"ProjectFilePath");
  // A playing order is kept only when there is a project path; without one, SlideSection uses the
  // index directly.
  if (!projectPath.empty()) {
    m_order =
        &TPlayingOrders::Ensure(projectPath, m_slideCount, Flag(m_main, u"opt_random", false));
  }
  m_slides.resize(static_cast<size_t>(m_slideCount));
}

void TOrvSource::ReadEffectSettings() {
  const std::int32_t time = Int(m_main, u"opt_fx_time", 0);
  // Effects need both opt_fx_enable and a non-zero opt_fx_time, which becomes the transition
  // duration.
  m_effectsEnabled = Flag(m_main, u"opt_fx_enable", false) && time != 0;
  m_effectDuration = m_effectsEnabled ? time : 0;

  m_globalSmoothLine = Real(m_main, u"opt_fx_smoothline", 0);
  // The smooth line is read even with effects off. Stored values are thousandths (10 gives 0.01),
  // and broom offsets are hundredths.
  m_globalParams.smoothLineWidth = static_cast<float>(m_globalSmoothLine * 0.001);
  if (m_effectsEnabled) {
    TEffectParams& p = m_globalParams;
    m_globalBroomOffset = Real(m_main, u"opt_fx_broomoffset", 0);
    p.broomOffset = static_cast<float>(m_globalBroomOffset * 0.01);
    m_globalRollDiameter = Real(m_main, u"opt_fx_rolldiameter", 0);
    p.rollDiameter = static_cast<float>(m_globalRollDiameter * 0.001);
    // A value of "1" turns roll variants on, and "3" makes GetTransition choose them at random for
    // each transition; anything else leaves them off.
    const TWideString variants = Text(m_main, u"opt_fx_rollvariants", u"1");
    p.rollVariants = variants == u"1";
    m_rollVariantsAlternate = variants == u"3";
    p.rollUsesBackColour = IsOne(m_main, u"opt_fx_rollusebackcolor", u"0");
    if (p.rollUsesBackColour) {
      m_globalRollBackColour = Int(m_main, u"opt_fx_rollbackcolor", 0);
      p.rollBackColour = ColourFromOptionInt(m_globalRollBackColour);
    }
    p.roll3D = IsOne(m_main, u"opt_fx_roll3d", u"0");
    p.rollCurving = static_cast<float>(Real(m_main, u"opt_fx_rollcurving", 0.125));
    p.flipAroundCentre = IsOne(m_main, u"opt_fx_flipcenter", u"0");
    p.flipCurving = static_cast<float>(Real(m_main, u"opt_fx_flipcurving", 0.5));
    p.smoothFlip = IsOne(m_main, u"opt_fx_flipsmooth", u"1");
    p.swapDepth = static_cast<float>(Real(m_main, u"opt_fx_swapdepth", 4));
    p.swapWidth = static_cast<float>(Real(m_main, u"opt_fx_swapwidth", 1));
    p.swapMaxAngle = static_cast<float>(Real(m_main, u"opt_fx_swapmaxangle", 60));
    p.centreXPercent = Int(m_main, u"opt_fx_center_x", 50);
    p.centreYPercent = Int(m_main, u"opt_fx_center_y", 50);
    p.mosaicDx = Int(m_main, u"opt_fx_mosaic_dx", 1);
    p.mosaicDy = Int(m_main, u"opt_fx_mosaic_dy", 1);
    p.mosaicScale = Int(m_main, u"opt_fx_mosaic_sc", 0);
  }

  // m_groups holds one group per class in key order, and m_active the indices of the non-empty
  // ones.
  for (int c = 0; c < kEffectClassCount; ++c) {
    m_groups.push_back(
        std::make_unique<TEffGroup>(Text(m_main, TypeKeyName(u"opt_fx_eff", c + 1))));
    if (!m_groups.back()->Empty()) m_active.push_back(c);
  }
  // With no non-empty group, effects are off whatever the options say.
  if (m_active.empty()) {
    m_effectsEnabled = false;
    m_effectDuration = 0;
  } else {
    std::lock_guard guard(m_pickLock);
    ShuffleActiveLocked();
  }
}

// Each key falls back to the global value. The broom offset default is turned back into stored
// hundredths (0.25 gives 25, read as 25, which gives 0.25). A missing EffectRollVariants turns
// variants off.
void TOrvSource::ReadSlideParams(const TCommonIniSection& s, TEffectParams& p) const {
  const TEffectParams& g = m_globalParams;
  p.broomOffset = static_cast<float>(
      s.ReadReal(u"EffectBroomOffset", std::nearbyint(static_cast<double>(g.broomOffset) * 100)) *
      0.01);
  p.rollDiameter =
      static_cast<float>(s.ReadReal(u"EffectRollDiameter", m_globalRollDiameter) * 0.001);
  p.rollVariants = s.ReadString(u"EffectRollVariants", u"") == u"1";
  p.rollUsesBackColour = s.ReadFlag(u"EffectRollUseBackColor", g.rollUsesBackColour != 0);
  if (p.rollUsesBackColour) {
    p.rollBackColour =
        ColourFromOptionInt(s.ReadInt(u"EffectRollBackColor", m_globalRollBackColour));
  }
  p.roll3D = s.ReadFlag(u"EffectRoll3D", g.roll3D != 0);
  p.rollCurving = static_cast<float>(s.ReadReal(u"EffectRollCurving", g.rollCurving));
  p.flipAroundCentre = s.ReadFlag(u"EffectFlipCenter", g.flipAroundCentre != 0);
  p.flipCurving = static_cast<float>(s.ReadReal(u"EffectFlipCurving", g.flipCurving));
  p.smoothFlip = s.ReadFlag(u"EffectFlipSmooth", g.smoothFlip != 0);
  p.swapDepth = static_cast<float>(s.ReadReal(u"EffectSwapDepth", g.swapDepth));
  p.swapWidth = static_cast<float>(s.ReadReal(u"EffectSwapWidth", g.swapWidth));
  p.swapMaxAngle = static_cast<float>(s.ReadReal(u"EffectSwapMaxAngle", g.swapMaxAngle));
  p.centreXPercent = s.ReadInt(u"EffectCenterX", g.centreXPercent);
  p.centreYPercent = s.ReadInt(u"EffectCenterY", g.centreYPercent);
  p.mosaicDx = s.ReadInt(u"EffectMosaicDX", g.mosaicDx);
  p.mosaicDy = s.ReadInt(u"EffectMosaicDY", g.mosaicDy);
  p.mosaicScale = s.ReadInt(u"EffectMosaicSC", g.mosaicScale);
}

// Slide i starts where slide i-1 ended (the first at 0), ends at opt_synchpos(i+1), and a
// decreasing position throws. With ends 3000 and 8000 and 1000 ms transitions, slide 1 runs
// 3000..8000 with 1000 in and reaches 9000 visibly.
void TOrvSource::BuildTimeline() {
  double previousEnd = 0;
  for (std::int32_t i = 0; i < m_slideCount; ++i) {
    TSlideInfo& info = m_slides[static_cast<size_t>(i)];
    info.start = previousEnd;
    info.end = Int(m_main, TypeKeyName(u"opt_synchpos", i + 1), 0);
    if (info.end < info.start) throw EOrvSourceError("Incorrect time");
    // Each TransitionLength call runs GetTransition, which advances the pick counter, the parity
    // and the random generator.
    info.transitionIn = std::min(TransitionLength(i), info.end - info.start);
    info.nextTransition = TransitionLength(i + 1);
    info.visibleEnd = info.end + info.nextTransition;
    if (const TIniSection* section = SlideSection(i)) {
      info.id = section->ReadString(u"slideid", u"");
      // Without a slideid, the id is the file title of the slide's picture.
      if (info.id.empty()) info.id = FileTitle(section->ReadString(u"picture", u""));
    }
    previousEnd = info.end;
  }
  m_totalLength = m_slideCount > 0 ? m_slides.back().end : 0;
}

void TOrvSource::RequireSlides() const {
  if (m_slideCount <= 0) throw EOrvSourceError(kNoSlidesMessage);
}

// Wraps any index into 0..count-1, negative ones too: with 5 slides, -1 gives 4 and 7 gives 2.
std::int32_t TOrvSource::Reduce(std::int32_t i) const {
  RequireSlides();
  const std::int32_t r = i % m_slideCount;
  return r < 0 ? r + m_slideCount : r;
}

TIniSection* TOrvSource::SlideSection(TIniStorage& document, std::int32_t k) const {
  if (k < 0) return nullptr;
  // k is a position in the playing order, which yields the slide number; sections are named from
  // that number plus one. Callers wrap k first.
  const std::int32_t number = m_order != nullptr ? TPlayingOrders::EntryAt(*m_order, k) : k;
  return document.FindSection(TypeKeyName(u"Slide", number + 1));
}

// For k >= 0, the record is slide k mod count in loop k / count, shifted by whole show lengths;
// with 3 slides of total length 9000, k = 7 is slide 1 shifted by 18000. The loop is returned.
std::int32_t TOrvSource::GetTiming(std::int32_t k, TSlideInfo& info) const {
  RequireSlides();
  if (k >= 0) {
    const std::int32_t loop = k / m_slideCount;
    info = m_slides[static_cast<size_t>(k % m_slideCount)];
    const double shift = static_cast<double>(loop) * m_totalLength;
    // transitionIn and nextTransition are durations and stay unshifted.
    if (shift > 0) {
      info.start += shift;
      info.end += shift;
      info.visibleEnd += shift;
    }
    return loop;
  }
  info = TSlideInfo{};
  // Index -1 is the span before the show, which ends at 0 and whose next transition is the first
  // slide's incoming one; any lower index gets an empty span before that.
  if (k == -1) {
    info.start = kBeforeShowStart;
    info.end = 0;
    info.nextTransition = m_slides.front().transitionIn;
    info.visibleEnd = info.nextTransition;
  } else {
    info.start = kFarBeforeStart;
    info.end = kBeforeShowStart;
    info.visibleEnd = info.end;
  }
  return -1;
}

std::int32_t TOrvSource::SlideAt(double t) const {
  RequireSlides();
  // The record before the show runs from kBeforeShowStart to 0; earlier times have no record
  // and count as before the show as well.
  if (std::isnan(t) || t <= 0) return -1;
  const std::int32_t n = m_slideCount;
  // Every positive time lies past the end of a show of length 0.
  if (!(m_totalLength > 0)) return n - 1;

  // Loop r spans (r L, (r + 1) L]; the walk then starts one loop early and ends one loop late so
  // that rounding in the shifted records cannot move a boundary time to the wrong slide.
  const std::int64_t maxLoop = (std::numeric_limits<std::int32_t>::max() - (n - 1)) / n;
  // t = 2.5L gives ceil(2.5)-1 = 2, while t exactly 2L gives 1, as the loop spans say.
  const double loopEstimate = std::ceil(t / m_totalLength) - 1;
  // Times past the last representable loop, infinity included, map to the last index.
  if (!(loopEstimate < static_cast<double>(maxLoop))) {
    return static_cast<std::int32_t>(maxLoop * n + (n - 1));
  }
  const auto loop = static_cast<std::int64_t>(std::max(0.0, loopEstimate));
  TSlideInfo info;
  for (std::int64_t r = std::max<std::int64_t>(0, loop - 1); r <= std::min(loop + 1, maxLoop);
       ++r) {
    for (std::int32_t i = 0; i < n; ++i) {
      const auto k = static_cast<std::int32_t>(r * n + i);
      GetTiming(k, info);
      if (info.start <= t && t <= info.end) return k;
    }
  }
  // A time found in no record falls back to the last slide of the estimated loop.
  return static_cast<std::int32_t>(loop * n + (n - 1));
}

// The caller holds m_pickLock; each position i swaps with a random position below count - i.
void TOrvSource::ShuffleActiveLocked() {
  const size_t count = m_active.size();
  for (size_t i = 0; i + 1 < count; ++i) {
    const size_t j = m_random.Below(static_cast<std::uint32_t>(count - i));
    if (j != i) std::swap(m_active[i], m_active[j]);
  }
}

void TOrvSource::PickFromPoolLocked(TTransition& transition) {
  if (!m_effectsEnabled || m_active.empty()) {
    transition.effectClass = 0;
    transition.effectType = 0;
    return;
  }
  // Picks walk the active classes in their current order, one class per call.
  const size_t position = static_cast<size_t>(m_pickCounter % m_active.size());
  ++m_pickCounter;
  // Every pass through the active classes goes in a new order, the first pass included.
  if (position == 0) ShuffleActiveLocked();
  const std::int32_t effectClass = m_active[position];
  const TWideString& text = m_groups[static_cast<size_t>(effectClass)]->Text();
  const auto m = static_cast<std::uint32_t>(text.size());
  // The class is active, so its text is non-empty and m is at least 1.
  std::uint32_t b = m_random.Below(m);
  // Successive picks alternate between odd and even positions of the class text (the first
  // takes an odd one), so that paired variants (such as the two directions of a wipe) alternate.
  if ((b % 2 == 0) != (m_parity != 0)) {
    ++b;
    if (b == m) b = 0;
  }
  m_parity ^= 1;
  transition.effectClass = effectClass;
  transition.effectType = EffectTypeOfChar(text[b]);
}

TTransition TOrvSource::GetTransition(std::int32_t i) {
  TTransition transition;
  transition.durationMs = m_effectDuration;
  transition.params = m_globalParams;
  i = Reduce(i);

  std::lock_guard guard(m_pickLock);
  // With alternating roll variants, a random draw combined with the current parity decides them.
  if (m_rollVariantsAlternate) {
    transition.params.rollVariants = (m_random.Below(1000) > 500) != (m_parity != 0);
  }
  const TIniSection* section = SlideSection(i);
  const bool own = section != nullptr && section->ReadFlag(u"UsePersonal", false) &&
                   section->ReadFlag(u"Pers_Effect", false);
  // A slide with UsePersonal and Pers_Effect chooses for itself. Effect_Class -1 picks from the
  // pool with the slide's time, 0 means no transition, and any other value is a fixed class using
  // Effect_Type's first character (type 1 when empty) and the slide's parameters.
  if (own) {
    const std::int32_t effectClass = section->ReadInt(u"Effect_Class", 0);
    if (effectClass == -1) {
      PickFromPoolLocked(transition);
      transition.durationMs =
          transition.effectClass == 0 ? 0 : section->ReadInt(u"EffectTime", m_effectDuration);
    } else if (effectClass == 0) {
      transition.durationMs = 0;
    } else {
      transition.effectClass = effectClass;
      const TWideString type = section->ReadString(u"Effect_Type", u"");
      transition.effectType = type.empty() ? 1 : EffectTypeOfChar(type.front());
      transition.durationMs = section->ReadInt(u"EffectTime", m_effectDuration);
      ReadSlideParams(*section, transition.params);
    }
  } else {
    PickFromPoolLocked(transition);
  }

  if (transition.effectClass != 0) {
    if (own && section->ReadFlag(u"EffectUseSmoothline", false)) {
      transition.params.smoothLineWidth =
          static_cast<float>(section->ReadReal(u"EffectSmoothline", m_globalSmoothLine) * 0.001);
    }
    // The seed joins two 12-bit draws into 0..16777215.
    const std::uint32_t high = m_random.Below(4096);
    const std::uint32_t low = m_random.Below(4096);
    transition.params.randomSeed = static_cast<std::int32_t>(high * 4096 + low);
  }
  return transition;
}

double TOrvSource::TransitionLength(std::int32_t i) {
  // Outside repeat mode, indices past the last slide have no transition; in repeat mode they wrap
  // to the slide at the wrapped index.
  if (m_repeatMode != TRepeatMode::Repeat && i >= m_slideCount) return 0;
  const TTransition transition = GetTransition(i);
  // Only a positive effect class gives a length; a pooled pick of class 0 counts as none.
  return transition.effectClass > 0 ? transition.durationMs : 0;
}

TEndAction TOrvSource::GetEndAction(std::int32_t i) const {
  i = Reduce(i);
  enum class TAction { None, Pause, Loop };
  // A manual show pauses at each slide end. A personal slide whose Pers_EndAction is missing or
  // unknown does not stop, and the empty choice keeps the show's setting.
  const TAction showSetting = m_manualShow ? TAction::Pause : TAction::None;
  TAction action = showSetting;
  const TIniSection* section = SlideSection(i);
  if (section != nullptr && section->ReadFlag(u"UsePersonal", false)) {
    switch (section->ReadChoice(u"Pers_EndAction", kEndActionTexts, -1)) {
      case 0:
        action = TAction::Pause;
        break;
      case 1:
        action = TAction::Loop;
        break;
      case 2:
        action = showSetting;
        break;
      default:
        action = TAction::None;
        break;
    }
  }
  TEndAction result;
  result.stop = action != TAction::None;
  if (action == TAction::Loop) {
    const TSlideInfo& info = m_slides[static_cast<size_t>(i)];
    // A looped slide repeats the part after its incoming transition: 2000..8000 with 1000 in gives
    // 5000 ms.
    result.loopLengthMs = info.end - info.start - info.transitionIn;
  }
  return result;
}

TRunApp TOrvSource::GetRunApp(std::int32_t i) const {
  i = Reduce(i);
  TRunApp result;
  const TIniSection* section = SlideSection(i);
  if (section != nullptr && section->ReadFlag(u"UsePersonal", false) &&
      section->ReadFlag(u"Pers_RunApp", false)) {
    result.program = section->ReadString(u"RunAppFN", u"");
    // A run-app request counts only when it names a program.
    result.has = !result.program.empty();
  }
  return result;
}

}  // namespace orv
