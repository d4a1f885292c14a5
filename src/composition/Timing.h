#pragma once

#include <atomic>

#include "foundation/CommonObject.h"

namespace orv {

// The show's current time, shared by the thread that keeps the clock (it writes) and the threads
// that produce and compose slides (they read).
class TTiming : public TCommonRefObject {
 public:
  ORV_CLASS_NAME(TTiming)
  explicit TTiming(double nowMs = 0) : m_now(nowMs) {}
  double Now() const { return m_now.load(std::memory_order_acquire); }
  void SetNow(double ms) { m_now.store(ms, std::memory_order_release); }

 private:
  std::atomic<double> m_now;
};

}  // namespace orv
