#pragma once

#include <cstdint>
#include <memory>

#include "model/OrvObject.h"
#include "render/DrawParams.h"
#include "render/OrvFilter.h"

namespace orv {

class TImage;
class TOrvSlideHost;

// Background modes of a slide.
enum class TSlideBackground : std::uint8_t {
  Solid = 0,
  HorizontalGradient = 1,
  VerticalGradient = 2,
  TiledPicture = 3,
};

// What a mouse event on a slide found: the object under the pointer (none when nothing clickable
// is there or the event is not taken) and the action text to perform, empty unless a press and
// a release on this same object completed a click. The engine parses the text into its action.
struct TSlideMouseResult {
  TOrvObject* Hit = nullptr;
  TWideString Action;
};

// Kinds of mouse events and the shift state that means "left button held".
enum TSlideMouseKind : int { smMove = 0, smPress = 1, smRelease = 2 };
constexpr int kShiftLeftHeld = 8;

// The root of a slide's object tree: ties the tree to the show's timeline (S, T, E, N), fixes the
// depth factor and drawing order, draws the background and routes mouse events to its objects.
// Built on the slide loader thread, then used by the drawing thread only.
class TOrvSlide : public TOrvTreeRoot {
 public:
  ORV_CLASS_NAME(TOrvSlide)
  // The host is required (assertion).
  explicit TOrvSlide(TOrvSlideHost* host);
  ~TOrvSlide() override;

  TOrvObjectKind Kind() const override { return TOrvObjectKind::Slide; }
  void UpdateTransform(bool recursive) override;
  double OriginTime(int index) const override;
  void DrawSelf(TDeviceDrawer& drawer) override;
  bool EvaluateAt(bool recursive, double timeMs) override;
  void Preload(TDeviceDrawer& drawer) override;
  void Unload(TDeviceDrawer& drawer) override;
  void EvaluateAndTransform(bool recursive, double timeMs) override;

  // Reads the times from the main section, the background and the tree from the slide section.
  // False (logged) when the slide's "ZSort" is not 0, 1 or 2: such a slide is not shown.
  bool Load(const TCommonIniSection& main, const TCommonIniSection& section, std::int32_t index,
            double transition, double next);
  // Reads the background keys only (the empty slide before the first one uses this).
  void ReadBackground(const TCommonIniSection& main, const TCommonIniSection& section);
  // Sets the key-point list's current position (the slide producer centres the slide with it).
  void SetPosition(float x, float y);
  TSlideMouseResult MouseEvent(int shiftState, double x, double y, int button, int kind,
                               bool enabled);
  // Every object with mouse looks goes back to look 0.
  void ResetLooks();

  void SetTimes(double start, double end, double transition, double next) {
    m_start = start, m_end = end, m_transition = transition, m_next = next;
  }
  double Start() const { return m_start; }
  double End() const { return m_end; }
  double Transition() const { return m_transition; }
  double Next() const { return m_next; }
  std::int32_t SlideIndex() const { return m_index; }
  // The last evaluated time minus S.
  double LocalTime() const { return m_localTime; }
  TSlideBackground BackgroundMode() const { return m_backgroundMode; }
  // Windows form: red in bits 0..7, green 8..15, blue 16..23.
  std::uint32_t BackgroundColor1() const { return m_color1; }
  std::uint32_t BackgroundColor2() const { return m_color2; }
  const TWideString& BackgroundPictureName() const { return m_pictureName; }
  float PictureSizePercent() const { return m_pictureSize; }
  TImage* BackgroundPicture() const { return m_picture.get(); }
  // Loads the tiled background's picture when needed.
  void LoadBackgroundPicture();
  TDeviceDrawer* PreloadedDrawer() const { return m_preloadedDrawer; }
  TOrvFilter* TransitionParams() const { return m_transitionParams.get(); }
  void SetTransitionParams(std::unique_ptr<TOrvFilter> params) {
    m_transitionParams = std::move(params);
  }
  // Whether a visible viewport shows through active masks (the GPU drawer then draws off-screen).
  bool MasksActive() const { return Offscreen(); }

  // Upper bound of tiles drawn out from the centre along each axis, so a tiny tile size cannot
  // make a frame endless.
  static constexpr std::int32_t kMaxTilesPerSide = 64;

 private:
  void DrawTiles(TDeviceDrawer& drawer, const std::array<TPointF, 4>& q);

  double m_localTime = 0;
  TDeviceDrawer* m_preloadedDrawer = nullptr;
  TBoxDrawParams m_boxParams;
  TBoxDrawParams m_solidParams;
  std::unique_ptr<TImage> m_previousPicture;
  std::unique_ptr<TImage> m_picture;
  TWideString m_pictureName;
  float m_drawnWidth = 0;
  float m_drawnHeight = 0;
  float m_loadedPercent = 0;
  TSlideBackground m_backgroundMode = TSlideBackground::Solid;
  std::uint32_t m_color1 = 0;
  std::uint32_t m_color2 = 0;
  float m_pictureSize = 100;
  double m_lastTransformed = -1e300;
  std::int32_t m_index = 0;
  double m_start = 0;
  double m_end = 0;
  double m_transition = 0;
  double m_next = 0;
  std::unique_ptr<TOrvFilter> m_transitionParams;
  // The object the last press landed on (compared, never used): a click needs the release on it.
  const TOrvObject* m_pressedObject = nullptr;
};

}  // namespace orv
