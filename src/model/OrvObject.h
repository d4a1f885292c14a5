#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/Text.h"
#include "model/Frame3D.h"
#include "model/KeyPoints.h"
#include "render/DrawItem.h"

namespace orv {

class TCommonIniSection;
class TDeviceDrawer;
class TIniObject;
class TOrvObject;
class TOrvSlideHost;
class TOrvTreeRoot;

// The exact kind of an object. Checks that must not match derived kinds (the shadow default of
// texts, the depth-sort exception of viewports) compare this tag instead of casting.
enum class TOrvObjectKind : std::uint8_t {
  Object,  // plain objects and test kinds
  Slide,
  Dialog,
  Image,
  Text,
  Button,
  Box,
  Frame,
  ViewPort,
  Mask,
};

// The parameter block of a draw item that moves along key points. It owns the key-point list and
// answers the list's origin-time questions through OriginTime.
class TOrvParams : public TDrawItem {
 public:
  ORV_CLASS_NAME(TOrvParams)
  TOrvParams();
  ~TOrvParams() override;
  TOrvParams(const TOrvParams&) = delete;
  TOrvParams& operator=(const TOrvParams&) = delete;

  // The list's current opacity, percent.
  virtual float GetOpacity() const;
  virtual void UpdateTransform(bool recursive) = 0;
  // The time of origin 0..3 (slide begin, previous effect end, next effect begin, slide end), ms.
  virtual double OriginTime(int index) const = 0;

  TKeyPoints& KeyPoints() const { return *m_keyPoints; }

 private:
  // Forwards the list's questions to OriginTime without putting a second OriginTime overload on
  // every object class.
  struct TOriginSource final : TKeyPointOwner {
    explicit TOriginSource(const TOrvParams& params) : m_params(&params) {}
    double OriginTime(TKeyOrigin origin) const override {
      return m_params->OriginTime(static_cast<int>(origin));
    }
    const TOrvParams* m_params;
  };
  TOriginSource m_originSource{*this};
  std::unique_ptr<TKeyPoints> m_keyPoints;
};

// The record handed to the shadow generator. Picture size, level and the animation flag are filled
// by the picture kinds.
struct TOrvShadowParams {
  bool Enabled = false;
  std::int32_t PictureWidth = 0;
  std::int32_t PictureHeight = 0;
  float Size = 16;
  std::uint32_t Color = 0;  // 0x00RRGGBB
  float Opacity = 59;       // percent
  std::int32_t SpreadIndex = 0;
  std::array<std::uint8_t, 3> Flags{};
  std::int32_t Level = 0;
  bool Shadow3D = false;
  bool Animated = false;
  float Distance = 1.5f;
  double AngleDegrees = 45;
};

// What a hit test found: the object and the point in its local pixels.
struct TOrvHit {
  TOrvObject* Object = nullptr;
  TPointF Local;
};

// A filter of FindHit: false rejects the object.
using TOrvHitFilter = bool (*)(void* data, TOrvObject& object);
// The click filter of the slides: objects marked transparent for clicks are skipped.
bool ClickableObjectFilter(void* data, TOrvObject& object);

// An object of a slide's tree. The parent owns its children; the root of every tree is a
// TOrvTreeRoot (the slide), which answers the timing, the eye point, the depth factor and the
// drawing order for the whole tree. A tree is read, evaluated, placed and drawn by one thread at a
// time.
class TOrvObject : public TOrvParams {
 public:
  ORV_CLASS_NAME(TOrvObject)

  // Notes the parent (null for a root) and the GUID text, or a new GUID when it is empty. Objects
  // are made through Create or CreateRoot, which hand a child to its parent's children and run
  // SetDefaults once construction is complete.
  TOrvObject(TOrvObject* parent, TWideString guid);
  ~TOrvObject() override;

  // Creates a child of kind T under `parent`, owned by it, and runs SetDefaults.
  template <class T, class... TArgs>
  static T& Create(TOrvObject& parent, TWideString guid, TArgs&&... args) {
    auto object = std::make_unique<T>(&parent, std::move(guid), std::forward<TArgs>(args)...);
    T& result = *object;
    parent.AdoptChild(std::move(object));
    result.SetDefaults();
    return result;
  }
  // Creates an object without parent (a root), owned by the caller, and runs SetDefaults.
  template <class T, class... TArgs>
  static std::unique_ptr<T> CreateRoot(TArgs&&... args) {
    auto object = std::make_unique<T>(std::forward<TArgs>(args)...);
    object->SetDefaults();
    return object;
  }

  virtual TOrvObjectKind Kind() const { return TOrvObjectKind::Object; }
  // The object as the root of a tree, or null for every other object.
  virtual TOrvTreeRoot* AsTreeRoot() { return nullptr; }

  // Virtual operations, continuing those of TDrawItem and TOrvParams.
  bool IsChanged() const override;
  // Draws the tree below this object in the order chosen by the root's ZSort, then AfterDraw.
  void Draw(TDeviceDrawer& drawer) override;
  // SlideOpacity of the root times the list's opacity / 100, percent.
  float GetOpacity() const override;
  void UpdateTransform(bool recursive) override;
  double OriginTime(int index) const override;
  virtual TSize GetParentSize() const;
  virtual TFrame3D GetParentFrame() const;
  // The local point where the screen point's ray meets the object, when it lies on the object
  // (bounds included). Ignores time, opacity and hiding.
  virtual std::optional<TPointF> HitTestPoint(double sx, double sy);
  // Draws the object itself; nothing here.
  virtual void DrawSelf(TDeviceDrawer& drawer);
  // Reads the nine animated parameters of a key-point line into the list's staging values.
  virtual void ReadKeyValues(const TIniObject& object);
  // Reads the object lines inside `section`, reusing children whose GUID reappears.
  virtual void ReadChildren(const TCommonIniSection& section);
  // Reads the keys every object has, the children, then the speed texts.
  virtual void ReadKeys(const TCommonIniSection& section);
  // Evaluates at show time t; returns whether t lies in the object's time window.
  virtual bool EvaluateAt(bool recursive, double timeMs);
  virtual void SetDefaults();
  virtual void SetPressed(bool pressed);
  virtual TOrvSlideHost* GetHost() const;
  virtual TOrvTreeRoot& GetSlide() const;
  // The host's optional object filter; the player installs none.
  virtual bool HostFilter();
  virtual bool KeyPointsChanged() const;
  virtual void Preload(TDeviceDrawer& drawer);
  virtual void Unload(TDeviceDrawer& drawer);
  // The deepest, last-drawn object under the screen point: children last to first, then this
  // object; `filter` (optional) may reject candidates.
  virtual std::optional<TOrvHit> FindHit(double sx, double sy, TOrvHitFilter filter = nullptr,
                                         void* filterData = nullptr);
  virtual std::optional<TOrvHit> HitTestAt(double sx, double sy, bool subtree);
  virtual void EvaluateAndTransform(bool recursive, double timeMs);
  // Appends the depth-sorted objects of the subtree to `list` in tree order.
  virtual void CollectForDepthSort(std::vector<TOrvObject*>& list);

  // Drawn opacity, clears both changed flags and those of the key points.
  void AfterDraw();
  // The corners top-left, top-right, bottom-right, bottom-left in world coordinates, each pushed
  // outward by `margin` pixels along the object's axes.
  std::array<TVector3F, 4> GetCorners(double margin = 0) const;
  // The corners projected from the eye onto the screen.
  std::array<TPointF, 4> ProjectCorners(double margin = 0) const;
  // Whether the side the eye sees is not hidden by HideMode.
  bool SideVisible() const;
  // False when the object is drawn together with its parent instead of through the depth list.
  bool IsDepthSorted() const;
  int ChildIndex() const;
  // The largest on-screen size every object of the tree reaches over the key times of the slide.
  void PreMeasure();

  // Children, in tree order.
  size_t ChildCount() const { return m_children.size(); }
  TOrvObject& Child(size_t index) const { return *m_children[index]; }
  TOrvObject* Parent() const { return m_parent; }
  // Takes a child out of this object; the caller owns it.
  std::unique_ptr<TOrvObject> RemoveChild(TOrvObject& child);
  // Levels of parents above this object (0 for a root).
  int TreeDepth() const;

  const TWideString& Name() const { return m_name; }
  void SetName(TWideString name) { m_name = std::move(name); }
  const TWideString& Guid() const { return m_guid; }
  const TWideString& Action() const { return m_action; }
  bool TransparentForClick() const { return m_transparentForClick; }
  void SetTransparentForClick(bool transparent) { m_transparentForClick = transparent; }
  double DeltaTime1() const { return m_deltaTime1; }
  double DeltaTime2() const { return m_deltaTime2; }
  const TOrvShadowParams& Shadow() const { return m_shadow; }
  TOrvShadowParams& Shadow() { return m_shadow; }
  TFitMode FitMode() const { return m_fitMode; }
  std::uint8_t PositionMode() const { return m_positionMode; }
  std::uint8_t CentreMode() const { return m_centreMode; }
  void SetModes(TFitMode fit, std::uint8_t position, std::uint8_t centre) {
    m_fitMode = fit, m_positionMode = position, m_centreMode = centre;
  }
  bool HideFront() const { return m_hideFront; }
  bool HideBack() const { return m_hideBack; }
  bool ChildrenInvisible() const { return m_childrenInvisible; }
  void SetHideMode(int mode);
  void SetChildrenInvisible(bool invisible) { m_childrenInvisible = invisible; }

  std::int32_t Width() const { return m_width; }
  std::int32_t Height() const { return m_height; }
  void SetSize(std::int32_t width, std::int32_t height) { m_width = width, m_height = height; }

  const TFrame3D& Frame() const { return m_frame; }
  bool FrameInvertible() const { return m_frameInvertible; }
  const TPlacementMatrix& ComposedMatrix() const { return m_composed; }
  const TTurn& Turn() const { return m_turn; }
  double EffectiveScaleX() const { return m_effectiveScaleX; }
  double EffectiveScaleY() const { return m_effectiveScaleY; }
  TPointF CornerOffset() const { return m_cornerOffset; }
  bool InTime() const { return m_inTime; }
  bool Pressed() const { return m_pressed; }
  float DrawnOpacity() const { return m_drawnOpacity; }
  bool HiddenWithAncestor() const { return m_hiddenWithAncestor; }
  double EyeDistance() const { return m_eyeDistance; }
  std::int32_t CollectionNumber() const { return m_collectionNumber; }
  // The largest on-screen width and height found by the pre-measure (0 before it ran).
  float LargestWidth() const { return m_largestWidth; }
  float LargestHeight() const { return m_largestHeight; }

  // Objects below this many levels of parents are not read: a crafted project cannot nest the
  // recursive readers, evaluation and drawing deep enough to exhaust the stack.
  static constexpr int kMaxTreeDepth = 64;

 protected:
  void AdoptChild(std::unique_ptr<TOrvObject> child);
  // DrawSelf when the object is in time, its visible side is not hidden and no ancestor hides its
  // children; the root always draws itself (it keeps its own time rule).
  void DrawSelfIfVisible(TDeviceDrawer& drawer);

 private:
  void CollectKeyTimes(std::vector<double>& times) const;
  void ResetMeasure();
  void MeasureSubtree();
  void FinishMeasure();

  std::vector<std::unique_ptr<TOrvObject>> m_children;
  TWideString m_name;
  TWideString m_guid;
  bool m_transparentForClick = false;
  TWideString m_action;
  double m_deltaTime1 = 0;
  double m_deltaTime2 = 0;
  TOrvShadowParams m_shadow;
  // Pre-measure: largest edge lengths along x and y, nearest depth.
  double m_measureX = 0;
  double m_measureY = 0;
  double m_measureDepth = 1000000;
  TTurn m_turn;
  double m_effectiveScaleX = 0;
  double m_effectiveScaleY = 0;
  float m_largestWidth = 0;
  float m_largestHeight = 0;
  bool m_hideFront = false;
  bool m_hideBack = false;
  bool m_childrenInvisible = false;
  TPlacementMatrix m_composed;
  TOrvObject* m_parent = nullptr;
  TPointF m_cornerOffset;
  bool m_inTime = false;
  float m_drawnOpacity = 0;
  TFrame3D m_frame;
  bool m_pressed = false;
  bool m_frameInvertible = false;
  std::int32_t m_collectionNumber = 0;
  double m_eyeDistance = 0;
  bool m_hiddenWithAncestor = false;
  TFitMode m_fitMode = TFitMode::PlaceInto;
  std::uint8_t m_positionMode = 1;
  std::uint8_t m_centreMode = 1;
  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
};

// What the root of a tree answers for the whole tree: the timing (OriginTime stays abstract), the
// slide opacity, the eye point, the depth factor of all frame axes, the drawing order and the depth
// list. A root is its own parent frame (the screen origin with unit axes) and its own parent size,
// and is never hit.
class TOrvTreeRoot : public TOrvObject {
 public:
  ORV_CLASS_NAME(TOrvTreeRoot)
  TOrvTreeRoot() : TOrvObject(nullptr, {}) {}

  double OriginTime(int index) const override = 0;
  TSize GetParentSize() const override;
  TFrame3D GetParentFrame() const override;
  std::optional<TPointF> HitTestPoint(double sx, double sy) override;
  TOrvSlideHost* GetHost() const override { return m_host; }
  TOrvTreeRoot& GetSlide() const override { return const_cast<TOrvTreeRoot&>(*this); }
  TOrvTreeRoot* AsTreeRoot() override { return this; }
  // Percent; every object's effective opacity is scaled by it.
  virtual float SlideOpacity() const { return 100; }

  // The eye point in world coordinates; its z must be negative.
  const TVector3F& EyePoint() const { return m_eye; }
  void SetEyePoint(const TVector3F& eye) { m_eye = eye; }
  float DepthFactor() const { return m_depthFactor; }
  void SetDepthFactor(float factor) { m_depthFactor = factor; }
  // 0 tree order, 1 depth sorting, 2 depth sorting drawn in three stereo passes.
  std::uint8_t ZSort() const { return m_zSort; }
  void SetZSort(std::uint8_t zSort) { m_zSort = zSort; }
  TPointF ScreenOrigin() const { return m_screenOrigin; }
  void SetScreenOrigin(TPointF origin) { m_screenOrigin = origin; }
  void SetHost(TOrvSlideHost* host) { m_host = host; }
  // Set while the pre-measure evaluates the tree at its key times.
  bool Measuring() const { return m_measuring; }
  void SetMeasuring(bool measuring) { m_measuring = measuring; }
  // The depth-sorted objects of the last Draw, in drawing order (not owned).
  std::vector<TOrvObject*>& DepthList() { return m_depthList; }

 private:
  TOrvSlideHost* m_host = nullptr;
  std::vector<TOrvObject*> m_depthList;
  TVector3F m_eye{0, 0, -1};
  float m_depthFactor = 1;
  std::uint8_t m_zSort = 0;
  bool m_measuring = false;
  TPointF m_screenOrigin;
};

}  // namespace orv
