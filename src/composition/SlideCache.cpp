/*
 * Keeps a window of at most three slide containers, sorted by number, around the current time,
 * filled from a TSlideSupply. Update asks the supply for the active range and evicts containers
 * outside the window while at least two remain. It then creates at most one container, for the
 * lowest missing number, and inserts it in order. Insert and Remove shift entries so the first
 * m_count slots stay packed and sorted, and ListChanged reports that packed prefix to the listener
 * after each change.
 */
#include "composition/SlideCache.h"

#include <algorithm>

#include "foundation/CommonException.h"

namespace orv {

TSlideCache::TSlideCache(TSlideSupply* supply, int capacity, bool ownsSupply)
    : m_supply(supply), m_ownsSupply(ownsSupply), m_capacity(std::clamp(capacity, 1, 3)) {
  OrvAssert(supply != nullptr, "Assertion failure");
  OrvAssert(capacity >= 1 && capacity <= 3, "Assertion failure");
}

TSlideCache::~TSlideCache() {
  // Containers are released before the supply they came from is deleted.
  Clear();
  if (m_ownsSupply) delete m_supply;
}

void TSlideCache::Clear() {
  for (auto& item : m_items) item.reset();
  m_count = 0;
}

void TSlideCache::ListChanged() {
  if (!m_onChanged) return;
  // Slots past m_count stay null in this local copy, so the listener gets only the held
  // containers.
  std::array<TDrawContainer*, 3> list{};
  for (int i = 0; i < m_count; ++i)
    list[static_cast<size_t>(i)] = m_items[static_cast<size_t>(i)].get();
  m_onChanged(*this, list.data(), m_count);
}

void TSlideCache::Insert(int position, std::unique_ptr<TDrawContainer> container) {
  // At most two entries may be held before an insert, so the third slot is free for the shifted
  // tail.
  OrvAssert(m_count <= 2, "Assertion failure");
  OrvAssert(position >= 0 && position <= m_count, "Assertion failure");
  // Shifts the tail up by one; with two held and position 0, slot 1 moves to 2 and slot 0 moves to
  // 1.
  for (int i = m_count; i > position; --i)
    m_items[static_cast<size_t>(i)] = std::move(m_items[static_cast<size_t>(i - 1)]);
  m_items[static_cast<size_t>(position)] = std::move(container);
  ++m_count;
}

std::unique_ptr<TDrawContainer> TSlideCache::Remove(int position) {
  OrvAssert(position >= 0 && position < m_count, "Assertion failure");
  std::unique_ptr<TDrawContainer> removed = std::move(m_items[static_cast<size_t>(position)]);
  for (int i = position; i + 1 < m_count; ++i)
    m_items[static_cast<size_t>(i)] = std::move(m_items[static_cast<size_t>(i + 1)]);
  --m_count;
  return removed;
}

bool TSlideCache::Update(double timeMs) {
  const TActiveRange active = m_supply->FindActive(timeMs);
  const int64_t first = active.first;
  // The window starts at active.first and spans the capacity; first 5 with capacity 3 gives 5..7,
  // and active.last is not used.
  const int64_t last = first + m_capacity - 1;
  // Containers leave the window only while two or more are held: the cache keeps at least one.
  for (int i = 0; i < m_count && m_count >= 2;) {
    const int64_t number = m_items[static_cast<size_t>(i)]->Number();
    if (number < first || number > last) {
      std::unique_ptr<TDrawContainer> removed = Remove(i);
      ListChanged();
      removed.reset();  // freed after the listeners saw the new list
    } else {
      ++i;
    }
  }
  // Finds the lowest number of the window not yet held; with 5 and 6 held in 5..7 it stops at 7,
  // and it ends at 8 (past last) when all three are held.
  int64_t missing = first;
  for (; missing <= last; ++missing) {
    bool held = false;
    for (int i = 0; i < m_count; ++i)
      held = held || m_items[static_cast<size_t>(i)]->Number() == missing;
    if (!held) break;
  }
  if (missing > last || m_count >= 3) return false;
  std::unique_ptr<TDrawContainer> container =
      m_supply->CreateContainer(static_cast<int32_t>(missing));
  // A supply that returns no container leaves the list unchanged, and Update reports false.
  if (!container) return false;
  if (m_onNew) m_onNew(*this, *container);
  int position = 0;
  // Skips the held numbers below the new one, keeping m_items sorted.
  while (position < m_count && m_items[static_cast<size_t>(position)]->Number() < missing)
    ++position;
  Insert(position, std::move(container));
  ListChanged();
  return true;
}

}  // namespace orv
