#pragma once

#include <cstdint>

namespace orv::platform {

// Monotonic milliseconds (CLOCK_MONOTONIC); never goes back, unaffected by clock changes.
uint64_t MonotonicMs();
// MonotonicMs() and the wall clock (ms since the epoch) taken when the program started (at static
// initialisation of this module).
uint64_t ProgramStartMs();
int64_t ProgramStartWallMs();
// Wall-clock milliseconds since the epoch.
int64_t WallClockMs();

// The kernel's identifier of the calling thread.
uint32_t CurrentThreadId();

}  // namespace orv::platform
