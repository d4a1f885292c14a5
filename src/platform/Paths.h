#pragma once

#include <string>

namespace orv::platform {

// Full path of the running program (/proc/self/exe); empty when it cannot be read.
std::string ExecutablePath();

// The folder for per-user state: "$XDG_STATE_HOME/orv/" or "~/.local/state/orv/", created (mode
// 0700) when missing. Ends in "/"; empty when no such folder can be had.
std::string EnsureStateDirectory();

// The folder for per-user runtime files such as locks: "$XDG_RUNTIME_DIR/", else the temporary
// folder ("$TMPDIR/" or "/tmp/"). Ends in "/".
std::string RuntimeDirectory();

}  // namespace orv::platform
