/*
 * Builds the frame's top-level draw list from the cache's containers. Compose finds the latest
 * started slide and chooses a transition from the previous slide, a preview of the next slide's
 * effect, or the plain slide. It also sets each involved slide's local time and elapsed effect
 * time. Change flags come from comparing with the previous compose, and Draw passes the first two
 * children to the drawer's transition when params are set.
 */
#include "composition/RootItem.h"

#include <algorithm>

#include "composition/DrawContainer.h"
#include "render/DeviceDrawer.h"
#include "render/OrvFilter.h"

namespace orv {

namespace {

bool HasEffect(const TDrawContainer& container) {
  const TOrvFilter* params = container.TransitionParams();
  return params != nullptr && params->EffectClass > 0;
}

}  // namespace

void TRootItem::SetChildren(std::initializer_list<TDrawItem*> children) {
  size_t position = 0;
  for (TDrawItem* child : children) {
    if (position >= m_previous.size() || m_previous[position] != child) SetChanged(true);
    m_children.push_back(child);
    ++position;
  }
}

void TRootItem::SetParams(TOrvFilter* params) {
  m_params = params;
  const double elapsed = params != nullptr ? params->ElapsedMs : 0;
  // In preview mode a changing elapsed time does not mark the root changed.
  if (params != nullptr && elapsed != m_lastElapsed && !m_preview) SetChangedSecond(true);
  m_lastElapsed = elapsed;
}

bool TRootItem::Compose(TDrawContainer* const* containers, int count, TDrawItem* overlay) {
  // The last list is kept so that SetChildren can flag any child that differs at its position.
  m_previous.swap(m_children);
  m_children.clear();
  m_params = nullptr;
  m_preview = false;
  SetChanged(false);
  SetChangedSecond(false);
  if (count <= 0) {
    SetParams(nullptr);
    return false;
  }
  // The search runs from the last container down. The first one whose clock has reached its start
  // is the current slide; if none has started, Compose returns false.
  for (int i = count - 1; i >= 0; --i) {
    TDrawContainer& current = *containers[i];
    const double nowI = current.Now();
    if (nowI < current.Record().start) continue;

    int b = i;
    if (i > 0 && current.TransitionParams() != nullptr) {
      const TDrawContainer& before = *containers[i - 1];
      const double nowB = before.Now();
      // The previous slide joins only while its clock lies inside its start to visibleEnd window.
      if (nowB >= before.Record().start && nowB <= before.Record().visibleEnd) b = i - 1;
    }
    for (int j = b; j <= i; ++j) {
      TDrawContainer& c = *containers[j];
      double t = c.Now();
      // Only the current slide is clamped to its visibleEnd; ElapsedMs is then measured from each
      // slide's own start.
      if (j == i) t = std::min(t, c.Record().visibleEnd);
      c.SetLocalTime(t);
      if (TOrvFilter* params = c.TransitionParams()) params->ElapsedMs = t - c.Record().start;
    }
    TDrawItem* slideB = containers[b]->Item();
    if (b < i) {
      if (!HasEffect(current)) {
        SetChildren({slideB, overlay});
        SetParams(nullptr);
        m_inTransition = false;
      } else {
        SetChildren({slideB, current.Item(), overlay});
        SetParams(current.TransitionParams());
        m_inTransition = true;
      }
    } else {
      // No preview is drawn on the compose right after a transition, because m_inTransition still
      // holds the last compose's value here.
      if (b + 1 == count || m_inTransition || !HasEffect(*containers[b + 1])) {
        SetChildren({slideB, overlay});
        SetParams(nullptr);
      } else {
        m_preview = true;
        SetChildren({slideB, containers[b + 1]->Item(), overlay});
        SetParams(containers[b + 1]->TransitionParams());
      }
      m_inTransition = false;
    }
    return true;
  }
  SetParams(nullptr);
  return false;
}

bool TRootItem::IsChanged() const {
  if (Changed() || ChangedSecond()) return true;
  for (size_t i = 0; i < m_children.size(); ++i) {
    // The previewed next slide's own changes do not force a redraw.
    if (i == 1 && m_preview) continue;
    if (m_children[i] != nullptr && m_children[i]->IsChanged()) return true;
  }
  return false;
}

TFilterParams* TRootItem::RootTransition() const {
  return m_params;
}

void TRootItem::Draw(TDeviceDrawer& drawer) {
  try {
    size_t next = 0;
    // With params, children 0 and 1 go to DrawTransition, and only the rest, such as the overlay,
    // are drawn one by one.
    if (m_params != nullptr && m_children.size() >= 2) {
      drawer.DrawTransition(m_children[0], m_children[1], m_preview, m_params);
      next = 2;
    }
    for (; next < m_children.size(); ++next)
      if (m_children[next] != nullptr) drawer.DrawItem(*m_children[next]);
    if (m_fillOutside) drawer.FillOutsideViewport(m_background);
  } catch (...) {
    // A failing object does not stop the frame: the rest of this frame is skipped quietly.
  }
}

}  // namespace orv
