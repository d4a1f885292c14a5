#include "platform/ProcessPriority.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace orv {
namespace {

int OwnNice() {
  errno = 0;
  return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
}

// Going back to normal gives each thread the value it had before, not a fixed 0; raising is best
// effort (without the right to raise priority nothing changes and nothing fails).
TEST(ProcessPriority, RestoreGivesBackThePreviousValue) {
  std::thread worker([] {
    // A nice value above 0 is always allowed, and it is the value that must come back.
    ASSERT_EQ(::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 3), 0);
    RaiseProcessPriority();
    EXPECT_TRUE(ProcessPriorityRaised());
    const int raised = OwnNice();
    EXPECT_TRUE(raised == -10 || raised == 3) << raised;
    RaiseProcessPriority();  // a second raise changes nothing
    EXPECT_EQ(OwnNice(), raised);
    RestoreProcessPriority();
    EXPECT_FALSE(ProcessPriorityRaised());
    EXPECT_EQ(OwnNice(), 3);
    RestoreProcessPriority();  // not raised: nothing to do
    EXPECT_EQ(OwnNice(), 3);
  });
  worker.join();
}

}  // namespace
}  // namespace orv
