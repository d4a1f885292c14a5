#include "render/GdiEngine/AffinnDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "graphics/SysBitmap.h"
#include "render/GdiEngine/EffectGenerator.h"
#include "render/GdiEngine/GdiEffSurface.h"
#include "render/GdiEngine/RenderTestUtil.h"
#include "render/OrvFilter.h"

namespace orv {
namespace {

using test::MakePicture;
using test::SolidPicture;
using test::TDrawerRig;
using test::TFuncItem;
using test::V;

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", value);
  return text;
}

// The item of a whole frame, as the composition hands it to a drawer.
class TTestRoot : public TDrawItem, public TFrameRoot {
 public:
  TTestRoot(std::vector<TDrawItem*> children, TFilterParams* params, bool noEffect,
            TDrawColor background)
      : m_children(std::move(children)),
        m_params(params),
        m_noEffect(noEffect),
        m_background(background) {}
  void Draw(TDeviceDrawer&) override { ADD_FAILURE() << "the software drawer draws roots itself"; }
  const TFrameRoot* AsFrameRoot() const override { return this; }
  std::span<TDrawItem* const> RootChildren() const override { return m_children; }
  TFilterParams* RootTransition() const override { return m_params; }
  bool RootNoEffect() const override { return m_noEffect; }
  TDrawColor RootBackground() const override { return m_background; }

 private:
  std::vector<TDrawItem*> m_children;
  TFilterParams* m_params;
  bool m_noEffect;
  TDrawColor m_background;
};

// One frame of a root with these children.
void DrawRoot(TDeviceDrawer& drawer, std::vector<TDrawItem*> children, TFilterParams* params,
              bool noEffect = false, TDrawColor background = 0) {
  TTestRoot root(std::move(children), params, noEffect, background);
  drawer.DrawItem(root);
}

uint32_t SurfacePixel(const TGdiEffSurface& surface, int32_t x, int32_t y) {
  return surface.View().Row(y)[x] & 0xFFFFFFu;
}

// What the recording effects saw.
struct TEffectLog {
  struct TCreation {
    int32_t EffectClass;
    char Variant;
    int32_t Feather;
  };
  struct TStep {
    double Step;
    // The effect's inputs: their Changed flags and a pixel of each.
    bool FirstChanged, SecondChanged;
    uint32_t First, Second;
  };
  std::vector<TCreation> Creations;
  std::vector<TStep> Steps;
};

// Records each step and paints its output yellow without marking cells, so that what Present
// copies shows whether it followed the cells or took the whole surface.
class TRecordingEffect : public TGdiEffect {
 public:
  explicit TRecordingEffect(TEffectLog& log) : m_log(log) {}
  void Advance(double step) override {
    m_log.Steps.push_back({step, FirstInput()->Changed(), SecondInput()->Changed(),
                           SurfacePixel(*FirstInput(), 1, 1), SurfacePixel(*SecondInput(), 1, 1)});
    affinn::FillSolid(Output()->View(), 0, Output()->Width(), 0, Output()->Height(), 0xFFFF00);
  }

 private:
  TEffectLog& m_log;
};

// A creator of recording effects with bounds 0..100: swapped for variant "2", forward otherwise.
TGdiEffectCreator RecordingCreator(TEffectLog& log) {
  return [&log](TEffectGenerator& generator, int32_t effectClass, char variant, int32_t feather) {
    log.Creations.push_back({effectClass, variant, feather});
    auto effect = std::make_unique<TRecordingEffect>(log);
    if (variant == '2')
      generator.BindSwapped(*effect, 0, 100);
    else
      generator.BindForward(*effect, 0, 100);
    return std::unique_ptr<TGdiEffect>(std::move(effect));
  };
}

// Opacity and blending of pictures: the item opacity is trunc(percent * 255 / 100) and each
// channel moves by floor(alpha * (src - old) / 256).
TEST(AffinnDrawer, OpacityAndBlendingTable) {
  struct TCase {
    const char* Name;
    uint32_t Below;   // opaque picture under the tested one
    uint32_t Colour;  // tested picture, 0xAARRGGBB (alpha 0xFF: a picture without alpha)
    float Opacity;
    uint32_t Expected;
  };
  const TCase cases[] = {
      {"50 % white over black", 0xFF000000, 0xFFFFFFFF, 50, 0x7E7E7E},
      {"opaque copy", 0xFF000000, 0xFF123456, 100, 0x123456},
      {"0 % draws nothing", 0xFF204060, 0xFFFFFFFF, 0, 0x204060},
      {"alpha 128 black over white floors", 0xFFFFFFFF, 0x80000000, 100, 0x7F7F7F},
      {"alpha 255 opaque item copies", 0xFF000000, 0xFEFFFFFF, 100, 0xFDFDFD},
      {"alpha 0 is skipped", 0xFF445566, 0x00FFFFFF, 100, 0x445566},
      {"alpha and opacity multiply", 0xFF000000, 0x80FFFFFF, 50, 0x3E3E3E},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDrawerRig rig(16, 16);
    auto below = SolidPicture(16, 16, c.Below);
    auto top = SolidPicture(16, 16, c.Colour);
    TImageDrawParams params;
    params.Filtering = TFiltering::Nearest;
    TImageDrawParams topParams = params;
    topParams.Opacity = c.Opacity;
    rig.Frame([&](TDeviceDrawer& d) {
      d.DrawImage(*below, V(0, 0), params, V(0, 1), V(1, 0), TPointF{});
      d.DrawImage(*top, V(0, 0), topParams, V(0, 1), V(1, 0), TPointF{});
    });
    EXPECT_EQ(Hex(rig.Pixel(8, 8)), Hex(c.Expected));
  }
}

// Each gradient direction goes from the first colour to the second along its direction; solid
// boxes paint the first colour, translucent ones blend.
TEST(AffinnDrawer, BoxGradientsAndOpacity) {
  struct TCase {
    uint8_t FillType;
    // Pixels expected nearest the first and the second colour.
    TPoint FirstEnd, SecondEnd;
  };
  // A 40 x 40 box at (4, 4): aspect 1.
  const TCase cases[] = {
      {0, {4, 4}, {43, 43}},  {1, {43, 4}, {4, 43}},  {2, {43, 43}, {4, 4}},
      {3, {4, 43}, {43, 4}},  {4, {20, 43}, {20, 4}}, {5, {20, 4}, {20, 43}},
      {6, {4, 20}, {43, 20}}, {7, {43, 20}, {4, 20}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("fill type " + std::to_string(c.FillType));
    TDrawerRig rig(48, 48);
    TBoxDrawParams box;
    box.FillType = c.FillType;
    box.FirstColor = 0xFF000000;
    box.SecondColor = 0xFFFFFFFF;
    rig.Frame([&](TDeviceDrawer& d) { d.DrawBox(V(4, 4), TPointF{}, box, V(0, 40), V(40, 0)); });
    const uint32_t first = rig.Pixel(c.FirstEnd.X, c.FirstEnd.Y) & 0xFF;
    const uint32_t second = rig.Pixel(c.SecondEnd.X, c.SecondEnd.Y) & 0xFF;
    EXPECT_LT(first, 16u);
    EXPECT_GT(second, 239u);
    const uint32_t middle =
        rig.Pixel((c.FirstEnd.X + c.SecondEnd.X) / 2, (c.FirstEnd.Y + c.SecondEnd.Y) / 2) & 0xFF;
    EXPECT_NEAR(double(middle), 128.0, 12.0);
    EXPECT_EQ(rig.Pixel(2, 2), 0u);  // outside the box
  }

  TDrawerRig rig(48, 48);
  TBoxDrawParams solid;
  solid.FirstColor = 0xFF336699;
  TBoxDrawParams translucent;
  translucent.FirstColor = 0xFFFFFFFF;
  translucent.Opacity = 50;
  TBoxDrawParams alphaBox;
  alphaBox.FirstColor = 0x80FFFFFF;
  rig.Frame([&](TDeviceDrawer& d) {
    d.DrawBox(V(0, 0), TPointF{}, solid, V(0, 16), V(16, 0));
    d.DrawBox(V(16, 0), TPointF{}, translucent, V(0, 16), V(16, 0));
    d.DrawBox(V(32, 0), TPointF{}, alphaBox, V(0, 16), V(16, 0));
  });
  EXPECT_EQ(Hex(rig.Pixel(8, 8)), "336699");
  // Translucent boxes blend with alpha * opacity / 256: (255 * 127) >> 8 = 126.
  EXPECT_EQ(Hex(rig.Pixel(24, 8)), "7D7D7D");
  EXPECT_EQ(Hex(rig.Pixel(40, 8)), "7F7F7F");
}

// With smoothing and smooth edges a picture at identity scale shows a one-pixel alpha ramp
// outside each edge, the left strip starting one pixel left of the first pixel centre.
TEST(AffinnDrawer, SmoothEdgesRampOverOnePixel) {
  TDrawerRig rig(32, 32);
  auto picture = SolidPicture(10, 10, 0xFFFFFFFF);
  TImageDrawParams params;
  params.SmoothEdges = true;
  params.Filtering = TFiltering::Bilinear;
  // Placed at 10.5, the picture's pixel centres fall on pixel edges (11 .. 20): the ramp from the
  // outer transparent line to the border pixel is sampled half-way at pixels 10 and 20.
  rig.Frame([&](TDeviceDrawer& d) {
    d.DrawImage(*picture, V(10.5f, 10.5f), params, V(0, 1), V(1, 0), TPointF{});
  });
  for (int32_t i = 11; i < 20; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rig.Pixel(i, 14) & 0xFF, 255u);  // inside: opaque white
    EXPECT_EQ(rig.Pixel(14, i) & 0xFF, 255u);
  }
  for (const TPoint p : {TPoint{10, 14}, TPoint{20, 14}, TPoint{14, 10}, TPoint{14, 20}}) {
    SCOPED_TRACE(std::to_string(p.X) + "," + std::to_string(p.Y));
    EXPECT_NEAR(double(rig.Pixel(p.X, p.Y) & 0xFF), 126.0, 4.0) << Hex(rig.Pixel(p.X, p.Y));
  }
  // (The top strip sits 0.99 of a pixel above the picture, so its half-way value is a little
  // lower.) The corners ramp in both directions.
  EXPECT_NEAR(double(rig.Pixel(10, 10) & 0xFF), 63.0, 3.0) << Hex(rig.Pixel(10, 10));
  for (const TPoint p : {TPoint{9, 14}, TPoint{21, 14}, TPoint{14, 9}, TPoint{14, 21}})
    EXPECT_EQ(rig.Pixel(p.X, p.Y), 0u);
}

// Changes that keep the place (tint colour, filtering, the blur switch, the source rectangle)
// still redraw the picture.
TEST(AffinnDrawer, ChangesInPlaceAreRedrawn) {
  auto picture = MakePicture(
      8, 8, true, [](int32_t x, int32_t y) { return (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u; });
  struct TCase {
    const char* Name;
    std::function<void(TImageDrawParams&)> Change;
  };
  const TCase cases[] = {
      {"tint colour", [](TImageDrawParams& p) { p.TintColor = 0x00FF00; }},
      {"filtering", [](TImageDrawParams& p) { p.Filtering = TFiltering::Bilinear; }},
      {"simple blur", [](TImageDrawParams& p) { p.SimpleBlur = true; }},
      {"source rectangle",
       [](TImageDrawParams& p) {
         p.SourceRect = TRect{0, 0, 4, 8};
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TImageDrawParams params;
    params.Tint = std::string(c.Name) == "tint colour";
    params.TintColor = 0xFF0000;
    params.Filtering = TFiltering::Nearest;
    TDrawerRig rig(32, 32);
    auto draw = [&](TDeviceDrawer& d) {
      d.DrawImage(*picture, V(3.3f, 4.6f), params, V(0, 2.5f), V(2.5f, 0), TPointF{});
    };
    rig.Frame(draw);
    c.Change(params);
    rig.Frame(draw);
    TDrawerRig fresh(32, 32);
    auto copy = picture->CreateCopy();
    fresh.Frame([&](TDeviceDrawer& d) {
      d.DrawImage(*copy, V(3.3f, 4.6f), params, V(0, 2.5f), V(2.5f, 0), TPointF{});
    });
    EXPECT_EQ(rig.Presenter.Frame(), fresh.Presenter.Frame());
  }
}

// A null item and masked viewports draw nothing on this drawer.
TEST(AffinnDrawer, NullTransitionItemAndMaskedDrawNothing) {
  TDrawerRig rig(16, 16);
  TFuncItem slide([](TDeviceDrawer& d) { d.Clear(0xFFFFFFFF); });
  TOrvFilter filter;
  filter.EffectClass = 1;
  filter.DurationMs = 1000;
  DrawRoot(rig.Drawer, {nullptr, nullptr, nullptr}, &filter);
  EXPECT_EQ(rig.Pixel(5, 5), 0u);
  DrawRoot(rig.Drawer, {&slide, nullptr, nullptr}, &filter);
  EXPECT_EQ(Hex(rig.Pixel(5, 5)), "FFFFFF");

  TDrawerRig masked(16, 16);
  auto mask = SolidPicture(16, 16, 0xFFFFFFFF);
  TMaskEntry entry;
  entry.Picture = mask.get();
  entry.XAxis = V(1, 0);
  entry.YAxis = V(0, 1);
  masked.Frame(
      [&](TDeviceDrawer& d) { d.DrawMasked(slide, {entry}, mask.get(), 0xFFFFFFFF, 0, 0); });
  EXPECT_EQ(masked.Pixel(5, 5), 0u);
}

// Without an effect the incoming slide shows; with the no-effect flag, or with parameters that
// are not a slide's transition, the outgoing one.
TEST(AffinnDrawer, TransitionWithoutEffectShowsOneSlide) {
  TFuncItem red([](TDeviceDrawer& d) { d.Clear(0xFFFF0000); });
  TFuncItem green([](TDeviceDrawer& d) { d.Clear(0xFF00FF00); });
  TOrvFilter filter;
  filter.EffectClass = 3;
  filter.DurationMs = 1000;
  TDrawerRig rig(16, 16);
  DrawRoot(rig.Drawer, {&red, &green, nullptr}, &filter);
  EXPECT_EQ(Hex(rig.Pixel(3, 3)), "00FF00");
  DrawRoot(rig.Drawer, {&red, &green, nullptr}, &filter, true);
  EXPECT_EQ(Hex(rig.Pixel(3, 3)), "FF0000");
  TFilterParams other;
  DrawRoot(rig.Drawer, {&green, &red, nullptr}, &other);
  EXPECT_EQ(Hex(rig.Pixel(3, 3)), "00FF00");
}

// Frame by frame through two transitions and what follows: the same pair keeps its effect and is
// advanced only when the progress moved; a preview shows the outgoing slide and makes the next
// frame advance; a new pair counts a transition, swaps the generator's inputs (the first is
// always the incoming slide's layer) and the layers' roles; the incoming slide then goes on in its
// layer. The effect gets |class|, the variant letter and the feather in pixels.
TEST(AffinnDrawer, TransitionHandOverTable) {
  TFuncItem red([](TDeviceDrawer& d) { d.Clear(0xFFFF0000); });
  TFuncItem green([](TDeviceDrawer& d) { d.Clear(0xFF00FF00); });
  TFuncItem blue([](TDeviceDrawer& d) { d.Clear(0xFF0000FF); });
  auto params = std::make_shared<TEffectParams>();
  params->smoothLineWidth = 0.25f;  // of the 16 pixels wide effect area
  TOrvFilter filter;
  filter.EffectClass = 3;
  filter.DurationMs = 1000;
  filter.EffectParams = params;
  struct TRow {
    const char* Name;
    TDrawItem *Outgoing, *Incoming;  // no incoming: the slide alone, no transition
    double Elapsed;
    bool NoEffect;
    int32_t Number;
    size_t Creations;
    char Variant;
    int32_t Counter;
    size_t Steps;
    double LastStep;
    uint32_t EffectFirst, EffectSecond, LayerA, LayerB, Shown;
  };
  const uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, Y = 0xFFFF00;
  const TRow rows[] = {
      {"first frame is a preview", &red, &green, 0, true, 10, 1, 'b', 1, 0, 0, 0, 0, R, G, R},
      {"the preview ended: advanced", &red, &green, 0, false, 10, 1, 'b', 1, 1, 0, G, R, R, G, Y},
      {"equal progress: not advanced", &red, &green, 0, false, 10, 1, 'b', 1, 1, 0, G, R, R, G, Y},
      {"progress moved", &red, &green, 250, false, 10, 1, 'b', 1, 2, 25, G, R, R, G, Y},
      {"new pair, swapped bounds", &green, &blue, 300, false, 2, 2, '2', 2, 3, 70, G, B, B, G, Y},
      {"the incoming slide alone", &blue, nullptr, 0, false, 2, 2, '2', 2, 3, 70, G, B, B, G, B},
  };
  TDrawerRig rig(16, 16);
  TEffectLog log;
  rig.Drawer.SetEffectCreator(RecordingCreator(log));
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    filter.ElapsedMs = row.Elapsed;
    filter.EffectNumber = row.Number;
    if (row.Incoming != nullptr)
      DrawRoot(rig.Drawer, {row.Outgoing, row.Incoming, nullptr}, &filter, row.NoEffect);
    else
      DrawRoot(rig.Drawer, {row.Outgoing, nullptr}, nullptr);
    ASSERT_EQ(log.Creations.size(), row.Creations);
    EXPECT_EQ(log.Creations.back().EffectClass, 3);
    EXPECT_EQ(log.Creations.back().Variant, row.Variant);
    EXPECT_EQ(log.Creations.back().Feather, 4);
    EXPECT_EQ(rig.Drawer.TransitionCounter(), row.Counter);
    ASSERT_EQ(log.Steps.size(), row.Steps);
    if (!log.Steps.empty()) {
      EXPECT_DOUBLE_EQ(log.Steps.back().Step, row.LastStep);
      EXPECT_EQ(Hex(log.Steps.back().First), Hex(row.EffectFirst));
      EXPECT_EQ(Hex(log.Steps.back().Second), Hex(row.EffectSecond));
    }
    EXPECT_EQ(Hex(SurfacePixel(rig.Drawer.LayerA()->Surface(), 3, 3)), Hex(row.LayerA));
    EXPECT_EQ(Hex(SurfacePixel(rig.Drawer.LayerB()->Surface(), 3, 3)), Hex(row.LayerB));
    EXPECT_EQ(Hex(rig.Pixel(3, 3)), Hex(row.Shown));
    EXPECT_EQ(Hex(rig.Pixel(15, 15)), Hex(row.Shown));
  }
}

// A transition whose incoming slide was drawn alone just before (a show that starts inside the
// transition) is not a new pair: that slide keeps its layer and the counter stays.
TEST(AffinnDrawer, IncomingSlideDrawnBeforeKeepsItsLayer) {
  TFuncItem red([](TDeviceDrawer& d) { d.Clear(0xFFFF0000); });
  TFuncItem green([](TDeviceDrawer& d) { d.Clear(0xFF00FF00); });
  TOrvFilter filter;
  filter.EffectClass = 3;
  filter.DurationMs = 1000;
  TDrawerRig rig(16, 16);
  TEffectLog log;
  rig.Drawer.SetEffectCreator(RecordingCreator(log));
  DrawRoot(rig.Drawer, {&green, nullptr}, nullptr);
  DrawRoot(rig.Drawer, {&red, &green, nullptr}, &filter);
  EXPECT_EQ(rig.Drawer.TransitionCounter(), 0);
  EXPECT_EQ(Hex(SurfacePixel(rig.Drawer.LayerA()->Surface(), 3, 3)), "00FF00");
  EXPECT_EQ(Hex(SurfacePixel(rig.Drawer.LayerB()->Surface(), 3, 3)), "FF0000");
  ASSERT_EQ(log.Steps.size(), 1u);
  EXPECT_EQ(Hex(log.Steps[0].First), "00FF00");
}

// The cross-fade follows its inputs' changes only while the progress moves in small steps (in
// 1/256: a set flag clears above 14, a clear one sets below 22). While it follows them the inputs
// carry their layers' changed flags, and over unchanged slides Present copies the whole surface
// because the step marks no cells; otherwise the first input counts as changed and Present
// copies only marked cells.
TEST(AffinnDrawer, CrossFadeIncrementalHysteresis) {
  TFuncItem red([](TDeviceDrawer& d) { d.Clear(0xFFFF0000); });
  TFuncItem green([](TDeviceDrawer& d) { d.Clear(0xFF00FF00); });
  TOrvFilter filter;
  filter.EffectClass = 2;
  filter.DurationMs = 256;  // the elapsed milliseconds are the progress in 1/256
  struct TRow {
    double Elapsed;
    bool Incremental;
    bool FirstChanged;
    int64_t PixelsWritten;  // -1: not checked
  };
  const TRow rows[] = {
      {0, false, true, -1},   {20, true, false, 256},  {40, false, true, 0},
      {61, true, false, 256}, {75, true, false, 256},  {90, false, true, 0},
      {112, false, true, 0},  {120, true, false, 256}, {120, true, false, 0},
  };
  TDrawerRig rig(16, 16);
  TEffectLog log;
  rig.Drawer.SetEffectCreator(RecordingCreator(log));
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Elapsed);
    filter.ElapsedMs = row.Elapsed;
    rig.Presenter.ResetCounters();
    DrawRoot(rig.Drawer, {&red, &green, nullptr}, &filter);
    EXPECT_EQ(rig.Drawer.IncrementalEffect(), row.Incremental);
    EXPECT_EQ(log.Steps.back().FirstChanged, row.FirstChanged);
    if (row.PixelsWritten >= 0) {
      EXPECT_EQ(rig.Presenter.PixelsWritten(), row.PixelsWritten);
    }
  }
  EXPECT_EQ(log.Steps.size(), 8u);  // the repeated progress was not advanced
  // Every advanced step toggles the interlace parity: eight steps leave it as it started.
  EXPECT_FALSE(rig.Drawer.InterlaceParity());
}

// The effect number goes to the log under "effnum", every frame of a transition.
TEST(AffinnDrawer, TransitionLogsTheEffectNumber) {
  std::vector<std::string> lines;
  auto log = std::make_unique<TLog>();
  log->SetWriteTarget([&lines](std::string_view line) { lines.emplace_back(line); });
  SetGlobalLog(std::move(log));
  TFuncItem red([](TDeviceDrawer& d) { d.Clear(0xFFFF0000); });
  TFuncItem green([](TDeviceDrawer& d) { d.Clear(0xFF00FF00); });
  TOrvFilter filter;
  filter.EffectClass = 4;
  filter.EffectNumber = 7;
  TDrawerRig rig(16, 16);
  DrawRoot(rig.Drawer, {&red, &green, nullptr}, &filter);
  DrawRoot(rig.Drawer, {&red, nullptr}, nullptr);
  SetGlobalLog(nullptr);
  EXPECT_EQ(lines, std::vector<std::string>{"effnum=7"});
}

// Root drawing brackets one frame: the transition's two slides or every child but the last, then
// the last child as the overlay (the frame-end stage only without one). Items see their real
// nesting depth, also after one of them failed; the root's colour fills around the viewport.
TEST(AffinnDrawer, RootDrawingOrderAndNestingDepth) {
  std::vector<std::string> calls;
  auto named = [&calls](const char* name, TDrawItem* child = nullptr) {
    return std::make_unique<TFuncItem>([&calls, name, child](TDeviceDrawer& d) {
      calls.push_back(std::string(name) + "@" + std::to_string(d.NestingDepth()));
      if (child != nullptr) d.DrawItem(*child);
    });
  };
  auto inner = named("c");
  auto a = named("a", inner.get());
  auto b = named("b");
  auto overlay = named("o");
  TOrvFilter filter;
  filter.EffectClass = 3;
  TFilterParams other;
  struct TCase {
    const char* Name;
    std::vector<TDrawItem*> Children;
    TFilterParams* Params;
    std::string Expected;
  };
  const TCase cases[] = {
      {"transition and overlay",
       {a.get(), b.get(), overlay.get()},
       &filter,
       "begin a@1 c@2 b@1 o@1"},
      {"no transition: all but the last, then the overlay",
       {a.get(), b.get(), overlay.get()},
       nullptr,
       "begin a@1 c@2 b@1 o@1"},
      {"other parameters: the outgoing slide alone",
       {b.get(), a.get(), nullptr},
       &other,
       "begin b@1 end"},
      {"one slide, no overlay", {b.get(), nullptr}, nullptr, "begin b@1 end"},
      {"empty", {}, nullptr, "begin end"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDrawerRig rig(16, 16, TRect{2, 2, 14, 14});
    rig.Drawer.SetStageCallback([&calls](TDeviceDrawer&, TDrawItem*, TDrawStage stage) {
      if (stage == TDrawStage::FrameBegins) calls.push_back("begin");
      if (stage == TDrawStage::FrameEnds) calls.push_back("end");
      return true;
    });
    calls.clear();
    DrawRoot(rig.Drawer, c.Children, c.Params, false, 0x123456);
    std::string text;
    for (const auto& call : calls) text += (text.empty() ? "" : " ") + call;
    EXPECT_EQ(text, c.Expected);
    EXPECT_EQ(rig.Drawer.NestingDepth(), 0);
    EXPECT_EQ(Hex(rig.Pixel(0, 0)), "123456");
  }

  TDrawerRig rig(16, 16);
  TFuncItem failing([](TDeviceDrawer&) { throw std::runtime_error("broken slide"); });
  TFuncItem outer([&failing](TDeviceDrawer& d) { d.DrawItem(failing); });
  EXPECT_THROW(DrawRoot(rig.Drawer, {&outer, nullptr}, nullptr), std::runtime_error);
  EXPECT_EQ(rig.Drawer.NestingDepth(), 0);
  calls.clear();
  DrawRoot(rig.Drawer, {a.get(), nullptr}, nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"a@1", "c@2"}));
}

// The generator's parameters in pixels of its output surface, and its two ways of handing out
// an effect: forward keeps the inputs and runs from start to end, swapped exchanges them and
// runs from end to start.
TEST(AffinnDrawer, EffectGeneratorParametersAndBounds) {
  TGdiEffSurface output(200, 100), first(200, 100), second(200, 100);
  TEffectGenerator generator(output, second, first, 255.0, 100.0);
  TEffectParams params;
  params.rollDiameter = 0.25f;
  params.rollVariants = 0;
  params.broomOffset = 0.5f;
  params.centreXPercent = 30;
  params.centreYPercent = 70;
  params.mosaicDx = 5;
  params.mosaicDy = 4;
  params.mosaicScale = 100;
  generator.LoadParams(params, TSize{150, 90});
  EXPECT_EQ(generator.SlideSize().Width, 150);
  EXPECT_EQ(generator.Roll().Diameter, 50.0);
  EXPECT_NEAR(generator.Roll().WrapAngle, 3.14159265, 1e-8);
  EXPECT_EQ(generator.Roll().BrightnessMax, 255.0);
  EXPECT_EQ(generator.Roll().BrightnessMin, 100.0);
  EXPECT_EQ(generator.BroomOffset(), 100.0);
  EXPECT_EQ(generator.CentreX(), 60.0);
  EXPECT_EQ(generator.CentreY(), 70.0);
  EXPECT_EQ(generator.MosaicAcross(), 5);
  EXPECT_EQ(generator.MosaicDown(), 4);
  params.rollVariants = 1;
  generator.LoadParams(params, TSize{150, 90});
  EXPECT_NEAR(generator.Roll().WrapAngle, 6.28318531, 1e-8);

  TEffectLog log;
  TRecordingEffect forward(log), swapped(log);
  generator.BindForward(forward, 10, 90);
  EXPECT_EQ(forward.FirstInput(), &first);
  EXPECT_EQ(forward.SecondInput(), &second);
  EXPECT_EQ(forward.Output(), &output);
  EXPECT_EQ(generator.ProgressStart(), 10.0);
  EXPECT_EQ(generator.ProgressEnd(), 90.0);
  generator.BindSwapped(swapped, 10, 90);
  EXPECT_EQ(swapped.FirstInput(), &second);
  EXPECT_EQ(swapped.SecondInput(), &first);
  EXPECT_EQ(generator.ProgressStart(), 90.0);
  EXPECT_EQ(generator.ProgressEnd(), 10.0);
  generator.SwapInputs();
  EXPECT_EQ(&generator.FirstInput(), &second);

  // Without a creator there is no effect, and bounds of an earlier effect do not linger.
  EXPECT_EQ(generator.CreateEffect(2, '1', 0), nullptr);
  EXPECT_EQ(generator.ProgressStart(), 0.0);

  const std::pair<int32_t, char> letters[] = {{1, '1'},  {8, '8'}, {9, 'a'},
                                              {16, 'h'}, {0, '1'}, {17, '1'}};
  for (const auto& [number, letter] : letters)
    EXPECT_EQ(EffectTypeLetter(number), letter) << number;
  EXPECT_EQ(SmoothLineWidthPixels(0.1f, 199), 19);
  EXPECT_EQ(SmoothLineWidthPixels(-0.5f, 100), 0);
  EXPECT_EQ(SmoothLineWidthPixels(std::nanf(""), 100), 0);
}

// CopyToBitmap in capture mode copies the frame at the viewport's place, fills the rest with
// the background colour and clips to the bitmap; outside capture mode it copies nothing.
TEST(AffinnDrawer, CopyToBitmapClipsAndFillsOutside) {
  TDrawerRig rig(20, 20, TRect{4, 4, 16, 16});
  rig.Drawer.SetCaptureMode(true);
  rig.Frame([](TDeviceDrawer& d) { d.Clear(0xFF102030); });
  InitGraphics();
  TDirectBitmap small(10, &FormatR8G8B8(), 10);
  ASSERT_TRUE(rig.Drawer.CopyToBitmap(small));
  auto pixel = [&small](int32_t x, int32_t y) {
    const uint8_t* p = small.ScanLine(y) + 3 * x;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
  };
  EXPECT_EQ(Hex(pixel(2, 2)), "000000");
  EXPECT_EQ(Hex(pixel(4, 4)), "102030");
  EXPECT_EQ(Hex(pixel(9, 9)), "102030");
  // Capture frames are not shown, and the next shown frame brings the window up to date.
  EXPECT_EQ(rig.Pixel(8, 8), 0u);
  rig.Drawer.SetCaptureMode(false);
  rig.Frame([](TDeviceDrawer& d) { d.Clear(0xFF102030); });
  EXPECT_EQ(Hex(rig.Pixel(8, 8)), "102030");

  TDirectBitmap untouched(4, &FormatR8G8B8(), 4);
  untouched.FillRect(TRect{0, 0, 4, 4}, 0x010203);
  EXPECT_TRUE(rig.Drawer.CopyToBitmap(untouched));
  EXPECT_EQ(untouched.ScanLine(0)[0], 0x03);
}

// A static slide presented again copies nothing; a moved picture copies only its cells.
TEST(AffinnDrawer, IncrementalPresentCopiesOnlyChangedCells) {
  TDrawerRig rig(64, 64);
  auto back = SolidPicture(64, 64, 0xFF808080);
  auto spot = SolidPicture(4, 4, 0xFFFFFFFF);
  TImageDrawParams params;
  float x = 10;
  auto draw = [&](TDeviceDrawer& d) {
    d.DrawImage(*back, V(0, 0), params, V(0, 1), V(1, 0), TPointF{});
    d.DrawImage(*spot, V(x, 10), params, V(0, 1), V(1, 0), TPointF{});
  };
  rig.Frame(draw);
  rig.Presenter.ResetCounters();
  rig.Frame(draw);
  EXPECT_EQ(rig.Presenter.PixelsWritten(), 0);
  x = 30;
  rig.Frame(draw);
  EXPECT_GT(rig.Presenter.PixelsWritten(), 0);
  EXPECT_LE(rig.Presenter.PixelsWritten(), 4 * 64);
  EXPECT_EQ(Hex(rig.Pixel(11, 11)), "808080");
  EXPECT_EQ(Hex(rig.Pixel(31, 11)), "FFFFFF");
}

// A random scene whose frames move, remove, fade, reorder, retint, refilter and re-level its
// pictures and boxes, with Clears among them: after every frame the presented image equals a
// fresh drawer's render of that frame.
void RunIncrementalEqualsFull(uint32_t seed, int32_t width, int32_t height, int frames) {
  std::mt19937 random(seed);
  const TRect viewport{3, 2, width - 5, height - 2};
  const float spanX = float(width) * 1.25f, spanY = float(height) * 1.25f;
  std::vector<std::unique_ptr<TImage>> pictures;
  pictures.push_back(MakePicture(40, 30, false, [](int32_t x, int32_t y) {
    return 0xFF000000u | uint32_t(x * 6) << 16 | uint32_t(y * 8) << 8 | uint32_t((x ^ y) * 5);
  }));
  pictures.push_back(MakePicture(17, 23, true, [](int32_t x, int32_t y) {
    return uint32_t((x * 15) & 0xFF) << 24 | uint32_t(y * 11) << 16 | 0x3070u;
  }));
  pictures.push_back(SolidPicture(12, 12, 0xFF20C040));
  struct TObject {
    int32_t Picture;  // -1 for a box, -2 for a Clear
    float X, Y, Angle, Scale, Opacity;
    int32_t Level;
    bool Tint, Smooth, Blur, Nearest;
    uint32_t Colour;
    uint8_t Fill;
  };
  auto randomObject = [&]() {
    TObject o;
    o.Picture = int32_t(random() % 5) - 1;
    if (o.Picture == 3) o.Picture = 0;
    if (random() % 12 == 0) o.Picture = -2;
    o.X = float(random() % uint32_t(spanX)) - spanX / 10;
    o.Y = float(random() % uint32_t(spanY)) - spanY / 10;
    o.Angle = float(random() % 628) / 100;
    o.Scale = 0.4f + float(random() % 200) / 100;
    o.Opacity = random() % 3 == 0 ? float(random() % 101) : 100;
    o.Level = int32_t(random() % 2);
    o.Tint = random() % 6 == 0;
    o.Smooth = random() % 2 == 0;
    o.Blur = random() % 6 == 0;
    o.Nearest = random() % 3 == 0;
    o.Colour = uint32_t(random()) | (random() % 2 ? 0xFF000000u : 0u);
    o.Fill = uint8_t(random() % 9);
    return o;
  };
  std::vector<TObject> scene;
  for (int i = 0; i < 6; ++i) scene.push_back(randomObject());

  auto drawScene = [&](TDeviceDrawer& d, std::vector<std::unique_ptr<TImage>>& images,
                       std::vector<TBoxDrawParams>& boxes) {
    for (size_t i = 0; i < scene.size(); ++i) {
      const TObject& o = scene[i];
      const TVector3F x = V(o.Scale * std::cos(o.Angle), o.Scale * std::sin(o.Angle));
      const TVector3F y = V(-o.Scale * std::sin(o.Angle), o.Scale * std::cos(o.Angle));
      if (o.Picture == -2) {
        d.Clear(o.Colour);
      } else if (o.Picture < 0) {
        TBoxDrawParams& box = boxes[i];
        box.FillType = o.Fill;
        box.FirstColor = o.Colour;
        box.SecondColor = ~o.Colour | 0x80000000u;
        box.Opacity = o.Opacity;
        d.DrawBox(V(o.X, o.Y), TPointF{}, box, V(y.X * 20, y.Y * 20), V(x.X * 30, x.Y * 30));
      } else {
        TImageDrawParams params;
        params.Opacity = o.Opacity;
        params.Level = o.Level;
        params.Tint = o.Tint;
        params.TintColor = o.Colour & 0xFFFFFF;
        params.SmoothEdges = o.Smooth;
        params.SimpleBlur = o.Blur;
        params.Filtering = o.Nearest ? TFiltering::Nearest : TFiltering::Bilinear;
        d.DrawImage(*images[size_t(o.Picture)], V(o.X, o.Y), params, y, x, TPointF{5, 5});
      }
    }
  };

  TDrawerRig rig(width, height, viewport);
  std::vector<TBoxDrawParams> boxes(64);
  for (int frame = 0; frame < frames; ++frame) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " frame " + std::to_string(frame));
    // Change a few things.
    const int changes = int(random() % 3);
    for (int c = 0; c < changes && !scene.empty(); ++c) {
      TObject& o = scene[random() % scene.size()];
      switch (random() % 9) {
        case 0:
          o.X += float(int(random() % 9) - 4) * 0.7f;
          break;
        case 1:
          scene.erase(scene.begin() + long(random() % scene.size()));
          break;
        case 2:
          o.Opacity = 0;
          break;
        case 3:
          std::swap(scene.front(), scene.back());
          break;
        case 4:
          o.Level = 1 - o.Level;
          break;
        case 5:
          o.Tint = !o.Tint;
          o.Colour = uint32_t(random());
          break;
        case 6:
          o.Nearest = !o.Nearest;
          break;
        case 7:
          if (scene.size() < 10) scene.push_back(randomObject());
          break;
        case 8:
          o.Angle += 0.1f;
          o.Blur = !o.Blur;
          break;
      }
    }
    if (scene.empty()) scene.push_back(randomObject());
    rig.Frame([&](TDeviceDrawer& d) { drawScene(d, pictures, boxes); });

    TDrawerRig fresh(width, height, viewport);
    std::vector<std::unique_ptr<TImage>> copies;
    for (const auto& p : pictures) copies.push_back(p->CreateCopy());
    std::vector<TBoxDrawParams> freshBoxes(64);
    fresh.Frame([&](TDeviceDrawer& d) { drawScene(d, copies, freshBoxes); });
    for (int32_t py = 0; py < height; ++py)
      for (int32_t px = 0; px < width; ++px)
        ASSERT_EQ(Hex(rig.Pixel(px, py)), Hex(fresh.Pixel(px, py))) << px << "," << py;
  }
}

TEST(AffinnDrawer, IncrementalEqualsFull) {
  RunIncrementalEqualsFull(424242, 96, 72, 120);
}

// Large enough for the bands to be rendered on two threads.
TEST(AffinnDrawer, IncrementalEqualsFullOnTwoThreads) {
  RunIncrementalEqualsFull(5150, 400, 240, 20);
}

// Releasing a picture retires its items until the end of the next Present; a freed drawer leaves
// pictures whose caches free their items at once.
TEST(AffinnDrawer, ReleasedItemsRetireUntilPresent) {
  auto picture = SolidPicture(8, 8, 0xFFFFFFFF);
  {
    TDrawerRig rig(16, 16);
    TImageDrawParams params;
    rig.Frame([&](TDeviceDrawer& d) {
      d.DrawImage(*picture, V(0, 0), params, V(0, 1), V(1, 0), TPointF{});
      d.DrawImage(*picture, V(8, 8), params, V(0, 1), V(1, 0), TPointF{});
    });
    EXPECT_EQ(picture->Attachments().Find<TAffinnImageCache>()->Wrappers().size(), 2u);
    rig.Drawer.ReleaseImage(picture.get());
    EXPECT_EQ(rig.Drawer.RetiredCount(), 2u);
    rig.Frame([](TDeviceDrawer&) {});
    EXPECT_EQ(rig.Drawer.RetiredCount(), 0u);
    EXPECT_EQ(rig.Pixel(2, 2), 0u);  // the removed pictures' cells were redrawn
    rig.Frame([&](TDeviceDrawer& d) {
      d.DrawImage(*picture, V(0, 0), params, V(0, 1), V(1, 0), TPointF{});
    });
  }
  // The drawer is gone; freeing the picture's cache must not reach it.
  picture.reset();
}

}  // namespace
}  // namespace orv
