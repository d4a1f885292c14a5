/*
 * Draws pictures and two-colour boxes onto a GDI effect surface through an affine map, using
 * fixed-point inverse stepping from target pixels back to source pixels. TAffinnSource presents
 * any bitmap as 32-bit rows, reading suitable bitmaps in place and converting others once, and
 * lazily builds its opaque-pixel test, transparent edge strips and blurred copy. A TAffinn item
 * takes a source or box look, an opacity and a surface, then SetTransform fixes the axes, the
 * per-pixel steps and, for each band of the surface, the horizontal extent the placed
 * quadrilateral reaches. The surface then uses MarkSpans and CoverSpans for redraw and cover
 * bookkeeping and calls FillRun for each band run it repaints.
 */
#include "render/GdiEngine/Affinn.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "graphics/Bitmap.h"
#include "graphics/BitmapStore.h"
#include "graphics/DirectBitmap.h"
#include "graphics/PixelRegistry.h"
#include "graphics/SysBitmap.h"
#include "render/GdiEngine/GdiEffSurface.h"

namespace orv {

namespace {

using affinn::FixedFloor;
using affinn::ToFixed16;

// A double coordinate as a column or row, truncated toward zero, far values held in range.
int32_t TruncCoord(double value) {
  // Clamping before the conversion keeps huge or infinite coordinates from overflowing int32_t;
  // truncation is toward zero, so -0.7 gives 0, not -1.
  return int32_t(std::trunc(std::clamp(value, -1e9, 1e9)));
}

// Rows of a 32-bit bitmap that can be read in place, or none.
bool BorrowRows(const TBitmap& bitmap, std::vector<const uint32_t*>& rows) {
  // Only the shared A8R8G8B8 format instance itself (compared by address) with system or direct
  // storage is read in place; every other bitmap makes the caller copy.
  if (bitmap.BytesPerPixel() != 4 || !bitmap.Format().HasAlpha() || bitmap.Format().IsPacked())
    return false;
  if (&bitmap.Format() != &FormatA8R8G8B8()) return false;
  rows.resize(size_t(bitmap.Height()));
  if (const auto* sys = dynamic_cast<const TSysBitmap*>(&bitmap)) {
    for (int32_t y = 0; y < bitmap.Height(); ++y)
      rows[size_t(y)] = reinterpret_cast<const uint32_t*>(sys->ScanLine(y));
    return true;
  }
  if (const auto* direct = dynamic_cast<const TDirectBitmap*>(&bitmap)) {
    for (int32_t y = 0; y < bitmap.Height(); ++y) rows[size_t(y)] = direct->Row<uint32_t>(y);
    return true;
  }
  return false;
}

}  // namespace

// Sizes below 1 become 1, so every source has at least one row and m_rows[0] always exists.
TAffinnSource::TAffinnSource(int32_t width, int32_t height, bool hasAlpha)
    : m_width(std::max(width, 1)), m_height(std::max(height, 1)), m_hasAlpha(hasAlpha) {
  OwnRows();
}

TAffinnSource::TAffinnSource(const TBitmap& bitmap, TRef<TBitmapStore> store)
    : m_width(bitmap.Width()), m_height(bitmap.Height()), m_store(std::move(store)) {
  // Alpha is taken from the bitmap only for the format kind 3; other formats with alpha are
  // treated as opaque and converted with alpha forced to 255.
  m_hasAlpha = bitmap.Format().HasAlpha() && bitmap.Format().FormatKind() == 3;
  if (m_width <= 0 || m_height <= 0) {
    // An empty bitmap stands in as one transparent pixel.
    m_width = m_height = 1;
    m_hasAlpha = true;
    OwnRows();
    return;
  }
  // Borrowed rows point into the bitmap, so its pixels are read live rather than copied.
  if (m_hasAlpha && BorrowRows(bitmap, m_rows)) {
    AddressRows();
    return;
  }
  OwnRows();
  // Anything else is converted once into 32 bits through a temporary A8R8G8B8 bitmap.
  TDirectBitmap converted(m_width, &FormatA8R8G8B8(), m_height);
  converted.CopyRect(TRect{0, 0, m_width, m_height}, bitmap, TPoint{0, 0});
  // Sources without alpha get alpha 255 ORed into each pixel, so later blending sees them as
  // opaque.
  const uint32_t alphaFill = m_hasAlpha ? 0u : 0xFF000000u;
  for (int32_t y = 0; y < m_height; ++y) {
    const uint32_t* src = converted.Row<uint32_t>(y);
    uint32_t* dst = MutableRow(y);
    for (int32_t x = 0; x < m_width; ++x) dst[x] = src[x] | alphaFill;
  }
}

// Owned rows are one contiguous vector, so AddressRows finds an even pitch equal to the width.
void TAffinnSource::OwnRows() {
  m_pixels.assign(size_t(m_width) * size_t(m_height), 0);
  m_rows.resize(size_t(m_height));
  for (int32_t y = 0; y < m_height; ++y) m_rows[size_t(y)] = MutableRow(y);
  AddressRows();
}

void TAffinnSource::AddressRows() {
  // Rows may be separate allocations (one per row), so distances are taken between addresses.
  auto distance = [this](size_t y) {
    const int64_t bytes = int64_t(reinterpret_cast<uintptr_t>(m_rows[y])) -
                          int64_t(reinterpret_cast<uintptr_t>(m_rows[0]));
    return bytes % 4 == 0 ? std::optional<int64_t>(bytes / 4) : std::nullopt;
  };
  // A single row takes the width as its pitch; otherwise the pitch is the distance to row 1 and is
  // kept only if every row lies at y times it, e.g. rows 4096 bytes apart give pitch 1024 and
  // offsets 0, 1024, 2048.
  m_pitch = m_rows.size() < 2 ? m_width : distance(1).value_or(0);
  m_rowOffsets.assign(m_rows.size(), 0);
  // Offsets must stay within int32_t even after adding a column up to the width, so any row closer
  // than that to the 2^31 limit drops all offsets and the pitch.
  const int64_t limit = (int64_t(1) << 31) - int64_t(m_width);
  for (size_t y = 1; y < m_rows.size(); ++y) {
    const std::optional<int64_t> offset = distance(y);
    if (!offset || *offset != int64_t(y) * m_pitch) m_pitch = 0;
    if (!offset || *offset >= limit || *offset <= -limit) {
      m_pitch = 0;
      m_rowOffsets.clear();
      break;
    }
    m_rowOffsets[y] = int32_t(*offset);
  }
}

bool TAffinnSource::OpaquePixels() const {
  // The answer is computed once and cached; a source without alpha skips the loop and counts as
  // opaque.
  if (m_opaquePixels < 0) {
    bool opaque = true;
    for (int32_t y = 0; y < m_height && opaque && m_hasAlpha; ++y) {
      const uint32_t* row = m_rows[size_t(y)];
      uint32_t all = 0xFF000000u;
      // ANDing every pixel keeps 0xFF000000 only when each pixel's alpha is 255.
      for (int32_t x = 0; x < m_width; ++x) all &= row[x];
      opaque = all == 0xFF000000u;
    }
    m_opaquePixels = opaque ? 1 : 0;
  }
  return m_opaquePixels == 1;
}

// The four strips are indexed left 0, top 1, right 2, bottom 3, and are built together, so a
// non-null first strip means all are cached.
const std::array<TRef<TAffinnSource>, 4>& TAffinnSource::EdgeStrips() {
  if (m_strips[0]) return m_strips;
  const int32_t w = m_width, h = m_height;
  auto inner = [this](int32_t x, int32_t y) {
    const uint32_t p = m_rows[size_t(y)][x];
    return m_hasAlpha ? p : (p | 0xFF000000u);
  };
  // A cleared pixel keeps its colour with alpha 0, so filtering toward the outside fades the edge
  // colour rather than blending toward black.
  auto clear = [](uint32_t p) { return p & 0x00FFFFFFu; };
  // Side strips: 2 x (h + 2); strip row r + 1 holds picture row r, the end rows are transparent.
  for (int side = 0; side < 2; ++side) {
    auto strip = MakeRef<TAffinnSource>(2, h + 2, true);
    const int32_t x = side == 0 ? 0 : w - 1;
    const int32_t innerColumn = side == 0 ? 1 : 0;
    // Rows -1 and h are the transparent corner rows, both filled from the clamped nearest picture
    // row with alpha cleared.
    for (int32_t r = -1; r <= h; ++r) {
      const int32_t y = std::clamp(r, 0, h - 1);
      const uint32_t p = inner(x, y);
      uint32_t* row = strip->MutableRow(r + 1);
      const bool end = r < 0 || r >= h;
      // For the left strip the picture-side column is column 1 and the outer column 0; the right
      // strip mirrors this.
      row[innerColumn] = end ? clear(p) : p;
      row[1 - innerColumn] = clear(p);
    }
    m_strips[side == 0 ? 0 : 2] = std::move(strip);
  }
  // Top and bottom strips: w x 2, the line next to the picture opaque.
  for (int side = 0; side < 2; ++side) {
    auto strip = MakeRef<TAffinnSource>(w, 2, true);
    const int32_t y = side == 0 ? 0 : h - 1;
    const int32_t innerRow = side == 0 ? 1 : 0;
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = inner(x, y);
      strip->MutableRow(innerRow)[x] = p;
      strip->MutableRow(1 - innerRow)[x] = clear(p);
    }
    m_strips[side == 0 ? 1 : 3] = std::move(strip);
  }
  return m_strips;
}

// The blurred copy is made once from the current rows; SimpleBlur writes through row 0 with a
// pitch of m_width, which holds because owned rows are contiguous.
const TRef<TAffinnSource>& TAffinnSource::Blurred() {
  if (!m_blurred) {
    auto blurred = MakeRef<TAffinnSource>(m_width, m_height, m_hasAlpha);
    affinn::SimpleBlur(View(), blurred->MutableRow(0), m_width);
    m_blurred = std::move(blurred);
  }
  return m_blurred;
}

void TAffinn::SetSource(TRef<TAffinnSource> source) {
  // Setting the same source again keeps the cached strips, blur item and changed state.
  if (source.Get() == m_source.Get()) return;
  m_source = std::move(source);
  for (auto& strip : m_strips) strip = nullptr;
  m_blurItem = nullptr;
  m_look.Source = m_source.Get();
  m_changed = true;
}

void TAffinn::SetLook(affinn::TSampling sampling, const TRect& sourceRect, bool tint,
                      uint32_t tintColor) {
  TAffinnLook look = m_look;
  look.Source = m_source.Get();
  look.Sampling = sampling;
  // The source rectangle is clipped to the source bounds, e.g. {-5, 0, 300, 50} on a 200 x 40
  // source becomes {0, 0, 200, 40}.
  look.SourceRect = m_source
                        ? sourceRect.Intersect(TRect{0, 0, m_source->Width(), m_source->Height()})
                        : sourceRect;
  look.Tint = tint;
  // The tint colour keeps only its RGB bits and is zeroed without tint, so looks compare equal
  // regardless of unused bits.
  look.TintColor = tint ? (tintColor & 0x00FFFFFFu) : 0;
  if (!(look == m_look)) m_changed = true;
  // The spans (and the cells an opaque item covers) follow the source rectangle: a new one
  // needs them again, and the old ones redrawn, even when the place stays.
  if (!(look.SourceRect == m_look.SourceRect)) m_hasTransform = false;
  m_look = look;
}

void TAffinn::SetBox(int32_t width, int32_t height, TDrawColor first, TDrawColor second,
                     TPointF direction) {
  m_box = true;
  TAffinnLook look = m_look;
  look.SourceRect = TRect{0, 0, width, height};
  look.FirstColor = first;
  look.SecondColor = second;
  look.Direction = direction;
  if (!(look == m_look)) {
    m_changed = true;
    // New colours need new channel steps even when the place stays.
    m_hasTransform = false;
  }
  m_look = look;
  m_boxWidth = width;
  m_boxHeight = height;
  // A gradient starts half a pixel outside the edge it runs from: direction (1, 0) on a 100-wide
  // box gives start X -0.5 and scale 1/100, so t runs from 0 at u = -0.5 to 1 at u = 99.5.
  auto start = [](float dir, double low, double high) {
    return dir < 0 ? high - 0.5 : (dir > 0 ? low - 0.5 : 0.0);
  };
  m_gradientStart =
      TPointF{float(start(direction.X, 0, width)), float(start(direction.Y, 0, height))};
  // A zero direction gives a zero sum, and the scale of 1 then avoids a division by zero.
  const double sum = std::fabs(direction.X) * width + std::fabs(direction.Y) * height;
  m_gradientScale = sum != 0 ? 1.0 / sum : 1.0;
}

void TAffinn::SetOpacity(int32_t opacity) {
  opacity = std::clamp(opacity, 0, 255);
  if (opacity == m_opacity) return;
  // Dropping from a visible opacity to 0 is recorded in m_vanished, separately from the changed
  // flag.
  if (m_opacity > 0 && opacity == 0) m_vanished = true;
  m_opacity = opacity;
  m_changed = true;
}

bool TAffinn::HasAlphaSource() const {
  // A box has alpha when either gradient colour is not fully opaque.
  if (m_box) return (m_look.FirstColor >> 24) != 255 || (m_look.SecondColor >> 24) != 255;
  return m_look.Tint || (m_source && m_source->HasAlpha());
}

bool TAffinn::IsOpaque() const {
  if (m_opacity != 255) return false;
  if (m_box || m_look.Tint || !m_source) return !HasAlphaSource();
  // A 32-bit picture whose pixels are all opaque draws exactly as one without alpha (every
  // sample has alpha 255 and is copied), so it covers what lies below it just the same.
  return m_source->OpaquePixels();
}

void TAffinn::AttachSurface(const TGdiEffSurface* surface, int32_t bands) {
  // Reattaching the same surface with the same band count keeps the spans and the transform.
  if (surface == m_surface && int32_t(m_spans.size()) == bands) return;
  m_surface = surface;
  // A negative band count leaves no spans, which makes FillRun, MarkSpans and CoverSpans do
  // nothing.
  m_spans.assign(size_t(std::max(bands, 0)), TBandSpan{});
  m_hasTransform = false;
}

bool TAffinn::SamePlace(TPointF position, TPointF xAxis, TPointF yAxis) const {
  // False after any step that cleared m_hasTransform, so the caller sets the transform again and
  // the spans are recomputed.
  return m_hasTransform && position == m_position && xAxis == m_xAxis && yAxis == m_yAxis;
}

void TAffinn::SetTransform(TPointF position, TPointF xAxis, TPointF yAxis) {
  auto fix = [](TPointF axis) {
    // A zero axis becomes a tiny diagonal one and a zero determinant 1e-7, so the inverse below
    // never divides by zero.
    if (std::fabs(axis.X) < 1e-7f && std::fabs(axis.Y) < 1e-7f) return TPointF{1e-7f, 1e-7f};
    return axis;
  };
  m_position = position;
  m_xAxis = fix(xAxis);
  m_yAxis = fix(yAxis);
  const double xx = m_xAxis.X, xy = m_xAxis.Y, yx = m_yAxis.X, yy = m_yAxis.Y;
  double det = xx * yy - yx * xy;
  if (det == 0) det = 1e-7;
  m_invDet = 1.0 / det;
  // These are the rows of the inverse matrix: moving one target pixel right changes u by yy / det
  // and v by -xy / det.
  m_duDx = ToFixed16(yy / det);
  m_dvDx = ToFixed16(-xy / det);
  m_duDy = ToFixed16(-yx / det);
  m_dvDy = ToFixed16(xx / det);
  if (m_box) {
    const TDrawColor a = m_look.FirstColor, b = m_look.SecondColor;
    for (int c = 0; c < 4; ++c) {
      // For each byte channel the colour change per unit of u and v follows the gradient
      // direction, then the chain rule through the inverse matrix gives the change per target
      // pixel in x and y.
      const double delta = double((b >> (8 * c)) & 0xFF) - double((a >> (8 * c)) & 0xFF);
      const double du = delta * m_look.Direction.X * m_gradientScale;
      const double dv = delta * m_look.Direction.Y * m_gradientScale;
      m_stepX[c] = ToFixed16((du * yy - dv * xy) / det);
      m_stepY[c] = ToFixed16((dv * xx - du * yx) / det);
    }
  }
  m_hasTransform = true;
  ComputeSpans();
}

void TAffinn::MapPixel(int32_t x, int32_t y, int64_t& u, int64_t& v) const {
  // Every pixel's position derives from the one of pixel (0, 0) by whole steps, so a pixel gets
  // the same value whichever run or row draws it.
  const double px = 0.5 - m_position.X, py = 0.5 - m_position.Y;
  // The pixel centre (x + 0.5, y + 0.5) relative to the position is solved for (u, v) by Cramer's
  // rule with the inverse determinant.
  const int64_t u0 = ToFixed16((px * m_yAxis.Y - py * m_yAxis.X) * m_invDet);
  const int64_t v0 = ToFixed16((py * m_xAxis.X - px * m_xAxis.Y) * m_invDet);
  u = u0 + int64_t(x) * m_duDx + int64_t(y) * m_duDy;
  v = v0 + int64_t(x) * m_dvDx + int64_t(y) * m_dvDy;
}

void TAffinn::ComputeSpans() {
  const size_t bands = m_spans.size();
  const double xx = m_xAxis.X, xy = m_xAxis.Y, yx = m_yAxis.X, yy = m_yAxis.Y;
  // Each value is the x change per unit of y along an axis; equal values mean parallel axes, so
  // the quadrilateral has no area and each band gets the same span of -1 values without tracing
  // corners.
  const double dX = xy != 0 ? xx / xy : 1e6 * xx;
  const double dY = yy != 0 ? yx / yy : 1e6 * yx;
  if (dX == dY) {
    for (auto& span : m_spans) span = TBandSpan{-1.0, -1.0, -1.0, -1.0};
    return;
  }
  const TRect& r = m_look.SourceRect;
  // Pass 0 traces the full source rectangle for the outer spans; pass 1 traces it shrunk by one
  // pixel on each side for the inner spans.
  for (int a = 0; a < 2; ++a) {
    const double left = double(r.Left) + a, top = double(r.Top) + a;
    const double right = double(r.Right) - a, bottom = double(r.Bottom) - a;
    if (!(left < right && top < bottom)) {
      // An empty rectangle leaves every span at its default; an empty shrunk one sets inner spans
      // with left above right, so nothing is covered.
      if (a == 0) {
        for (auto& span : m_spans) span = TBandSpan{};
      } else {
        for (auto& span : m_spans) {
          span.InnerLeft = 10000;
          span.InnerRight = -10000;
        }
      }
      continue;
    }
    auto map = [&](double u, double v) {
      // The half-pixel shift puts pixel centres at whole coordinates, matching the truncation in
      // MarkSpans and CoverSpans.
      return std::pair<double, double>{m_position.X + u * xx + v * yx - 0.5,
                                       m_position.Y + u * xy + v * yy - 0.5};
    };
    const std::pair<double, double> corners[4] = {map(left, top), map(right, top),
                                                  map(right, bottom), map(left, bottom)};
    for (size_t k = 0; k < bands; ++k) {
      // Band k lies between rows 8k and 8k + 8; the quadrilateral's edges are cut at both lines.
      const double lines[2] = {double(k) * 8.0, double(k) * 8.0 + 8.0};
      double mins[2] = {10000, 10000}, maxs[2] = {-10000, -10000};
      for (int l = 0; l < 2; ++l) {
        const double line = lines[l];
        for (int e = 0; e < 4; ++e) {
          const auto& p = corners[e];
          const auto& q = corners[(e + 1) % 4];
          const double lo = std::min(p.second, q.second), hi = std::max(p.second, q.second);
          if (line < lo || line > hi) continue;
          // A horizontal edge lying on the line contributes both its ends, since the interpolation
          // would divide by zero.
          if (p.second == q.second) {
            mins[l] = std::min({mins[l], p.first, q.first});
            maxs[l] = std::max({maxs[l], p.first, q.first});
            continue;
          }
          const double x =
              p.first + (line - p.second) * (q.first - p.first) / (q.second - p.second);
          mins[l] = std::min(mins[l], x);
          maxs[l] = std::max(maxs[l], x);
        }
      }
      TBandSpan& span = m_spans[k];
      if (a == 0) {
        span.OuterLeft = std::min(mins[0], mins[1]);
        span.OuterRight = std::max(maxs[0], maxs[1]);
        // Corners strictly between the two lines may reach farther left or right than either cut,
        // so they widen the outer span.
        for (const auto& c : corners) {
          if (c.second > lines[0] && c.second < lines[1]) {
            span.OuterLeft = std::min(span.OuterLeft, c.first);
            span.OuterRight = std::max(span.OuterRight, c.first);
          }
        }
        if (span.OuterLeft > span.OuterRight) span = TBandSpan{};
      } else {
        // Within a convex quadrilateral, the overlap of the extents on both lines is covered on
        // every row between them.
        span.InnerLeft = std::max(mins[0], mins[1]);
        span.InnerRight = std::min(maxs[0], maxs[1]);
      }
    }
  }
}

void TAffinn::MarkSpans(TGdiEffSurface& surface) const {
  for (size_t k = 0; k < m_spans.size(); ++k) {
    const TBandSpan& s = m_spans[k];
    if (s.OuterLeft > s.OuterRight) continue;
    // The truncated right end plus 1 is an exclusive bound, so an outer span 2.3..5.3 marks
    // columns 2 to 5.
    surface.MarkRedraw(TRect{TruncCoord(s.OuterLeft), int32_t(k) * kCellSize,
                             TruncCoord(s.OuterRight) + 1, int32_t(k) * kCellSize + kCellSize});
  }
}

void TAffinn::CoverSpans(TGdiEffSurface& surface, int32_t index) const {
  for (size_t k = 0; k < m_spans.size(); ++k) {
    const TBandSpan& s = m_spans[k];
    if (s.InnerLeft > s.InnerRight) continue;
    // With centres at whole coordinates, an inner span 2.3..5.3 covers the centres of columns 3 to
    // 5, so the rectangle runs from 3 to 6.
    surface.SetCoverInside(TRect{TruncCoord(s.InnerLeft) + 1, int32_t(k) * kCellSize,
                                 TruncCoord(s.InnerRight) + 1, int32_t(k) * kCellSize + kCellSize},
                           index);
  }
}

// Callers check that a source exists, since m_source is dereferenced here.
affinn::TPictureJob TAffinn::PictureJob() const {
  affinn::TPictureJob job;
  job.Source = m_source->View();
  job.SourceRect = m_look.SourceRect;
  job.Sampling = m_look.Sampling;
  job.Kind = m_look.Tint
                 ? affinn::TSourceKind::Tint
                 : (m_source->HasAlpha() ? affinn::TSourceKind::Alpha : affinn::TSourceKind::Plain);
  job.Opacity = m_opacity;
  job.TintColor = m_look.TintColor;
  job.DuDx = m_duDx;
  job.DvDx = m_dvDx;
  job.DuDy = m_duDy;
  job.DvDy = m_dvDy;
  return job;
}

void TAffinn::FillBox(const affinn::TTargetView& target, int32_t x0, int32_t x1, int32_t y0,
                      int32_t y1) const {
  if (x1 <= x0) return;
  affinn::TBoxJob job;
  job.BoxRect = TRect{0, 0, m_boxWidth, m_boxHeight};
  job.DuDx = m_duDx;
  job.DvDx = m_dvDx;
  job.Opacity = m_opacity;
  // An opaque box is written as solid, with no blending against the target.
  job.Solid = IsOpaque();
  for (int c = 0; c < 4; ++c) job.StepX[c] = m_stepX[c];
  // Gradient value at the centre of pixel (0, 0); each pixel adds whole steps to it.
  const double px = 0.5 - m_position.X, py = 0.5 - m_position.Y;
  const double u00 = (px * m_yAxis.Y - py * m_yAxis.X) * m_invDet;
  const double v00 = (py * m_xAxis.X - px * m_xAxis.Y) * m_invDet;
  const double t = ((u00 - m_gradientStart.X) * m_look.Direction.X +
                    (v00 - m_gradientStart.Y) * m_look.Direction.Y) *
                   m_gradientScale;
  int64_t origin[4];
  for (int c = 0; c < 4; ++c) {
    const double first = double((m_look.FirstColor >> (8 * c)) & 0xFF);
    const double delta = double((m_look.SecondColor >> (8 * c)) & 0xFF) - first;
    origin[c] = ToFixed16(first + delta * t);
  }
  for (int32_t y = y0; y < y1; ++y) {
    int64_t u, v;
    MapPixel(x0, y, u, v);
    int64_t channels[4];
    for (int c = 0; c < 4; ++c)
      channels[c] = origin[c] + int64_t(x0) * m_stepX[c] + int64_t(y) * m_stepY[c];
    affinn::FillBoxRow(target.Row(y) + x0, x1 - x0, u, v, channels, job);
  }
}

void TAffinn::FillRun(TGdiEffSurface& surface, int32_t band, int32_t x0, int32_t x1) const {
  // Out-of-range bands, invisible items and items with neither a box nor a source draw nothing.
  if (size_t(band) >= m_spans.size() || m_opacity <= 0) return;
  if (!m_box && !m_source) return;
  const TBandSpan& s = m_spans[size_t(band)];
  if (s.OuterLeft > s.OuterRight) return;
  const affinn::TTargetView target = surface.View();
  // The run is clipped to the target width, the band's rows to the target height, and the columns
  // to the band's outer span.
  x0 = std::max(x0, 0);
  x1 = std::min(x1, target.Width);
  const int32_t y0 = band * kCellSize;
  const int32_t y1 = std::min(y0 + kCellSize, target.Height);
  if (x0 >= x1 || y0 >= y1) return;
  const int32_t outerLeft = TruncCoord(s.OuterLeft);
  const int32_t outerEnd = TruncCoord(s.OuterRight) + 1;
  if (m_box) {
    FillBox(target, std::max(x0, outerLeft), std::min(x1, outerEnd), y0, y1);
    return;
  }
  // Every pixel of the run is tested against the source rectangle by whole rows (InsideRun), so
  // the edge zones of the span and its interior are filled alike.
  x0 = std::max(x0, outerLeft);
  x1 = std::min(x1, outerEnd);
  if (x0 >= x1) return;
  int64_t u, v;
  MapPixel(x0, y0, u, v);
  affinn::FillPicture(target, PictureJob(), x0, x1, y0, y1, u, v);
}

void TAffinn::FillRunReference(TGdiEffSurface& surface, int32_t band, int32_t x0,
                               int32_t x1) const {
  // The same clipping as FillRun, but only for pictures: boxes and sourceless items draw nothing
  // here.
  if (size_t(band) >= m_spans.size() || m_opacity <= 0 || m_box || !m_source) return;
  const TBandSpan& s = m_spans[size_t(band)];
  if (s.OuterLeft > s.OuterRight) return;
  const affinn::TTargetView target = surface.View();
  x0 = std::max({x0, 0, TruncCoord(s.OuterLeft)});
  x1 = std::min({x1, target.Width, TruncCoord(s.OuterRight) + 1});
  const int32_t y0 = band * kCellSize;
  const int32_t y1 = std::min(y0 + kCellSize, target.Height);
  if (x0 >= x1 || y0 >= y1) return;
  int64_t u, v;
  MapPixel(x0, y0, u, v);
  // Drawn by affinn::FillPictureReference rather than FillPicture, with the same job and the same
  // start position.
  affinn::FillPictureReference(target, PictureJob(), x0, x1, y0, y1, u, v);
}

}  // namespace orv
