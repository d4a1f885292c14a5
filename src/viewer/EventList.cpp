/*
 * Keeps subscriptions in buckets chosen by event code and runs their callbacks outside the lock.
 * Notify copies the matching items under the lock, then, for each one, checks m_subscribed again
 * and counts an active call before invoking it. Unsubscribe removes the item, clears its flag and
 * waits on m_callEnded until only the calls of its own thread remain. The thread-local t_running
 * stack is what lets a callback unsubscribe itself without waiting on its own call.
 */
#include "viewer/EventList.h"

#include <algorithm>

namespace orv {

namespace {

// Subscriptions whose callback runs on this thread right now (innermost last).
thread_local std::vector<const TEventListItem*> t_running;

}  // namespace

TEventList::TEventList(int buckets)
    : m_buckets(static_cast<size_t>(std::clamp(buckets, 1, 4096))) {}

TEventList::~TEventList() {
  ClearSubscriptions();
}

std::vector<TRef<TEventListItem>>& TEventList::BucketOf(int32_t code) {
  // The code is cast to unsigned first, so a negative code still lands in range: -1 becomes
  // 4294967295, which modulo 4096 gives bucket 4095.
  const uint32_t index = static_cast<uint32_t>(code) % static_cast<uint32_t>(m_buckets.size());
  return m_buckets[index];
}

void TEventList::Subscribe(int32_t code, TEventCallback callback) {
  TRef<TEventListItem> item = MakeRef<TEventListItem>(code, callback);
  std::lock_guard guard(m_lock);
  BucketOf(code).push_back(std::move(item));
}

void TEventList::Unsubscribe(int32_t code, TEventCallback callback) {
  std::unique_lock lock(m_lock);
  auto& bucket = BucketOf(code);
  auto found = std::find_if(bucket.begin(), bucket.end(), [&](const TRef<TEventListItem>& item) {
    return item->m_code == code && item->m_callback == callback;
  });
  if (found == bucket.end()) return;
  TRef<TEventListItem> item = std::move(*found);
  bucket.erase(found);
  item->m_subscribed = false;
  // `own` counts the frames of this thread that are inside this callback, so the wait covers only
  // other threads' calls; without it, a callback that unsubscribes itself would wait forever.
  const int own = static_cast<int>(std::count(t_running.begin(), t_running.end(), item.Get()));
  m_callEnded.wait(lock, [&] { return item->m_activeCalls <= own; });
}

void TEventList::Notify(TCommonObject* sender, int32_t code, TCommonObject* data) {
  std::vector<TRef<TEventListItem>> walk;
  {
    std::lock_guard guard(m_lock);
    // One bucket holds several codes, so items are filtered by code. The copied references keep
    // each item alive if it is unsubscribed during the walk.
    for (const TRef<TEventListItem>& item : BucketOf(code))
      if (item->m_code == code) walk.push_back(item);
  }
  for (const TRef<TEventListItem>& item : walk) {
    {
      std::lock_guard guard(m_lock);
      // An earlier callback in this same walk may have unsubscribed this item, so the flag is read
      // again under the lock.
      if (!item->m_subscribed) continue;
      ++item->m_activeCalls;
    }
    t_running.push_back(item.Get());
    // The destructor pops t_running, drops the count and wakes a waiting Unsubscribe, even when
    // the callback throws.
    struct TCallEnd {
      TEventList& list;
      TEventListItem& item;
      ~TCallEnd() {
        t_running.pop_back();
        std::lock_guard guard(list.m_lock);
        --item.m_activeCalls;
        list.m_callEnded.notify_all();
      }
    } end{*this, *item};
    item->m_callback.function(item->m_callback.object, sender, code, data);
  }
}

void TEventList::ClearSubscriptions() {
  std::vector<std::vector<TRef<TEventListItem>>> old;
  {
    std::lock_guard guard(m_lock);
    for (auto& bucket : m_buckets) {
      for (auto& item : bucket) item->m_subscribed = false;
    }
    old.resize(m_buckets.size());
    // The list keeps the same number of buckets, now empty; the old items are released after the
    // lock is dropped.
    old.swap(m_buckets);
  }
}

int32_t TEventList::SubscribeNew(TEventCallback callback) {
  const int32_t code = NewEventCode();
  Subscribe(code, callback);
  return code;
}

void TEventList::Subscribe(std::initializer_list<int32_t> codes, TEventCallback callback) {
  for (int32_t code : codes) Subscribe(code, callback);
}

void TEventList::Unsubscribe(std::initializer_list<int32_t> codes, TEventCallback callback) {
  for (int32_t code : codes) Unsubscribe(code, callback);
}

}  // namespace orv
