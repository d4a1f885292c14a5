/*
 * Tells whether another process holds a per-name exclusive flock on a file in the runtime folder.
 * Open checks the name, opens or creates the file and tries the lock once. OtherInstanceRunning
 * retries only while the lock is not held. The destructor closes the descriptor.
 */
#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Paths.h"

namespace orv::platform {

TInstanceLock::~TInstanceLock() {
  if (m_fd >= 0) close(m_fd);
}

bool TInstanceLock::IsSafeName(const std::string& name) {
  if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c == '/' || c < 0x20 || c == 0x7F) return false;
  return true;
}

bool TInstanceLock::Open(const std::string& name) {
  if (m_fd >= 0 || !IsSafeName(name)) return false;
  m_path = RuntimeDirectory() + name + ".lock";
  m_fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (m_fd < 0) return false;
  TryTake();
  return true;
}

bool TInstanceLock::TryTake() {
  for (;;) {
    if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) return m_held = true;
    // A signal that interrupts flock is retried; EWOULDBLOCK or any other error means not taken.
    if (errno != EINTR) return false;
  }
}

bool TInstanceLock::OtherInstanceRunning() {
  if (m_fd < 0 || m_held) return false;
  return !TryTake();
}

}  // namespace orv::platform
