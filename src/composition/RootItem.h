#pragma once

#include <cstdint>
#include <vector>

#include "render/DrawItem.h"
#include "render/DrawTypes.h"

namespace orv {

class TDrawContainer;
class TOrvFilter;

// The draw item of a whole frame: from the prepared containers and the current time it picks the
// slide or the two slides of a running transition, their transition and the overlay, and draws
// them. Recomposed for every frame on the engine thread; it owns none of its children. A drawer
// with its own frame routine reads the composition through TFrameRoot instead of calling Draw.
class TRootItem : public TDrawItem, public TFrameRoot {
 public:
  ORV_CLASS_NAME(TRootItem)
  explicit TRootItem(bool fillOutside, TDrawColor background = 0)
      : m_fillOutside(fillOutside), m_background(background) {}

  // True when a slide was found for the current time. `containers` are sorted by number; the
  // overlay may be null.
  bool Compose(TDrawContainer* const* containers, int count, TDrawItem* overlay);
  void Draw(TDeviceDrawer& drawer) override;
  bool IsChanged() const override;
  const TFrameRoot* AsFrameRoot() const override { return this; }

  std::span<TDrawItem* const> RootChildren() const override { return m_children; }
  TFilterParams* RootTransition() const override;
  bool RootNoEffect() const override { return m_preview; }
  TDrawColor RootBackground() const override { return m_background; }

  int Count() const { return static_cast<int>(m_children.size()); }
  TDrawItem* Child(int index) const { return m_children[static_cast<size_t>(index)]; }
  TOrvFilter* TransitionParams() const { return m_params; }
  bool Preview() const { return m_preview; }
  bool InTransition() const { return m_inTransition; }

 private:
  void SetChildren(std::initializer_list<TDrawItem*> children);
  void SetParams(TOrvFilter* params);

  std::vector<TDrawItem*> m_children;
  std::vector<TDrawItem*> m_previous;
  bool m_fillOutside;
  TOrvFilter* m_params = nullptr;
  double m_lastElapsed = 0;
  bool m_inTransition = false;
  bool m_preview = false;
  TDrawColor m_background;
};

}  // namespace orv
