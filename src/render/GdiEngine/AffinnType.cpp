#include "render/GdiEngine/AffinnType.h"

#include <algorithm>

namespace orv {

TAffinnType::TAffinnType(int32_t width, int32_t height)
    : m_surface(std::make_unique<TGdiEffSurface>(width, height)) {}

void TAffinnType::AddItem(TRef<TAffinn> item, TPointF position, TPointF xAxis, TPointF yAxis) {
  TAffinn& it = *item;
  it.AttachSurface(m_surface.get(), m_surface->Bands());
  m_items.push_back(std::move(item));
  if (it.SamePlace(position, xAxis, yAxis)) {
    // Boxes whose colours changed need their steps again; everything else keeps its spans.
    return;
  }
  it.MarkSpans(*m_surface);
  it.SetTransform(position, xAxis, yAxis);
  it.SetChanged(true);
}

void TAffinnType::Render() {
  TGdiEffSurface& surface = *m_surface;
  m_changed = m_items.size() != m_lastItems.size();
  for (size_t i = 0; i < m_lastItems.size(); ++i) {
    TAffinn* before = m_lastItems[i].Get();
    if (i < m_items.size() && m_items[i].Get() != before) m_items[i]->SetChanged(true);
    const bool kept =
        std::any_of(m_items.begin(), m_items.end(),
                    [before](const TRef<TAffinn>& item) { return item.Get() == before; });
    if (!kept) {
      before->MarkSpans(surface);
      m_changed = true;
    }
  }
  for (size_t i = m_lastItems.size(); i < m_items.size(); ++i) m_items[i]->SetChanged(true);
  m_visible = false;
  for (const auto& item : m_items) {
    if (item->Changed()) m_changed = true;
    if (item->Opacity() > 0) m_visible = true;
  }

  bool anyRedraw = false;
  for (int32_t b = 0; b < surface.Bands() && !anyRedraw; ++b)
    for (int32_t c = 0; c < surface.Columns() && !anyRedraw; ++c)
      anyRedraw = surface.Cell(c, b).Redraw;
  if (!m_changed && !m_visible && !anyRedraw) return;

  for (size_t j = 0; j < m_items.size(); ++j) {
    TAffinn& item = *m_items[j];
    if (item.Vanished() || (item.Changed() && item.Opacity() > 0)) {
      item.MarkSpans(surface);
      if (item.IsOpaque()) item.CoverSpans(surface, int32_t(j));
    }
  }
  if (m_renderCallback) m_renderCallback();

  // Runs of cells to render, per band, for one cover limit.
  auto forRuns = [&surface](auto accept, auto fill) {
    for (int32_t b = 0; b < surface.Bands(); ++b) {
      for (int32_t c = 0; c < surface.Columns();) {
        if (!accept(surface.Cell(c, b))) {
          ++c;
          continue;
        }
        int32_t end = c;
        while (end < surface.Columns() && accept(surface.Cell(end, b))) ++end;
        fill(b, c * kCellSize, std::min(end * kCellSize, surface.Width()));
        c = end;
      }
    }
  };
  if (m_clearsBase) {
    const affinn::TTargetView view = surface.View();
    forRuns([](const TSurfaceCell& cell) { return cell.Redraw && cell.Cover < 0; },
            [&view, &surface](int32_t band, int32_t x0, int32_t x1) {
              const int32_t y0 = band * kCellSize;
              affinn::FillSolid(view, x0, x1, y0, std::min(y0 + kCellSize, surface.Height()), 0);
            });
  }
  for (size_t j = 0; j < m_items.size(); ++j) {
    const TAffinn& item = *m_items[j];
    if (item.Opacity() <= 0) continue;
    const int32_t index = int32_t(j);
    forRuns([index](const TSurfaceCell& cell) { return cell.Redraw && cell.Cover <= index; },
            [&item, &surface](int32_t band, int32_t x0, int32_t x1) {
              item.FillRun(surface, band, x0, x1);
            });
  }
}

void TAffinnType::EndLayerFrame() {
  m_surface->ResetCells();
  for (auto& item : m_items) {
    item->SetChanged(false);
    item->SetVanished(false);
  }
  m_lastItems = std::move(m_items);
  m_items.clear();
}

}  // namespace orv
