#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orv::platform {

struct TMonitorInfo {
  int x = 0, y = 0, width = 0, height = 0;                  // monitor rectangle, desktop pixels
  int workX = 0, workY = 0, workWidth = 0, workHeight = 0;  // usable area (without panels)
  bool primary = false;
};

// Starts SDL's video subsystem once per process (later calls return the first result). False
// when no display can be reached; `error` then receives SDL's reason.
bool StartVideo(std::string* error = nullptr);
// Stops SDL (at the end of the process, after every window is gone).
void StopVideo();

// Bits per pixel of the desktop of the first display; empty when video cannot start.
std::optional<int> DisplayBitsPerPixel();

// The monitors in SDL's enumeration order. SDL lists the primary monitor first, so index 0 is
// flagged primary. Empty when video cannot start.
std::vector<TMonitorInfo> Monitors();

}  // namespace orv::platform
