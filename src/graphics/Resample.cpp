/*
 * Rescales a one-byte-per-pixel bitmap in two separable passes with a chosen filter kernel. In
 * each pass, ForEachContributor names the source indices that feed a destination index and their
 * weights, with indices mirrored at the edges. The horizontal pass writes 16-bit sums for each
 * source row into a buffer of destination width and source height. The vertical pass then filters
 * that buffer's columns into the destination bytes. ResampleReference recomputes contributors for
 * every pixel, while ResampleFast builds them once per axis into tables and, on AVX2 CPUs, runs
 * vector kernels that add in the same contributor order.
 */
#include "graphics/Resample.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORV_HAVE_X86_KERNELS 1
#endif

#include "graphics/KernelSelect.h"

namespace orv {

// The interval is open on the left and closed on the right, so a centre exactly between two pixels
// takes only one: centre 1.5 gives weight 1 for k = 1 (t = 0.5) and 0 for k = 2 (t = -0.5).
double BoxFilter(double t) {
  return (t > -0.5 && t <= 0.5) ? 1.0 : 0.0;
}

double TriangleFilter(double t) {
  t = std::fabs(t);
  return t < 1.0 ? 1.0 - t : 0.0;
}

// The cubic 2t^3 - 3t^2 + 1 is 1 at t = 0 and 0 at t = 1, with zero slope at both ends.
double HermiteFilter(double t) {
  t = std::fabs(t);
  return t < 1.0 ? (2.0 * t - 3.0) * t * t + 1.0 : 0.0;
}

double BellFilter(double t) {
  t = std::fabs(t);
  if (t < 0.5) return 0.75 - t * t;
  if (t < 1.5) {
    t -= 1.5;
    return 0.5 * t * t;
  }
  return 0.0;
}

// Cubic pieces: 2/3 at t = 0, and 1/6 at t = 1 from both the inner piece (0.5 - 1 + 2/3) and the
// outer one (1^3 / 6).
double BSplineFilter(double t) {
  t = std::fabs(t);
  if (t < 1.0) {
    const double tt = t * t;
    return 0.5 * tt * t - tt + 2.0 / 3.0;
  }
  if (t < 2.0) {
    t = 2.0 - t;
    return t * t * t / 6.0;
  }
  return 0.0;
}

namespace {

double Sinc(double x) {
  // The guard keeps sin(0) / 0 from giving NaN at the centre tap.
  if (x == 0.0) return 1.0;
  x *= std::numbers::pi;
  return std::sin(x) / x;
}

}  // namespace

double Lanczos3Filter(double t) {
  t = std::fabs(t);
  // Outside |t| < 3 the weight is exactly zero, so ForEachContributor drops those taps.
  return t < 3.0 ? Sinc(t) * Sinc(t / 3.0) : 0.0;
}

double MitchellFilter(double t) {
  constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
  t = std::fabs(t);
  const double tt = t * t;
  // At t = 0 this gives (6 - 2B) / 6, about 0.889, and at t = 1 both pieces give B / 6, about
  // 0.056, so the weights at integer offsets sum to 0.889 + 2 * 0.056 = 1.
  if (t < 1.0)
    return ((12.0 - 9.0 * B - 6.0 * C) * (t * tt) + (-18.0 + 12.0 * B + 6.0 * C) * tt +
            (6.0 - 2.0 * B)) /
           6.0;
  if (t < 2.0)
    return ((-B - 6.0 * C) * (t * tt) + (6.0 * B + 30.0 * C) * tt + (-12.0 * B - 48.0 * C) * t +
            (8.0 * B + 24.0 * C)) /
           6.0;
  return 0.0;
}

namespace {

// The intermediate keeps a byte value scaled to 16 bits; the final step scales back.
constexpr double kToIntermediate = 256.9608;
constexpr double kFromIntermediate = 0.0038910506;

struct TContributor {
  int32_t Index;
  double Weight;
};

// Source index k mirrored at the edges (k < 0 -> -k, k >= size -> 2 size - 1 - k). A filter
// wider than the picture can reach past the mirror too; such indices are clamped into it.
int32_t Mirror(int64_t k, int32_t size) {
  // Example with size 5: k = -2 maps to 2, k = 5 to 4 and k = 7 to 2; k = 12 mirrors to -3 and is
  // clamped to 0.
  if (k < 0)
    k = -k;
  else if (k >= size)
    k = int64_t{2} * size - 1 - k;
  return static_cast<int32_t>(std::clamp<int64_t>(k, 0, size - 1));
}

// Visits the contributors of destination index j in order: source indices from floor(centre -
// width) to ceil(centre + width), zero weights dropped.
template <class F>
void ForEachContributor(int32_t j, int32_t size, TResampleFilter filter, double scale,
                        double support, F&& visit) {
  // Example: scale 2, triangle support 1 and j = 3 give centre 1.5 and k from 0 to 3; the weights
  // are 0, 0.5, 0.5 and 0, so only k = 1 and k = 2 are visited.
  const double centre = j / scale;
  if (scale >= 1.0) {
    const int64_t lo = static_cast<int64_t>(std::floor(centre - support));
    const int64_t hi = static_cast<int64_t>(std::ceil(centre + support));
    for (int64_t k = lo; k <= hi; ++k) {
      const double weight = filter(centre - static_cast<double>(k));
      if (weight != 0.0) visit(Mirror(k, size), weight);
    }
  } else {
    // When shrinking, the kernel is stretched over support / scale source pixels and each weight
    // is multiplied by scale. With scale 0.5, a triangle gives 0.5, 0.25 and 0 at offsets 0, 1 and
    // 2, which still sum to 1.
    const double width = support / scale;
    const int64_t lo = static_cast<int64_t>(std::floor(centre - width));
    const int64_t hi = static_cast<int64_t>(std::ceil(centre + width));
    for (int64_t k = lo; k <= hi; ++k) {
      const double weight = filter((centre - static_cast<double>(k)) * scale) * scale;
      if (weight != 0.0) visit(Mirror(k, size), weight);
    }
  }
}

// Clamping first keeps the overshoot of kernels with negative lobes, such as Lanczos3 or Mitchell,
// from wrapping the 16-bit value.
uint16_t ToIntermediate(double sum) {
  return static_cast<uint16_t>(std::nearbyint(std::clamp(sum, 0.0, 255.0) * kToIntermediate));
}

uint8_t FromIntermediate(double sum, std::span<const uint8_t> table) {
  const double value = std::clamp(sum, 0.0, 65535.0);
  if (table.empty()) return static_cast<uint8_t>(std::nearbyint(value * kFromIntermediate));
  // The clamped sum is spread over 4096 entries: 0 reads entry 0 and 65535 reads entry 4095, which
  // is why Resample asserts at least 4096 entries.
  return table[static_cast<size_t>(std::nearbyint(value * 4095.0 / 65535.0))];
}

struct TPassParams {
  TResampleFilter Filter;
  double Scale;
  double Support;
  std::span<const uint8_t> Table;
};

// Reference: contributors worked out anew for every pixel, sums in contributor order.
bool ResampleReference(const TSysBitmap& src, TSysBitmap& dst, const TPassParams& p,
                       std::vector<uint16_t>& inter) {
  const int32_t w = src.Width(), h = src.Height(), W = dst.Width(), H = dst.Height();
  // Progress runs over the h source rows of the first pass and then the H destination rows of the
  // second, so the fraction climbs from 0 towards 1 across both.
  const float steps = static_cast<float>(int64_t{h} + H);
  for (int32_t y = 0; y < h; ++y) {
    // A false reply returns at once and leaves the rest of inter and dst unwritten.
    if (!dst.DoProgress(static_cast<float>(y) / steps)) return false;
    const uint8_t* row = src.ScanLine(y);
    for (int32_t j = 0; j < W; ++j) {
      double sum = 0.0;
      ForEachContributor(j, w, p.Filter, p.Scale, p.Support,
                         [&](int32_t k, double weight) { sum += weight * row[k]; });
      // inter holds h rows of W values; row y is the horizontal pass of source row y.
      inter[static_cast<size_t>(y) * W + j] = ToIntermediate(sum);
    }
  }
  for (int32_t i = 0; i < H; ++i) {
    if (!dst.DoProgress(static_cast<float>(int64_t{h} + i) / steps)) return false;
    uint8_t* out = dst.ScanLine(i);
    for (int32_t x = 0; x < W; ++x) {
      double sum = 0.0;
      // The vertical pass reads column x of inter down its h rows, with contributors taken over
      // the source height.
      ForEachContributor(i, h, p.Filter, p.Scale, p.Support, [&](int32_t k, double weight) {
        sum += weight * inter[static_cast<size_t>(k) * W + x];
      });
      out[x] = FromIntermediate(sum, p.Table);
    }
  }
  return true;
}

struct TContributorTable {
  // The contributors of destination index j sit at positions Start[j] up to Start[j + 1] of Index
  // and Weight, so Start has count + 1 entries and its last entry is the total.
  std::vector<uint32_t> Start;  // per destination index, into the lists below; one past the end
  std::vector<int32_t> Index;
  std::vector<double> Weight;
};

TContributorTable BuildContributors(int32_t count, int32_t size, const TPassParams& p) {
  TContributorTable t;
  t.Start.reserve(static_cast<size_t>(count) + 1);
  for (int32_t j = 0; j < count; ++j) {
    t.Start.push_back(static_cast<uint32_t>(t.Index.size()));
    ForEachContributor(j, size, p.Filter, p.Scale, p.Support, [&](int32_t k, double weight) {
      t.Index.push_back(k);
      t.Weight.push_back(weight);
    });
  }
  // This final entry closes the range of the last index, so loops can read Start[j + 1] for every
  // j.
  t.Start.push_back(static_cast<uint32_t>(t.Index.size()));
  return t;
}

void HorizontalRow(const uint8_t* row, uint16_t* out, const TContributorTable& t, int32_t W) {
  for (int32_t j = 0; j < W; ++j) {
    double sum = 0.0;
    for (uint32_t c = t.Start[j]; c < t.Start[j + 1]; ++c) sum += t.Weight[c] * row[t.Index[c]];
    out[j] = ToIntermediate(sum);
  }
}

// Sums by contributor row across the whole width rather than pixel by pixel, so inter is read one
// row at a time. Each acc[x] still adds in contributor order, as the reference does. acc must hold
// at least W entries.
void VerticalRow(const uint16_t* inter, uint8_t* out, const TContributorTable& t, int32_t i,
                 int32_t W, std::span<const uint8_t> table, std::vector<double>& acc) {
  std::fill(acc.begin(), acc.end(), 0.0);
  for (uint32_t c = t.Start[i]; c < t.Start[i + 1]; ++c) {
    const uint16_t* line = inter + static_cast<size_t>(t.Index[c]) * W;
    const double weight = t.Weight[c];
    for (int32_t x = 0; x < W; ++x) acc[x] += weight * line[x];
  }
  for (int32_t x = 0; x < W; ++x) out[x] = FromIntermediate(acc[x], table);
}

#if ORV_HAVE_X86_KERNELS
// Four source rows at once: their bytes are interleaved into one vector per column, so every
// contributor costs one multiply and one add for four pixels, each lane summing in the same
// order as the scalar loop (no fused multiply-add, which would round differently).
__attribute__((target("avx2"))) void HorizontalRows4Avx2(const uint8_t* const rows[4],
                                                         uint16_t* const out[4],
                                                         const TContributorTable& t, int32_t w,
                                                         int32_t W, std::vector<double>& lanes) {
  // lanes must hold 4 * w doubles. Column k of the four rows is stored as four consecutive
  // doubles, so one unaligned load fetches a contributor for all four rows.
  double* columns = lanes.data();
  for (int32_t k = 0; k < w; ++k) {
    _mm256_storeu_pd(columns + 4 * k,
                     _mm256_setr_pd(rows[0][k], rows[1][k], rows[2][k], rows[3][k]));
  }
  alignas(32) double sums[4];
  for (int32_t j = 0; j < W; ++j) {
    __m256d sum = _mm256_setzero_pd();
    for (uint32_t c = t.Start[j]; c < t.Start[j + 1]; ++c) {
      const __m256d v = _mm256_loadu_pd(columns + 4 * t.Index[c]);
      sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(t.Weight[c]), v));
    }
    _mm256_store_pd(sums, sum);
    // Lane r holds the sum for rows[r].
    for (int r = 0; r < 4; ++r) out[r][j] = ToIntermediate(sums[r]);
  }
}

__attribute__((target("avx2"))) void VerticalRowAvx2(const uint16_t* inter, uint8_t* out,
                                                     const TContributorTable& t, int32_t i,
                                                     int32_t W, std::span<const uint8_t> table,
                                                     std::vector<double>& acc) {
  double* a = acc.data();
  std::fill(acc.begin(), acc.end(), 0.0);
  for (uint32_t c = t.Start[i]; c < t.Start[i + 1]; ++c) {
    const uint16_t* line = inter + static_cast<size_t>(t.Index[c]) * W;
    const __m256d weight = _mm256_set1_pd(t.Weight[c]);
    int32_t x = 0;
    for (; x + 4 <= W; x += 4) {
      // Loads four 16-bit values (8 bytes) and widens them to 32-bit integers and then to doubles,
      // which is exact for values up to 65535.
      const __m128i v16 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + x));
      const __m256d v = _mm256_cvtepi32_pd(_mm_cvtepu16_epi32(v16));
      _mm256_storeu_pd(a + x, _mm256_add_pd(_mm256_loadu_pd(a + x), _mm256_mul_pd(weight, v)));
    }
    // The last W % 4 pixels go through the scalar step, e.g. 3 of them when W is 1923.
    for (; x < W; ++x) a[x] += t.Weight[c] * line[x];
  }
  for (int32_t x = 0; x < W; ++x) out[x] = FromIntermediate(a[x], table);
}
#endif

// Fast: contributor tables built once per axis, rows processed whole (four at a time with AVX2).
bool ResampleFast(const TSysBitmap& src, TSysBitmap& dst, const TPassParams& p,
                  std::vector<uint16_t>& inter) {
  const int32_t w = src.Width(), h = src.Height(), W = dst.Width(), H = dst.Height();
  const float steps = static_cast<float>(int64_t{h} + H);
  // across maps destination columns onto source columns; down maps destination rows onto source
  // rows.
  const TContributorTable across = BuildContributors(W, w, p);
  const TContributorTable down = BuildContributors(H, h, p);
  const bool avx2 = CpuHasAvx2();
  // One buffer serves both kernels: 4 * w doubles for the interleaved columns of
  // HorizontalRows4Avx2, and W accumulators for the vertical rows.
  std::vector<double> scratch(std::max<size_t>(static_cast<size_t>(w) * 4, W));
  int32_t y = 0;
#if ORV_HAVE_X86_KERNELS
  if (avx2) {
    // Rows go in groups of four, and y stops at the first row not done. With h = 10, rows 0 to 7
    // take the vector kernel and rows 8 and 9 the scalar loop below.
    for (; y + 4 <= h; y += 4) {
      // Progress is still asked once per source row, before the group is computed.
      for (int r = 0; r < 4; ++r)
        if (!dst.DoProgress(static_cast<float>(y + r) / steps)) return false;
      const uint8_t* rows[4];
      uint16_t* out[4];
      for (int r = 0; r < 4; ++r) {
        rows[r] = src.ScanLine(y + r);
        out[r] = inter.data() + static_cast<size_t>(y + r) * W;
      }
      HorizontalRows4Avx2(rows, out, across, w, W, scratch);
    }
  }
#endif
  for (; y < h; ++y) {
    if (!dst.DoProgress(static_cast<float>(y) / steps)) return false;
    HorizontalRow(src.ScanLine(y), inter.data() + static_cast<size_t>(y) * W, across, W);
  }
  for (int32_t i = 0; i < H; ++i) {
    if (!dst.DoProgress(static_cast<float>(int64_t{h} + i) / steps)) return false;
#if ORV_HAVE_X86_KERNELS
    if (avx2) {
      VerticalRowAvx2(inter.data(), dst.ScanLine(i), down, i, W, p.Table, scratch);
      continue;
    }
#endif
    VerticalRow(inter.data(), dst.ScanLine(i), down, i, W, p.Table, scratch);
  }
  return true;
}

}  // namespace

void Resample(const TSysBitmap& source, TSysBitmap& destination, TResampleFilter filter,
              std::span<const uint8_t> table, double scale, double support) {
  ORV_ASSERT(source.BytesPerPixel() == 1 && destination.BytesPerPixel() == 1, "");
  ORV_ASSERT(filter != nullptr && scale > 0.0 && support >= 0.0, "");
  ORV_ASSERT(table.empty() || table.size() >= 4096, "");
  // A source of 1 x n or n x 1 is rejected before any buffer is allocated.
  if (source.Width() < 2 || source.Height() < 2) throw EResampleError("Source bitmap too small");
  // An empty destination is left untouched and raises no error.
  if (destination.Width() <= 0 || destination.Height() <= 0) return;
  const TPassParams params{filter, scale, support, table};
  // The intermediate has destination width and source height, because the horizontal pass changes
  // only the width.
  std::vector<uint16_t> inter(static_cast<size_t>(destination.Width()) *
                              static_cast<size_t>(source.Height()));
  if (KernelMode() == TKernelMode::Reference)
    ResampleReference(source, destination, params, inter);
  else
    ResampleFast(source, destination, params, inter);
}

}  // namespace orv
