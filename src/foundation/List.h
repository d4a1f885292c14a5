#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/CommonObject.h"

namespace orv {

// Sign of the order of two list items: negative, 0 or positive.
using TListCompare = std::function<int(TCommonObject* a, TCommonObject* b)>;
using TListCompare2 = int (*)(TCommonObject* a, TCommonObject* b, void* user);

// A growable array of object references. The list does not own its items: Clear only drops the
// references, FreeAll frees (or releases) them. Used by one thread at a time.
class TList : public TCommonObject {
 public:
  ORV_CLASS_NAME(TList)

  // The count never reaches this: at most kMaxCount - 1 items.
  static constexpr int32_t kMaxCount = 134217727;

  TList() = default;

  int32_t Count() const { return m_count; }
  int32_t Capacity() const { return static_cast<int32_t>(m_items.size()); }

  // Drops every reference.
  void Clear();
  // Releases every item (counted objects through Release, others through Free), then clears.
  void FreeAll();
  // 0 <= count < kMaxCount, otherwise a programming error. Shrinking clears the dropped slots;
  // growing adds empty slots.
  void SetCount(int32_t count);
  // The item at `index`, or null when the index is outside 0..Count()-1.
  TCommonObject* Get(int32_t index) const;
  // A negative index is a programming error; an index beyond the end grows the list.
  void Put(int32_t index, TCommonObject* item);
  // Index of the new item, or -1 when the list cannot grow.
  int32_t Add(TCommonObject* item);
  // 0 <= index <= Count(); false otherwise or when the list cannot grow.
  bool Insert(int32_t index, TCommonObject* item);
  // Items after `index` move down; an index out of range does nothing.
  void Delete(int32_t index);
  int32_t IndexOf(const TCommonObject* item) const;
  TCommonObject* First() const { return Get(0); }
  TCommonObject* Last() const { return Get(m_count - 1); }
  void Exchange(int32_t i, int32_t j);
  // The item, removed from the list (null for an index out of range).
  TCommonObject* Extract(int32_t index);
  // Removes the first occurrence; its former index or -1.
  int32_t Remove(const TCommonObject* item);
  // Quicksort; not stable.
  void Sort(TListCompare compare);
  void Sort(TListCompare2 compare, void* user);
  // First index from `start` whose item is a T (or derives from it), or -1.
  template <class T>
  int32_t FindClass(int32_t start = 0) const {
    for (int32_t i = start < 0 ? 0 : start; i < m_count; ++i) {
      if (dynamic_cast<T*>(m_items[static_cast<size_t>(i)]) != nullptr) return i;
    }
    return -1;
  }
  // Continues a FindClass after `index`.
  template <class T>
  int32_t FindNextClass(int32_t index) const {
    return FindClass<T>(index + 1);
  }

  TCommonObject* operator[](int32_t index) const { return Get(index); }

 private:
  // Makes room for `count` items by the growth rule; false when count reaches kMaxCount.
  bool Grow(int32_t count);

  // Slots 0..m_count-1 hold items, the rest of the vector is spare capacity.
  std::vector<TCommonObject*> m_items;
  int32_t m_count = 0;
};

// The capacity the list growth rule reaches from `capacity` for `count` items.
int32_t ListGrownCapacity(int32_t capacity, int32_t count);

}  // namespace orv
