#pragma once

#include <cstdint>
#include <vector>

#include "package/LoadHook.h"

namespace orv::testing {

// A load-hook environment on a manual clock: sleeping moves the clock on and is recorded, and
// priority changes are recorded instead of made.
class TManualLoadHookEnvironment : public TLoadHookEnvironment {
 public:
  int64_t NowMs() override { return nowMs; }
  void SleepMs(int32_t ms) override {
    sleeps.push_back(ms);
    nowMs += ms;
  }
  void SetHighPriority(bool high) override { priorities.push_back(high); }

  int64_t nowMs = 0;
  std::vector<int32_t> sleeps;
  std::vector<bool> priorities;
};

// Installs a manual environment for a test and leaves the hook idle on the real environment
// afterwards.
struct TManualLoadHookScope {
  TManualLoadHookScope() { SetLoadHookEnvironment(&environment); }
  ~TManualLoadHookScope() {
    SetLoadMode(TLoadMode::Idle);
    SetLoadHookEnvironment(nullptr);
  }
  TManualLoadHookEnvironment environment;
};

}  // namespace orv::testing
