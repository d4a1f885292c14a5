/*
 * Implements the root of a slide's object tree. Load takes the slide's start and end times from
 * the main section's opt_synchpos keys, then reads its background and children from the slide
 * section. On each frame, EvaluateAt records the time local to the slide and UpdateTransform uses
 * the host's eye point to set the depth factor. DrawSelf then fills the projected slide rectangle
 * with a solid colour, a gradient box or a grid of picture tiles. The tiled picture is opened
 * through the host on demand, is halved towards its drawn size, and is kept until its name or size
 * percent changes. MouseEvent resets every look, finds the clickable object under the pointer, and
 * reports that object's action only when a press and a release both land on it.
 */
#include "model/OrvSlide.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "config/IniStorage.h"
#include "foundation/CaseFold.h"
#include "foundation/CommonException.h"
#include "foundation/Log.h"
#include "foundation/Utf8.h"
#include "graphics/BitmapFactory.h"
#include "graphics/Image.h"
#include "graphics/PixelRegistry.h"
#include "graphics/SysBitmap.h"
#include "graphics/SysBitmapUtils.h"
#include "model/OrvImage.h"
#include "model/OrvSlideHost.h"
#include "render/DeviceDrawer.h"

namespace orv {

namespace {

// A background colour of the project (red in the low byte) as an opaque drawer colour.
TDrawColor OpaqueWindowsColor(std::uint32_t color) {
  return OpaqueColor(std::uint8_t(color), std::uint8_t(color >> 8), std::uint8_t(color >> 16));
}

// Equal lengths are checked first, so the case-folded copies are built only for strings that could
// match.
bool SameNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && LowerCase(a) == LowerCase(b);
}

// Pre-order walk: each object is visited before its children, down the whole subtree.
void ForEachObject(TOrvObject& object, const auto& visit) {
  visit(object);
  for (size_t i = 0; i < object.ChildCount(); ++i) ForEachObject(object.Child(i), visit);
}

// Only buttons and texts carry mouse looks; MouseEvent gives them look 1 on moves and releases and
// look 2 while pressed.
bool HasLooks(const TOrvObject& object) {
  return object.Kind() == TOrvObjectKind::Button || object.Kind() == TOrvObjectKind::Text;
}

// Objects that are not a TOrvImage are left unchanged, even when HasLooks accepts them.
void SetLook(TOrvObject& object, int look) {
  if (auto* image = dynamic_cast<TOrvImage*>(&object)) image->SetMouseLook(look);
}

}  // namespace

// The host is set first, because later calls such as UpdateTransform, LoadBackgroundPicture and
// MouseEvent go through GetHost().
TOrvSlide::TOrvSlide(TOrvSlideHost* host) {
  ORV_ASSERT(host != nullptr, "");
  SetHost(host);
  SetModes(TFitMode::PlaceInto, 0, 1);
}

TOrvSlide::~TOrvSlide() = default;

// Index 0 is S, 1 is S+T, 2 is E and 3 is E+N; for example, S=1000, T=500, E=4000 and N=300 give
// 1000, 1500, 4000 and 4300. Any other index asserts and yields 0.
double TOrvSlide::OriginTime(int index) const {
  switch (index) {
    case 0:
      return m_start;
    case 1:
      return m_start + m_transition;
    case 2:
      return m_end;
    case 3:
      return m_end + m_next;
  }
  ORV_ASSERT(false, "");
  return 0;
}

// ---- Loading ----

bool TOrvSlide::Load(const TCommonIniSection& main, const TCommonIniSection& section,
                     std::int32_t index, double transition, double next) {
  m_index = index;
  const std::int32_t count = main.ReadInt(u"opt_slidescount", 0);
  // Builds "opt_synchpos" followed by the decimal number, so 3 gives opt_synchpos3; the 64-bit
  // parameter lets index+1 be formed without overflow.
  auto syncKey = [](std::int64_t i) {
    const std::string digits = std::to_string(i);
    TWideString key = u"opt_synchpos";
    key.append(digits.begin(), digits.end());
    return key;
  };
  // Slide k starts at sync position k and ends at sync position k+1. With count 3 and positions
  // 2000, 5000, 9000: index 0 runs 0..2000, index 2 runs 5000..9000, and index 3 (equal to count)
  // ends at its own start of 9000. A negative index gets 0..0.
  m_start = index <= 0 || index > count ? 0 : main.ReadInt(syncKey(index), 0);
  m_end = index < 0 || index >= count
              ? m_start
              : main.ReadInt(syncKey(std::int64_t(index) + 1), std::int32_t(m_start));
  m_transition = transition;
  m_next = next;
  // The background is read before the ZSort check, so a slide that is refused still has its
  // background set.
  ReadBackground(main, section);
  const std::int32_t zSort = section.ReadInt(u"ZSort", 0);
  if (zSort < 0 || zSort > 2) {
    GlobalLog().WriteLine("Slides: slide \"" + WideToUTF8(section.Name()) + "\" has ZSort " +
                          std::to_string(zSort) + " and is not shown");
    return false;
  }
  SetZSort(std::uint8_t(zSort));
  SetName(TWideString(section.Name()));
  ReadChildren(section);
  return true;
}

// Resets to a black solid background at 100 percent. Keys are then read from the slide section
// when both UsePersonal and Pers_Fon are "1", otherwise from the main section with the opt_
// prefix.
void TOrvSlide::ReadBackground(const TCommonIniSection& main, const TCommonIniSection& section) {
  m_pictureSize = 100;
  m_backgroundMode = TSlideBackground::Solid;
  m_color1 = m_color2 = 0;
  const bool personal =
      section.ReadString(u"UsePersonal") == u"1" && section.ReadString(u"Pers_Fon") == u"1";
  const TCommonIniSection& source = personal ? section : main;
  const std::u16string_view prefix = personal ? u"" : u"opt_";
  auto key = [prefix](std::u16string_view name) {
    TWideString text(prefix);
    text += name;
    return text;
  };

  // The new name starts as the current one, so a mode that reads no picture name keeps the loaded
  // picture.
  TWideString pictureName = m_pictureName;
  // bstyle 1 is a solid colour, 2 a tiled picture and 3 a gradient; any other value keeps the
  // black solid reset.
  switch (source.ReadInt(key(u"bstyle"), 0)) {
    case 1:
      m_backgroundMode = TSlideBackground::Solid;
      m_color1 = std::uint32_t(source.ReadInt(key(u"bname"), std::int32_t(m_color1)));
      break;
    case 2:
      pictureName = source.ReadString(key(u"bname"), pictureName);
      // An empty picture name leaves the mode Solid with colour 0, although the size percent is
      // still read.
      if (!pictureName.empty()) m_backgroundMode = TSlideBackground::TiledPicture;
      m_pictureSize = float(source.ReadReal(key(u"bsize"), m_pictureSize));
      break;
    case 3:
      // bcolorstyle 1 is vertical and 2 horizontal; anything else stays solid black and skips both
      // colour keys.
      switch (source.ReadInt(key(u"bcolorstyle"), 0)) {
        case 1:
          m_backgroundMode = TSlideBackground::VerticalGradient;
          break;
        case 2:
          m_backgroundMode = TSlideBackground::HorizontalGradient;
          break;
        default:
          break;
      }
      if (m_backgroundMode != TSlideBackground::Solid) {
        m_color1 = std::uint32_t(source.ReadInt(key(u"bcolor1"), std::int32_t(m_color1)));
        m_color2 = std::uint32_t(source.ReadInt(key(u"bcolor2"), std::int32_t(m_color2)));
      }
      break;
    default:
      break;
  }
  // A name that differs beyond letter case moves the loaded picture to m_previousPicture. This
  // leaves m_picture empty, so LoadBackgroundPicture opens the new file on its next call.
  if (!SameNoCase(pictureName, m_pictureName)) {
    m_pictureName = std::move(pictureName);
    m_previousPicture = std::move(m_picture);
  }
}

void TOrvSlide::SetPosition(float x, float y) {
  KeyPoints().Staging().positionX = x;
  KeyPoints().Staging().positionY = y;
}

// ---- Evaluation and placement ----

bool TOrvSlide::EvaluateAt(bool recursive, double timeMs) {
  m_localTime = timeMs - m_start;
  return TOrvObject::EvaluateAt(recursive, timeMs);
}

void TOrvSlide::EvaluateAndTransform(bool recursive, double timeMs) {
  // Skips the evaluation when the same time comes again and nothing has changed; m_lastTransformed
  // starts at -1e300, so a first call at any ordinary time runs.
  if (timeMs == m_lastTransformed && !IsChanged()) return;
  TOrvObject::EvaluateAndTransform(recursive, timeMs);
  m_lastTransformed = timeMs;
}

void TOrvSlide::UpdateTransform(bool recursive) {
  // Each update starts with off-screen drawing cleared; MasksActive reports this flag.
  SetOffscreen(false);
  const TVector3F eye = GetHost()->GetEyePoint();
  SetEyePoint(eye);
  // The eye lies at negative z, so d is its distance in front of the plane. With eye z -1000 and
  // height 500, the factor is 1000*0.5/500 = 1. An eye that is not in front also gets 0.5.
  const double d = -double(eye.Z);
  // A minimised output has no height: keep the plain factor instead of dividing by zero.
  SetDepthFactor(d > 0 && Height() > 0 ? float(d * 0.5 / Height()) : 0.5f);
  // Measuring is refreshed only when key points changed and no measurement is already running.
  if (!Measuring() && KeyPointsChanged()) PreMeasure();
  TOrvObject::UpdateTransform(recursive);
}

// ---- Background ----

void TOrvSlide::DrawSelf(TDeviceDrawer& drawer) {
  // Nothing is drawn outside the slide's time span.
  if (!InTime()) return;
  const std::array<TPointF, 4> q = ProjectCorners(0);
  // The box reaches one unit beyond the projected corners q0, q1 and q3 on each side; xEdge runs
  // from the grown q0 to q1, and yEdge from q0 to q3.
  const TVector3F g0{q[0].X - 1, q[0].Y - 1, 0};
  const TVector3F g1{q[1].X + 1, q[1].Y - 1, 0};
  const TVector3F g3{q[3].X - 1, q[3].Y + 1, 0};
  const TVector3F xEdge{g1.X - g0.X, g1.Y - g0.Y, 0};
  const TVector3F yEdge{g3.X - g0.X, g3.Y - g0.Y, 0};
  switch (m_backgroundMode) {
    case TSlideBackground::Solid: {
      // The drawer's software cache is carried over while every other parameter is reset, so each
      // draw reuses it; Unload releases it.
      TRef<TCommonRefObject> cache = std::move(m_solidParams.SoftwareCache);
      m_solidParams = TBoxDrawParams{};
      m_solidParams.SoftwareCache = std::move(cache);
      m_solidParams.FillType = kBoxFillSolid;
      m_solidParams.FirstColor = OpaqueWindowsColor(m_color1);
      drawer.DrawBox(g0, TPointF{0, 0}, m_solidParams, yEdge, xEdge);
      break;
    }
    case TSlideBackground::HorizontalGradient:
    case TSlideBackground::VerticalGradient: {
      TRef<TCommonRefObject> cache = std::move(m_boxParams.SoftwareCache);
      m_boxParams = TBoxDrawParams{};
      m_boxParams.SoftwareCache = std::move(cache);
      // Fill type 6 draws the horizontal gradient and 5 the vertical one.
      m_boxParams.FillType = m_backgroundMode == TSlideBackground::HorizontalGradient ? 6 : 5;
      m_boxParams.FirstColor = OpaqueWindowsColor(m_color1);
      m_boxParams.SecondColor = OpaqueWindowsColor(m_color2);
      drawer.DrawBox(g0, TPointF{0, 0}, m_boxParams, yEdge, xEdge);
      break;
    }
    case TSlideBackground::TiledPicture:
      DrawTiles(drawer, q);
      break;
  }
}

void TOrvSlide::DrawTiles(TDeviceDrawer& drawer, const std::array<TPointF, 4>& q) {
  LoadBackgroundPicture();
  if (!m_picture) return;
  const double w = Width(), h = Height();
  const double dw = m_drawnWidth, dh = m_drawnHeight;
  const double pw = m_picture->Width(), ph = m_picture->Height();
  // Any zero, negative or NaN size draws nothing, which also keeps the divisions below finite.
  if (!(w > 0 && h > 0 && dw > 0 && dh > 0 && pw > 0 && ph > 0)) return;
  const double ws = std::nearbyint(double(q[1].X) - q[0].X);
  const double hs = std::nearbyint(double(q[3].Y) - q[0].Y);
  // ws and hs are the projected slide size rounded to whole pixels, and tw and th the projected
  // tile size; a 1000-unit slide projected to 800 pixels with a 250-unit tile gives tw =
  // 800*250/1000 = 200.
  const double tw = ws * dw / w, th = hs * dh / h;
  const TVector3F xAxis{float(tw / pw), 0, 0};
  const TVector3F yAxis{0, float(th / ph), 0};
  // The anchor is the picture's centre, so each position below is a tile centre, stepped out from
  // the slide centre.
  const TPointF anchor{float(pw / 2), float(ph / 2)};
  const double xc = (double(q[0].X) + q[2].X) / 2, yc = (double(q[0].Y) + q[2].Y) / 2;
  // Tiles on each side of the centre: ratio/2 rounded up and capped at kMaxTilesPerSide. A slide
  // 4.5 tiles wide gives ceil(2.25) = 3, so i runs -3..3 and 7 tiles cover it.
  const auto tiles = [](double ratio) {
    return std::int32_t(std::min<double>(std::ceil(ratio / 2), kMaxTilesPerSide));
  };
  const std::int32_t m = tiles(w / dw), k = tiles(h / dh);
  const TImageDrawParams params;
  for (std::int32_t i = -m; i <= m; ++i) {
    for (std::int32_t j = -k; j <= k; ++j) {
      const TVector3F position{float(xc + i * tw), float(yc + j * th), 0};
      drawer.DrawImage(*m_picture, position, params, yAxis, xAxis, anchor);
    }
  }
}

void TOrvSlide::LoadBackgroundPicture() {
  if (m_backgroundMode != TSlideBackground::TiledPicture) return;
  // The picture is reused while it is loaded and was made for the current size percent; an empty
  // picture or a new percent reloads it.
  if (m_picture && m_loadedPercent == m_pictureSize) return;
  m_loadedPercent = m_pictureSize;
  std::unique_ptr<TImage> picture = GetHost()->OpenPicture(m_pictureName);
  // The previous and current pictures are both dropped before anything new is kept, even when the
  // open failed.
  m_previousPicture.reset();
  m_picture.reset();
  // A non-positive size percent shows no picture.
  if (!picture || !(m_pictureSize > 0)) return;
  const double pw = picture->Width(), ph = picture->Height();
  const double w = Width(), h = Height();
  if (!(pw > 0 && ph > 0 && w > 0 && h > 0)) return;
  const double percent = m_pictureSize;
  double dw, dh;
  // When the slide is relatively wider than the picture, the drawn width is the percent of the
  // slide width and the height keeps the picture's aspect; otherwise the height leads. A 1600x900
  // slide, an 800x800 picture and 50 percent give dw = 800 and dh = 800.
  if (w / h >= pw / ph) {
    dw = percent / 100 * w;
    dh = ph / pw * dw;
  } else {
    dh = percent / 100 * h;
    dw = pw / ph * dh;
  }
  m_drawnWidth = float(dw);
  m_drawnHeight = float(dh);
  // Halve while the picture stays at least twice the drawn size, and stop when it cannot shrink.
  std::int32_t cw = picture->Width(), ch = picture->Height();
  while (cw >= 2 * dw && ch >= 2 * dh) {
    // Rounding up means a size of 1 stays 1, which ends the loop. A 3000x2000 picture drawn at
    // 700x466 halves to 1500x1000 and then to 750x500, and stops there.
    const std::int32_t nw = (cw + 1) / 2, nh = (ch + 1) / 2;
    if (nw == cw && nh == ch) break;
    cw = nw, ch = nh;
  }
  if (cw != picture->Width() || ch != picture->Height()) {
    // Reduction needs the top level as an R8G8B8 system bitmap; when none comes back, the
    // full-size picture is kept.
    auto* source = dynamic_cast<TSysBitmap*>(
        &picture->GetMipLevel(0, &FormatR8G8B8(), &TSysBitmap::StaticClass()));
    if (source != nullptr) {
      std::unique_ptr<TSysBitmap> reduced = CreateSysBitmap(cw, ch, FormatR8G8B8());
      ResizeBilinear24(*source, *reduced);
      picture = CreateImageFromBitmap(std::unique_ptr<TBitmap>(std::move(reduced)), m_pictureName);
    }
  }
  m_picture = std::move(picture);
}

// ---- Drawer binding ----

void TOrvSlide::Preload(TDeviceDrawer& drawer) {
  // Runs once per drawer. The transform is updated first, so picture sizes come from the current
  // width and height; then the background picture and the children are prepared.
  if (drawer.TargetReady() && m_preloadedDrawer != &drawer) {
    try {
      UpdateTransform(true);
      if (m_backgroundMode == TSlideBackground::TiledPicture) {
        LoadBackgroundPicture();
        if (m_picture) drawer.PrepareImage(*m_picture, TImageDrawParams{});
      }
      TOrvObject::Preload(drawer);
    } catch (const std::exception& e) {
      // The slide is drawn later with whatever was prepared.
      GlobalLog().WriteLine(std::string("Slides: preloading stopped: ") + e.what());
    }
  }
  // The drawer is recorded even when its target was not ready or preloading threw, so a later call
  // with the same drawer does nothing.
  m_preloadedDrawer = &drawer;
}

void TOrvSlide::Unload(TDeviceDrawer& drawer) {
  // Releases the picture and any box caches that DrawSelf left with the drawer, then the
  // children's resources.
  if (m_picture) drawer.ReleaseImage(m_picture.get());
  if (m_solidParams.SoftwareCache) drawer.ReleaseBoxCache(m_solidParams);
  if (m_boxParams.SoftwareCache) drawer.ReleaseBoxCache(m_boxParams);
  TOrvObject::Unload(drawer);
  m_preloadedDrawer = nullptr;
}

// ---- Mouse ----

void TOrvSlide::ResetLooks() {
  ForEachObject(*this, [](TOrvObject& object) {
    if (HasLooks(object)) SetLook(object, 0);
  });
}

TSlideMouseResult TOrvSlide::MouseEvent(int shiftState, double x, double y, int button, int kind,
                                        bool enabled) {
  TSlideMouseResult result;
  // Looks are reset first, so only the object under the pointer can keep a non-zero look after
  // this event.
  ResetLooks();
  // Every release ends the press this slide remembers, wherever it lands: a stale press can never
  // complete a click on another object later.
  const TOrvObject* pressed = nullptr;
  if (kind == smRelease) {
    pressed = m_pressedObject;
    m_pressedObject = nullptr;
    ForEachObject(*this, [](TOrvObject& object) { object.SetPressed(false); });
  }
  // A disabled slide, or any shift state other than none or left-held, takes no event; a release
  // has still cleared the press above.
  if (!enabled || (shiftState != 0 && shiftState != kShiftLeftHeld)) return result;
  const std::optional<TOrvHit> hit = FindHit(x, y, &ClickableObjectFilter);
  if (!hit) return result;
  TOrvObject& object = *hit->Object;
  result.Hit = &object;
  const TWideString& action = object.Action();
  const bool isAction = GetHost()->IsAction(action);
  auto press = [&] {
    object.SetPressed(true);
    m_pressedObject = &object;
  };
  auto release = [&] {
    // An action is reported only when the release lands on the object that the remembered press
    // hit.
    if (pressed == &object) result.Action = action;
  };
  // Buttons and texts with an action also change look: a move shows 2 while the left button is
  // held and 1 otherwise, a left press shows 2 and a left release 1. Other buttons pressed or
  // released on them are ignored.
  if (HasLooks(object) && isAction) {
    if (kind == smMove) {
      SetLook(object, shiftState == kShiftLeftHeld ? 2 : 1);
    } else if (kind == smPress && button == 1) {
      SetLook(object, 2);
      press();
    } else if (kind == smRelease && button == 1) {
      SetLook(object, 1);
      release();
    }
    return result;
  }
  // Any other clickable object takes presses and releases of every button.
  if (kind == smPress) press();
  if (kind == smRelease) release();
  return result;
}

}  // namespace orv
