#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/CommonObject.h"
#include "graphics/FastDIB.h"
#include "graphics/Geometry.h"
#include "render/GdiEngine/AffinnKernels.h"

namespace orv {

// One 8 x 8 pixel cell of a surface.
struct TSurfaceCell {
  // The cell's pixels must be rendered again this frame.
  bool Redraw = false;
  // The cell must be presented even though it was not rendered.
  bool Present = false;
  // Index, in the layer's item list of this frame, of the topmost item that fills the cell
  // completely with opaque pixels; -1 for none.
  int32_t Cover = -1;
};

inline constexpr int32_t kCellSize = 8;

// A drawing surface of the software renderer: a 32-bit BGRX DIB (top-down, fourth byte unused)
// with its grid of 8 x 8 cells. Used on the engine thread only.
class TGdiEffSurface : public TCommonObject {
 public:
  ORV_CLASS_NAME(TGdiEffSurface)
  TGdiEffSurface() = default;
  // A surface with a new black DIB of that size (at least 1 x 1); every cell marked for redraw.
  TGdiEffSurface(int32_t width, int32_t height);

  int32_t Width() const { return m_width; }
  int32_t Height() const { return m_height; }
  int32_t Columns() const { return m_columns; }
  int32_t Bands() const { return m_bands; }
  TFastDIB* Dib() const { return m_dib.get(); }
  affinn::TTargetView View() const;

  TSurfaceCell& Cell(int32_t column, int32_t band) {
    return m_cells[size_t(band) * size_t(m_columns) + size_t(column)];
  }
  const TSurfaceCell& Cell(int32_t column, int32_t band) const {
    return m_cells[size_t(band) * size_t(m_columns) + size_t(column)];
  }
  // The cells' pixel rectangle, clipped to the surface.
  TRect CellRect(int32_t column, int32_t band) const;

  // Takes the DIB (32 bits per pixel, or null for none); a change of size rebuilds the grid
  // with every cell marked for redraw.
  void SetDIB(std::unique_ptr<TFastDIB> dib);
  // Every cell: no redraw, no present, no cover.
  void ResetCells();
  // Marks every cell the rectangle touches (after clipping) for redraw.
  void MarkRedraw(const TRect& rect);
  // Clears redraw on every cell lying completely inside the rectangle.
  void ClearRedrawInside(const TRect& rect);
  // Sets the cover index of every cell lying completely inside the rectangle.
  void SetCoverInside(const TRect& rect, int32_t index);
  // Marks every cell the rectangle touches (after clipping) for presenting.
  void MarkPresent(const TRect& rect);
  void MarkAllRedraw() { MarkRedraw(TRect{0, 0, m_width, m_height}); }
  // Copies the runs of cells marked for redraw into the same place of a DIB of the same size,
  // then resets the cells.
  void CopyRedrawCells(TFastDIB& dib);
  // Copies the pixels of the cells marked for redraw into the same places of another surface of
  // the same size (cells untouched).
  void CopyRedrawPixelsTo(TGdiEffSurface& other) const;

  // Set by the effects when their input changed.
  bool Changed() const { return m_changed; }
  void SetChanged(bool changed) { m_changed = changed; }

 private:
  // The cell range [c0, c1) x [b0, b1) the clipped rectangle touches; false when empty.
  bool TouchedCells(const TRect& rect, int32_t& c0, int32_t& c1, int32_t& b0, int32_t& b1) const;
  bool InsideCells(const TRect& rect, int32_t& c0, int32_t& c1, int32_t& b0, int32_t& b1) const;
  // Which cells of a rectangle an operation visits: every cell it touches, or only the cells it
  // covers whole.
  enum class TCellSpan { Touched, Inside };
  template <class TApply>
  void ForEachCell(const TRect& rect, TCellSpan span, TApply apply) {
    int32_t c0, c1, b0, b1;
    const bool any = span == TCellSpan::Inside ? InsideCells(rect, c0, c1, b0, b1)
                                               : TouchedCells(rect, c0, c1, b0, b1);
    if (!any) return;
    for (int32_t b = b0; b < b1; ++b)
      for (int32_t c = c0; c < c1; ++c) apply(Cell(c, b));
  }

  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_columns = 0;
  int32_t m_bands = 0;
  std::unique_ptr<TFastDIB> m_dib;
  std::vector<TSurfaceCell> m_cells;
  bool m_changed = false;
};

}  // namespace orv
