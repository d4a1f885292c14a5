#include "render/GdiEngine/AffinnKernels.h"

#include <immintrin.h>

#include <cstdlib>
#include <cstring>

namespace orv::affinn {

namespace {

// Bilinear interior rows with AVX2: two pixels per step, each channel in a 32-bit lane. The
// arithmetic is the scalar one rewritten exactly: (a * (65536 - w) + b * w) >> 16 equals
// ((a << 16) + (b - a) * w) >> 16, whose parts never leave 32 bits.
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

bool HasAvx2() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

template <TSampling S, TSourceKind K>
TRowFiller Pick(bool test) {
  if constexpr (S != TSampling::Nearest) {
    if (!test && HasAvx2()) return &FillRowBilinearAvx2<S, K>;
  }
  return test ? &FillRow<S, K, true> : &FillRow<S, K, false>;
}

template <TSampling S>
TRowFiller PickKind(TSourceKind kind, bool test) {
  switch (kind) {
    case TSourceKind::Plain:
      return Pick<S, TSourceKind::Plain>(test);
    case TSourceKind::Alpha:
      return Pick<S, TSourceKind::Alpha>(test);
    case TSourceKind::Tint:
      return Pick<S, TSourceKind::Tint>(test);
  }
  return nullptr;
}

}  // namespace

TRowFiller SelectRowFiller(TSampling sampling, TSourceKind kind, bool test) {
  switch (sampling) {
    case TSampling::Nearest:
      return PickKind<TSampling::Nearest>(kind, test);
    case TSampling::CentreBilinear:
      return PickKind<TSampling::CentreBilinear>(kind, test);
    case TSampling::CornerBilinear:
      return PickKind<TSampling::CornerBilinear>(kind, test);
  }
  return nullptr;
}

void FillPicture(const TTargetView& target, const TPictureJob& job, int32_t x0, int32_t x1,
                 int32_t y0, int32_t y1, int64_t u0, int64_t v0, bool interior) {
  if (x1 <= x0 || y1 <= y0) return;
  if (ReferenceKernelsForced()) {
    FillPictureReference(target, job, x0, x1, y0, y1, u0, v0);
    return;
  }
  const TRowFiller tested = SelectRowFiller(job.Sampling, job.Kind, true);
  const TRowFiller untested = interior ? SelectRowFiller(job.Sampling, job.Kind, false) : tested;
  const int32_t count = x1 - x0;
  int64_t u = u0, v = v0;
  for (int32_t y = y0; y < y1; ++y, u += job.DuDy, v += job.DvDy) {
    const TRowFiller fill = interior && RowInside(job, count, u, v) ? untested : tested;
    fill(target.Row(y) + x0, count, u, v, job);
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
