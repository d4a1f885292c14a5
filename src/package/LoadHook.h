#pragma once

#include <cstdint>

namespace orv {

// The process-wide load hook: entry streams and picture work call it between pieces of loading,
// and while a show plays it makes the loading threads yield the processor now and then so that
// playback is never starved.
enum class TLoadMode : int {
  Idle = 0,  // nothing plays: the hook does nothing
  Playing =
      2,  // a show plays: the hook sleeps 1 ms when more than 5 ms passed since the last yield
};

// A hook as streams keep it: called with its data after each piece; true means "go on".
using TLoadHookFunction = bool (*)(void* data);

// What the hook needs from the system, replaceable so that its timing can be tested without real
// time. The default uses the monotonic clock, a real sleep and the process priority.
class TLoadHookEnvironment {
 public:
  virtual ~TLoadHookEnvironment() = default;
  // Monotonic milliseconds.
  virtual int64_t NowMs() = 0;
  virtual void SleepMs(int32_t ms) = 0;
  // High priority while a show plays, the previous priority afterwards.
  virtual void SetHighPriority(bool high) = 0;
};

// Installs `environment` (borrowed; null puts the default back). Meant for tests: call it while no
// hook runs.
void SetLoadHookEnvironment(TLoadHookEnvironment* environment);

// Changes the mode (engine thread). Entering Playing raises the process priority, leaving it
// restores the priority; every change notes the current time as the last yield. A value outside
// the two modes is a programming error.
void SetLoadMode(TLoadMode mode);
// The current mode; a plain read from any thread (a stale answer only delays a yield).
TLoadMode LoadMode();

// The hook itself, callable from any thread. `callerData` is ignored. Always answers true (go
// on): loading is slowed down, never stopped.
bool CallLoadHook(void* callerData);

}  // namespace orv
