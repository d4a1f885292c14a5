#include "model/OrvObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "model/OrvObjectTestUtil.h"

namespace orv {
namespace {

using test::FindByName;
using test::LoadDocument;
using test::TProbe;
using test::TProbeFactory;
using test::TRecordingDrawer;
using test::TTestSlide;

// Adds a probe of natural size (fit mode None) whose current values are set by `values`.
TProbe& AddProbe(TOrvObject& parent, const char16_t* name, std::int32_t w, std::int32_t h,
                 const std::function<void(TKeyValues&)>& values = {},
                 TOrvObjectKind kind = TOrvObjectKind::Object) {
  TProbe& probe = TOrvObject::Create<TProbe>(parent, u"", kind);
  probe.SetName(name);
  probe.SetSize(w, h);
  probe.SetModes(TFitMode::None, 1, 1);
  if (values) values(probe.KeyPoints().Staging());
  return probe;
}

// The drawing-order lines of a recording: objects drawing themselves, clears and passes.
std::vector<std::string> DrawOrder(const TRecordingDrawer& drawer) {
  std::vector<std::string> lines;
  for (const std::string& line : drawer.Calls) {
    if (line.starts_with("Self") || line.starts_with("ClearAll") ||
        line.starts_with("SetDepthPass")) {
      lines.push_back(line);
    }
  }
  return lines;
}

std::vector<std::string> Draw(TTestSlide& slide) {
  TRecordingDrawer drawer;
  drawer.DrawItem(slide);
  return DrawOrder(drawer);
}

// ---- Reading ----

// Every object reads its keys with their defaults (case ignored in choices, the shadow switched on
// by default only for the text kind); key points become key points, unknown classes vanish with
// everything inside them.
TEST(OrvObject, ReadsKeysWithDefaults) {
  TProbeFactory factory;
  const auto document = LoadDocument(
      "[slide]\n"
      "object a: Probe\n"
      "  FitMode=cover\n"
      "  PosMode=ABSOLUTE\n"
      "  CenterMode=absolute\n"
      "  DeltaTime1=100\n"
      "  DeltaTime2=200.5\n"
      "  TranspForClick=1\n"
      "  PerspectiveCorrection=1\n"
      "  ShadowEnable=1\n"
      "  ShadowSize=8\n"
      "  ShadowColor=10,20,30\n"
      "  ShadowOpacity=40\n"
      "  ShadowDistance=3\n"
      "  ShadowAngle=90\n"
      "  ShadowSpreadIndex=2\n"
      "  3DShadow=1\n"
      "  HideMode=3\n"
      "  ChildInvis=1\n"
      "  Action=GotoSlide(2)\n"
      "  object k: KeyPoint\n"
      "    Time=500\n"
      "    Opacity=50\n"
      "    Position=10,-20\n"
      "  end\n"
      "  object junk: Sparkle\n"
      "    object hidden: Probe\n"
      "    end\n"
      "  end\n"
      "end\n"
      "object b: Probe\n"
      "  FitMode=Stretch\n"
      "  HideMode=x\n"
      "end\n"
      "object t: Text\n"
      "end\n"
      "object u: Text\n"
      "  ShadowEnable=0\n"
      "end\n");
  auto slide = TOrvObject::CreateRoot<TTestSlide>();
  slide->ReadChildren(*document->FindSection(u"slide"));
  ASSERT_EQ(slide->ChildCount(), 4u);

  const TOrvObject& a = slide->Child(0);
  EXPECT_EQ(a.Name(), u"a");
  EXPECT_EQ(a.FitMode(), TFitMode::Cover);
  EXPECT_EQ(a.PositionMode(), 0);
  EXPECT_EQ(a.CentreMode(), 0);
  EXPECT_EQ(a.DeltaTime1(), 100);
  EXPECT_EQ(a.DeltaTime2(), 200.5);
  EXPECT_TRUE(a.TransparentForClick());
  EXPECT_TRUE(a.KeyPoints().PerspectiveCorrection());
  EXPECT_TRUE(a.Shadow().Enabled);
  EXPECT_EQ(a.Shadow().Size, 8);
  EXPECT_EQ(a.Shadow().Color, 0x000A141Eu);
  EXPECT_EQ(a.Shadow().Opacity, 40);
  EXPECT_EQ(a.Shadow().Distance, 3);
  EXPECT_EQ(a.Shadow().AngleDegrees, 90);
  EXPECT_EQ(a.Shadow().SpreadIndex, 2);
  EXPECT_TRUE(a.Shadow().Shadow3D);
  EXPECT_TRUE(a.HideFront());
  EXPECT_TRUE(a.HideBack());
  EXPECT_TRUE(a.ChildrenInvisible());
  EXPECT_EQ(a.Action(), u"GotoSlide(2)");
  EXPECT_EQ(a.ChildCount(), 0u);
  ASSERT_EQ(a.KeyPoints().Count(), 1u);
  EXPECT_EQ(a.KeyPoints().Point(0).Time(), 500);
  EXPECT_EQ(a.KeyPoints().Point(0).Values().opacity, 50);
  EXPECT_EQ(a.KeyPoints().Point(0).Values().positionY, -20);
  EXPECT_NE(a.KeyPoints().FindSpeed(TSpeedKind::Pan), nullptr);

  const TOrvObject& b = slide->Child(1);
  EXPECT_EQ(b.FitMode(), TFitMode::PlaceInto);
  EXPECT_EQ(b.PositionMode(), 1);
  EXPECT_EQ(b.CentreMode(), 1);
  EXPECT_EQ(b.DeltaTime1(), 0);
  EXPECT_FALSE(b.TransparentForClick());
  EXPECT_FALSE(b.Shadow().Enabled);
  EXPECT_EQ(b.Shadow().Size, 16);
  EXPECT_EQ(b.Shadow().Color, 0u);
  EXPECT_EQ(b.Shadow().Opacity, 59);
  EXPECT_EQ(b.Shadow().Distance, 1.5f);
  EXPECT_EQ(b.Shadow().AngleDegrees, 45);
  EXPECT_FALSE(b.HideFront() || b.HideBack() || b.ChildrenInvisible());
  EXPECT_TRUE(b.Action().empty());
  // No GUID in the line: a new one in registry form.
  EXPECT_EQ(b.Guid().size(), 38u);
  EXPECT_EQ(b.Guid().front(), u'{');

  EXPECT_TRUE(slide->Child(2).Shadow().Enabled);
  EXPECT_FALSE(slide->Child(3).Shadow().Enabled);
}

// Re-reading a tree keeps the objects whose GUID reappears (with everything they hold), puts the
// children in line order, replaces their key points, makes new objects for new lines and destroys
// the objects whose lines went.
TEST(OrvObject, RereadKeepsIdentityByGuid) {
  TProbeFactory factory;
  const auto first = LoadDocument(
      "[slide]\n"
      "object A: Probe\n  GUID={A}\n  object k: KeyPoint\n  end\nend\n"
      "object B: Probe\n  GUID={B}\nend\n"
      "object C: Probe\n  GUID={C}\n  object C1: Probe\n    GUID={C1}\n  end\nend\n");
  const auto second = LoadDocument(
      "[slide]\n"
      "object C: Probe\n  GUID={C}\n  object C1: Probe\n    GUID={C1}\n  end\nend\n"
      "object A2: Probe\n  GUID={A}\n"
      "  object k: KeyPoint\n    Time=10\n  end\n"
      "  object k: KeyPoint\n    Time=20\n  end\nend\n"
      "object D: Probe\nend\n"
      "object E: Probe\n  GUID={B2}\nend\n");
  auto slide = TOrvObject::CreateRoot<TTestSlide>();
  slide->ReadChildren(*first->FindSection(u"slide"));
  ASSERT_EQ(slide->ChildCount(), 3u);
  TOrvObject* a = &slide->Child(0);
  TOrvObject* c = &slide->Child(2);
  TOrvObject* c1 = &c->Child(0);

  const int destroyedBefore = TProbe::destroyed;
  slide->ReadChildren(*second->FindSection(u"slide"));
  EXPECT_EQ(TProbe::destroyed - destroyedBefore, 1);  // B only
  ASSERT_EQ(slide->ChildCount(), 4u);
  EXPECT_EQ(&slide->Child(0), c);
  EXPECT_EQ(&c->Child(0), c1);
  EXPECT_EQ(&slide->Child(1), a);
  EXPECT_EQ(a->Name(), u"A2");
  EXPECT_EQ(a->Parent(), slide.get());
  ASSERT_EQ(a->KeyPoints().Count(), 2u);
  EXPECT_EQ(a->KeyPoints().Point(0).Time(), 10);
  EXPECT_EQ(slide->Child(2).Name(), u"D");
  EXPECT_EQ(slide->Child(3).Name(), u"E");
  EXPECT_EQ(slide->Child(3).Guid(), u"{B2}");
  EXPECT_EQ(a->ChildIndex(), 1);
}

// A crafted project nesting objects far deeper than any show is read only down to the depth cap,
// and the tree evaluates, draws and goes away without exhausting the stack.
TEST(OrvObject, DeepNestingIsCapped) {
  TProbeFactory factory;
  std::string text = "[slide]\n";
  constexpr int kLevels = 5000;
  for (int i = 0; i < kLevels; ++i) text += "object n: Probe\n  Size=10,10\n";
  for (int i = 0; i < kLevels; ++i) text += "end\n";
  const auto document = LoadDocument(text);
  auto slide = TOrvObject::CreateRoot<TTestSlide>();
  slide->ReadChildren(*document->FindSection(u"slide"));
  int depth = 0;
  for (TOrvObject* o = slide.get(); o->ChildCount() > 0; o = &o->Child(0)) ++depth;
  EXPECT_EQ(depth, TOrvObject::kMaxTreeDepth);
  slide->EvaluateAndTransform(true, 100);
  slide->SetZSort(1);
  EXPECT_EQ(Draw(*slide).size(), static_cast<size_t>(TOrvObject::kMaxTreeDepth) + 1);
}

// ---- Placement ----

struct TPlacementCase {
  const char* name;
  std::uint8_t positionMode;
  float x, y;
  std::uint8_t centreMode;
  float centreX, centreY;
  float depth;
  TVector3F topLeft;
  TVector3F bottomRight;
};

// Percent positions reach the parent's edges at +-100 from its anchor, percent centres put the
// anchor on the object's middle (0) or edges (+-100); absolute values are pixels. Depth is in
// two-hundredths of the parent's height.
TEST(OrvObject, PositionsAndCentres) {
  const TPlacementCase cases[] = {
      {"middle on the parent's corner", 1, 100, 100, 1, 0, 0, 0, {750, 575, 0}, {850, 625, 0}},
      {"own corner on the parent's corner",
       1,
       100,
       100,
       1,
       100,
       100,
       0,
       {700, 550, 0},
       {800, 600, 0}},
      {"top-left corners together", 1, -100, -100, 1, -100, -100, 0, {0, 0, 0}, {100, 50, 0}},
      {"absolute position", 0, 30, -20, 1, 0, 0, 0, {380, 255, 0}, {480, 305, 0}},
      {"absolute centre", 1, 0, 0, 0, 10, 5, 0, {390, 295, 0}, {490, 345, 0}},
      {"depth", 1, 0, 0, 1, 0, 0, 100, {350, 275, 300}, {450, 325, 300}},
  };
  for (const TPlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto slide = TOrvObject::CreateRoot<TTestSlide>();
    TProbe& probe = AddProbe(*slide, u"p", 100, 50, [&](TKeyValues& v) {
      v.positionX = c.x, v.positionY = c.y, v.centreX = c.centreX, v.centreY = c.centreY;
      v.depth = c.depth;
    });
    probe.SetModes(TFitMode::None, c.positionMode, c.centreMode);
    slide->UpdateTransform(true);
    const auto corners = probe.GetCorners();
    EXPECT_EQ(corners[0], c.topLeft);
    EXPECT_EQ(corners[2], c.bottomRight);
    EXPECT_EQ(corners[1], (TVector3F{c.bottomRight.X, c.topLeft.Y, c.topLeft.Z}));
  }
}

// Fit factors scale the object into its parent; a child's matrix composes with its parent's, so a
// grandchild is placed in its parent's scaled pixels.
TEST(OrvObject, FitAndComposition) {
  auto slide = TOrvObject::CreateRoot<TTestSlide>();
  slide->SetSize(800, 800);
  TProbe& placed = AddProbe(*slide, u"placed", 400, 300);
  placed.SetModes(TFitMode::PlaceInto, 1, 1);
  TProbe& covered = AddProbe(*slide, u"covered", 400, 300);
  covered.SetModes(TFitMode::Cover, 1, 1);
  TProbe& inner = AddProbe(placed, u"inner", 10, 10, [](TKeyValues& v) { v.positionX = 100; });
  slide->UpdateTransform(true);
  EXPECT_DOUBLE_EQ(placed.EffectiveScaleX(), 2);
  EXPECT_DOUBLE_EQ(placed.EffectiveScaleY(), 2);
  EXPECT_NEAR(covered.EffectiveScaleX(), 2.6667, 1e-4);
  EXPECT_EQ(placed.Frame().U, (TVector3F{2, 0, 0}));
  // 100 % of the parent's 400 pixels from its anchor, each worth 2 screen pixels.
  EXPECT_EQ(inner.Frame().Origin, (TVector3F{800, 300, 0}));
  EXPECT_EQ(inner.Frame().U, (TVector3F{2, 0, 0}));
}

// The slide's depth factor scales the z component of every axis, and so the depth of everything
// placed along them, positions in the parent included.
TEST(OrvObject, DepthFactorScalesAxisDepth) {
  for (const float factor : {1.0f, 2.0f}) {
    SCOPED_TRACE(factor);
    auto slide = TOrvObject::CreateRoot<TTestSlide>();
    slide->SetDepthFactor(factor);
    TProbe& turned = AddProbe(*slide, u"turned", 100, 100, [](TKeyValues& v) {
      v.angleY = DegreesToRadians(30);
      v.depth = 10;
    });
    slide->UpdateTransform(true);
    EXPECT_NEAR(turned.Frame().U.Z, 0.5 * factor, 1e-6);
    EXPECT_NEAR(turned.Frame().W.Z, std::sqrt(3.0) / 2 * factor, 1e-6);
    EXPECT_NEAR(turned.Frame().U.X, std::sqrt(3.0) / 2, 1e-6);
    // 10 two-hundredths of the slide's 600 pixels along the slide's depth axis.
    EXPECT_FLOAT_EQ(turned.Frame().Origin.Z, 30 * factor);
  }
}

// An object with no size fits with factor 0 in both fit modes: its frame is degenerate, never
// hit, and nothing in its placement is not finite.
TEST(OrvObject, ZeroSizeFitsNothing) {
  for (const TFitMode mode : {TFitMode::PlaceInto, TFitMode::Cover}) {
    SCOPED_TRACE(int(mode));
    auto slide = TOrvObject::CreateRoot<TTestSlide>();
    TProbe& empty = AddProbe(*slide, u"empty", 0, 0);
    empty.SetModes(mode, 1, 1);
    slide->EvaluateAndTransform(true, 0);
    EXPECT_EQ(empty.EffectiveScaleX(), 0);
    EXPECT_FALSE(empty.FrameInvertible());
    EXPECT_FALSE(slide->FindHit(400, 300));
  }
}

// Corners on the screen plane project onto themselves; corners behind it shrink toward the eye.
TEST(OrvObject, ProjectedCorners) {
  auto slide = TOrvObject::CreateRoot<TTestSlide>();
  TProbe& flat = AddProbe(*slide, u"flat", 100, 50, [](TKeyValues& v) { v.positionX = 20; });
  TProbe& deep = AddProbe(*slide, u"deep", 100, 50, [](TKeyValues& v) { v.depth = 200; });
  slide->UpdateTransform(true);
  const auto corners = flat.GetCorners();
  const auto projected = flat.ProjectCorners();
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(projected[i].X, corners[i].X);
    EXPECT_FLOAT_EQ(projected[i].Y, corners[i].Y);
  }
  // 600 behind the screen with the eye 600 in front: half size.
  const auto halved = deep.ProjectCorners();
  EXPECT_FLOAT_EQ(halved[2].X - halved[0].X, 50);
  EXPECT_FLOAT_EQ(halved[2].Y - halved[0].Y, 25);
  // A margin pushes the corners outward along the axes.
  const auto grown = flat.GetCorners(3);
  EXPECT_FLOAT_EQ(grown[0].X, corners[0].X - 3);
  EXPECT_FLOAT_EQ(grown[2].Y, corners[2].Y + 3);
}

// ---- Visibility and time ----

// Turned by 180 degrees about y the viewer sees the back: HideMode 1 hides it, 2 does not;
// unturned it is the other way round; 3 hides both sides.
TEST(OrvObject, SideVisibilityByHideMode) {
  struct TCase {
    float angleYDegrees;
    int hideMode;
    bool visible;
  };
  const TCase cases[] = {{0, 0, true},     {0, 1, true},     {0, 2, false},  {0, 3, false},
                         {180, 0, true},   {180, 1, false},  {180, 2, true}, {180, 3, false},
                         {-180, 1, false}, {90.5f, 1, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.angleYDegrees) + " mode " + std::to_string(c.hideMode));
    auto slide = TOrvObject::CreateRoot<TTestSlide>();
    TProbe& probe = AddProbe(*slide, u"p", 100, 100,
                             [&](TKeyValues& v) { v.angleY = DegreesToRadians(c.angleYDegrees); });
    probe.SetHideMode(c.hideMode);
    slide->EvaluateAndTransform(true, 500);
    EXPECT_EQ(probe.SideVisible(), c.visible);
    const auto order = Draw(*slide);
    EXPECT_EQ(std::find(order.begin(), order.end(), "Self p") != order.end(), c.visible);
  }
}

// A hidden side hides the children too only with ChildInvis; an object outside its time window
// is not drawn but its children, with their own windows, are.
TEST(OrvObject, ChildrenOfHiddenObjects) {
  for (const bool childInvisible : {false, true}) {
    SCOPED_TRACE(childInvisible);
    auto slide = TOrvObject::CreateRoot<TTestSlide>();
    TProbe& parent = AddProbe(*slide, u"parent", 100, 100,
                              [](TKeyValues& v) { v.angleY = std::numbers::pi_v<float>; });
    parent.SetHideMode(1);
    parent.SetChildrenInvisible(childInvisible);
    AddProbe(parent, u"child", 10, 10);
    slide->EvaluateAndTransform(true, 500);
    const auto order = Draw(*slide);
    const std::vector<std::string> expected =
        childInvisible ? std::vector<std::string>{"Self slide"}
                       : std::vector<std::string>{"Self slide", "Self child"};
    EXPECT_EQ(order, expected);
  }
}

// The time window runs from slide start + DeltaTime1 to slide end (with the next transition)
// - DeltaTime2, both bounds included; entering or leaving it marks the object changed.
TEST(OrvObject, TimeWindowBoundsIncluded) {
  TProbeFactory factory;
  const auto document = LoadDocument(
      "[slide]\nobject p: Probe\n  Size=10,10\n  DeltaTime1=100\n  DeltaTime2=200\nend\n");
  auto slide = TOrvObject::CreateRoot<TTestSlide>();
  slide->start = 1000, slide->end = 5000, slide->next = 500;
  slide->ReadChildren(*document->FindSection(u"slide"));
  TOrvObject& probe = slide->Child(0);
  const std::pair<double, bool> cases[] = {{1099.9, false}, {1100, true},    {3000, true},
                                           {5300, true},    {5300.1, false}, {900, false}};
  for (const auto& [time, inTime] : cases) {
    SCOPED_TRACE(time);
    const bool before = probe.InTime();
    probe.SetChangedSecond(false);
    EXPECT_EQ(probe.EvaluateAt(false, time), inTime);
    EXPECT_EQ(probe.InTime(), inTime);
    EXPECT_EQ(probe.ChangedSecond(), before != inTime);
  }
}

// ---- Drawing order ----

struct TDepthScene {
  std::unique_ptr<TTestSlide> slide = TOrvObject::CreateRoot<TTestSlide>();

  // Tree: nearB, nearA (an image) with sticker (flat, drawn with its parent) and tilted, far.
  // nearA, nearB and tilted are equally far from the eye; far lies behind the screen.
  TDepthScene() {
    AddProbe(*slide, u"nearB", 50, 50, [](TKeyValues& v) { v.positionX = 25; });
    TProbe& nearA = AddProbe(
        *slide, u"nearA", 50, 50, [](TKeyValues& v) { v.positionX = -25; }, TOrvObjectKind::Image);
    AddProbe(nearA, u"sticker", 10, 10);
    AddProbe(nearA, u"tilted", 10, 10, [](TKeyValues& v) { v.angleY = DegreesToRadians(30); });
    AddProbe(*slide, u"far", 50, 50, [](TKeyValues& v) { v.depth = 100; });
    slide->EvaluateAndTransform(true, 500);
  }
};

// ZSort 0 draws in tree order; 1 draws depth-sorted objects farthest first, equal distances in
// tree order, each followed by the children drawn with it; 2 draws the sorted list in three
// stereo passes after clearing to transparent grey.
TEST(OrvObject, DrawingOrder) {
  const std::vector<std::string> sorted = {"Self far", "Self nearB", "Self nearA", "Self sticker",
                                           "Self tilted"};
  {
    SCOPED_TRACE("ZSort 0");
    TDepthScene scene;
    EXPECT_EQ(Draw(*scene.slide),
              (std::vector<std::string>{"Self slide", "Self nearB", "Self nearA", "Self sticker",
                                        "Self tilted", "Self far"}));
  }
  {
    SCOPED_TRACE("ZSort 1");
    TDepthScene scene;
    scene.slide->SetZSort(1);
    std::vector<std::string> expected = {"Self slide"};
    expected.insert(expected.end(), sorted.begin(), sorted.end());
    EXPECT_EQ(Draw(*scene.slide), expected);
    ASSERT_EQ(scene.slide->DepthList().size(), 4u);
    EXPECT_EQ(scene.slide->DepthList()[0]->Name(), u"far");
  }
  {
    SCOPED_TRACE("ZSort 2");
    TDepthScene scene;
    scene.slide->SetZSort(2);
    std::vector<std::string> expected = {"ClearAll 00808080", "Self slide"};
    for (int pass = 1; pass <= 3; ++pass) {
      expected.push_back("SetDepthPass " + std::to_string(pass));
      expected.insert(expected.end(), sorted.begin(), sorted.end());
    }
    expected.push_back("SetDepthPass 0");
    EXPECT_EQ(Draw(*scene.slide), expected);
  }
}

// An object is drawn with its parent only when it is flat (no turn about x or y, no depth) under
// a parent that is neither the slide nor a viewport (by exact kind).
TEST(OrvObject, IsDepthSorted) {
  struct TCase {
    const char* name;
    TOrvObjectKind parentKind;
    bool underSlide;
    float angleX, depth;
    bool sorted;
  };
  const TCase cases[] = {
      {"flat under an image", TOrvObjectKind::Image, false, 0, 0, false},
      {"flat under a plain object", TOrvObjectKind::Object, false, 0, 0, false},
      {"flat under a viewport", TOrvObjectKind::ViewPort, false, 0, 0, true},
      {"flat under the slide", TOrvObjectKind::Object, true, 0, 0, true},
      {"turned about x", TOrvObjectKind::Image, false, 0.1f, 0, true},
      {"with depth", TOrvObjectKind::Image, false, 0, -1, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto slide = TOrvObject::CreateRoot<TTestSlide>();
    TOrvObject& parent = c.underSlide ? static_cast<TOrvObject&>(*slide)
                                      : AddProbe(*slide, u"parent", 10, 10, {}, c.parentKind);
    TProbe& child = AddProbe(parent, u"child", 10, 10,
                             [&](TKeyValues& v) { v.angleX = c.angleX, v.depth = c.depth; });
    EXPECT_EQ(child.IsDepthSorted(), c.sorted);
  }
}

// ---- Hit testing ----

struct THitScene {
  std::unique_ptr<TTestSlide> slide = TOrvObject::CreateRoot<TTestSlide>();
  TProbe* back;
  TProbe* front;

  // back spans 300..500 x 200..400, front 400..600 x 200..400 (drawn later), and front's child
  // inner 475..525 x 275..325. Evaluated after the slide's end: nothing is in time.
  THitScene() {
    back = &AddProbe(*slide, u"back", 200, 200);
    front = &AddProbe(*slide, u"front", 200, 200, [](TKeyValues& v) { v.positionX = 25; });
    AddProbe(*front, u"inner", 50, 50);
    slide->EvaluateAndTransform(true, 20000);
  }
};

// Children are asked last to first (each child's own children first), bounds are inclusive, the
// time window does not matter, and the click filter skips click-transparent objects.
TEST(OrvObject, HitTesting) {
  struct TCase {
    double x, y;
    bool frontTransparent;
    const char16_t* expected;  // null: nothing hit
    TPointF local;
  };
  const TCase cases[] = {
      {450, 300, false, u"front", {-50, 0}},   {500, 300, false, u"inner", {0, 0}},
      {350, 300, false, u"back", {-50, 0}},    {300, 200, false, u"back", {-100, -100}},
      {600, 400, false, u"front", {100, 100}}, {299, 200, false, nullptr, {}},
      {600.5, 300, false, nullptr, {}},        {450, 300, true, u"back", {50, 0}},
      {500, 300, true, u"inner", {0, 0}},      {550, 300, true, nullptr, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) +
                 (c.frontTransparent ? " transparent" : ""));
    THitScene scene;
    ASSERT_FALSE(scene.front->InTime());
    scene.front->SetTransparentForClick(c.frontTransparent);
    const auto hit = scene.slide->FindHit(c.x, c.y, ClickableObjectFilter);
    if (c.expected == nullptr) {
      EXPECT_FALSE(hit);
      continue;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Object->Name(), c.expected);
    EXPECT_FLOAT_EQ(hit->Local.X, c.local.X);
    EXPECT_FLOAT_EQ(hit->Local.Y, c.local.Y);
  }
}

// Without the subtree flag only the object itself is tested.
TEST(OrvObject, HitTestAtOneObject) {
  THitScene scene;
  EXPECT_FALSE(scene.slide->HitTestAt(450, 300, false));
  const auto hit = scene.front->HitTestAt(500, 300, false);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->Object, scene.front);
  EXPECT_EQ(scene.front->HitTestAt(500, 300, true)->Object->Name(), u"inner");
}

// A plane turned about y is hit through the ray's meeting point with it, not its flat outline.
TEST(OrvObject, HitTestingTurnedPlane) {
  auto slide = TOrvObject::CreateRoot<TTestSlide>();
  // Turned 60 degrees about y, the object's local x runs half along the screen and half in depth.
  TProbe& turned =
      AddProbe(*slide, u"turned", 200, 100, [](TKeyValues& v) { v.angleY = DegreesToRadians(60); });
  slide->EvaluateAndTransform(true, 0);
  // A local point projected onto the screen is found again where it was.
  const TPointF screen = ProjectPoint(turned.Frame().Map(60, -20), slide->EyePoint());
  const auto hit = slide->FindHit(screen.X, screen.Y);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->Local.X, 60, 1e-3);
  EXPECT_NEAR(hit->Local.Y, -20, 1e-3);
  const auto corners = turned.ProjectCorners();
  EXPECT_FALSE(slide->FindHit(corners[1].X + 1, 300));
}

// ---- Opacity, changes, measure ----

// The effective opacity is the slide's opacity times the object's, in percent; drawing stores it.
TEST(OrvObject, EffectiveOpacity) {
  auto slide = TOrvObject::CreateRoot<TTestSlide>();
  slide->slideOpacity = 50;
  TProbe& probe = AddProbe(*slide, u"p", 10, 10, [](TKeyValues& v) { v.opacity = 80; });
  EXPECT_FLOAT_EQ(probe.GetOpacity(), 40);
  slide->EvaluateAndTransform(true, 0);
  Draw(*slide);
  EXPECT_FLOAT_EQ(probe.DrawnOpacity(), 40);
}

// Drawing clears the changed flags; a move marks the object and so the tree changed, and a
// changed key point shows through KeyPointsChanged until the next draw.
TEST(OrvObject, ChangedFlags) {
  auto slide = TOrvObject::CreateRoot<TTestSlide>();
  TProbe& probe = AddProbe(*slide, u"p", 10, 10);
  slide->EvaluateAndTransform(true, 0);
  EXPECT_TRUE(slide->IsChanged());
  Draw(*slide);
  EXPECT_FALSE(slide->IsChanged());
  slide->EvaluateAndTransform(true, 0);
  EXPECT_FALSE(slide->IsChanged());
  probe.KeyPoints().Staging().positionX = 10;
  slide->UpdateTransform(true);
  EXPECT_TRUE(probe.ChangedSecond());
  EXPECT_TRUE(slide->IsChanged());

  EXPECT_FALSE(slide->KeyPointsChanged());
  TKeyPoint& point = probe.KeyPoints().AddKeyPoint(TKeyOrigin::SlideBegin, 0);
  point.SetOpacity(point.Values().opacity - 10);
  EXPECT_TRUE(slide->KeyPointsChanged());
  Draw(*slide);
  EXPECT_FALSE(slide->KeyPointsChanged());
  EXPECT_FALSE(slide->IsChanged());
}

// The pre-measure finds the largest on-screen size over the key times, enlarged for objects that
// come nearer the eye, and leaves the tree evaluated at the time it had.
TEST(OrvObject, PreMeasure) {
  auto slide = TOrvObject::CreateRoot<TTestSlide>();
  TProbe& growing = AddProbe(*slide, u"growing", 100, 50);
  TKeyValues& staging = growing.KeyPoints().Staging();
  growing.KeyPoints().AddKeyPoint(TKeyOrigin::SlideBegin, 0);
  staging.scaleX = staging.scaleY = 300;
  growing.KeyPoints().AddKeyPoint(TKeyOrigin::SlideBegin, 1000);
  // Half-way to the eye (z = -300 with the eye at -600): seen twice as large.
  TProbe& near = AddProbe(*slide, u"near", 100, 50);
  near.KeyPoints().Staging().depth = -100;
  near.KeyPoints().AddKeyPoint(TKeyOrigin::SlideBegin, 500);

  slide->EvaluateAndTransform(true, 0);
  slide->PreMeasure();
  EXPECT_FLOAT_EQ(growing.LargestWidth(), 300);
  EXPECT_FLOAT_EQ(growing.LargestHeight(), 150);
  EXPECT_FLOAT_EQ(near.LargestWidth(), 200);
  EXPECT_FLOAT_EQ(near.LargestHeight(), 100);
  EXPECT_FLOAT_EQ(slide->LargestWidth(), 800);
  EXPECT_FALSE(slide->Measuring());
  EXPECT_EQ(growing.KeyPoints().ScaleX(), 100);
  EXPECT_EQ(slide->KeyPoints().LastTime(), 0);
}

}  // namespace
}  // namespace orv
