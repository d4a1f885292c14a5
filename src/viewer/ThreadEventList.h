#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "viewer/EventList.h"

namespace orv {

class TThreadEventList;

// One queued message. A posted item owns its data; a sent item only borrows the sender's and
// carries the event the sender waits on. The sender holds its own reference, so the event
// outlives the queue.
class TMessageItem : public TCommonRefObject {
 public:
  ORV_CLASS_NAME(TMessageItem)
  TMessageItem(int32_t code, TObjectPtr<TCommonObject> owned)
      : m_code(code), m_owned(std::move(owned)), m_data(m_owned.get()) {}
  TMessageItem(int32_t code, TCommonObject* borrowed)
      : m_code(code), m_data(borrowed), m_completion(std::make_unique<TEvent>()) {}

  int32_t m_code;
  TObjectPtr<TCommonObject> m_owned;
  TCommonObject* m_data;
  std::unique_ptr<TEvent> m_completion;  // present only for a send
};

// The queue of a worker thread. Any thread posts or sends; the owning thread calls ProcessQueue.
// The queue's lock is never held while a message is dispatched or while a sender waits.
class TThreadEventList : public TPostEventList {
 public:
  ORV_CLASS_NAME(TThreadEventList)
  // (queue, code, handled, data): set `handled` to keep the message from the subscribers.
  using TMessageHandler = std::function<void(TThreadEventList& queue, int32_t code, bool& handled,
                                             TCommonObject* data)>;

  TThreadEventList() : TPostEventList(4096) {}
  ~TThreadEventList() override;

  // Takes `data`; a closed queue destroys it at once.
  void PostEvent(int32_t code, TObjectPtr<TCommonObject> data) override;
  // Waits until the owner has dispatched the message or the queue closed; `data` stays the
  // caller's. A closed queue returns at once.
  void SendEvent(int32_t code, TCommonObject* data) override;
  // Dispatches every queued message, including those queued meanwhile, first in first out.
  // Answers whether any message was found.
  bool ProcessQueue();
  // Releases every waiting sender, destroys the posted data and refuses all later messages.
  void CloseQueue();
  bool IsClosed() const { return m_closed.load(); }
  // Waits up to `ms` until a message is queued or the queue closed; true when one is there.
  bool WaitForMessage(uint32_t ms);

  // Set before the owner starts processing.
  void SetMessageHandler(TMessageHandler handler) { m_handler = std::move(handler); }

 protected:
  // Called under the queue's lock after each insertion (send = false for a post).
  virtual void WakeUp(bool send) { (void)send; }

 private:
  void Dispatch(TMessageItem& item);

  TMessageHandler m_handler;
  std::atomic<bool> m_closed{false};
  std::mutex m_lock;
  std::condition_variable m_arrived;
  std::deque<TRef<TMessageItem>> m_queue;  // Guarded by m_lock.
};

}  // namespace orv
