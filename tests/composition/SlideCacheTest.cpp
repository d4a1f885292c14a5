#include "composition/SlideCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

// Slides of 1000 ms with 200 ms transitions and the virtual slides before the first one; it
// makes containers without slides and records what it made.
class TFakeSupply : public TSlideSupply {
 public:
  TActiveRange FindActive(double timeMs) override {
    return FindActiveSlides(m_cursor, timeMs, [](int32_t k) {
      TSlideInfo info;
      if (k == -1) return TSlideInfo{-1073741823, 0, 0, 200, 200, {}};
      if (k < -1) return TSlideInfo{-2147483647, -1073741823, 0, 0, -1073741823, {}};
      info.start = k * 1000.0;
      info.end = info.start + 1000;
      info.transitionIn = info.nextTransition = 200;
      info.visibleEnd = info.end + 200;
      return info;
    });
  }
  std::unique_ptr<TDrawContainer> CreateContainer(int32_t number) override {
    made.push_back(number);
    return std::make_unique<TDrawContainer>(TRef<TTiming>(), number, TSlideInfo{}, 0,
                                            TObjectPtr<TDrawItem>(), nullptr, nullptr);
  }
  std::vector<int32_t> made;

 private:
  int32_t m_cursor = 0;
};

std::vector<int32_t> Numbers(const TSlideCache& cache) {
  std::vector<int32_t> numbers;
  for (int i = 0; i < cache.Count(); ++i) numbers.push_back(cache.Container(i)->Number());
  return numbers;
}

// Inside slide k with capacity 3, three updates produce k, k + 1, k + 2 (nearest first), one per
// update; a fourth produces nothing.
TEST(SlideCache, OneNewSlidePerUpdateNearestFirst) {
  TFakeSupply supply;
  TSlideCache cache(&supply, 3, false);
  EXPECT_TRUE(cache.Update(5500));
  EXPECT_EQ(supply.made, (std::vector<int32_t>{5}));
  EXPECT_TRUE(cache.Update(5500));
  EXPECT_TRUE(cache.Update(5500));
  EXPECT_FALSE(cache.Update(5500));
  EXPECT_EQ(supply.made, (std::vector<int32_t>{5, 6, 7}));
  EXPECT_EQ(Numbers(cache), (std::vector<int32_t>{5, 6, 7}));
}

// Before the first slide the virtual slide -1 comes first; as time moves on the containers that
// left the window go (with a list-changed call before each is freed) and the newcomers are
// inserted in number order; the last container always stays.
TEST(SlideCache, WindowMovesAndCallbacks) {
  TFakeSupply supply;
  TSlideCache cache(&supply, 2, false);
  std::vector<std::string> events;
  cache.SetOnNewContainer([&](TSlideCache&, TDrawContainer& c) {
    events.push_back("new " + std::to_string(c.Number()));
  });
  cache.SetOnListChanged([&](TSlideCache&, TDrawContainer* const* list, int count) {
    std::string text = "list";
    for (int i = 0; i < count; ++i) text += " " + std::to_string(list[i]->Number());
    events.push_back(text);
  });
  EXPECT_TRUE(cache.Update(-10));
  EXPECT_TRUE(cache.Update(-10));
  EXPECT_EQ(Numbers(cache), (std::vector<int32_t>{-1, 0}));
  // Window 1..2: -1 leaves; 0 stays for now, as the last one held; 1 comes.
  EXPECT_TRUE(cache.Update(1500));
  EXPECT_EQ(Numbers(cache), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(events, (std::vector<std::string>{"new -1", "list -1", "new 0", "list -1 0", "list 0",
                                              "new 1", "list 0 1"}));
  EXPECT_TRUE(cache.Update(1500));
  EXPECT_EQ(Numbers(cache), (std::vector<int32_t>{1, 2}));

  // A single container outside the window is kept until a newer one is there.
  TSlideCache single(&supply, 1, false);
  EXPECT_TRUE(single.Update(500));
  EXPECT_TRUE(single.Update(7500));
  EXPECT_EQ(Numbers(single), (std::vector<int32_t>{0, 7}));
  EXPECT_FALSE(single.Update(7500));
  EXPECT_EQ(Numbers(single), (std::vector<int32_t>{7}));
}

}  // namespace
}  // namespace orv
