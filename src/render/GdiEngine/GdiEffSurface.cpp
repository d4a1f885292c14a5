/*
 * Keeps the grid of 8 x 8 cells that records which blocks of a 32-bit DIB must be rendered,
 * presented or are covered by an opaque item, and copies marked cells out. Rectangle operations
 * clip to the surface and then visit, through ForEachCell, either every cell they touch or only
 * cells they enclose whole. SetDIB rebuilds the grid only on a change of size; ResetCells clears
 * the flags without resizing. Both copy routines walk each band and merge neighbouring marked
 * cells into one run per pixel row.
 */
#include "render/GdiEngine/GdiEffSurface.h"

#include <algorithm>
#include <cstring>

namespace orv {

namespace {

int32_t CeilDiv8(int32_t value) {
  // Rounds up a division by 8 (the cell size) in 64 bits, so values near the int32_t limit cannot
  // overflow; 9 gives 2 and 16 gives 2. Callers pass clipped, non-negative coordinates.
  return int32_t((int64_t(value) + 7) >> 3);
}

}  // namespace

TGdiEffSurface::TGdiEffSurface(int32_t width, int32_t height) {
  // A zero or negative size still gets a 1 x 1 DIB; clearing pitch times height bytes makes the
  // new surface black.
  auto dib = std::make_unique<TFastDIB>(std::max(width, 1), std::max(height, 1), 32);
  std::memset(dib->Bits(), 0, size_t(dib->Pitch()) * size_t(dib->Height()));
  SetDIB(std::move(dib));
}

affinn::TTargetView TGdiEffSurface::View() const {
  if (!m_dib) return {};
  return affinn::TTargetView{reinterpret_cast<uint32_t*>(m_dib->Bits()), m_dib->Pitch() / 4,
                             m_width, m_height};
}

TRect TGdiEffSurface::CellRect(int32_t column, int32_t band) const {
  return TRect{column * kCellSize, band * kCellSize, std::min((column + 1) * kCellSize, m_width),
               std::min((band + 1) * kCellSize, m_height)};
}

void TGdiEffSurface::SetDIB(std::unique_ptr<TFastDIB> dib) {
  const int32_t width = dib ? dib->Width() : 0;
  const int32_t height = dib ? dib->Height() : 0;
  m_dib = std::move(dib);
  // A non-empty DIB of the same size keeps the current cell flags.
  if (width == m_width && height == m_height && (width > 0 || !m_cells.empty())) return;
  m_width = width;
  m_height = height;
  // For width 20, (19) / 8 + 1 gives 3 columns, the last holding only 4 pixels.
  m_columns = width > 0 ? (width - 1) / kCellSize + 1 : 0;
  m_bands = height > 0 ? (height - 1) / kCellSize + 1 : 0;
  m_cells.assign(size_t(m_columns) * size_t(m_bands), TSurfaceCell{true, false, -1});
}

void TGdiEffSurface::ResetCells() {
  std::fill(m_cells.begin(), m_cells.end(), TSurfaceCell{});
}

bool TGdiEffSurface::TouchedCells(const TRect& rect, int32_t& c0, int32_t& c1, int32_t& b0,
                                  int32_t& b1) const {
  const TRect r = rect.Intersect(TRect{0, 0, m_width, m_height});
  if (r.IsEmpty()) return false;
  c0 = r.Left / kCellSize;
  // Right and Bottom are exclusive, hence the minus one; a rectangle from x 3 to 17 touches
  // columns 0 to 2.
  c1 = (r.Right - 1) / kCellSize + 1;
  b0 = r.Top / kCellSize;
  b1 = (r.Bottom - 1) / kCellSize + 1;
  return true;
}

bool TGdiEffSurface::InsideCells(const TRect& rect, int32_t& c0, int32_t& c1, int32_t& b0,
                                 int32_t& b1) const {
  const TRect r = rect.Intersect(TRect{0, 0, m_width, m_height});
  if (r.IsEmpty()) return false;
  // A cell clipped by the surface's right or bottom edge counts as inside when the rectangle
  // reaches that edge.
  c0 = CeilDiv8(r.Left);
  // On a surface 20 wide, x 3 to 17 gives c0 1 and c1 2, only column 1; a rectangle reaching x 20
  // also takes the clipped column 2.
  c1 = r.Right == m_width ? m_columns : r.Right / kCellSize;
  b0 = CeilDiv8(r.Top);
  b1 = r.Bottom == m_height ? m_bands : r.Bottom / kCellSize;
  return c0 < c1 && b0 < b1;
}

void TGdiEffSurface::MarkRedraw(const TRect& rect) {
  ForEachCell(rect, TCellSpan::Touched, [](TSurfaceCell& c) { c.Redraw = true; });
}

void TGdiEffSurface::ClearRedrawInside(const TRect& rect) {
  ForEachCell(rect, TCellSpan::Inside, [](TSurfaceCell& c) { c.Redraw = false; });
}

void TGdiEffSurface::SetCoverInside(const TRect& rect, int32_t index) {
  ForEachCell(rect, TCellSpan::Inside, [index](TSurfaceCell& c) { c.Cover = index; });
}

void TGdiEffSurface::MarkPresent(const TRect& rect) {
  ForEachCell(rect, TCellSpan::Touched, [](TSurfaceCell& c) { c.Present = true; });
}

void TGdiEffSurface::CopyRedrawCells(TFastDIB& dib) {
  // A DIB of another size or depth gets nothing copied, but the cells are still reset below.
  if (m_dib && dib.Width() == m_width && dib.Height() == m_height &&
      dib.BitCount() == m_dib->BitCount()) {
    const int32_t bytes = m_dib->BitCount() / 8;
    for (int32_t b = 0; b < m_bands; ++b) {
      for (int32_t c = 0; c < m_columns;) {
        if (!Cell(c, b).Redraw) {
          ++c;
          continue;
        }
        int32_t end = c;
        while (end < m_columns && Cell(end, b).Redraw) ++end;
        const TRect r = CellRect(c, b);
        // The run's right edge is clipped to the width because the last column may be narrower
        // than 8.
        const int32_t right = std::min(end * kCellSize, m_width);
        for (int32_t y = r.Top; y < r.Bottom; ++y)
          std::memcpy(dib.ScanLine(y) + r.Left * bytes, m_dib->ScanLine(y) + r.Left * bytes,
                      size_t(right - r.Left) * size_t(bytes));
        c = end;
      }
    }
  }
  ResetCells();
}

void TGdiEffSurface::CopyRedrawPixelsTo(TGdiEffSurface& other) const {
  if (!m_dib || !other.m_dib || other.m_width != m_width || other.m_height != m_height) return;
  const affinn::TTargetView src = View();
  const affinn::TTargetView dst = other.View();
  for (int32_t b = 0; b < m_bands; ++b) {
    for (int32_t c = 0; c < m_columns;) {
      if (!Cell(c, b).Redraw) {
        ++c;
        continue;
      }
      int32_t end = c;
      while (end < m_columns && Cell(end, b).Redraw) ++end;
      const TRect r = CellRect(c, b);
      const int32_t right = std::min(end * kCellSize, m_width);
      for (int32_t y = r.Top; y < r.Bottom; ++y)
        std::memcpy(dst.Row(y) + r.Left, src.Row(y) + r.Left, size_t(right - r.Left) * 4);
      c = end;
    }
  }
}

}  // namespace orv
