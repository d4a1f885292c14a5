#pragma once

#include <cstdint>
#include <vector>

#include "foundation/CommonObject.h"
#include "foundation/Text.h"

namespace orv {

// A playing order: entry k is the 0-based project slide that plays as slide k.
class TSlideRandomList : public TCommonObject {
 public:
  ORV_CLASS_NAME(TSlideRandomList)
  explicit TSlideRandomList(std::vector<std::int32_t> order) : m_order(std::move(order)) {}

 private:
  friend class TPlayingOrders;
  // Guarded by the playing-order cache's lock once the list is in the cache: read it through
  // TPlayingOrders.
  std::vector<std::int32_t> m_order;
};

// The process-wide cache of playing orders, keyed by project path (compared exactly). An order is
// made on first use and stays the same for the rest of the process, also when the show is opened
// again, so a random show does not reshuffle when it is reopened. Safe from any thread: every
// access takes the cache's lock.
class TPlayingOrders {
 public:
  // The order of a project, created on first use: the identity over `count` slides, shuffled when
  // `random` is set. Orders are never freed before the process ends, so the reference stays valid.
  static TSlideRandomList& Ensure(const TWideString& projectPath, std::int32_t count, bool random);

  // Entry k of an order; an index at or beyond its length extends it with identity entries
  // first. k must not be negative.
  static std::int32_t EntryAt(TSlideRandomList& list, std::int32_t k);

  // A copy of the whole order.
  static std::vector<std::int32_t> Snapshot(const TSlideRandomList& list);

  // Shuffles ascending by random keys in [0, 1,000,000): the item with the largest key of the
  // unsorted part (the last such item on ties) is exchanged with the part's end. Exposed for tests.
  static void ShuffleByKeys(std::vector<std::int32_t>& order, std::vector<std::uint32_t> keys);
};

}  // namespace orv
