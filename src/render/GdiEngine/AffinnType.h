#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/CommonObject.h"
#include "render/GdiEngine/Affinn.h"
#include "render/GdiEngine/GdiEffSurface.h"

namespace orv {

// One layer of the software renderer: a surface and the items drawn into it this frame and
// last frame. Comparing the two lists tells which cells must be rendered again. Engine thread
// only.
class TAffinnType : public TCommonObject {
 public:
  ORV_CLASS_NAME(TAffinnType)
  // A layer on a new black surface of that size.
  TAffinnType(int32_t width, int32_t height);

  TGdiEffSurface& Surface() { return *m_surface; }
  const std::vector<TRef<TAffinn>>& Items() const { return m_items; }
  const std::vector<TRef<TAffinn>>& LastItems() const { return m_lastItems; }
  bool Changed() const { return m_changed; }
  bool Visible() const { return m_visible; }

  // Called after the cells to render are known and before the items are drawn.
  void SetRenderCallback(std::function<void()> callback) { m_renderCallback = std::move(callback); }
  // When set (the default), cells to render that no opaque item covers start black; the overlay
  // layer clears it because its base is a copy of the slide surface.
  void SetClearsBase(bool clearsBase) { m_clearsBase = clearsBase; }

  // Adds the item for this frame at the given place (surface pixels): a moved item has its old
  // cells marked for redraw and counts as changed.
  void AddItem(TRef<TAffinn> item, TPointF position, TPointF xAxis, TPointF yAxis);
  // Finds the cells to render from the changes since last frame and renders them.
  void Render();
  // Moves this frame's items to last frame's list and resets the cells.
  void EndLayerFrame();

 private:
  std::unique_ptr<TGdiEffSurface> m_surface;
  std::vector<TRef<TAffinn>> m_items;
  std::vector<TRef<TAffinn>> m_lastItems;
  bool m_changed = false;
  bool m_visible = false;
  bool m_clearsBase = true;
  std::function<void()> m_renderCallback;
};

}  // namespace orv
