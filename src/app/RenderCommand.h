#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/Geometry.h"

namespace orv {

class TCommandsStorage;

// What "orvplay -render DIR -at T1,T2,..." is asked to draw.
struct TRenderRequest {
  std::string fileName;     // "-filename": a project file on disk; wins over exeName
  std::string exeName;      // "-exename": a program or data file carrying a package
  std::string programPath;  // the running program's path
  std::string outputDir;    // "-render"
  std::string timesText;    // "-at", as given
  std::string sizeText;     // "-size", as given (empty: the show's design size, else 1280x720)
  std::optional<std::uint64_t> seed;
};

TRenderRequest RenderRequestOf(const TCommandsStorage& storage);

// Show times of "-at": whole milliseconds >= 0 separated by commas, in any order; nullopt for
// an empty list or any item that is not such a number.
std::optional<std::vector<int64_t>> ParseRenderTimes(const std::string& text);
// "WxH" with both sides positive; nullopt otherwise. Sides above 16384 are capped to it.
std::optional<TSize> ParseRenderSize(const std::string& text);
// Largest side of a rendered frame.
inline constexpr int32_t kMaxRenderSide = 16384;

// Opens the show and writes DIR/frame-<T>.png for each time, drawn off-screen by the software
// renderer. Returns 0, or 1 after writing the reason to `err`. Needs no display.
// `frameSeen`, when set, also receives each frame (0x00RRGGBB pixels, row by row) before it is
// written.
using TRenderFrameSink =
    std::function<void(int64_t timeMs, TSize size, const std::vector<uint32_t>& pixels)>;
int RunRenderCommand(const TRenderRequest& request, std::ostream& err,
                     const TRenderFrameSink& frameSeen = {});

}  // namespace orv
