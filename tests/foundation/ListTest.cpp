/*
 * Tests for TList, which holds TCommonObject pointers it does not own until FreeAll is called. The
 * tests check how capacity grows as items are added, and that reads outside the items give nullptr
 * rather than failing. They check that Insert, Extract, Remove, Put and SetCount keep the order
 * and fill gaps with nullptr, and that oversized or negative counts raise EAbort. They also cover
 * FreeAll deleting plain objects and releasing reference-counted ones, class-filtered searches,
 * and sorting with and without a user pointer.
 */
#include "foundation/List.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/CommonException.h"

namespace orv {
namespace {

// Test item whose destructor bumps an optional counter, so FreeAll's deletions can be counted;
// value is the sort key.
class TItem : public TCommonObject {
 public:
  explicit TItem(int value = 0, int* frees = nullptr) : value(value), m_frees(frees) {}
  ~TItem() override {
    if (m_frees != nullptr) ++*m_frees;
  }
  int value;

 private:
  // When non-null, it is incremented exactly once as the item is destroyed; when null, destruction
  // goes uncounted.
  int* m_frees;
};

// A subclass with no state of its own, used to show that FindClass matches by class including
// subclasses, and that FreeAll deletes through the base pointer.
class TOtherItem : public TItem {
 public:
  using TItem::TItem;
};

class TCountedItem : public TCommonRefObject {};

// Capacity grows by 4 below 9, by 16 below 65, and doubles above.
TEST(List, CapacityFollowsTheGrowthRule) {
  struct Case {
    int32_t count, capacity;
  };
  // Trace for count 13: capacity goes 4, 8, 12 in steps of 4, then at 12 it is no longer below 9,
  // so it grows by 16 to 28; for 77 it goes 60, 76, then doubles to 152.
  for (Case c : {Case{1, 4}, Case{8, 8}, Case{9, 12}, Case{13, 28}, Case{65, 76}, Case{77, 152},
                 Case{200, 304}}) {
    SCOPED_TRACE(c.count);
    TList list;
    TItem item;
    // The same pointer is added repeatedly, so the list accepts duplicates and Add answers the new
    // item's index.
    for (int32_t i = 0; i < c.count; ++i) ASSERT_EQ(list.Add(&item), i);
    EXPECT_EQ(list.Capacity(), c.capacity);
  }
  EXPECT_EQ(ListGrownCapacity(0, 1), 4);
  // 76 doubled ten times is 77824, still under 100000, so one more doubling gives 76 * 2048.
  EXPECT_EQ(ListGrownCapacity(76, 100000), 76 * 2048);
}

TEST(List, GetOutsideTheItemsGivesNone) {
  TList list;
  TItem a, b;
  list.Add(&a);
  list.Add(&b);
  EXPECT_EQ(list.Get(0), &a);
  EXPECT_EQ(list.Get(2), nullptr);
  EXPECT_EQ(list.Get(-1), nullptr);
  EXPECT_EQ(list.First(), &a);
  EXPECT_EQ(list.Last(), &b);
  EXPECT_EQ(TList().Last(), nullptr);
}

// Insert at the count appends; Delete and Extract move the rest down; Put beyond the end grows.
TEST(List, InsertDeletePutKeepTheOrder) {
  TItem items[5];
  TList list;
  // The list builds up as [1], then [1, 3], then [1, 2, 3], then [0, 1, 2, 3].
  EXPECT_TRUE(list.Insert(0, &items[1]));
  EXPECT_TRUE(list.Insert(1, &items[3]));  // at the count: appends
  EXPECT_TRUE(list.Insert(1, &items[2]));
  EXPECT_TRUE(list.Insert(0, &items[0]));
  // Index 6 is past the count of 4, and -1 is negative, so both are refused with false and the
  // list is unchanged.
  EXPECT_FALSE(list.Insert(6, &items[4]));
  EXPECT_FALSE(list.Insert(-1, &items[4]));
  ASSERT_EQ(list.Count(), 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(list.Get(i), &items[i]);

  EXPECT_EQ(list.Extract(1), &items[1]);
  // After the Extract the list is [0, 2, 3], so Remove answers 2; a second Remove finds nothing
  // and answers -1.
  EXPECT_EQ(list.Remove(&items[3]), 2);
  EXPECT_EQ(list.Remove(&items[3]), -1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Get(1), &items[2]);

  // With a count of 2, Put at index 5 raises the count to 6 and leaves indices 2 to 4 as nullptr.
  list.Put(5, &items[4]);
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(list.Get(3), nullptr);
  EXPECT_EQ(list.Get(5), &items[4]);
  EXPECT_THROW(list.Put(-1, &items[0]), EAbort);

  list.SetCount(1);
  list.SetCount(3);
  EXPECT_EQ(list.Get(1), nullptr);  // shrinking cleared the dropped slots
}

// Counts at or beyond the limit are refused before anything is allocated.
TEST(List, CountsBeyondTheLimitAreRefused) {
  TList list;
  EXPECT_THROW(list.SetCount(TList::kMaxCount), EAbort);
  EXPECT_THROW(list.SetCount(-1), EAbort);
  EXPECT_EQ(list.Capacity(), 0);
  // Growth is capped at kMaxCount rather than doubling past it.
  EXPECT_EQ(ListGrownCapacity(76 * 1024 * 1024, TList::kMaxCount - 1), TList::kMaxCount);
}

// FreeAll releases counted objects through Release and frees the others, then empties the list.
TEST(List, FreeAllReleasesOrFrees) {
  int frees = 0;
  TList list;
  list.Add(new TItem(1, &frees));
  list.Add(nullptr);
  list.Add(new TOtherItem(2, &frees));
  TRef<TCountedItem> counted = MakeRef<TCountedItem>();
  // With this extra reference the count is 2, so FreeAll's Release leaves 1 and the object stays
  // alive for the check.
  counted->AddRef();  // the list's reference
  list.Add(counted.Get());
  list.FreeAll();
  EXPECT_EQ(frees, 2);
  EXPECT_EQ(counted->RefCount(), 1);
  EXPECT_EQ(list.Count(), 0);
}

TEST(List, FindClassWalksItemsOfAClass) {
  TItem a, c;
  TOtherItem b, d;
  TList list;
  for (TItem* item :
       {static_cast<TItem*>(&a), static_cast<TItem*>(&b), &c, static_cast<TItem*>(&d)}) {
    list.Add(item);
  }
  EXPECT_EQ(list.FindClass<TOtherItem>(), 1);
  EXPECT_EQ(list.FindNextClass<TOtherItem>(1), 3);
  EXPECT_EQ(list.FindNextClass<TOtherItem>(3), -1);
  // Looking for the base class TItem matches the first item.
  EXPECT_EQ(list.FindClass<TItem>(), 0);  // a class includes its subclasses
}

TEST(List, SortOrdersByTheComparison) {
  TItem items[6] = {TItem(5), TItem(1), TItem(4), TItem(1), TItem(9), TItem(0)};
  TList list;
  for (TItem& item : items) list.Add(&item);
  list.Sort([](TCommonObject* a, TCommonObject* b) {
    return static_cast<TItem*>(a)->value - static_cast<TItem*>(b)->value;
  });
  std::vector<int> values;
  for (int32_t i = 0; i < list.Count(); ++i) values.push_back(static_cast<TItem*>(list[i])->value);
  EXPECT_EQ(values, (std::vector<int>{0, 1, 1, 4, 5, 9}));

  int descending = -1;
  // This overload passes the user pointer through to the comparison; -1 flips each result, so the
  // order becomes descending.
  list.Sort(
      [](TCommonObject* a, TCommonObject* b, void* user) {
        return *static_cast<int*>(user) *
               (static_cast<TItem*>(a)->value - static_cast<TItem*>(b)->value);
      },
      &descending);
  EXPECT_EQ(static_cast<TItem*>(list.First())->value, 9);
  EXPECT_EQ(static_cast<TItem*>(list.Last())->value, 0);
}

}  // namespace
}  // namespace orv
