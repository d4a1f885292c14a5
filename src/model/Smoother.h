#pragma once

#include "foundation/CommonObject.h"

namespace orv {

// One eased motion from y0 to y1: the speed rises linearly from 0 during the acceleration phase
// (length ta), stays at its top during the cruise (tc) and falls linearly back to 0 during the
// deceleration (td), so the value is continuous and reaches y1 exactly at the end. Times are
// milliseconds relative to the start of the motion.
class TSmoother : public TCommonObject {
 public:
  ORV_CLASS_NAME(TSmoother)

  void SetupProfile(double y1, double y0, double td, double tc, double ta);
  [[nodiscard]] double EvaluateProfile(double u) const;

  double Y0() const { return m_y0; }
  double Y1() const { return m_y1; }
  double T1() const { return m_t1; }
  double T2() const { return m_t2; }
  double T3() const { return m_t3; }
  // Half the top speed, in value units per millisecond.
  double HalfSpeed() const { return m_m; }

 private:
  double m_y0 = 0;
  double m_y1 = 0;
  double m_t1 = 0;
  double m_t2 = 0;
  double m_t3 = 0;
  double m_m = 0;
  double m_yAtT1 = 0;
  double m_yAtT2 = 0;
  double m_topSpeed = 0;
  double m_deltaAccel = 0;
  double m_deltaDecel = 0;
  double m_invTa = 0;
  double m_invTd = 0;
};

}  // namespace orv
