#pragma once

#include <cstdint>
#include <optional>

namespace orv {

// Who draws from a generator. Every consumer gets a generator of its own, so that draws made by
// one (transition picks on the slide loader thread) never shift the sequence of another (the
// playing order, the music plan's shuffles).
enum class TRandomConsumer : std::uint32_t {
  TransitionPick = 1,
  PlayingOrder = 2,
  MusicShuffle = 3,
};

// A small, fast pseudo-random generator (splitmix64) with a fixed algorithm, so that a given seed
// gives the same sequence on every platform and standard library. Not thread-safe: one owner.
class TRandomGenerator {
 public:
  explicit TRandomGenerator(std::uint64_t seed) : m_state(seed) {}

  // Seeded once for the consumer: from the process seed when one is set (reproducible runs), else
  // from the clock.
  static TRandomGenerator For(TRandomConsumer consumer);

  std::uint64_t Next64();

  // A uniformly drawn integer in [0, bound); 0 when bound is 0.
  std::uint32_t Below(std::uint32_t bound);

 private:
  std::uint64_t m_state;
};

// The process seed given by the player's "-seed N" switch. Generators created after the call are
// seeded from it (each consumer differently); nullopt returns to clock seeding.
void SetProcessRandomSeed(std::optional<std::uint64_t> seed);
std::optional<std::uint64_t> ProcessRandomSeed();

// Bumped by every SetProcessRandomSeed call, so that process-wide generators created earlier can
// tell that they must be seeded again.
std::uint64_t ProcessRandomSeedEpoch();

}  // namespace orv
