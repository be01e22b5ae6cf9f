// The curve smoothing checked against a measure of its own: distances by dense sampling
// and Newton steps, angles and curvatures from the result's derivatives.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "QORPowerCurveSmooth.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsCurve.h"
#include "math/QORMathSetOfPointsND.h"
#include "smoothing/QORSmoothingFixtures.h"
#include "support/QORTestSupport.h"
#include "system/QORStatus.h"

namespace {

using namespace qortest;

// How far a held end may lie from its end point; far below the smoothing tolerances of 0.005 and
// 0.01, so an end that is merely within tolerance does not pass as held.
constexpr double kHeldEnd = 1e-5;
// The reported measures and ours find the same nearest points to this.
constexpr double kSameMeasure = 1e-7;

// One input shape and the tolerance to smooth it to. The points come from a function, so a set is
// built when its test runs and not when the case is listed.
struct ShapeCase {
  const char* name;
  std::function<QORMathSetOfPointsND()> points;
  double tolerance;
};

class SmoothShape : public testing::TestWithParam<ShapeCase> {};

// Smooths the shape, measures the result again with MeasureAgainst, and holds the operator's own
// figures against that second measure. Passing therefore needs both a curve within tolerance and
// honest reporting of how close it is.
TEST_P(SmoothShape, MeetsItsToleranceAndReportsTheTruth) {
  QORMathSetOfPointsND points = GetParam().points();
  const double tol = GetParam().tolerance;
  QORGeoFactory factory;
  Smoothed s = Smooth(factory, points, tol);
  ASSERT_EQ(s.code, kSuccess);
  ASSERT_NE(s.curve, nullptr);
  const Measure m = MeasureAgainst(*s.curve, points, tol);
  EXPECT_LE(m.max, tol);
  EXPECT_NEAR(s.op->GetMaxDeviation(), m.max, kSameMeasure);
  EXPECT_NEAR(s.op->GetMeanDeviation(), m.mean, kSameMeasure);
  EXPECT_DOUBLE_EQ(s.op->GetPercentOk(), m.percentOk);

  double onInput[3], onResult[3];
  s.op->GetMaxDeviationPoints(onInput, onResult);
  // Relies on the shape having one clear worst point. If two points deviated equally to within
  // kSameMeasure, the operator and the measure could each name a different one, and the 1e-12
  // check would fail.
  const QORMathPoint worst = points.GetPoint(m.worst);
  EXPECT_NEAR(QORMathPoint(onInput[0], onInput[1], onInput[2]).DistanceTo(worst), 0.0, 1e-12);
  const QORMathPoint foot(onResult[0], onResult[1], onResult[2]);
  EXPECT_NEAR(foot.DistanceTo(worst), m.max, kSameMeasure);
  // The distance check above would also accept a point off the curve that happens to lie m.max
  // away from the worst point; this one rules that out.
  EXPECT_NEAR(CurveSampler(*s.curve).Distance(foot), 0.0, 1e-9);  // on the result

  // Held ends: the curve starts and ends on the end points.
  const int n = points.GetNumberOfPoints();
  // No end option is set here, so this also fixes the default: ends are held unless
  // SetFreeExtremities frees them.
  EXPECT_LE(s.curve->EvalPoint(Low(*s.curve)).DistanceTo(points.GetPoint(0)), kHeldEnd);
  EXPECT_LE(s.curve->EvalPoint(High(*s.curve)).DistanceTo(points.GetPoint(n - 1)), kHeldEnd);
  // A plane set must give a curve exactly in z = 0, hence the equality without slack. Half of the
  // last parameter is the middle of the curve only when the range starts at 0.
  if (points.GetDimension() == 2) {
    EXPECT_EQ(s.curve->EvalPoint(0.5 * High(*s.curve)).GetZ(), 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SmoothShape,
    testing::Values(ShapeCase{"NoisyHelix", [] { return NoisyHelix(300, 0.002); }, 0.01},
                    ShapeCase{"PlaneOutline", [] { return PlaneOutline(200, 0.003); }, 0.01},
                    ShapeCase{"UnevenWave", [] { return UnevenWave(120, 0.001); }, 0.005}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the held ends: once freed, an end point is treated like the other points and
// may be missed by up to 0.01 instead of kHeldEnd.
TEST(SmoothEnds, FreeEndsAreHeldToTheToleranceOnly) {
  QORMathSetOfPointsND points = NoisyHelix(150, 0.004);
  QORGeoFactory factory;
  Smoothed s = Smooth(factory, points, 0.01, 5, 100,
                      [](QORPowerCurveSmooth& op) { op.SetFreeExtremities(1, 1); });
  ASSERT_EQ(s.code, kSuccess);
  const double start = s.curve->EvalPoint(Low(*s.curve)).DistanceTo(points.GetPoint(0));
  const double end = s.curve->EvalPoint(High(*s.curve)).DistanceTo(points.GetPoint(149));
  EXPECT_LE(start, 0.01);
  EXPECT_LE(end, 0.01);
  EXPECT_LE(MeasureAgainst(*s.curve, points, 0.01).max, 0.01);
}

// End tangents turned 10 degrees off the end chords, about an axis across the chord.
struct TangentCase {
  const char* name;
  int dimension;
  double toleranceDegrees;  // 0: not set, 0.005 degree
  double sense = 1.0;       // -1: the tangents are given against the run of the points
};

class SmoothTangents : public testing::TestWithParam<TangentCase> {};

// Combines the unit chord with a unit vector perpendicular to it, so cos and sin of the angle give
// a direction exactly that far from the chord. For the chord (1, 0, 0) the perpendicular is (0, 1,
// 0) in the plane and (0, -1, 0) in space, so the same angle turns opposite ways in the two
// dimensions. In space the chord must not run along z, or the cross product is null and has no
// direction to normalize.
QORMathVector Rotated(const QORMathVector& iChord, double iDegrees, int iDimension) {
  QORMathVector u = iChord;
  u.Normalize();
  QORMathVector across = iDimension == 2 ? QORMathVector(-u.GetY(), u.GetX(), 0.0)
                                         : u.Cross(QORMathVector(0.0, 0.0, 1.0));
  across.Normalize();
  const double a = iDegrees * kPi / 180.0;
  return 3.0 * (std::cos(a) * u + std::sin(a) * across);  // a length that is not 1
}

TEST_P(SmoothTangents, MeetsTheImposedTangentsWithinTheirTolerance) {
  const TangentCase c = GetParam();
  const QORMathSetOfPointsND base =
      c.dimension == 2 ? PlaneOutline(120, 0.0) : NoisyHelix(120, 0.0);
  QORMathSetOfPointsNDTwoTangents points(c.dimension, base.GetNumberOfPoints());
  const int n = base.GetNumberOfPoints();
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < c.dimension; ++k) points.SetCoordAtPoint(i, k, base.GetCoordAtPoint(i, k));
  const QORMathVector first = Rotated(points.GetPoint(1) - points.GetPoint(0), 10.0, c.dimension);
  const QORMathVector last =
      Rotated(points.GetPoint(n - 1) - points.GetPoint(n - 2), -10.0, c.dimension);
  // Only the tangents handed over are reversed. The angles below are still taken to first and last
  // as they run with the points, so with a sense of -1 the operator has to turn the tangents round
  // itself.
  points.SetFirstTangent(c.sense * first);
  points.SetLastTangent(c.sense * last);
  QORGeoFactory factory;
  // A case with 0 never calls the setter, which leaves the operator's default tolerance of 0.005
  // degree in force.
  Smoothed s = Smooth(factory, points, 0.01, 5, 100, [&](QORPowerCurveSmooth& op) {
    if (c.toleranceDegrees > 0.0) op.SetTangencyTolerance(c.toleranceDegrees);
  });
  ASSERT_EQ(s.code, kSuccess);
  const double allowed = c.toleranceDegrees > 0.0 ? c.toleranceDegrees : 0.005;
  // At the curve's points nearest to the end points, where the operator measures too.
  const CurveSampler sampler(*s.curve);
  const double a0 = s.curve->EvalFirstDeriv(sampler.Nearest(points.GetPoint(0))).AngleTo(first);
  const double a1 = s.curve->EvalFirstDeriv(sampler.Nearest(points.GetPoint(n - 1))).AngleTo(last);
  EXPECT_LE(a0, allowed);
  EXPECT_LE(a1, allowed);
  // One figure is reported for both ends, the larger of the two angles.
  EXPECT_NEAR(s.op->GetMaxTangencyDeviation(), std::max(a0, a1), 1e-7);
  EXPECT_LE(MeasureAgainst(*s.curve, points, 0.01).max, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Tangents, SmoothTangents,
                         testing::Values(TangentCase{"Space", 3, 0.2},
                                         TangentCase{"SpaceDefault", 3, 0.0},
                                         TangentCase{"Plane", 2, 0.2},
                                         TangentCase{"Reversed", 3, 0.2, -1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Asks for up to 50 arcs and still expects one. The degree is raised to at least 1: 0 and 1 both
// give degree 1, and 2 stays 2. Neither the return code nor the deviation is checked here, only
// that a curve exists and has this form.
TEST(SmoothDegree, DegreesBelowThreeGiveOneArc) {
  for (int degree : {0, 1, 2}) {
    QORMathSetOfPointsND points = NoisyHelix(40, 0.0);
    QORGeoFactory factory;
    Smoothed s = Smooth(factory, points, 0.01, degree, 50);
    ASSERT_NE(s.curve, nullptr) << degree;
    EXPECT_EQ(NumberOfArcs(*s.curve), 1) << degree;
    EXPECT_EQ(s.curve->GetKnotVector()->GetDegree(), std::max(degree, 1)) << degree;
  }
}

TEST(SmoothParameters, OwnParametersPlaceThePoints) {
  QORMathSetOfPointsND points = UnevenWave(60, 0.0);
  std::vector<double> params(60);
  // One parameter per point, from 2.0 to 2.0 + 0.5 * 59 = 31.5; the curve's range has to match
  // these two ends.
  for (int i = 0; i < 60; ++i) params[i] = 2.0 + 0.5 * i;  // uniform, unlike the chords
  QORGeoFactory factory;
  Smoothed s = Smooth(factory, points, 0.005, 5, 100,
                      [&](QORPowerCurveSmooth& op) { op.SetParameters(params.data()); });
  ASSERT_EQ(s.code, kSuccess);
  EXPECT_DOUBLE_EQ(Low(*s.curve), 2.0);
  EXPECT_DOUBLE_EQ(High(*s.curve), params.back());
  // Each point is compared with the curve at its own parameter, not at the nearest place on the
  // curve. This is the stricter test, as a curve of the right shape but with shifted parameters
  // would fail it.
  double worst = 0.0;
  for (int i = 0; i < 60; ++i)
    worst = std::max(worst, s.curve->EvalPoint(params[i]).DistanceTo(points.GetPoint(i)));
  EXPECT_LE(worst, 0.005);
}

// A noisy circle of radius 25: the fit follows the circle, not the noise.
TEST(SmoothFairness, CurvatureOfANoisyCircleStaysNearTheTrueOne) {
  // The 400 points lie about 0.3 apart, so following noise of 0.004 from point to point would add
  // curvatures of around 0.004 / 0.3² = 0.04, as large as the circle's own 1 / 25. A fit that
  // chases the noise therefore fails clearly.
  constexpr double kRadius = 25.0, kNoise = 0.004;
  constexpr int n = 400;
  QORMathSetOfPointsND points(3, n);
  for (int i = 0; i < n; ++i) {
    // Three quarters of a turn: the angle runs from 0 to 1.5 pi, so the curve stays open.
    const double a = 1.5 * kPi * i / (n - 1);
    const double r = kRadius + Noise(i, 0, kNoise);
    points.SetPoint(i, {r * std::cos(a), r * std::sin(a), Noise(i, 2, kNoise)});
  }
  QORGeoFactory factory;
  Smoothed s = Smooth(factory, points, 0.01);
  ASSERT_EQ(s.code, kSuccess);
  double worst = 0.0;
  const double a = Low(*s.curve), b = High(*s.curve);
  // Samples the 199 inner parameters and leaves out both ends.
  for (int k = 1; k < 200; ++k) {
    QORMathPoint p;
    QORMathVector d1, d2;
    s.curve->EvalAt(a + (b - a) * k / 200, 2, p, &d1, &d2);
    // The curvature of a parametric curve, |d1 x d2| / |d1|³, which does not depend on how fast
    // the parameter runs. Multiplied by the radius and less 1 it is the relative error, so the
    // limit of 0.03 admits curvatures from 0.0388 to 0.0412.
    const double curvature = d1.Cross(d2).Norm() / std::pow(d1.Norm(), 3);
    worst = std::max(worst, std::abs(curvature * kRadius - 1.0));
  }
  EXPECT_LE(worst, 0.03);
}

// Success does not mean that the tolerance was met. When the limit on arcs, 2 here, is too low for
// it, Run still succeeds and keeps its curve, and a caller learns of the miss only from the
// deviation and the percentage.
TEST(SmoothArcs, TooFewArcsKeepTheResultWithATruthfulDeviation) {
  QORMathSetOfPointsND points = NoisyHelix(200, 0.0);
  QORGeoFactory factory;
  Smoothed s = Smooth(factory, points, 0.001, 5, 2);
  ASSERT_EQ(s.code, kSuccess);
  ASSERT_NE(s.curve, nullptr);
  EXPECT_LE(NumberOfArcs(*s.curve), 2);
  const Measure m = MeasureAgainst(*s.curve, points, 0.001);
  EXPECT_GT(m.max, 0.001);
  EXPECT_NEAR(s.op->GetMaxDeviation(), m.max, kSameMeasure);
  EXPECT_DOUBLE_EQ(s.op->GetPercentOk(), m.percentOk);
  EXPECT_LT(s.op->GetPercentOk(), 100.0);
}

// ---- Edge inputs --------------------------------------------------------------------

struct EdgeCase {
  const char* name;
  std::function<QORMathSetOfPointsND()> points;  // null: no point set at all
  int code;
  const char* report;  // a trace that Run must write
};

class SmoothEdge : public testing::TestWithParam<EdgeCase> {};

// Creation must succeed for every input, even without a point set; bad input shows up only in the
// code and trace of Run. A result must exist exactly when that code is kSuccess.
TEST_P(SmoothEdge, GivesItsCodeOrASoundCurve) {
  const EdgeCase c = GetParam();
  std::unique_ptr<QORMathSetOfPointsND> points;
  if (c.points) points = std::make_unique<QORMathSetOfPointsND>(c.points());
  // Declared before the operator so that it is destroyed after it, because an operator that still
  // holds its result removes that curve from the factory when it goes.
  QORGeoFactory factory;
  std::unique_ptr<QORPowerCurveSmooth> op(
      CreatePowerCurveSmoothOp(&factory, points.get(), 0.01, 5, 100, nullptr));
  ASSERT_NE(op, nullptr);
  // Starts after the operator is created, so the report searched for has to come from Run.
  TraceCapture trace;
  EXPECT_EQ(op->Run(), c.code);
  EXPECT_NE(trace.Text().find(c.report), std::string::npos) << trace.Text();
  QORNurbsCurve* curve = op->GetResult();
  EXPECT_EQ(curve != nullptr, c.code == kSuccess);
  if (curve) {
    // Reading *points is fine here: a curve exists only on success, and the case without a point
    // set expects failure.
    EXPECT_LE(MeasureAgainst(*curve, *points, 0.01).max, 0.01);
  }
}

// Doubles every even-numbered point of a 60-point helix: 30 doubled and 30 single make the 90
// places of the set, in the order 0, 0, 1, 2, 2, 3 and so on. Neighbours that coincide give chords
// of zero length.
QORMathSetOfPointsND Repeated() {
  const QORMathSetOfPointsND helix = NoisyHelix(60, 0.0);
  QORMathSetOfPointsND set(3, 90);
  for (int i = 0, k = 0; i < 60; ++i) {
    set.SetPoint(k++, helix.GetPoint(i));
    if (i % 2 == 0) set.SetPoint(k++, helix.GetPoint(i));
  }
  return set;
}

// A single NaN, the y of point 7, must be enough to make the run fail.
QORMathSetOfPointsND NonFinite() {
  QORMathSetOfPointsND set = NoisyHelix(30, 0.0);
  set.SetCoordAtPoint(7, 1, std::nan(""));
  return set;
}

// Serves two kinds of case: with n of 0 or 1 there are too few points, and with 5 there are enough
// of them but no length between them.
QORMathSetOfPointsND Equal(int n) {
  QORMathSetOfPointsND set(3, n);
  for (int i = 0; i < n; ++i) set.SetPoint(i, {1.0, 2.0, 3.0});
  return set;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, SmoothEdge,
    testing::Values(
        EdgeCase{"NoPointSet", nullptr, kFailure, "Ptr null"},
        EdgeCase{"NoPoint", [] { return Equal(0); }, kFailure, "ERR_NotEnoughPointsTag"},
        EdgeCase{"OnePoint", [] { return Equal(1); }, kFailure, "ERR_NotEnoughPointsTag"},
        // One parameter for all: no knot vector, and no run on without one.
        EdgeCase{"AllEqual", [] { return Equal(5); }, kFailure, " Pb parametres confondus "},
        EdgeCase{"Repeated", Repeated, kSuccess, "QORPowerCurveSmoothImp : Run"},
        EdgeCase{"NonFinite", NonFinite, kFailure, "Error  InitRunPoint"}),
    [](const auto& info) { return std::string(info.param.name); });

// One unusable tangent costs both: the last tangent is sound, yet the maximum tangency deviation
// stays at its unset value. The smoothing itself goes on and succeeds.
TEST(SmoothEdge, ANullTangentIsReportedAndLeftOut) {
  const QORMathSetOfPointsND helix = NoisyHelix(50, 0.0);
  QORMathSetOfPointsNDTwoTangents points(3, 50);
  for (int i = 0; i < 50; ++i) points.SetPoint(i, helix.GetPoint(i));
  // Tiny but not zero, so a test for exact zero would let it through; the operator has to judge
  // the length against a threshold.
  points.SetFirstTangent({1e-14, 0.0, 0.0});
  points.SetLastTangent({0.0, 1.0, 0.0});
  QORGeoFactory factory;
  TraceCapture trace;
  Smoothed s = Smooth(factory, points, 0.01);
  EXPECT_NE(trace.Text().find(" Pb Imposition de tgt nulle:"), std::string::npos);
  ASSERT_EQ(s.code, kSuccess);
  EXPECT_EQ(s.op->GetMaxTangencyDeviation(), -1.0);  // neither tangent was imposed
}

// Follows the ownership of the curve by counting the factory's objects. The factory holds the
// curve, and the operator answers for it until GetResult hands it over. Until then a second Run or
// the end of the operator removes it; afterwards it stays in the factory.
TEST(SmoothResult, IsHandedOverOnceAndAResultNeverTakenLeavesTheFactory) {
  QORMathSetOfPointsND points = NoisyHelix(40, 0.0);
  QORGeoFactory factory;
  {
    std::unique_ptr<QORPowerCurveSmooth> op(
        CreatePowerCurveSmoothOp(&factory, &points, 0.01, 5, 100, nullptr));
    ASSERT_EQ(op->Run(), kSuccess);
    EXPECT_EQ(factory.GetNumberOfObjects(), 1);
    ASSERT_EQ(op->Run(), kSuccess);  // the earlier result was not taken: replaced
    EXPECT_EQ(factory.GetNumberOfObjects(), 1);
  }
  EXPECT_EQ(factory.GetNumberOfObjects(), 0);
  EXPECT_EQ(factory.GetNumberOfLiveObjects(), 0);
  std::unique_ptr<QORPowerCurveSmooth> op(
      CreatePowerCurveSmoothOp(&factory, &points, 0.01, 5, 100, nullptr));
  ASSERT_EQ(op->Run(), kSuccess);
  QORNurbsCurve* curve = op->GetResult();
  EXPECT_NE(curve, nullptr);
  // Taking the result empties the operator, so a caller must keep the first pointer.
  EXPECT_EQ(op->GetResult(), nullptr);
  op.reset();
  EXPECT_EQ(factory.GetNumberOfObjects(), 1);  // the taken curve stays
}

// The deviations use -1, which no distance or angle can be, to say that nothing was measured. The
// percentage starts at 0, which could also be a real outcome, so it alone cannot tell whether Run
// has taken place.
TEST(SmoothResult, MeasuresBeforeRunAreUnset) {
  QORMathSetOfPointsND points = NoisyHelix(10, 0.0);
  QORGeoFactory factory;
  std::unique_ptr<QORPowerCurveSmooth> op(
      CreatePowerCurveSmoothOp(&factory, &points, 0.01, 5, 100, nullptr));
  EXPECT_EQ(op->GetMaxDeviation(), -1.0);
  EXPECT_EQ(op->GetMeanDeviation(), -1.0);
  EXPECT_EQ(op->GetPercentOk(), 0.0);
  EXPECT_EQ(op->GetMaxTangencyDeviation(), -1.0);
  EXPECT_EQ(op->GetResult(), nullptr);
  EXPECT_STREQ(op->GetOperatorId()->c_str(), "QORPowerCurveSmooth");
  EXPECT_TRUE(op->GetMetaClass().IsAKindOf("QORHYXOperator"));
}

}  // namespace
