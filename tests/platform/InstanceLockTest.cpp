#include "platform/InstanceLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace orv::platform {
namespace {

std::string UniqueName(const char* what) {
  return std::string("orv-test-") + what + "-" + std::to_string(getpid());
}

// Runs `body` in a child process and returns its exit status.
template <class F>
int InChild(F body) {
  pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two real processes: the first that opens holds the lock; the second sees it running until the
// first has ended, and then takes the lock itself.
TEST(InstanceLock, SecondProcessSeesTheFirst) {
  std::string name = UniqueName("two");
  int toParent[2], toChild[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(toChild), 0);
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    TInstanceLock lock;
    char c = lock.Open(name) && lock.Held() && !lock.OtherInstanceRunning() ? 'y' : 'n';
    if (write(toParent[1], &c, 1) != 1) _exit(3);
    if (read(toChild[0], &c, 1) != 1) _exit(4);  // hold until told to end
    _exit(0);
  }
  char answer = 0;
  ASSERT_EQ(read(toParent[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'y');

  TInstanceLock lock;
  ASSERT_TRUE(lock.Open(name));
  EXPECT_FALSE(lock.Held());
  EXPECT_TRUE(lock.OtherInstanceRunning());
  EXPECT_TRUE(lock.OtherInstanceRunning());

  char go = 'x';
  ASSERT_EQ(write(toChild[1], &go, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_FALSE(lock.OtherInstanceRunning());
  EXPECT_TRUE(lock.Held());
  unlink(lock.Path().c_str());
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

// A program started by the holder does not inherit the lock: once the holder ends, the lock is
// free although its child still runs.
TEST(InstanceLock, ChildProgramsDoNotInheritTheLock) {
  std::string name = UniqueName("exec");
  int sleeperPipe[2];
  ASSERT_EQ(pipe(sleeperPipe), 0);
  int status = InChild([&] {
    TInstanceLock lock;
    if (!lock.Open(name) || !lock.Held()) return 1;
    pid_t sleeper = 0;
    char arg0[] = "sleep", arg1[] = "30";
    char* argv[] = {arg0, arg1, nullptr};
    if (posix_spawnp(&sleeper, "sleep", nullptr, nullptr, argv, environ) != 0) return 2;
    if (write(sleeperPipe[1], &sleeper, sizeof sleeper) != sizeof sleeper) return 3;
    return 0;
  });
  ASSERT_EQ(status, 0);
  pid_t sleeper = 0;
  ASSERT_EQ(read(sleeperPipe[0], &sleeper, sizeof sleeper), static_cast<ssize_t>(sizeof sleeper));
  ASSERT_EQ(kill(sleeper, 0), 0) << "the started program should still run";

  TInstanceLock lock;
  ASSERT_TRUE(lock.Open(name));
  EXPECT_TRUE(lock.Held());
  EXPECT_FALSE(lock.OtherInstanceRunning());
  kill(sleeper, SIGKILL);
  unlink(lock.Path().c_str());
  close(sleeperPipe[0]);
  close(sleeperPipe[1]);
}

// Lock names never reach outside the lock folder.
TEST(InstanceLock, UnsafeNamesAreRefused) {
  const char* bad[] = {"", ".", "..", "../escape", "a/b", "tab\there", "/abs"};
  for (const char* name : bad) {
    SCOPED_TRACE(name);
    TInstanceLock lock;
    EXPECT_FALSE(lock.Open(name));
    EXPECT_FALSE(lock.OtherInstanceRunning());
  }
  EXPECT_FALSE(TInstanceLock::IsSafeName(std::string(201, 'a')));
  EXPECT_TRUE(TInstanceLock::IsSafeName("Instance_ID123orvplay"));
}

// The lock file lives in $XDG_RUNTIME_DIR when it is set.
TEST(InstanceLock, LivesInRuntimeFolder) {
  char pattern[] = "/tmp/orv-runtime-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  std::string savedValue = saved != nullptr ? saved : "";
  setenv("XDG_RUNTIME_DIR", pattern, 1);
  {
    TInstanceLock lock;
    ASSERT_TRUE(lock.Open("orv-test-folder"));
    EXPECT_EQ(lock.Path(), std::string(pattern) + "/orv-test-folder.lock");
    unlink(lock.Path().c_str());
  }
  if (saved != nullptr)
    setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
  rmdir(pattern);
}

}  // namespace
}  // namespace orv::platform
