#include "graphics/SysBitmapUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "GraphicsTestUtil.h"
#include "graphics/KernelSelect.h"

namespace orv {
namespace {

using test::FillRandom;
using test::MakeBitmap;

const TCommonPixelFormat& FormatOf(int bytes) {
  return bytes == 4 ? FormatA8R8G8B8() : FormatR8G8B8();
}

uint8_t At(const TSysBitmap& b, int64_t x, int64_t y, int ch) {
  return b.ScanLine(static_cast<int32_t>(y))[x * b.BytesPerPixel() + ch];
}

// Runs fn under each kernel mode and restores the mode.
template <class F>
void ForEachKernelMode(F&& fn) {
  const TKernelMode saved = KernelMode();
  for (TKernelMode mode : {TKernelMode::Reference, TKernelMode::Fast}) {
    SCOPED_TRACE(mode == TKernelMode::Reference ? "reference kernels" : "fast kernels");
    SetKernelMode(mode);
    fn();
  }
  SetKernelMode(saved);
}

// 1-2-1 binomial filter centred on (2x, 2y), edges clamped, truncated division by 16.
uint8_t HalveOracle(const TSysBitmap& s, int32_t x, int32_t y, int ch) {
  const int k[3] = {1, 2, 1};
  int sum = 0;
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      const int64_t sx = std::clamp<int64_t>(2 * x + i, 0, s.Width() - 1);
      const int64_t sy = std::clamp<int64_t>(2 * y + j, 0, s.Height() - 1);
      sum += k[i + 1] * k[j + 1] * At(s, sx, sy, ch);
    }
  return static_cast<uint8_t>(sum / 16);
}

// Halving matches the binomial filter for every size, including destinations larger than half
// the source (all border columns) and single rows or columns.
TEST(HalveBitmap, MatchesBinomialFilter) {
  struct Case {
    int32_t w, h, W, H;
  };
  const Case cases[] = {{1, 1, 1, 1}, {2, 3, 1, 2}, {3, 3, 2, 2}, {8, 6, 4, 3},   {9, 7, 5, 4},
                        {7, 1, 4, 1}, {1, 9, 1, 5}, {5, 5, 4, 4}, {33, 17, 17, 9}};
  ForEachKernelMode([&] {
    for (int bytes : {3, 4}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes " + std::to_string(c.w) + "x" +
                     std::to_string(c.h) + "->" + std::to_string(c.W) + "x" + std::to_string(c.H));
        auto src = MakeBitmap(c.w, c.h, FormatOf(bytes));
        FillRandom(*src, static_cast<uint32_t>(c.w * 31 + c.h));
        auto dst = MakeBitmap(c.W, c.H, FormatOf(bytes));
        if (bytes == 4)
          HalveBitmap32(*src, *dst);
        else
          HalveBitmap24(*src, *dst);
        for (int32_t y = 0; y < c.H; ++y)
          for (int32_t x = 0; x < c.W; ++x)
            for (int ch = 0; ch < bytes; ++ch)
              ASSERT_EQ(At(*dst, x, y, ch), HalveOracle(*src, x, y, ch)) << x << "," << y;
      }
    }
  });
}

// Halving 3 x 3 into 2 x 2: pixel (1, 1) samples source (2, 2) with its right and lower
// neighbours clamped to column and row 2. A uniform picture keeps its colour.
TEST(HalveBitmap, CornerClampAndUniform) {
  auto src = MakeBitmap(3, 3, FormatA8R8G8B8());
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) src->Row<TFColorA>(y)[x] = {uint8_t(10 * (3 * y + x)), 7, 7, 7};
  auto dst = MakeBitmap(2, 2, FormatA8R8G8B8());
  ForEachKernelMode([&] {
    HalveBitmap32(*src, *dst);
    // 1*40 + 2*50 + 1*50 + 2*70 + 4*80 + 2*80 + 1*70 + 2*80 + 1*80 = 1120; / 16 = 70
    EXPECT_EQ(dst->Row<TFColorA>(1)[1].B, 70);
    EXPECT_EQ(dst->Row<TFColorA>(1)[1].G, 7);
  });
}

// The 16.16 formula, written out: sample positions, clamped neighbours, the four weights.
uint8_t BilinearOracle(const TSysBitmap& s, int32_t W, int32_t H, int32_t x, int32_t y, int ch) {
  const uint64_t sx = ((uint64_t(s.Width()) - 1) * 65536) / W;
  const uint64_t sy = ((uint64_t(s.Height()) - 1) * 65536) / H;
  const uint64_t u = 32768 + x * sx, v = 32768 + y * sy;
  const int64_t iu = int64_t(u >> 16), iv = int64_t(v >> 16);
  const uint64_t fu = u & 65535, fv = v & 65535;
  const int64_t iu1 = std::min<int64_t>(iu + 1, s.Width() - 1);
  const int64_t iv1 = std::min<int64_t>(iv + 1, s.Height() - 1);
  const uint64_t w10 = ((65536 - fv) * fu) >> 16, w00 = (65536 - fv) - w10;
  const uint64_t w11 = ((fv + 1) * fu) >> 16, w01 = (fv + 1) - w11;
  return static_cast<uint8_t>((w00 * At(s, iu, iv, ch) + w10 * At(s, iu1, iv, ch) +
                               w01 * At(s, iu, iv1, ch) + w11 * At(s, iu1, iv1, ch)) >>
                              16);
}

// Textbook bilinear interpolation in doubles at the same sample positions.
double BilinearTextbook(const TSysBitmap& s, int32_t W, int32_t H, int32_t x, int32_t y, int ch) {
  const double u = (32768.0 + x * std::floor((s.Width() - 1) * 65536.0 / W)) / 65536.0;
  const double v = (32768.0 + y * std::floor((s.Height() - 1) * 65536.0 / H)) / 65536.0;
  const int64_t iu = int64_t(u), iv = int64_t(v);
  const double a = u - iu, b = v - iv;
  const int64_t iu1 = std::min<int64_t>(iu + 1, s.Width() - 1);
  const int64_t iv1 = std::min<int64_t>(iv + 1, s.Height() - 1);
  return (1 - a) * (1 - b) * At(s, iu, iv, ch) + a * (1 - b) * At(s, iu1, iv, ch) +
         (1 - a) * b * At(s, iu, iv1, ch) + a * b * At(s, iu1, iv1, ch);
}

// The resize follows the fixed-point formula exactly and stays within one level of true
// bilinear interpolation, in both directions and both pixel sizes.
TEST(ResizeBilinear, MatchesFixedPointAndTextbook) {
  struct Case {
    int32_t w, h, W, H;
  };
  const Case cases[] = {{4, 3, 9, 7},   {9, 7, 4, 3},     {1, 1, 3, 2}, {1, 5, 4, 2},
                        {17, 2, 5, 11}, {64, 48, 19, 13}, {5, 5, 5, 5}};
  ForEachKernelMode([&] {
    for (int bytes : {3, 4}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes " + std::to_string(c.w) + "x" +
                     std::to_string(c.h) + "->" + std::to_string(c.W) + "x" + std::to_string(c.H));
        auto src = MakeBitmap(c.w, c.h, FormatOf(bytes));
        FillRandom(*src, static_cast<uint32_t>(c.W * 131 + c.H));
        auto dst = MakeBitmap(c.W, c.H, FormatOf(bytes));
        if (bytes == 4)
          ResizeBilinear32(*src, *dst);
        else
          ResizeBilinear24(*src, *dst);
        for (int32_t y = 0; y < c.H; ++y)
          for (int32_t x = 0; x < c.W; ++x)
            for (int ch = 0; ch < bytes; ++ch) {
              const uint8_t got = At(*dst, x, y, ch);
              ASSERT_EQ(got, BilinearOracle(*src, c.W, c.H, x, y, ch)) << x << "," << y;
              // Truncation and the 65537 weight sum keep it within one level.
              ASSERT_LE(std::fabs(got - BilinearTextbook(*src, c.W, c.H, x, y, ch)), 1.0);
            }
      }
    }
  });
}

// Pictures wider than 32768 pixels: (w - 1) * 65536 no longer fits 32 signed bits.
TEST(ResizeBilinear, WideSourceDoesNotOverflow) {
  auto src = MakeBitmap(40000, 2, FormatA8R8G8B8());
  FillRandom(*src, 9);
  auto dst = MakeBitmap(7, 1, FormatA8R8G8B8());
  ForEachKernelMode([&] {
    ResizeBilinear32(*src, *dst);
    for (int32_t x = 0; x < 7; ++x)
      for (int ch = 0; ch < 4; ++ch)
        ASSERT_EQ(At(*dst, x, 0, ch), BilinearOracle(*src, 7, 1, x, 0, ch));
  });
}

// A uniform picture stays uniform for every byte value (weights sum to 65537).
TEST(ResizeBilinear, UniformStaysUniform) {
  auto src = MakeBitmap(5, 4, FormatA8R8G8B8());
  auto dst = MakeBitmap(13, 7, FormatA8R8G8B8());
  ForEachKernelMode([&] {
    for (uint32_t v = 0; v < 256; ++v) {
      const uint8_t b = static_cast<uint8_t>(v);
      src->FillRect(TRect::FromXYWH(0, 0, 5, 4), b * 0x01010101u);
      ResizeBilinear32(*src, *dst);
      for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 13; ++x) ASSERT_EQ(At(*dst, x, y, 3), b) << v;
    }
  });
}

// Progress goes through the destination's event; a false answer stops after that row.
TEST(ResizeBilinear, StopsWhenAsked) {
  auto src = MakeBitmap(4, 4, FormatA8R8G8B8());
  src->FillRect(TRect::FromXYWH(0, 0, 4, 4), 0xFFFFFFFF);
  ForEachKernelMode([&] {
    auto dst = MakeBitmap(4, 4, FormatA8R8G8B8());
    int calls = 0;
    dst->SetOnProgress([&](float) { return ++calls < 2; });
    ResizeBilinear32(*src, *dst);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(At(*dst, 0, 1, 0), 255);
    EXPECT_EQ(At(*dst, 0, 2, 0), 0);
  });
}

// Horizontal means first (each pixel with its right neighbour, last column kept), then vertical
// means (each row with the row below, last row kept), only inside the clipped rectangle.
TEST(SmoothHalfPixel, AveragesRightThenDown) {
  for (int bytes : {3, 4}) {
    SCOPED_TRACE(bytes);
    auto bitmap = MakeBitmap(5, 4, FormatOf(bytes));
    FillRandom(*bitmap, 12);
    auto before = MakeBitmap(5, 4, FormatOf(bytes));
    before->Assign(*bitmap);
    const TRect rect{1, 1, 9, 9};  // clipped to (1, 1)-(5, 4)
    int calls = 0;
    bitmap->SetOnProgress([&](float) { return ++calls > 0; });
    if (bytes == 4)
      SmoothHalfPixel32(*bitmap, rect);
    else
      SmoothHalfPixel24(*bitmap, rect);
    EXPECT_EQ(calls, 6);
    auto horizontal = [&](int64_t x, int64_t y, int ch) {
      const int p = At(*before, x, y, ch);
      return x + 1 < 5 ? (p + At(*before, x + 1, y, ch)) >> 1 : p;
    };
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 5; ++x)
        for (int ch = 0; ch < bytes; ++ch) {
          int expected = At(*before, x, y, ch);
          if (x >= 1 && y >= 1)
            expected = y + 1 < 4 ? (horizontal(x, y, ch) + horizontal(x, y + 1, ch)) >> 1
                                 : horizontal(x, y, ch);
          ASSERT_EQ(At(*bitmap, x, y, ch), expected) << x << "," << y;
        }
    calls = 0;
    SmoothHalfPixel24(*MakeBitmap(2, 2, FormatR8G8B8()), TRect{2, 0, 4, 2});
    EXPECT_EQ(calls, 0);
  }
}

TEST(SetAlphaInRect, SetsOnlyAlphaInsideTheClippedRect) {
  auto bitmap = MakeBitmap(3, 2, FormatA8R8G8B8());
  FillRandom(*bitmap, 3);
  const auto row0 = test::RowBytes(*bitmap, 0);
  const auto row1 = test::RowBytes(*bitmap, 1);
  SetAlphaInRect(*bitmap, TRect{1, 1, 7, 7}, 0x42);
  EXPECT_EQ(test::RowBytes(*bitmap, 0), row0);
  for (int32_t x = 0; x < 3; ++x) {
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(At(*bitmap, x, 1, ch), row1[x * 4 + ch]);
    EXPECT_EQ(At(*bitmap, x, 1, 3), x == 0 ? row1[3] : 0x42);
  }
}

// A grey picture becomes white with alpha = grey level (at least 1); a coloured one keeps its
// hue at full brightness.
TEST(MaskFromBrightness, GreyAndColour) {
  struct Case {
    const char* name;
    std::vector<TFColor> in;
    std::vector<TFColorA> out;
  };
  const Case cases[] = {
      {"grey",
       {{0, 0, 0}, {1, 2, 3}, {200, 201, 202}},
       {{255, 255, 255, 1}, {255, 255, 255, 3}, {255, 255, 255, 202}}},
      {"colour",
       {{0, 0, 0}, {100, 50, 0}, {1, 0, 0}},
       {{0, 0, 0, 1}, {255, 127, 0, 100}, {255, 0, 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto src = MakeBitmap(3, 1, FormatR8G8B8());
    for (int32_t x = 0; x < 3; ++x) src->Row<TFColor>(0)[x] = c.in[x];
    auto dst = MakeBitmap(3, 1, FormatA8R8G8B8());
    MaskFromBrightness(*src, *dst);
    for (int32_t x = 0; x < 3; ++x) {
      const TFColorA p = dst->Row<TFColorA>(0)[x];
      EXPECT_EQ((std::vector<int>{p.B, p.G, p.R, p.A}),
                (std::vector<int>{c.out[x].B, c.out[x].G, c.out[x].R, c.out[x].A}))
          << x;
    }
  }
}

TEST(HasFlatAlpha, Table) {
  struct Case {
    const char* name;
    std::vector<TFColorA> pixels;
    bool flat, grey;
  };
  const Case cases[] = {
      {"all clear", {{1, 1, 1, 0}, {5, 5, 5, 0}}, true, true},
      {"all opaque colour", {{1, 1, 1, 255}, {0, 50, 0, 255}}, true, false},
      {"clear and opaque", {{1, 1, 1, 0}, {5, 5, 5, 255}}, false, true},
      {"partial", {{1, 1, 1, 255}, {5, 5, 5, 128}}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bitmap = MakeBitmap(2, 1, FormatA8R8G8B8());
    for (int32_t x = 0; x < 2; ++x) bitmap->Row<TFColorA>(0)[x] = c.pixels[x];
    bool grey = false;
    EXPECT_EQ(HasFlatAlpha(*bitmap, grey), c.flat);
    EXPECT_EQ(grey, c.grey);
  }
}

TEST(AlphaFromBrightness, InPlace) {
  auto bitmap = MakeBitmap(2, 1, FormatA8R8G8B8());
  bitmap->Row<TFColorA>(0)[0] = {100, 50, 0, 255};
  bitmap->Row<TFColorA>(0)[1] = {0, 0, 0, 0};
  AlphaFromBrightness(*bitmap, false);
  const TFColorA a = bitmap->Row<TFColorA>(0)[0], b = bitmap->Row<TFColorA>(0)[1];
  EXPECT_EQ((std::vector<int>{a.B, a.G, a.R, a.A}), (std::vector<int>{255, 127, 0, 100}));
  EXPECT_EQ((std::vector<int>{b.B, b.G, b.R, b.A}), (std::vector<int>{0, 0, 0, 1}));
}

TEST(MakeGrey, GreyAndDisabled) {
  auto bitmap = MakeBitmap(1, 1, FormatA8R8G8B8());
  bitmap->Row<TFColorA>(0)[0] = {10, 20, 32, 203};
  MakeGrey(bitmap.get());
  TFColorA p = bitmap->Row<TFColorA>(0)[0];
  EXPECT_EQ((std::vector<int>{p.B, p.G, p.R, p.A}), (std::vector<int>{20, 20, 20, 203}));
  MakeDisabled(bitmap.get());
  p = bitmap->Row<TFColorA>(0)[0];
  EXPECT_EQ((std::vector<int>{p.B, p.G, p.R, p.A}), (std::vector<int>{20, 20, 20, 50}));
  MakeGrey(nullptr);
  auto rgb = MakeBitmap(1, 1, FormatR8G8B8());
  rgb->Row<TFColor>(0)[0] = {0, 0, 90};
  MakeDisabled(rgb.get());
  EXPECT_EQ(rgb->Row<TFColor>(0)[0].R, 90);
}

// Tiling covers exactly the target with the pattern shifted by the offset: pixel (x, y) shows
// pattern pixel ((x - left - dx) mod pw, (y - top - dy) mod ph) for any offset, however large or
// negative.
TEST(TileBitmap, CoversTargetWithShiftedPattern) {
  const int32_t pw = 3, ph = 2;
  auto pattern = MakeBitmap(5, 4, FormatA8R8G8B8());
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) pattern->Row<TFColorA>(y)[x] = {uint8_t(x), uint8_t(y), 0, 1};
  const TRect patternRect = TRect::FromXYWH(1, 2, pw, ph);
  const TPoint offsets[] = {{0, 0}, {1, 1}, {-1, -1}, {3, 2}, {-7, 5}, {100, -100}, {-3, -2}};
  const TRect target{2, 1, 11, 6};
  for (TPoint offset : offsets) {
    SCOPED_TRACE(std::to_string(offset.X) + "," + std::to_string(offset.Y));
    auto dst = MakeBitmap(13, 8, FormatA8R8G8B8());
    TileBitmap(*dst, *pattern, target, offset, patternRect);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 13; ++x) {
        const TFColorA p = dst->Row<TFColorA>(y)[x];
        if (x < target.Left || x >= target.Right || y < target.Top || y >= target.Bottom) {
          ASSERT_EQ(p.A, 0) << x << "," << y;
          continue;
        }
        const int32_t px = ((x - target.Left - offset.X) % pw + pw) % pw;
        const int32_t py = ((y - target.Top - offset.Y) % ph + ph) % ph;
        ASSERT_EQ(p.B, patternRect.Left + px) << x << "," << y;
        ASSERT_EQ(p.G, patternRect.Top + py) << x << "," << y;
      }
  }
}

// A target far larger than the destination draws the destination's part only, with the same
// alignment (and in time proportional to the destination).
TEST(TileBitmap, HugeTargetKeepsAlignment) {
  auto pattern = MakeBitmap(3, 2, FormatA8R8G8B8());
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) pattern->Row<TFColorA>(y)[x] = {uint8_t(x), uint8_t(y), 0, 1};
  const TRect target{-1999999999, -2000000000, 2000000000, 1999999999};
  auto dst = MakeBitmap(7, 5, FormatA8R8G8B8());
  TileBitmap(*dst, *pattern, target, {1, -1}, TRect{0, 0, 3, 2});
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x) {
      const int64_t px = ((int64_t{x} - target.Left - 1) % 3 + 3) % 3;
      const int64_t py = ((int64_t{y} - target.Top + 1) % 2 + 2) % 2;
      ASSERT_EQ(dst->Row<TFColorA>(y)[x].B, px) << x << "," << y;
      ASSERT_EQ(dst->Row<TFColorA>(y)[x].G, py) << x << "," << y;
    }
}

// An empty pattern rectangle returns at once instead of looping forever.
TEST(TileBitmap, EmptyPatternReturns) {
  auto pattern = MakeBitmap(2, 2, FormatA8R8G8B8());
  auto dst = MakeBitmap(4, 4, FormatA8R8G8B8());
  TileBitmap(*dst, *pattern, TRect{0, 0, 4, 4}, {1, 1}, TRect{1, 1, 1, 2});
  TileBitmap(*dst, *pattern, TRect{0, 0, 4, 4}, {-5, 0}, TRect{0, 0, 2, 0});
  TileBitmapClipped(*dst, *pattern, TRect{0, 0, 4, 4}, TRect{1, 1, 3, 3}, TRect{});
  for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(test::RowBytes(*dst, y), std::vector<uint8_t>(16));
}

// The clipped tiling draws what the full tiling draws, inside the clip only.
TEST(TileBitmap, ClippedKeepsAlignment) {
  auto pattern = MakeBitmap(3, 3, FormatA8R8G8B8());
  FillRandom(*pattern, 4);
  const TRect target{1, 1, 10, 9}, clip{4, 3, 12, 7};
  auto full = MakeBitmap(12, 10, FormatA8R8G8B8());
  TileBitmap(*full, *pattern, target, {0, 0}, TRect{0, 0, 3, 3});
  auto clipped = MakeBitmap(12, 10, FormatA8R8G8B8());
  TileBitmapClipped(*clipped, *pattern, target, clip, TRect{0, 0, 3, 3});
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 12; ++x) {
      const bool inside = x >= 4 && x < 10 && y >= 3 && y < 7;
      for (int ch = 0; ch < 4; ++ch)
        ASSERT_EQ(At(*clipped, x, y, ch), inside ? At(*full, x, y, ch) : 0) << x << "," << y;
    }
}

// Alpha over alpha: clear sources leave the destination, opaque sources or clear destinations
// take the source, and the rest follow "source over destination" within one level.
TEST(BlendRows, AlphaOverAlpha) {
  std::mt19937 random(11);
  auto src = MakeBitmap(16, 16, FormatA8R8G8B8());
  auto dst = MakeBitmap(16, 16, FormatA8R8G8B8());
  FillRandom(*src, 21);
  FillRandom(*dst, 22);
  src->Row<TFColorA>(0)[0].A = 0;
  src->Row<TFColorA>(0)[1].A = 255;
  dst->Row<TFColorA>(0)[2].A = 0;
  dst->Row<TFColorA>(0)[3] = {0, 0, 0, 255};
  src->Row<TFColorA>(0)[3] = {255, 100, 50, 128};
  auto before = MakeBitmap(16, 16, FormatA8R8G8B8());
  before->Assign(*dst);
  BlendRows(*dst, {0, 0}, *src, TRect{0, 0, 16, 16});
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      const TFColorA s = src->Row<TFColorA>(y)[x], d = before->Row<TFColorA>(y)[x];
      const TFColorA got = dst->Row<TFColorA>(y)[x];
      const std::vector<int> gotV{got.B, got.G, got.R, got.A};
      if (s.A == 0) {
        ASSERT_EQ(gotV, (std::vector<int>{d.B, d.G, d.R, d.A}));
      } else if (s.A == 255 || d.A == 0) {
        ASSERT_EQ(gotV, (std::vector<int>{s.B, s.G, s.R, s.A}));
      } else {
        const double sa = s.A / 255.0, da = d.A / 255.0;
        const double ra = sa + da * (1 - sa);
        ASSERT_NEAR(got.A, ra * 255, 1.0) << x << "," << y;
        const uint8_t sc[3] = {s.B, s.G, s.R}, dc[3] = {d.B, d.G, d.R};
        // The integer weights k and r are truncated, each off by less than one unit of the
        // result alpha: up to 255 / r levels each, plus the final truncation.
        const double tolerance = 1.0 + 510.0 / got.A;
        for (int ch = 0; ch < 3; ++ch)
          ASSERT_NEAR(gotV[ch], (sc[ch] * sa + dc[ch] * da * (1 - sa)) / ra, tolerance)
              << x << "," << y << " ch " << ch;
      }
    }
  // Half-covered white over opaque black: r = 255, k = 127, (127 * 0 + 255 * 128) * 4113 >> 20.
  EXPECT_EQ(dst->Row<TFColorA>(0)[3].B, (255 * 128 * 4113) >> 20);
  EXPECT_EQ(dst->Row<TFColorA>(0)[3].A, 255);
}

// The blend is clipped like a copy: a source rectangle reaching outside either bitmap blends the
// overlap only.
TEST(BlendRows, ClipsLikeCopy) {
  auto src = MakeBitmap(3, 3, FormatA8R8G8B8());
  src->FillRect(TRect{0, 0, 3, 3}, 0xFF112233);
  auto dst = MakeBitmap(4, 4, FormatA8R8G8B8());
  BlendRows(*dst, {2, -1}, *src, TRect{-1, 0, 3, 3});
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      // Destination (2..3, 0..1) takes source (-1..0 -> 0 only, 1..2): x = 3 from source (0, y +
      // 1).
      const bool covered = x == 3 && y <= 1;
      ASSERT_EQ(dst->Row<TFColorA>(y)[x].A, covered ? 255 : 0) << x << "," << y;
    }
}

}  // namespace
}  // namespace orv
