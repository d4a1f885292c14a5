#include "platform/Display.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace orv::platform {

namespace {

struct TVideoState {
  std::once_flag once;
  bool started = false;
  std::string error;
};

TVideoState& Video() {
  static TVideoState state;
  return state;
}

}  // namespace

bool StartVideo(std::string* error) {
  TVideoState& video = Video();
  std::call_once(video.once, [&video] {
    // Without a display SDL falls back to its off-screen driver on its own. That counts as "no
    // display" unless SDL_VIDEODRIVER asked for it by name (tests and off-screen runs do).
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    bool named = requested != nullptr && requested[0] != '\0';
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      video.error = SDL_GetError();
    } else if (SDL_GetNumVideoDisplays() <= 0) {
      video.error = "no video display";
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
    } else if (const char* driver = SDL_GetCurrentVideoDriver();
               !named && driver != nullptr &&
               (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
      video.error = "no display could be opened (check DISPLAY or WAYLAND_DISPLAY)";
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
    } else {
      video.started = true;
    }
    if (!video.started) {
      if (video.error.empty()) video.error = "no video display";
    }
  });
  if (!video.started && error != nullptr) *error = video.error;
  return video.started;
}

void StopVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::optional<int> DisplayBitsPerPixel() {
  if (!StartVideo()) return std::nullopt;
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return std::nullopt;
  // SDL names no pixel format for palette (8-bit) visuals: such a desktop reports 0 bits.
  return static_cast<int>(SDL_BITSPERPIXEL(mode.format));
}

std::vector<TMonitorInfo> Monitors() {
  std::vector<TMonitorInfo> monitors;
  if (!StartVideo()) return monitors;
  int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect bounds{}, usable{};
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    if (SDL_GetDisplayUsableBounds(i, &usable) != 0) usable = bounds;
    TMonitorInfo info;
    info.x = bounds.x;
    info.y = bounds.y;
    info.width = bounds.w;
    info.height = bounds.h;
    info.workX = usable.x;
    info.workY = usable.y;
    info.workWidth = usable.w;
    info.workHeight = usable.h;
    info.primary = i == 0;
    monitors.push_back(info);
  }
  return monitors;
}

}  // namespace orv::platform
