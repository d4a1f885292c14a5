#pragma once

#include <cstdint>

#include "foundation/CommonObject.h"
#include "foundation/List.h"

namespace orv {

// Where Find landed: the index of an equal item when found, otherwise the index at which the
// value would be inserted to keep the order.
struct TSortFind {
  bool found = false;
  int32_t index = 0;
};

// The one quicksort and bisection search of the player's sortable collections. A subclass gives
// the count, the comparisons and the swap.
class TSorter : public TCommonObject {
 public:
  ORV_CLASS_NAME(TSorter)

  virtual int32_t Count() const = 0;
  // Sign of item i against item j.
  virtual int CompareItems(int32_t i, int32_t j) const = 0;
  // Sign of `value` against item i; what `value` points to is the subclass's business.
  virtual int CompareValue(const void* value, int32_t i) const = 0;
  virtual void Swap(int32_t i, int32_t j) = 0;

  void SortAll();
  // Sorts items first..last (inclusive); not stable.
  void SortRange(int32_t first, int32_t last);
  // Bisection over a sorted collection.
  TSortFind Find(const void* value) const;
  TSortFind FindInRange(const void* value, int32_t first, int32_t last) const;
};

// Sorts a TList with a comparison of two items.
class TListSorter : public TSorter {
 public:
  ORV_CLASS_NAME(TListSorter)

  TListSorter(TList& list, TListCompare compare) : m_list(list), m_compare(std::move(compare)) {}

  int32_t Count() const override { return m_list.Count(); }
  int CompareItems(int32_t i, int32_t j) const override;
  // `value` is a TCommonObject*.
  int CompareValue(const void* value, int32_t i) const override;
  void Swap(int32_t i, int32_t j) override { m_list.Exchange(i, j); }

 private:
  TList& m_list;
  TListCompare m_compare;
};

// The same with a user value passed to every comparison.
class TListSorter2 : public TSorter {
 public:
  ORV_CLASS_NAME(TListSorter2)

  TListSorter2(TList& list, TListCompare2 compare, void* user)
      : m_list(list), m_compare(compare), m_user(user) {}

  int32_t Count() const override { return m_list.Count(); }
  int CompareItems(int32_t i, int32_t j) const override;
  int CompareValue(const void* value, int32_t i) const override;
  void Swap(int32_t i, int32_t j) override { m_list.Exchange(i, j); }

 private:
  TList& m_list;
  TListCompare2 m_compare;
  void* m_user;
};

}  // namespace orv
