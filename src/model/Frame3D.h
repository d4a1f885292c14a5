#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "render/DrawTypes.h"

namespace orv {

// Small vector helpers over the drawers' three-float vector. Products are formed in double and
// stored back as float.
TVector3F Add(const TVector3F& a, const TVector3F& b);
TVector3F Subtract(const TVector3F& a, const TVector3F& b);
TVector3F Scale(const TVector3F& v, double factor);
TVector3F Cross(const TVector3F& a, const TVector3F& b);
double Dot(const TVector3F& a, const TVector3F& b);
double Length(const TVector3F& v);

// A 3 x 3 placement matrix, row-major: row i is the image of the local unit vector i (x, y, z),
// and a row vector v maps to v * M.
struct TPlacementMatrix {
  std::array<std::array<float, 3>, 3> Rows{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

  TVector3F Row(int index) const {
    const auto& r = Rows[static_cast<size_t>(index)];
    return {r[0], r[1], r[2]};
  }
  friend bool operator==(const TPlacementMatrix&, const TPlacementMatrix&) = default;
};

// a * b (apply a, then b, to row vectors).
TPlacementMatrix Multiply(const TPlacementMatrix& a, const TPlacementMatrix& b);

// The sines and cosines of the three turns of an object: about x, about y and in the screen plane.
struct TTurn {
  double sinX = 0, cosX = 1;
  double sinY = 0, cosY = 1;
  double sinZ = 0, cosZ = 1;

  static TTurn FromAngles(double angleX, double angleY, double angle);
};

// The placement of an object in its parent: turned by the three angles, the local x row scaled by
// kx and the y and z rows by ky (the depth axis shares the vertical scale, so a turned object
// keeps its proportions). M * M^T = diag(kx^2, ky^2, ky^2) and det M = kx * ky^2.
TPlacementMatrix PlacementMatrix(double kx, double ky, const TTurn& turn);

// How an object's own size is fitted into its parent's.
enum class TFitMode : std::uint8_t { None = 0, PlaceInto = 1, Cover = 2 };

// The fit factor of an object of w x h in a parent of pw x ph: PlaceInto the smaller ratio, Cover
// the larger, None 1. Any zero size gives 0 for PlaceInto and Cover: there is nothing to fit.
double FitFactor(TFitMode mode, double w, double h, double pw, double ph);

// An affine frame: a local point (x, y, z) lies at Origin + x*U + y*V + z*W.
struct TFrame3D {
  TVector3F Origin;
  TVector3F U{1, 0, 0};
  TVector3F V{0, 1, 0};
  TVector3F W{0, 0, 1};
  // 1 / det(U, V, W) when the frame is invertible, else 0.
  float InverseDeterminant = 1;

  // Builds the frame and its inverse determinant; the result says whether it is invertible
  // (|det| above the reciprocal of the largest float, so that 1 / det stays finite).
  static TFrame3D Make(const TVector3F& origin, const TVector3F& u, const TVector3F& v,
                       const TVector3F& w, bool& invertible);

  TVector3F Map(double x, double y, double z = 0) const;
  // The local coordinates of a world point (Cramer's rule with the stored inverse determinant);
  // meaningful only for an invertible frame.
  TVector3F ToLocal(const TVector3F& world) const;

  friend bool operator==(const TFrame3D&, const TFrame3D&) = default;
};

// Central projection of a world point from the eye onto the screen plane z = 0. A point level
// with the eye is pushed a hair away rather than divided by zero.
TPointF ProjectPoint(const TVector3F& point, const TVector3F& eye);

// Where the ray from the eye through the screen point (sx, sy, 0) meets the plane through
// `origin` with normal `normal`; none when the ray runs along the plane (edge-on) or the answer
// is not finite.
std::optional<TVector3F> IntersectScreenRay(double sx, double sy, const TVector3F& eye,
                                            const TVector3F& origin, const TVector3F& normal);

}  // namespace orv
