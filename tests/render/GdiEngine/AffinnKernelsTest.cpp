#include "render/GdiEngine/AffinnKernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "render/GdiEngine/Affinn.h"
#include "render/GdiEngine/GdiEffSurface.h"

namespace orv {
namespace {

using namespace affinn;

// Blending is old + floor(alpha * (src - old) / 256) per channel, floors also for negative
// differences; 50 % white over black is 126 because 50 % opacity is the byte 127.
TEST(AffinnKernels, BlendFollowsTheFloorArithmetic) {
  struct TCase {
    const char* Name;
    uint32_t Old, Src, Alpha, Expected;
  };
  const TCase cases[] = {
      {"half white over black", 0x000000, 0xFFFFFF, 127, 0x7E7E7E},
      {"half black over white floors down", 0xFFFFFF, 0x000000, 127, 0x808080},
      {"alpha 255 is not a copy", 0x000000, 0xFFFFFF, 255, 0xFEFEFE},
      {"alpha 0 keeps the old pixel", 0x123456, 0xABCDEF, 0, 0x123456},
      {"channels stay apart, the falling one floors", 0x00FF00, 0xFF00FF, 128, 0x7F7F7F},
      {"negative difference is a floor", 0x000001, 0x000000, 1, 0x000000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(BlendPixel(c.Old, c.Src, c.Alpha) & 0xFFFFFF, c.Expected);
    EXPECT_EQ(BlendPixelReference(c.Old, c.Src, int32_t(c.Alpha)), c.Expected);
  }
}

// The packed bilinear interpolation equals the per-channel a + floor(w * (b - a) / 65536).
TEST(AffinnKernels, PackedBilerpEqualsReference) {
  std::mt19937 random(1234);
  for (int i = 0; i < 200000; ++i) {
    const uint32_t p[4] = {uint32_t(random()), uint32_t(random()), uint32_t(random()),
                           uint32_t(random())};
    const uint32_t wx = random() & 0xFFFF, wy = random() & 0xFFFF;
    ASSERT_EQ(Bilerp(p[0], p[1], p[2], p[3], wx, wy),
              BilerpReference(p[0], p[1], p[2], p[3], int32_t(wx), int32_t(wy)))
        << "case " << i;
  }
}

// Floats become 16.16 as x * 65536 - 0.5 rounded halves to even; huge values saturate instead of
// wrapping.
TEST(AffinnKernels, ToFixed16RoundsAndSaturates) {
  EXPECT_EQ(ToFixed16(1.0), 65536);  // 65535.5 -> even
  EXPECT_EQ(ToFixed16(0.5), 32768);  // 32767.5 -> even
  EXPECT_EQ(ToFixed16(-1.0), -65536);
  EXPECT_EQ(ToFixed16(1e30), int64_t(kFixedLimit));
  EXPECT_EQ(ToFixed16(-1e30), -int64_t(kFixedLimit));
  EXPECT_EQ(ToFixed16(std::numeric_limits<double>::quiet_NaN()), -int64_t(kFixedLimit));
  EXPECT_EQ(FixedFloor(-1), -1);
  EXPECT_EQ(FixedFloor(-65536), -1);
  EXPECT_EQ(FixedFloor(-65537), -2);
}

// The blur is defined on the picture: each pixel averages itself, its right neighbour and the
// two pixels below them; the bottom row and the last column are copied.
TEST(AffinnKernels, SimpleBlurAveragesWithTheRowBelow) {
  const uint32_t pixels[3][3] = {{0x04080C10, 0x08000000, 0x00000004},
                                 {0x00000000, 0x04000000, 0x00000008},
                                 {0x01020304, 0x05060708, 0x090A0B0C}};
  const uint32_t* rows[3] = {pixels[0], pixels[1], pixels[2]};
  std::vector<uint32_t> out(9);
  SimpleBlur(TSourceView{rows, 3, 3}, out.data(), 3);
  EXPECT_EQ(out[0], uint32_t(((0x04 + 0x08 + 0x04) >> 2) << 24 | (0x08 >> 2) << 16 |
                             (0x0C >> 2) << 8 | (0x10 >> 2)));
  EXPECT_EQ(out[1], uint32_t(((0x08 + 0x04) >> 2) << 24 | ((0x04 + 0x08) >> 2)));
  EXPECT_EQ(out[2], 0x00000004u);  // last column copied
  EXPECT_EQ(out[3], uint32_t((((0x01 + 0x05 + 0x04) >> 2) << 24) | (((0x02 + 0x06) >> 2) << 16) |
                             (((0x03 + 0x07) >> 2) << 8) | ((0x04 + 0x08) >> 2)));
  for (int x = 0; x < 3; ++x) EXPECT_EQ(out[size_t(6 + x)], pixels[2][x]);  // bottom row copied
}

TRef<TAffinnSource> RandomSource(std::mt19937& random, int32_t w, int32_t h, bool alpha) {
  auto source = MakeRef<TAffinnSource>(w, h, alpha);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint32_t p = random();
      if (alpha) {
        // Plenty of fully transparent and fully opaque pixels, which take their own paths.
        const uint32_t pick = random() % 4;
        if (pick == 0) p &= 0x00FFFFFF;
        if (pick == 1) p |= 0xFF000000;
      } else {
        p |= 0xFF000000;
      }
      source->MutableRow(y)[x] = p;
    }
  return source;
}

void FillRandom(std::mt19937& random, TGdiEffSurface& surface) {
  const TTargetView view = surface.View();
  for (int32_t y = 0; y < view.Height; ++y)
    for (int32_t x = 0; x < view.Width; ++x) view.Row(y)[x] = random() & 0xFFFFFF;
}

// Fast fillers (edge zones tested per pixel, interiors without tests) equal the reference that
// tests and computes every pixel, for random transforms, samplings, kinds and opacities.
TEST(AffinnKernels, FastFillEqualsReference) {
  const uint32_t seed = 20261216;
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int caseIndex = 0; caseIndex < 300; ++caseIndex) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " case " + std::to_string(caseIndex));
    const int32_t sw = 1 + int32_t(random() % 40), sh = 1 + int32_t(random() % 40);
    const bool alpha = random() % 2 == 0;
    TRef<TAffinnSource> source = RandomSource(random, sw, sh, alpha);
    TGdiEffSurface fast(37 + int32_t(random() % 40), 29 + int32_t(random() % 40));
    TGdiEffSurface reference(fast.Width(), fast.Height());
    FillRandom(random, fast);
    std::copy(fast.View().Bits, fast.View().Bits + fast.View().Pitch * fast.Height(),
              reference.View().Bits);

    auto item = MakeRef<TAffinn>();
    item->SetSource(source);
    const TSampling sampling = TSampling(random() % 3);
    const bool tint = random() % 5 == 0;
    TRect rect{int32_t(random() % 3), int32_t(random() % 3), sw - int32_t(random() % 3),
               sh - int32_t(random() % 3)};
    item->SetLook(sampling, rect, tint, random() & 0xFFFFFF);
    item->SetOpacity(random() % 3 == 0 ? 255 : int32_t(random() % 256));
    const double angle = unit(random) * 3.2, scale = 0.3 + 2.5 * (unit(random) + 1);
    const double shear = random() % 4 == 0 ? unit(random) * 0.5 : 0.0;
    const TPointF x{float(scale * std::cos(angle)), float(scale * std::sin(angle))};
    const TPointF y{float(-scale * std::sin(angle) + shear), float(scale * std::cos(angle))};
    const TPointF position{float(fast.Width() / 2 + unit(random) * 30),
                           float(fast.Height() / 2 + unit(random) * 30)};
    item->AttachSurface(&fast, fast.Bands());
    item->SetTransform(position, x, y);
    for (int32_t band = 0; band < fast.Bands(); ++band) {
      // Runs split at random cell boundaries, as cell-wise rendering splits them.
      int32_t from = 0;
      while (from < fast.Width()) {
        const int32_t to = std::min(fast.Width(), from + 8 * (1 + int32_t(random() % 4)));
        item->FillRun(fast, band, from, to);
        item->FillRunReference(reference, band, from, to);
        from = to;
      }
    }
    for (int32_t py = 0; py < fast.Height(); ++py)
      for (int32_t px = 0; px < fast.Width(); ++px)
        ASSERT_EQ(fast.View().Row(py)[px], reference.View().Row(py)[px])
            << "pixel " << px << "," << py;
  }
}

// An axis collapsed to almost nothing gives huge inverse steps: they saturate, and drawing stays
// inside the surface and the source.
TEST(AffinnKernels, CollapsedAxisDrawsSafely) {
  std::mt19937 random(7);
  TRef<TAffinnSource> source = RandomSource(random, 16, 16, false);
  TGdiEffSurface surface(64, 64);
  auto item = MakeRef<TAffinn>();
  item->SetSource(source);
  item->SetLook(TSampling::CentreBilinear, TRect{0, 0, 16, 16}, false, 0);
  item->AttachSurface(&surface, surface.Bands());
  for (const TPointF x : {TPointF{1e-9f, 0}, TPointF{3, 1e-12f}, TPointF{0, 0}}) {
    item->SetTransform(TPointF{10, 10}, x, TPointF{0, 3});
    for (int32_t band = 0; band < surface.Bands(); ++band) item->FillRun(surface, band, 0, 64);
  }
  SUCCEED();
}

}  // namespace
}  // namespace orv
