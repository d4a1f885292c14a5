#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "foundation/Clock.h"
#include "foundation/CommonException.h"
#include "foundation/CommonObject.h"

namespace orv {

ORV_EXCEPTION(EThreadError, TCommonException);
ORV_EXCEPTION(EMutexTakeOwnershipError, EThreadError);

// A lock the same thread may enter again.
class TCriticalSection : public TCommonObject {
 public:
  ORV_CLASS_NAME(TCriticalSection)
  void Enter() { m_mutex.lock(); }
  void Leave() { m_mutex.unlock(); }

 private:
  std::recursive_mutex m_mutex;
};

// Manual-reset event, created unsignalled. Timed waits go through the clock seam.
class TEvent : public TCommonObject {
 public:
  ORV_CLASS_NAME(TEvent)
  void SetEvent();
  void ResetEvent();
  // True when the event is (or becomes) signalled within `ms` (kInfinite: no limit).
  bool WaitFor(uint32_t ms = kInfinite);

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_signalled = false;  // Guarded by m_lock.
};

// A mutex that its owning thread may take again (each Acquire needs a Release). A Linux thread
// that ends never leaves a mutex "abandoned", so `abandoned` is always answered false.
class TMutex : public TCommonObject {
 public:
  ORV_CLASS_NAME(TMutex)
  // True when acquired within `ms` (kInfinite: no limit).
  bool Acquire(uint32_t ms = kInfinite, bool* abandoned = nullptr);
  // Releases one acquisition; releasing a mutex the caller does not own raises EThreadError.
  void Release();

 private:
  std::mutex m_lock;
  std::condition_variable m_freed;
  // Guarded by m_lock.
  std::thread::id m_owner;
  int m_depth = 0;
};

// A lock built on TMutex: Enter waits without limit, Leave releases.
class TSafeCriticalSection : public TCommonObject {
 public:
  ORV_CLASS_NAME(TSafeCriticalSection)
  void Enter();
  void Leave() { m_mutex.Release(); }

 private:
  TMutex m_mutex;
};

// 32-bit counter shared between threads; Increment answers the new value (wrapping at 2^32).
class TInterlockedCounter : public TCommonObject {
 public:
  ORV_CLASS_NAME(TInterlockedCounter)
  explicit TInterlockedCounter(int32_t start = 0) : m_value(static_cast<uint32_t>(start)) {}
  int32_t Increment() { return static_cast<int32_t>(m_value.fetch_add(1) + 1u); }
  int32_t Value() const { return static_cast<int32_t>(m_value.load()); }

 private:
  std::atomic<uint32_t> m_value;
};

// A thread object: Start runs Execute on a new thread; Terminate only sets a flag that Execute
// must look at; WaitFor waits for the end. A thread that ended may be started again.
//
// A derived class must end its thread in its own destructor (EndThread), before its members go:
// the base destructor can only wait for a body that no longer touches the derived object.
class TThread : public TCommonObject {
 public:
  ORV_CLASS_NAME(TThread)
  TThread() = default;
  ~TThread() override;

  // True when a new thread was created; false while still running or when creation failed.
  bool Start();
  bool IsRunning() const;
  virtual void Terminate() { m_terminated.store(true); }
  bool Terminated() const { return m_terminated.load(); }
  // True when the thread ended within `ms` or was never started.
  bool WaitFor(uint32_t ms = kInfinite);

 protected:
  // The thread's body.
  virtual void Execute() = 0;
  // Terminate, wait up to 3000 ms, then (logging once) keep waiting without limit: a thread is
  // never ended forcibly. Joins the thread. Safe to call more than once.
  void EndThread();

 private:
  void ThreadProc();

  std::atomic<bool> m_terminated{false};
  mutable std::mutex m_lock;
  std::condition_variable m_ended;
  // Guarded by m_lock.
  bool m_running = false;
  std::thread m_thread;  // Touched only by the thread that starts and ends it.
};

}  // namespace orv
