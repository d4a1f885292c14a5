#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/Clock.h"
#include "foundation/ThreadPrimitives.h"

namespace orv {
namespace {

// The tick counter wraps at 2^32 like the system's millisecond counter, so unsigned differences
// across the wrap stay right.
TEST(ManualClockThread, TickCountWrapsAt32Bits) {
  TManualClock clock(4294967295.5);
  EXPECT_EQ(clock.TickCount(), 0xFFFFFFFFu);
  clock.Advance(2);
  EXPECT_EQ(clock.TickCount(), 1u);
  EXPECT_EQ(clock.TickCount() - 0xFFFFFFFFu, 2u);
}

// In stepping mode a sleep moves the clock itself and a timed wait that never becomes ready jumps
// to its deadline, so single-threaded code that sleeps runs without a second thread.
TEST(ManualClockThread, SteppingModeAdvancesOnSleepAndWait) {
  TManualClock clock(100, /*stepping=*/true);
  TScopedClock use(clock);
  Clock().Sleep(40);
  EXPECT_EQ(clock.NowMs(), 140);
  TEvent event;
  EXPECT_FALSE(event.WaitFor(25));
  EXPECT_EQ(clock.NowMs(), 165);
}

// A sleep on the threaded manual clock returns only after the test moved the clock past its
// deadline, and not before.
TEST(ManualClockThread, SleepReturnsOnceTheClockPassedTheDeadline) {
  TManualClock clock(0);
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    clock.Sleep(50);
    woke = true;
  });
  while (clock.Waiters() == 0) std::this_thread::yield();
  clock.Advance(49);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(woke);
  clock.Advance(1);
  sleeper.join();
  EXPECT_TRUE(woke);
}

// A timed event wait on the manual clock times out when the clock passes the deadline, and
// answers true when the event is set first.
TEST(ManualClockThread, EventWaitTimesOutOnlyByTheClock) {
  TManualClock clock(0);
  TScopedClock use(clock);
  TEvent event;
  std::atomic<int> result{-1};
  std::thread waiter([&] { result = event.WaitFor(100) ? 1 : 0; });
  while (clock.Waiters() == 0) std::this_thread::yield();
  clock.Advance(100);
  waiter.join();
  EXPECT_EQ(result, 0);

  std::thread waiter2([&] { result = event.WaitFor(100) ? 1 : 0; });
  event.SetEvent();
  waiter2.join();
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(event.WaitFor(0));  // manual reset: stays signalled
  event.ResetEvent();
  EXPECT_FALSE(event.WaitFor(0));
}

// The mutex is re-entrant for its owner, refuses another thread until fully released, never
// reports abandonment, and refuses a release by a thread that does not own it.
TEST(MutexThread, OwnershipAndReentry) {
  TMutex mutex;
  bool abandoned = true;
  ASSERT_TRUE(mutex.Acquire(kInfinite, &abandoned));
  EXPECT_FALSE(abandoned);
  ASSERT_TRUE(mutex.Acquire(0));
  bool otherGot = true;
  std::thread other([&] {
    otherGot = mutex.Acquire(0);
    EXPECT_THROW(mutex.Release(), EThreadError);
  });
  other.join();
  EXPECT_FALSE(otherGot);
  mutex.Release();
  mutex.Release();
  std::thread third([&] {
    otherGot = mutex.Acquire(0);
    mutex.Release();
  });
  third.join();
  EXPECT_TRUE(otherGot);
}

// Increment answers the new value and is atomic across threads; it wraps instead of overflowing.
TEST(InterlockedCounterThread, ConcurrentIncrements) {
  TInterlockedCounter counter(0);
  std::thread a([&] {
    for (int i = 0; i < 10000; ++i) counter.Increment();
  });
  for (int i = 0; i < 10000; ++i) counter.Increment();
  a.join();
  EXPECT_EQ(counter.Value(), 20000);
  TInterlockedCounter top(2147483647);
  EXPECT_EQ(top.Increment(), -2147483647 - 1);
}

class TCountingThread : public TThread {
 public:
  ~TCountingThread() override { EndThread(); }
  std::atomic<int> runs{0};
  bool throwOnce = false;

 protected:
  void Execute() override {
    ++runs;
    if (throwOnce) throw EThreadError("boom");
    while (!Terminated()) std::this_thread::yield();
  }
};

// Start refuses while running; Terminate ends the body; the thread can be started again; a body
// that throws ends the thread normally (the report is made, nothing escapes).
TEST(ThreadThread, StartTerminateRestart) {
  TCountingThread thread;
  EXPECT_TRUE(thread.WaitFor(0));  // never started
  EXPECT_FALSE(thread.IsRunning());
  ASSERT_TRUE(thread.Start());
  EXPECT_FALSE(thread.Start());
  EXPECT_TRUE(thread.IsRunning());
  thread.Terminate();
  EXPECT_TRUE(thread.WaitFor(kInfinite));
  EXPECT_FALSE(thread.IsRunning());
  thread.throwOnce = true;
  ASSERT_TRUE(thread.Start());
  EXPECT_TRUE(thread.WaitFor(kInfinite));
  EXPECT_EQ(thread.runs, 2);
}

}  // namespace
}  // namespace orv
