/*
 * Keeps one playing order per project path in a process-wide cache behind a single mutex. Ensure
 * builds an order on its first request, shuffled by a generator shared by all orders. EntryAt and
 * Snapshot take the same lock, so the vectors inside cached lists are only touched while it is
 * held.
 */
#include "model/SlideRandomList.h"

#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "foundation/Random.h"

namespace orv {

namespace {

struct TOrderCache {
  std::mutex lock;
  // Guarded by lock.
  std::unordered_map<TWideString, std::unique_ptr<TSlideRandomList>> orders;
  // Created lazily and created again whenever the process seed epoch changes; generatorEpoch
  // records the epoch it was seeded under.
  std::optional<TRandomGenerator> generator;
  std::uint64_t generatorEpoch = 0;
};

TOrderCache& Cache() {
  // Never destroyed: orders are handed out by reference and may be read until the process ends.
  static TOrderCache* cache = new TOrderCache;
  return *cache;
}

}  // namespace

void TPlayingOrders::ShuffleByKeys(std::vector<std::int32_t>& order,
                                   std::vector<std::uint32_t> keys) {
  // Works as a selection sort from the back: each pass moves the largest remaining key to the end,
  // so the order ends sorted ascending by key. Example: order [0,1,2] with keys [7,3,5] becomes
  // [2,1,0], then [1,2,0], and the slide with key 3 plays first.
  for (size_t end = order.size(); end > 1; --end) {
    size_t largest = 0;
    for (size_t j = 1; j < end; ++j) {
      if (keys[j] >= keys[largest]) largest = j;
    }
    std::swap(order[largest], order[end - 1]);
    std::swap(keys[largest], keys[end - 1]);
  }
}

TSlideRandomList& TPlayingOrders::Ensure(const TWideString& projectPath, std::int32_t count,
                                         bool random) {
  TOrderCache& cache = Cache();
  std::lock_guard guard(cache.lock);
  auto found = cache.orders.find(projectPath);
  // An existing order comes back unchanged; the count and random arguments of later calls are
  // ignored.
  if (found != cache.orders.end()) return *found->second;

  std::vector<std::int32_t> order(static_cast<size_t>(std::max(count, 0)));
  std::iota(order.begin(), order.end(), 0);
  if (random) {
    // One generator for every playing order of the process, seeded once; a new process seed
    // (the player's "-seed" switch) seeds it again.
    if (!cache.generator || cache.generatorEpoch != ProcessRandomSeedEpoch()) {
      cache.generator = TRandomGenerator::For(TRandomConsumer::PlayingOrder);
      cache.generatorEpoch = ProcessRandomSeedEpoch();
    }
    std::vector<std::uint32_t> keys(order.size());
    for (auto& key : keys) key = cache.generator->Below(1000000);
    ShuffleByKeys(order, std::move(keys));
  }
  auto list = std::make_unique<TSlideRandomList>(std::move(order));
  TSlideRandomList& result = *list;
  cache.orders.emplace(projectPath, std::move(list));
  return result;
}

std::vector<std::int32_t> TPlayingOrders::Snapshot(const TSlideRandomList& list) {
  std::lock_guard guard(Cache().lock);
  return list.m_order;
}

std::int32_t TPlayingOrders::EntryAt(TSlideRandomList& list, std::int32_t k) {
  std::lock_guard guard(Cache().lock);
  auto& order = list.m_order;
  // Example: an order of 3 entries asked for k = 5 gains entries 3, 4 and 5 and returns 5. The
  // extension stays in the cached order.
  while (static_cast<std::int64_t>(order.size()) <= k) {
    order.push_back(static_cast<std::int32_t>(order.size()));
  }
  return order[static_cast<size_t>(k)];
}

}  // namespace orv
