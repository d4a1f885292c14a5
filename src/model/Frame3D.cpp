/*
 * Vector, matrix and frame arithmetic for placing objects in 3D and for moving between world
 * points and the screen plane z = 0. Every vector result is formed in double and narrowed to float
 * once, through Make3. PlacementMatrix builds an object's scaled axes from a TTurn. TFrame3D::Make
 * stores the inverse determinant that ToLocal relies on, so a frame used with ToLocal must come
 * from Make. ProjectPoint maps world to screen along rays from the eye, and IntersectScreenRay
 * maps a screen point back onto a plane.
 */
#include "model/Frame3D.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orv {

namespace {

TVector3F Make3(double x, double y, double z) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

}  // namespace

TVector3F Add(const TVector3F& a, const TVector3F& b) {
  return Make3(double(a.X) + b.X, double(a.Y) + b.Y, double(a.Z) + b.Z);
}

TVector3F Subtract(const TVector3F& a, const TVector3F& b) {
  return Make3(double(a.X) - b.X, double(a.Y) - b.Y, double(a.Z) - b.Z);
}

TVector3F Scale(const TVector3F& v, double factor) {
  return Make3(v.X * factor, v.Y * factor, v.Z * factor);
}

TVector3F Cross(const TVector3F& a, const TVector3F& b) {
  return Make3(double(a.Y) * b.Z - double(a.Z) * b.Y, double(a.Z) * b.X - double(a.X) * b.Z,
               double(a.X) * b.Y - double(a.Y) * b.X);
}

double Dot(const TVector3F& a, const TVector3F& b) {
  return double(a.X) * b.X + double(a.Y) * b.Y + double(a.Z) * b.Z;
}

double Length(const TVector3F& v) {
  return std::sqrt(Dot(v, v));
}

// Entry (i, j) sums row i of a times column j of b in double. For a row vector, v * (a * b) = (v *
// a) * b, which is why a acts first.
TPlacementMatrix Multiply(const TPlacementMatrix& a, const TPlacementMatrix& b) {
  TPlacementMatrix result;
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) {
      double sum = 0;
      for (size_t k = 0; k < 3; ++k) sum += double(a.Rows[i][k]) * b.Rows[k][j];
      result.Rows[i][j] = static_cast<float>(sum);
    }
  }
  return result;
}

TTurn TTurn::FromAngles(double angleX, double angleY, double angle) {
  TTurn t;
  t.sinX = std::sin(angleX), t.cosX = std::cos(angleX);
  t.sinY = std::sin(angleY), t.cosY = std::cos(angleY);
  t.sinZ = std::sin(angle), t.cosZ = std::cos(angle);
  return t;
}

// With no turn (sines 0, cosines 1) the rows are (kx, 0, 0), (0, ky, 0), (0, 0, ky). A
// screen-plane turn of 90 degrees alone (sinZ 1, cosZ 0) gives (0, kx, 0), (-ky, 0, 0), (0, 0,
// ky).
TPlacementMatrix PlacementMatrix(double kx, double ky, const TTurn& t) {
  const double sx = t.sinX, cx = t.cosX, sy = t.sinY, cy = t.cosY, sz = t.sinZ, cz = t.cosZ;
  TPlacementMatrix m;
  const auto f = [](double v) { return static_cast<float>(v); };
  m.Rows[0] = {f(kx * cy * cz), f(kx * cy * sz), f(kx * sy)};
  m.Rows[1] = {f(ky * (sx * sy * cz - cx * sz)), f(ky * (sx * sy * sz + cx * cz)),
               f(-ky * sx * cy)};
  m.Rows[2] = {f(-ky * (cx * sy * cz + sx * sz)), f(ky * (sx * cz - cx * sy * sz)),
               f(ky * cx * cy)};
  return m;
}

// For a 200 x 100 object in a 400 x 100 parent, PlaceInto gives min(2, 1) = 1 and Cover gives
// max(2, 1) = 2.
double FitFactor(TFitMode mode, double w, double h, double pw, double ph) {
  switch (mode) {
    case TFitMode::PlaceInto:
      if (w == 0 || h == 0) return 0;
      return std::min(pw / w, ph / h);
    case TFitMode::Cover:
      // The reciprocal of the smaller of w / pw and h / ph is the larger of the two ratios; with
      // a zero size on either side that would divide by zero, so nothing is fitted.
      if (w == 0 || h == 0 || pw == 0 || ph == 0) return 0;
      return std::max(pw / w, ph / h);
    case TFitMode::None:
      break;
  }
  return 1;
}

TFrame3D TFrame3D::Make(const TVector3F& origin, const TVector3F& u, const TVector3F& v,
                        const TVector3F& w, bool& invertible) {
  TFrame3D frame{origin, u, v, w, 0};
  // The scalar triple product u . (v x w) is the determinant of the three axes. At or below the
  // threshold, InverseDeterminant keeps the 0 it was built with.
  const double det = Dot(u, Cross(v, w));
  invertible = std::fabs(det) > 1.0 / 3.4e38;
  if (invertible) frame.InverseDeterminant = static_cast<float>(1.0 / det);
  return frame;
}

TVector3F TFrame3D::Map(double x, double y, double z) const {
  return Make3(Origin.X + x * U.X + y * V.X + z * W.X, Origin.Y + x * U.Y + y * V.Y + z * W.Y,
               Origin.Z + x * U.Z + y * V.Z + z * W.Z);
}

TVector3F TFrame3D::ToLocal(const TVector3F& world) const {
  // Solves x*U + y*V + z*W = world - Origin, each unknown as a determinant with its column
  // replaced by the right-hand side.
  const TVector3F d = Subtract(world, Origin);
  const double inv = InverseDeterminant;
  // Example: identity axes, Origin (1, 2, 3) and world (2, 2, 3) give d = (1, 0, 0) and V x W =
  // (1, 0, 0), so x = 1 and y = z = 0.
  return Make3(Dot(d, Cross(V, W)) * inv, Dot(U, Cross(d, W)) * inv, Dot(U, Cross(V, d)) * inv);
}

// Follows the line from the eye through the point to z = 0. Eye (0, 0, -10) and point (5, 0, 10)
// give b = 20 and x = 0 + (-10)(0 - 5) / 20 = 2.5, halfway along.
TPointF ProjectPoint(const TVector3F& point, const TVector3F& eye) {
  double b = double(point.Z) - eye.Z;
  // Any |b| under 1e-6, of either sign, becomes +1e-6.
  if (std::fabs(b) < 1e-6) b = 1e-6;
  return {static_cast<float>(eye.X + eye.Z * (double(eye.X) - point.X) / b),
          static_cast<float>(eye.Y + eye.Z * (double(eye.Y) - point.Y) / b)};
}

std::optional<TVector3F> IntersectScreenRay(double sx, double sy, const TVector3F& eye,
                                            const TVector3F& origin, const TVector3F& normal) {
  // Along the ray a point at depth z lies at (sx + z*ax, sy + z*ay, z).
  const double ax = (sx - eye.X) / -double(eye.Z);
  const double ay = (sy - eye.Y) / -double(eye.Z);
  // Substituting the ray point into normal . (p - origin) = 0 leaves z times this denominator. It
  // is 0 when the ray runs along the plane. It is not finite when eye.Z is 0, because ax and ay
  // are then infinite or NaN.
  const double denominator = normal.Z + normal.X * ax + normal.Y * ay;
  if (denominator == 0 || !std::isfinite(denominator)) return std::nullopt;
  const double z =
      (normal.X * (origin.X - sx) + normal.Y * (origin.Y - sy) + double(normal.Z) * origin.Z) /
      denominator;
  const double x = eye.X + (z - eye.Z) * ax;
  const double y = eye.Y + (z - eye.Z) * ay;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return std::nullopt;
  return Make3(x, y, z);
}

}  // namespace orv
