#pragma once

#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "foundation/CommonObject.h"
#include "foundation/ThreadPrimitives.h"

namespace orv {

// A subscriber: a function plus the object it belongs to. Two callbacks are the same subscriber
// when both parts match, which is what Unsubscribe looks for.
struct TEventCallback {
  using TFunction = void (*)(void* object, TCommonObject* sender, int32_t code,
                             TCommonObject* data);
  TFunction function = nullptr;
  void* object = nullptr;

  // The callback that calls `object->*Method(sender, code, data)`.
  template <auto Method, class T>
  static TEventCallback Of(T* object) {
    return {[](void* self, TCommonObject* sender, int32_t code, TCommonObject* data) {
              (static_cast<T*>(self)->*Method)(sender, code, data);
            },
            object};
  }
  bool operator==(const TEventCallback&) const = default;
};

// One subscription. Counted, so a notification walk keeps it alive after an Unsubscribe.
class TEventListItem : public TCommonRefObject {
 public:
  ORV_CLASS_NAME(TEventListItem)
  TEventListItem(int32_t code, TEventCallback callback) : m_code(code), m_callback(callback) {}
  int32_t m_code;
  TEventCallback m_callback;
  // Guarded by the owning list's lock.
  bool m_subscribed = true;
  int m_activeCalls = 0;
};

// Subscribers keyed by event code. Callbacks run outside the list's lock, oldest subscription
// first, so a callback may subscribe or unsubscribe. Once Unsubscribe has returned the callback
// is not called again; called from another thread, Unsubscribe also waits for a call of that
// callback already running (a call from inside the callback itself does not wait for itself).
class TEventList : public TCommonObject {
 public:
  ORV_CLASS_NAME(TEventList)
  // `buckets` is clamped to 1..4096.
  explicit TEventList(int buckets = 4096);
  ~TEventList() override;

  // A fresh code (1, 2, 3 ...); callable from any thread.
  virtual int32_t NewEventCode() { return m_codes.Increment(); }
  virtual void Subscribe(int32_t code, TEventCallback callback);
  virtual void Unsubscribe(int32_t code, TEventCallback callback);
  virtual void Notify(TCommonObject* sender, int32_t code, TCommonObject* data);
  void ClearSubscriptions();

  // NewEventCode then Subscribe; returns the code.
  int32_t SubscribeNew(TEventCallback callback);
  void Subscribe(std::initializer_list<int32_t> codes, TEventCallback callback);
  void Unsubscribe(std::initializer_list<int32_t> codes, TEventCallback callback);

  int BucketCount() const { return static_cast<int>(m_buckets.size()); }

 private:
  std::vector<TRef<TEventListItem>>& BucketOf(int32_t code);

  TInterlockedCounter m_codes{0};
  std::mutex m_lock;
  std::condition_variable m_callEnded;
  // Guarded by m_lock. Each bucket lists its subscriptions oldest first.
  std::vector<std::vector<TRef<TEventListItem>>> m_buckets;
};

// An event list that also accepts messages: a post hands the data to the list, a send waits until
// the message was handled and leaves the data with the sender.
class TPostEventList : public TEventList {
 public:
  ORV_CLASS_NAME(TPostEventList)
  using TEventList::TEventList;
  virtual void PostEvent(int32_t code, TObjectPtr<TCommonObject> data) = 0;
  virtual void SendEvent(int32_t code, TCommonObject* data) = 0;
};

}  // namespace orv
