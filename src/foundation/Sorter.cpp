#include "foundation/Sorter.h"

namespace orv {

void TSorter::SortAll() {
  SortRange(0, Count() - 1);
}

void TSorter::SortRange(int32_t first, int32_t last) {
  // Recurse into the left part and loop on the right one, so the depth of the recursion only
  // grows with the left parts.
  while (first < last) {
    int32_t i = first;
    int32_t j = last;
    int32_t pivot = first + (last - first) / 2;
    do {
      while (CompareItems(i, pivot) < 0) ++i;
      while (CompareItems(j, pivot) > 0) --j;
      if (i <= j) {
        if (i != j) {
          Swap(i, j);
          // The pivot is addressed by index: follow it when it was moved.
          if (pivot == i) {
            pivot = j;
          } else if (pivot == j) {
            pivot = i;
          }
        }
        ++i;
        --j;
      }
    } while (i <= j);
    if (first < j) SortRange(first, j);
    first = i;
  }
}

TSortFind TSorter::Find(const void* value) const {
  return FindInRange(value, 0, Count() - 1);
}

TSortFind TSorter::FindInRange(const void* value, int32_t first, int32_t last) const {
  int32_t low = first;
  int32_t high = last;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    const int sign = CompareValue(value, middle);
    if (sign == 0) return {true, middle};
    if (sign > 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return {false, low};
}

int TListSorter::CompareItems(int32_t i, int32_t j) const {
  return m_compare(m_list.Get(i), m_list.Get(j));
}

int TListSorter::CompareValue(const void* value, int32_t i) const {
  return m_compare(static_cast<TCommonObject*>(const_cast<void*>(value)), m_list.Get(i));
}

int TListSorter2::CompareItems(int32_t i, int32_t j) const {
  return m_compare(m_list.Get(i), m_list.Get(j), m_user);
}

int TListSorter2::CompareValue(const void* value, int32_t i) const {
  return m_compare(static_cast<TCommonObject*>(const_cast<void*>(value)), m_list.Get(i), m_user);
}

}  // namespace orv
