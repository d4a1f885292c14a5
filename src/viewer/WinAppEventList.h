#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "viewer/EventList.h"
#include "viewer/ThreadEventList.h"

namespace orv {

// The main thread's queue. Any thread posts or sends; the main thread's event loop is woken by a
// hook (the platform layer pushes a window-system user event) and then calls ProcessMessages,
// which drains everything queued, so wake-ups that are merged or lost on the way lose no item.
// Posts keep their order; a send goes to the front. Delivery is a Notify of `subscribers` with
// this queue as the sender.
class TWinAppEventList : public TPostEventList {
 public:
  ORV_CLASS_NAME(TWinAppEventList)
  using TWakeUp = std::function<void()>;

  // `subscribers` (borrowed) receives the messages; the calling thread is the main thread.
  TWinAppEventList(TEventList& subscribers, TWakeUp wakeUp);
  ~TWinAppEventList() override;

  void PostEvent(int32_t code, TObjectPtr<TCommonObject> data) override;
  // From another thread: waits until the main thread handled it (or the queue closed). From the
  // main thread itself: delivered at once, since waiting there could never end.
  void SendEvent(int32_t code, TCommonObject* data) override;
  // Main thread: delivers every queued message. Answers how many were delivered.
  int ProcessMessages();
  // Refuses later messages and releases every waiting sender; queued posts are destroyed.
  void Close();
  bool IsClosed() const { return m_closed.load(); }

 private:
  void Deliver(TMessageItem& item);

  TEventList& m_subscribers;
  TWakeUp m_wakeUp;
  const std::thread::id m_mainThread;
  std::atomic<bool> m_closed{false};
  std::mutex m_lock;
  std::deque<TRef<TMessageItem>> m_items;  // Guarded by m_lock.
};

}  // namespace orv
