#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

class TCommandsStorage;

// Where the player finds its show, from the command line.
struct TShowPath {
  std::string path;      // absolute, or as given when it names a drive or network share
  bool project = false;  // a project file on disk ("-filename"), else a program or data file
};

// "-filename" (a project file) wins over "-exename" (a program file); without either the show is
// the program's own file. Relative paths are resolved against `programDir`.
TShowPath ShowPathOf(const TCommandsStorage& storage, const std::string& programPath,
                     const std::string& programDir);

// `path` resolved against `programDir` (which ends in "/"): each leading "../" (or "..\") climbs
// one folder; absolute paths, and paths with a drive ("C:") or a network prefix ("\\", "//"), are
// returned unchanged.
std::string ResolveAgainstProgramDir(std::string_view path, std::string_view programDir);

// The slide to start at, 0-based: "-slide N" with N a positive decimal number gives N - 1;
// anything else the first slide.
int32_t StartSlideIndex(const TCommandsStorage& storage);

}  // namespace orv
