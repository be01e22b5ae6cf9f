#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORLine.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORKnotVector.h"
#include "operators/QORMassProperties1D.h"
#include "support/QORTestShapes.h"

namespace {

constexpr double kPi = std::numbers::pi;

// A parameter line that counts its evaluations: from iStart along iBefore, then from
// t = iCorner along iAfter.
class CountedLine final : public QORPCurve {
 public:
  struct Direction {
    double u, v;
  };
  CountedLine(QORSurface* iSupport, const QORCrvLimits& iLimits, Direction iStart,
              Direction iBefore, double iCorner = 1e30, Direction iAfter = {0.0, 0.0})
      : QORPCurve(iSupport, iLimits),
        _Start(iStart),
        _Before(iBefore),
        _Corner(iCorner),
        _After(iAfter) {}
  void EvalUVAt(double iT, int iOrder, QORMathPoint2D& oUV, QORMathVector2D* oFirst,
                QORMathVector2D* oSecond) const override {
    ++evaluations;
    const double before = std::min(iT, _Corner), after = iT - before;
    const Direction& d = iT < _Corner ? _Before : _After;
    oUV = QORMathPoint2D(_Start.u + before * _Before.u + after * _After.u,
                         _Start.v + before * _Before.v + after * _After.v);
    if (iOrder >= 1 && oFirst) *oFirst = QORMathVector2D(d.u, d.v);
    if (iOrder >= 2 && oSecond) *oSecond = QORMathVector2D(0.0, 0.0);
  }
  mutable int evaluations = 0;

 private:
  Direction _Start, _Before;
  double _Corner;
  Direction _After;
};

// The square [0, 1]² as a bicubic patch about iOrigin: its speed along a line is exact,
// but evaluated from poles far from the origin it carries their rounding.
QORNurbsSurface* FarSquare(QORGeoFactory& ioFactory, const QORMathPoint& iOrigin) {
  QORMathPoint poles[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) poles[i * 4 + j] = iOrigin + QORMathVector(i / 3.0, j / 3.0, 0.0);
  const QORKnotVector cubic(3);
  return ioFactory.Create<QORNurbsSurface>(QORDmxNurbsBipar(cubic, cubic, poles, nullptr));
}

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
  // A unit line 30,000 from the origin: the rounding of its speed is far above 1e-14 of
  // it, and a quadrature that asks for more halves each piece until its budget is spent.
  auto* far = factory.Adopt(new CountedLine(FarSquare(factory, {3.0e4, -2.0e4, 1.0e4}), {0.0, 1.0},
                                            {0.1, 0.3}, {0.8, 0.4}));
  constexpr double farSpeed = 0.8944271909999159;  // |(0.8, 0.4)|
  // Every evaluation of a length: the table of pieces, the partial pieces, the inverse.
  constexpr int kFewEvaluations = 10000;
  struct Case {
    const QORCurve* curve;
    double scale;  // length per unit of parameter
    const CountedLine* counted = nullptr;
  };
  for (const Case c : {Case{parallel, radius}, Case{circle, 1.0}, Case{far, farSpeed, far}}) {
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
    if (c.counted) {
      EXPECT_LT(c.counted->evaluations, kFewEvaluations);
    }
  }
}

// Samples at equal lengths, each reached from the one before, as a discretisation walks
// a boundary through a corner. On a line Newton meets each root within rounding, where
// its last step rounds onto the end of the bracket: every sample meets the formula, and
// each inverse costs a few steps (about fifty evaluations each), not a bisection of the
// bracket back to the root (over a thousand).
TEST(MassProperties1D, InverseWalkThroughACornerMeetsTheFormulaInFewSteps) {
  QORGeoFactory factory;
  // A corner at t = 0.5: the speed is 0.8 before and 0.85 after.
  auto* corner = factory.Adopt(new CountedLine(FarSquare(factory, {0.0, 0.0, 0.0}), {0.0, 1.0},
                                               {0.1, 0.1}, {0.8, 0.0}, 0.5, {0.4, 0.75}));
  const QORMassProperties1D lengths(nullptr, corner);
  constexpr double before = 0.8, after = 0.85;
  ASSERT_NEAR(lengths.GetLength(), 0.5 * (before + after), 1e-12);
  constexpr int kSteps = 10;
  constexpr double kStep = 0.5 * before / 5;  // the fifth sample is the corner
  constexpr int kFewEvaluationsPerInverse = 600;
  double t = 0.0;
  for (int k = 1; k <= kSteps; ++k) {
    const int start = corner->evaluations;
    t = lengths.GetParamFromLength(t, kStep);
    const double l = k * kStep;
    const double expected = l <= 0.5 * before ? l / before : 0.5 + (l - 0.5 * before) / after;
    EXPECT_NEAR(t, expected, 1e-12) << k;
    EXPECT_LT(corner->evaluations - start, kFewEvaluationsPerInverse) << k;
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
