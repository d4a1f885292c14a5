/*
 * Reads, animates, places, hit-tests and draws a tree of slide objects in which each parent owns
 * its children and the root answers tree-wide questions such as timing, eye point and drawing
 * order. Reading runs ReadKeys then ReadChildren, which fills each object's key-point list and
 * creates or reuses children by GUID. At each show time EvaluateAndTransform evaluates the key
 * points, then UpdateTransform builds each object's matrix and frame from its parent's, top-down,
 * so a parent must be placed before its children. Draw walks the tree in order or, at the root,
 * gathers depth-sorted objects and draws them far to near, and AfterDraw then clears the change
 * flags that evaluation and placement raised. PreMeasure replays the tree at every key time to
 * record each object's largest on-screen size.
 */
#include "model/OrvObject.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "config/IniStorage.h"
#include "foundation/CaseFold.h"
#include "foundation/CommonException.h"
#include "foundation/Log.h"
#include "foundation/Utf8.h"
#include "model/Guid.h"
#include "model/ObjectFactory.h"
#include "package/LoadHook.h"
#include "render/DeviceDrawer.h"

namespace orv {

namespace {

// The position in each table is the value stored, so ReadChoiceNoCase on "Cover" gives 2;
// reordering an entry changes what projects mean.
constexpr std::u16string_view kFitModeTexts[] = {u"None", u"PlaceInto", u"Cover"};
constexpr std::u16string_view kPlacementModeTexts[] = {u"Absolute", u"Percent"};
constexpr std::u16string_view kOriginTexts[] = {u"SlideBegin", u"PrevEffectEnd", u"NextEffectBegin",
                                                u"SlideEnd"};

// Pairs a speed storage of the key-point list with the section key whose text loads it.
struct TSpeedKey {
  TSpeedKind kind;
  std::u16string_view key;
};
constexpr TSpeedKey kSpeedKeys[] = {
    {TSpeedKind::Pan, u"PanSpeed"},
    {TSpeedKind::Rotation, u"RotateSpeed"},
    {TSpeedKind::Zoom, u"ZoomSpeed"},
};

// Grey with alpha 0: the colour the stereo passes start from.
constexpr TDrawColor kStereoClearColor = 0x00808080;

// Exact member-wise comparison; any change at all counts as a new frame for the change flag.
bool SameFrame(const TFrame3D& a, const TFrame3D& b) {
  return a.Origin == b.Origin && a.U == b.U && a.V == b.V && a.W == b.W;
}

// Lengths up to 1e-6 give the zero vector, so a collapsed axis adds no margin instead of dividing
// by almost zero.
TVector3F UnitOrZero(const TVector3F& v) {
  const double length = Length(v);
  return length <= 1e-6 ? TVector3F{} : Scale(v, 1 / length);
}

}  // namespace

// Matches TOrvHitFilter; the data pointer is ignored.
bool ClickableObjectFilter(void*, TOrvObject& object) {
  return !object.TransparentForClick();
}

// ---- TOrvParams ----

TOrvParams::TOrvParams() : m_keyPoints(std::make_unique<TKeyPoints>(m_originSource)) {}

TOrvParams::~TOrvParams() = default;

float TOrvParams::GetOpacity() const {
  return m_keyPoints->Opacity();
}

// ---- TOrvObject: tree ----

TOrvObject::TOrvObject(TOrvObject* parent, TWideString guid)
    : m_guid(guid.empty() ? NewGuidText() : std::move(guid)) {
  // Only the back pointer is set here; the parent's children vector gains the object through
  // AdoptChild.
  m_parent = parent;
}

TOrvObject::~TOrvObject() {
  // Children go before the key-point list; each leaves through this vector, not through a lookup
  // in its parent.
  while (!m_children.empty()) m_children.pop_back();
}

// Does not detach the child from any earlier parent; the caller hands over sole ownership.
void TOrvObject::AdoptChild(std::unique_ptr<TOrvObject> child) {
  child->m_parent = this;
  m_children.push_back(std::move(child));
}

// Returns null, leaving the tree unchanged, when `child` is not a direct child; otherwise the
// parent pointer is cleared so the taken object acts as a root.
std::unique_ptr<TOrvObject> TOrvObject::RemoveChild(TOrvObject& child) {
  for (auto it = m_children.begin(); it != m_children.end(); ++it) {
    if (it->get() != &child) continue;
    std::unique_ptr<TOrvObject> taken = std::move(*it);
    m_children.erase(it);
    taken->m_parent = nullptr;
    return taken;
  }
  return nullptr;
}

// Returns -1 for a root and for an object missing from its parent's vector.
int TOrvObject::ChildIndex() const {
  if (m_parent == nullptr) return -1;
  for (size_t i = 0; i < m_parent->m_children.size(); ++i) {
    if (m_parent->m_children[i].get() == this) return static_cast<int>(i);
  }
  return -1;
}

int TOrvObject::TreeDepth() const {
  int depth = 0;
  for (const TOrvObject* p = m_parent; p != nullptr; p = p->m_parent) ++depth;
  return depth;
}

// 0 hides neither side, 1 the back, 2 the front, 3 both; any other value hides neither.
void TOrvObject::SetHideMode(int mode) {
  m_hideFront = mode == 2 || mode == 3;
  m_hideBack = mode == 1 || mode == 3;
}

// ---- TOrvObject: virtual operations ----

bool TOrvObject::IsChanged() const {
  // Also true when any descendant, at any depth, is changed.
  if (TOrvParams::IsChanged()) return true;
  return std::any_of(m_children.begin(), m_children.end(),
                     [](const auto& child) { return child->IsChanged(); });
}

float TOrvObject::GetOpacity() const {
  // Both factors are percent, e.g. slide 80 and list 50 give 80 * 50 / 100 = 40.
  return GetSlide().SlideOpacity() * KeyPoints().Opacity() / 100;
}

double TOrvObject::OriginTime(int index) const {
  return GetSlide().OriginTime(index);
}

TSize TOrvObject::GetParentSize() const {
  return m_parent != nullptr ? TSize{m_parent->m_width, m_parent->m_height} : TSize{};
}

TFrame3D TOrvObject::GetParentFrame() const {
  return m_parent != nullptr ? m_parent->m_frame : TFrame3D{};
}

void TOrvObject::DrawSelf(TDeviceDrawer&) {}

void TOrvObject::SetDefaults() {}

void TOrvObject::SetPressed(bool pressed) {
  m_pressed = pressed;
}

TOrvSlideHost* TOrvObject::GetHost() const {
  // Walks up to the root, whose override returns its stored host.
  return m_parent != nullptr ? m_parent->GetHost() : nullptr;
}

TOrvTreeRoot& TOrvObject::GetSlide() const {
  const TOrvObject* root = this;
  while (root->m_parent != nullptr) root = root->m_parent;
  // A tree whose root is no slide cannot be built from a project; only code can make one.
  TOrvTreeRoot* slide = const_cast<TOrvObject*>(root)->AsTreeRoot();
  ORV_ASSERT(slide != nullptr, "");
  return *slide;
}

bool TOrvObject::HostFilter() {
  return false;
}

bool TOrvObject::KeyPointsChanged() const {
  // True on the object's own flag, any of its key points or any descendant's.
  if (Changed()) return true;
  const TKeyPoints& list = KeyPoints();
  for (size_t i = 0; i < list.Count(); ++i) {
    if (list.Point(i).Changed()) return true;
  }
  return std::any_of(m_children.begin(), m_children.end(),
                     [](const auto& child) { return child->KeyPointsChanged(); });
}

void TOrvObject::Preload(TDeviceDrawer& drawer) {
  // When the target is not ready the whole subtree is skipped, not only this object.
  if (!drawer.TargetReady()) return;
  for (const auto& child : m_children) child->Preload(drawer);
}

void TOrvObject::Unload(TDeviceDrawer& drawer) {
  for (const auto& child : m_children) child->Unload(drawer);
}

void TOrvObject::EvaluateAndTransform(bool recursive, double timeMs) {
  // Evaluation comes first because UpdateTransform reads the list values it computes.
  EvaluateAt(recursive, timeMs);
  UpdateTransform(recursive);
}

// ---- Reading ----

void TOrvObject::ReadKeyValues(const TIniObject& object) {
  // Missing keys take neutral values: opacity and scales 100, angles, positions, depth and centre
  // 0; angles are stored in radians.
  TKeyValues& v = KeyPoints().Staging();
  v.opacity = static_cast<float>(object.ReadReal(u"Opacity", 100));
  v.angle = DegreesToRadians(static_cast<float>(object.ReadReal(u"Angle", 0)));
  v.scaleX = static_cast<float>(object.ReadReal(u"ScaleX", 100));
  v.scaleY = static_cast<float>(object.ReadReal(u"ScaleY", 100));
  std::tie(v.positionX, v.positionY) = object.ReadRealPair(u"Position", {0.0f, 0.0f});
  v.depth = static_cast<float>(object.ReadReal(u"ZPos", 0));
  std::tie(v.centreX, v.centreY) = object.ReadRealPair(u"CenterPos", {0.0f, 0.0f});
  v.angleX = DegreesToRadians(static_cast<float>(object.ReadReal(u"AngleX", 0)));
  v.angleY = DegreesToRadians(static_cast<float>(object.ReadReal(u"AngleY", 0)));
}

void TOrvObject::ReadKeys(const TCommonIniSection& section) {
  m_name = TWideString(section.Name());
  // Missing or unknown texts fall back to index 1: PlaceInto and Percent.
  m_fitMode = static_cast<TFitMode>(section.ReadChoiceNoCase(u"FitMode", kFitModeTexts, 1));
  m_positionMode =
      static_cast<std::uint8_t>(section.ReadChoiceNoCase(u"PosMode", kPlacementModeTexts, 1));
  m_centreMode =
      static_cast<std::uint8_t>(section.ReadChoiceNoCase(u"CenterMode", kPlacementModeTexts, 1));
  m_deltaTime1 = section.ReadReal(u"DeltaTime1", 0);
  m_deltaTime2 = section.ReadReal(u"DeltaTime2", 0);
  m_transparentForClick = section.ReadFlag(u"TranspForClick", false);
  KeyPoints().SetPerspectiveCorrection(section.ReadFlag(u"PerspectiveCorrection", false));
  // Shadows default on only for the Text kind, checked by tag so derived kinds keep off.
  m_shadow.Enabled = section.ReadFlag(u"ShadowEnable", Kind() == TOrvObjectKind::Text);
  m_shadow.Size = static_cast<float>(section.ReadReal(u"ShadowSize", 16));
  m_shadow.Color = section.ReadRGB(u"ShadowColor", 0);
  m_shadow.Opacity = static_cast<float>(section.ReadReal(u"ShadowOpacity", 59));
  m_shadow.Distance = static_cast<float>(section.ReadReal(u"ShadowDistance", 1.5));
  m_shadow.AngleDegrees = section.ReadReal(u"ShadowAngle", 45);
  m_shadow.SpreadIndex = section.ReadInt(u"ShadowSpreadIndex", 0);
  m_shadow.Shadow3D = section.ReadFlag(u"3DShadow", false);
  SetHideMode(section.ReadInt(u"HideMode", 0));
  m_childrenInvisible = section.ReadFlag(u"ChildInvis", false);
  m_action = section.ReadString(u"Action");
  ReadChildren(section);
  // Each speed storage starts as linear motion over the key points just read; the key's text, when
  // present, replaces it. A text that does not fit leaves linear motion.
  for (const TSpeedKey& speed : kSpeedKeys) {
    KeyPoints().GetSpeed(speed.kind);
    if (const TIniIdent* ident = section.FindIdent(speed.key)) {
      KeyPoints().LoadSpeed(speed.kind, ident->Value());
    }
  }
}

void TOrvObject::ReadChildren(const TCommonIniSection& section) {
  // Children of a re-read object wait here; those whose GUID reappears move back in line order,
  // the rest are destroyed at the end.
  std::vector<std::unique_ptr<TOrvObject>> reuse = std::move(m_children);
  m_children.clear();
  // Children of this object would sit at TreeDepth() + 1; key-point lines are still read when
  // object lines are skipped.
  const bool tooDeep = TreeDepth() >= kMaxTreeDepth;
  for (const TIniObject* line = section.FirstObject(); line != nullptr;
       line = section.NextObject(*line)) {
    const TWideString lowerClass = LowerCase(line->ObjectClass());
    if (lowerClass == u"keypoint") {
      // Each key point reads its values into the shared staging record, then copies them into the
      // new point.
      const double offset = line->ReadReal(u"Time", 0);
      const int origin = line->ReadChoiceNoCase(u"Origin", kOriginTexts, 0);
      ReadKeyValues(*line);
      TKeyPoint& point = KeyPoints().AddKeyPoint(static_cast<TKeyOrigin>(origin), offset);
      point.SetValues(KeyPoints().Staging());
      continue;
    }
    if (tooDeep) {
      GlobalLog().WriteLine("Objects: \"" + WideToUTF8(line->Name()) + "\" nests deeper than " +
                            std::to_string(kMaxTreeDepth) + " levels and is skipped");
      continue;
    }
    TWideString guid = line->ReadString(u"GUID");
    if (guid.empty()) {
      guid = NewGuidText();
    } else {
      auto found = std::find_if(reuse.begin(), reuse.end(),
                                [&](const auto& old) { return old->m_guid == guid; });
      if (found != reuse.end()) {
        std::unique_ptr<TOrvObject> object = std::move(*found);
        reuse.erase(found);
        // The reused object's old key points are dropped so the re-read lines do not add to them.
        object->KeyPoints().Clear();
        TOrvObject& kept = *object;
        // Adopted before ReadKeys so the re-read, like a new object, already sees its parent and
        // its tree depth.
        AdoptChild(std::move(object));
        kept.ReadKeys(*line);
        continue;
      }
    }
    // A class the factory does not create gives null and the line is skipped.
    if (TOrvObject* object = CreateObject(lowerClass, *this, guid)) object->ReadKeys(*line);
  }
}

// ---- Evaluation and placement ----

bool TOrvObject::EvaluateAt(bool recursive, double timeMs) {
  KeyPoints().Evaluate(timeMs);
  if (recursive) {
    // Children evaluate before this object's window is checked; each decides its own window.
    for (const auto& child : m_children) child->EvaluateAt(true, timeMs);
  }
  const bool inTime =
      OriginTime(0) + m_deltaTime1 <= timeMs && timeMs <= OriginTime(3) - m_deltaTime2;
  // Entering or leaving the window marks the object for redraw.
  if (inTime != m_inTime) SetChangedSecond(true);
  m_inTime = inTime;
  return inTime;
}

void TOrvObject::UpdateTransform(bool recursive) {
  const TSize parentSize = GetParentSize();
  const double pw = parentSize.Width, ph = parentSize.Height;
  const double w = m_width, h = m_height;
  const TKeyPoints& list = KeyPoints();
  const TOrvTreeRoot& root = GetSlide();

  const double fit = FitFactor(m_fitMode, w, h, pw, ph);
  // The list scale is percent: ScaleX 200 with fit factor 1 gives 2.0.
  m_effectiveScaleX = list.ScaleX() * fit * 0.01;
  m_effectiveScaleY = list.ScaleY() * fit * 0.01;
  m_turn = TTurn::FromAngles(list.AngleX(), list.AngleY(), list.Angle());
  const TPlacementMatrix own = PlacementMatrix(m_effectiveScaleX, m_effectiveScaleY, m_turn);
  // Uses the parent's last composed matrix, so a non-recursive call relies on the parent having
  // been placed already.
  m_composed = m_parent != nullptr ? Multiply(own, m_parent->m_composed) : own;

  const double depthFactor = root.DepthFactor();
  auto axis = [&](int row) {
    TVector3F v = m_composed.Row(row);
    v.Z = static_cast<float>(v.Z * depthFactor);
    return v;
  };

  double px = 0, py = 0;
  switch (m_positionMode) {
    case 0:
      px = list.PositionX(), py = list.PositionY();
      break;
    case 1:
      // Percent mode maps 100 to half the parent size: PositionX 100 with parent width 800 gives
      // 400.
      px = list.PositionX() * pw * 0.005, py = list.PositionY() * ph * 0.005;
      break;
    default:
      ORV_ASSERT(false, "");
  }
  // Depth is taken against the parent height: ZPos 100 with height 600 gives 300.
  const double pz = list.Depth() * ph / 200;
  const TFrame3D parentFrame = GetParentFrame();
  const TVector3F origin = parentFrame.Map(px, py, pz);
  const TFrame3D previousFrame = m_frame;
  m_frame = TFrame3D::Make(origin, axis(0), axis(1), axis(2), m_frameInvertible);

  const TPointF previousCorner = m_cornerOffset;
  if (m_centreMode == 1) {
    // With width 200, CentreX 0 gives -100 (middle on the anchor), 100 gives -200 (right edge) and
    // -100 gives 0 (left edge).
    m_cornerOffset = {static_cast<float>(list.CentreX() * -w * 0.005 - w * 0.5),
                      static_cast<float>(list.CentreY() * -h * 0.005 - h * 0.5)};
  } else {
    // Absolute centre: the centre values name the object pixel that lies on the anchor.
    m_cornerOffset = {-list.CentreX(), -list.CentreY()};
  }

  // Hides the children, not the object itself: DrawSelfIfVisible checks the parent's flag, and the
  // flag passes down to every level below.
  m_hiddenWithAncestor = (m_childrenInvisible && !SideVisible()) ||
                         (m_parent != nullptr && m_parent->m_hiddenWithAncestor);

  // Opacity is compared with the value recorded by the last AfterDraw, so a change is flagged
  // until it is drawn.
  if (GetOpacity() != m_drawnOpacity || !SameFrame(previousFrame, m_frame) ||
      !(previousCorner == m_cornerOffset)) {
    SetChangedSecond(true);
  }
  if (recursive) {
    // Children follow their parent so they compose with its new matrix and frame.
    for (const auto& child : m_children) child->UpdateTransform(true);
  }
}

// ---- Geometry ----

bool TOrvObject::SideVisible() const {
  const TVector3F& eye = GetSlide().EyePoint();
  // The sign shows which side of the plane the eye is on; negative counts as the front.
  const double s = Dot(Cross(m_frame.U, m_frame.V), Subtract(eye, m_frame.Origin));
  return s < 0 ? !m_hideFront : !m_hideBack;
}

std::array<TVector3F, 4> TOrvObject::GetCorners(double margin) const {
  const double left = m_cornerOffset.X, top = m_cornerOffset.Y;
  const double right = left + m_width, bottom = top + m_height;
  std::array<TVector3F, 4> corners = {m_frame.Map(left, top), m_frame.Map(right, top),
                                      m_frame.Map(right, bottom), m_frame.Map(left, bottom)};
  // Each corner moves outward along both axes, e.g. margin 2 moves the top-left corner by -2 along
  // U and -2 along V.
  if (margin != 0) {
    const TVector3F u = Scale(UnitOrZero(m_frame.U), margin);
    const TVector3F v = Scale(UnitOrZero(m_frame.V), margin);
    corners[0] = Subtract(Subtract(corners[0], u), v);
    corners[1] = Subtract(Add(corners[1], u), v);
    corners[2] = Add(Add(corners[2], u), v);
    corners[3] = Add(Subtract(corners[3], u), v);
  }
  return corners;
}

std::array<TPointF, 4> TOrvObject::ProjectCorners(double margin) const {
  const TVector3F& eye = GetSlide().EyePoint();
  const std::array<TVector3F, 4> corners = GetCorners(margin);
  std::array<TPointF, 4> points;
  for (size_t i = 0; i < 4; ++i) points[i] = ProjectPoint(corners[i], eye);
  return points;
}

// ---- Hit testing ----

std::optional<TPointF> TOrvObject::HitTestPoint(double sx, double sy) {
  // A frame that cannot be inverted has no local coordinates; HostFilter alone decides whether the
  // point (0, 0) counts as a hit, and here it never does.
  if (!m_frameInvertible) {
    if (HostFilter()) return TPointF{};
    return std::nullopt;
  }
  const TVector3F& eye = GetSlide().EyePoint();
  // The ray from the eye through the screen point meets the plane spanned by U and V; parallel
  // rays give no hit.
  const std::optional<TVector3F> meeting =
      IntersectScreenRay(sx, sy, eye, m_frame.Origin, Cross(m_frame.U, m_frame.V));
  if (!meeting) return std::nullopt;
  const TVector3F local = m_frame.ToLocal(*meeting);
  // Compared as floats: a far-away or non-finite point simply fails the test.
  const double left = m_cornerOffset.X, top = m_cornerOffset.Y;
  if (left <= local.X && local.X <= left + m_width && top <= local.Y && local.Y <= top + m_height) {
    return TPointF{local.X, local.Y};
  }
  return std::nullopt;
}

std::optional<TOrvHit> TOrvObject::FindHit(double sx, double sy, TOrvHitFilter filter,
                                           void* filterData) {
  // Children are tried last to first, so a later sibling's subtree, and any descendant, wins over
  // this object.
  for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
    if (auto hit = (*it)->FindHit(sx, sy, filter, filterData)) return hit;
  }
  const std::optional<TPointF> local = HitTestPoint(sx, sy);
  if (!local) return std::nullopt;
  // A rejected object returns no hit, and the parent's loop goes on to earlier siblings.
  if (filter != nullptr && !filter(filterData, *this)) return std::nullopt;
  return TOrvHit{this, *local};
}

std::optional<TOrvHit> TOrvObject::HitTestAt(double sx, double sy, bool subtree) {
  // A subtree test uses no filter; a single test ignores children.
  if (subtree) return FindHit(sx, sy);
  const std::optional<TPointF> local = HitTestPoint(sx, sy);
  if (!local) return std::nullopt;
  return TOrvHit{this, *local};
}

// ---- Drawing ----

bool TOrvObject::IsDepthSorted() const {
  // Roots, children of a root and children of a viewport are always sorted; deeper objects join
  // the sort only when tilted about X or Y or moved in depth.
  if (m_parent == nullptr || m_parent->Kind() == TOrvObjectKind::ViewPort ||
      m_parent->m_parent == nullptr) {
    return true;
  }
  const TKeyPoints& list = KeyPoints();
  return !(list.AngleX() == 0 && list.AngleY() == 0 && list.Depth() == 0);
}

void TOrvObject::CollectForDepthSort(std::vector<TOrvObject*>& list) {
  const TVector3F& eye = GetSlide().EyePoint();
  // Objects with z beyond the eye get positive distances, those nearer the screen side negative,
  // and z equal to the eye's gives 0.
  const double dz = double(m_frame.Origin.Z) - eye.Z;
  const double sign = dz > 0 ? 1 : dz < 0 ? -1 : 0;
  m_eyeDistance = Length(Subtract(eye, m_frame.Origin)) * sign;
  // A degenerate frame must not break the sort's ordering.
  if (std::isnan(m_eyeDistance)) m_eyeDistance = 0;
  // The root is never listed; the numbers start at 1 and follow tree order.
  if (m_parent != nullptr && IsDepthSorted()) {
    list.push_back(this);
    m_collectionNumber = static_cast<std::int32_t>(list.size());
  }
  // Children of unsorted objects are still visited, so their sorted descendants reach the list.
  for (const auto& child : m_children) child->CollectForDepthSort(list);
}

void TOrvObject::DrawSelfIfVisible(TDeviceDrawer& drawer) {
  if (m_parent == nullptr) {
    DrawSelf(drawer);
    return;
  }
  if (m_inTime && SideVisible() && !m_parent->m_hiddenWithAncestor) DrawSelf(drawer);
}

void TOrvObject::Draw(TDeviceDrawer& drawer) {
  TOrvTreeRoot& root = GetSlide();
  const std::uint8_t zSort = root.ZSort();
  // 0 draws every child through the drawer in tree order.
  if (zSort == 0) {
    DrawSelfIfVisible(drawer);
    for (const auto& child : m_children) drawer.DrawItem(*child);
  } else if (this != &root) {
    DrawSelfIfVisible(drawer);
    for (const auto& child : m_children) {
      // Sorted children are skipped here because the root's list draws them.
      if (!child->IsDepthSorted()) drawer.DrawItem(*child);
    }
  } else {
    std::vector<TOrvObject*>& list = root.DepthList();
    list.clear();
    CollectForDepthSort(list);
    // Farther objects first; equal distances keep tree order, whatever the sort's stability.
    std::sort(list.begin(), list.end(), [](const TOrvObject* a, const TOrvObject* b) {
      // Distances 5, 5, 3 with numbers 2, 1, 3 give the order 1, 2, 3.
      if (a->m_eyeDistance != b->m_eyeDistance) return a->m_eyeDistance > b->m_eyeDistance;
      return a->m_collectionNumber < b->m_collectionNumber;
    });
    if (zSort == 1) {
      DrawSelfIfVisible(drawer);
      for (TOrvObject* object : list) drawer.DrawItem(*object);
    } else {
      drawer.ClearAll(kStereoClearColor);
      DrawSelfIfVisible(drawer);
      // Every listed item is drawn once per pass, and pass 0 is restored after the third.
      for (int pass = 1; pass <= 3; ++pass) {
        drawer.SetDepthPass(pass);
        for (TOrvObject* object : list) drawer.DrawItem(*object);
      }
      drawer.SetDepthPass(0);
    }
  }
  AfterDraw();
}

void TOrvObject::AfterDraw() {
  // Records the opacity that UpdateTransform compares with to flag later changes.
  m_drawnOpacity = GetOpacity();
  SetChanged(false);
  SetChangedSecond(false);
  const TKeyPoints& list = KeyPoints();
  for (size_t i = 0; i < list.Count(); ++i) list.Point(i).ClearChanged();
}

// ---- Pre-measure ----

void TOrvObject::CollectKeyTimes(std::vector<double>& times) const {
  const TKeyPoints& list = KeyPoints();
  for (size_t i = 0; i < list.Count(); ++i) {
    const double time = list.Point(i).Time();
    // Exact comparison keeps one entry per distinct time, in first-seen order.
    if (std::find(times.begin(), times.end(), time) == times.end()) times.push_back(time);
  }
  for (const auto& child : m_children) child->CollectKeyTimes(times);
}

void TOrvObject::ResetMeasure() {
  m_measureX = 0;
  m_measureY = 0;
  // Starts far away so the first measured corner becomes the nearest depth.
  m_measureDepth = 1000000;
  for (const auto& child : m_children) child->ResetMeasure();
}

void TOrvObject::MeasureSubtree() {
  const std::array<TVector3F, 4> c = GetCorners(0);
  // Top-edge and left-edge lengths, kept as maxima over all measured times.
  m_measureX = std::max(m_measureX, Length(Subtract(c[0], c[1])));
  m_measureY = std::max(m_measureY, Length(Subtract(c[0], c[3])));
  for (const TVector3F& corner : c) m_measureDepth = std::min<double>(m_measureDepth, corner.Z);
  for (const auto& child : m_children) child->MeasureSubtree();
}

void TOrvObject::FinishMeasure() {
  if (m_parent == nullptr) {
    // The root uses its list scale only: ScaleX 150 with width 800 gives 1200.
    m_largestWidth = static_cast<float>(KeyPoints().ScaleX() * m_width / 100);
    m_largestHeight = static_cast<float>(KeyPoints().ScaleY() * m_height / 100);
  } else {
    const double eyeZ = GetSlide().EyePoint().Z;
    ORV_ASSERT(eyeZ < 0, "");
    // With eye z -1000, a nearest depth of 0 gives 1, -500 gives 2 and 500 gives about 0.667;
    // depths at or before the eye give 1.
    const double magnification = m_measureDepth > eyeZ ? 1 / (1 - m_measureDepth / eyeZ) : 1;
    m_largestWidth = static_cast<float>(m_measureX * magnification);
    m_largestHeight = static_cast<float>(m_measureY * magnification);
  }
  for (const auto& child : m_children) child->FinishMeasure();
}

void TOrvObject::PreMeasure() {
  TOrvTreeRoot& root = GetSlide();
  // The root list's last evaluated time, restored after the replay.
  const double savedTime = root.KeyPoints().LastTime();
  std::vector<double> times;
  root.CollectKeyTimes(times);
  root.ResetMeasure();
  auto evaluateMeasuring = [&root](double time) {
    root.SetMeasuring(true);
    root.EvaluateAndTransform(true, time);
    root.SetMeasuring(false);
  };
  for (const double time : times) {
    evaluateMeasuring(time);
    // A false answer from the load hook ends the replay early, but the tree is still restored and
    // finished.
    if (!CallLoadHook(nullptr)) break;
    // Only the root's descendants are measured; the root gets its size in FinishMeasure.
    for (const auto& child : root.m_children) child->MeasureSubtree();
  }
  // The saved time is evaluated again before FinishMeasure so the tree shows its previous state
  // and the root's size uses its current scale.
  evaluateMeasuring(savedTime);
  root.FinishMeasure();
}

// ---- TOrvTreeRoot ----

TSize TOrvTreeRoot::GetParentSize() const {
  // The root measures percent positions against its own size.
  return {Width(), Height()};
}

TFrame3D TOrvTreeRoot::GetParentFrame() const {
  TFrame3D frame;
  // Only the origin is set, at the screen origin with z 0; the axes keep the frame's defaults.
  frame.Origin = {m_screenOrigin.X, m_screenOrigin.Y, 0};
  return frame;
}

std::optional<TPointF> TOrvTreeRoot::HitTestPoint(double, double) {
  // Every screen point misses the root, so FindHit on a root reports only descendants.
  return std::nullopt;
}

}  // namespace orv
