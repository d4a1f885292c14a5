#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "viewer/WinAppEventList.h"

namespace orv {
namespace {

class TValue : public TCommonObject {
 public:
  TValue(int value, std::atomic<int>& destroyed) : m_value(value), m_destroyed(destroyed) {}
  ~TValue() override { ++m_destroyed; }
  int m_value;
  std::atomic<int>& m_destroyed;
};

struct TSink {
  std::vector<int> values;
  void OnEvent(TCommonObject*, int32_t, TCommonObject* data) {
    values.push_back(static_cast<TValue*>(data)->m_value);
  }
};

// Wake-ups may be merged: three posts with one drain deliver all three in order, and a send that
// arrives while posts wait goes first. Posted data is destroyed once, sent data never.
TEST(WinAppEventListThread, DrainDeliversEverythingSendsFirst) {
  std::atomic<int> destroyed{0};
  std::atomic<int> wakeUps{0};
  TEventList subscribers(4096);
  TSink sink;
  subscribers.Subscribe(5, TEventCallback::Of<&TSink::OnEvent>(&sink));
  TWinAppEventList queue(subscribers, [&] { ++wakeUps; });
  for (int i = 1; i <= 3; ++i)
    queue.PostEvent(5, TObjectPtr<TCommonObject>(new TValue(i, destroyed)));
  TValue sent(100, destroyed);
  std::atomic<bool> returned{false};
  std::thread sender([&] {
    queue.SendEvent(5, &sent);
    returned = true;
  });
  while (wakeUps < 4) std::this_thread::yield();
  EXPECT_FALSE(returned);
  EXPECT_EQ(queue.ProcessMessages(), 4);
  sender.join();
  EXPECT_EQ(sink.values, (std::vector<int>{100, 1, 2, 3}));
  EXPECT_EQ(destroyed, 3);
}

// A send from the main thread is delivered at once (waiting there would never end); a closed
// queue destroys posts, releases waiting senders and ignores sends.
TEST(WinAppEventListThread, MainThreadSendAndClose) {
  std::atomic<int> destroyed{0};
  TEventList subscribers(4096);
  TSink sink;
  subscribers.Subscribe(5, TEventCallback::Of<&TSink::OnEvent>(&sink));
  std::atomic<int> wakeUps{0};
  TWinAppEventList queue(subscribers, [&] { ++wakeUps; });
  TValue own(7, destroyed);
  queue.SendEvent(5, &own);
  EXPECT_EQ(sink.values, (std::vector<int>{7}));

  queue.PostEvent(5, TObjectPtr<TCommonObject>(new TValue(8, destroyed)));
  std::thread sender([&] { queue.SendEvent(5, &own); });
  while (wakeUps < 2) std::this_thread::yield();
  queue.Close();
  sender.join();
  EXPECT_EQ(destroyed, 1);
  queue.PostEvent(5, TObjectPtr<TCommonObject>(new TValue(9, destroyed)));
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(queue.ProcessMessages(), 0);
  EXPECT_EQ(sink.values, (std::vector<int>{7}));
}

}  // namespace
}  // namespace orv
