#include "render/GdiEngine/AffinnKernels.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace orv::affinn {

namespace {

// Bilinear rows with AVX2 for sources the gather rows cannot address: two pixels per step, each
// channel in a 32-bit lane. The arithmetic is the scalar one rewritten exactly:
// (a * (65536 - w) + b * w) >> 16 equals ((a << 16) + (b - a) * w) >> 16, whose parts never
// leave 32 bits.
#define ORV_AVX2 __attribute__((target("avx2")))
#define ORV_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

ORV_AVX2_INLINE __m256i LerpAvx2(__m256i a, __m256i b, __m256i w) {
  const __m256i diff = _mm256_mullo_epi32(_mm256_sub_epi32(b, a), w);
  return _mm256_srli_epi32(_mm256_add_epi32(_mm256_slli_epi32(a, 16), diff), 16);
}

// Two pixels' channels, one per 32-bit lane.
ORV_AVX2_INLINE __m256i PairAvx2(uint32_t first, uint32_t second) {
  return _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(uint64_t(first) | uint64_t(second) << 32)));
}

template <TSampling S, TSourceKind K>
ORV_AVX2 void FillRowBilinearAvx2(uint32_t* dst, int32_t count, int64_t u, int64_t v,
                                  const TPictureJob& job) {
  const TSourceView& src = job.Source;
  const int64_t du = job.DuDx, dv = job.DvDx;
  const int32_t opacity = job.Opacity;
  const uint32_t tint = job.TintColor;
  auto tap = [](int64_t value, int32_t size) {
    return S == TSampling::CentreBilinear ? CentreTap(value, size) : CornerTap(value, size);
  };
  int32_t i = 0;
  for (; i + 1 < count; i += 2) {
    const TTap xa = tap(u, src.Width), ya = tap(v, src.Height);
    const TTap xb = tap(u + du, src.Width), yb = tap(v + dv, src.Height);
    const uint32_t* a0 = src.Rows[ya.I0];
    const uint32_t* a1 = src.Rows[ya.I1];
    const uint32_t* b0 = src.Rows[yb.I0];
    const uint32_t* b1 = src.Rows[yb.I1];
    const __m256i wx = _mm256_setr_epi32(int(xa.W), int(xa.W), int(xa.W), int(xa.W), int(xb.W),
                                         int(xb.W), int(xb.W), int(xb.W));
    const __m256i wy = _mm256_setr_epi32(int(ya.W), int(ya.W), int(ya.W), int(ya.W), int(yb.W),
                                         int(yb.W), int(yb.W), int(yb.W));
    const __m256i top =
        LerpAvx2(PairAvx2(a0[xa.I0], b0[xb.I0]), PairAvx2(a0[xa.I1], b0[xb.I1]), wx);
    const __m256i bottom =
        LerpAvx2(PairAvx2(a1[xa.I0], b1[xb.I0]), PairAvx2(a1[xa.I1], b1[xb.I1]), wx);
    const __m256i out = LerpAvx2(top, bottom, wy);
    const __m128i packed16 =
        _mm_packus_epi32(_mm256_castsi256_si128(out), _mm256_extracti128_si256(out, 1));
    const uint64_t pixels = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(packed16, packed16)));
    Put<K>(dst + i, uint32_t(pixels), opacity, tint);
    Put<K>(dst + i + 1, uint32_t(pixels >> 32), opacity, tint);
    u += 2 * du;
    v += 2 * dv;
  }
  if (i < count) Put<K>(dst + i, Sample<S>(src, u, v), opacity, tint);
}

// ---------------------------------------------------------------------------------------------
// Bilinear rows with AVX2 gathers: eight pixels per step, the taps, weights, both
// interpolations and the blend all in vectors. Channels live in 16-bit lanes (the unpack order:
// Lo holds pixels 0, 1, 4, 5 and Hi pixels 2, 3, 6, 7, which packing restores).
//
// Interpolation a + floor(w * (b - a) / 65536) with w in 0..65535: the signed high multiply
// reads w >= 32768 as w - 65536, which takes exactly (b - a) off the floor; adding (b - a) back
// on those lanes gives the exact value. The blend (old * (256 - alpha) + src * alpha) >> 8 stays
// below 65281 per lane; alpha 256 is the copy (the result is src).

struct TWide {
  __m256i Lo, Hi;
};

ORV_AVX2_INLINE TWide Widen(__m256i p) {
  const __m256i zero = _mm256_setzero_si256();
  return {_mm256_unpacklo_epi8(p, zero), _mm256_unpackhi_epi8(p, zero)};
}

ORV_AVX2_INLINE __m256i Narrow(const TWide& w) {
  return _mm256_packus_epi16(w.Lo, w.Hi);
}

// A per-pixel 32-bit value below 65536 repeated in the 16-bit lanes of that pixel's channels.
ORV_AVX2_INLINE TWide PerChannel(__m256i value) {
  const __m256i both = _mm256_or_si256(value, _mm256_slli_epi32(value, 16));
  return {_mm256_unpacklo_epi32(both, both), _mm256_unpackhi_epi32(both, both)};
}

ORV_AVX2_INLINE __m256i Lerp16(__m256i a, __m256i b, __m256i w) {
  const __m256i d = _mm256_sub_epi16(b, a);
  const __m256i wrap = _mm256_and_si256(d, _mm256_srai_epi16(w, 15));
  return _mm256_add_epi16(a, _mm256_add_epi16(_mm256_mulhi_epi16(d, w), wrap));
}

ORV_AVX2_INLINE TWide Lerp16(const TWide& a, const TWide& b, const TWide& w) {
  return {Lerp16(a.Lo, b.Lo, w.Lo), Lerp16(a.Hi, b.Hi, w.Hi)};
}

ORV_AVX2_INLINE __m256i Blend16(__m256i old, __m256i src, __m256i alpha) {
  const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(256), alpha);
  return _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(old, inv), _mm256_mullo_epi16(src, alpha)), 8);
}

// Writes eight sampled pixels by the blend rules of the picture fillers (see Put).
template <TSourceKind K>
ORV_AVX2_INLINE void PutAvx2(uint32_t* dst, const TWide& sample, int32_t opacity,
                             const TWide& tint) {
  const __m256i colourMask = _mm256_set1_epi32(0x00FFFFFF);
  auto* out = reinterpret_cast<__m256i*>(dst);
  if constexpr (K == TSourceKind::Plain) {
    if (opacity == 255) {
      _mm256_storeu_si256(out, _mm256_and_si256(Narrow(sample), colourMask));
      return;
    }
    const TWide old = Widen(_mm256_loadu_si256(out));
    const __m256i alpha = _mm256_set1_epi16(int16_t(opacity));
    const TWide blended{Blend16(old.Lo, sample.Lo, alpha), Blend16(old.Hi, sample.Hi, alpha)};
    _mm256_storeu_si256(out, _mm256_and_si256(Narrow(blended), colourMask));
  } else {
    const __m256i packed = Narrow(sample);
    const __m256i a = _mm256_srli_epi32(packed, 24);
    const __m256i skip = _mm256_cmpeq_epi32(a, _mm256_setzero_si256());
    if (_mm256_movemask_epi8(skip) == -1) return;
    __m256i alpha;
    if (opacity == 255) {
      // Alpha 255 of an opaque item is a copy: alpha 256 in the blend.
      const __m256i full = _mm256_cmpeq_epi32(a, _mm256_set1_epi32(255));
      if (K == TSourceKind::Alpha && _mm256_movemask_epi8(full) == -1) {
        _mm256_storeu_si256(out, _mm256_and_si256(packed, colourMask));
        return;
      }
      alpha = _mm256_sub_epi32(a, full);
    } else {
      // a * opacity fits the low 16 bits of each 32-bit lane, whose high half stays 0.
      alpha = _mm256_srli_epi32(_mm256_mullo_epi16(a, _mm256_set1_epi32(opacity)), 8);
    }
    const __m256i oldPacked = _mm256_loadu_si256(out);
    const TWide old = Widen(oldPacked);
    const TWide weight = PerChannel(alpha);
    const TWide& colour = K == TSourceKind::Tint ? tint : sample;
    const TWide blended{Blend16(old.Lo, colour.Lo, weight.Lo),
                        Blend16(old.Hi, colour.Hi, weight.Hi)};
    // Skipped pixels keep all four bytes.
    const __m256i result =
        _mm256_blendv_epi8(_mm256_and_si256(Narrow(blended), colourMask), oldPacked, skip);
    _mm256_storeu_si256(out, result);
  }
}

ORV_AVX2_INLINE __m256i ClampAvx2(__m256i i, __m256i low, __m256i high) {
  return _mm256_min_epi32(_mm256_max_epi32(i, low), high);
}

// How the AVX2 gather rows address this source's pixels by 32-bit offsets from its first row:
// by the even pitch, by the table of row offsets, or not at all (16.16 positions of a source of
// 32768 pixels or more do not fit 32 bits).
enum class TRowAddress { Pitch, Table, None };

TRowAddress RowAddress(const TSourceView& src) {
  if (src.Width >= 32768 || src.Height >= 32768) return TRowAddress::None;
  const int64_t pitch = src.Pitch < 0 ? -src.Pitch : src.Pitch;
  if (pitch != 0 && pitch * (src.Height - 1) + src.Width < (int64_t(1) << 31))
    return TRowAddress::Pitch;
  return src.RowOffsets != nullptr ? TRowAddress::Table : TRowAddress::None;
}

// One row; the caller has proved that every pixel's integer (u, v) lies inside the
// source rectangle, so the positions and the steps between them fit 32 bits (steps of eight
// pixels may wrap, which the modular additions keep exact).
template <TSampling S, TSourceKind K, TRowAddress A>
ORV_AVX2 void FillRowGatherAvx2(uint32_t* dst, int32_t count, int64_t u, int64_t v,
                                const TPictureJob& job) {
  const TSourceView& src = job.Source;
  const int32_t* base = reinterpret_cast<const int32_t*>(src.Rows[0]);
  // The centre-aligned tap is the corner-aligned one half a pixel to the left (CentreTap).
  const int64_t shift = S == TSampling::CentreBilinear ? 0x8000 : 0;
  auto wrap32 = [](int64_t value) { return int32_t(uint32_t(uint64_t(value))); };
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i posU = _mm256_add_epi32(_mm256_set1_epi32(wrap32(u - shift)),
                                  _mm256_mullo_epi32(lanes, _mm256_set1_epi32(wrap32(job.DuDx))));
  __m256i posV = _mm256_add_epi32(_mm256_set1_epi32(wrap32(v - shift)),
                                  _mm256_mullo_epi32(lanes, _mm256_set1_epi32(wrap32(job.DvDx))));
  const __m256i stepU = _mm256_set1_epi32(wrap32(8 * job.DuDx));
  const __m256i stepV = _mm256_set1_epi32(wrap32(8 * job.DvDx));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i lastX = _mm256_set1_epi32(src.Width - 1);
  const __m256i lastY = _mm256_set1_epi32(src.Height - 1);
  const __m256i pitch = _mm256_set1_epi32(int32_t(src.Pitch));
  const __m256i fraction = _mm256_set1_epi32(0xFFFF);
  const TWide tint = Widen(_mm256_set1_epi32(int32_t(job.TintColor)));
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i wholeU = _mm256_srai_epi32(posU, 16);
    const __m256i wholeV = _mm256_srai_epi32(posV, 16);
    const __m256i x0 = ClampAvx2(wholeU, zero, lastX);
    const __m256i x1 = ClampAvx2(_mm256_add_epi32(wholeU, one), zero, lastX);
    const __m256i y0 = ClampAvx2(wholeV, zero, lastY);
    const __m256i y1 = ClampAvx2(_mm256_add_epi32(wholeV, one), zero, lastY);
    __m256i row0, row1;
    if constexpr (A == TRowAddress::Pitch) {
      row0 = _mm256_mullo_epi32(y0, pitch);
      row1 = _mm256_mullo_epi32(y1, pitch);
    } else {
      row0 = _mm256_i32gather_epi32(src.RowOffsets, y0, 4);
      row1 = _mm256_i32gather_epi32(src.RowOffsets, y1, 4);
    }
    const TWide p00 = Widen(_mm256_i32gather_epi32(base, _mm256_add_epi32(row0, x0), 4));
    const TWide p01 = Widen(_mm256_i32gather_epi32(base, _mm256_add_epi32(row0, x1), 4));
    const TWide p10 = Widen(_mm256_i32gather_epi32(base, _mm256_add_epi32(row1, x0), 4));
    const TWide p11 = Widen(_mm256_i32gather_epi32(base, _mm256_add_epi32(row1, x1), 4));
    const TWide wx = PerChannel(_mm256_and_si256(posU, fraction));
    const TWide wy = PerChannel(_mm256_and_si256(posV, fraction));
    const TWide sample = Lerp16(Lerp16(p00, p01, wx), Lerp16(p10, p11, wx), wy);
    PutAvx2<K>(dst + i, sample, job.Opacity, tint);
    posU = _mm256_add_epi32(posU, stepU);
    posV = _mm256_add_epi32(posV, stepV);
  }
  if (i < count) FillRow<S, K>(dst + i, count - i, u + i * job.DuDx, v + i * job.DvDx, job);
}

// ---------------------------------------------------------------------------------------------
// Pure scales (no rotation or shear: dv/dx = du/dy = 0), the full-screen photograph case, are
// separable: every row of a run has the same column taps, and each source row, once
// interpolated along x, serves every target row that samples it. The arithmetic is the same as
// per pixel (along x on both rows, then along y), so the results are the same bits.

// Per block of 8 columns: first column, second column, weight (Lo, Hi), each 8 words. Gathers
// are slow on many processors, so a block whose columns lie within 16 pixels reads them as two
// vector loads from a base column and picks them by permutes: its columns are then stored
// relative to that base. Blocks with a negative base (steps of more than about two pixels, or a
// source narrower than 16 pixels) gather.
constexpr size_t kScaledTapWords = 32;

// Scratch of the scaled fill, one per thread (bands render on two threads).
struct TScaledScratch {
  std::vector<uint32_t> Taps;
  std::vector<int32_t> Bases;
  std::vector<uint32_t> Rows[2];  // source rows interpolated along x
  int32_t RowOf[2] = {-1, -1};
  // What the taps were made for: the bands of a picture share them.
  int64_t TapsU = 0, TapsDu = 0;
  int32_t TapsBlocks = -1, TapsWidth = -1;
};

ORV_AVX2 void ScaledColumnTaps(const TSourceView& src, int64_t u, int64_t du, int32_t blocks,
                               uint32_t* taps, int32_t* bases) {
  auto wrap32 = [](int64_t value) { return int32_t(uint32_t(uint64_t(value))); };
  __m256i pos = _mm256_add_epi32(
      _mm256_set1_epi32(wrap32(u)),
      _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(wrap32(du))));
  const __m256i step = _mm256_set1_epi32(wrap32(8 * du));
  const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
  const __m256i last = _mm256_set1_epi32(src.Width - 1);
  for (int32_t b = 0; b < blocks; ++b, pos = _mm256_add_epi32(pos, step)) {
    // Columns past the run (the last block's padding) are clamped like any other.
    const __m256i whole = _mm256_srai_epi32(pos, 16);
    __m256i first = ClampAvx2(whole, zero, last);
    __m256i second = ClampAvx2(_mm256_add_epi32(whole, one), zero, last);
    alignas(32) int32_t columns[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(columns), first);
    _mm256_store_si256(reinterpret_cast<__m256i*>(columns + 8), second);
    const int32_t low = *std::min_element(columns, columns + 16);
    const int32_t high = *std::max_element(columns, columns + 16);
    const int32_t base = std::min(low, src.Width - 16);
    bases[b] = src.Width >= 16 && high - base < 16 ? base : -1;
    if (bases[b] >= 0) {
      first = _mm256_sub_epi32(first, _mm256_set1_epi32(base));
      second = _mm256_sub_epi32(second, _mm256_set1_epi32(base));
    }
    const TWide weight = PerChannel(_mm256_and_si256(pos, _mm256_set1_epi32(0xFFFF)));
    auto* out = reinterpret_cast<__m256i*>(taps + size_t(b) * kScaledTapWords);
    _mm256_storeu_si256(out, first);
    _mm256_storeu_si256(out + 1, second);
    _mm256_storeu_si256(out + 2, weight.Lo);
    _mm256_storeu_si256(out + 3, weight.Hi);
  }
}

// Pixels lo[i] (i < 8) or hi[i - 8] for indices i in 0..15.
ORV_AVX2_INLINE __m256i Pick16(__m256i lo, __m256i hi, __m256i index) {
  return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(lo, index),
                            _mm256_permutevar8x32_epi32(hi, index),
                            _mm256_cmpgt_epi32(index, _mm256_set1_epi32(7)));
}

// ahead is a later source row the fill will read: its lines are fetched while this one is
// interpolated, since the fill mostly waits for memory.
ORV_AVX2 void ScaledSourceRow(const uint32_t* row, const uint32_t* ahead, const uint32_t* taps,
                              const int32_t* bases, int32_t blocks, uint32_t* out) {
  const auto* pixels = reinterpret_cast<const int32_t*>(row);
  for (int32_t b = 0; b < blocks; ++b) {
    if (bases[b] >= 0) _mm_prefetch(reinterpret_cast<const char*>(ahead + bases[b]), _MM_HINT_T0);
    const auto* tap = reinterpret_cast<const __m256i*>(taps + size_t(b) * kScaledTapWords);
    const __m256i first = _mm256_loadu_si256(tap), second = _mm256_loadu_si256(tap + 1);
    __m256i p0, p1;
    if (bases[b] >= 0) {
      const auto* window = reinterpret_cast<const __m256i*>(row + bases[b]);
      const __m256i lo = _mm256_loadu_si256(window), hi = _mm256_loadu_si256(window + 1);
      p0 = Pick16(lo, hi, first);
      p1 = Pick16(lo, hi, second);
    } else {
      p0 = _mm256_i32gather_epi32(pixels, first, 4);
      p1 = _mm256_i32gather_epi32(pixels, second, 4);
    }
    const TWide weight{_mm256_loadu_si256(tap + 2), _mm256_loadu_si256(tap + 3)};
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out) + b,
                        Narrow(Lerp16(Widen(p0), Widen(p1), weight)));
  }
}

// The slot of the scratch holding source row `row` interpolated along x, made when missing in
// the slot that does not hold `keep`.
ORV_AVX2 int32_t ScaledRowSlot(TScaledScratch& scratch, const TSourceView& src, int32_t row,
                               int32_t keep, int32_t blocks) {
  for (int32_t slot = 0; slot < 2; ++slot)
    if (scratch.RowOf[slot] == row) return slot;
  const int32_t slot = scratch.RowOf[0] == keep ? 1 : 0;
  ScaledSourceRow(src.Rows[row], src.Rows[std::min(row + 2, src.Height - 1)], scratch.Taps.data(),
                  scratch.Bases.data(), blocks, scratch.Rows[slot].data());
  scratch.RowOf[slot] = row;
  return slot;
}

template <TSampling S, TSourceKind K>
ORV_AVX2 void FillScaledAvx2(const TTargetView& target, const TPictureJob& job, int32_t x0,
                             int32_t x1, int32_t y0, int32_t y1, int64_t u0, int64_t v0) {
  const TSourceView& src = job.Source;
  const TRect& r = job.SourceRect;
  // Every row has the same pixels inside along x; rows outside along y draw nothing.
  int64_t from = 0, to = x1 - x0;
  NarrowToRange(u0, job.DuDx, int64_t(r.Left) * kFixedOne, int64_t(r.Right) * kFixedOne, from, to);
  if (from >= to) return;
  const int32_t first = x0 + int32_t(from), count = int32_t(to - from);
  const int32_t blocks = (count + 7) / 8, whole = count / 8;
  // The centre-aligned tap is the corner-aligned one half a pixel to the left (CentreTap).
  const int64_t shift = S == TSampling::CentreBilinear ? 0x8000 : 0;
  thread_local TScaledScratch scratch;
  for (auto& row : scratch.Rows) row.resize(size_t(blocks) * 8);
  scratch.RowOf[0] = scratch.RowOf[1] = -1;
  const int64_t tapsU = u0 + from * job.DuDx - shift;
  if (tapsU != scratch.TapsU || job.DuDx != scratch.TapsDu || blocks != scratch.TapsBlocks ||
      src.Width != scratch.TapsWidth) {
    scratch.Taps.resize(size_t(blocks) * kScaledTapWords);
    scratch.Bases.resize(size_t(blocks));
    ScaledColumnTaps(src, tapsU, job.DuDx, blocks, scratch.Taps.data(), scratch.Bases.data());
    scratch.TapsU = tapsU;
    scratch.TapsDu = job.DuDx;
    scratch.TapsBlocks = blocks;
    scratch.TapsWidth = src.Width;
  }
  const TWide tint = Widen(_mm256_set1_epi32(int32_t(job.TintColor)));
  int64_t v = v0;
  for (int32_t y = y0; y < y1; ++y, v += job.DvDy) {
    if (v < int64_t(r.Top) * kFixedOne || v >= int64_t(r.Bottom) * kFixedOne) continue;
    const TTap ty =
        S == TSampling::CentreBilinear ? CentreTap(v, src.Height) : CornerTap(v, src.Height);
    const int32_t topSlot = ScaledRowSlot(scratch, src, ty.I0, ty.I1, blocks);
    const int32_t bottomSlot = ScaledRowSlot(scratch, src, ty.I1, ty.I0, blocks);
    const uint32_t* top = scratch.Rows[topSlot].data();
    const uint32_t* bottom = scratch.Rows[bottomSlot].data();
    uint32_t* dst = target.Row(y) + first;
    const __m256i wy = _mm256_set1_epi16(int16_t(uint16_t(ty.W)));
    const TWide weight{wy, wy};
    for (int32_t b = 0; b < whole; ++b) {
      const TWide t = Widen(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(top) + b));
      const TWide d = Widen(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom) + b));
      PutAvx2<K>(dst + 8 * b, Lerp16(t, d, weight), job.Opacity, tint);
    }
    for (int32_t i = whole * 8; i < count; ++i) {
      const uint32_t sample = Gather(LerpLanes(SpreadLo(top[i]), SpreadLo(bottom[i]), ty.W),
                                     LerpLanes(SpreadHi(top[i]), SpreadHi(bottom[i]), ty.W));
      Put<K>(dst + i, sample, job.Opacity, job.TintColor);
    }
  }
}

using TScaledFiller = void (*)(const TTargetView&, const TPictureJob&, int32_t, int32_t, int32_t,
                               int32_t, int64_t, int64_t);

template <TSampling S>
TScaledFiller PickScaled(TSourceKind kind) {
  switch (kind) {
    case TSourceKind::Plain:
      return &FillScaledAvx2<S, TSourceKind::Plain>;
    case TSourceKind::Alpha:
      return &FillScaledAvx2<S, TSourceKind::Alpha>;
    case TSourceKind::Tint:
      return &FillScaledAvx2<S, TSourceKind::Tint>;
  }
  return nullptr;
}

// The separable filler for a bilinear pure scale with AVX2, or none.
TScaledFiller SelectScaledFiller(const TPictureJob& job, TKernelIsa isa) {
  if (isa < TKernelIsa::Avx2 || job.DvDx != 0 || job.DuDy != 0) return nullptr;
  if (job.Source.Width >= 32768 || job.Source.Height >= 32768) return nullptr;
  switch (job.Sampling) {
    case TSampling::Nearest:
      return nullptr;
    case TSampling::CentreBilinear:
      return PickScaled<TSampling::CentreBilinear>(job.Kind);
    case TSampling::CornerBilinear:
      return PickScaled<TSampling::CornerBilinear>(job.Kind);
  }
  return nullptr;
}

bool HasAvx2() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

template <TSampling S, TSourceKind K>
TRowFiller Pick(const TPictureJob& job, TKernelIsa isa) {
  if constexpr (S != TSampling::Nearest) {
    if (isa >= TKernelIsa::Avx2) {
      switch (RowAddress(job.Source)) {
        case TRowAddress::Pitch:
          return &FillRowGatherAvx2<S, K, TRowAddress::Pitch>;
        case TRowAddress::Table:
          return &FillRowGatherAvx2<S, K, TRowAddress::Table>;
        case TRowAddress::None:
          return &FillRowBilinearAvx2<S, K>;
      }
    }
  }
  return &FillRow<S, K>;
}

template <TSampling S>
TRowFiller PickKind(const TPictureJob& job, TKernelIsa isa) {
  switch (job.Kind) {
    case TSourceKind::Plain:
      return Pick<S, TSourceKind::Plain>(job, isa);
    case TSourceKind::Alpha:
      return Pick<S, TSourceKind::Alpha>(job, isa);
    case TSourceKind::Tint:
      return Pick<S, TSourceKind::Tint>(job, isa);
  }
  return nullptr;
}

}  // namespace

TKernelIsa BestKernelIsa() {
  static const TKernelIsa best = HasAvx2() ? TKernelIsa::Avx2 : TKernelIsa::Portable;
  return best;
}

TRowFiller SelectRowFiller(const TPictureJob& job, TKernelIsa isa) {
  isa = std::min(isa, BestKernelIsa());
  switch (job.Sampling) {
    case TSampling::Nearest:
      return PickKind<TSampling::Nearest>(job, isa);
    case TSampling::CentreBilinear:
      return PickKind<TSampling::CentreBilinear>(job, isa);
    case TSampling::CornerBilinear:
      return PickKind<TSampling::CornerBilinear>(job, isa);
  }
  return nullptr;
}

void FillPicture(const TTargetView& target, const TPictureJob& job, int32_t x0, int32_t x1,
                 int32_t y0, int32_t y1, int64_t u0, int64_t v0, TKernelIsa isa) {
  if (x1 <= x0 || y1 <= y0) return;
  if (ReferenceKernelsForced()) {
    FillPictureReference(target, job, x0, x1, y0, y1, u0, v0);
    return;
  }
  isa = std::min(isa, BestKernelIsa());
  if (const TScaledFiller scaled = SelectScaledFiller(job, isa)) {
    scaled(target, job, x0, x1, y0, y1, u0, v0);
    return;
  }
  const TRowFiller fill = SelectRowFiller(job, isa);
  const int32_t count = x1 - x0;
  int64_t u = u0, v = v0;
  for (int32_t y = y0; y < y1; ++y, u += job.DuDy, v += job.DvDy) {
    int32_t first, end;
    InsideRun(job, count, u, v, first, end);
    if (first < end)
      fill(target.Row(y) + x0 + first, end - first, u + first * job.DuDx, v + first * job.DvDx,
           job);
  }
}

void SimpleBlur(const TSourceView& source, uint32_t* out, int64_t outPitch) {
  const int32_t w = source.Width, h = source.Height;
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* row = source.Rows[y];
    uint32_t* dst = out + y * outPitch;
    if (y == h - 1) {
      std::memcpy(dst, row, size_t(w) * 4);
      continue;
    }
    const uint32_t* below = source.Rows[y + 1];
    for (int32_t x = 0; x + 1 < w; ++x) {
      uint32_t p = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = ((row[x] >> shift) & 0xFF) + ((row[x + 1] >> shift) & 0xFF) +
                             ((below[x] >> shift) & 0xFF) + ((below[x + 1] >> shift) & 0xFF);
        p |= (sum >> 2) << shift;
      }
      dst[x] = p;
    }
    dst[w - 1] = row[w - 1];
  }
}

bool ReferenceKernelsForced() {
  static const bool forced = [] {
    const char* value = std::getenv("ORV_REFERENCE_KERNELS");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return forced;
}

}  // namespace orv::affinn
