// Curve and surface measures of the plate utilities against formulas.
#include <gtest/gtest.h>

#include <cmath>

#include "QORGeoPlateUtilities.h"
#include "engines/QORMathPlatePPCArray.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORLine.h"
#include "math/QORMathPoint.h"
#include "support/QORTestShapes.h"

namespace {
using U = QORGeoPlateUtilities;

TEST(GeoPlateUtilities, NormalCurvatureOfASkewedCylinder) {
  const double R = 5.0;
  const qortest::Cylinder cylinder(R, 20.0);
  QORSurfaceFrame f;
  cylinder.EvalFrame(0.8, 3.0, 2, f);
  // S'(u, v) = S(u, v + k u): skewed derivatives of the same surface.
  const double k = 0.7;
  const QORMathVector su = f.Su + k * f.Sv, sv = f.Sv;
  const QORMathVector suu = f.Suu + 2 * k * f.Suv + k * k * f.Svv, suv = f.Suv + k * f.Svv;
  QORMathVector around = f.Su, axis = f.Sv;
  around.Normalize();
  // The same cylinder in other units of length (all derivatives times s, the curvature
  // over s) and of parameters (S(λu, λv): first derivatives times λ, second times λ²).
  struct Scale {
    double s, lambda;
  };
  for (const Scale c : {Scale{1.0, 1.0}, Scale{1e-3, 1.0}, Scale{1.0, 100.0}, Scale{1e-3, 1e-2}}) {
    const double l1 = c.s * c.lambda, l2 = c.s * c.lambda * c.lambda;
    for (double theta : {0.0, 0.4, 1.0, M_PI / 2}) {
      const QORMathVector t = c.s * (std::cos(theta) * around + std::sin(theta) * axis);
      double kappa = 7;
      ASSERT_EQ(U::ComputeNormalCurvature(nullptr, l1 * su, l1 * sv, l2 * suu, l2 * suv, l2 * f.Svv,
                                          t, kappa),
                0)
          << c.s << " " << c.lambda << " " << theta;
      EXPECT_NEAR(std::fabs(kappa) * c.s, std::cos(theta) * std::cos(theta) / R, 1e-12) << theta;
    }
  }
  double kappa = 7;
  EXPECT_EQ(U::ComputeNormalCurvature(nullptr, su, 2.0 * su, suu, suv, f.Svv, around, kappa), 1);
  EXPECT_EQ(kappa, 0.0);
  EXPECT_EQ(U::ComputeNormalCurvature(nullptr, su, sv, suu, suv, f.Svv, su.Cross(sv), kappa), 1);
}

TEST(GeoPlateUtilities, PointsAtDistanceOnALine) {
  QORGeoFactory factory;
  QORCurve* line = factory.CreateLine({0, 0, 0}, {10, 0, 0});  // t in [0, 1], 10 per unit
  const QORMathPoint centre(5, 0, 0);
  double t[2];
  QORMathPoint p[2];
  ASSERT_EQ(U::FindPointsAtDistance(line, 0.5, centre, 2.0, t, p, nullptr), 2);
  EXPECT_NEAR(t[0], 0.3, 1e-9);  // from the start first, then from the end
  EXPECT_NEAR(t[1], 0.7, 1e-9);
  ASSERT_EQ(U::FindPointsAtDistance(line, 0.0, QORMathPoint(0, 0, 0), 2.0, t, p, nullptr), 1);
  EXPECT_NEAR(t[0], 0.2, 1e-9);
  ASSERT_EQ(U::FindPointsAtDistance(line, 1.0, QORMathPoint(10, 0, 0), 2.0, t, p, nullptr), 1);
  EXPECT_NEAR(t[0], 0.8, 1e-9);
  EXPECT_EQ(U::FindPointsAtDistance(line, 0.5, centre, 2.0, nullptr, p, nullptr), 0);
  // Never closer than the line: g vanishes at the foot of the centre.
  double tt = 0;
  QORMathPoint pp;
  EXPECT_EQ(U::SolveDistanceNewton(QORMathPoint(5, 3, 0), 2.0, line, 0.5, tt, pp, nullptr), 0);
  QORMathVector d;
  ASSERT_EQ(U::EvalFirstDerivByDifference(line, 0.3, d, nullptr), 0);
  EXPECT_NEAR((d - QORMathVector(10, 0, 0)).Norm(), 0.0, 1e-7);
  EXPECT_EQ(U::EvalFirstDerivByDifference(nullptr, 0.3, d, nullptr), 1);
}

TEST(GeoPlateUtilities, ParameterStepMeasuresTwoThirds) {
  // From 0 at the origin to 1 at (1, 0, 0), over [0, 3]: speed 1.
  auto held = QORHolder<QORLine>::Adopt(new QORLine({0, 0, 0}, {1, 0, 0}, {0.0, 3.0}));
  QORCurve* line = held.get();
  // Chords over two thirds: 2 for a range of 3 gives the ratio 1.5.
  EXPECT_NEAR(U::ComputeParameterStep(line, 0.1, nullptr, 0), 0.15, 1e-14);
  EXPECT_NEAR(U::ComputeParameterStep(line, 1.0, nullptr, 0), 0.75, 1e-14);  // a quarter
  EXPECT_NEAR(U::ComputeParameterStep(line, 1.0, nullptr, 1), 1.5, 1e-14);
  EXPECT_NEAR(U::ComputeParameterStep(line, 5.0, nullptr, 1), 3.0, 1e-14);  // the range
  EXPECT_EQ(U::ComputeParameterStep(nullptr, 1.0, nullptr, 0), -1e8);
}

TEST(GeoPlateUtilities, TableAndValues) {
  const double x[3] = {0, 1, 3}, y[3] = {10, 20, 40};
  struct Case {
    double x, y;
  };
  for (const Case& c : {Case{0.5, 15}, Case{2.0, 30}, Case{3.0, 40}, Case{-1.0, 40}})
    EXPECT_DOUBLE_EQ(U::InterpolateInTable(c.x, 3, x, y), c.y) << c.x;
  EXPECT_EQ(U::InterpolateInTable(2.5, 3, nullptr, y), 2.5);
  EXPECT_EQ(U::InterpolateInTable(2.5, 0, x, y), 2.5);  // an empty table reads nothing

  QORIMathPlatePPCArray* a = CreatePPCArray(2);
  QORIMathPlatePPCArray* b = CreatePPCArray(2);
  QORIMathPlatePPCArray* c = CreatePPCArray(3);
  a->SetPinpointConstraint(1, QORMathPlatePinpointConstraint({0.5, 0.5}, {1, 2, 3}, 1, 0));
  EXPECT_EQ(U::CopyValues(a, b), 0);
  const QORMathPlatePinpointConstraint* p = nullptr;
  b->GetPinpointConstraint(1, p);
  EXPECT_EQ(p->GetTarget(), QORMathVector(1, 2, 3));
  EXPECT_EQ(U::CopyValues(a, c), 1);
  EXPECT_EQ(U::CopyValues(nullptr, c), 1);
  a->Release();
  b->Release();
  c->Release();
}

}  // namespace
