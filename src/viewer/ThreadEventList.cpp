#include "viewer/ThreadEventList.h"

namespace orv {

TThreadEventList::~TThreadEventList() {
  CloseQueue();
}

void TThreadEventList::PostEvent(int32_t code, TObjectPtr<TCommonObject> data) {
  if (m_closed.load()) return;  // `data` is destroyed on return
  TRef<TMessageItem> item = MakeRef<TMessageItem>(code, std::move(data));
  std::lock_guard guard(m_lock);
  if (m_closed.load()) return;
  m_queue.push_back(std::move(item));
  WakeUp(false);
  m_arrived.notify_all();
}

void TThreadEventList::SendEvent(int32_t code, TCommonObject* data) {
  if (m_closed.load()) return;
  TRef<TMessageItem> item = MakeRef<TMessageItem>(code, data);
  {
    std::lock_guard guard(m_lock);
    if (m_closed.load()) return;
    m_queue.push_back(item);
    WakeUp(true);
    m_arrived.notify_all();
  }
  // The item (and its event) is ours too: waiting on it is safe even if the queue goes away.
  item->m_completion->WaitFor(kInfinite);
}

bool TThreadEventList::ProcessQueue() {
  bool found = false;
  for (;;) {
    TRef<TMessageItem> item;
    {
      std::lock_guard guard(m_lock);
      if (m_queue.empty()) return found;
      item = std::move(m_queue.front());
      m_queue.pop_front();
    }
    found = true;
    Dispatch(*item);
    if (item->m_completion) item->m_completion->SetEvent();
  }
}

void TThreadEventList::Dispatch(TMessageItem& item) {
  bool handled = false;
  if (m_handler) {
    try {
      m_handler(*this, item.m_code, handled, item.m_data);
    } catch (...) {
      // A failing handler does not stop the queue; the subscribers still see the message.
    }
  }
  if (!handled) Notify(this, item.m_code, item.m_data);
}

void TThreadEventList::CloseQueue() {
  std::deque<TRef<TMessageItem>> dropped;
  {
    std::lock_guard guard(m_lock);
    m_closed.store(true);
    dropped.swap(m_queue);
    m_arrived.notify_all();
  }
  for (TRef<TMessageItem>& item : dropped)
    if (item->m_completion) item->m_completion->SetEvent();
  // `dropped` releases the items here, destroying posted data.
}

bool TThreadEventList::WaitForMessage(uint32_t ms) {
  std::unique_lock lock(m_lock);
  Clock().WaitFor(lock, m_arrived, ms, [this] { return !m_queue.empty() || m_closed.load(); });
  return !m_queue.empty();
}

}  // namespace orv
