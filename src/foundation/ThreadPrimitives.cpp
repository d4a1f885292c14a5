/*
 * Implements an event, a recursive mutex with a timed acquire, and a thread wrapper, all on
 * std::mutex and condition variables with timed waits through Clock().WaitFor. TThread guards
 * m_running with m_lock: Start sets it before the thread exists, ThreadProc clears it and notifies
 * once Execute returns or throws, and WaitFor and EndThread wait for it to clear before joining.
 */
#include "foundation/ThreadPrimitives.h"

#include "foundation/ErrorTrace.h"
#include "foundation/Log.h"

namespace orv {

void TEvent::SetEvent() {
  std::lock_guard guard(m_lock);
  m_signalled = true;
  // The event stays signalled, releasing every waiter, until ResetEvent clears it.
  m_changed.notify_all();
}

void TEvent::ResetEvent() {
  std::lock_guard guard(m_lock);
  m_signalled = false;
}

bool TEvent::WaitFor(uint32_t ms) {
  std::unique_lock lock(m_lock);
  // The predicate is checked first, so an already signalled event returns true without waiting.
  return Clock().WaitFor(lock, m_changed, ms, [this] { return m_signalled; });
}

bool TMutex::Acquire(uint32_t ms, bool* abandoned) {
  if (abandoned != nullptr) *abandoned = false;
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock lock(m_lock);
  if (m_depth > 0 && m_owner == self) {
    // Re-entry by the owner only deepens the count; each Acquire needs its own Release.
    ++m_depth;
    return true;
  }
  // On timeout the mutex is left as it was and the caller does not own it.
  if (!Clock().WaitFor(lock, m_freed, ms, [this] { return m_depth == 0; })) return false;
  m_owner = self;
  m_depth = 1;
  return true;
}

void TMutex::Release() {
  std::lock_guard guard(m_lock);
  if (m_depth == 0 || m_owner != std::this_thread::get_id())
    throw EThreadError("TMutex.Release by a thread that does not own the mutex");
  if (--m_depth == 0) {
    m_owner = std::thread::id();
    // One waiter is woken, since only one can take the freed mutex.
    m_freed.notify_one();
  }
}

void TSafeCriticalSection::Enter() {
  if (!m_mutex.Acquire(kInfinite)) OrvAssert(false, "Error: TSafeCriticalSection.Enter");
}

TThread::~TThread() {
  // A derived class has ended its thread already; this covers a TThread that was never started
  // or whose derived destructor did not wait.
  m_terminated.store(true);
  EndThread();
}

bool TThread::Start() {
  std::lock_guard guard(m_lock);
  if (m_running) return false;
  // A finished run's std::thread must be joined before it is replaced; assigning to a joinable
  // std::thread terminates the program.
  if (m_thread.joinable()) m_thread.join();  // the previous run has ended
  m_terminated.store(false);
  // Set before the thread starts, so IsRunning and WaitFor see a run in progress at once.
  m_running = true;
  try {
    m_thread = std::thread(&TThread::ThreadProc, this);
  } catch (const std::system_error&) {
    m_running = false;
    return false;
  }
  return true;
}

bool TThread::IsRunning() const {
  std::lock_guard guard(m_lock);
  return m_running;
}

bool TThread::WaitFor(uint32_t ms) {
  std::unique_lock lock(m_lock);
  return Clock().WaitFor(lock, m_ended, ms, [this] { return !m_running; });
}

void TThread::EndThread() {
  Terminate();
  // Waits 3000 ms, logs the class name, then waits without limit.
  if (!WaitFor(3000)) {
    GlobalLog().WriteLine("Thread " + ClassName() + " did not end within 3000 ms; still waiting");
    WaitFor(kInfinite);
  }
  std::lock_guard guard(m_lock);
  if (m_thread.joinable()) m_thread.join();
}

void TThread::ThreadProc() {
  try {
    Execute();
  } catch (const std::exception& e) {
    ErrorTrace("Thread Exception at: 00000000");
    ReportException(e);
  } catch (...) {
    ErrorTrace("Thread Exception at: 00000000");
    ReportNonException();
  }
  // Exceptions from Execute are reported and never escape, so this point is always reached and
  // waiters are released.
  std::lock_guard guard(m_lock);
  m_running = false;
  m_ended.notify_all();
}

}  // namespace orv
