#include "model/Smoother.h"

namespace orv {

void TSmoother::SetupProfile(double y1, double y0, double td, double tc, double ta) {
  m_y0 = y0;
  m_y1 = y1;
  m_t1 = ta;
  m_t2 = ta + tc;
  m_t3 = ta + tc + td;
  // The distance y1 - y0 is covered at half speed during acceleration and deceleration and at
  // full speed while cruising: distance = m * (ta + 2 tc + td).
  const double weighted = ta + 2 * tc + td;
  m_m = (m_t3 > 0 && weighted != 0) ? (y1 - y0) / weighted : 0;
  m_yAtT1 = y0 + m_m * ta;
  m_yAtT2 = y0 + m_m * (ta + 2 * tc);
  m_topSpeed = 2 * m_m;
  m_deltaAccel = m_m * ta;
  m_deltaDecel = m_m * td;
  m_invTa = ta > 0 ? 1 / ta : 0;
  m_invTd = td > 0 ? 1 / td : 0;
}

double TSmoother::EvaluateProfile(double u) const {
  if (u <= 0) return m_y0;
  if (u < m_t1) {
    const double x = u * m_invTa;
    return m_y0 + m_deltaAccel * x * x;
  }
  if (u <= m_t2) return m_yAtT1 + m_topSpeed * (u - m_t1);
  if (u >= m_t3) return m_y1;
  const double x = 1 - (u - m_t2) * m_invTd;
  return m_yAtT2 + m_deltaDecel * (1 - x * x);
}

}  // namespace orv
