#include "package/LoadHook.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/CommonException.h"
#include "package/LoadHookTesting.h"

namespace orv {
namespace {

using testing::TManualLoadHookEnvironment;
using testing::TManualLoadHookScope;

// While idle the hook never sleeps, however long it has been.
TEST(LoadHook, IdleNeverYields) {
  TManualLoadHookScope scope;
  scope.environment.nowMs = 1000;
  for (int i = 0; i < 10; ++i) {
    scope.environment.nowMs += 50;
    EXPECT_TRUE(CallLoadHook(nullptr));
  }
  EXPECT_TRUE(scope.environment.sleeps.empty());
}

// While playing the hook sleeps 1 ms once more than 5 ms passed since the last yield (or since
// the mode changed), and counts from the end of that sleep.
TEST(LoadHook, PlayingYieldsEveryFewMilliseconds) {
  TManualLoadHookScope scope;
  TManualLoadHookEnvironment& environment = scope.environment;
  environment.nowMs = 100;
  SetLoadMode(TLoadMode::Playing);
  struct Step {
    int64_t nowMs;
    bool sleeps;
  };
  // The mode change at 100 counts as a yield. A sleep moves the manual clock on by 1 ms.
  const Step steps[] = {{101, false}, {105, false}, {106, true},  // yield ends at 107
                        {112, false}, {113, true},                // yield ends at 114
                        {114, false}, {200, true}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.nowMs);
    environment.nowMs = step.nowMs;
    const size_t before = environment.sleeps.size();
    EXPECT_TRUE(CallLoadHook(&environment));
    EXPECT_EQ(environment.sleeps.size() - before, step.sleeps ? 1u : 0u);
  }
  for (int32_t ms : environment.sleeps) EXPECT_EQ(ms, 1);

  // Back to idle: no more yields; entering playing again starts counting from the change.
  SetLoadMode(TLoadMode::Idle);
  environment.nowMs = 1000;
  CallLoadHook(nullptr);
  SetLoadMode(TLoadMode::Playing);
  environment.nowMs = 1005;
  const size_t before = environment.sleeps.size();
  CallLoadHook(nullptr);
  EXPECT_EQ(environment.sleeps.size(), before);
}

// Entering playing raises the priority once; leaving it restores it once; idle to idle does
// nothing.
TEST(LoadHook, PriorityFollowsThePlayingMode) {
  TManualLoadHookScope scope;
  SetLoadMode(TLoadMode::Idle);
  SetLoadMode(TLoadMode::Playing);
  SetLoadMode(TLoadMode::Playing);
  SetLoadMode(TLoadMode::Idle);
  SetLoadMode(TLoadMode::Idle);
  EXPECT_EQ(scope.environment.priorities, (std::vector<bool>{true, false}));
  EXPECT_EQ(LoadMode(), TLoadMode::Idle);
}

TEST(LoadHook, UnknownModeIsAProgrammingError) {
  TManualLoadHookScope scope;
  EXPECT_THROW(SetLoadMode(static_cast<TLoadMode>(1)), EAbort);
  EXPECT_EQ(LoadMode(), TLoadMode::Idle);
}

}  // namespace
}  // namespace orv
