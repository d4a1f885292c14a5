#pragma once

#include <cstdint>
#include <functional>

namespace orv::platform {

// The wake-up of the main thread's queue: pushes one registered SDL user event, on which the
// main loop drains the queue. Callable from any thread; an event that cannot be pushed (queue
// full, SDL not started) is dropped, which loses nothing because every wake-up drains everything.
std::function<void()> MakeMainWakeup();
// The SDL event type the wake-up pushes (registered on first use).
uint32_t MainWakeupEventType();

}  // namespace orv::platform
