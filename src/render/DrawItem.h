#pragma once

#include <cstdint>
#include <span>

#include "foundation/CommonObject.h"
#include "render/DrawTypes.h"

namespace orv {

class TDeviceDrawer;
class TDrawItem;
class TFilterParams;

// What the draw item of a whole frame tells a drawer that draws frames by its own routine (the
// software drawer): the slides and the overlay, the transition between the first two, and the
// colour around the viewport. Valid while the item is not recomposed.
class TFrameRoot {
 public:
  // The slides in order, the overlay last; entries may be null (nothing to draw).
  virtual std::span<TDrawItem* const> RootChildren() const = 0;
  // The transition between the first two children, or null.
  virtual TFilterParams* RootTransition() const = 0;
  // The incoming slide is known but its transition has not started: show the outgoing one.
  virtual bool RootNoEffect() const = 0;
  virtual TDrawColor RootBackground() const = 0;

 protected:
  ~TFrameRoot() = default;
};

// Base of everything a drawer can draw: slide objects, the root item, the overlay layer. Owned by
// its parent item or by the slide that holds it; drawn on the engine thread.
class TDrawItem : public TCommonObject {
 public:
  ORV_CLASS_NAME(TDrawItem)

  // True when either changed flag is set; containers also ask their children.
  virtual bool IsChanged() const { return m_changed || m_changedSecond; }
  // Issues the drawer operations for this item, and DrawItem for its children.
  virtual void Draw(TDeviceDrawer& drawer) = 0;
  // The item of a whole frame answers with itself; every other item with null.
  virtual const TFrameRoot* AsFrameRoot() const { return nullptr; }

  void SetChanged(bool changed) { m_changed = changed; }
  // The two flags one by one: what changed in the item's settings, and in its drawn appearance.
  bool Changed() const { return m_changed; }
  bool ChangedSecond() const { return m_changedSecond; }
  void SetChangedSecond(bool changed) { m_changedSecond = changed; }
  // Set by a slide while it holds a visible viewport with a visible, non-transparent mask; the GPU
  // drawer then draws the item through off-screen tiles, the software drawer ignores it.
  bool Offscreen() const { return m_offscreen; }
  void SetOffscreen(bool offscreen) { m_offscreen = offscreen; }
  // A word the owning subsystem may use for its own bookkeeping.
  int32_t Tag() const { return m_tag; }
  void SetTag(int32_t tag) { m_tag = tag; }

 private:
  bool m_changed = false;
  bool m_changedSecond = false;
  int32_t m_tag = 0;
  bool m_offscreen = false;
};

}  // namespace orv
