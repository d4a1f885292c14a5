#include "model/OrvViewPort.h"

#include <gtest/gtest.h>

#include <string>

#include "model/SlideTestUtil.h"
#include "render/RecordingDrawer.h"

namespace orv {
namespace {

using test::SolidPicture;
using test::TRecordingDrawer;
using test::TSlideShow;

std::vector<std::string> CallsStarting(const TRecordingDrawer& drawer, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& call : drawer.Calls) {
    if (call.starts_with(prefix)) found.push_back(call);
  }
  return found;
}

// A viewport at opacity 50 holding a box and the masks described by `masks`.
std::unique_ptr<TOrvSlide> ViewPortSlide(TSlideShow& show, const std::string& masks,
                                         const std::string& viewportKeys = "") {
  show.AddPicture(u"m.png", SolidPicture(20, 10, 0xFF808080));
  return show.Slide(
      "[main]\nopt_slidescount=1\nopt_synchpos1=10000\n[s]\n"
      "object v: ViewPort\n  Size=100,50\n  FitMode=None\n" +
          viewportKeys +
          "  object k: KeyPoint\n    Opacity=50\n  end\n"
          "  object b: Box\n    Size=10,10\n  end\n" +
          masks + "end\n",
      u"s");
}

const char* const kMaskA =
    "  object a: Mask\n    ImageName=m.png\n    FitMode=None\n    PosMode=Absolute\n"
    "    object k: KeyPoint\n      Opacity=80\n      Position=-10,0\n    end\n  end\n";
const char* const kLateMask =
    "  object z: Mask\n    ImageName=m.png\n    FitMode=None\n    DeltaTime1=5000\n  end\n";

TEST(OrvViewPort, MaskEntriesCarryTheirPlacementAndOpacity) {
  TSlideShow show;
  auto slide = ViewPortSlide(show, std::string(kMaskA) + kLateMask);
  ASSERT_NE(slide, nullptr);
  TRecordingDrawer drawer;
  slide->EvaluateAndTransform(true, 100);
  EXPECT_TRUE(slide->MasksActive());
  drawer.DrawItem(*slide);
  const std::vector<std::string> masked = CallsStarting(drawer, "DrawMasked");
  ASSERT_EQ(masked.size(), 1u);
  // Mask a: 80 % of the viewport's 50 %; the late mask is listed with opacity 0. The masks
  // are centred 10 px left of the viewport's anchor (the slide's centre) and on it.
  EXPECT_EQ(masked[0],
            "DrawMasked masks=2 - color=FF00FF00 mode=0 last=1 [(90,50,0) opacity=40] "
            "[(100,50,0) opacity=0]");
  // The contents are drawn only from inside DrawMasked: the one box is the background.
  EXPECT_EQ(CallsStarting(drawer, "DrawBox").size(), 1u);
}

TEST(OrvViewPort, NothingWhenEveryMaskIsOutOfTime) {
  TSlideShow show;
  auto slide = ViewPortSlide(show, kLateMask);
  ASSERT_NE(slide, nullptr);
  TRecordingDrawer drawer;
  slide->EvaluateAndTransform(true, 100);
  EXPECT_FALSE(slide->MasksActive());
  drawer.DrawItem(*slide);
  EXPECT_TRUE(CallsStarting(drawer, "DrawMasked").empty());
  // Once the mask's window opens, the viewport draws.
  drawer.ClearCalls();
  slide->EvaluateAndTransform(true, 6000);
  drawer.DrawItem(*slide);
  EXPECT_EQ(CallsStarting(drawer, "DrawMasked").size(), 1u);
}

TEST(OrvViewPort, BackgroundFillKeys) {
  TSlideShow show;
  auto slide = ViewPortSlide(show, kMaskA, "  BkFillMode=1\n  BkColor=255,0,0\n");
  ASSERT_NE(slide, nullptr);
  TRecordingDrawer drawer;
  slide->EvaluateAndTransform(true, 100);
  // A filled background needs no off-screen drawing.
  EXPECT_FALSE(slide->MasksActive());
  drawer.DrawItem(*slide);
  const std::vector<std::string> masked = CallsStarting(drawer, "DrawMasked");
  ASSERT_EQ(masked.size(), 1u);
  EXPECT_TRUE(masked[0].starts_with("DrawMasked masks=1 - color=FFFF0000 mode=1 last=0"))
      << masked[0];
}

// Calls Draw again from inside DrawMasked, as the GPU drawer does, so the contents are drawn.
class TNestingDrawer : public TRecordingDrawer {
 public:
  void DrawMasked(TDrawItem& viewport, const std::vector<TMaskEntry>& masks, TImage* picture,
                  TDrawColor color, int32_t mode, int32_t last) override {
    TRecordingDrawer::DrawMasked(viewport, masks, picture, color, mode, last);
    viewport.Draw(*this);
  }
};

TEST(OrvViewPort, ContentsAreDrawnFromInsideDrawMasked) {
  for (const int zSort : {0, 1, 2}) {
    SCOPED_TRACE(zSort);
    TSlideShow show;
    show.AddPicture(u"m.png", SolidPicture(20, 10, 0xFF808080));
    auto slide = show.Slide(
        "[main]\nopt_slidescount=1\nopt_synchpos1=10000\n[s]\nZSort=" + std::to_string(zSort) +
            "\nobject v: ViewPort\n  Size=100,50\n  FitMode=None\n"
            "  object b: Box\n    Size=10,10\n    FitMode=None\n  end\n" +
            kMaskA + "end\n",
        u"s");
    ASSERT_NE(slide, nullptr);
    TNestingDrawer drawer;
    slide->EvaluateAndTransform(true, 100);
    drawer.DrawItem(*slide);
    // With ZSort 2 the slide draws the viewport in three passes, and the viewport its contents.
    EXPECT_EQ(CallsStarting(drawer, "DrawMasked").size(), zSort == 2 ? 3u : 1u);
    EXPECT_EQ(CallsStarting(drawer, "DrawBox at (95,45,0)").size(), zSort == 2 ? 9u : 1u);
    EXPECT_TRUE(CallsStarting(drawer, "DrawImage").empty());
  }
}

TEST(OrvMask, KeysAndOpacityOutsideAViewport) {
  TSlideShow show;
  show.AddPicture(u"m.png", SolidPicture(20, 10, 0xFF808080));
  auto slide = show.Slide(
      "[main]\nopt_slidescount=1\nopt_synchpos1=10000\n[s]\n"
      "object a: Mask\n  ImageName=m.png\n  Antialiased=1\n  MipLevels=1\n  AnimColumns=2\n"
      "  AnimCount=2\n  object k: KeyPoint\n    Opacity=70\n  end\nend\n",
      u"s");
  ASSERT_NE(slide, nullptr);
  auto& mask = static_cast<TOrvMask&>(slide->Child(0));
  slide->EvaluateAndTransform(true, 100);
  const TImageDrawParams params = mask.PictureParams();
  EXPECT_FALSE(params.SmoothEdges);
  EXPECT_FALSE(params.MipLevels);
  EXPECT_EQ(mask.AnimationParams(), TImageAnimationParams{});
  EXPECT_FLOAT_EQ(params.Opacity, 70);
  // The picture went through the mask conversion: alpha from the brightness.
  ASSERT_NE(mask.Picture(), nullptr);
  EXPECT_EQ(mask.Width(), 20);
}

}  // namespace
}  // namespace orv
