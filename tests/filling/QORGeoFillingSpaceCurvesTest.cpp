// A hole bounded by curves given in space alone, and the initial plane the filling offers
// before its run: checked against the sphere the curves were cut from and against the
// corners of a planar hole.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "QORFillingHoles.h"
#include "QORGeoFilling.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"

namespace {

constexpr double kTolG0 = 0.01;
constexpr double kRadius = 100.0;
constexpr double kHalfAngle = M_PI / 6.0;

// Distance from iCurve, densely sampled, to the line through iPoint along iDirection
// (unit): zero, up to the sampling, when the point projects onto the curve along it.
double DistanceToLine(const QORCurve& iCurve, const QORMathPoint& iPoint,
                      const QORMathVector& iDirection) {
  const QORCrvLimits& lim = iCurve.GetLimits();
  const double a = lim.GetLow().GetParam(), b = lim.GetHigh().GetParam();
  double best = std::numeric_limits<double>::max();
  constexpr int kSamples = 4000;
  for (int k = 0; k <= kSamples; ++k) {
    const QORMathVector d = iCurve.EvalPoint(a + (b - a) * k / kSamples) - iPoint;
    best = std::min(best, d.Cross(iDirection).Norm());
  }
  return best;
}

class FillSpaceCurves : public ::testing::TestWithParam<int> {};

// The sides of a cap, handed over as space curves: the fill meets the sphere's circles
// at G0, and the curve each constraint keeps on the initial surface is the projection
// of its side along that surface's normal.
TEST_P(FillSpaceCurves, MeetsItsCurvesAndKeepsTheirProjections) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, kRadius, 5, kHalfAngle);
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  for (QORPCurve* side : hole.sides) {
    const QORCurve* curve = side;
    EXPECT_GT(fill->AddConstraint(curve, side->GetLimits(), 1, kTolG0), 0);
  }
  fill->SetLevel(GetParam());
  ASSERT_EQ(fill->Run(), 0);
  QORNurbsSurface* result = fill->GetSurface();
  ASSERT_NE(result, nullptr);
  EXPECT_LE(fill->GetG0MaxDeviation(), kTolG0);
  EXPECT_LE(qorfill::SampleBoundary(*result, hole).distance, 2.0 * kTolG0);
  EXPECT_EQ(fill->GetPCurve(0), nullptr);
  EXPECT_EQ(fill->GetPCurve(static_cast<int>(hole.sides.size()) + 1), nullptr);
  for (int i = 1; i <= static_cast<int>(hole.sides.size()); ++i) {
    SCOPED_TRACE(i);
    const QORPCurve* projected = fill->GetPCurve(i);
    ASSERT_NE(projected, nullptr);
    const QORSurface& support = *projected->GetSupport();
    const QORCrvLimits& lim = projected->GetLimits();
    const double a = lim.GetLow().GetParam(), b = lim.GetHigh().GetParam();
    for (int k = 0; k <= 10; ++k) {
      const QORCrvParam t(a + (b - a) * k / 10);
      const QORSurParam uv = projected->GetSurParam(t);
      QORMathVector su, sv;
      support.EvalFirstDeriv(uv, su, sv);
      QORMathVector n = su.Cross(sv);
      n = n * (1.0 / n.Norm());
      // A side of length about 50 sampled 4000 times: within a hundredth.
      EXPECT_LT(DistanceToLine(*hole.sides[i - 1], support.EvalPoint(uv), n), 0.02);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, FillSpaceCurves, ::testing::Values(0, 3));

// A planar quadrilateral: the plane offered is the plane of its corners, and the
// normals of the support and of the plane agree. With an initial surface given at
// creation there is no plane to offer.
TEST(FillingInitialPlane, PlanarHoleOffersItsOwnPlane) {
  QORGeoFactory factory;
  const QORMathVector d1(1.0, 0.0, 1.0), d2(0.0, 1.0, 0.5);
  const QORMathPoint origin(10, 20, 30);
  QORPlane* plane = factory.CreatePlane(origin, d1, d2, QORSurLimits({-100, -100}, {100, 100}));
  const std::vector<QORSurParam> corners = {{0, 0}, {40, 0}, {50, 30}, {10, 40}};
  const std::vector<QORPLine*> sides = qortest::MakePolygon(factory, plane, corners);
  {
    std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
    for (QORPLine* side : sides)
      ASSERT_GT(fill->AddConstraint(side, side->GetLimits(), 1, 1, kTolG0, 0.5, 0.05), 0);
    QORPlane* offered = nullptr;
    double anglePoints = -1.0, angleNormals = -1.0;
    const int r = fill->IsInitialPlaneAcceptable(offered, anglePoints, angleNormals);
    EXPECT_TRUE(r == 0 || r == 1) << r;
    ASSERT_NE(offered, nullptr);
    EXPECT_NEAR(anglePoints, 0.0, 1e-6);
    EXPECT_NEAR(angleNormals, 0.0, 1e-6);
    for (const QORSurParam& c : corners) {
      const QORMathPoint p = plane->EvalPoint(c);
      EXPECT_LT(offered->EvalPoint(qorfill::Foot(*offered, p)).DistanceTo(p), 1e-6);
    }
    ASSERT_EQ(fill->Run(), 0);  // the plane is also the fill
    EXPECT_LE(fill->GetG0MaxDeviation(), kTolG0);
  }
  std::unique_ptr<QORGeoFilling> given(QORCreateGeoFilling(&factory, plane));
  for (QORPLine* side : sides)
    ASSERT_GT(given->AddConstraint(side, side->GetLimits(), 0, 1, kTolG0, 0.5, 0.05), 0);
  QORPlane* offered = nullptr;
  double anglePoints = -1.0, angleNormals = -1.0;
  EXPECT_EQ(given->IsInitialPlaneAcceptable(offered, anglePoints, angleNormals), -1);
  EXPECT_EQ(anglePoints, 0.0);
  EXPECT_EQ(angleNormals, 0.0);
}

}  // namespace
