/*
 * Lazily registers one SDL user event type and builds a closure that pushes it.
 */
#include "platform/MainWakeup.h"

#include <SDL.h>

namespace orv::platform {

uint32_t MainWakeupEventType() {
  static const uint32_t type = SDL_RegisterEvents(1);
  return type;
}

std::function<void()> MakeMainWakeup() {
  const uint32_t type = MainWakeupEventType();
  return [type] {
    // SDL_RegisterEvents returns (Uint32)-1 when no event types are left.
    if (type == static_cast<uint32_t>(-1)) return;
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
  };
}

}  // namespace orv::platform
