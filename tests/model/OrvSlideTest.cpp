/*
 * Builds slides from small project texts through TSlideShow and checks the result through
 * accessors, a software drawer's pixels or a recording drawer's call list. The texts cover timing
 * from sync positions, ZSort limits, background keys, tiled and halved background pictures, and
 * the depth factor. They also cover key-point motion, boxes and frames, sprite-sheet frames, mouse
 * press and release matching, and preload and unload bookkeeping. A last test draws a TOrvDialog.
 * Slides are evaluated at a time before they are drawn or asked for hits, because placement comes
 * from that evaluation.
 */
#include "model/OrvSlide.h"

#include <gtest/gtest.h>

#include <string>

#include "model/OrvDialog.h"
#include "model/OrvImage.h"
#include "model/SlideTestUtil.h"
#include "render/RecordingDrawer.h"

namespace orv {
namespace {

using test::MakePicture;
using test::SolidPicture;
using test::TDrawerRig;
using test::TRecordingDrawer;
using test::TSlideShow;

// Pads to six upper-case hex digits, so pixel failures read as 0xRRGGBB and compare as strings.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", value);
  return text;
}

// One slide lasting 10 s; `extra` goes into the main section, `objects` into the slide's.
std::string Project(const std::string& extra, const std::string& objects = "") {
  // Extra main keys go before the slide header, and object text follows it, so both strings must
  // end in newlines to keep keys on separate lines.
  return "[main]\nopt_slidescount=1\nopt_synchpos1=10000\n" + extra + "[slide1]\n" + objects;
}

// Evaluates, places and draws the slide at time t on a fresh software drawer of the slide's size.
void DrawAt(TOrvSlide& slide, TDrawerRig& rig, double t) {
  // Evaluation must come first, because drawing uses the placement computed for time t.
  slide.EvaluateAndTransform(true, t);
  rig.Drawer.DrawItem(slide);
}

int CountCalls(const TRecordingDrawer& drawer, const std::string& prefix) {
  int count = 0;
  // Counts recorded calls that start with the prefix, for example "DrawImage" for each tile drawn.
  for (const std::string& call : drawer.Calls) count += call.starts_with(prefix) ? 1 : 0;
  return count;
}

TEST(OrvSlide, TimesFollowTheSyncPositions) {
  struct TCase {
    int Index;
    double Start, End;
  };
  // Five slides: each ends where the next begins; the last ends at the position after it.
  const TCase cases[] = {{-1, 0, 0},      {0, 0, 1000},    {2, 2000, 3000},
                         {4, 4000, 5000}, {5, 5000, 5000}, {7, 0, 0}};
  const std::string project =
      "[main]\nopt_slidescount=5\nopt_synchpos1=1000\nopt_synchpos2=2000\nopt_synchpos3=3000\n"
      "opt_synchpos4=4000\nopt_synchpos5=5000\n[s]\n";
  // Slide 2 starts at opt_synchpos2=2000 and ends at opt_synchpos3=3000. Slide 0 starts at 0, and
  // slide 5 starts and ends at 5000. Indexes -1 and 7 give zero for both times.
  for (const TCase& c : cases) {
    SCOPED_TRACE("slide " + std::to_string(c.Index));
    TSlideShow show;
    auto slide = show.Slide(project, u"s", c.Index);
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->OriginTime(0), c.Start);
    EXPECT_EQ(slide->OriginTime(2), c.End);
  }
  TSlideShow show;
  auto slide = show.Slide(project, u"s", 2);
  // OriginTime(1) is start plus transition, 100 + 30 = 130, and OriginTime(3) is end plus next,
  // 900 + 40 = 940.
  slide->SetTimes(100, 900, 30, 40);
  EXPECT_EQ(slide->OriginTime(1), 130);
  EXPECT_EQ(slide->OriginTime(3), 940);
}

TEST(OrvSlide, ZSortOutsideItsRangeRefusesTheSlide) {
  // Each of -1, 3 and 7 makes Slide return null, while 2 below loads and is kept.
  for (const int zSort : {-1, 3, 7}) {
    SCOPED_TRACE(zSort);
    TSlideShow show;
    EXPECT_EQ(show.Slide(Project("", "ZSort=" + std::to_string(zSort) + "\n"), u"slide1"), nullptr);
  }
  TSlideShow show;
  auto slide = show.Slide(Project("", "ZSort=2\n"), u"slide1");
  ASSERT_NE(slide, nullptr);
  EXPECT_EQ(slide->ZSort(), 2);
}

TEST(OrvSlide, BackgroundKeys) {
  struct TCase {
    const char* Main;
    const char* Own;
    TSlideBackground Mode;
    uint32_t Color1, Color2;
  };
  const TCase cases[] = {
      {"opt_bstyle=1\nopt_bname=16711680\n", "", TSlideBackground::Solid, 16711680, 0},
      {"opt_bstyle=3\nopt_bcolorstyle=1\nopt_bcolor1=255\nopt_bcolor2=65280\n", "",
       TSlideBackground::VerticalGradient, 255, 65280},
      {"opt_bstyle=3\nopt_bcolorstyle=2\nopt_bcolor1=255\nopt_bcolor2=65280\n", "",
       TSlideBackground::HorizontalGradient, 255, 65280},
      {"opt_bstyle=3\nopt_bcolorstyle=0\nopt_bcolor1=255\n", "", TSlideBackground::Solid, 0, 0},
      // Personal keys only when both switches say exactly "1".
      {"opt_bstyle=1\nopt_bname=255\n", "UsePersonal=1\nPers_Fon=0\nbstyle=1\nbname=65280\n",
       TSlideBackground::Solid, 255, 0},
      {"opt_bstyle=1\nopt_bname=255\n", "UsePersonal=1\nPers_Fon=1\nbstyle=1\nbname=65280\n",
       TSlideBackground::Solid, 65280, 0},
      {"opt_bstyle=2\nopt_bname=tile.png\nopt_bsize=50\n", "", TSlideBackground::TiledPicture, 0,
       0},
      {"opt_bstyle=2\nopt_bname=\n", "", TSlideBackground::Solid, 0, 0},
  };
  // Style 1 takes its colour from opt_bname. Style 3 picks a vertical gradient for colour style 1
  // and a horizontal one for 2, and falls back to solid with both colours zero for 0. Style 2 with
  // an empty picture name also falls back to solid. Second colours stay 0 for solid modes.
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Main) + c.Own);
    TSlideShow show;
    auto slide = show.Slide(Project(c.Main, c.Own), u"slide1");
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->BackgroundMode(), c.Mode);
    EXPECT_EQ(slide->BackgroundColor1(), c.Color1);
    EXPECT_EQ(slide->BackgroundColor2(), c.Color2);
  }
}

TEST(OrvSlide, SolidAndGradientBackgroundsInPixels) {
  struct TCase {
    const char* Keys;
    TPoint First, Second;
    uint32_t FirstColor, SecondColor;
  };
  // Colours in the project have red in the low byte; pixels read 0xRRGGBB.
  const TCase cases[] = {
      {"opt_bstyle=1\nopt_bname=16711680\n", {3, 3}, {196, 96}, 0x0000FF, 0x0000FF},
      {"opt_bstyle=3\nopt_bcolorstyle=1\nopt_bcolor1=255\nopt_bcolor2=16711680\n",
       {100, 1},
       {100, 98},
       0xFF0000,
       0x0000FF},
      {"opt_bstyle=3\nopt_bcolorstyle=2\nopt_bcolor1=255\nopt_bcolor2=16711680\n",
       {1, 50},
       {198, 50},
       0xFF0000,
       0x0000FF},
      {"opt_bstyle=3\nopt_bcolorstyle=0\nopt_bcolor1=255\n", {3, 3}, {196, 96}, 0, 0},
  };
  // 16711680 is 0xFF0000 in the project, so it appears as blue 0x0000FF in pixels. The vertical
  // gradient runs from colour1 at the top, pixel (100, 1), to colour2 at the bottom. The
  // horizontal one runs left to right. Colour style 0 draws black.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Keys);
    TSlideShow show;
    auto slide = show.Slide(Project(c.Keys), u"slide1");
    ASSERT_NE(slide, nullptr);
    TDrawerRig rig(200, 100);
    DrawAt(*slide, rig, 100);
    const uint32_t first = rig.Pixel(c.First.X, c.First.Y);
    const uint32_t second = rig.Pixel(c.Second.X, c.Second.Y);
    // Each channel may differ by up to 8 levels, because the gradient probes sit a pixel or two
    // inside the edges.
    for (int shift : {0, 8, 16}) {
      EXPECT_NEAR(double((first >> shift) & 0xFF), double((c.FirstColor >> shift) & 0xFF), 8)
          << Hex(first);
      EXPECT_NEAR(double((second >> shift) & 0xFF), double((c.SecondColor >> shift) & 0xFF), 8)
          << Hex(second);
    }
  }
}

TEST(OrvSlide, TiledBackgroundIsCentredOnTheSlide) {
  TSlideShow show;
  // Quadrants: red, green over blue, white; the picture has the slide's aspect.
  show.AddPicture(u"tile.png", MakePicture(40, 20, false, [](int32_t x, int32_t y) -> uint32_t {
                    if (y < 10) return x < 20 ? 0xFF0000 : 0x00FF00;
                    return x < 20 ? 0x0000FF : 0xFFFFFF;
                  }));
  // A third of the slide per tile: tiles 66.7 x 33.3, one centred on (100, 50).
  auto slide =
      show.Slide(Project("opt_bstyle=2\nopt_bname=tile.png\nopt_bsize=33.333333\n"), u"slide1");
  ASSERT_NE(slide, nullptr);
  TDrawerRig rig(200, 100);
  DrawAt(*slide, rig, 100);
  struct TProbe {
    int X, Y;
    uint32_t Colour;
  };
  // With the centre tile spanning x 66.7 to 133.3 and y 33.3 to 66.7, point (24, 45) lies in the
  // left half and upper half of the tile to the left, which is red. Point (176, 45) lies in the
  // right half of the right-hand tile, which is green. Point (90, 25) lies in the lower half of
  // the tile above, which is blue. Point (90, 75) lies in the upper half of the tile below, which
  // is red.
  const TProbe probes[] = {
      {90, 45, 0xFF0000}, {110, 45, 0x00FF00}, {90, 55, 0x0000FF},  {110, 55, 0xFFFFFF},
      {24, 45, 0xFF0000}, {60, 45, 0x00FF00},  {176, 45, 0x00FF00}, {140, 45, 0xFF0000},
      {90, 25, 0x0000FF}, {90, 75, 0xFF0000},  {176, 95, 0xFFFFFF}, {24, 5, 0xFF0000},
  };
  for (const TProbe& p : probes) {
    EXPECT_EQ(Hex(rig.Pixel(p.X, p.Y)), Hex(p.Colour)) << p.X << "," << p.Y;
  }
}

TEST(OrvSlide, TiledBackgroundGuards) {
  struct TCase {
    const char* Size;
    TSize SlideSize;
    bool Drawn;
  };
  // Tile sizes of zero or below and a zero-sized slide draw no tiles. A tiny positive size still
  // draws, but the count is bounded.
  const TCase cases[] = {
      {"0", {200, 100}, false},
      {"-5", {200, 100}, false},
      {"0.0001", {200, 100}, true},  // tiny tiles: the count is capped
      {"100", {0, 0}, false},        // an empty slide divides by nothing
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Size);
    TSlideShow show(c.SlideSize);
    show.AddPicture(u"tile.png", SolidPicture(64, 32, 0xFF00FF00));
    auto slide = show.Slide(
        Project(std::string("opt_bstyle=2\nopt_bname=tile.png\nopt_bsize=") + c.Size + "\n"),
        u"slide1");
    ASSERT_NE(slide, nullptr);
    TRecordingDrawer drawer;
    slide->EvaluateAndTransform(true, 100);
    drawer.DrawItem(*slide);
    const int images = CountCalls(drawer, "DrawImage");
    // The bound allows kMaxTilesPerSide tiles on each side of a middle tile in both directions,
    // which is the square of this count.
    const int side = 2 * TOrvSlide::kMaxTilesPerSide + 1;
    if (c.Drawn) {
      EXPECT_GT(images, 0);
      EXPECT_LE(images, side * side);
    } else {
      EXPECT_EQ(images, 0);
    }
  }
}

TEST(OrvSlide, LargePictureIsHalvedToTwiceItsDrawnSize) {
  TSlideShow show;
  show.AddPicture(u"big.png", SolidPicture(1000, 500, 0xFF808080));
  auto slide = show.Slide(Project("opt_bstyle=2\nopt_bname=big.png\nopt_bsize=100\n"), u"slide1");
  ASSERT_NE(slide, nullptr);
  // Called directly so the picture is examined without drawing the slide first.
  slide->LoadBackgroundPicture();
  ASSERT_NE(slide->BackgroundPicture(), nullptr);
  // 1000 -> 500 -> 250 stays at least twice 200 only until 250: (250, 125).
  EXPECT_EQ(slide->BackgroundPicture()->Width(), 250);
  EXPECT_EQ(slide->BackgroundPicture()->Height(), 125);
}

TEST(OrvSlide, DepthFactorFromTheEyePoint) {
  struct TCase {
    TSize Size;
    float EyeZ;
    float Factor;
  };
  // A 200 x 100 slide with the eye at z -1000 gives 5. A zero height or an eye at z 0 gives 0.5
  // instead.
  const TCase cases[] = {{{200, 100}, -1000, 5}, {{200, 0}, -1000, 0.5f}, {{200, 100}, 0, 0.5f}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Size.Height);
    TSlideShow show(c.Size);
    show.Eye = {100, 50, c.EyeZ};
    auto slide = show.Slide(Project(""), u"slide1");
    ASSERT_NE(slide, nullptr);
    slide->EvaluateAndTransform(true, 0);
    EXPECT_FLOAT_EQ(slide->DepthFactor(), c.Factor);
  }
}

// Objects placed by absolute positions at their natural size.
const char* const kPlaced = "  FitMode=None\n  PosMode=Absolute\n";

TEST(OrvSlide, PictureFollowsItsKeyPoints) {
  TSlideShow show;
  show.AddPicture(u"red.png", SolidPicture(20, 10, 0xFFFF0000));
  auto slide =
      show.Slide(Project("", std::string("object p: Image\n  ImageName=red.png\n") + kPlaced +
                                 "  object k: KeyPoint\n    Time=0\n"
                                 "    Position=-50,0\n  end\n"
                                 "  object k: KeyPoint\n    Time=1000\n"
                                 "    Position=50,0\n  end\nend\n"),
                 u"slide1");
  ASSERT_NE(slide, nullptr);
  TDrawerRig rig(200, 100);
  // At 500 ms the object is halfway from -50 to 50, so it sits at 0. The 20 x 10 picture is
  // centred on (100, 50) and covers x 90 to 110 and y 45 to 55, which puts (92, 47) inside and
  // (86, 50) outside.
  DrawAt(*slide, rig, 500);
  EXPECT_EQ(Hex(rig.Pixel(100, 50)), "FF0000");
  EXPECT_EQ(Hex(rig.Pixel(92, 47)), "FF0000");
  EXPECT_EQ(Hex(rig.Pixel(86, 50)), "000000");
  // At 1000 ms the position is 50, so the picture is centred on (150, 50) and has left the centre.
  DrawAt(*slide, rig, 1000);
  EXPECT_EQ(Hex(rig.Pixel(100, 50)), "000000");
  EXPECT_EQ(Hex(rig.Pixel(150, 50)), "FF0000");
}

TEST(OrvSlide, BoxAndFrameInPixels) {
  TSlideShow show;
  auto slide = show.Slide(
      Project("opt_bstyle=1\nopt_bname=16711680\n",
              std::string("object b: Box\n  Size=40,20\n  Color1=0,255,0\n") + kPlaced +
                  "  object k: KeyPoint\n    Position=-50,0\n  end\nend\n"
                  // A frame with only its size: opaque black, fitted into the slide (x10).
                  "object f: Frame\n  Size=20,2\n  object k: KeyPoint\n"
                  "    Position=0,60\n  end\nend\n"),
      u"slide1");
  ASSERT_NE(slide, nullptr);
  TDrawerRig rig(200, 100);
  DrawAt(*slide, rig, 100);
  // The box at -50 is centred on (50, 50) and 40 px wide, covering x 30 to 70. Pixel 26 shows the
  // background, whose project colour 16711680 is drawn as blue.
  EXPECT_EQ(Hex(rig.Pixel(50, 50)), "00FF00");
  EXPECT_EQ(Hex(rig.Pixel(34, 50)), "00FF00");
  EXPECT_EQ(Hex(rig.Pixel(26, 50)), "0000FF");
  // The frame: 200 x 20 centred 30 px below the centre (60 percent of half the height).
  EXPECT_EQ(Hex(rig.Pixel(100, 80)), "000000");
  EXPECT_EQ(Hex(rig.Pixel(3, 75)), "000000");
  EXPECT_EQ(Hex(rig.Pixel(100, 66)), "0000FF");
  EXPECT_EQ(Hex(rig.Pixel(100, 94)), "0000FF");
}

TEST(OrvSlide, AnimationSheetShowsItsFrames) {
  TSlideShow show;
  // A 3 x 2 sheet of 10 x 10 frames, one colour each.
  const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
  show.AddPicture(u"sheet.png", MakePicture(30, 20, false, [&](int32_t x, int32_t y) {
                    return colours[(y / 10) * 3 + x / 10];
                  }));
  auto slide =
      show.Slide(Project("", std::string("object a: Image\n  ImageName=sheet.png\n") + kPlaced +
                                 "  AnimColumns=3\n  AnimRows=2\n  AnimCount=6\n"
                                 "  AnimInterval=100\nend\n"),
                 u"slide1");
  ASSERT_NE(slide, nullptr);
  TDrawerRig rig(200, 100);
  struct TStep {
    double Time;
    int Frame;
  };
  // Frames advance every 100 ms. A time that falls exactly on a boundary keeps the earlier frame,
  // so 600 still shows frame 5 while 601 wraps to frame 0. 1150 ms is frame 5 of the second cycle.
  for (const TStep step :
       {TStep{50, 0}, TStep{150, 1}, TStep{450, 4}, TStep{600, 5}, TStep{601, 0}, TStep{1150, 5}}) {
    SCOPED_TRACE(step.Time);
    DrawAt(*slide, rig, step.Time);
    EXPECT_EQ(Hex(rig.Pixel(100, 50)), Hex(colours[step.Frame]));
    EXPECT_EQ(Hex(rig.Pixel(97, 47)), Hex(colours[step.Frame]));
  }
  // The image takes the size of one 10 x 10 frame, not the 30 x 20 sheet.
  auto& image = static_cast<TOrvImage&>(slide->Child(0));
  EXPECT_EQ(image.Width(), 10);
  EXPECT_EQ(image.Height(), 10);
}

// Two pictures with actions: "a" left of the centre, "b" right of it; "c" has no action.
std::unique_ptr<TOrvSlide> ClickSlide(TSlideShow& show) {
  // Positions -50, 50 and 0 put a, b and c at x 50, 150 and 100 on the 200-wide slide, all at y
  // 50.
  show.AddPicture(u"p.png", SolidPicture(20, 10, 0xFFFFFFFF));
  std::string objects;
  for (const auto& [name, x, action] : {std::tuple{"a", -50, "nextslide"},
                                        std::tuple{"b", 50, "prevslide"}, std::tuple{"c", 0, ""}}) {
    objects += std::string("object ") + name + ": Image\n  ImageName=p.png\n" + kPlaced +
               "  Action=" + action + "\n  object k: KeyPoint\n    Position=" + std::to_string(x) +
               ",0\n  end\nend\n";
  }
  auto slide = show.Slide(Project("", objects), u"slide1");
  slide->EvaluateAndTransform(true, 100);
  return slide;
}

TEST(OrvSlide, MouseClicksNeedPressAndReleaseOnOneObject) {
  struct TEvent {
    int Shift;
    double X;
    int Button, Kind;
  };
  struct TCase {
    const char* Name;
    std::vector<TEvent> Events;
    // The action of the last event.
    const char16_t* Action;
  };
  const double a = 50, b = 150, none = 100 - 0.5, outside = 5;
  (void)none;
  // A release counts only when it lands on the same object as the remembered press. A release
  // elsewhere discards the press, so a later release on a gives nothing. A move keeps the press. A
  // shift value of 2 stops the release from acting, while 8 does not.
  const TCase cases[] = {
      {"press and release on a", {{0, a, 1, 1}, {8, a, 1, 2}}, u"nextslide"},
      {"with the right button", {{0, a, 2, 1}, {0, a, 2, 2}}, u"nextslide"},
      {"press on a, release on b", {{0, a, 1, 1}, {8, b, 1, 2}}, u""},
      {"stale press: released elsewhere, then a release on a",
       {{0, a, 1, 1}, {8, outside, 1, 2}, {0, a, 1, 2}},
       u""},
      {"stale press: released on b, then a release on a",
       {{0, a, 1, 1}, {8, b, 1, 2}, {0, a, 1, 2}},
       u""},
      {"release alone", {{0, a, 1, 2}}, u""},
      {"right button held", {{0, a, 1, 1}, {2, a, 1, 2}}, u""},
      {"moving in between keeps the press",
       {{0, a, 1, 1}, {8, a, 0, 0}, {8, a, 1, 2}},
       u"nextslide"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSlideShow show;
    auto slide = ClickSlide(show);
    ASSERT_NE(slide, nullptr);
    TSlideMouseResult result;
    for (const TEvent& e : c.Events)
      result = slide->MouseEvent(e.Shift, e.X, 50, e.Button, e.Kind, true);
    EXPECT_EQ(result.Action, c.Action);
  }
}

TEST(OrvSlide, MouseHitsAndRefusals) {
  TSlideShow show;
  auto slide = ClickSlide(show);
  ASSERT_NE(slide, nullptr);
  // Hits need the enabled flag and a shift value other than 2, and a point such as (5, 5) that
  // lies over no object hits nothing.
  TSlideMouseResult result = slide->MouseEvent(0, 50, 50, 0, smMove, true);
  ASSERT_NE(result.Hit, nullptr);
  EXPECT_EQ(result.Hit->Name(), u"a");
  EXPECT_EQ(slide->MouseEvent(0, 100, 50, 0, smMove, true).Hit->Name(), u"c");
  EXPECT_EQ(slide->MouseEvent(0, 5, 5, 0, smMove, true).Hit, nullptr);
  EXPECT_EQ(slide->MouseEvent(0, 50, 50, 0, smMove, false).Hit, nullptr);
  EXPECT_EQ(slide->MouseEvent(2, 50, 50, 0, smMove, true).Hit, nullptr);
  // A press while disabled is not remembered.
  slide->MouseEvent(0, 50, 50, 1, smPress, false);
  EXPECT_EQ(slide->MouseEvent(0, 50, 50, 1, smRelease, true).Action, u"");
}

TEST(OrvSlide, PreloadPreparesOnceAndUnloadReleases) {
  TSlideShow show;
  show.AddPicture(u"tile.png", SolidPicture(20, 10, 0xFF00FF00));
  show.AddPicture(u"p.png", SolidPicture(20, 10, 0xFFFFFFFF));
  auto slide = show.Slide(
      Project("opt_bstyle=2\nopt_bname=tile.png\n", "object p: Image\n  ImageName=p.png\nend\n"),
      u"slide1");
  ASSERT_NE(slide, nullptr);
  TRecordingDrawer drawer;
  slide->Preload(drawer);
  // Without a target nothing is prepared, yet the slide still records the drawer as its preloaded
  // one.
  EXPECT_EQ(CountCalls(drawer, "PrepareImage"), 0);  // no target yet
  drawer.AttachTarget(nullptr, TRect{0, 0, 200, 100}, false);
  slide->Preload(drawer);
  // Remembered although nothing was ready the first time.
  EXPECT_EQ(CountCalls(drawer, "PrepareImage"), 0);
  slide->Unload(drawer);
  EXPECT_EQ(slide->PreloadedDrawer(), nullptr);
  drawer.ClearCalls();
  slide->Preload(drawer);
  // After Unload clears the record, Preload prepares two images: the background tile and p.png. A
  // repeat Preload with the same drawer prepares nothing new, and Unload releases both.
  EXPECT_EQ(CountCalls(drawer, "PrepareImage"), 2);
  slide->Preload(drawer);
  EXPECT_EQ(CountCalls(drawer, "PrepareImage"), 2);
  slide->Unload(drawer);
  EXPECT_EQ(CountCalls(drawer, "ReleaseImage"), 2);
}

TEST(OrvDialog, DrawsItsChildrenWithoutBackgroundAtItsFadeOpacity) {
  TSlideShow show;
  TOrvDialog dialog(&show.Host(), u"about");
  dialog.SetDefaults();
  dialog.SetSize(200, 100);
  dialog.SetScreenOrigin({100, 50});
  TOrvObject::Create<TOrvObject>(dialog, u"");
  dialog.EvaluateAndTransform(true, 0);
  TRecordingDrawer drawer;
  drawer.DrawItem(dialog);
  // No DrawBox means the dialog draws no background. The two DrawItem calls are the dialog itself
  // and its one child.
  EXPECT_EQ(CountCalls(drawer, "DrawBox"), 0);
  EXPECT_EQ(CountCalls(drawer, "DrawItem"), 2);
  EXPECT_EQ(dialog.SlideOpacity(), 0);
  // Before this call the opacity read 0 after SetDefaults; the child's opacity follows the fade
  // value the dialog is given.
  dialog.SetFadeOpacity(40);
  EXPECT_FLOAT_EQ(dialog.Child(0).GetOpacity(), 40);
}

}  // namespace
}  // namespace orv
