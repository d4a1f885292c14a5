#include "graphics/HslAdjust.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GraphicsTestUtil.h"

namespace orv {
namespace {

std::string Name(int r, int g, int b) {
  return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
}

// Expected values computed outside the program (Python, integers and doubles with
// halves-to-even rounding) from the conversion formulas on the 0..255 scale: saturation divides
// by 511 - max - min for L >= 128 (L rounded first), hue is 42.5 per sixth of the turn and wraps
// by 255.
TEST(HslAdjust, RgbToHslMatchesFormulaOracle) {
  struct Case {
    int r, g, b, h, s, l;
  };
  const Case cases[] = {
      {255, 0, 0, 0, 254, 128},       {0, 0, 255, 170, 254, 128},    {100, 100, 100, 0, 0, 100},
      {200, 100, 50, 14, 153, 125},   {10, 250, 128, 106, 244, 130}, {0, 0, 0, 0, 0, 0},
      {255, 255, 255, 0, 0, 255},     {128, 127, 126, 21, 2, 127},   {3, 200, 199, 127, 247, 102},
      {130, 183, 14, 56, 219, 98},    {238, 127, 26, 20, 219, 132},  {80, 57, 190, 177, 137, 124},
      {240, 126, 194, 230, 200, 183}, {52, 127, 6, 69, 232, 66},     {110, 208, 143, 99, 129, 159},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.r, c.g, c.b));
    const THsl hsl = RgbToHsl({uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
    EXPECT_EQ(std::vector<int>({hsl.H, hsl.S, hsl.L}), std::vector<int>({c.h, c.s, c.l}));
  }
}

// Against the standard HLS conversion (Python's colorsys, scaled by 255): hue and lightness
// within their rounding (0.5), saturation within 2 levels, the gap the 511 denominator leaves
// against 510 for light colours.
TEST(HslAdjust, RgbToHslCloseToStandardHls) {
  struct Case {
    int r, g, b;
    double h, s, l;
  };
  const Case cases[] = {
      {255, 0, 0, 0.0000, 255.0000, 127.5000},       {0, 0, 255, 170.0000, 255.0000, 127.5000},
      {100, 100, 100, 0.0000, 0.0000, 100.0000},     {200, 100, 50, 14.1667, 153.0000, 125.0000},
      {10, 250, 128, 105.8958, 244.8000, 130.0000},  {0, 0, 0, 0.0000, 0.0000, 0.0000},
      {255, 255, 255, 0.0000, 0.0000, 255.0000},     {128, 127, 126, 21.2500, 2.0079, 127.0000},
      {3, 200, 199, 127.2843, 247.4631, 101.5000},   {130, 183, 14, 55.8284, 218.7563, 98.5000},
      {238, 127, 26, 20.2476, 219.7561, 132.0000},   {80, 57, 190, 177.3496, 137.3077, 123.5000},
      {240, 126, 194, 229.6491, 201.8750, 183.0000}, {52, 127, 6, 68.8430, 231.9925, 66.5000},
      {110, 208, 143, 99.3112, 130.1562, 159.0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.r, c.g, c.b));
    const THsl hsl = RgbToHsl({uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
    EXPECT_LE(std::fabs(hsl.H - c.h), 0.5);
    EXPECT_LE(std::fabs(hsl.L - c.l), 0.5);
    EXPECT_LE(std::fabs(hsl.S - c.s), 2.0);
  }
}

// Whole adjustments on single pixels, against the same outside oracle: the change in lightness
// and saturation is percent x 256 div 100 (clamped), the hue change degrees x 256 div 360
// wrapped by 256. Pure red with a full turn comes back as (255, 1, 1): the scales are kept.
TEST(HslAdjust, AdjustMatchesFormulaOracle) {
  struct Case {
    TRgb in;
    int l, s, h;
    TRgb out;
  };
  const Case cases[] = {
      {{255, 0, 0}, 0, 0, 360, {255, 1, 1}},
      {{255, 0, 0}, 10, 0, 0, {255, 51, 51}},
      {{255, 0, 0}, 0, -100, 0, {128, 128, 128}},
      {{255, 0, 0}, 0, 0, 120, {1, 255, 1}},
      {{255, 0, 0}, -30, 40, -200, {0, 104, 71}},
      {{255, 0, 0}, 5, 5, 5, {255, 41, 25}},
      {{255, 0, 0}, 0, 0, -720, {255, 1, 1}},
      {{255, 0, 0}, 100, 100, 1000, {255, 255, 255}},
      {{0, 0, 255}, 0, 0, 360, {1, 1, 255}},
      {{0, 0, 255}, 10, 0, 0, {51, 51, 255}},
      {{0, 0, 255}, 0, -100, 0, {128, 128, 128}},
      {{0, 0, 255}, 0, 0, 120, {255, 1, 1}},
      {{0, 0, 255}, -30, 40, -200, {104, 69, 0}},
      {{0, 0, 255}, 5, 5, 5, {41, 25, 255}},
      {{0, 0, 255}, 0, 0, -720, {1, 1, 255}},
      {{0, 0, 255}, 100, 100, 1000, {255, 255, 255}},
      {{100, 100, 100}, 0, 0, 360, {100, 100, 100}},
      {{100, 100, 100}, 10, 0, 0, {125, 125, 125}},
      {{100, 100, 100}, 0, -100, 0, {100, 100, 100}},
      {{100, 100, 100}, 0, 0, 120, {100, 100, 100}},
      {{100, 100, 100}, -30, 40, -200, {14, 34, 28}},
      {{100, 100, 100}, 5, 5, 5, {117, 107, 107}},
      {{100, 100, 100}, 0, 0, -720, {100, 100, 100}},
      {{100, 100, 100}, 100, 100, 1000, {255, 255, 255}},
      {{200, 100, 50}, 0, 0, 360, {200, 99, 50}},
      {{200, 100, 50}, 10, 0, 0, {213, 129, 87}},
      {{200, 100, 50}, 0, -100, 0, {125, 125, 125}},
      {{200, 100, 50}, 0, 0, 120, {50, 200, 99}},
      {{200, 100, 50}, -30, 40, -200, {0, 97, 98}},
      {{200, 100, 50}, 5, 5, 5, {213, 122, 61}},
      {{200, 100, 50}, 0, 0, -720, {200, 99, 50}},
      {{200, 100, 50}, 100, 100, 1000, {255, 255, 255}},
      {{10, 250, 128}, 0, 0, 360, {10, 250, 129}},
      {{10, 250, 128}, 10, 0, 0, {59, 251, 154}},
      {{10, 250, 128}, 0, -100, 0, {130, 130, 130}},
      {{10, 250, 128}, 0, 0, 120, {129, 10, 250}},
      {{10, 250, 128}, -30, 40, -200, {108, 0, 89}},
      {{10, 250, 128}, 5, 5, 5, {29, 255, 157}},
      {{10, 250, 128}, 0, 0, -720, {10, 250, 129}},
      {{10, 250, 128}, 100, 100, 1000, {255, 255, 255}},
      {{0, 0, 0}, 0, 0, 360, {0, 0, 0}},
      {{0, 0, 0}, 10, 0, 0, {25, 25, 25}},
      {{0, 0, 0}, 0, -100, 0, {0, 0, 0}},
      {{0, 0, 0}, 0, 0, 120, {0, 0, 0}},
      {{0, 0, 0}, -30, 40, -200, {0, 0, 0}},
      {{0, 0, 0}, 5, 5, 5, {13, 12, 11}},
      {{0, 0, 0}, 0, 0, -720, {0, 0, 0}},
      {{0, 0, 0}, 100, 100, 1000, {255, 255, 255}},
      {{255, 255, 255}, 0, 0, 360, {255, 255, 255}},
      {{255, 255, 255}, 10, 0, 0, {255, 255, 255}},
      {{255, 255, 255}, 0, -100, 0, {255, 255, 255}},
      {{255, 255, 255}, 0, 0, 120, {255, 255, 255}},
      {{255, 255, 255}, -30, 40, -200, {149, 209, 190}},
      {{255, 255, 255}, 5, 5, 5, {255, 255, 255}},
      {{255, 255, 255}, 0, 0, -720, {255, 255, 255}},
      {{255, 255, 255}, 100, 100, 1000, {255, 255, 255}},
      {{128, 127, 126}, 0, 0, 360, {128, 127, 126}},
      {{128, 127, 126}, 10, 0, 0, {153, 152, 151}},
      {{128, 127, 126}, 0, -100, 0, {127, 127, 127}},
      {{128, 127, 126}, 0, 0, 120, {126, 128, 127}},
      {{128, 127, 126}, -30, 40, -200, {30, 64, 72}},
      {{128, 127, 126}, 5, 5, 5, {145, 140, 133}},
      {{128, 127, 126}, 0, 0, -720, {128, 127, 126}},
      {{128, 127, 126}, 100, 100, 1000, {255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.in.R, c.in.G, c.in.B) + " by " + Name(c.l, c.s, c.h));
    auto bitmap = test::MakeBitmap(1, 1, FormatA8R8G8B8());
    bitmap->Row<TFColorA>(0)[0] = {c.in.B, c.in.G, c.in.R, 77};
    AdjustHSL(*bitmap, TRect{0, 0, 1, 1}, c.l, c.s, c.h);
    const TFColorA p = bitmap->Row<TFColorA>(0)[0];
    EXPECT_EQ(std::vector<int>({p.R, p.G, p.B, p.A}),
              std::vector<int>({c.out.R, c.out.G, c.out.B, 77}));
  }
}

// No change leaves every pixel as it is (even those the conversions would not give back), and
// only the clipped rectangle changes; progress is asked once per row.
TEST(HslAdjust, NoChangeAndClipping) {
  auto bitmap = test::MakeBitmap(3, 3, FormatA8R8G8B8());
  test::FillRandom(*bitmap, 8);
  std::vector<std::vector<uint8_t>> before;
  for (int32_t y = 0; y < 3; ++y) before.push_back(test::RowBytes(*bitmap, y));
  AdjustHSL(*bitmap, TRect{0, 0, 3, 3}, 0, 0, 0);
  for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(test::RowBytes(*bitmap, y), before[y]);
  int calls = 0;
  bitmap->SetOnProgress([&](float) { return ++calls > 0; });
  AdjustHSL(*bitmap, TRect{2, 1, 9, 9}, 0, -100, 0);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(test::RowBytes(*bitmap, 0), before[0]);
  for (int32_t y = 1; y < 3; ++y) {
    const auto row = test::RowBytes(*bitmap, y);
    EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + 8),
              std::vector<uint8_t>(before[y].begin(), before[y].begin() + 8));
    EXPECT_EQ(row[8], row[9]);  // desaturated: grey
    EXPECT_EQ(row[9], row[10]);
    EXPECT_EQ(row[11], before[y][11]);  // alpha untouched
  }
}

}  // namespace
}  // namespace orv
