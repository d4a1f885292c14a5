/*
 * Holds the process-wide values in one function-local static. InitProcessValues builds them from
 * argv, and the accessors read them. The switch accessors fall back to an empty store when
 * initialisation never ran. The exit code is an atomic so any thread can set or read it.
 * InstanceLockName derives the lock name from the program path, and the lock opened at
 * initialisation answers OtherInstanceRunning.
 */
#include "app/ProcessValues.h"

#include <atomic>
#include <memory>

#include "platform/InstanceLock.h"
#include "platform/Paths.h"

namespace orv {

namespace {

struct TProcessValues {
  std::string programPath;
  std::string programDir;
  std::string commandLine;
  std::unique_ptr<TCommandsStorage> storage;
  std::unique_ptr<platform::TInstanceLock> instanceLock;
};

// A function-local static is built on first use, and its construction is thread-safe by the
// language rules.
TProcessValues& Values() {
  static TProcessValues values;
  return values;
}

std::atomic<int> g_exitCode{0};

}  // namespace

void InitProcessValues(int argc, const char* const* argv) {
  TProcessValues& values = Values();
  std::vector<std::string> raw;
  // Null argv entries become empty strings, so indices still match argv.
  for (int i = 0; i < argc; ++i) raw.emplace_back(argv[i] != nullptr ? argv[i] : "");
  values.programPath = platform::ExecutablePath();
  if (values.programPath.empty() && !raw.empty()) values.programPath = raw.front();
  // The store's value 0 of the empty switch is the program path, as the system names it.
  if (raw.empty())
    raw.push_back(values.programPath);
  else
    raw.front() = values.programPath;
  // "/usr/bin/orv" gives "/usr/bin/"; a path without "/" gives "./".
  size_t slash = values.programPath.rfind('/');
  values.programDir =
      slash == std::string::npos ? std::string("./") : values.programPath.substr(0, slash + 1);
  values.commandLine.clear();
  // Parameters are joined with single blanks and no quoting, so a parameter containing blanks
  // cannot be told apart in CommandLine.
  for (size_t i = 0; i < raw.size(); ++i) {
    if (i > 0) values.commandLine += ' ';
    values.commandLine += raw[i];
  }
  values.storage = std::make_unique<TCommandsStorage>(raw);
  // A later call replaces the previous lock object before the new one is opened.
  values.instanceLock = std::make_unique<platform::TInstanceLock>();
  values.instanceLock->Open(InstanceLockName(values.programPath));
}

const std::string& ProgramPath() {
  return Values().programPath;
}

const std::string& ProgramDir() {
  return Values().programDir;
}

const std::string& CommandLine() {
  return Values().commandLine;
}

const TCommandsStorage& CommandsStorage() {
  TProcessValues& values = Values();
  if (!values.storage) {
    // Reached only by code that runs without the entry (tools, tests): an empty command line.
    static const TCommandsStorage empty(std::span<const std::string>{});
    return empty;
  }
  return *values.storage;
}

const std::vector<std::string>& RawParameters() {
  return CommandsStorage().RawParameters();
}

bool HasSwitch(std::string_view name) {
  return CommandsStorage().HasSwitch(name);
}

bool GetSwitchValue(std::string_view name, size_t index, std::string& text) {
  return CommandsStorage().GetSwitchValue(name, index, text);
}

bool HasParameter(std::string_view text) {
  return CommandsStorage().HasParameter(text);
}

int ProcessExitCode() {
  // Acquire pairs with the release in SetProcessExitCode, so a reader sees the code together with
  // what was written before it was set.
  return g_exitCode.load(std::memory_order_acquire);
}

void SetProcessExitCode(int code) {
  g_exitCode.store(code, std::memory_order_release);
}

std::string InstanceLockName(const std::string& programPath) {
  size_t slash = programPath.rfind('/');
  // "/opt/a/play" gives folder "/opt/a" and file name "play". The name becomes "Instance_ID", then
  // the three decimal hashes with no separator, then "play".
  std::string folder = slash == std::string::npos ? std::string() : programPath.substr(0, slash);
  std::string fileName = slash == std::string::npos ? programPath : programPath.substr(slash + 1);
  std::string name = "Instance_ID" + std::to_string(CommandsHash(programPath)) +
                     std::to_string(CommandsHash(folder)) + std::to_string(CommandsHash(fileName));
  // The file name part never leaves the lock folder: no "/", no control characters, bounded.
  for (unsigned char c : fileName) {
    // The length is tested before each append, so the name never passes 200 characters; only the
    // file-name part can be cut short.
    if (name.size() >= 200) break;
    name += (c == '/' || c < 0x20 || c == 0x7F) ? '_' : static_cast<char>(c);
  }
  return name;
}

bool OtherInstanceRunning() {
  TProcessValues& values = Values();
  // False when InitProcessValues never ran, since no lock exists then.
  return values.instanceLock && values.instanceLock->OtherInstanceRunning();
}

int64_t ParentWindow(const std::vector<std::string>& rawParameters) {
  // At least three entries are needed: the program path plus two parameters. The value goes
  // through ValueAsInteger, so it stays within the 32-bit range.
  if (rawParameters.size() < 3) return 0;
  return ValueAsInteger(rawParameters.back(), 0);
}

}  // namespace orv
