#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace orv {

// The one source of time for everything that reads the time or sleeps. Production uses the
// monotonic clock; tests install a TManualClock that they move by hand, so nothing in a test
// depends on how fast the machine is.
class TClock {
 public:
  virtual ~TClock() = default;

  // Milliseconds as a 32-bit counter that wraps around (compare with unsigned differences).
  virtual uint32_t TickCount() = 0;
  // Milliseconds with a fraction; only differences are meaningful.
  virtual double NowMs() = 0;
  // Returns once the clock has moved at least `ms` on.
  virtual void Sleep(uint32_t ms) = 0;
  // Waits on `cv` (with `lock` held on entry and on return) until `ready()` holds or the clock has
  // moved `ms` on; returns ready(). Whoever makes ready() true must notify `cv`.
  virtual bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t ms,
                       const std::function<bool()>& ready) = 0;
};

// Monotonic clock of the process (CLOCK_MONOTONIC).
class TMonotonicClock final : public TClock {
 public:
  uint32_t TickCount() override;
  double NowMs() override;
  void Sleep(uint32_t ms) override;
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t ms,
               const std::function<bool()>& ready) override;
};

// A clock that only moves when told to. In the threaded mode (the default) Sleep and timed waits
// block until another thread has advanced the clock past their deadline (or, for a wait, until it
// is ready). In stepping mode, meant for single-threaded tests, a sleep advances the clock itself
// and a timed wait that is not ready jumps the clock to its deadline.
class TManualClock final : public TClock {
 public:
  explicit TManualClock(double startMs = 0, bool stepping = false);

  uint32_t TickCount() override;
  double NowMs() override;
  void Sleep(uint32_t ms) override;
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t ms,
               const std::function<bool()>& ready) override;

  void Advance(double ms);
  void SetNow(double ms);
  // Number of sleeps and timed waits currently blocked on this clock (lets a test advance only
  // once a thread is waiting).
  int Waiters();

 private:
  std::mutex m_lock;
  std::condition_variable m_moved;
  // Guarded by m_lock.
  double m_now;
  int m_waiters = 0;
  const bool m_stepping;
};

// The clock in use (a TMonotonicClock unless a test installed another).
TClock& Clock();
// Installs `clock` (borrowed; null restores the monotonic clock). Install before starting threads.
void SetClock(TClock* clock);

// Installs a clock for the lifetime of a scope.
class TScopedClock {
 public:
  explicit TScopedClock(TClock& clock) { SetClock(&clock); }
  ~TScopedClock() { SetClock(nullptr); }
  TScopedClock(const TScopedClock&) = delete;
  TScopedClock& operator=(const TScopedClock&) = delete;
};

// A wait of this length means "no limit".
inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

}  // namespace orv
