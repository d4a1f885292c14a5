/*
 * Holds an optional process seed with an epoch counter, and builds per-consumer splitmix64
 * generators from that seed or from the clock. For salts the start state with the consumer number,
 * Next64 steps and mixes the state, and Below turns draws into bounded values by rejection.
 */
#include "foundation/Random.h"

#include <atomic>
#include <chrono>

namespace orv {

namespace {

std::atomic<bool> g_hasSeed{false};
std::atomic<std::uint64_t> g_seed{0};
std::atomic<std::uint64_t> g_epoch{0};

std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

TRandomGenerator TRandomGenerator::For(TRandomConsumer consumer) {
  // Scaling the consumer number spreads the salts, so one process seed still gives each consumer a
  // different start state.
  const auto salt = static_cast<std::uint64_t>(consumer) * 0x9E3779B97F4A7C15ull;
  // The acquire load pairs with the release store of the flag, so a set flag guarantees the seed
  // stored before it is visible.
  if (g_hasSeed.load(std::memory_order_acquire)) {
    return TRandomGenerator(Mix(g_seed.load(std::memory_order_relaxed) ^ salt));
  }
  const auto now = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  return TRandomGenerator(Mix(now ^ salt));
}

std::uint64_t TRandomGenerator::Next64() {
  m_state += 0x9E3779B97F4A7C15ull;
  return Mix(m_state);
}

std::uint32_t TRandomGenerator::Below(std::uint32_t bound) {
  if (bound == 0) return 0;
  // Rejection keeps every value equally likely: draws from the incomplete top block are redrawn.
  const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % bound + 1) % bound;
  std::uint64_t value;
  do {
    value = Next64();
  } while (value > limit);
  return static_cast<std::uint32_t>(value % bound);
}

void SetProcessRandomSeed(std::optional<std::uint64_t> seed) {
  g_seed.store(seed.value_or(0), std::memory_order_relaxed);
  // The flag is stored after the seed so a reader that sees it set also reads the new seed.
  g_hasSeed.store(seed.has_value(), std::memory_order_release);
  // Bumped on every call, even one that repeats the same seed or clears it.
  g_epoch.fetch_add(1, std::memory_order_acq_rel);
}

std::optional<std::uint64_t> ProcessRandomSeed() {
  if (!g_hasSeed.load(std::memory_order_acquire)) return std::nullopt;
  return g_seed.load(std::memory_order_relaxed);
}

std::uint64_t ProcessRandomSeedEpoch() {
  return g_epoch.load(std::memory_order_acquire);
}

}  // namespace orv
