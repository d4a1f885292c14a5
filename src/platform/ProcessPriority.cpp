#include "platform/ProcessPriority.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace orv {

namespace {

// The nice value that stands for a high priority class: well above normal (0) but short of the
// real-time range of the scheduler's most favoured values.
constexpr int kHighNice = -10;

std::mutex g_lock;
// Guarded by g_lock.
bool g_raised = false;
std::map<pid_t, int> g_savedNice;
int g_processNice = 0;

std::vector<pid_t> ThreadIds() {
  std::vector<pid_t> ids;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(dir)) {
      char* end = nullptr;
      const long id = std::strtol(entry->d_name, &end, 10);
      if (end != entry->d_name && *end == '\0' && id > 0) ids.push_back(static_cast<pid_t>(id));
    }
    ::closedir(dir);
  }
  if (ids.empty()) ids.push_back(static_cast<pid_t>(::syscall(SYS_gettid)));
  return ids;
}

std::optional<int> NiceOf(pid_t thread) {
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
  if (nice == -1 && errno != 0) return std::nullopt;
  return nice;
}

}  // namespace

void RaiseProcessPriority() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_raised) return;
  g_raised = true;
  g_savedNice.clear();
  g_processNice = NiceOf(static_cast<pid_t>(::syscall(SYS_gettid))).value_or(0);
  for (pid_t thread : ThreadIds()) {
    const std::optional<int> nice = NiceOf(thread);
    if (!nice) continue;  // the thread has ended meanwhile
    g_savedNice[thread] = *nice;
    if (*nice > kHighNice) ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), kHighNice);
  }
}

void RestoreProcessPriority() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_raised) return;
  g_raised = false;
  for (pid_t thread : ThreadIds()) {
    const auto saved = g_savedNice.find(thread);
    if (saved != g_savedNice.end()) {
      ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), saved->second);
    } else if (NiceOf(thread) == kHighNice) {
      // Started while raised: it inherited the raised value from its creator.
      ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), g_processNice);
    }
  }
  g_savedNice.clear();
}

bool ProcessPriorityRaised() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_raised;
}

}  // namespace orv
