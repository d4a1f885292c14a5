#include "model/Frame3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace orv {
namespace {

struct TFitCase {
  const char* name;
  TFitMode mode;
  double w, h, pw, ph;
  double expected;
};

// PlaceInto takes the smaller ratio, Cover the larger; any zero size fits nothing instead of
// dividing by zero.
TEST(Frame3D, FitFactors) {
  const TFitCase cases[] = {
      {"place into", TFitMode::PlaceInto, 400, 300, 800, 800, 2},
      {"cover", TFitMode::Cover, 400, 300, 800, 800, 800.0 / 300},
      {"none", TFitMode::None, 400, 300, 800, 800, 1},
      {"place into, zero width", TFitMode::PlaceInto, 0, 300, 800, 800, 0},
      {"cover, zero own size", TFitMode::Cover, 0, 0, 800, 800, 0},
      {"cover, zero height", TFitMode::Cover, 400, 0, 800, 800, 0},
      {"cover, zero parent width", TFitMode::Cover, 400, 300, 0, 800, 0},
      {"place into, zero parent", TFitMode::PlaceInto, 400, 300, 0, 0, 0},
  };
  for (const TFitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const double f = FitFactor(c.mode, c.w, c.h, c.pw, c.ph);
    EXPECT_TRUE(std::isfinite(f));
    EXPECT_NEAR(f, c.expected, 1e-9);
  }
  EXPECT_NEAR(FitFactor(TFitMode::Cover, 400, 300, 800, 800), 2.6667, 1e-4);
}

// The placement matrix is a rotation with the x row scaled by kx and the y and z rows by ky:
// M * M^T = diag(kx^2, ky^2, ky^2) and det M = kx * ky^2, whatever the angles.
TEST(Frame3D, PlacementMatrixInvariants) {
  std::mt19937 random(20261216);
  std::uniform_real_distribution<double> angle(-2 * std::numbers::pi, 2 * std::numbers::pi);
  std::uniform_real_distribution<double> scale(-4, 4);
  for (int i = 0; i < 500; ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const double kx = scale(random), ky = scale(random);
    const TPlacementMatrix m =
        PlacementMatrix(kx, ky, TTurn::FromAngles(angle(random), angle(random), angle(random)));
    const double squares[3] = {kx * kx, ky * ky, ky * ky};
    const double tolerance = 1e-5 * (1 + kx * kx + ky * ky);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(Dot(m.Row(r), m.Row(c)), r == c ? squares[r] : 0, tolerance)
            << "row " << r << " col " << c;
      }
    }
    const double det = Dot(m.Row(0), Cross(m.Row(1), m.Row(2)));
    EXPECT_NEAR(det, kx * ky * ky, 1e-5 * (1 + std::fabs(kx) * ky * ky));
  }
}

// Unturned, the rows are the scaled unit vectors; a quarter turn in the screen plane maps local x
// onto screen y (y grows downwards).
TEST(Frame3D, PlacementMatrixAxes) {
  const TPlacementMatrix flat = PlacementMatrix(2, 3, TTurn{});
  EXPECT_EQ(flat.Row(0), (TVector3F{2, 0, 0}));
  EXPECT_EQ(flat.Row(1), (TVector3F{0, 3, 0}));
  EXPECT_EQ(flat.Row(2), (TVector3F{0, 0, 3}));
  const TPlacementMatrix turned =
      PlacementMatrix(1, 1, TTurn::FromAngles(0, 0, std::numbers::pi / 2));
  EXPECT_NEAR(turned.Row(0).X, 0, 1e-7);
  EXPECT_NEAR(turned.Row(0).Y, 1, 1e-7);
  EXPECT_NEAR(turned.Row(1).X, -1, 1e-7);
}

// Composition applies the child's matrix first: C = M * C_parent.
TEST(Frame3D, MultiplyOrder) {
  const TPlacementMatrix scale = PlacementMatrix(2, 1, TTurn{});
  const TPlacementMatrix quarter =
      PlacementMatrix(1, 1, TTurn::FromAngles(0, 0, std::numbers::pi / 2));
  const TPlacementMatrix c = Multiply(scale, quarter);
  // Local x is first doubled, then turned onto screen y.
  EXPECT_NEAR(c.Row(0).X, 0, 1e-6);
  EXPECT_NEAR(c.Row(0).Y, 2, 1e-6);
}

// A local point mapped into the world comes back unchanged; a flat frame is not invertible.
TEST(Frame3D, MapAndBack) {
  bool invertible = false;
  const TFrame3D frame =
      TFrame3D::Make({10, 20, 30}, {0, 2, 0}, {-3, 0, 0}, {0.5f, 0, 4}, invertible);
  ASSERT_TRUE(invertible);
  const TVector3F world = frame.Map(1.5, -2, 0.25);
  const TVector3F local = frame.ToLocal(world);
  EXPECT_NEAR(local.X, 1.5, 1e-5);
  EXPECT_NEAR(local.Y, -2, 1e-5);
  EXPECT_NEAR(local.Z, 0.25, 1e-5);

  TFrame3D::Make({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, invertible);
  EXPECT_FALSE(invertible);
}

// Points on the screen plane project onto themselves; deeper points move toward the eye's foot,
// nearer ones away from it; a point level with the eye gives a finite answer.
TEST(Frame3D, Projection) {
  const TVector3F eye{400, 300, -600};
  const TPointF same = ProjectPoint({123.5f, -7, 0}, eye);
  EXPECT_FLOAT_EQ(same.X, 123.5f);
  EXPECT_FLOAT_EQ(same.Y, -7);
  const TPointF far = ProjectPoint({700, 300, 600}, eye);
  EXPECT_FLOAT_EQ(far.X, 550);
  const TPointF near = ProjectPoint({500, 300, -300}, eye);
  EXPECT_FLOAT_EQ(near.X, 600);
  const TPointF level = ProjectPoint({500, 300, -600}, eye);
  EXPECT_TRUE(std::isfinite(level.X) && std::isfinite(level.Y));
}

// The screen ray meets a plane where the plane is; a ray running along the plane meets nothing.
TEST(Frame3D, ScreenRayIntersection) {
  const TVector3F eye{400, 300, -600};
  const auto onScreen = IntersectScreenRay(450, 310, eye, {0, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(onScreen);
  EXPECT_NEAR(onScreen->X, 450, 1e-4);
  EXPECT_NEAR(onScreen->Y, 310, 1e-4);
  EXPECT_NEAR(onScreen->Z, 0, 1e-4);
  const auto deep = IntersectScreenRay(500, 300, eye, {0, 0, 600}, {0, 0, 2});
  ASSERT_TRUE(deep);
  EXPECT_NEAR(deep->X, 600, 1e-3);
  EXPECT_NEAR(deep->Z, 600, 1e-3);
  // The plane x = 400 seen edge-on from the eye straight above it.
  EXPECT_FALSE(IntersectScreenRay(400, 250, eye, {400, 0, 0}, {1, 0, 0}));
}

}  // namespace
}  // namespace orv
