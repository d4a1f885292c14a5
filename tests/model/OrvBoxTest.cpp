/*
 * Builds one-slide shows around a single box-like object and checks the DrawBox calls a recording
 * drawer receives for it. BoxCalls is the shared path: it wraps the class and keys in a show text,
 * reads the slide, evaluates it at time 100, draws it and keeps only the object boxes. The fill
 * test compares fill modes, colours, alphas and key-point opacity with the call's parameter text,
 * and the empty-box test checks that a zero or negative side suppresses the call.
 */
#include "model/OrvBox.h"

#include <gtest/gtest.h>

#include <string>

#include "model/SlideTestUtil.h"
#include "render/RecordingDrawer.h"

namespace orv {
namespace {

using test::TRecordingDrawer;
using test::TSlideShow;

// The drawer calls of a slide holding one object of `className` read from `keys`.
std::vector<std::string> BoxCalls(const std::string& className, const std::string& keys) {
  TSlideShow show;
  // FitMode=None keeps the object at the size it reads, so Size=40,20 comes out as axes of 40 and
  // 20 in the call.
  auto slide =
      show.Slide("[main]\nopt_slidescount=1\nopt_synchpos1=10000\n[s]\nobject b: " + className +
                     "\n  FitMode=None\n" + keys + "end\n",
                 u"s");
  EXPECT_NE(slide, nullptr);
  // The EXPECT_NE has already failed here; returning no calls keeps the callers from dereferencing
  // a null slide.
  if (!slide) return {};
  TRecordingDrawer drawer;
  // Evaluation comes before drawing so the object's key values and placement are set when the
  // drawer reads them.
  slide->EvaluateAndTransform(true, 100);
  drawer.DrawItem(*slide);
  std::vector<std::string> boxes;
  for (const std::string& call : drawer.Calls) {
    // The first box is the slide's background.
    if (call.starts_with("DrawBox") && !call.starts_with("DrawBox at (-1,-1,0)")) {
      boxes.push_back(call);
    }
  }
  return boxes;
}

TEST(OrvBox, FillModesAndColours) {
  struct TCase {
    const char* Keys;
    const char* Params;
  };
  // Colours print as alpha, red, green, blue in hex: Alpha1=128 with Color1=1,2,3 gives 80010203,
  // and Alpha2=7 gives 07040506. With no FillMode, or the lowercase name, the fill is 8;
  // Alpha1=999 leaves the first colour at FF000000 while the key point's Opacity=30 sets the
  // opacity.
  const TCase cases[] = {
      {"", "fill=8 colors=FF000000,FF000000 opacity=100 factors=1x1 aspect=2 smooth=0"},
      {"FillMode=Solid\nColor1=1,2,3\nColor2=4,5,6\nAlpha1=128\n",
       "fill=8 colors=80010203,80010203 opacity=100 factors=1x1 aspect=2 smooth=0"},
      {"FillMode=HGradient\nColor1=1,2,3\nColor2=4,5,6\nAlpha2=7\nAntialiased=1\n",
       "fill=6 colors=FF010203,07040506 opacity=100 factors=1x1 aspect=2 smooth=1"},
      {"FillMode=VGradient\n",
       "fill=5 colors=FF000000,FF000000 opacity=100 factors=1x1 aspect=2 smooth=0"},
      {"FillMode=TLBRGradient\n",
       "fill=0 colors=FF000000,FF000000 opacity=100 factors=1x1 aspect=2 smooth=0"},
      {"FillMode=TRBLGradient\n",
       "fill=1 colors=FF000000,FF000000 opacity=100 factors=1x1 aspect=2 smooth=0"},
      // The fill mode is compared with its case.
      {"FillMode=hgradient\n",
       "fill=8 colors=FF000000,FF000000 opacity=100 factors=1x1 aspect=2 smooth=0"},
      {"Alpha1=999\nobject k: KeyPoint\n  Opacity=30\nend\n",
       "fill=8 colors=FF000000,FF000000 opacity=30 factors=1x1 aspect=2 smooth=0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Keys);
    const std::vector<std::string> boxes = BoxCalls("Box", std::string("Size=40,20\n") + c.Keys);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              std::string("DrawBox at (80,40,0) x=(40,0,0) y=(0,20,0) anchor=(0,0) ") + c.Params);
  }
}

TEST(OrvBox, EmptyBoxesAreNotDrawn) {
  // A side of zero or below gives no DrawBox call, while a 1 by 1 frame gives exactly one.
  for (const char* size : {"0,0", "0,10", "10,0", "-4,3"}) {
    SCOPED_TRACE(size);
    EXPECT_TRUE(BoxCalls("Frame", std::string("Size=") + size + "\n").empty());
  }
  EXPECT_EQ(BoxCalls("Frame", "Size=1,1\n").size(), 1u);
}

}  // namespace
}  // namespace orv
