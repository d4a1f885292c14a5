#pragma once

#include <cstdint>

#include "foundation/CommonObject.h"

namespace orv {

class TDeviceDrawer;

// Base of everything a drawer can draw: slide objects, the root item, the overlay layer. Owned by
// its parent item or by the slide that holds it; drawn on the engine thread.
class TDrawItem : public TCommonObject {
 public:
  ORV_CLASS_NAME(TDrawItem)

  // True when either changed flag is set; containers also ask their children.
  virtual bool IsChanged() const { return m_changed || m_changedSecond; }
  // Issues the drawer operations for this item, and DrawItem for its children.
  virtual void Draw(TDeviceDrawer& drawer) = 0;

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
