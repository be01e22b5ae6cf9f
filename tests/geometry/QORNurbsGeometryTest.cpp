/*
 * Checks NURBS curves and surfaces against answers known in closed form. A quarter cylinder of
 * radius 1, built afresh in the tests that use it, supplies the expected radius, height, normal
 * and distance, so the tolerances can stay near rounding error. Objects are made through the
 * protected interface of a factory and held as raw pointers that no test deletes, so the factory
 * has to outlive their use. Further cases cover input that creation must refuse, and conversions
 * between the multi-form classes and curves or surfaces.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORGeoFactoryProtected.h"
#include "geometry/QORNurbsCurve.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPlane.h"
#include "math/QORMathGrid.h"
#include "math/QORMathSetOfPoints.h"
#include "nurbs/QORKnotVector.h"
#include "operators/QORDistanceMin.h"

namespace {

const double kW = std::sqrt(0.5);

// Full multiplicity at both ends leaves one span on [0, 1] that needs degree + 1 poles: for degree
// 2 the multiplicities sum to 6, and 6 - 3 = 3.
QORKnotVector Bezier(int degree) {
  const double knots[2] = {0.0, 1.0};
  const int mults[2] = {degree + 1, degree + 1};
  return QORKnotVector(degree, 0, 2, knots, mults, 0);
}

// The rational quadratic quarter of the unit circle, and the quarter cylinder it sweeps
// along z: every point lies exactly at radius 1.
struct QuarterCylinder {
  // Declared before creator, whose initialiser takes its address: members are initialised in
  // declaration order.
  QORGeoFactory factory;
  QORGeoFactoryProtected* creator = QORGeoFactoryProtected::GetFactoryProtectedInterface(&factory);
  QORNurbsCurve* arc = nullptr;
  QORNurbsSurface* cylinder = nullptr;

  QuarterCylinder() {
    const QORMathPoint poles[3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const double weights[3] = {1.0, kW, 1.0};
    arc = creator->CreateNurbsCurve(Bezier(2), 1, QORMathSetOfPoints(3, poles), weights);
    QORMathGridOfPoints grid(3, 2);
    double gridWeights[6];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 2; ++j) {
        // The v index runs fastest, so pole (i, j) sits at 2i + j. Both rows in v carry the same
        // weights, which cancel and leave z = 4v.
        grid.GetPoints()[2 * i + j] = poles[i] + QORMathVector(0, 0, 4.0 * j);
        gridWeights[2 * i + j] = weights[i];
      }
    cylinder = creator->CreateNurbsSurface(Bezier(2), Bezier(1), 1, grid, gridWeights);
  }
};

TEST(NurbsGeometry, RationalCurveAndSurfaceAreExactCirclesAndAnswerTheirQueries) {
  QuarterCylinder q;
  EXPECT_EQ(QORGeoFactoryProtected::GetFactoryProtectedInterface(nullptr), nullptr);
  ASSERT_NE(q.arc, nullptr);
  ASSERT_NE(q.cylinder, nullptr);
  for (int k = 0; k <= 20; ++k) {
    // Runs from -0.1 to 1.1; beyond [0, 1] the arc's formula continues round the same circle, so
    // the radius is still 1.
    const double t = -0.1 + 1.2 * k / 20;  // outside the limits too
    EXPECT_NEAR(QORMathVector(q.arc->EvalPoint(t)).Norm(), 1.0, 1e-15);
    const QORMathPoint p = q.cylinder->EvalPoint({t, 0.3});
    EXPECT_NEAR(std::hypot(p.GetX(), p.GetY()), 1.0, 1e-15);
    EXPECT_NEAR(p.GetZ(), 1.2, 1e-15);
    QORMathVector n;
    ASSERT_TRUE(q.cylinder->EvalNormal({t, 0.3}, n));
    // The absolute value accepts either orientation of the normal; a unit normal gives 1 here only
    // if it is radial.
    EXPECT_NEAR(std::abs(n.Dot(QORMathVector(p.GetX(), p.GetY(), 0))), 1.0, 1e-14);
  }
  EXPECT_NE(q.arc->GetKnotVector(), nullptr);
  EXPECT_EQ(q.cylinder->GetDegreeU(), 2);
  EXPECT_EQ(q.cylinder->GetDegreeV(), 1);
  EXPECT_EQ(q.cylinder->IsRational(), 1);
  EXPECT_TRUE(q.cylinder->IsAKindOf("QORNurbsSurfaceType"));
  // Indices start at 1: (2, 2) is i = 1, j = 1 of the grid, which is poles[1] raised by 4. Its
  // weight is kW, yet the pole is read and written in plain coordinates, not multiplied by the
  // weight.
  EXPECT_EQ(q.cylinder->GetControlPoint(2, 2), QORMathPoint(1, 1, 4));
  q.cylinder->SetControlPoint(2, 2, {2, 2, 4});
  EXPECT_EQ(q.cylinder->GetControlPoint(2, 2), QORMathPoint(2, 2, 4));
  // There are three poles in u, so 4 is the first index past the end.
  EXPECT_THROW(q.cylinder->GetControlPoint(4, 1), QORMathInputError);
}

TEST(NurbsGeometry, DistanceToARationalSurfaceMeetsTheCylinderFormula) {
  QuarterCylinder q;
  std::unique_ptr<QORDistanceMinPtSur> op(
      QORCreateDistanceMin(&q.factory, nullptr, QORMathPoint(), q.cylinder, 0, 1));
  // Each point has positive x and y and a z within [0, 4], so its foot falls inside the patch and
  // the formula of the whole cylinder applies. For (0.3, 0.4, 3.9) the radius is 0.5 and the
  // distance |0.5 - 1| = 0.5.
  for (const QORMathPoint& p :
       {QORMathPoint(2, 2, 1), QORMathPoint(0.3, 0.4, 3.9), QORMathPoint(5, 1, 2)}) {
    op->SetPoint(p);
    // One operator serves all the points, so each new point needs its own run before the distance
    // is read.
    op->Run();
    EXPECT_TRUE(op->IsValid());
    EXPECT_NEAR(op->GetDistance(), std::abs(std::hypot(p.GetX(), p.GetY()) - 1.0), 1e-12);
  }
}

TEST(NurbsGeometry, CreationRefusesBadWeightsPolesAndCounts) {
  QORGeoFactory factory;
  QORGeoFactoryProtected* creator = QORGeoFactoryProtected::GetFactoryProtectedInterface(&factory);
  const QORMathPoint poles[3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const QORMathPoint bad[3] = {
      {1, 0, 0}, {std::numeric_limits<double>::infinity(), 1, 0}, {0, 1, 0}};
  const double zero[3] = {1.0, 0.0, 1.0}, negative[3] = {1.0, -1.0, 1.0};
  EXPECT_THROW(creator->CreateNurbsCurve(Bezier(2), 1, QORMathSetOfPoints(3, poles), zero),
               QORMathInputError);
  EXPECT_THROW(creator->CreateNurbsCurve(Bezier(2), 1, QORMathSetOfPoints(3, poles), negative),
               QORMathInputError);
  // No weights are passed, so the infinite pole is the only reason to refuse.
  EXPECT_THROW(creator->CreateNurbsCurve(Bezier(2), 0, QORMathSetOfPoints(3, bad), nullptr),
               QORMathInputError);
  // Degree 3 on one span needs four poles and gets three.
  EXPECT_THROW(creator->CreateNurbsCurve(Bezier(3), 0, QORMathSetOfPoints(3, poles), nullptr),
               QORMathInputError);
  // A refused creation must leave no object behind in the factory.
  EXPECT_EQ(factory.GetNumberOfLiveObjects(), 0);
  // All poles at one point: allowed, and its normal says so.
  QORMathGridOfPoints grid(2, 2);
  for (int k = 0; k < 4; ++k) grid.GetPoints()[k] = {1, 1, 1};
  QORNurbsSurface* collapsed = creator->CreateNurbsSurface(Bezier(1), Bezier(1), 0, grid, nullptr);
  QORMathVector n;
  // Both partial derivatives are zero, so their cross product has no direction.
  EXPECT_FALSE(collapsed->EvalNormal({0.5, 0.5}, n));
}

TEST(NurbsGeometry, FormsConvertToCurvesOnSurfacesAndFamiliesShareOneKnotVector) {
  QuarterCylinder q;
  QORPlane* plane =
      q.factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({0, 0}, {5, 5}));
  const double uv[6] = {0, 0, 2, 3, 4, 1};
  // The poles are packed as (u, v) pairs: (0, 0), (2, 3), (4, 1).
  const QORMathNurbsMultiForm form2d(Bezier(2), 2, 1, uv, nullptr);
  QORPCurve* onPlane = form2d.ConvertToPNurbs(&q.factory, plane);
  ASSERT_NE(onPlane, nullptr);
  EXPECT_EQ(onPlane->GetSupport(), plane);
  const QORSurParam mid = onPlane->GetSurParam(QORCrvParam(0.5));
  EXPECT_DOUBLE_EQ(mid.GetParamU(), 2.0);                      // (0 + 2·2 + 4)/4
  EXPECT_DOUBLE_EQ(mid.GetParamV(), 1.75);                     // (0 + 2·3 + 1)/4
  EXPECT_EQ(form2d.ConvertToNurbsCurve(&q.factory), nullptr);  // dimension 2 is no space curve

  // A line of degree 1 and the arc of degree 2 on one knot vector: the family evaluates
  // as each of them.
  const QORMathPoint linePoles[2] = {{0, 0, 0}, {0, 0, 3}};
  QORNurbsCurve* line =
      q.creator->CreateNurbsCurve(Bezier(1), 0, QORMathSetOfPoints(2, linePoles), nullptr);
  QORNurbsCurve* const curves[2] = {q.arc, line};
  // One common degree has to hold both curves, so the family reports the higher, 2. This must not
  // move the line: at t = 0.3 it is still at (0, 0, 0.9).
  const QORDmxNurbsMultiForm family(curves, 2, nullptr);
  EXPECT_EQ(family.GetNumberOfForms(), 2);
  EXPECT_EQ(family.GetDegree(), 2);
  for (const double t : {0.0, 0.3, 0.8}) {
    double value[3];
    // The last argument picks the form, counted from 0 in the order of curves.
    family.Eval(t, 0, value, 0);
    EXPECT_NEAR(QORMathPoint(value[0], value[1], value[2]).DistanceTo(q.arc->EvalPoint(t)), 0.0,
                1e-14);
    family.Eval(t, 0, value, 1);
    EXPECT_NEAR(QORMathPoint(value[0], value[1], value[2]).DistanceTo(line->EvalPoint(t)), 0.0,
                1e-14);
  }
  // And back: the surface's own form, limited.
  const QORSurLimits part({0.2, 0.1}, {0.7, 0.9});
  const QORDmxNurbsBipar copy(nullptr, q.cylinder, &part, nullptr);
  double u0, u1;
  copy.GetLimitsU(u0, u1);
  // Compared exactly: the limits are to be carried over as given, not recomputed.
  EXPECT_EQ(u0, 0.2);
  QORNurbsSurface* again = copy.ConvertToNurbsSurface(&q.factory);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetLimits(), part);
}

}  // namespace
