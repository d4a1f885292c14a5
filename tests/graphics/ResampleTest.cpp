#include "graphics/Resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "GraphicsTestUtil.h"
#include "graphics/KernelSelect.h"

namespace orv {
namespace {

using test::FillRandom;
using test::MakeBitmap;

// Textbook kernels, written independently of the implementation.
double TextbookLanczos3(double x) {
  x = std::fabs(x);
  if (x >= 3) return 0;
  if (x == 0) return 1;
  const double px = std::numbers::pi * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}
double TextbookMitchell(double x) {  // B = C = 1/3, simplified
  x = std::fabs(x);
  if (x < 1) return (7 * x * x * x - 12 * x * x + 16.0 / 3) / 6;
  if (x < 2) return (-7.0 / 3 * x * x * x + 12 * x * x - 20 * x + 32.0 / 3) / 6;
  return 0;
}
double TextbookBSpline(double x) {
  x = std::fabs(x);
  if (x < 1) return 2.0 / 3 - x * x + x * x * x / 2;
  if (x < 2) return (2 - x) * (2 - x) * (2 - x) / 6;
  return 0;
}
double TextbookBell(double x) {
  x = std::fabs(x);
  if (x < 0.5) return 0.75 - x * x;
  if (x < 1.5) return (x - 1.5) * (x - 1.5) / 2;
  return 0;
}
double TextbookHermite(double x) {
  x = std::fabs(x);
  return x < 1 ? 2 * x * x * x - 3 * x * x + 1 : 0;
}
double TextbookTriangle(double x) {
  return std::max(0.0, 1 - std::fabs(x));
}
double TextbookBox(double x) {
  return x > -0.5 && x <= 0.5 ? 1 : 0;
}

struct TFilterCase {
  const char* name;
  TResampleFilter filter;
  double (*textbook)(double);
  double support;
};
const TFilterCase kFilters[] = {
    {"box", BoxFilter, TextbookBox, kBoxSupport},
    {"triangle", TriangleFilter, TextbookTriangle, kTriangleSupport},
    {"hermite", HermiteFilter, TextbookHermite, kHermiteSupport},
    {"bell", BellFilter, TextbookBell, kBellSupport},
    {"b-spline", BSplineFilter, TextbookBSpline, kBSplineSupport},
    {"lanczos3", Lanczos3Filter, TextbookLanczos3, kLanczos3Support},
    {"mitchell", MitchellFilter, TextbookMitchell, kMitchellSupport},
};

// Each published filter is its textbook kernel, and is zero from its support on.
TEST(ResampleFilters, MatchTextbookKernels) {
  for (const TFilterCase& f : kFilters) {
    SCOPED_TRACE(f.name);
    for (double t = -4; t <= 4; t += 0.125) ASSERT_NEAR(f.filter(t), f.textbook(t), 1e-12) << t;
    EXPECT_EQ(f.filter(f.support + 1e-9), 0.0);
  }
  EXPECT_NEAR(MitchellFilter(0), 8.0 / 9, 1e-15);
  EXPECT_NEAR(MitchellFilter(1), 1.0 / 18, 1e-15);
  EXPECT_NEAR(Lanczos3Filter(0.5), 0.6079271018540267, 1e-12);
}

// Two-pass oracle from the textbook: contributors over [floor(c - s'), ceil(c + s')] with s'
// the support widened by 1 / scale when shrinking, mirrored edges, a 16-bit intermediate
// (x 256.9608, rounded) and the final x 0.0038910506 or table lookup.
std::vector<uint8_t> Oracle(const TSysBitmap& src, int32_t W, int32_t H, double (*f)(double),
                            double scale, double support, const std::vector<uint8_t>& table) {
  const int32_t w = src.Width(), h = src.Height();
  auto contributors = [&](int32_t j, int32_t size) {
    std::vector<std::pair<int32_t, double>> list;
    const double centre = j / scale;
    const double width = scale >= 1 ? support : support / scale;
    for (int64_t k = (int64_t)std::floor(centre - width); k <= (int64_t)std::ceil(centre + width);
         ++k) {
      const double weight = scale >= 1 ? f(centre - k) : f((centre - k) * scale) * scale;
      if (weight == 0) continue;
      int64_t m = k < 0 ? -k : (k >= size ? 2 * size - 1 - k : k);
      list.push_back({int32_t(std::clamp<int64_t>(m, 0, size - 1)), weight});
    }
    return list;
  };
  std::vector<double> inter(size_t(W) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t j = 0; j < W; ++j) {
      double sum = 0;
      for (auto [k, weight] : contributors(j, w)) sum += weight * src.ScanLine(y)[k];
      inter[size_t(y) * W + j] = std::nearbyint(std::clamp(sum, 0.0, 255.0) * 256.9608);
    }
  std::vector<uint8_t> out(size_t(W) * H);
  for (int32_t i = 0; i < H; ++i)
    for (int32_t x = 0; x < W; ++x) {
      double sum = 0;
      for (auto [k, weight] : contributors(i, h)) sum += weight * inter[size_t(k) * W + x];
      const double v = std::clamp(sum, 0.0, 65535.0);
      out[size_t(i) * W + x] = table.empty() ? uint8_t(std::nearbyint(v * 0.0038910506))
                                             : table[size_t(std::nearbyint(v * 4095 / 65535))];
    }
  return out;
}

std::vector<uint8_t> Pixels(const TSysBitmap& b) {
  std::vector<uint8_t> all;
  for (int32_t y = 0; y < b.Height(); ++y) {
    const auto row = test::RowBytes(b, y);
    all.insert(all.end(), row.begin(), row.end());
  }
  return all;
}

// Every filter, enlarging and shrinking: the result is within one level of the textbook oracle
// (the kernels' polynomials are evaluated in another order, which can move a sum across a
// rounding boundary), and the fast path gives exactly the reference's bytes.
TEST(Resample, MatchesTextbookOracle) {
  struct Size {
    int32_t w, h, W, H;
    double scale;
  };
  const Size sizes[] = {{7, 5, 17, 12, 2.5},
                        {23, 19, 9, 7, 0.4},
                        {2, 2, 3, 3, 1.5},
                        {12, 9, 12, 9, 1.0},
                        {31, 6, 4, 1, 0.13}};
  const TKernelMode saved = KernelMode();
  for (const TFilterCase& f : kFilters) {
    for (const Size& s : sizes) {
      SCOPED_TRACE(std::string(f.name) + " " + std::to_string(s.w) + "x" + std::to_string(s.h) +
                   " scale " + std::to_string(s.scale));
      auto src = MakeBitmap(s.w, s.h, FormatA8());
      FillRandom(*src, static_cast<uint32_t>(s.w * 7 + s.h));
      const std::vector<uint8_t> oracle =
          Oracle(*src, s.W, s.H, f.textbook, s.scale, f.support, {});
      std::vector<uint8_t> results[2];
      int mode = 0;
      for (TKernelMode m : {TKernelMode::Reference, TKernelMode::Fast}) {
        SetKernelMode(m);
        auto dst = MakeBitmap(s.W, s.H, FormatA8());
        Resample(*src, *dst, f.filter, {}, s.scale, f.support);
        results[mode++] = Pixels(*dst);
      }
      SetKernelMode(saved);
      ASSERT_EQ(results[0], results[1]);
      for (size_t i = 0; i < oracle.size(); ++i)
        ASSERT_LE(std::abs(int(results[0][i]) - int(oracle[i])), 1) << i;
    }
  }
}

// Reference and fast paths agree bit for bit on a larger picture, which also runs the
// four-rows-at-once path.
TEST(Resample, FastPathEqualsReference) {
  auto src = MakeBitmap(101, 67, FormatY8());
  FillRandom(*src, 77);
  const TKernelMode saved = KernelMode();
  for (double scale : {0.31, 1.7}) {
    SCOPED_TRACE(scale);
    const int32_t W = int32_t(101 * scale), H = int32_t(67 * scale);
    std::vector<uint8_t> out[2];
    int mode = 0;
    for (TKernelMode m : {TKernelMode::Reference, TKernelMode::Fast}) {
      SetKernelMode(m);
      auto dst = MakeBitmap(W, H, FormatY8());
      Resample(*src, *dst, Lanczos3Filter, {}, scale, kLanczos3Support);
      out[mode++] = Pixels(*dst);
    }
    EXPECT_EQ(out[0], out[1]);
  }
  SetKernelMode(saved);
}

// With a table the result is the entry at value * 4095 / 65535; an identity-like table whose
// entries are index / 16 gives the plain result within one level.
TEST(Resample, TableLookup) {
  std::vector<uint8_t> table(4096);
  for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(255 - i / 16);
  auto src = MakeBitmap(9, 8, FormatA8());
  FillRandom(*src, 5);
  auto dst = MakeBitmap(5, 4, FormatA8());
  Resample(*src, *dst, BSplineFilter, table, 0.5, kBSplineSupport);
  const auto oracle = Oracle(*src, 5, 4, TextbookBSpline, 0.5, kBSplineSupport, table);
  const auto got = Pixels(*dst);
  for (size_t i = 0; i < got.size(); ++i) ASSERT_LE(std::abs(int(got[i]) - int(oracle[i])), 1);
}

// Uniform pictures stay uniform: the intermediate scale and its inverse cancel.
TEST(Resample, UniformStaysUniform) {
  auto src = MakeBitmap(6, 5, FormatA8());
  auto dst = MakeBitmap(11, 3, FormatA8());
  for (uint32_t v : {0u, 1u, 128u, 254u, 255u}) {
    SCOPED_TRACE(v);
    src->FillRect(TRect{0, 0, 6, 5}, v << 24);
    Resample(*src, *dst, TriangleFilter, {}, 1.8, kTriangleSupport);
    EXPECT_EQ(Pixels(*dst), std::vector<uint8_t>(33, uint8_t(v)));
  }
}

TEST(Resample, SourceTooSmall) {
  auto dst = MakeBitmap(4, 4, FormatA8());
  for (auto [w, h] : {std::pair{1, 5}, std::pair{5, 1}}) {
    auto src = MakeBitmap(w, h, FormatA8());
    try {
      Resample(*src, *dst, BoxFilter, {}, 1.0, kBoxSupport);
      FAIL() << "no error";
    } catch (const EResampleError& e) {
      EXPECT_STREQ(e.what(), "Source bitmap too small");
    }
  }
}

// A filter far wider than a 2 x 2 source reaches past the mirrored edge; indices stay inside.
TEST(Resample, WideFilterOnTinySourceStaysInside) {
  auto src = MakeBitmap(2, 2, FormatA8());
  FillRandom(*src, 1);
  auto dst = MakeBitmap(3, 3, FormatA8());
  const TKernelMode saved = KernelMode();
  for (TKernelMode m : {TKernelMode::Reference, TKernelMode::Fast}) {
    SetKernelMode(m);
    Resample(*src, *dst, Lanczos3Filter, {}, 0.05, kLanczos3Support);
  }
  SetKernelMode(saved);
}

// The progress event is asked before every intermediate and destination row; false stops it.
TEST(Resample, StopsWhenAsked) {
  auto src = MakeBitmap(8, 8, FormatA8());
  src->FillRect(TRect{0, 0, 8, 8}, 0xFF000000);
  const TKernelMode saved = KernelMode();
  for (TKernelMode m : {TKernelMode::Reference, TKernelMode::Fast}) {
    SetKernelMode(m);
    auto dst = MakeBitmap(4, 4, FormatA8());
    int calls = 0;
    dst->SetOnProgress([&](float) { return ++calls <= 8 + 2; });
    Resample(*src, *dst, BoxFilter, {}, 0.5, kBoxSupport);
    EXPECT_EQ(calls, 11);
    EXPECT_EQ(dst->ScanLine(1)[0], 255);
    EXPECT_EQ(dst->ScanLine(2)[0], 0);
  }
  SetKernelMode(saved);
}

}  // namespace
}  // namespace orv
