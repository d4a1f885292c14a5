#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/CommonException.h"
#include "foundation/CommonObject.h"
#include "foundation/Random.h"
#include "foundation/Text.h"
#include "model/EffectParams.h"
#include "model/SlideInfo.h"

namespace orv {

class TCommonIniSection;
class TIniSection;
class TIniStorage;
class TFileAccessor;
class TSlideRandomList;

// The show cannot be timed: decreasing slide ends ("Incorrect time"), a show without slides, or
// a slide count beyond what the player takes.
ORV_EXCEPTION(EOrvSourceError, TCommonException);

enum class TRepeatMode : std::uint8_t { Repeat = 0, Close = 1, Stop = 2 };

// The option texts of the repeat modes: "repeat", "close", "stop".
const char* RepeatModeText(TRepeatMode mode);

// The enabled effect types of one effect class: the text of its "opt_fx_eff<n>" key, one
// character per type.
class TEffGroup : public TCommonObject {
 public:
  ORV_CLASS_NAME(TEffGroup)
  explicit TEffGroup(TWideString text);

  const TWideString& Text() const { return m_text; }
  size_t CharCount() const { return m_text.size(); }
  // Bit (type - 1) set for every type the text names.
  std::uint16_t Types() const { return m_types; }
  bool Empty() const { return m_types == 0; }

 private:
  TWideString m_text;
  std::uint16_t m_types = 0;
};

// The effect type a character of an effect text names: "1"-"8" give 1-8, "A"-"H" and "a"-"h"
// give 9-16, anything else 1.
std::int32_t EffectTypeOfChar(TWideChar c);

// The transition leading into a slide.
struct TTransition {
  // 0: no transition (a cut).
  std::int32_t effectClass = 0;
  std::int32_t effectType = 0;
  double durationMs = 0;
  TEffectParams params;
};

struct TEndAction {
  // The show stops at the slide's end ("pause" or "loop").
  bool stop = false;
  // For "loop": the length of the part of the slide that repeats, E - S - T.
  double loopLengthMs = 0;
};

struct TRunApp {
  bool has = false;
  TWideString program;
};

// The show's timeline and options, built from the project document once per opened show.
//
// Read-only after creation, except for the transition picks (GetTransition), which advance a
// pick counter, a parity toggle and the source's own random generator under a small lock. Any
// thread may call it (engine, slide loader, music source). The document must stay unchanged
// while the source reads it.
class TOrvSource : public TCommonObject {
 public:
  ORV_CLASS_NAME(TOrvSource)

  // No more slides than this are taken from a project.
  static constexpr std::int32_t kMaxSlides = 100000;
  // Start of the virtual record before the show (slide -1) and of the one before it.
  static constexpr double kBeforeShowStart = -1073741823.0;
  static constexpr double kFarBeforeStart = -2147483647.0;
  // The error of timing a show without slides.
  static constexpr const char* kNoSlidesMessage = "The show has no slides";

  // Reads the options and builds the timeline. The document is owned (freed with the source)
  // when ownsDocument is set; the accessor is borrowed unless AdoptAccessor is called. A program
  // path whose extension is ".scr" (any case) makes the show a screen saver, which rewrites some
  // options of the main section. Throws EOrvSourceError ("Incorrect time", too many slides).
  TOrvSource(TFileAccessor* accessor, bool ownsDocument, TIniStorage* document,
             const std::string& programPath = {});
  ~TOrvSource() override;

  // The source frees the accessor with itself.
  void AdoptAccessor(TObjectPtr<TFileAccessor> accessor);

  TFileAccessor* Accessor() const { return m_accessor; }
  TIniStorage& Document() const { return *m_document; }

  std::int32_t SlideCount() const { return m_slideCount; }
  double TotalLength() const { return m_totalLength; }
  TRepeatMode RepeatMode() const { return m_repeatMode; }
  bool PauseWhenInactive() const { return m_pauseWhenInactive; }
  TBgrColour BackgroundColour() const { return m_backgroundColour; }
  bool IsScreenSaver() const { return m_screenSaver; }
  bool EffectsEnabled() const { return m_effectsEnabled; }
  double EffectDurationMs() const { return m_effectDuration; }
  const TEffectParams& GlobalEffectParams() const { return m_globalParams; }

  // The section of slide k (0-based, in playing order) in a document, or null.
  TIniSection* SlideSection(TIniStorage& document, std::int32_t k) const;
  TIniSection* SlideSection(std::int32_t k) const { return SlideSection(*m_document, k); }

  // The record of slide k and its loop number. k beyond the slide count is slide k mod n of
  // loop k div n, shifted by that many total lengths; k = -1 is the time before the show,
  // smaller k the time before that. Throws EOrvSourceError for a show without slides.
  std::int32_t GetTiming(std::int32_t k, TSlideInfo& info) const;

  // The smallest k, from -1 on, whose record holds t (a time on a boundary belongs to the earlier
  // slide). Times up to 0, before the virtual records, and NaN give -1; positive times in a show
  // of length 0 give its last slide. Throws EOrvSourceError for a show without slides.
  std::int32_t SlideAt(double timeMs) const;

  // A new pick of the transition into slide i (reduced modulo the slide count): every call picks
  // again from the pool. Throws EOrvSourceError for a show without slides.
  TTransition GetTransition(std::int32_t i);
  double TransitionLength(std::int32_t i);

  TEndAction GetEndAction(std::int32_t i) const;
  TRunApp GetRunApp(std::int32_t i) const;

 private:
  void ReadOptions(const std::string& programPath);
  void ReadEffectSettings();
  void BuildTimeline();
  // Overrides of the transition parameters by a slide with its own transition.
  void ReadSlideParams(const TCommonIniSection& section, TEffectParams& params) const;
  void RequireSlides() const;
  std::int32_t Reduce(std::int32_t i) const;
  // Picks class and type from the pool of active classes. Needs m_pickLock.
  void PickFromPoolLocked(TTransition& transition);
  void ShuffleActiveLocked();

  TIniStorage* m_document;
  std::unique_ptr<TIniStorage> m_ownedDocument;
  TFileAccessor* m_accessor;
  TObjectPtr<TFileAccessor> m_ownedAccessor;
  TIniSection* m_main = nullptr;
  std::int32_t m_slideCount = 0;
  TRepeatMode m_repeatMode = TRepeatMode::Repeat;
  std::vector<TSlideInfo> m_slides;
  double m_totalLength = 0;
  bool m_effectsEnabled = false;
  double m_effectDuration = 0;
  TEffectParams m_globalParams;
  // Raw option values the slide keys default to.
  double m_globalSmoothLine = 0;
  double m_globalBroomOffset = 0;
  double m_globalRollDiameter = 0;
  std::int32_t m_globalRollBackColour = 0;
  bool m_rollVariantsAlternate = false;
  std::vector<std::unique_ptr<TEffGroup>> m_groups;
  bool m_pauseWhenInactive = true;
  TBgrColour m_backgroundColour;
  bool m_screenSaver = false;
  bool m_manualShow = false;
  // The playing order; null when slides play in project order.
  TSlideRandomList* m_order = nullptr;

  std::mutex m_pickLock;
  // Guarded by m_pickLock.
  std::vector<std::int32_t> m_active;
  std::uint64_t m_pickCounter = 0;
  std::uint8_t m_parity = 0;
  TRandomGenerator m_random;
};

// Makes the show locators build their show source (TOrvSource) from their accessor and project,
// with `programPath` deciding the screen-saver mode. Called once at start-up.
void InstallShowSourceFactory(std::string programPath);

// Whether a program path names a screen saver: its extension, lower-cased, is ".scr".
bool IsScreenSaverPath(const std::string& programPath);

}  // namespace orv
