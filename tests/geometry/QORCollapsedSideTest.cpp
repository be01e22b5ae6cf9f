// Curves that stand still: a parameter line along the row of poles of a NURBS sphere has
// length in (u, v) and none in space, and its derivative is the rounding of poles that
// coincide. Every operator that walks a curve ends on it with the answer of the formula.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "geometry/QORGeoBoxTree.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "operators/QORDistanceMin.h"
#include "operators/QOREdgeCurve.h"
#include "operators/QORIntersectionPCrvPCrv.h"
#include "operators/QORMassProperties1D.h"
#include "operators/QORProjection.h"
#include "support/QORTestShapes.h"
#include "system/QORStatus.h"

namespace {

constexpr double kRadius = 50.0;
constexpr double kResolution = 1e-3;

// A curve that counts its evaluations, over another.
class CountingCurve final : public QORCurve {
 public:
  explicit CountingCurve(const QORCurve& iCurve) : QORCurve(iCurve.GetLimits()), _Curve(iCurve) {}
  void EvalAt(double t, int order, QORMathPoint& p, QORMathVector* d1,
              QORMathVector* d2) const override {
    ++evaluations;
    _Curve.EvalAt(t, order, p, d1, d2);
  }
  mutable long evaluations = 0;

 private:
  const QORCurve& _Curve;
};

// The octant of the sphere, the side along its pole, the two meridians that reach the
// pole at the side's ends, one that stops short of it and a parallel.
class CollapsedSide : public ::testing::Test {
 protected:
  void SetUp() override {
    sphere = qortest::MakeSphereOctant(factory, kRadius);
    pole = factory.CreatePLine(sphere, {0.1, 1.0}, {0.9, 1.0});
    first = factory.CreatePLine(sphere, {0.1, 0.3}, {0.1, 1.0});
    last = factory.CreatePLine(sphere, {0.9, 0.3}, {0.9, 1.0});
    shortOf = factory.CreatePLine(sphere, {0.5, 0.3}, {0.5, 0.95});
    parallel = factory.CreatePLine(sphere, {0.1, 0.3}, {0.9, 0.3});
  }
  QORGeoFactory factory;
  QORNurbsSurface* sphere = nullptr;
  QORPLine *pole = nullptr, *first = nullptr, *last = nullptr, *shortOf = nullptr,
           *parallel = nullptr;
  const QORMathPoint top{0.0, 0.0, kRadius};
};

// The surface under test is the sphere of the formula, and the side is its pole.
TEST_F(CollapsedSide, LiesOnTheSphereOfTheFormula) {
  for (double u : {0.0, 0.3, 0.71, 1.0})
    for (double v : {0.0, 0.2, 0.5, 0.99, 1.0})
      EXPECT_LT(sphere->EvalPoint({u, v}).DistanceTo(qortest::SphereOctantPoint(kRadius, u, v)),
                1e-12);
  for (double t : {0.0, 0.37, 1.0}) EXPECT_LT(pole->EvalPoint(t).DistanceTo(top), 1e-12);
}

// The arcs of a box tree are cut where the tangent turns; on the side the tangent is
// noise, and without a floor in space every arc would be halved to the end of its budget.
TEST_F(CollapsedSide, BoxTreeKeepsTheInitialArcs) {
  const QORCurveBoxTree tree(*pole, 0.0, 1.0, 0, QORNegligibleExtent(kResolution));
  EXPECT_LE(tree.GetArcs().size(), 8U);
  const QORGeoBox& box = tree.GetNodes().front().box;
  for (int k = 0; k < 3; ++k) EXPECT_LT(box.high[k] - box.low[k], QORNegligibleExtent(kResolution));
}

// The side meets each meridian that reaches the pole once, at the meridian's end and an
// end of the side; it is no stretch of the meridian, and it does not cross itself.
TEST_F(CollapsedSide, IntersectionsAreThePole) {
  struct Row {
    const char* name;
    QORPLine *a, *b;
    int points;
  };
  const Row rows[] = {
      {"pole with itself", pole, pole, 0},     {"pole, first", pole, first, 1},
      {"first, pole", first, pole, 1},         {"pole, last", pole, last, 1},
      {"first, last", first, last, 1},         {"pole, short of it", pole, shortOf, 0},
      {"short of it, pole", shortOf, pole, 0}, {"pole, parallel", pole, parallel, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<QORIntersectionPCrvPCrv> inter(
        QORCreateIntersection(&factory, nullptr, row.a, row.a->GetLimits(), row.b,
                              row.b->GetLimits(), QORSkillRunAtCreation));
    EXPECT_EQ(inter->GetNumberOfConfusions(), 0);
    ASSERT_EQ(inter->GetNumberOfPoints(), row.points);
    if (!row.points) continue;
    ASSERT_TRUE(inter->BeginningPoint());
    const double s = inter->GetCurveParam(1).GetParam(), t = inter->GetCurveParam(2).GetParam();
    EXPECT_LT(row.a->EvalPoint(s).DistanceTo(top), kResolution);
    EXPECT_LT(row.b->EvalPoint(t).DistanceTo(top), kResolution);
    // Points are snapped to the ends of the curves.
    EXPECT_TRUE(s == 0.0 || s == 1.0) << s;
    EXPECT_TRUE(t == 0.0 || t == 1.0) << t;
  }
}

// Distances to the side are distances to the pole: from a point, and from the meridian
// that stops short of it, whose end is the nearest point to the pole.
TEST_F(CollapsedSide, DistancesAreToThePole) {
  const QORMathPoint above(3.0, -4.0, 2.0 * kRadius);
  std::unique_ptr<QORDistanceMinPtCrv> fromPoint(
      QORCreateDistanceMin(&factory, nullptr, above, pole, QORSkillRunByCaller));
  EXPECT_EQ(fromPoint->Run(), kFailure);  // a curve that is a point has no foot
  EXPECT_NEAR(fromPoint->GetDistance(), above.DistanceTo(top), 1e-9);

  std::unique_ptr<QORDistanceMinCrvCrv> between(
      QORCreateDistanceMin(&factory, nullptr, pole, shortOf, QORSkillRunAtCreation));
  EXPECT_NEAR(between->GetDistance(),
              top.DistanceTo(qortest::SphereOctantPoint(kRadius, 0.5, 0.95)), 1e-9);
  EXPECT_NEAR(between->GetSecondParam().GetParam(), 1.0, 1e-9);

  std::unique_ptr<QORDistanceMinCrvCrv> itself(
      QORCreateDistanceMin(&factory, nullptr, pole, pole, QORSkillRunAtCreation));
  EXPECT_LT(itself->GetDistance(), 1e-12);
}

// The length of the side is none, measured in a number of evaluations of the order of
// the table's pieces; lengths of true curves keep their accuracy.
TEST_F(CollapsedSide, LengthIsNoneInBoundedWork) {
  const CountingCurve counted(*pole);
  const QORMassProperties1D length(nullptr, &counted);
  EXPECT_LT(length.GetLength(), 1e-9);
  EXPECT_LT(counted.evaluations, 20000);
  EXPECT_LT(length.GetLengthFromParams(0.2, 0.7), 1e-9);

  // The parallel at v = 0.3 is an arc of a circle of radius R r(0.3) from the angle of
  // u = 0.1 to that of u = 0.9.
  const QORMathPoint a = qortest::SphereOctantPoint(kRadius, 0.1, 0.3),
                     b = qortest::SphereOctantPoint(kRadius, 0.9, 0.3);
  const double radius = std::hypot(a.GetX(), a.GetY());
  const double angle = std::atan2(b.GetY(), b.GetX()) - std::atan2(a.GetY(), a.GetX());
  const QORMassProperties1D arc(nullptr, parallel);
  EXPECT_NEAR(arc.GetLength(), radius * angle, 1e-9 * radius * angle);
}

// Projected on the plane z = 0 the side is the origin, whole.
TEST_F(CollapsedSide, ProjectsOnThePlaneAsOnePoint) {
  QORPlane* plane =
      factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-100, -100}, {100, 100}));
  std::unique_ptr<QORProjection> projection(QORCreateProjection(
      &factory, nullptr, pole, nullptr, plane, nullptr, nullptr, QORSkillRunAtCreation));
  ASSERT_EQ(projection->GetNumberOfPieces(), 1);
  const QORPCurve* piece = projection->GetPiece(1);
  EXPECT_DOUBLE_EQ(piece->GetLimits().GetLow().GetParam(), 0.0);
  EXPECT_DOUBLE_EQ(piece->GetLimits().GetHigh().GetParam(), 1.0);
  for (double t : {0.0, 0.5, 1.0})
    EXPECT_LT(piece->EvalPoint(t).DistanceTo(QORMathPoint(0, 0, 0)), 1e-9);
}

// A point is no edge: the feet on it do not advance.
TEST_F(CollapsedSide, MakesNoEdge) {
  for (QORCurve* other : {static_cast<QORCurve*>(pole), static_cast<QORCurve*>(first)}) {
    std::unique_ptr<QOREdgeCurveComputation> edge(
        QORCreateEdgeCurveComputation(&factory, nullptr, pole, other));
    EXPECT_EQ(edge->Run(), kFailure);
    EXPECT_EQ(edge->GetEdgeCurve(), nullptr);
    std::unique_ptr<QOREdgeCurveComputation> back(
        QORCreateEdgeCurveComputation(&factory, nullptr, other, pole));
    EXPECT_EQ(back->Run(), kFailure);
  }
}

}  // namespace
