/*
 * Implements the growable reference list. Every call that adds items goes through Grow, which
 * sizes the backing vector by ListGrownCapacity and refuses any count of kMaxCount or more, while
 * m_count marks how many leading slots hold items. Removal shifts later items down and nulls the
 * vacated slot, so the slots past the count stay null. FreeAll takes a copy of the items and
 * clears the list before releasing them, and sorting hands the whole list to the sorter classes.
 */
#include "foundation/List.h"

#include <algorithm>

#include "foundation/CommonException.h"
#include "foundation/Sorter.h"

namespace orv {

// Example: from capacity 0 for 10 items the steps are 0→4→8→12 (steps of 4 while below 9), so the
// result is 12. From 64 for 70 the result is 80 (a step of 16 while below 65). From 80 for 200 it
// doubles to 160 and then 320. The 64-bit counter keeps the doubling from overflowing before the
// clamp to kMaxCount.
int32_t ListGrownCapacity(int32_t capacity, int32_t count) {
  int64_t grown = capacity;
  while (grown < count) {
    if (grown < 65) {
      grown += grown < 9 ? 4 : 16;
    } else {
      grown *= 2;
    }
  }
  return static_cast<int32_t>(std::min<int64_t>(grown, TList::kMaxCount));
}

// The vector only ever grows here. Refusing count >= kMaxCount is what keeps the list at kMaxCount
// - 1 items at most.
bool TList::Grow(int32_t count) {
  if (count >= kMaxCount) return false;
  if (count > Capacity()) m_items.resize(static_cast<size_t>(ListGrownCapacity(Capacity(), count)));
  return true;
}

void TList::Clear() {
  m_items.clear();
  m_items.shrink_to_fit();
  m_count = 0;
}

void TList::FreeAll() {
  // Detach the items first: freeing one may reach back into this list.
  std::vector<TCommonObject*> items(m_items.begin(), m_items.begin() + m_count);
  Clear();
  for (TCommonObject* item : items) {
    // Null slots, such as those left by SetCount or by Put past the end, are skipped.
    if (item == nullptr) continue;
    if (auto* counted = dynamic_cast<TCommonRefObject*>(item)) {
      counted->Release();
    } else {
      item->Free();
    }
  }
}

void TList::SetCount(int32_t count) {
  OrvAssert(count >= 0 && count < kMaxCount, "TList.SetCount: count out of range");
  if (count > m_count) {
    // The assert above keeps count below kMaxCount, which is the only case in which Grow refuses.
    Grow(count);
  } else {
    // Nulling the dropped slots means a later growth exposes empty slots rather than stale
    // references.
    std::fill(m_items.begin() + count, m_items.begin() + m_count, nullptr);
  }
  m_count = count;
}

TCommonObject* TList::Get(int32_t index) const {
  if (index < 0 || index >= m_count) return nullptr;
  return m_items[static_cast<size_t>(index)];
}

void TList::Put(int32_t index, TCommonObject* item) {
  OrvAssert(index >= 0, "TList.Put: negative index");
  // Example: Put(5, x) on a 2-item list makes the count 6, with slots 2..4 null.
  if (index >= m_count) SetCount(index + 1);
  m_items[static_cast<size_t>(index)] = item;
}

int32_t TList::Add(TCommonObject* item) {
  if (!Grow(m_count + 1)) return -1;
  m_items[static_cast<size_t>(m_count)] = item;
  return m_count++;
}

bool TList::Insert(int32_t index, TCommonObject* item) {
  if (index < 0 || index > m_count || !Grow(m_count + 1)) return false;
  // Moves items index..count-1 one slot up, starting from the end so no item is overwritten before
  // it moves. Grow has already made slot m_count available.
  std::copy_backward(m_items.begin() + index, m_items.begin() + m_count,
                     m_items.begin() + m_count + 1);
  m_items[static_cast<size_t>(index)] = item;
  ++m_count;
  return true;
}

void TList::Delete(int32_t index) {
  if (index < 0 || index >= m_count) return;
  std::copy(m_items.begin() + index + 1, m_items.begin() + m_count, m_items.begin() + index);
  m_items[static_cast<size_t>(--m_count)] = nullptr;
}

int32_t TList::IndexOf(const TCommonObject* item) const {
  for (int32_t i = 0; i < m_count; ++i) {
    if (m_items[static_cast<size_t>(i)] == item) return i;
  }
  return -1;
}

void TList::Exchange(int32_t i, int32_t j) {
  if (i < 0 || i >= m_count || j < 0 || j >= m_count) return;
  std::swap(m_items[static_cast<size_t>(i)], m_items[static_cast<size_t>(j)]);
}

TCommonObject* TList::Extract(int32_t index) {
  TCommonObject* item = Get(index);
  Delete(index);
  return item;
}

int32_t TList::Remove(const TCommonObject* item) {
  const int32_t index = IndexOf(item);
  // On a miss IndexOf gives -1, which Delete ignores, so Remove just returns -1.
  Delete(index);
  return index;
}

void TList::Sort(TListCompare compare) {
  TListSorter sorter(*this, std::move(compare));
  sorter.SortAll();
}

void TList::Sort(TListCompare2 compare, void* user) {
  TListSorter2 sorter(*this, compare, user);
  sorter.SortAll();
}

}  // namespace orv
