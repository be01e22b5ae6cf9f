#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORLine.h"
#include "geometry/QORPCurve.h"
#include "operators/QORMassProperties1D.h"
#include "support/QORTestShapes.h"

namespace {

constexpr double kPi = std::numbers::pi;

// A circle of radius R on a sphere: the parallel at latitude v is a circle of radius
// R cos v, whose parameter u turns arc lengths into R cos v Δu. Lengths and their inverse
// meet the formula in both directions, beyond the limits too.
TEST(MassProperties1D, LengthsAndTheirInverseMeetTheCircleFormulaBothWays) {
  QORGeoFactory factory;
  auto* sphere = factory.Adopt(new qortest::Sphere(7.0));
  constexpr double v = 0.6, radius = 7.0 * 0.8253356149096783;  // 7 cos 0.6
  QORPLine* parallel = factory.CreatePLine(sphere, {0.2, v}, {5.9, v}, {0.2, 5.9});
  QORCircle* circle =
      factory.CreateCircle({0, 0, 0}, {0, 1, 1}, {1, 0, 0}, 2.5, {0.0, 2 * kPi * 2.5});
  struct Case {
    const QORCurve* curve;
    double scale;  // length per unit of parameter
  };
  for (const Case c : {Case{parallel, radius}, Case{circle, 1.0}}) {
    QORMassProperties1D lengths(nullptr, c.curve);
    const double lo = c.curve->GetLimits().GetLow().GetParam(),
                 hi = c.curve->GetLimits().GetHigh().GetParam();
    EXPECT_NEAR(lengths.GetLength(), c.scale * (hi - lo), 1e-10);
    const double params[][2] = {
        {lo, hi}, {hi, lo}, {lo + 0.3, lo + 0.31}, {hi - 0.01, lo + 0.05}, {lo - 0.2, hi + 0.1}};
    for (const auto& p : params) {
      const double length = lengths.GetLengthFromParams(QORCrvParam(p[0]), QORCrvParam(p[1]));
      EXPECT_NEAR(length, c.scale * (p[1] - p[0]), 1e-10);
      EXPECT_NEAR(lengths.GetParamFromLength(QORCrvParam(p[0]), length).GetParam(), p[1], 1e-10);
    }
  }
}

TEST(MassProperties1D, CurveWithNoLengthFailsTestably) {
  QORGeoFactory factory;
  QORLine* point = factory.CreateLine({1, 2, 3}, {1, 2, 3});
  QORMassProperties1D lengths(nullptr, point);
  EXPECT_EQ(lengths.GetLength(), 0.0);
  EXPECT_EQ(lengths.GetParamFromLength(0.5, 0.0), 0.5);
  EXPECT_THROW(lengths.GetParamFromLength(0.0, 1.0), QORMathInputError);
}

}  // namespace
