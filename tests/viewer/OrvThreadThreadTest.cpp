#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "viewer/OrvThread.h"

namespace orv {
namespace {

// A worker that processes its queue each step and can be told to fail.
class TWorker : public TOrvThread {
 public:
  ~TWorker() override { Stop(); }
  std::atomic<int> handled{0};
  std::atomic<int> afterLoops{0};
  std::atomic<bool> failNow{false};

 protected:
  void HandleMessage(TThreadEventList&, int32_t code, bool& isHandled, TCommonObject*) override {
    ++handled;
    if (code == 99) failNow = true;
    isHandled = true;
  }
  void AfterLoop() override {
    ++afterLoops;
    TOrvThread::AfterLoop();
  }
  void Step() override {
    Queue().WaitForMessage(1);
    Queue().ProcessQueue();
    if (failNow) throw EThreadError("worker failed");
  }
};

// A send to a running worker is handled by it; Stop closes the queue, ends the loop, runs
// AfterLoop once and clears Started.
TEST(OrvThreadThread, SendHandledThenStop) {
  TWorker worker;
  ASSERT_TRUE(worker.Start());
  EXPECT_TRUE(worker.Started());
  TCommonObject data;
  worker.Queue().SendEvent(1, &data);
  EXPECT_EQ(worker.handled, 1);
  worker.Stop();
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_TRUE(worker.Queue().IsClosed());
  EXPECT_EQ(worker.afterLoops, 1);
  EXPECT_FALSE(worker.Started());
}

// A worker whose Step raises stops and closes its queue: a sender that comes later (or was
// waiting) returns instead of blocking forever, and nothing more is processed.
TEST(OrvThreadThread, WorkerDyingByExceptionReleasesSenders) {
  TWorker worker;
  ASSERT_TRUE(worker.Start());
  worker.Queue().PostEvent(99, nullptr);
  EXPECT_TRUE(worker.WaitFor(kInfinite));
  EXPECT_TRUE(worker.Queue().IsClosed());
  TCommonObject data;
  worker.Queue().SendEvent(1, &data);  // returns at once
  EXPECT_EQ(worker.handled, 1);
  EXPECT_EQ(worker.afterLoops, 0);
}

// A thread object that was never started is destroyed without waiting.
TEST(OrvThreadThread, NeverStartedDestroysAtOnce) {
  auto worker = std::make_unique<TWorker>();
  EXPECT_FALSE(worker->IsRunning());
  worker.reset();
}

}  // namespace
}  // namespace orv
