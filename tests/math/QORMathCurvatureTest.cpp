// Normals and curvatures against the formulas of the sphere, the cylinder and quadrics.
#include <gtest/gtest.h>

#include <cmath>

#include "QORMathTestSurfaces.h"
#include "math/QORMathCurvature.h"
#include "math/QORMathNormal.h"
#include "math/QORTolerance.h"

using namespace qormathtest;

namespace {

struct Frame {
  QORMathVector su, sv, suu, suv, svv;
};

Frame FrameOf(const Surface& s, double u, double v) {
  return {s.D(1, 0, u, v), s.D(0, 1, u, v), s.D(2, 0, u, v), s.D(1, 1, u, v), s.D(0, 2, u, v)};
}

// The unit tangent du Su + dv Sv of a parameter direction.
QORMathVector Tangent(const Frame& f, const QORMathVector2D& d) {
  return d.GetX() * f.su + d.GetY() * f.sv;
}

}  // namespace

TEST(Curvature, MatchesTheFormulasOfKnownSurfaces) {
  struct Case {
    const char* name;
    Surface surface;
    double u, v;
    double k1, k2;  // expected, k1 ≥ k2, signed by Su × Sv
  };
  const double r = 2.5;
  const Case cases[] = {
      {"sphere", Sphere(r), 0.4, 0.3, -1.0 / r, -1.0 / r},
      {"sphere, other point", Sphere(r), -2.0, -1.1, -1.0 / r, -1.0 / r},
      {"cylinder", Cylinder(r), 1.0, 5.0, 0.0, -1.0 / r},
      {"saddle z = uv", Graph({{1.0, F::Power(1), F::Power(1)}}), 0.0, 0.0, 1.0, -1.0},
      {"paraboloid z = (3u² + v²)/2",
       Graph({{1.5, F::Power(2), F::Power(0)}, {0.5, F::Power(0), F::Power(2)}}), 0.0, 0.0, 3.0,
       1.0},
      {"plane", Graph({{0.3, F::Power(1), F::Power(0)}}), 0.2, 0.1, 0.0, 0.0}};
  for (const Case& c : cases) {
    const Frame f = FrameOf(c.surface, c.u, c.v);
    EXPECT_NEAR(GaussianCurvature(f.su, f.sv, f.suu, f.suv, f.svv), c.k1 * c.k2, 1e-12) << c.name;
    EXPECT_NEAR(MeanCurvature(f.su, f.sv, f.suu, f.suv, f.svv), 0.5 * (c.k1 + c.k2), 1e-12)
        << c.name;
    double k1 = 0.0, k2 = 0.0;
    QORMathVector2D d1, d2;
    ASSERT_EQ(PrincipalCurvatures(f.su, f.sv, f.suu, f.suv, f.svv, k1, k2, d1, d2), 0) << c.name;
    EXPECT_NEAR(k1, c.k1, 1e-9) << c.name;
    EXPECT_NEAR(k2, c.k2, 1e-9) << c.name;
    // The directions are orthonormal on the surface and principal: the normal curvature
    // along each is its principal curvature, and Euler's formula holds in between.
    const QORMathVector t1 = Tangent(f, d1), t2 = Tangent(f, d2);
    EXPECT_NEAR(t1.Norm(), 1.0, 1e-12) << c.name;
    EXPECT_NEAR(t2.Norm(), 1.0, 1e-12) << c.name;
    EXPECT_NEAR(t1.Dot(t2), 0.0, 1e-12) << c.name;
    for (double theta : {0.0, 0.4, 1.3, 2.9}) {
      const double du = std::cos(theta) * d1.GetX() + std::sin(theta) * d2.GetX();
      const double dv = std::cos(theta) * d1.GetY() + std::sin(theta) * d2.GetY();
      double kn = 1e300;
      ASSERT_TRUE(NormalCurvature(f.su, f.sv, f.suu, f.suv, f.svv, 7.0 * du, 7.0 * dv, kn))
          << c.name;
      const double euler =
          c.k1 * std::cos(theta) * std::cos(theta) + c.k2 * std::sin(theta) * std::sin(theta);
      EXPECT_NEAR(kn, euler, 1e-9) << c.name << " at " << theta;
    }
  }
  // The cylinder bends across its axis: the principal direction of −1/R is (1, 0).
  const Frame cyl = FrameOf(Cylinder(r), 1.0, 5.0);
  double k1, k2;
  QORMathVector2D d1, d2;
  PrincipalCurvatures(cyl.su, cyl.sv, cyl.suu, cyl.suv, cyl.svv, k1, k2, d1, d2);
  EXPECT_NEAR(std::fabs(d2.GetX()), 1.0 / r, 1e-12);
  EXPECT_NEAR(d2.GetY(), 0.0, 1e-12);
  // The saddle's principal directions are the diagonals.
  const Frame saddle = FrameOf(Graph({{1.0, F::Power(1), F::Power(1)}}), 0.0, 0.0);
  PrincipalCurvatures(saddle.su, saddle.sv, saddle.suu, saddle.suv, saddle.svv, k1, k2, d1, d2);
  EXPECT_NEAR(std::fabs(d1.GetX()), std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(d1.GetX(), d1.GetY(), 1e-12);
}

TEST(Curvature, DegenerateFramesAndDirections) {
  // At the pole of the sphere Su vanishes; a frame of parallel vectors also degenerates.
  const Frame pole = FrameOf(Sphere(1.0), 0.3, 0.5 * QORPI);
  const QORMathVector a{1, 2, 3}, b{2, 4, 6}, s{0.1, 0.2, 0.3};
  const Frame frames[] = {pole, {a, b, s, s, s}, {QORMathVector(), QORMathVector(), s, s, s}};
  for (const Frame& f : frames) {
    const double h = MeanCurvature(f.su, f.sv, f.suu, f.suv, f.svv);
    const double k = GaussianCurvature(f.su, f.sv, f.suu, f.suv, f.svv);
    EXPECT_TRUE(std::isfinite(h) && std::isfinite(k));
    double kn = 5.0;
    EXPECT_FALSE(NormalCurvature(f.su, f.sv, f.suu, f.suv, f.svv, 1.0, 0.0, kn));
    EXPECT_EQ(kn, 0.0);
    double k1, k2;
    QORMathVector2D d1, d2;
    EXPECT_EQ(PrincipalCurvatures(f.su, f.sv, f.suu, f.suv, f.svv, k1, k2, d1, d2), 1);
    EXPECT_EQ(k1, 0.0);
  }
  const Frame fine = FrameOf(Sphere(1.0), 0.3, 0.2);
  double kn = 5.0;
  EXPECT_FALSE(NormalCurvature(fine.su, fine.sv, fine.suu, fine.suv, fine.svv, 0.0, 0.0, kn));
  // The frame (T, B, A, 0, 0) of a curve: its curvature along (1, 0) is A · (T × B).
  const QORMathVector t{0, 2, 0}, bn{0, 0, 1}, acc{-3, 1, 0};
  ASSERT_TRUE(NormalCurvature(t, bn, acc, QORMathVector(), QORMathVector(), 1.0, 0.0, kn));
  EXPECT_NEAR(kn, -3.0 / 4.0, 1e-15);
}

TEST(Normal, UnitAlongSuCrossSvAndAtThePoles) {
  const double r = 3.0;
  const Surface sphere = Sphere(r);
  const QORMathNormal normal(&sphere.x, &sphere.y, &sphere.z, *QORGetDefaultTolerance());
  for (const auto& [u, v] : {std::pair{0.2, 0.3}, std::pair{-2.5, -1.2}, std::pair{3.0, 1.5}}) {
    QORMathVector n;
    ASSERT_EQ(normal.EvalNormal(u, v, n), 0);
    QORMathVector expected = sphere.D(0, 0, u, v);
    expected /= r;
    EXPECT_LE((n - expected).Norm(), 1e-14);
  }
  // The north pole, where Su = 0: the limit from inside the domain.
  double n[3];
  ASSERT_EQ(normal.EvalNormal(0.7, 0.5 * QORPI, n), 0);
  EXPECT_NEAR(n[0], 0.0, 1e-12);
  EXPECT_NEAR(n[1], 0.0, 1e-12);
  EXPECT_NEAR(n[2], 1.0, 1e-12);
  // A flat point where the first-order term vanishes too: S = (u², v², 0) at the origin
  // has Su = Sv = 0; the second-order term gives the z axis.
  const Surface squares{SeparableXY({{1.0, F::Power(2), F::Power(0)}}),
                        SeparableXY({{1.0, F::Power(0), F::Power(2)}}),
                        SeparableXY({{0.0, F::Power(0), F::Power(0)}})};
  const QORMathNormal flat(&squares.x, &squares.y, &squares.z, *QORGetDefaultTolerance());
  QORMathVector m;
  ASSERT_EQ(flat.EvalNormal(0.0, 0.0, m), 0);
  EXPECT_NEAR(m.GetZ(), 1.0, 1e-12);
  // A constant surface has no normal.
  const Surface point{SeparableXY({{1.0, F::Power(0), F::Power(0)}}),
                      SeparableXY({{2.0, F::Power(0), F::Power(0)}}),
                      SeparableXY({{3.0, F::Power(0), F::Power(0)}})};
  const QORMathNormal none(&point.x, &point.y, &point.z, *QORGetDefaultTolerance());
  EXPECT_EQ(none.EvalNormal(0.0, 0.0, m), 1);
  EXPECT_EQ(m.Norm(), 0.0);
}

TEST(Frenet, TangentAndNormalOfACircleAndALine) {
  // The circle R (cos t, sin t, 0) at t: D1 = R (−sin, cos, 0), D2 = −R (cos, sin, 0).
  const double r = 4.0, t = 0.8;
  QORMathVector tangent, normal;
  ComputeFrenetBasis({-r * std::sin(t), r * std::cos(t), 0.0},
                     {-r * std::cos(t), -r * std::sin(t), 0.0}, 1.0, tangent, normal);
  EXPECT_NEAR(tangent.GetX(), -std::sin(t), 1e-15);
  EXPECT_NEAR(normal.GetX(), -std::cos(t), 1e-15);
  EXPECT_NEAR(normal.GetY(), -std::sin(t), 1e-15);
  // A straight line, even with an acceleration along itself, has no normal.
  ComputeFrenetBasis({1.0, 1.0, 0.0}, {3.0, 3.0, 0.0}, 1.0, tangent, normal);
  EXPECT_NEAR(tangent.Norm(), 1.0, 1e-15);
  EXPECT_EQ(normal.Norm(), 0.0);
  ComputeFrenetBasis(QORMathVector(), {1.0, 0.0, 0.0}, 1.0, tangent, normal);
  EXPECT_EQ(tangent.Norm(), 0.0);
  EXPECT_EQ(normal.Norm(), 0.0);
}
