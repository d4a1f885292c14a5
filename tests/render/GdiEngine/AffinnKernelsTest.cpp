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

// Fast fillers (each row drawn over its pixels inside the source, found at once) equal the
// reference that tests and computes every pixel, for random transforms, samplings, kinds and
// opacities.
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

// How a test source lays out its rows: evenly spaced top-down, evenly spaced bottom-up (a
// negative pitch), unevenly spaced with a table of row offsets (as separately allocated rows
// are), or unevenly with no table (rows too far apart for 32-bit offsets): the vector rows must
// not assume a pitch.
enum class TRowLayout { TopDown, BottomUp, Uneven, Scattered };

struct TLaidOutSource {
  std::vector<uint32_t> Pixels;
  std::vector<const uint32_t*> Rows;
  std::vector<int32_t> Offsets;
  TSourceView View;
};

TLaidOutSource LayOut(const TAffinnSource& source, TRowLayout layout) {
  const int32_t w = source.Width(), h = source.Height();
  // Uneven rows get 0..2 pixels of slack each, filled with a colour the result must not show.
  TLaidOutSource out;
  std::vector<size_t> starts;
  size_t size = 0;
  for (int32_t y = 0; y < h; ++y) {
    starts.push_back(size);
    const bool uneven = layout == TRowLayout::Uneven || layout == TRowLayout::Scattered;
    size += size_t(w) + (uneven ? size_t(y % 3) : 0);
  }
  out.Pixels.assign(size, 0xDEADBEEFu);
  for (int32_t y = 0; y < h; ++y) {
    const int32_t stored = layout == TRowLayout::BottomUp ? h - 1 - y : y;
    std::copy(source.View().Rows[y], source.View().Rows[y] + w,
              out.Pixels.begin() + ptrdiff_t(starts[size_t(stored)]));
  }
  for (int32_t y = 0; y < h; ++y) {
    const int32_t stored = layout == TRowLayout::BottomUp ? h - 1 - y : y;
    out.Rows.push_back(out.Pixels.data() + starts[size_t(stored)]);
  }
  const int64_t pitch =
      layout == TRowLayout::TopDown ? w : (layout == TRowLayout::BottomUp ? -w : 0);
  for (const uint32_t* row : out.Rows) out.Offsets.push_back(int32_t(row - out.Rows[0]));
  out.View = TSourceView{out.Rows.data(), w, h, pitch,
                         layout == TRowLayout::Scattered ? nullptr : out.Offsets.data()};
  return out;
}

// Every instruction-set level of the fast rows equals the reference bit for bit: pure scales
// (the full-screen photograph case), flips, quarter turns, small rotations and shears, for every
// sampling, kind and kind of opacity, on sources whose rows are spaced evenly, bottom-up or
// unevenly (with or without a table of row offsets). Rows start at random offsets, so many cross
// the source's edge (only the pixels inside are drawn), and runs end at any column (vector tails).
// Huge steps (a collapsed axis) do not overflow the search for the pixels inside.
TEST(AffinnKernels, FastRowsOfEveryLevelEqualReference) {
  struct TPlacement {
    const char* Name;
    double DuDx, DvDx, DuDy, DvDy;  // source pixels per target pixel
    int32_t SourceWidth = 97, SourceHeight = 71;
  };
  const TPlacement placements[] = {
      {"identity", 1, 0, 0, 1},
      {"downscale 2048 to 1920", 1.264, 0, 0, 1.264},
      {"strong downscale (columns too far apart to load together)", 2.6, 0, 0, 1.7},
      {"upscale", 0.37, 0, 0, 0.41},
      {"upscale of a source narrower than a vector load", 0.31, 0, 0, 0.6, 13, 10},
      {"flipped both ways", -0.93, 0, 0, -1.1},
      {"quarter turn", 0, 1, -1, 0},
      {"rotated 2 degrees", 0.9254, 0.0323, -0.0323, 0.9254},
      {"sheared", 0.8, 0.3, 0.1, 0.9},
      {"steep and mirrored", 3.7, -2.9, 0.2, 1.3},
      {"collapsed axis", 7e4, 0.5, 0, 1},
  };
  const uint32_t seed = 91216;
  std::mt19937 random(seed);
  const TKernelIsa best = BestKernelIsa();
  int caseIndex = 0;
  for (const TPlacement& p : placements) {
    for (const TRowLayout layout :
         {TRowLayout::TopDown, TRowLayout::BottomUp, TRowLayout::Uneven, TRowLayout::Scattered}) {
      for (const TSourceKind kind : {TSourceKind::Plain, TSourceKind::Alpha, TSourceKind::Tint}) {
        const int32_t sw = p.SourceWidth, sh = p.SourceHeight;
        const TRef<TAffinnSource> source = RandomSource(random, sw, sh, kind != TSourceKind::Plain);
        const TLaidOutSource laid = LayOut(*source, layout);
        for (const TSampling sampling :
             {TSampling::Nearest, TSampling::CentreBilinear, TSampling::CornerBilinear}) {
          for (const int32_t opacity : {255, 127, 1}) {
            ++caseIndex;
            SCOPED_TRACE(std::string(p.Name) + ", layout " + std::to_string(int(layout)) +
                         ", kind " + std::to_string(int(kind)) + ", sampling " +
                         std::to_string(int(sampling)) + ", opacity " + std::to_string(opacity) +
                         " (seed " + std::to_string(seed) + " case " + std::to_string(caseIndex) +
                         ")");
            TPictureJob job;
            job.Source = laid.View;
            job.SourceRect =
                TRect{int32_t(random() % 3), int32_t(random() % 3), sw - int32_t(random() % 3), sh};
            job.Sampling = sampling;
            job.Kind = kind;
            job.Opacity = opacity;
            job.TintColor = random() & 0xFFFFFF;
            job.DuDx = ToFixed16(p.DuDx);
            job.DvDx = ToFixed16(p.DvDx);
            job.DuDy = ToFixed16(p.DuDy);
            job.DvDy = ToFixed16(p.DvDy);
            constexpr int32_t kW = 61, kH = 9;
            // The target's centre maps near the source's centre, give or take some pixels.
            const double jitterU = double(int32_t(random() % uint32_t(sw / 2)) - sw / 4);
            const double jitterV = double(int32_t(random() % uint32_t(sh / 2)) - sh / 4);
            const int64_t u0 = ToFixed16(sw / 2.0 + jitterU - p.DuDx * kW / 2 - p.DuDy * kH / 2);
            const int64_t v0 = ToFixed16(sh / 2.0 + jitterV - p.DvDx * kW / 2 - p.DvDy * kH / 2);
            const int32_t x0 = int32_t(random() % 4), x1 = kW - int32_t(random() % 9);
            std::vector<uint32_t> expected(size_t(kW * kH));
            for (uint32_t& pixel : expected) pixel = random() & 0xFFFFFF;
            const TTargetView expectedView{expected.data(), kW, kW, kH};
            const std::vector<uint32_t> before = expected;
            const int64_t u1 = u0 + x0 * job.DuDx, v1 = v0 + x0 * job.DvDx;
            FillPictureReference(expectedView, job, x0, x1, 0, kH, u1, v1);
            for (int level = 0; level <= int(best); ++level) {
              SCOPED_TRACE("level " + std::to_string(level));
              std::vector<uint32_t> actual = before;
              FillPicture(TTargetView{actual.data(), kW, kW, kH}, job, x0, x1, 0, kH, u1, v1,
                          TKernelIsa(level));
              for (size_t i = 0; i < actual.size(); ++i)
                ASSERT_EQ(actual[i], expected[i]) << "pixel " << i % kW << "," << i / kW;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace orv
