/*
 * Implements the pixel work on row-pointer bitmaps: 2:1 binomial reduction, bilinear resizing,
 * half-pixel smoothing, brightness-to-alpha masks, greying, tiling and alpha-over blending.
 * Reduction and resizing each have a reference path and a fast path; KernelMode() picks between
 * them. The fast paths add SSE2 code when the compiler targets it and an AVX2 row kernel when
 * CpuHasAvx2() reports support at run time. Most long loops report progress through the bitmap's
 * DoProgress and stop early when it returns false. Blending reads a table of alpha pairs that is
 * built on first use and then shared.
 */
#include "graphics/SysBitmapUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORV_HAVE_X86_KERNELS 1
#endif

#include "foundation/CommonException.h"
#include "graphics/KernelSelect.h"
#include "graphics/PixelRegistry.h"

namespace orv {

namespace {

// Callers form coordinates such as 2 * y + dy in 64 bits, so nothing overflows before clamping;
// they always pass lo <= hi, because empty bitmaps are rejected first.
int32_t Clamp(int64_t v, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, lo, hi));
}

TRect ClipToBitmap(const TBitmap& bitmap, const TRect& rect) {
  return rect.Intersect({0, 0, bitmap.Width(), bitmap.Height()});
}

// ---------------------------------------------------------------------------------------------
// 2:1 reduction.

// Reference: the 3 x 3 binomial filter with every source coordinate clamped.
template <int N>
void HalveReference(const TSysBitmap& src, TSysBitmap& dst, int32_t progressRows) {
  // The 1-2-1 weights applied on both axes sum to 16, so sum / 16 is the weighted mean;
  // destination pixel x is centred on source column 2x. A uniform value of 100 gives 1600 / 16 =
  // 100.
  static constexpr int kWeight[3] = {1, 2, 1};
  const int32_t w = src.Width(), h = src.Height();
  for (int32_t y = 0; y < dst.Height(); ++y) {
    uint8_t* out = dst.ScanLine(y);
    for (int32_t x = 0; x < dst.Width(); ++x) {
      for (int ch = 0; ch < N; ++ch) {
        uint32_t sum = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          const uint8_t* row = src.ScanLine(Clamp(int64_t{2} * y + dy, 0, h - 1));
          for (int dx = -1; dx <= 1; ++dx)
            sum += kWeight[dy + 1] * kWeight[dx + 1] *
                   uint32_t{row[int64_t{Clamp(int64_t{2} * x + dx, 0, w - 1)} * N + ch]};
        }
        out[int64_t{x} * N + ch] = static_cast<uint8_t>(sum / 16);
      }
    }
    // The fraction is taken over progressRows from Halve, not over the destination height.
    if (!dst.DoProgress(static_cast<float>(y + 1) / static_cast<float>(progressRows))) return;
  }
}

// Fast: one pixel's channels spread into 16-bit lanes of a 64-bit word (sums stay below 4096),
// a vertical 1-2-1 pass per source column into a row buffer, then the horizontal pass, with
// clamping only in the border columns and rows.
template <int N>
uint64_t Spread(const uint8_t* p) {
  // Channel k goes to bits 16k, so adding spread words adds every channel at once; a 3-byte pixel
  // leaves the top lane zero.
  uint64_t v = uint64_t{p[0]} | (uint64_t{p[1]} << 16) | (uint64_t{p[2]} << 32);
  if constexpr (N == 4) v |= uint64_t{p[3]} << 48;
  return v;
}

template <int N>
void Gather(uint64_t sum, uint8_t* out) {
  const uint64_t v = sum >> 4;  // each lane below 4096, so no bits cross into the next lane
  // After the shift, the low byte of each lane is that channel divided by 16.
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 16);
  out[2] = static_cast<uint8_t>(v >> 32);
  if constexpr (N == 4) out[3] = static_cast<uint8_t>(v >> 48);
}

template <int N>
void HalveFast(const TSysBitmap& src, TSysBitmap& dst, int32_t progressRows) {
  const int32_t w = src.Width(), h = src.Height();
  const int32_t W = dst.Width(), H = dst.Height();
  // For 1 <= x < a, columns 2x - 1 and 2x + 1 both lie inside the source, so those pixels need no
  // clamping; x = 0 and x >= a go through border.
  const int32_t a = std::min(W, w / 2);
  // Holds the vertical 1-2-1 sum of every source column for the current destination row and is
  // refilled for each row.
  std::vector<uint64_t> column(static_cast<size_t>(w));
  for (int32_t y = 0; y < H; ++y) {
    // At y = 0, row 2y - 1 clamps to row 0; at the bottom, row 2y + 1 clamps to h - 1.
    const uint8_t* r0 = src.ScanLine(Clamp(int64_t{2} * y - 1, 0, h - 1));
    const uint8_t* r1 = src.ScanLine(Clamp(int64_t{2} * y, 0, h - 1));
    const uint8_t* r2 = src.ScanLine(Clamp(int64_t{2} * y + 1, 0, h - 1));
    int32_t c = 0;
#if defined(__SSE2__)
    // The spread words are four little-endian 16-bit lanes, so SSE2 fills them directly: four
    // pixels widened to two vectors of two pixels each.
    if constexpr (N == 4) {
      const __m128i zero = _mm_setzero_si128();
      auto* lanes = reinterpret_cast<__m128i*>(column.data());
      // Each 16-byte load is four 4-byte pixels. Lanes hold at most 4 * 255 = 1020, so 16-bit adds
      // cannot overflow. Each vector store covers two uint64 words, hence the index c / 2.
      for (; c + 4 <= w; c += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + int64_t{c} * 4));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + int64_t{c} * 4));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r2 + int64_t{c} * 4));
        const __m128i lowB = _mm_unpacklo_epi8(b, zero), highB = _mm_unpackhi_epi8(b, zero);
        _mm_storeu_si128(lanes + c / 2,
                         _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), lowB),
                                       _mm_add_epi16(lowB, _mm_unpacklo_epi8(d, zero))));
        _mm_storeu_si128(lanes + c / 2 + 1,
                         _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), highB),
                                       _mm_add_epi16(highB, _mm_unpackhi_epi8(d, zero))));
      }
    }
#endif
    // Finishes the columns the vector loop left, or the whole row for 3-byte pixels and builds
    // without SSE2.
    for (; c < w; ++c) {
      const int64_t o = int64_t{c} * N;
      column[c] = Spread<N>(r0 + o) + 2 * Spread<N>(r1 + o) + Spread<N>(r2 + o);
    }
    uint8_t* out = dst.ScanLine(y);
    const uint64_t* sums = column.data();
    // Sums read here are clamped to the row; the horizontal 1-2-1 on top of the vertical sums
    // stays at most 4080, below the 4096 that Gather needs.
    auto border = [&](int32_t x) {
      const auto at = [&](int64_t c) { return sums[static_cast<uint32_t>(Clamp(c, 0, w - 1))]; };
      const uint64_t sum = at(int64_t{2} * x - 1) + 2 * at(int64_t{2} * x) + at(int64_t{2} * x + 1);
      Gather<N>(sum, out + int64_t{x} * N);
    };
    // Column 0 reads column -1, so it always takes the clamped path.
    if (W > 0) border(0);
    int32_t x = 1;
#if defined(__SSE2__)
    // Two destination pixels per step from five column sums (2x - 1 ... 2x + 3).
    if constexpr (N == 4) {
      // Loads reach column 2x + 4, hence the width test. left, centre and right pick columns
      // {2x-1, 2x+1}, {2x, 2x+2} and {2x+1, 2x+3}, one pixel in each 64-bit half.
      for (; x + 1 < a && int64_t{2} * x + 4 < w; x += 2) {
        const uint64_t* at = column.data() + 2 * x - 1;
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 2));
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 4));
        const __m128i left = _mm_unpacklo_epi64(p, q), centre = _mm_unpackhi_epi64(p, q);
        const __m128i right = _mm_unpacklo_epi64(q, r);
        const __m128i sum =
            _mm_add_epi16(_mm_add_epi16(left, right), _mm_add_epi16(centre, centre));
        // The shift divides by 16, packus packs to bytes, and storel keeps only the low 8 bytes,
        // the two pixels; the unshifted half is never stored.
        const __m128i pixels = _mm_packus_epi16(_mm_srli_epi16(sum, 4), sum);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + int64_t{x} * 4), pixels);
      }
    }
#endif
    for (; x < a; ++x) {
      const uint64_t* c = column.data() + 2 * x;
      Gather<N>(c[-1] + 2 * c[0] + c[1], out + int64_t{x} * N);
    }
    // Example: w = 5 and W = 3 give a = 2; x = 0 and x = 2 take border, and for x = 2 column 5
    // clamps to 4.
    for (int32_t x = std::max(a, 1); x < W; ++x) border(x);
    if (!dst.DoProgress(static_cast<float>(y + 1) / static_cast<float>(progressRows))) return;
  }
}

template <int N>
void Halve(const TSysBitmap& src, TSysBitmap& dst) {
  ORV_ASSERT(src.BytesPerPixel() == N && dst.BytesPerPixel() == N, "");
  // Empty bitmaps return without any progress call.
  if (src.Width() <= 0 || src.Height() <= 0 || dst.Width() <= 0 || dst.Height() <= 0) return;
  // Progress runs over H + b rows, b being the destination rows that need no clamping below.
  const int32_t b = std::min(dst.Height(), src.Height() / 2);
  // Example: source height 5 and destination height 3 give b = 2 and progressRows = 5.
  const int32_t progressRows = dst.Height() + b;
  if (KernelMode() == TKernelMode::Reference)
    HalveReference<N>(src, dst, progressRows);
  else
    HalveFast<N>(src, dst, progressRows);
}

// ---------------------------------------------------------------------------------------------
// Bilinear resize. Positions are 16.16 fixed point in 64-bit arithmetic: (w - 1) * 65536 and the
// weight products overflow 32 signed bits for wide pictures. The weights of one pixel sum to
// 65537, so (sum >> 16) maps a uniform value v back to v.

struct TBilinearAxis {
  int32_t Index;      // iu
  int32_t Next;       // iu + 1 clamped to the last index
  uint32_t Fraction;  // fu, 0..65535
};

TBilinearAxis BilinearSample(int32_t i, int32_t srcSize, int32_t dstSize) {
  // step is the source distance between destination samples in 16.16, and sampling starts at half
  // a unit. Example: srcSize 4 and dstSize 2 give step 98304; i = 0 lands on index 0 with fraction
  // 32768, and i = 1 lands on index 2 with fraction 0 and Next 3. Since pos stays below (srcSize -
  // 1) * 65536 + 32768, Index never passes srcSize - 1.
  const uint64_t step = (static_cast<uint64_t>(srcSize - 1) << 16) / static_cast<uint64_t>(dstSize);
  const uint64_t pos = 32768 + static_cast<uint64_t>(i) * step;
  const int32_t index = static_cast<int32_t>(pos >> 16);
  return {index, std::min(index + 1, srcSize - 1), static_cast<uint32_t>(pos & 65535)};
}

struct TBilinearWeights {
  uint32_t W00, W10, W01, W11;
};

TBilinearWeights BilinearWeights(uint32_t fu, uint32_t fv) {
  // W00 + W10 = top and W01 + W11 = bottom. Example: fu = fv = 0 gives W00 = 65536, W01 = 1 and
  // the other two 0.
  const uint32_t top = 65536 - fv;
  const uint32_t bottom = fv + 1;
  const uint32_t w10 = static_cast<uint32_t>((uint64_t{top} * fu) >> 16);
  const uint32_t w11 = static_cast<uint32_t>((uint64_t{bottom} * fu) >> 16);
  return {top - w10, w10, bottom - w11, w11};
}

template <int N>
void ResizeReference(const TSysBitmap& src, TSysBitmap& dst) {
  const int32_t w = src.Width(), h = src.Height(), W = dst.Width(), H = dst.Height();
  for (int32_t y = 0; y < H; ++y) {
    // The row sample is computed once per row; the column sample is recomputed for every pixel.
    const TBilinearAxis v = BilinearSample(y, h, H);
    const uint8_t* r0 = src.ScanLine(v.Index);
    const uint8_t* r1 = src.ScanLine(v.Next);
    uint8_t* out = dst.ScanLine(y);
    for (int32_t x = 0; x < W; ++x) {
      const TBilinearAxis u = BilinearSample(x, w, W);
      const TBilinearWeights k = BilinearWeights(u.Fraction, v.Fraction);
      for (int ch = 0; ch < N; ++ch) {
        const uint64_t sum = uint64_t{k.W00} * r0[int64_t{u.Index} * N + ch] +
                             uint64_t{k.W10} * r0[int64_t{u.Next} * N + ch] +
                             uint64_t{k.W01} * r1[int64_t{u.Index} * N + ch] +
                             uint64_t{k.W11} * r1[int64_t{u.Next} * N + ch];
        out[int64_t{x} * N + ch] = static_cast<uint8_t>(sum >> 16);
      }
    }
    if (!dst.DoProgress(static_cast<float>(y + 1) / static_cast<float>(H))) return;
  }
}

// Per destination column, in separate arrays so that eight columns load at once: the byte
// offsets of the two source pixels and the fraction.
struct TBilinearColumns {
  // Offsets are byte offsets within a row (index * N), which is why Resize checks that a row's
  // bytes fit 31 bits.
  std::vector<uint32_t> Offset0, Offset1, Fraction;
};

template <int N>
void BilinearRowScalar(const uint8_t* r0, const uint8_t* r1, uint8_t* out,
                       const TBilinearColumns& columns, int32_t first, int32_t count, uint32_t fv) {
  // count is the end column, not a number of columns; out must already point at column first.
  for (int32_t x = first; x < count; ++x, out += N) {
    const TBilinearWeights k = BilinearWeights(columns.Fraction[x], fv);
    const uint32_t o0 = columns.Offset0[x], o1 = columns.Offset1[x];
    // Each channel sum is below 255 * 65537 < 2^32.
    for (int ch = 0; ch < N; ++ch) {
      const uint32_t sum =
          k.W00 * r0[o0 + ch] + k.W10 * r0[o1 + ch] + k.W01 * r1[o0 + ch] + k.W11 * r1[o1 + ch];
      out[ch] = static_cast<uint8_t>(sum >> 16);
    }
  }
}

#if ORV_HAVE_X86_KERNELS
__attribute__((target("avx2"))) inline __m256i ChannelLanes(__m256i pixels, __m128i shift,
                                                            __m256i byteMask) {
  return _mm256_and_si256(_mm256_srl_epi32(pixels, shift), byteMask);
}

// Eight destination pixels at a time: their weights are computed in 32-bit lanes (the products
// stay below 2^32), the four source pixels of each are gathered, and every channel is summed in
// its own lanes (below 255 * 65537 < 2^24) before the four are put back together.
__attribute__((target("avx2"))) void BilinearRow32Avx2(const uint8_t* r0, const uint8_t* r1,
                                                       uint8_t* out,
                                                       const TBilinearColumns& columns,
                                                       int32_t first, int32_t count, uint32_t fv) {
  const __m256i top = _mm256_set1_epi32(static_cast<int>(65536 - fv));
  const __m256i bottom = _mm256_set1_epi32(static_cast<int>(fv + 1));
  const __m256i rowFraction = _mm256_set1_epi32(static_cast<int>(fv));
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  // The gathers use scale 1, so the column offsets act directly as byte offsets; each gather reads
  // 4 bytes, one whole pixel.
  const auto* base0 = reinterpret_cast<const int*>(r0);
  const auto* base1 = reinterpret_cast<const int*>(r1);
  auto eight = [](const std::vector<uint32_t>& v, int32_t x) {
    return reinterpret_cast<const __m256i*>(v.data() + x);
  };
  int32_t x = first;
  for (; x + 8 <= count; x += 8, out += 32) {
    const __m256i offset0 = _mm256_loadu_si256(eight(columns.Offset0, x));
    const __m256i offset1 = _mm256_loadu_si256(eight(columns.Offset1, x));
    const __m256i fu = _mm256_loadu_si256(eight(columns.Fraction, x));
    // top <= 65536 and fu <= 65535 keep the product below 2^32, and the logical shift treats it as
    // unsigned.
    const __m256i w10 = _mm256_srli_epi32(_mm256_mullo_epi32(top, fu), 16);
    const __m256i w11 = _mm256_srli_epi32(_mm256_mullo_epi32(bottom, fu), 16);
    const __m256i p00 = _mm256_i32gather_epi32(base0, offset0, 1);
    const __m256i p10 = _mm256_i32gather_epi32(base0, offset1, 1);
    const __m256i p01 = _mm256_i32gather_epi32(base1, offset0, 1);
    const __m256i p11 = _mm256_i32gather_epi32(base1, offset1, 1);
    __m256i result = _mm256_setzero_si256();
    // One pass for each channel byte, at bit offsets 0, 8, 16 and 24.
    for (int shift = 0; shift < 32; shift += 8) {
      const __m128i count8 = _mm_cvtsi32_si128(shift);
      // With w00 = (65536 - fv) - w10 and w01 = (fv + 1) - w11 the sum regroups exactly into
      // (c00 << 16) + c01 + fv (c01 - c00) + w10 (c10 - c00) + w11 (c11 - c01): three
      // multiplications instead of four (the differences are signed, the total is not).
      const __m256i c00 = ChannelLanes(p00, count8, byteMask);
      const __m256i c10 = ChannelLanes(p10, count8, byteMask);
      const __m256i c01 = ChannelLanes(p01, count8, byteMask);
      const __m256i c11 = ChannelLanes(p11, count8, byteMask);
      __m256i sum = _mm256_add_epi32(_mm256_slli_epi32(c00, 16), c01);
      sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(rowFraction, _mm256_sub_epi32(c01, c00)));
      sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(w10, _mm256_sub_epi32(c10, c00)));
      sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(w11, _mm256_sub_epi32(c11, c01)));
      // The top bits of the 32-bit sum are the channel value; it is shifted back to its byte
      // position and merged into the pixel.
      result = _mm256_or_si256(result, _mm256_sll_epi32(_mm256_srli_epi32(sum, 16), count8));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), result);
  }
  // Handles the fewer than eight columns that remain, starting at x, where out already points.
  BilinearRowScalar<4>(r0, r1, out, columns, x, count, fv);
}
#endif

template <int N>
void ResizeFast(const TSysBitmap& src, TSysBitmap& dst) {
  const int32_t w = src.Width(), h = src.Height(), W = dst.Width(), H = dst.Height();
  TBilinearColumns columns;
  for (auto* v : {&columns.Offset0, &columns.Offset1, &columns.Fraction})
    v->resize(static_cast<size_t>(W));
  for (int32_t x = 0; x < W; ++x) {
    const TBilinearAxis u = BilinearSample(x, w, W);
    // Column positions depend only on x, so they are computed once and shared by every row.
    columns.Offset0[x] = static_cast<uint32_t>(u.Index) * N;
    columns.Offset1[x] = static_cast<uint32_t>(u.Next) * N;
    columns.Fraction[x] = u.Fraction;
  }
  // The AVX2 kernel handles only 4-byte pixels and is chosen only when the CPU reports AVX2.
  auto row = &BilinearRowScalar<N>;
#if ORV_HAVE_X86_KERNELS
  if constexpr (N == 4) {
    if (CpuHasAvx2()) row = &BilinearRow32Avx2;
  }
#endif
  for (int32_t y = 0; y < H; ++y) {
    const TBilinearAxis v = BilinearSample(y, h, H);
    row(src.ScanLine(v.Index), src.ScanLine(v.Next), dst.ScanLine(y), columns, 0, W, v.Fraction);
    if (!dst.DoProgress(static_cast<float>(y + 1) / static_cast<float>(H))) return;
  }
}

template <int N>
void Resize(const TSysBitmap& src, TSysBitmap& dst) {
  ORV_ASSERT(src.BytesPerPixel() == N && dst.BytesPerPixel() == N, "");
  if (src.Width() <= 0 || src.Height() <= 0 || dst.Width() <= 0 || dst.Height() <= 0) return;
  // Row byte offsets of the fast path are 32-bit.
  const bool fastFits = int64_t{src.Width()} * N < (int64_t{1} << 31);
  if (KernelMode() == TKernelMode::Reference || !fastFits)
    ResizeReference<N>(src, dst);
  else
    ResizeFast<N>(src, dst);
}

// ---------------------------------------------------------------------------------------------

template <int N>
void SmoothHalfPixel(TSysBitmap& bitmap, const TRect& rect) {
  ORV_ASSERT(bitmap.BytesPerPixel() == N, "");
  const TRect r = ClipToBitmap(bitmap, rect);
  if (r.IsEmpty()) return;
  // Two passes each report once per row, so progress runs over twice the height.
  const float total = 2.0f * static_cast<float>(r.Height());
  int32_t done = 0;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    uint8_t* p = bitmap.ScanLine(y);
    // Each pixel is averaged with its right neighbour, which this pass has not yet changed; the
    // last column of the rect keeps its value. Averages round down: (1 + 2) >> 1 = 1.
    for (int64_t x = r.Left; x + 1 < r.Right; ++x)
      for (int ch = 0; ch < N; ++ch)
        p[x * N + ch] = static_cast<uint8_t>((p[x * N + ch] + p[(x + 1) * N + ch]) >> 1);
    if (!bitmap.DoProgress(static_cast<float>(++done) / total)) return;
  }
  // Each row is averaged with the row below, which has not yet changed; the last row stays as it
  // is but still counts towards progress.
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    if (y + 1 < r.Bottom) {
      uint8_t* p = bitmap.ScanLine(y);
      const uint8_t* q = bitmap.ScanLine(y + 1);
      for (int64_t i = int64_t{r.Left} * N; i < int64_t{r.Right} * N; ++i)
        p[i] = static_cast<uint8_t>((p[i] + q[i]) >> 1);
    }
    if (!bitmap.DoProgress(static_cast<float>(++done) / total)) return;
  }
}

bool IsGreyPixel(const uint8_t* p) {
  // Channels are promoted to int, so the differences are signed. (100, 102, 101) counts as grey;
  // (100, 103, 100) does not.
  return std::abs(p[0] - p[1]) < 3 && std::abs(p[1] - p[2]) < 3 && std::abs(p[0] - p[2]) < 3;
}

// Alpha becomes the brightest channel (at least 1); colours go to full brightness, or white for
// a grey picture.
void BrightnessToAlpha(const uint8_t* in, uint8_t* out, bool grey) {
  // Example: (50, 100, 200) gives m = 200, colours (63, 127, 255) and alpha 200. No channel
  // exceeds m, so nothing passes 255.
  uint32_t m = std::max({in[0], in[1], in[2]});
  // A maximum of 0 becomes 1, so the divisions below never divide by zero.
  if (m < 2) m = 1;
  if (grey) {
    out[0] = out[1] = out[2] = 255;
  } else {
    out[0] = static_cast<uint8_t>(in[0] * 255u / m);
    out[1] = static_cast<uint8_t>(in[1] * 255u / m);
    out[2] = static_cast<uint8_t>(in[2] * 255u / m);
  }
  out[3] = static_cast<uint8_t>(m);
}

void GreyPixels(TSysBitmap* bitmap, bool disable) {
  // A null bitmap, or one that is not 4 bytes per pixel, is left unchanged without an error.
  if (bitmap == nullptr || bitmap->BytesPerPixel() != 4) return;
  for (int32_t y = 0; y < bitmap->Height(); ++y) {
    TFColorA* p = bitmap->Row<TFColorA>(y);
    for (int32_t x = 0; x < bitmap->Width(); ++x) {
      // Takes the plain mean of the three channels; their sum is at most 765.
      const uint8_t grey = static_cast<uint8_t>((p[x].B + p[x].G + p[x].R) / 3);
      p[x].B = p[x].G = p[x].R = grey;
      // A disabled pixel keeps a quarter of its alpha: 200 becomes 50.
      if (disable) p[x].A = static_cast<uint8_t>(p[x].A >> 2);
    }
  }
}

// Offset reduced into 0..size: a negative one larger than the size first modulo the size, every
// negative one then plus the size, a positive one larger than the size modulo the size.
int64_t ReduceOffset(int64_t offset, int64_t size) {
  // size must be positive. With size 10: -25 becomes -5 and then 5; -10 becomes 0; 25 becomes 5;
  // 10 stays 10, so the result may equal size.
  if (offset < 0 && -offset > size) offset = -((-offset) % size);
  if (offset < 0) offset += size;
  if (offset > size) offset %= size;
  return offset;
}

// Alpha becomes r and each colour (k * dst + srcAlpha * src) * R >> 20.
struct TBlendEntry {
  uint8_t Alpha;        // r
  uint8_t DstWeight;    // k
  uint32_t Reciprocal;  // R: 2^20 / r rounded
};

// Alpha-over table for every (destination alpha, source alpha) pair, built once.
const std::array<TBlendEntry, 65536>& BlendTable() {
  // The table lives on the heap behind a function-local static, which the language initialises
  // only once, even when the first calls happen at the same time. It has 65536 entries, indexed by
  // d * 256 + s.
  static const auto* table = [] {
    auto* t = new std::array<TBlendEntry, 65536>();
    for (uint32_t d = 0; d < 256; ++d) {
      for (uint32_t s = 0; s < 256; ++s) {
        // Example: d = s = 128 gives r = 255 - 16129 / 255 = 192, k = 16256 / 255 = 63 and R =
        // 5461.
        const uint32_t r = 255 - (255 - s) * (255 - d) / 255;
        const uint32_t k = d * (255 - s) / 255;
        uint32_t reciprocal =
            r == 0 ? 0 : static_cast<uint32_t>(std::nearbyint(1048576.0 / static_cast<double>(r)));
        // 255 * 255 * 4112 >> 20 would give 254: one more keeps an opaque result at 255.
        if (reciprocal == 4112) ++reciprocal;
        (*t)[d * 256 + s] = {static_cast<uint8_t>(r), static_cast<uint8_t>(k), reciprocal};
      }
    }
    return t;
  }();
  return *table;
}

}  // namespace

// Each entry point fixes the bytes per pixel, and the templates assert that both bitmaps match it.
void HalveBitmap24(const TSysBitmap& source, TSysBitmap& destination) {
  Halve<3>(source, destination);
}
void HalveBitmap32(const TSysBitmap& source, TSysBitmap& destination) {
  Halve<4>(source, destination);
}
void ResizeBilinear24(const TSysBitmap& source, TSysBitmap& destination) {
  Resize<3>(source, destination);
}
void ResizeBilinear32(const TSysBitmap& source, TSysBitmap& destination) {
  Resize<4>(source, destination);
}
void SmoothHalfPixel32(TSysBitmap& bitmap, const TRect& rect) {
  SmoothHalfPixel<4>(bitmap, rect);
}
void SmoothHalfPixel24(TSysBitmap& bitmap, const TRect& rect) {
  SmoothHalfPixel<3>(bitmap, rect);
}

// Only the alpha byte of each pixel inside the clipped rect is written; colours stay as they are.
void SetAlphaInRect(TSysBitmap& bitmap, const TRect& rect, uint8_t alpha) {
  ORV_ASSERT(bitmap.BytesPerPixel() == 4, "");
  const TRect r = ClipToBitmap(bitmap, rect);
  if (r.IsEmpty()) return;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    TFColorA* p = bitmap.Row<TFColorA>(y);
    for (int32_t x = r.Left; x < r.Right; ++x) p[x].A = alpha;
  }
}

void MaskFromBrightness(const TSysBitmap& source, TSysBitmap& destination) {
  // Formats are compared by the address of the shared format objects, not by their contents.
  ORV_ASSERT(&source.Format() == &FormatR8G8B8(), "");
  ORV_ASSERT(&destination.Format() == &FormatA8R8G8B8(), "");
  ORV_ASSERT(source.Width() == destination.Width() && source.Height() == destination.Height(), "");
  const int32_t w = source.Width(), h = source.Height();
  if (w <= 0 || h <= 0) return;
  // The first pass decides whether the whole picture is grey; after the first pixel that is not
  // grey it skips the pixels but still walks the rows for progress. It fills the first half of the
  // progress range.
  bool grey = true;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = source.ScanLine(y);
    for (int32_t x = 0; x < w && grey; ++x) grey = IsGreyPixel(p + int64_t{x} * 3);
    if (!destination.DoProgress(0.5f * static_cast<float>(y + 1) / static_cast<float>(h))) return;
  }
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* in = source.ScanLine(y);
    uint8_t* out = destination.ScanLine(y);
    // The second pass fills the second half of the progress range.
    for (int64_t x = 0; x < w; ++x) BrightnessToAlpha(in + x * 3, out + x * 4, grey);
    if (!destination.DoProgress(0.5f + 0.5f * static_cast<float>(y + 1) / static_cast<float>(h)))
      return;
  }
}

bool HasFlatAlpha(const TSysBitmap& bitmap, bool& grey) {
  ORV_ASSERT(&bitmap.Format() == &FormatA8R8G8B8(), "");
  // Returns false at the first alpha other than 0 or 255; grey then covers only the pixels seen
  // before it. An empty bitmap, or one that is wholly clear or wholly opaque, returns true.
  grey = true;
  bool anyClear = false, anyOpaque = false;
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* p = bitmap.ScanLine(y);
    for (int64_t x = 0; x < bitmap.Width(); ++x) {
      const uint8_t* px = p + x * 4;
      if (grey && !IsGreyPixel(px)) grey = false;
      if (px[3] == 0)
        anyClear = true;
      else if (px[3] == 255)
        anyOpaque = true;
      else
        return false;
    }
  }
  return !(anyClear && anyOpaque);
}

void AlphaFromBrightness(TSysBitmap& bitmap, bool grey) {
  ORV_ASSERT(&bitmap.Format() == &FormatA8R8G8B8(), "");
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    uint8_t* p = bitmap.ScanLine(y);
    for (int64_t x = 0; x < bitmap.Width(); ++x) {
      // The three channels are copied first because the output overwrites the same pixel.
      const std::array<uint8_t, 3> in{p[x * 4], p[x * 4 + 1], p[x * 4 + 2]};
      BrightnessToAlpha(in.data(), p + x * 4, grey);
    }
  }
}

void MakeGrey(TSysBitmap* bitmap) {
  GreyPixels(bitmap, false);
}
void MakeDisabled(TSysBitmap* bitmap) {
  GreyPixels(bitmap, true);
}

void TileBitmap(TSysBitmap& destination, const TSysBitmap& pattern, const TRect& target,
                TPoint offset, const TRect& patternRect) {
  ORV_ASSERT(destination.BytesPerPixel() == 4 && pattern.BytesPerPixel() == 4, "");
  const int64_t pw = patternRect.Width(), ph = patternRect.Height();
  // An empty pattern covers nothing; stepping by it would never end.
  if (pw <= 0 || ph <= 0 || target.IsEmpty()) return;
  // Both offsets land in 0..size. Example: pw = 10 and offset.X = 3 put tile origins at
  // target.Left + 3 plus multiples of 10.
  const int64_t dx = ReduceOffset(offset.X, pw), dy = ReduceOffset(offset.Y, ph);
  // Only the part of the target inside the destination is drawn; the tiles keep their alignment
  // to the target's corner, and a huge target costs no more than the destination.
  const TRect visible = target.Intersect({0, 0, destination.Width(), destination.Height()});
  if (visible.IsEmpty()) return;
  // Returns the tile origin nearest to from without passing it, skipping whole tiles. Example:
  // start -7, size 10 and from 25 give -7 + 3 * 10 = 23.
  auto firstTile = [](int64_t start, int64_t size, int64_t from) {
    return from - start >= size ? start + (from - start) / size * size : start;
  };
  const int64_t startX = firstTile(int64_t{target.Left} + dx - pw, pw, visible.Left);
  const int64_t startY = firstTile(int64_t{target.Top} + dy - ph, ph, visible.Top);
  for (int64_t y = startY; y < visible.Bottom; y += ph) {
    for (int64_t x = startX; x < visible.Right; x += pw) {
      const int64_t left = std::max<int64_t>(x, visible.Left);
      const int64_t top = std::max<int64_t>(y, visible.Top);
      const int64_t right = std::min<int64_t>(x + pw, visible.Right);
      const int64_t bottom = std::min<int64_t>(y + ph, visible.Bottom);
      // When dx is 0, the first tile ends exactly at the target's left edge and is skipped here.
      if (right <= left || bottom <= top) continue;
      // The source point is shifted by how far the tile was clipped, so a partial tile shows the
      // matching part of the pattern; CopyRect clips and converts formats.
      destination.CopyRect(TRect{static_cast<int32_t>(left), static_cast<int32_t>(top),
                                 static_cast<int32_t>(right), static_cast<int32_t>(bottom)},
                           pattern,
                           {static_cast<int32_t>(patternRect.Left + (left - x)),
                            static_cast<int32_t>(patternRect.Top + (top - y))});
    }
  }
}

void TileBitmapClipped(TSysBitmap& destination, const TSysBitmap& pattern, const TRect& target,
                       const TRect& clip, const TRect& patternRect) {
  const TRect visible = target.Intersect(clip);
  if (visible.IsEmpty()) return;
  // The offset is at most 0. Reduced modulo the pattern size in TileBitmap, it keeps tiles aligned
  // to the original target's corner. Example: target.Left 0, clip.Left 25 and width 10 give -25,
  // reduced to 5, so the origin is 20.
  const TPoint offset{static_cast<int32_t>(int64_t{target.Left} - visible.Left),
                      static_cast<int32_t>(int64_t{target.Top} - visible.Top)};
  TileBitmap(destination, pattern, visible, offset, patternRect);
}

void BlendRows(TSysBitmap& destination, TPoint position, const TSysBitmap& source,
               const TRect& sourceRect) {
  ORV_ASSERT(destination.BytesPerPixel() == 4 && source.BytesPerPixel() == 4, "");
  TCopyClip c;
  // The destination rect is sourceRect's size placed at position; ClipCopy trims both rects and
  // returns false when nothing overlaps.
  const TRect dstRect{position.X, position.Y, static_cast<int32_t>(position.X + sourceRect.Width()),
                      static_cast<int32_t>(position.Y + sourceRect.Height())};
  if (!ClipCopy(destination.Size(), dstRect, source.Size(), {sourceRect.Left, sourceRect.Top}, c))
    return;
  const auto& table = BlendTable();
  for (int32_t row = 0; row < c.Height; ++row) {
    TFColorA* dst = destination.Row<TFColorA>(c.Y + row) + c.X;
    const TFColorA* src = source.Row<TFColorA>(c.SrcY + row) + c.SrcX;
    for (int32_t x = 0; x < c.Width; ++x) {
      const TFColorA s = src[x];
      TFColorA& d = dst[x];
      // A clear source leaves the destination alone; an opaque source, or a clear destination,
      // takes the source pixel exactly, without the table.
      if (s.A == 0) continue;
      if (s.A == 255 || d.A == 0) {
        d = s;
        continue;
      }
      const TBlendEntry& e = table[d.A * 256u + s.A];
      auto channel = [&](uint8_t dv, uint8_t sv) {
        // The 64-bit product holds the reciprocal multiply. Example: alphas 128 over 128 with both
        // channels 200 give (63 * 200 + 128 * 200) * 5461 >> 20 = 198, and alpha 192.
        return static_cast<uint8_t>(
            (uint64_t{uint32_t{e.DstWeight} * dv + uint32_t{sv} * s.A} * e.Reciprocal) >> 20);
      };
      d.B = channel(d.B, s.B);
      d.G = channel(d.G, s.G);
      d.R = channel(d.R, s.R);
      d.A = e.Alpha;
    }
  }
}

}  // namespace orv
