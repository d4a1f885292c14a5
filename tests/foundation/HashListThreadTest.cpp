#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "foundation/HashList.h"

namespace orv {
namespace {

std::u16string KeyOf(int i) {
  const std::string text = "key" + std::to_string(i);
  return std::u16string(text.begin(), text.end());
}

// A list filled once and then only read may be searched by several threads at once through the
// shared lookups: they write nothing (ThreadSanitizer watches this test), and every thread sees
// every key and no key that was never added.
TEST(HashListThread, ConcurrentSharedLookups) {
  constexpr int kKeys = 2000;
  THashList list(97);
  for (int i = 0; i < kKeys; ++i) list.FindOrAdd(KeyOf(i));
  const THashList& shared = list;

  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < kKeys; ++i) {
          const int k = (i * 7 + t * 13 + round) % kKeys;
          const TKeyItem* item = shared.FindShared(KeyOf(k));
          if (item == nullptr || item->Key() != KeyOf(k)) failures.fetch_add(1);
          if (shared.ExistsShared(KeyOf(kKeys + k))) failures.fetch_add(1);
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace orv
