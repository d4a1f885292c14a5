#include "composition/SlideProducer.h"

#include <gtest/gtest.h>

#include <vector>

namespace orv {
namespace {

// The slide area for fit and cover, odd sizes, scales and fixed-size mode.
TEST(SlideArea, Table) {
  struct TCase {
    const char* name;
    TSlideAreaParams params;
    TSize size;
  };
  auto P = [](TSize out, TSlideFit fit, double aspect, TSize design = {}, bool fixed = false,
              bool upscale = false, float sx = 100, float sy = 100) {
    TSlideAreaParams p;
    p.output = out;
    p.fit = fit;
    p.aspect = aspect;
    p.design = design;
    p.fixedSize = fixed;
    p.upscale = upscale;
    p.scaleX = sx;
    p.scaleY = sy;
    return p;
  };
  const std::vector<TCase> cases = {
      {"4:3 fit in 16:9", P({1920, 1080}, TSlideFit::Fit, 4.0 / 3.0), {1440, 1080}},
      {"4:3 cover 16:9", P({1920, 1080}, TSlideFit::Cover, 4.0 / 3.0), {1920, 1440}},
      {"16:9 fit in 4:3", P({1024, 768}, TSlideFit::Fit, 16.0 / 9.0), {1024, 576}},
      {"odd width made even", P({1000, 601}, TSlideFit::Fit, 4.0 / 3.0), {802, 601}},
      {"odd height made even", P({801, 1000}, TSlideFit::Fit, 4.0 / 3.0), {801, 602}},
      {"odd width at the edge stays", P({301, 201}, TSlideFit::Fit, 301.0 / 201.0), {301, 201}},
      {"fixed 800x600 no upscale",
       P({1920, 1080}, TSlideFit::Fit, 4.0 / 3.0, {800, 600}, true),
       {800, 600}},
      {"fixed 800x600 upscale",
       P({1920, 1080}, TSlideFit::Fit, 4.0 / 3.0, {800, 600}, true, true),
       {1440, 1080}},
      {"fixed, output smaller",
       P({640, 360}, TSlideFit::Fit, 4.0 / 3.0, {800, 600}, true),
       {480, 360}},
      {"fixed, tall output",
       P({600, 1000}, TSlideFit::Fit, 4.0 / 3.0, {800, 600}, true),
       {600, 450}},
      {"fixed without design size is skipped",
       P({1920, 1080}, TSlideFit::Fit, 16.0 / 9.0, {0, 0}, true),
       {1920, 1080}},
      {"half scale",
       P({1920, 1080}, TSlideFit::Fit, 16.0 / 9.0, {}, false, false, 50, 50),
       {1920, 1080}},
      {"empty output", P({0, 720}, TSlideFit::Fit, 16.0 / 9.0), {0, 0}},
      {"zero scale",
       P({1280, 720}, TSlideFit::Cover, 16.0 / 9.0, {}, false, false, 0, 100),
       {0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TSize size = ComputeSlideSize(c.params);
    EXPECT_EQ(size.Width, c.size.Width);
    EXPECT_EQ(size.Height, c.size.Height);
  }
}

// The area is centred and clipped to the output; an empty one is (0, 0, 0, 0).
TEST(SlideArea, RectCentredAndClipped) {
  const TRect fit = CentredSlideRect({1920, 1080}, {1440, 1080});
  EXPECT_EQ(fit.Left, 240);
  EXPECT_EQ(fit.Right, 1680);
  const TRect cover = CentredSlideRect({1920, 1080}, {1920, 1440});
  EXPECT_EQ(cover.Top, 0);
  EXPECT_EQ(cover.Bottom, 1080);
  const TRect empty = CentredSlideRect({100, 100}, {0, 50});
  EXPECT_EQ(empty.Left, 0);
  EXPECT_EQ(empty.Right, 0);
  EXPECT_EQ(empty.Bottom, 0);
}

// A design size that is not positive takes the output's aspect: no division by zero.
TEST(SlideArea, AspectSources) {
  EXPECT_DOUBLE_EQ(SlideAspect(13, {800, 600}, {1920, 1080}, 0), 800.0 / 600.0);
  EXPECT_DOUBLE_EQ(SlideAspect(13, {0, 0}, {1920, 1080}, 0), 1920.0 / 1080.0);
  EXPECT_DOUBLE_EQ(SlideAspect(12, {800, 600}, {1920, 1080}, 1.5), 1.5);
  EXPECT_DOUBLE_EQ(SlideAspect(12, {800, 600}, {1920, 0}, 0), 1.333333333);
}

// Three slides of 1000 ms each with 200 ms transitions, repeating every 3000 ms, plus the virtual
// records before the first slide.
TSlideInfo Timeline(int32_t k) {
  TSlideInfo info;
  if (k == -1) {
    info = {-1073741823, 0, 0, 200, 200, {}};
  } else if (k < -1) {
    info = {-2147483647, -1073741823, 0, 0, -1073741823, {}};
  } else {
    const int32_t loop = k / 3, i = k % 3;
    const double shift = loop * 3000.0;
    info.start = i * 1000 + shift;
    info.end = info.start + 1000;
    info.transitionIn = 200;
    info.nextTransition = 200;
    info.visibleEnd = info.end + 200;
  }
  return info;
}

// The slides visible at a time: the virtual slide before the show, one slide, two during a
// transition, the wrap into the next loop; the cursor moves both ways.
TEST(FindActiveSlides, Table) {
  struct TCase {
    double time;
    int32_t first, last;
  };
  const std::vector<TCase> cases = {
      {-50, -1, -1}, {0, -1, 0},   {100, -1, 0}, {500, 0, 0}, {1100, 0, 1},
      {1300, 1, 1},  {3100, 2, 3}, {3500, 3, 3}, {700, 0, 0}, {6500, 6, 6},
  };
  int32_t cursor = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.time);
    const TActiveRange range = FindActiveSlides(cursor, c.time, Timeline);
    EXPECT_EQ(range.first, c.first);
    EXPECT_EQ(range.last, c.last);
  }
}

}  // namespace
}  // namespace orv
