/*
 * Keeps the load mode, the time of the last yield and the installed environment in process-wide
 * atomics. SetLoadMode changes the process priority only when Playing is entered or left, and it
 * restarts the yield clock. CallLoadHook compares the clock against that time and sleeps briefly
 * once the interval has passed.
 */
#include "package/LoadHook.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "foundation/CommonException.h"
#include "platform/Clock.h"
#include "platform/ProcessPriority.h"

namespace orv {

namespace {

// A yield is due when more than this many milliseconds passed since the last one.
constexpr int64_t kYieldIntervalMs = 5;
constexpr int32_t kYieldSleepMs = 1;

class TSystemLoadHookEnvironment : public TLoadHookEnvironment {
 public:
  int64_t NowMs() override { return static_cast<int64_t>(platform::MonotonicMs()); }
  void SleepMs(int32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  void SetHighPriority(bool high) override {
    if (high) {
      RaiseProcessPriority();
    } else {
      RestoreProcessPriority();
    }
  }
};

// A static default, so the environment pointer is valid before any install and a null install can
// point back to it.
TSystemLoadHookEnvironment g_systemEnvironment;
std::atomic<TLoadHookEnvironment*> g_environment{&g_systemEnvironment};
std::atomic<int> g_mode{static_cast<int>(TLoadMode::Idle)};
std::atomic<int64_t> g_lastYieldMs{0};

TLoadHookEnvironment& Environment() {
  return *g_environment.load(std::memory_order_acquire);
}

}  // namespace

void SetLoadHookEnvironment(TLoadHookEnvironment* environment) {
  g_environment.store(environment != nullptr ? environment : &g_systemEnvironment,
                      std::memory_order_release);
}

void SetLoadMode(TLoadMode mode) {
  OrvAssert(mode == TLoadMode::Idle || mode == TLoadMode::Playing,
            "SetLoadMode: unknown mode " + std::to_string(static_cast<int>(mode)));
  TLoadHookEnvironment& environment = Environment();
  // exchange hands back the previous mode, so setting Playing twice raises the priority once and
  // setting Idle twice restores it once.
  const auto previous =
      static_cast<TLoadMode>(g_mode.exchange(static_cast<int>(mode), std::memory_order_relaxed));
  // Restarting the clock here means the first yield after a mode change comes more than 5 ms
  // later.
  g_lastYieldMs.store(environment.NowMs(), std::memory_order_relaxed);
  if (mode == TLoadMode::Playing && previous != TLoadMode::Playing) {
    environment.SetHighPriority(true);
  } else if (mode != TLoadMode::Playing && previous == TLoadMode::Playing) {
    environment.SetHighPriority(false);
  }
}

TLoadMode LoadMode() {
  return static_cast<TLoadMode>(g_mode.load(std::memory_order_relaxed));
}

bool CallLoadHook(void*) {
  if (LoadMode() != TLoadMode::Playing) return true;
  TLoadHookEnvironment& environment = Environment();
  const int64_t now = environment.NowMs();
  // The test is strict: with the last yield at 100, a call at 105 goes on and a call at 106
  // sleeps. Relaxed atomics let two threads pass the test together, and then both sleep.
  if (now - g_lastYieldMs.load(std::memory_order_relaxed) > kYieldIntervalMs) {
    environment.SleepMs(kYieldSleepMs);
    // The time is read again after the sleep, so the sleep does not count toward the next
    // interval: sleeping from 106 to 107 makes the next yield due after 112.
    g_lastYieldMs.store(environment.NowMs(), std::memory_order_relaxed);
  }
  return true;
}

}  // namespace orv
