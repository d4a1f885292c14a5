#pragma once

#include <string>

namespace orv::platform {

// A named lock held by one process at a time: an exclusive flock on "<name>.lock" in the runtime
// folder (RuntimeDirectory()). The file is opened close-on-exec, so programs the process starts
// never inherit the lock. The lock goes with the process, also when it dies.
//
// Open tries to take the lock at once; a process that could not take it is not the holder, and
// OtherInstanceRunning asks again without waiting (taking it when its holder has ended).
class TInstanceLock {
 public:
  TInstanceLock() = default;
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;
  ~TInstanceLock();

  // False when the name is not a plain file name (empty, "." or "..", a "/" or a control
  // character, longer than 200 bytes) or the file cannot be opened.
  bool Open(const std::string& name);
  // True when another process holds the lock. False when this process holds it (now or from
  // before) or when the lock could not be opened.
  bool OtherInstanceRunning();
  bool Held() const { return m_held; }
  const std::string& Path() const { return m_path; }

  static bool IsSafeName(const std::string& name);

 private:
  bool TryTake();

  int m_fd = -1;
  bool m_held = false;
  std::string m_path;
};

}  // namespace orv::platform
