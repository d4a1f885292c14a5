/*
 * Works out per-user folders from the XDG environment variables with fallbacks, and the program's
 * own path from /proc. For the state folder, XDG_STATE_HOME falls back to HOME and then to the
 * password-database home. That folder is then created one component at a time. The runtime folder
 * is only computed, never created.
 */
#include "platform/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace orv::platform {

namespace {

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// An environment folder counts only when it is absolute, as the XDG rules require.
std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

bool MakeFolders(const std::string& path) {
  // Creates each missing component of an absolute path.
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    // For "/home/u/x" this makes "/home", "/home/u" and "/home/u/x" in turn; a component that
    // already exists (EEXIST) is passed over.
    if (pos != path.size() && path[pos] != '/') continue;
    std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat info {};
  // A component that exists as a plain file also yields EEXIST, so the final stat confirms a
  // folder.
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink neither terminates the string nor reports truncation. A result that fills the whole
    // buffer may be cut, so the buffer doubles and is read again.
    if (static_cast<size_t>(n) < buffer.size())
      return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

std::string EnsureStateDirectory() {
  std::string base = AbsoluteEnv("XDG_STATE_HOME");
  if (base.empty()) {
    std::string home = AbsoluteEnv("HOME");
    if (home.empty()) {
      const passwd* entry = getpwuid(getuid());
      if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/') return {};
      home = entry->pw_dir;
    }
    base = WithSlash(home) + ".local/state";
  }
  std::string folder = WithSlash(base) + "orv";
  if (!MakeFolders(folder)) return {};
  return folder + "/";
}

std::string RuntimeDirectory() {
  std::string folder = AbsoluteEnv("XDG_RUNTIME_DIR");
  if (folder.empty()) folder = AbsoluteEnv("TMPDIR");
  if (folder.empty()) folder = "/tmp";
  return WithSlash(folder);
}

}  // namespace orv::platform
