#pragma once

// Pixel kernels of the software renderer: 16.16 inverse mapping, sampling, blending and the row
// fillers. Only the renderer includes this header.
//
// Surfaces are 32-bit BGRX rows (the fourth byte unused); sources are 32-bit BGRA rows with
// straight (not premultiplied) alpha. Every filler exists twice: a plain reference that tests and
// recomputes everything per pixel, and fast paths chosen once per run: rows stepped pixel by pixel
// (portable, or eight pixels per step with AVX2) and, for pure scales, a separable fill that
// interpolates each source row along x once. All step the same 16.16 values and evaluate the same
// arithmetic, so their outputs agree bit for bit.
//
// Rounding rules, kept identical in both paths:
// - a float x becomes 16.16 as nearbyint(x * 65536 - 0.5), saturated (see ToFixed16);
// - integer parts of 16.16 values are floors (arithmetic shifts), also for negative values;
// - interpolation computes a + floor(w * (b - a) / 65536) per channel, which equals
//   (a * (65536 - w) + b * w) >> 16 and is evaluated that way, first along x, then along y;
// - blending computes old + floor(alpha * (src - old) / 256) = (old * (256 - alpha) + src * alpha)
//   >> 8 per channel.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "graphics/Geometry.h"

namespace orv::affinn {

inline constexpr int64_t kFixedOne = 65536;
// Steps and positions saturate here: 2^40 in 16.16 is 2^24 pixels, far outside any bitmap, and a
// row of 2^15 steps of that size still fits in 64 bits.
inline constexpr double kFixedLimit = 1099511627776.0;

// 16.16 from a float as the renderer makes it: x * 65536 - 0.5 rounded to nearest, halves to even.
// Huge values (an axis collapsed to almost nothing) saturate instead of overflowing.
inline int64_t ToFixed16(double x) {
  const double scaled = x * 65536.0 - 0.5;
  if (!(scaled > -kFixedLimit)) return int64_t(-kFixedLimit);  // also NaN
  if (scaled > kFixedLimit) return int64_t(kFixedLimit);
  return int64_t(std::nearbyint(scaled));
}

// Integer part of a 16.16 value: a floor, also for negative values.
inline int64_t FixedFloor(int64_t value) {
  return value >> 16;
}

enum class TSampling : uint8_t {
  Nearest = 0,
  // Bilinear between the two pixel centres around the point (smoothing without smooth edges).
  CentreBilinear = 1,
  // Bilinear from the pixel at the integer part to the next one (smoothing with smooth edges).
  CornerBilinear = 2,
};

// What a picture filler writes.
enum class TSourceKind : uint8_t {
  Plain = 0,  // source without alpha
  Alpha = 1,  // source with alpha
  Tint = 2,   // the source's alpha with the tint colour
};

// A source bitmap: row pointers of 32-bit BGRA pixels. Borrowed for a draw.
struct TSourceView {
  const uint32_t* const* Rows = nullptr;
  int32_t Width = 0;
  int32_t Height = 0;
  // Pixels from one row to the next when Rows[y] == Rows[0] + y * Pitch for every row, else 0.
  int64_t Pitch = 0;
  // Pixels from Rows[0] to each row (rows may be separate allocations), or null when one does not
  // fit 32 bits. The vector rows address pixels by one 32-bit offset from Rows[0], from the pitch
  // or from this table.
  const int32_t* RowOffsets = nullptr;
};

// A destination: 32-bit BGRX rows pitch pixels apart.
struct TTargetView {
  uint32_t* Bits = nullptr;
  int64_t Pitch = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  uint32_t* Row(int32_t y) const { return Bits + y * Pitch; }
};

// One rectangle of target pixels to fill from an item, with the 16.16 position of the first
// pixel's centre in each row (RowU/RowV give the first row; each next row adds DuDy/DvDy).
struct TPictureJob {
  TSourceView Source;
  TRect SourceRect;  // pixels whose integer (u, v) lie outside are not drawn
  TSampling Sampling = TSampling::Nearest;
  TSourceKind Kind = TSourceKind::Plain;
  int32_t Opacity = 255;          // 0..255
  uint32_t TintColor = 0xFFFFFF;  // red in bits 16..23
  int64_t DuDx = 0, DvDx = 0, DuDy = 0, DvDy = 0;
};

// ---------------------------------------------------------------------------------------------
// Channel arithmetic.

// Spreads B, G, R, A of a pixel into two words with 32-bit lanes: lo = B | R << 32,
// hi = G | A << 32, so that products up to 2^24 per lane never carry into the next lane.
inline uint64_t SpreadLo(uint32_t p) {
  const uint64_t x = p & 0x00FF00FFu;
  return (x | (x << 16)) & 0x000000FF000000FFull;
}
inline uint64_t SpreadHi(uint32_t p) {
  const uint64_t x = (p >> 8) & 0x00FF00FFu;
  return (x | (x << 16)) & 0x000000FF000000FFull;
}
inline uint32_t Gather(uint64_t lo, uint64_t hi) {
  const uint32_t l = uint32_t(lo | (lo >> 16)) & 0x00FF00FFu;
  const uint32_t h = uint32_t(hi | (hi >> 16)) & 0x00FF00FFu;
  return l | (h << 8);
}
// (a * (65536 - w) + b * w) >> 16 on both lanes; w in 0..65535.
inline uint64_t LerpLanes(uint64_t a, uint64_t b, uint64_t w) {
  return ((a * (kFixedOne - w) + b * w) >> 16) & 0x000000FF000000FFull;
}

// Per-channel a + floor(w * (b - a) / 65536), written the plain way.
inline int32_t LerpChannelReference(int32_t a, int32_t b, int32_t w) {
  return a + int32_t((int64_t(w) * (b - a)) >> 16);
}

// Bilinear interpolation of four pixels per channel (alpha included): along x on both rows,
// then along y.
inline uint32_t Bilerp(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t wx,
                       uint32_t wy) {
  const uint64_t topLo = LerpLanes(SpreadLo(p00), SpreadLo(p01), wx);
  const uint64_t topHi = LerpLanes(SpreadHi(p00), SpreadHi(p01), wx);
  const uint64_t botLo = LerpLanes(SpreadLo(p10), SpreadLo(p11), wx);
  const uint64_t botHi = LerpLanes(SpreadHi(p10), SpreadHi(p11), wx);
  return Gather(LerpLanes(topLo, botLo, wy), LerpLanes(topHi, botHi, wy));
}

inline uint32_t BilerpReference(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, int32_t wx,
                                int32_t wy) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int32_t a = (p00 >> shift) & 0xFF, b = (p01 >> shift) & 0xFF;
    const int32_t c = (p10 >> shift) & 0xFF, d = (p11 >> shift) & 0xFF;
    const int32_t top = LerpChannelReference(a, b, wx);
    const int32_t bottom = LerpChannelReference(c, d, wx);
    out |= uint32_t(LerpChannelReference(top, bottom, wy)) << shift;
  }
  return out;
}

// (old * (256 - alpha) + src * alpha) >> 8 on B, G, R; alpha in 0..255. The result's fourth byte
// is left 0.
inline uint32_t BlendPixel(uint32_t old, uint32_t src, uint32_t alpha) {
  const uint32_t inv = 256 - alpha;
  const uint32_t rb = ((old & 0x00FF00FFu) * inv + (src & 0x00FF00FFu) * alpha) >> 8;
  const uint32_t g = ((old & 0x0000FF00u) * inv + (src & 0x0000FF00u) * alpha) >> 8;
  return (rb & 0x00FF00FFu) | (g & 0x0000FF00u);
}

inline uint32_t BlendPixelReference(uint32_t old, uint32_t src, int32_t alpha) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int32_t o = (old >> shift) & 0xFF, s = (src >> shift) & 0xFF;
    // Arithmetic shift: a floor also when src < old.
    out |= uint32_t(o + ((alpha * (s - o)) >> 8)) << shift;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Sampling.

inline int32_t ClampIndex(int64_t i, int32_t size) {
  return int32_t(std::clamp<int64_t>(i, 0, size - 1));
}

// The two indices and the weight of the second along one axis for bilinear sampling.
struct TTap {
  int32_t I0, I1;
  uint32_t W;
};

inline TTap CornerTap(int64_t value, int32_t size) {
  const int64_t whole = FixedFloor(value);
  return {ClampIndex(whole, size), ClampIndex(whole + 1, size), uint32_t(value & 0xFFFF)};
}

// Centre-aligned: with a fraction below one half the columns are the integer part and the one
// before it, weight fraction + 0.5, else that column and the next, weight fraction - 0.5. This is
// the corner-aligned tap half a pixel to the left, which needs no branch.
inline TTap CentreTap(int64_t value, int32_t size) {
  return CornerTap(value - 0x8000, size);
}

// The centre-aligned tap as the rule states it, for the reference path.
inline TTap CentreTapReference(int64_t value, int32_t size) {
  const int64_t whole = FixedFloor(value);
  const uint32_t frac = uint32_t(value & 0xFFFF);
  if (frac < 0x8000) return {ClampIndex(whole - 1, size), ClampIndex(whole, size), frac + 0x8000};
  return {ClampIndex(whole, size), ClampIndex(whole + 1, size), frac - 0x8000};
}

template <TSampling S>
inline uint32_t Sample(const TSourceView& src, int64_t u, int64_t v) {
  if constexpr (S == TSampling::Nearest) {
    return src.Rows[ClampIndex(FixedFloor(v), src.Height)][ClampIndex(FixedFloor(u), src.Width)];
  } else {
    const TTap tx =
        S == TSampling::CentreBilinear ? CentreTap(u, src.Width) : CornerTap(u, src.Width);
    const TTap ty =
        S == TSampling::CentreBilinear ? CentreTap(v, src.Height) : CornerTap(v, src.Height);
    const uint32_t* r0 = src.Rows[ty.I0];
    const uint32_t* r1 = src.Rows[ty.I1];
    return Bilerp(r0[tx.I0], r0[tx.I1], r1[tx.I0], r1[tx.I1], tx.W, ty.W);
  }
}

// ---------------------------------------------------------------------------------------------
// Reference filler: one pixel at a time, every rule written out.

inline uint32_t SampleReference(const TSourceView& src, TSampling sampling, int64_t u, int64_t v) {
  if (sampling == TSampling::Nearest)
    return src.Rows[ClampIndex(FixedFloor(v), src.Height)][ClampIndex(FixedFloor(u), src.Width)];
  const TTap tx = sampling == TSampling::CentreBilinear ? CentreTapReference(u, src.Width)
                                                        : CornerTap(u, src.Width);
  const TTap ty = sampling == TSampling::CentreBilinear ? CentreTapReference(v, src.Height)
                                                        : CornerTap(v, src.Height);
  return BilerpReference(src.Rows[ty.I0][tx.I0], src.Rows[ty.I0][tx.I1], src.Rows[ty.I1][tx.I0],
                         src.Rows[ty.I1][tx.I1], int32_t(tx.W), int32_t(ty.W));
}

// Writes one sampled source pixel into *dst by the blend rules of the picture fillers.
inline void PutReference(uint32_t* dst, uint32_t sample, const TPictureJob& job) {
  if (job.Kind == TSourceKind::Plain) {
    if (job.Opacity == 255)
      *dst = sample & 0x00FFFFFFu;
    else
      *dst = BlendPixelReference(*dst, sample, job.Opacity);
    return;
  }
  const int32_t a = int32_t(sample >> 24);
  const uint32_t colour = job.Kind == TSourceKind::Tint ? job.TintColor : sample;
  if (a == 0) return;
  if (a == 255 && job.Opacity == 255) {
    *dst = colour & 0x00FFFFFFu;
    return;
  }
  const int32_t alpha = job.Opacity == 255 ? a : (a * job.Opacity) >> 8;
  *dst = BlendPixelReference(*dst, colour, alpha);
}

// Fills columns [x0, x1) of rows [y0, y1); (u0, v0) is the 16.16 source position of the centre of
// pixel (x0, y0).
inline void FillPictureReference(const TTargetView& target, const TPictureJob& job, int32_t x0,
                                 int32_t x1, int32_t y0, int32_t y1, int64_t u0, int64_t v0) {
  for (int32_t y = y0; y < y1; ++y) {
    const int64_t rowU = u0 + (y - y0) * job.DuDy;
    const int64_t rowV = v0 + (y - y0) * job.DvDy;
    for (int32_t x = x0; x < x1; ++x) {
      const int64_t u = rowU + (x - x0) * job.DuDx;
      const int64_t v = rowV + (x - x0) * job.DvDx;
      const int64_t iu = FixedFloor(u), iv = FixedFloor(v);
      if (iu < job.SourceRect.Left || iu >= job.SourceRect.Right || iv < job.SourceRect.Top ||
          iv >= job.SourceRect.Bottom)
        continue;
      PutReference(target.Row(y) + x, SampleReference(job.Source, job.Sampling, u, v), job);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Fast rows.

template <TSourceKind K>
inline void Put(uint32_t* dst, uint32_t sample, int32_t opacity, uint32_t tint) {
  if constexpr (K == TSourceKind::Plain) {
    *dst = opacity == 255 ? (sample & 0x00FFFFFFu) : BlendPixel(*dst, sample, uint32_t(opacity));
  } else {
    const uint32_t a = sample >> 24;
    const uint32_t colour = K == TSourceKind::Tint ? tint : sample;
    if (a == 0) return;
    if (opacity == 255) {
      *dst = a == 255 ? (colour & 0x00FFFFFFu) : BlendPixel(*dst, colour, a);
    } else {
      *dst = BlendPixel(*dst, colour, (a * uint32_t(opacity)) >> 8);
    }
  }
}

// One row of count pixels from (u, v); the caller has proved that every pixel's integer (u, v)
// lies inside the source rectangle (see InsideRun).
template <TSampling S, TSourceKind K>
void FillRow(uint32_t* dst, int32_t count, int64_t u, int64_t v, const TPictureJob& job) {
  const TSourceView& src = job.Source;
  const int64_t du = job.DuDx, dv = job.DvDx;
  const int32_t opacity = job.Opacity;
  const uint32_t tint = job.TintColor;
  if constexpr (S == TSampling::Nearest && K == TSourceKind::Plain) {
    if (opacity == 255 && dv == 0) {
      // Axis-aligned copy: one source row.
      const uint32_t* row = src.Rows[ClampIndex(FixedFloor(v), src.Height)];
      for (int32_t i = 0; i < count; ++i, u += du)
        dst[i] = row[ClampIndex(FixedFloor(u), src.Width)] & 0x00FFFFFFu;
      return;
    }
  }
  for (int32_t i = 0; i < count; ++i, u += du, v += dv)
    Put<K>(dst + i, Sample<S>(src, u, v), opacity, tint);
}

using TRowFiller = void (*)(uint32_t*, int32_t, int64_t, int64_t, const TPictureJob&);

// Floor and ceiling of a / b for b > 0.
inline int64_t FloorDiv(int64_t a, int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}
inline int64_t CeilDiv(int64_t a, int64_t b) {
  return -FloorDiv(-a, b);
}

// Narrows [first, end) to the steps i with low <= pos + i * step < high.
inline void NarrowToRange(int64_t pos, int64_t step, int64_t low, int64_t high, int64_t& first,
                          int64_t& end) {
  if (step == 0) {
    if (pos < low || pos >= high) end = first;
  } else if (step > 0) {
    first = std::max(first, CeilDiv(low - pos, step));
    end = std::min(end, FloorDiv(high - 1 - pos, step) + 1);
  } else {
    first = std::max(first, CeilDiv(pos - (high - 1), -step));
    end = std::min(end, FloorDiv(pos - low, -step) + 1);
  }
}

// The pixels [first, end) of a row of count pixels from (u, v) whose integer (u, v) lie inside
// the source rectangle. The mapping is affine, so they are one run and every other pixel of the
// row is skipped; end <= first when there is none. Positions stay far inside 64 bits (saturated
// steps times at most 2^15 pixels).
inline void InsideRun(const TPictureJob& job, int32_t count, int64_t u, int64_t v, int32_t& first,
                      int32_t& end) {
  const TRect& r = job.SourceRect;
  int64_t from = 0, to = count;
  NarrowToRange(u, job.DuDx, int64_t(r.Left) * kFixedOne, int64_t(r.Right) * kFixedOne, from, to);
  NarrowToRange(v, job.DvDx, int64_t(r.Top) * kFixedOne, int64_t(r.Bottom) * kFixedOne, from, to);
  first = int32_t(std::clamp<int64_t>(from, 0, count));
  end = int32_t(std::clamp<int64_t>(to, 0, count));
}

// Instruction sets the fast rows are built for. Portable rows run everywhere; AVX2 rows are
// chosen at run time when the processor has AVX2. (Wider vectors gain little: the fills wait
// for source rows from memory, and gathers are slow on many processors.)
enum class TKernelIsa : uint8_t {
  Portable = 0,
  Avx2 = 1,
};

// The best instruction set of this processor (read once).
TKernelIsa BestKernelIsa();

// The row filler for a job, chosen once per run, using at most the given instruction set.
TRowFiller SelectRowFiller(const TPictureJob& job, TKernelIsa isa);

// Fast equivalent of FillPictureReference: each row fills the run of pixels inside the source
// rectangle (InsideRun) with the row filler of the job. isa caps the instruction set (tests run
// every level against the reference).
void FillPicture(const TTargetView& target, const TPictureJob& job, int32_t x0, int32_t x1,
                 int32_t y0, int32_t y1, int64_t u0, int64_t v0, TKernelIsa isa = BestKernelIsa());

// ---------------------------------------------------------------------------------------------
// Boxes.

struct TBoxJob {
  TRect BoxRect;  // box pixels: integer (u, v) inside are drawn
  // Per channel B, G, R, A: 16.16 value at the first pixel of the first row and steps.
  int64_t Channel[4] = {};
  int64_t StepX[4] = {};
  int64_t StepY[4] = {};
  int64_t DuDx = 0, DvDx = 0, DuDy = 0, DvDy = 0;
  int32_t Opacity = 255;
  // Both colours opaque and opacity 255: the colour is written, not blended.
  bool Solid = false;
};

inline int32_t GradientChannel(int64_t value) {
  if (value < 0) return 0;
  if (value >= 256 * kFixedOne) return 255;
  return int32_t(value >> 16);
}

// Fills one row of a box. channels holds the 16.16 channel values of the first pixel.
inline void FillBoxRow(uint32_t* dst, int32_t count, int64_t u, int64_t v, const int64_t* channels,
                       const TBoxJob& job) {
  int64_t c[4] = {channels[0], channels[1], channels[2], channels[3]};
  const TRect& r = job.BoxRect;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t iu = FixedFloor(u), iv = FixedFloor(v);
    if (iu >= r.Left && iu < r.Right && iv >= r.Top && iv < r.Bottom) {
      const uint32_t colour = uint32_t(GradientChannel(c[0])) |
                              (uint32_t(GradientChannel(c[1])) << 8) |
                              (uint32_t(GradientChannel(c[2])) << 16);
      if (job.Solid) {
        dst[i] = colour;
      } else {
        int32_t alpha = GradientChannel(c[3]);
        if (job.Opacity != 255) alpha = (alpha * job.Opacity) >> 8;
        dst[i] = BlendPixel(dst[i], colour, uint32_t(alpha));
      }
    }
    u += job.DuDx;
    v += job.DvDx;
    for (int k = 0; k < 4; ++k) c[k] += job.StepX[k];
  }
}

// ---------------------------------------------------------------------------------------------
// Bitmap helpers.

// The blurred copy of a 32-bit picture of width x height pixels (rows given top-down): every
// pixel except those of the bottom row and of the last column becomes, per channel, the sum of
// itself, its right neighbour and the two pixels below them, shifted right by 2; the bottom row
// and the last column are copied.
void SimpleBlur(const TSourceView& source, uint32_t* out, int64_t outPitch);

// Fills rows [y0, y1) x columns [x0, x1) with a 32-bit colour.
inline void FillSolid(const TTargetView& target, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                      uint32_t colour) {
  for (int32_t y = y0; y < y1; ++y) std::fill(target.Row(y) + x0, target.Row(y) + x1, colour);
}

// True when ORV_REFERENCE_KERNELS=1 forces the reference kernels (read once).
bool ReferenceKernelsForced();

}  // namespace orv::affinn
