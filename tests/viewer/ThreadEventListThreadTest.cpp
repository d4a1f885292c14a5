#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "viewer/EventList.h"
#include "viewer/ThreadEventList.h"

namespace orv {
namespace {

// A data object that counts its destructions and carries a number.
class TTracked : public TCommonObject {
 public:
  TTracked(int value, std::atomic<int>& destroyed) : m_value(value), m_destroyed(destroyed) {}
  ~TTracked() override { ++m_destroyed; }
  int m_value;
  std::atomic<int>& m_destroyed;
};

TObjectPtr<TCommonObject> Tracked(int value, std::atomic<int>& destroyed) {
  return TObjectPtr<TCommonObject>(new TTracked(value, destroyed));
}

int ValueOf(TCommonObject* data) {
  return data != nullptr ? static_cast<TTracked*>(data)->m_value : -1;
}

// Records the (code, value) pairs it receives.
struct TRecorder {
  std::vector<std::pair<int32_t, int>> seen;
  void OnEvent(TCommonObject*, int32_t code, TCommonObject* data) {
    seen.emplace_back(code, ValueOf(data));
  }
};

// Ten posts are handled in posting order; a post made while the queue is processed is handled in
// the same ProcessQueue call; each posted object is destroyed exactly once, after delivery.
TEST(ThreadEventListThread, PostsInOrderAndOwned) {
  std::atomic<int> destroyed{0};
  TThreadEventList queue;
  std::vector<int> order;
  queue.SetMessageHandler([&](TThreadEventList& q, int32_t code, bool& handled,
                              TCommonObject* data) {
    order.push_back(ValueOf(data));
    EXPECT_EQ(destroyed, static_cast<int>(order.size()) - 1);  // destroyed after its own delivery
    if (ValueOf(data) == 9) q.PostEvent(code, Tracked(10, destroyed));
    handled = true;
  });
  for (int i = 0; i < 10; ++i) queue.PostEvent(1, Tracked(i, destroyed));
  EXPECT_TRUE(queue.ProcessQueue());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(destroyed, 11);
  EXPECT_FALSE(queue.ProcessQueue());
}

// A handler that throws does not stop the queue and the message still reaches the subscribers;
// a handler that marks the message handled keeps it from them.
TEST(ThreadEventListThread, HandlerFailureFallsThroughToSubscribers) {
  std::atomic<int> destroyed{0};
  TThreadEventList queue;
  TRecorder recorder;
  queue.Subscribe({1, 2}, TEventCallback::Of<&TRecorder::OnEvent>(&recorder));
  queue.SetMessageHandler([](TThreadEventList&, int32_t code, bool& handled, TCommonObject*) {
    if (code == 1) throw std::runtime_error("handler failed");
    handled = true;
  });
  queue.PostEvent(1, Tracked(5, destroyed));
  queue.PostEvent(2, Tracked(6, destroyed));
  queue.ProcessQueue();
  EXPECT_EQ(recorder.seen, (std::vector<std::pair<int32_t, int>>{{1, 5}}));
  EXPECT_EQ(destroyed, 2);
}

// A send is handled by the owner thread while the sender waits; the sent object stays the
// sender's and is never destroyed by the queue.
TEST(ThreadEventListThread, SendWaitsForTheOwnerAndKeepsTheData) {
  std::atomic<int> destroyed{0};
  TThreadEventList queue;
  std::atomic<int> handledValue{-1};
  queue.SetMessageHandler([&](TThreadEventList&, int32_t, bool& handled, TCommonObject* data) {
    handledValue = ValueOf(data);
    handled = true;
  });
  TTracked data(42, destroyed);
  std::atomic<bool> returned{false};
  std::thread sender([&] {
    queue.SendEvent(3, &data);
    returned = true;
  });
  while (!queue.WaitForMessage(kInfinite)) {
  }
  EXPECT_FALSE(returned);
  queue.ProcessQueue();
  sender.join();
  EXPECT_EQ(handledValue, 42);
  EXPECT_EQ(destroyed, 0);
}

// Closing the queue releases a blocked sender without handling its message, destroys queued
// posts, and makes later posts destroy their data at once and later sends return at once.
TEST(ThreadEventListThread, CloseReleasesSendersAndDropsPosts) {
  std::atomic<int> destroyed{0};
  std::atomic<int> handled{0};
  {
    TThreadEventList queue;
    queue.SetMessageHandler([&](TThreadEventList&, int32_t, bool&, TCommonObject*) { ++handled; });
    queue.PostEvent(1, Tracked(1, destroyed));
    TTracked sent(2, destroyed);
    std::thread sender([&] { queue.SendEvent(1, &sent); });
    while (!queue.WaitForMessage(kInfinite)) {
    }
    // Both the post and the send may be queued now; wait until the send is in.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    queue.CloseQueue();
    sender.join();
    EXPECT_EQ(destroyed, 1);  // the post; the sent object is the sender's
    EXPECT_TRUE(queue.IsClosed());
    queue.PostEvent(1, Tracked(3, destroyed));
    EXPECT_EQ(destroyed, 2);
    queue.SendEvent(1, &sent);
    EXPECT_FALSE(queue.ProcessQueue());
  }
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(destroyed, 3);
}

// Subscribers of one code are called oldest first; codes are counted from 1.
TEST(EventListThread, SubscribersInSubscriptionOrder) {
  TEventList list(16);
  std::vector<int> calls;
  struct TTag {
    std::vector<int>* calls;
    int tag;
    void OnEvent(TCommonObject*, int32_t, TCommonObject*) { calls->push_back(tag); }
  } a{&calls, 1}, b{&calls, 2}, c{&calls, 3};
  const int32_t code = list.SubscribeNew(TEventCallback::Of<&TTag::OnEvent>(&a));
  EXPECT_EQ(code, 1);
  list.Subscribe(code, TEventCallback::Of<&TTag::OnEvent>(&b));
  list.Subscribe(code + 16, TEventCallback::Of<&TTag::OnEvent>(&c));  // same bucket, other code
  list.Subscribe(code, TEventCallback::Of<&TTag::OnEvent>(&c));
  list.Notify(nullptr, code, nullptr);
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list.NewEventCode(), 2);
}

// A subscriber that unsubscribes itself (or a later one) during a notification is not called
// again, and the remaining subscribers of that walk are still called.
TEST(EventListThread, UnsubscribeDuringNotify) {
  TEventList list(4);
  std::vector<int> calls;
  struct TSelf {
    TEventList* list;
    std::vector<int>* calls;
    int tag;
    TEventCallback victim;
    void OnEvent(TCommonObject*, int32_t code, TCommonObject*) {
      calls->push_back(tag);
      list->Unsubscribe(code, TEventCallback::Of<&TSelf::OnEvent>(this));
      if (victim.function != nullptr) list->Unsubscribe(code, victim);
    }
  } a{&list, &calls, 1, {}}, b{&list, &calls, 2, {}}, c{&list, &calls, 3, {}};
  a.victim = TEventCallback::Of<&TSelf::OnEvent>(&c);
  list.Subscribe(7, TEventCallback::Of<&TSelf::OnEvent>(&a));
  list.Subscribe(7, TEventCallback::Of<&TSelf::OnEvent>(&b));
  list.Subscribe(7, TEventCallback::Of<&TSelf::OnEvent>(&c));
  list.Notify(nullptr, 7, nullptr);
  list.Notify(nullptr, 7, nullptr);
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

// Unsubscribe from another thread waits for a call of that callback already running, so the
// subscriber may be destroyed as soon as Unsubscribe returned.
TEST(EventListThread, UnsubscribeWaitsForRunningCallback) {
  TEventList list(4);
  struct TSlow {
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    void OnEvent(TCommonObject*, int32_t, TCommonObject*) {
      inside = true;
      while (!release) std::this_thread::yield();
      finished = true;
    }
  } slow;
  const TEventCallback callback = TEventCallback::Of<&TSlow::OnEvent>(&slow);
  list.Subscribe(1, callback);
  std::thread notifier([&] { list.Notify(nullptr, 1, nullptr); });
  while (!slow.inside) std::this_thread::yield();
  std::atomic<bool> unsubscribed{false};
  std::thread remover([&] {
    list.Unsubscribe(1, callback);
    unsubscribed = true;
    EXPECT_TRUE(slow.finished);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(unsubscribed);
  slow.release = true;
  remover.join();
  notifier.join();
}

// Many threads post and send at once while the owner processes: every post is delivered once and
// destroyed once, every send returns after delivery.
TEST(ThreadEventListThread, ConcurrentPostersAndSenders) {
  std::atomic<int> destroyed{0};
  std::atomic<int> delivered{0};
  TThreadEventList queue;
  queue.SetMessageHandler([&](TThreadEventList&, int32_t, bool& handled, TCommonObject*) {
    ++delivered;
    handled = true;
  });
  std::atomic<bool> stop{false};
  std::thread owner([&] {
    while (!stop) {
      queue.WaitForMessage(1);
      queue.ProcessQueue();
    }
    queue.ProcessQueue();
  });
  std::vector<std::thread> clients;
  for (int t = 0; t < 4; ++t) {
    clients.emplace_back([&, t] {
      TTracked sent(t, destroyed);
      for (int i = 0; i < 200; ++i) {
        if (i % 10 == 0)
          queue.SendEvent(2, &sent);
        else
          queue.PostEvent(1, Tracked(i, destroyed));
      }
    });
  }
  for (auto& c : clients) c.join();
  stop = true;
  owner.join();
  EXPECT_EQ(delivered, 800);
  EXPECT_EQ(destroyed, 4 * 180 + 4);
}

}  // namespace
}  // namespace orv
