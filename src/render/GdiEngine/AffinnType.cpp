#include "render/GdiEngine/AffinnType.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace orv {

namespace {

// A second thread that renders the lower half of a layer's bands while the engine thread renders
// the upper half. Bands are independent (each owns its rows) and each band still takes the items
// in order, so the result is the same as on one thread.
class TBandWorker {
 public:
  static TBandWorker& Instance() {
    static TBandWorker worker;
    return worker;
  }

  // Runs work(0, split) here and work(split, count) on the worker, returning when both are done.
  // Runs everything here when the machine has one core.
  void Run(int32_t split, int32_t count, const std::function<void(int32_t, int32_t)>& work) {
    if (!m_thread.joinable()) {
      work(0, count);
      return;
    }
    {
      std::lock_guard lock(m_lock);
      m_work = &work;
      m_from = split;
      m_to = count;
      m_pending = true;
    }
    m_wake.notify_one();
    work(0, split);
    std::unique_lock lock(m_lock);
    m_wake.wait(lock, [this] { return !m_pending; });
  }

 private:
  TBandWorker() {
    // ORV_RENDER_THREADS=1 keeps rendering on the engine thread (measurements, busy machines).
    const char* threads = std::getenv("ORV_RENDER_THREADS");
    const bool single = threads != nullptr && std::strcmp(threads, "1") == 0;
    if (!single && std::thread::hardware_concurrency() >= 2)
      m_thread = std::thread([this] { Loop(); });
  }
  ~TBandWorker() {
    if (!m_thread.joinable()) return;
    {
      std::lock_guard lock(m_lock);
      m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }

  void Loop() {
    std::unique_lock lock(m_lock);
    for (;;) {
      m_wake.wait(lock, [this] { return m_pending || m_stop; });
      if (m_stop) return;
      const auto* work = m_work;
      const int32_t from = m_from, to = m_to;
      lock.unlock();
      (*work)(from, to);
      lock.lock();
      m_pending = false;
      m_wake.notify_all();
    }
  }

  std::thread m_thread;
  std::mutex m_lock;
  std::condition_variable m_wake;
  // Guarded by m_lock.
  const std::function<void(int32_t, int32_t)>* m_work = nullptr;
  int32_t m_from = 0;
  int32_t m_to = 0;
  bool m_pending = false;
  bool m_stop = false;
};

// Below this many cells to render, a frame stays on one thread.
constexpr int32_t kThreadedCells = 512;

}  // namespace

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
    if (item.Vanished() || (item.Changed() && item.Opacity() > 0)) item.MarkSpans(surface);
    // Every opaque item covers the cells it fills, changed or not: cells redrawn for another
    // item (a picture moving over a still background) are then neither cleared nor drawn from
    // what lies below it. The topmost such item wins.
    if (item.IsOpaque()) item.CoverSpans(surface, int32_t(j));
  }
  if (m_renderCallback) m_renderCallback();

  // Bands [from, to): cells that no opaque item covers start black (unless the layer's base is a
  // copy), then every visible item fills its runs of cells in list order.
  const std::function<void(int32_t, int32_t)> renderBands = [this, &surface](int32_t from,
                                                                             int32_t to) {
    const affinn::TTargetView view = surface.View();
    for (int32_t b = from; b < to; ++b) {
      const int32_t y0 = b * kCellSize;
      const int32_t y1 = std::min(y0 + kCellSize, surface.Height());
      // Runs of accepted cells among columns [from, to).
      auto forRuns = [&surface, b](int32_t from, int32_t to, auto accept, auto fill) {
        for (int32_t c = from; c < to;) {
          if (!accept(surface.Cell(c, b))) {
            ++c;
            continue;
          }
          int32_t end = c;
          while (end < to && accept(surface.Cell(end, b))) ++end;
          fill(c * kCellSize, std::min(end * kCellSize, surface.Width()));
          c = end;
        }
      };
      if (m_clearsBase) {
        forRuns(
            0, surface.Columns(),
            [](const TSurfaceCell& cell) { return cell.Redraw && cell.Cover < 0; },
            [&](int32_t x0, int32_t x1) { affinn::FillSolid(view, x0, x1, y0, y1, 0); });
      }
      for (size_t j = 0; j < m_items.size(); ++j) {
        const TAffinn& item = *m_items[j];
        if (item.Opacity() <= 0 || size_t(b) >= item.Spans().size()) continue;
        // Only the cells the item's outer span touches: FillRun draws nothing outside it.
        const TBandSpan& span = item.Spans()[size_t(b)];
        if (!(span.OuterLeft <= span.OuterRight)) continue;
        const double left = std::clamp(std::trunc(span.OuterLeft), 0.0, double(surface.Width()));
        const double right =
            std::clamp(std::trunc(span.OuterRight) + 1, 0.0, double(surface.Width()));
        const int32_t index = int32_t(j);
        forRuns(
            int32_t(left) / kCellSize, (int32_t(right) + kCellSize - 1) / kCellSize,
            [index](const TSurfaceCell& cell) { return cell.Redraw && cell.Cover <= index; },
            [&](int32_t x0, int32_t x1) { item.FillRun(surface, b, x0, x1); });
      }
    }
  };
  // Split the bands so that both halves hold about as many cells to render.
  std::vector<int32_t> perBand(size_t(surface.Bands()), 0);
  int32_t total = 0;
  for (int32_t b = 0; b < surface.Bands(); ++b) {
    for (int32_t c = 0; c < surface.Columns(); ++c) perBand[size_t(b)] += surface.Cell(c, b).Redraw;
    total += perBand[size_t(b)];
  }
  if (total < kThreadedCells) {
    renderBands(0, surface.Bands());
    return;
  }
  int32_t split = 0;
  for (int32_t sum = 0; split < surface.Bands() && 2 * sum < total; ++split)
    sum += perBand[size_t(split)];
  TBandWorker::Instance().Run(split, surface.Bands(), renderBands);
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
