#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/CommandsStorage.h"

namespace orv {

// Process-wide values, set once by InitProcessValues before the entry sequence and kept until
// exit. Read from any thread afterwards.

// Builds the values from the process's arguments: ProgramPath from /proc/self/exe (argv[0] when
// that cannot be read), RawParameters as argv (already split by the system, so a quoted path with
// blanks stays one parameter), CommandLine as the parameters joined by blanks, the switch store,
// and opens the instance lock. Later calls replace the values (tests).
void InitProcessValues(int argc, const char* const* argv);

const std::string& ProgramPath();
// The folder of ProgramPath, ending in "/".
const std::string& ProgramDir();
const std::string& CommandLine();
const std::vector<std::string>& RawParameters();
const TCommandsStorage& CommandsStorage();

// Shortcuts to the process's store.
bool HasSwitch(std::string_view name);
bool GetSwitchValue(std::string_view name, size_t index, std::string& text);
bool HasParameter(std::string_view text);

// The process exit code: 0 unless an action sets it ("closedialog" sets 1).
int ProcessExitCode();
void SetProcessExitCode(int code);

// The instance lock name: "Instance_ID" + the store hashes of the program path, of its folder
// (without the final "/") and of its file name, + the file name. Characters that cannot be part
// of a file name in the lock folder are replaced by "_".
std::string InstanceLockName(const std::string& programPath);
// True when another running process of the same program file holds the instance lock.
bool OtherInstanceRunning();

// ParentWindow: the last raw parameter as a decimal integer when there are at least two
// parameters after the program path, otherwise 0 (0 also for a value that is not a number).
int64_t ParentWindow(const std::vector<std::string>& rawParameters);

}  // namespace orv
