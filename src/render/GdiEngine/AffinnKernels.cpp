#include "render/GdiEngine/AffinnKernels.h"

#include <cstdlib>
#include <cstring>

namespace orv::affinn {

namespace {

template <TSampling S, TSourceKind K>
TRowFiller Pick(bool test) {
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
