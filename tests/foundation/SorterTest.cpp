/*
 * Tests TSorter through a subclass over a vector of ints. The subclass supplies the count,
 * item-to-item and value-to-item comparisons, and swaps. TSorter's SortAll, SortRange, Find and
 * FindInRange do the ordering and the bisection on top of these. Sorted results are compared with
 * std::sort on edge-case inputs, with a cap on the number of comparisons.
 */
#include "foundation/Sorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace orv {
namespace {

// Sorts a vector of ints; counts comparisons so a runaway partition shows up.
class TIntSorter : public TSorter {
 public:
  explicit TIntSorter(std::vector<int> values) : values(std::move(values)) {}
  int32_t Count() const override { return static_cast<int32_t>(values.size()); }
  int CompareItems(int32_t i, int32_t j) const override {
    // Mutable, so the const comparison can count calls.
    ++compares;
    // (a > b) - (a < b) yields -1, 0 or 1 without the overflow that subtracting could cause.
    return (values.at(static_cast<size_t>(i)) > values.at(static_cast<size_t>(j))) -
           (values.at(static_cast<size_t>(i)) < values.at(static_cast<size_t>(j)));
  }
  int CompareValue(const void* value, int32_t i) const override {
    const int v = *static_cast<const int*>(value);
    return (v > values.at(static_cast<size_t>(i))) - (v < values.at(static_cast<size_t>(i)));
  }
  void Swap(int32_t i, int32_t j) override {
    std::swap(values.at(static_cast<size_t>(i)), values.at(static_cast<size_t>(j)));
  }
  std::vector<int> values;
  mutable int64_t compares = 0;
};

// The quicksort orders any input (sorted, reversed, all equal, few distinct, random) the same as
// std::sort, and stays inside the range it is given.
TEST(Sorter, SortsLikeTheStandardSort) {
  std::mt19937 random(1234);
  struct Case {
    const char* name;
    std::vector<int> values;
  };
  std::vector<Case> cases = {{"empty", {}}, {"one", {7}}, {"two reversed", {2, 1}}};
  std::vector<int> sorted(1000), reversed(1000), equal(1000, 3), few(1000), noise(1000);
  for (int i = 0; i < 1000; ++i) {
    sorted[static_cast<size_t>(i)] = i;
    reversed[static_cast<size_t>(i)] = 1000 - i;
    few[static_cast<size_t>(i)] = static_cast<int>(random() % 3);
    noise[static_cast<size_t>(i)] = static_cast<int>(random() % 100000) - 50000;
  }
  cases.push_back({"sorted", sorted});
  cases.push_back({"reversed", reversed});
  cases.push_back({"all equal", equal});
  cases.push_back({"three values", few});
  cases.push_back({"random", noise});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIntSorter sorter(c.values);
    sorter.SortAll();
    std::vector<int> expected = c.values;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorter.values, expected);
    // A sort of 1000 items that needs about n log n steps uses on the order of 10000 comparisons,
    // while a quadratic partition would need hundreds of thousands.
    EXPECT_LT(sorter.compares, 40000);
  }

  TIntSorter part({9, 8, 7, 6, 5, 4});
  part.SortRange(1, 4);
  // The range bounds are inclusive: indices 1 to 4 hold 8, 7, 6, 5 and become 5, 6, 7, 8, while
  // the 9 and the 4 outside the range stay in place.
  EXPECT_EQ(part.values, (std::vector<int>{9, 5, 6, 7, 8, 4}));
}

// Find answers the index of an equal item, or where the value would be inserted.
TEST(Sorter, FindBisects) {
  TIntSorter sorter({10, 20, 20, 30, 40});
  struct Case {
    int value;
    bool found;
    int32_t index;
  };
  // An absent value gives the insertion index: 25 goes before 30 at 3, and 41 goes at the count,
  // 5.
  for (Case c : {Case{5, false, 0}, Case{10, true, 0}, Case{25, false, 3}, Case{30, true, 3},
                 Case{41, false, 5}}) {
    SCOPED_TRACE(c.value);
    const TSortFind result = sorter.Find(&c.value);
    EXPECT_EQ(result.found, c.found);
    EXPECT_EQ(result.index, c.index);
  }
  const int twenty = 20;
  const TSortFind result = sorter.Find(&twenty);
  EXPECT_TRUE(result.found);
  // With duplicates either 20 may be found, so only the value at the answered index is checked.
  EXPECT_EQ(sorter.values[static_cast<size_t>(result.index)], 20);
  // Searching only indices 3 to 4, 20 is absent and belongs at the start of the range, index 3.
  EXPECT_EQ(sorter.FindInRange(&twenty, 3, 4).index, 3);
  EXPECT_FALSE(TIntSorter({}).Find(&twenty).found);
}

}  // namespace
}  // namespace orv
