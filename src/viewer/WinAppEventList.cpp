/*
 * Queues messages for the main thread and delivers each one as a Notify of the borrowed subscriber
 * list. Posts are appended at the back. A send from another thread goes to the front and blocks on
 * its item's completion event, while a send from the main thread is delivered inline.
 * ProcessMessages takes one item at a time under the lock and delivers it unlocked, so a handler
 * may queue more. Close empties the queue and signals every pending send.
 */
#include "viewer/WinAppEventList.h"

namespace orv {

// The constructing thread is recorded as the main thread, so the list must be built there.
TWinAppEventList::TWinAppEventList(TEventList& subscribers, TWakeUp wakeUp)
    : m_subscribers(subscribers),
      m_wakeUp(std::move(wakeUp)),
      m_mainThread(std::this_thread::get_id()) {}

TWinAppEventList::~TWinAppEventList() {
  Close();
}

void TWinAppEventList::PostEvent(int32_t code, TObjectPtr<TCommonObject> data) {
  {
    std::lock_guard guard(m_lock);
    if (m_closed.load()) return;  // `data` is destroyed on return
    m_items.push_back(MakeRef<TMessageItem>(code, std::move(data)));
  }
  if (m_wakeUp) m_wakeUp();
}

void TWinAppEventList::SendEvent(int32_t code, TCommonObject* data) {
  TRef<TMessageItem> item = MakeRef<TMessageItem>(code, data);
  if (std::this_thread::get_id() == m_mainThread) {
    if (!m_closed.load()) Deliver(*item);
    return;
  }
  {
    std::lock_guard guard(m_lock);
    if (m_closed.load()) return;
    // Each send goes to the front, so several pending sends are delivered newest first, ahead of
    // all posts.
    m_items.push_front(item);
  }
  // The lock is released before waking and waiting: the main thread needs it to take the item.
  if (m_wakeUp) m_wakeUp();
  item->m_completion->WaitFor(kInfinite);
}

int TWinAppEventList::ProcessMessages() {
  int delivered = 0;
  for (;;) {
    TRef<TMessageItem> item;
    {
      std::lock_guard guard(m_lock);
      // Items queued during delivery are taken in the same call, so the count can exceed what was
      // queued on entry.
      if (m_items.empty()) return delivered;
      item = std::move(m_items.front());
      m_items.pop_front();
    }
    Deliver(*item);
    ++delivered;
  }
}

void TWinAppEventList::Deliver(TMessageItem& item) {
  // The sender is signalled on the way out even if a subscriber throws, so it never stays blocked.
  struct TComplete {
    TMessageItem& item;
    ~TComplete() {
      if (item.m_completion) item.m_completion->SetEvent();
    }
  } complete{item};
  m_subscribers.Notify(this, item.m_code, item.m_data);
}

void TWinAppEventList::Close() {
  std::deque<TRef<TMessageItem>> dropped;
  {
    std::lock_guard guard(m_lock);
    m_closed.store(true);
    dropped.swap(m_items);
  }
  for (TRef<TMessageItem>& item : dropped)
    if (item->m_completion) item->m_completion->SetEvent();
}

}  // namespace orv
