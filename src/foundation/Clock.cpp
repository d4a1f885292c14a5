/*
 * Implements the process-wide clock switch and two clocks: a monotonic one built on the steady
 * clock and the platform tick count, and a manual one whose time is a double under m_lock that
 * moves only through Advance, SetNow or a stepping sleep or wait. Clock() loads the installed
 * pointer on every call, so an installed clock takes effect at the next call.
 */
#include "foundation/Clock.h"

#include <atomic>
#include <cmath>
#include <thread>

#include "platform/Clock.h"

namespace orv {

namespace {

TMonotonicClock g_monotonic;
// The release store in SetClock pairs with the acquire load in Clock, so a thread that sees the
// pointer also sees the clock it points to.
std::atomic<TClock*> g_clock{nullptr};

// Real-time slice in which a manual-clock wait on a foreign condition variable looks at the
// clock again; the clock's own notifications cannot reach that variable.
constexpr auto kManualPollSlice = std::chrono::milliseconds(1);

}  // namespace

uint32_t TMonotonicClock::TickCount() {
  // The cast keeps the low 32 bits, so the counter wraps about every 49.7 days.
  return static_cast<uint32_t>(platform::MonotonicMs());
}

double TMonotonicClock::NowMs() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double, std::milli>(since).count();
}

void TMonotonicClock::Sleep(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool TMonotonicClock::WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                              uint32_t ms, const std::function<bool()>& ready) {
  if (ms == kInfinite) {
    cv.wait(lock, ready);
    return true;
  }
  return cv.wait_for(lock, std::chrono::milliseconds(ms), ready);
}

TManualClock::TManualClock(double startMs, bool stepping) : m_now(startMs), m_stepping(stepping) {}

uint32_t TManualClock::TickCount() {
  const double now = NowMs();
  // Whole milliseconds taken modulo 2^32, so the counter wraps like a real tick count.
  const double whole = std::floor(now);
  // Going through int64_t and uint64_t gives the wraparound: 4294967296.5 gives 0, and -1 gives
  // 0xFFFFFFFF.
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(whole)));
}

double TManualClock::NowMs() {
  std::lock_guard guard(m_lock);
  return m_now;
}

void TManualClock::Sleep(uint32_t ms) {
  std::unique_lock lock(m_lock);
  const double deadline = m_now + ms;
  if (m_stepping) {
    m_now = deadline;
    m_moved.notify_all();
    return;
  }
  ++m_waiters;
  // Woken by Advance or SetNow; Waiters() counts this thread until the clock reaches the deadline.
  m_moved.wait(lock, [&] { return m_now >= deadline; });
  --m_waiters;
}

bool TManualClock::WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                           uint32_t ms, const std::function<bool()>& ready) {
  if (ready()) return true;
  if (m_stepping) {
    // Advance takes m_lock while the caller's lock stays held. A kInfinite wait that is not ready
    // returns false without moving the clock.
    if (ms != kInfinite) Advance(ms);
    return ready();
  }
  double deadline = 0;
  {
    std::lock_guard guard(m_lock);
    deadline = m_now + ms;
    ++m_waiters;
  }
  bool result = false;
  for (;;) {
    if (ready()) {
      result = true;
      break;
    }
    if (ms != kInfinite && NowMs() >= deadline) break;
    // Polling is needed because Advance notifies only m_moved; a notify on cv ends the slice
    // early.
    cv.wait_for(lock, kManualPollSlice);
  }
  std::lock_guard guard(m_lock);
  --m_waiters;
  return result;
}

void TManualClock::Advance(double ms) {
  std::lock_guard guard(m_lock);
  m_now += ms;
  m_moved.notify_all();
}

void TManualClock::SetNow(double ms) {
  std::lock_guard guard(m_lock);
  m_now = ms;
  m_moved.notify_all();
}

int TManualClock::Waiters() {
  std::lock_guard guard(m_lock);
  return m_waiters;
}

TClock& Clock() {
  TClock* clock = g_clock.load(std::memory_order_acquire);
  return clock != nullptr ? *clock : g_monotonic;
}

void SetClock(TClock* clock) {
  g_clock.store(clock, std::memory_order_release);
}

}  // namespace orv
