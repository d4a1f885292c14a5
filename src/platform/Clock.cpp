/*
 * Reads the kernel's monotonic and real-time clocks in whole milliseconds. It records both once,
 * as the program's start times, in a function-local static. A namespace-scope reference builds
 * that static during static initialisation.
 */
#include "platform/Clock.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

namespace orv::platform {

namespace {

uint64_t ReadMs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  // Nanoseconds are truncated, not rounded: tv_sec 5 and tv_nsec 123999999 give 5123.
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

struct TStart {
  uint64_t monotonicMs = ReadMs(CLOCK_MONOTONIC);
  int64_t wallMs = static_cast<int64_t>(ReadMs(CLOCK_REALTIME));
};

const TStart& Start() {
  static const TStart start;
  return start;
}

// Takes the start times during static initialisation rather than at first use.
[[maybe_unused]] const TStart& g_startAtLoad = Start();

}  // namespace

uint64_t MonotonicMs() {
  return ReadMs(CLOCK_MONOTONIC);
}

uint64_t ProgramStartMs() {
  return Start().monotonicMs;
}

int64_t ProgramStartWallMs() {
  return Start().wallMs;
}

int64_t WallClockMs() {
  return static_cast<int64_t>(ReadMs(CLOCK_REALTIME));
}

uint32_t CurrentThreadId() {
  return static_cast<uint32_t>(syscall(SYS_gettid));
}

}  // namespace orv::platform
