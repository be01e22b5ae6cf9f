/*
 * Runs three operators on small shapes whose answers can be worked out by hand: the offsets at
 * which a surface folds, the dimension of the space a curve spans, and the copy of a (u, v) curve
 * onto another surface. The shapes come from a factory local to each test, declared first so that
 * it outlives the operators using it. The operators differ in when they compute: one is run
 * explicitly, one at its creation, and the last between Begin and End.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORGeoFactoryProtected.h"
#include "geometry/QORLine.h"
#include "geometry/QORNurbsCurve.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "math/QORMathSetOfPoints.h"
#include "nurbs/QORKnotVector.h"
#include "operators/QORCloneAndMovePCurve.h"
#include "operators/QORCurveAffineSupport.h"
#include "operators/QORMaxOffset.h"
#include "support/QORTestShapes.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Radii of curvature: a sphere of radius 4 (outward normal) folds at 4 inwards only; a
// torus of radii 10 and 3 folds at 3 inwards and, on its inner side, at 3 outwards too
// (its curvature −cos v / (10 + 3 cos v) along u there gives 7/1 = 7); a plane never.
TEST(MaxOffset, LeastRadiusOfCurvatureOnEachSide) {
  QORGeoFactory factory;
  auto* sphere = factory.Adopt(new qortest::Sphere(4.0));
  auto* torus = factory.Adopt(new qortest::Torus(10.0, 3.0));
  QORPlane* plane =
      factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({0, 0}, {1, 1}));
  // Thresholds are signed, positive along the normal and negative against it. A flag of 0 goes
  // with a side that never folds; its threshold is then expected as 0.0, which is not a limit of
  // zero, so the flag has to be read first.
  struct Case {
    const QORSurface* surface;
    QORSurLimits limits;
    int positiveFlag, negativeFlag;
    double positive, negative;
  };
  // The sphere's v stays within [-1, 1], short of the poles at ±π/2, where the derivative in u
  // vanishes.
  const Case cases[] = {
      {sphere, QORSurLimits({0.0, -1.0}, {6.0, 1.0}), 0, 2, 0.0, -4.0},
      {torus, torus->GetLimits(), 2, 2, 7.0, -3.0},
      {plane, plane->GetLimits(), 0, 0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    QORMaxOffset op(&factory, nullptr, c.surface, c.limits);
    ASSERT_EQ(op.Run(), 0);
    EXPECT_EQ(op.GetPositiveFlag(), c.positiveFlag) << c.surface->IsA();
    EXPECT_EQ(op.GetNegativeFlag(), c.negativeFlag) << c.surface->IsA();
    EXPECT_NEAR(op.GetPositiveThreshold(), c.positive, 1e-9) << c.surface->IsA();
    EXPECT_NEAR(op.GetNegativeThreshold(), c.negative, 1e-9) << c.surface->IsA();
  }
}

TEST(CurveAffineSupport, DimensionOfPointsLinesPlanesAndSpace) {
  QORGeoFactory factory;
  QORGeoFactoryProtected* creator = QORGeoFactoryProtected::GetFactoryProtectedInterface(&factory);
  // Degree 1 with an inner knot: the multiplicities sum to 5, so there are 5 - 2 = 3 poles and the
  // polyline turns at t = 0.5.
  const double knots[3] = {0.0, 0.5, 1.0};
  const int mults[3] = {2, 1, 2};
  // Each leg alone is straight; only the two together span a plane.
  const QORMathPoint flat[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  auto* bent = creator->CreateNurbsCurve(QORKnotVector(1, 0, 3, knots, mults, 0), 0,
                                         QORMathSetOfPoints(3, flat), nullptr);
  // The normal (1, 1, 1) tilts the circle, so x, y and z all vary along it although it is flat.
  auto* circle = factory.CreateCircle({0, 0, 0}, {1, 1, 1}, {1, 0, 0}, 2.0, {0.0, 4.0});
  auto* torus = factory.Adopt(new qortest::Torus());
  // Both u and v advance, so the curve turns round the tube while it goes round the axis, and no
  // plane holds it.
  auto* winding = factory.CreatePLine(torus, {0.0, 0.0}, {2.0, 5.0});
  struct Case {
    const QORCurve* curve;
    int dimension;
  };
  // Equal end points reduce the first line to a single point, hence dimension 0.
  const Case cases[] = {{factory.CreateLine({1, 1, 1}, {1, 1, 1}), 0},
                        {factory.CreateLine({0, 0, 0}, {1, 2, 3}), 1},
                        {bent, 2},
                        {circle, 2},
                        {winding, 3}};
  for (const Case& c : cases) {
    // The operator runs at its creation, so the dimension is read with no call to Run.
    std::unique_ptr<QORCurveAffineSupport> op(
        QORCreateCurveAffineSupport(&factory, nullptr, c.curve, {}, QORSkillRunAtCreation));
    EXPECT_EQ(op->GetDimension(), c.dimension) << c.curve->IsA();
  }
}

TEST(CloneAndMovePCurve, KeepsTheUVAndTheParameters) {
  QORGeoFactory factory;
  auto* torus = factory.Adopt(new qortest::Torus());
  auto* sphere = factory.Adopt(new qortest::Sphere(5.0));
  QORPLine* line = factory.CreatePLine(torus, {0.5, 0.2}, {2.0, 1.0}, {0.0, 2.0});
  // A curve given by formula. Unlike the straight line beside it, its sine in v is matched exactly
  // by no polynomial.
  struct Wavy final : QORPCurve {
    explicit Wavy(QORSurface* s) : QORPCurve(s, {0.0, 3.0}) {}
    void EvalUVAt(double t, int order, QORMathPoint2D& p, QORMathVector2D* d1,
                  QORMathVector2D* d2) const override {
      p = {0.5 + t, 0.3 * std::sin(2 * t)};
      // A derivative is written only if the order asks for it and its pointer is not null.
      if (order >= 1 && d1) *d1 = {1.0, 0.6 * std::cos(2 * t)};
      if (order >= 2 && d2) *d2 = {0.0, -1.2 * std::sin(2 * t)};
    }
  };
  auto* wavy = factory.Adopt(new Wavy(torus));
  for (const QORPCurve* source : std::initializer_list<const QORPCurve*>{line, wavy}) {
    // Lies strictly inside the ranges of both sources, [0, 2] and [0, 3], so the copy has to be
    // trimmed and still keep the source's t.
    const QORCrvLimits limits(0.5, 1.5);
    std::unique_ptr<QORCloneAndMovePCurve> op(
        QORCreateCloneAndMovePCurve(&factory, nullptr, source, limits, sphere, 1e-4));
    op->Begin();
    ASSERT_EQ(op->Run(), 0);
    op->End();
    QORPCurve* copy = op->GetResult();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetSupport(), sphere);
    EXPECT_EQ(copy->GetLimits(), limits);
    for (int k = 0; k <= 20; ++k) {
      const double t = 0.5 + 0.05 * k;
      const QORSurParam a = source->GetSurParam(QORCrvParam(t)),
                        b = copy->GetSurParam(QORCrvParam(t));
      // The (u, v) pairs are compared as points on the sphere because 1e-4 is a length: on radius
      // 5, a difference of 2e-5 in v already amounts to 1e-4.
      EXPECT_LT(sphere->EvalPoint(a).DistanceTo(sphere->EvalPoint(b)), 1e-4)
          << source->IsA() << " " << t;
    }
  }
}

}  // namespace
