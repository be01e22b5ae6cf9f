/*
 * Checks the minimum distance operators for point to curve, point to surface and curve to curve
 * against closed formulas where they exist and against brute force elsewhere. The brute force
 * samples densely to land in the right basin and then polishes with Newton steps clamped to the
 * limits, so it shares no search logic with the operators. Most tests keep one operator and move
 * its point between runs, which also shows that nothing of an earlier run leaks into the next.
 * Beside the distance they check that the returned parameters reproduce it, and for surfaces
 * whether the foot is that of a normal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORLine.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "operators/QORDistanceMin.h"
#include "support/QORTestShapes.h"
#include "system/QORStatus.h"

namespace {

constexpr double kPi = std::numbers::pi;

// A space curve whose distance from most points has several local minima.
class Wave final : public QORCurve {
 public:
  Wave() : QORCurve({0.0, 10.0}) {}
  void EvalAt(double t, int order, QORMathPoint& p, QORMathVector* d1,
              QORMathVector* d2) const override {
    // The derivatives below must stay exact when this formula changes, because the oracle's Newton
    // steps use them as well as the operator.
    p = {t, std::sin(3 * t), 0.3 * std::cos(5 * t)};
    if (order >= 1 && d1) *d1 = {1.0, 3 * std::cos(3 * t), -1.5 * std::sin(5 * t)};
    if (order >= 2 && d2) *d2 = {0.0, -9 * std::sin(3 * t), -7.5 * std::cos(5 * t)};
  }
};

// The oracle: the best of dense samples, polished by Newton's method on (C − P)·C' and
// clamped to the interval. Independent of the operator's subdivision.
double DenseCurveDistance(const QORCurve& c, const QORMathPoint& p, double lo, double hi) {
  // On the full wave, of parameter length 10, the samples lie 0.0005 apart, far closer than its
  // oscillations, so the best sample falls in the basin of the global minimum.
  constexpr int kSamples = 20000;
  double best = 1e300, bestT = lo;
  for (int i = 0; i <= kSamples; ++i) {
    const double t = lo + (hi - lo) * i / kSamples;
    const double d = c.EvalPoint(t).DistanceTo(p);
    if (d < best) best = d, bestT = t;
  }
  double t = bestT;
  for (int it = 0; it < 30; ++it) {
    QORMathPoint q;
    QORMathVector d1, d2;
    c.EvalAt(t, 2, q, &d1, &d2);
    // g and h are half the first and half the second derivative of the squared distance, so g / h
    // is the Newton step towards a stationary distance.
    const double g = (q - p).Dot(d1), h = d1.SquareNorm() + (q - p).Dot(d2);
    // Without positive curvature the step would head for a maximum or divide by zero; the polish
    // stops and the best sample still counts in the final minimum.
    if (h <= 0) break;
    // The clamp holds t at an end of the interval when the foot of the perpendicular lies beyond
    // it, which makes the end point the answer there.
    t = std::clamp(t - g / h, lo, hi);
  }
  // Taking the smaller value means that a polish that wandered off cannot make the oracle worse
  // than its samples.
  return std::min(best, c.EvalPoint(t).DistanceTo(p));
}

double DenseSurfaceDistance(const QORSurface& s, const QORMathPoint& p, const QORUVBox& box) {
  // The grid has 401 × 401 points, borders included, so corners and edges of the box are
  // candidates in their own right.
  constexpr int kSamples = 400;
  double best = 1e300, u = box.uMin, v = box.vMin;
  for (int i = 0; i <= kSamples; ++i)
    for (int j = 0; j <= kSamples; ++j) {
      const double a = box.uMin + box.Width() * i / kSamples,
                   b = box.vMin + box.Height() * j / kSamples;
      const double d = s.EvalPoint({a, b}).DistanceTo(p);
      if (d < best) best = d, u = a, v = b;
    }
  // Polished one coordinate at a time, which stays right where the minimum lies on a border.
  for (int it = 0; it < 200; ++it) {
    QORSurfaceFrame f;
    s.EvalFrame(u, v, 2, f);
    QORMathVector r = f.S - p;
    // Half the second derivative of the squared distance along u with v held fixed. A step is
    // taken only where it is positive, since otherwise it would climb.
    const double a = f.Su.SquareNorm() + r.Dot(f.Suu);
    if (a > 0) u = std::clamp(u - r.Dot(f.Su) / a, box.uMin, box.uMax);
    // The frame is evaluated again at the new u; with the old one the step in v would aim at the
    // minimum of a line already left.
    s.EvalFrame(u, v, 2, f);
    r = f.S - p;
    const double c = f.Sv.SquareNorm() + r.Dot(f.Svv);
    if (c > 0) v = std::clamp(v - r.Dot(f.Sv) / c, box.vMin, box.vMax);
  }
  return std::min(best, s.EvalPoint({u, v}).DistanceTo(p));
}

QORMathPoint RandomPoint(std::mt19937& random, double half) {
  std::uniform_real_distribution<double> d(-half, half);
  // Braces evaluate their items from left to right, so x, y and z draw from the generator in a
  // fixed order and a seed gives the same points on each run with one library.
  return {d(random), d(random), d(random)};
}

struct CurveCase {
  const char* name;
  // Receives the factory of the running test, which then holds the curve; nothing geometric is
  // built when the cases are registered.
  std::function<QORCurve*(QORGeoFactory&)> make;
  QORCrvLimits limits;  // empty: the curve's own
  QORMathPoint centre;
  double spread;
};

class DistanceToCurve : public testing::TestWithParam<CurveCase> {};

// Random points around the curve: the operator, reused for every point, finds the global
// minimum that dense sampling finds.
TEST_P(DistanceToCurve, AgreesWithDenseSampling) {
  QORGeoFactory factory;
  QORCurve* curve = GetParam().make(factory);
  std::unique_ptr<QORDistanceMinPtCrv> op(
      QORCreateDistanceMin(&factory, nullptr, QORMathPoint(), curve, 1));
  const QORCrvLimits limits = GetParam().limits.IsEmpty() ? curve->GetLimits() : GetParam().limits;
  // The limits are set once, before the loop, so they have to survive the later calls of SetPoint
  // and Run.
  op->SetLimits(limits);
  std::mt19937 random(11);
  for (int k = 0; k < 60; ++k) {
    const QORMathPoint p =
        GetParam().centre + QORMathVector(RandomPoint(random, GetParam().spread));
    op->SetPoint(p);
    ASSERT_EQ(op->Run(), kSuccess);
    const double expected =
        DenseCurveDistance(*curve, p, limits.GetLow().GetParam(), limits.GetHigh().GetParam());
    EXPECT_NEAR(op->GetDistance(), expected, 1e-9) << GetParam().name << " point " << k;
    // Evaluating the curve at the returned parameter must give back the returned distance, so a
    // right distance with a wrong parameter fails here.
    EXPECT_NEAR(curve->EvalPoint(op->GetParam().GetParam()).DistanceTo(p), op->GetDistance(),
                1e-12);
    EXPECT_TRUE(limits.Contains(op->GetParam().GetParam()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DistanceToCurve,
    testing::Values(
        CurveCase{"wave", [](QORGeoFactory& f) { return f.Adopt(new Wave()); }, {}, {5, 0, 0}, 6.0},
        CurveCase{"wave part",
                  [](QORGeoFactory& f) { return f.Adopt(new Wave()); },
                  {2.2, 7.9},
                  {5, 0, 0},
                  6.0},
        CurveCase{"closed circle",
                  [](QORGeoFactory& f) {
                    // The parameter is arc length: a radius of 4 gives a circumference of 2π · 4 =
                    // 8π, hence one full turn.
                    return f.CreateCircle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 4.0, {0.0, 8 * kPi});
                  },
                  {},
                  {0, 0, 0},
                  6.0},
        CurveCase{"arc, feet beyond its ends",
                  [](QORGeoFactory& f) {
                    // With the limits 1 to 7 and radius 4, the arc spans the angles 0.25 to 1.75
                    // rad, so for many points the nearest place is an end.
                    return f.CreateCircle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 4.0, {0.0, 8 * kPi});
                  },
                  {1.0, 7.0},
                  {0, 0, 0},
                  6.0},
        CurveCase{"segment, ends",
                  [](QORGeoFactory& f) {
                    return f.CreateLine({0, 0, 0}, {3, 1, 0});
                  },
                  {},
                  {1.5, 0.5, 0},
                  8.0},
        CurveCase{"curve on a torus",
                  [](QORGeoFactory& f) {
                    auto* torus = f.Adopt(new qortest::Torus());
                    return f.CreatePLine(torus, {0.2, 0.1}, {5.0, 9.0});
                  },
                  {},
                  {0, 0, 0},
                  14.0}),
    [](const auto& info) {
      // The test framework accepts only letters, digits and underscores in names, so "wave part"
      // becomes "wave_part".
      std::string name = info.param.name;
      std::replace_if(
          name.begin(), name.end(),
          [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
      return name;
    });

TEST(DistanceToCurve, ClosedCircleParameterAndManyPointsOnOneOperator) {
  QORGeoFactory factory;
  constexpr double R = 4.0;
  QORCircle* circle = factory.CreateCircle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, R, {0.0, 2 * kPi * R});
  std::unique_ptr<QORDistanceMinPtCrv> op(
      QORCreateDistanceMin(&factory, nullptr, QORMathPoint(), circle, 1));
  for (int k = 0; k < 10000; ++k) {
    // The half step keeps the angle off 0 and 2π, where the closed circle has two parameters for
    // one point. rho runs from 1 to about 5.29, so the point is never on the axis, where the whole
    // circle is equally near.
    const double angle = 2 * kPi * (k + 0.5) / 10000, rho = 1.0 + 5.0 * (k % 7) / 7.0,
                 z = 0.1 * (k % 5);
    op->SetPoint({rho * std::cos(angle), rho * std::sin(angle), z});
    op->Run();
    // For k = 3, rho is 1 + 15/7 ≈ 3.143 and z is 0.3, so the distance is hypot(−0.857, 0.3) ≈
    // 0.908.
    ASSERT_NEAR(op->GetDistance(), std::hypot(rho - R, z), 1e-12);
    ASSERT_NEAR(op->GetParam().GetParam(), angle * R, 1e-9);
  }
}

TEST(DistanceToCurve, DegenerateCurveIsAFailureWithAFiniteAnswer) {
  QORGeoFactory factory;
  QORLine* point = factory.CreateLine({1, 1, 1}, {1, 1, 1});
  std::unique_ptr<QORDistanceMinPtCrv> op(
      QORCreateDistanceMin(&factory, nullptr, QORMathPoint(4, 5, 1), point, 1));
  EXPECT_EQ(op->Run(), kFailure);
  // From (4, 5, 1) to (1, 1, 1) the offsets are 3, 4 and 0, hence 5.
  EXPECT_DOUBLE_EQ(op->GetDistance(), 5.0);
  // The cast gives the null pointer a curve type, so that the overload for a point and a curve is
  // chosen.
  EXPECT_THROW(
      QORCreateDistanceMin(&factory, nullptr, QORMathPoint(), static_cast<QORCurve*>(nullptr), 0),
      QORMathInputError);
}

struct SurfaceCase {
  const char* name;
  // Returns a bare new object; the test hands it to its factory at once.
  std::function<qortest::AnalyticSurface*()> make;
  double spread;
};

class DistanceToSurface : public testing::TestWithParam<SurfaceCase> {};

TEST_P(DistanceToSurface, AgreesWithTheExactDistanceOrDenseSampling) {
  QORGeoFactory factory;
  qortest::AnalyticSurface* surface = factory.Adopt(GetParam().make());
  std::unique_ptr<QORDistanceMinPtSur> op(
      QORCreateDistanceMin(&factory, nullptr, QORMathPoint(), surface, 0, 1));
  std::mt19937 random(5);
  for (int k = 0; k < 40; ++k) {
    const QORMathPoint p = RandomPoint(random, GetParam().spread);
    op->SetPoint(p);
    ASSERT_EQ(op->Run(), kSuccess);
    // Surfaces with a closed formula give a value here; an empty result sends the case to the much
    // slower sampling.
    const auto exact = surface->ExactDistance(p);
    const double expected =
        exact ? *exact : DenseSurfaceDistance(*surface, p, surface->GetLimits().GetBox());
    EXPECT_NEAR(op->GetDistance(), expected, 1e-9) << GetParam().name << " point " << k;
    EXPECT_NEAR(surface->EvalPoint(op->GetSurParam()).DistanceTo(p), op->GetDistance(), 1e-12);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DistanceToSurface,
    testing::Values(SurfaceCase{"sphere", [] { return new qortest::Sphere(); }, 15.0},
                    SurfaceCase{"torus", [] { return new qortest::Torus(); }, 15.0},
                    SurfaceCase{"cylinder", [] { return new qortest::Cylinder(); }, 12.0},
                    SurfaceCase{"saddle", [] { return new qortest::Saddle(); }, 12.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Points on normals, closer than the least radius of curvature: the foot is known exactly
// and the result is valid, at the poles of the sphere too.
TEST(DistanceToSurface, FeetOfNormalsAreFoundAndValidIncludingPoles) {
  QORGeoFactory factory;
  auto* sphere = factory.Adopt(new qortest::Sphere(10.0));
  auto* torus = factory.Adopt(new qortest::Torus(10.0, 3.0));
  struct Foot {
    qortest::AnalyticSurface* surface;
    double u, v, d;
  };
  // The last number is a signed distance along the normal. Inward values stay short of the centre
  // of curvature, −9 in a sphere of radius 10 and −2.5 in a tube of radius 3, because past it
  // another point of the surface would be nearer.
  const Foot feet[] = {{sphere, 1.0, kPi / 2, 2.0}, {sphere, 0.0, -kPi / 2, -3.0},
                       {sphere, 2.0, 0.3, 5.0},     {sphere, 6.0, -1.2, -9.0},
                       {torus, 0.5, 0.5, 1.0},      {torus, 3.0, 3.0, -2.5},
                       {torus, 5.5, 1.57, 0.5},     {torus, 2 * kPi, 0.0, 2.0}};
  std::unique_ptr<QORDistanceMinPtSur> op;
  for (const Foot& foot : feet) {
    const QORMathPoint p = foot.surface->PointAtDistance(foot.u, foot.v, foot.d);
    op.reset(QORCreateDistanceMin(&factory, nullptr, p, foot.surface, 0, 0));
    EXPECT_TRUE(op->IsValid()) << foot.u << " " << foot.v;
    EXPECT_NEAR(op->GetDistance(), std::abs(foot.d), 1e-12);
    // The feet are compared in space, not in (u, v): at a pole every u gives the same point, and
    // on the torus u = 0 and u = 2π coincide.
    EXPECT_NEAR(foot.surface->EvalPoint(op->GetSurParam())
                    .DistanceTo(foot.surface->EvalPoint({foot.u, foot.v})),
                0.0, 1e-9);
  }
}

// Beyond the border the nearest point is not the foot of a normal: detected, with the
// run's status still 0 and the nearest point given.
TEST(DistanceToSurface, PointsBeyondTheBorderAreNotValid) {
  QORGeoFactory factory;
  QORPlane* plane =
      factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({0, 0}, {2, 1}));
  struct Case {
    QORMathPoint p;
    bool valid;
    double distance;
  };
  // The plane covers [0, 2] × [0, 1]. (2.5, 0.5, 0) is 0.5 past the edge; (−1, −1, 1) is nearest
  // to the corner (0, 0, 0), at √3. A point exactly on the border, or only 1e-7 beyond it, still
  // counts as valid.
  const Case cases[] = {{{1.0, 0.5, 3.0}, true, 3.0},
                        {{2.0, 0.5, -1.0}, true, 1.0},
                        {{2.5, 0.5, 0.0}, false, 0.5},
                        {{-1.0, -1.0, 1.0}, false, std::sqrt(3.0)},
                        {{1.0, 1.0 + 1e-7, 2.0}, true, std::hypot(2.0, 1e-7)}};
  std::unique_ptr<QORDistanceMinPtSur> op(
      QORCreateDistanceMin(&factory, nullptr, QORMathPoint(), plane, 0, 1));
  for (const Case& c : cases) {
    op->SetPoint(c.p);
    EXPECT_EQ(op->Run(), kSuccess);
    EXPECT_EQ(op->IsValid(), c.valid) << c.p.GetX() << " " << c.p.GetY();
    EXPECT_NEAR(op->GetDistance(), c.distance, 1e-14);
  }
  // Limits given at creation restrict the search.
  const QORSurLimits half({0, 0}, {1, 1});
  // The foot at u = 1.5 lies on the plane but outside the narrower limits, so the answer is their
  // border, and u must be exactly 1.
  op.reset(
      QORCreateDistanceMinLim(&factory, nullptr, QORMathPoint(1.5, 0.5, 1.0), plane, half, 0, 0));
  EXPECT_FALSE(op->IsValid());
  EXPECT_NEAR(op->GetSurParam().GetParamU(), 1.0, 0.0);
}

TEST(DistanceToSurface, StartParameterDoesNotTrapTheSearchInALocalMinimum) {
  QORGeoFactory factory;
  auto* torus = factory.Adopt(new qortest::Torus(10.0, 3.0));
  std::unique_ptr<QORDistanceMinPtSur> op(
      QORCreateDistanceMin(&factory, nullptr, QORMathPoint(), torus, 0, 1));
  // Near the outer side at u = 0; started on the opposite side of the ring.
  const QORMathPoint p(14.0, 0.5, 0.2);
  op->SetPoint(p, QORSurParam(kPi, kPi));
  op->Run();
  EXPECT_NEAR(op->GetDistance(), *torus->ExactDistance(p), 1e-12);
  // The same operator runs again with the other retry setting and must reach the same global
  // minimum.
  op->SetRetryOption(1);
  op->Run();
  EXPECT_NEAR(op->GetDistance(), *torus->ExactDistance(p), 1e-12);
}

TEST(DistanceToSurface, CollapsedSurfaceGivesAnInvalidFiniteAnswer) {
  QORGeoFactory factory;
  auto* collapsed = factory.Adopt(new qortest::CollapsedSurface());
  std::unique_ptr<QORDistanceMinPtSur> op(
      QORCreateDistanceMin(&factory, nullptr, QORMathPoint(1, 2, 4), collapsed, 0, 0));
  EXPECT_FALSE(op->IsValid());
  EXPECT_DOUBLE_EQ(op->GetDistance(), 1.0);
  EXPECT_TRUE(std::isfinite(op->GetSurParam().GetParamU()) &&
              std::isfinite(op->GetSurParam().GetParamV()));
}

TEST(DistanceBetweenCurves, AgreesWithDenseSamplingOfBothCurves) {
  QORGeoFactory factory;
  auto* wave = factory.Adopt(new Wave());
  QORCircle* circle = factory.CreateCircle({4, 0, 2}, {1, 1, 0}, {0, 0, 1}, 1.5, {0.0, 3 * kPi});
  QORLine* line = factory.CreateLine({-1, 2, 1}, {11, 1.5, -0.5});
  struct Case {
    QORCurve* a;
    QORCurve* b;
    QORCrvLimits la, lb;
  };
  const Case cases[] = {{wave, circle, wave->GetLimits(), circle->GetLimits()},
                        {wave, line, wave->GetLimits(), line->GetLimits()},
                        {wave, line, {6.0, 9.5}, {0.0, 0.3}},
                        {circle, line, circle->GetLimits(), line->GetLimits()}};
  for (const Case& c : cases) {
    std::unique_ptr<QORDistanceMinCrvCrv> op(QORCreateDistanceMin(&factory, nullptr, c.a, c.b, 1));
    // The limits come after creation and before Run; the third case narrows both curves, so a
    // search over their full length would fail it.
    op->SetLimits(c.la, c.lb);
    ASSERT_EQ(op->Run(), kSuccess);
    // Oracle: the best of dense samples of both curves, polished one parameter at a time.
    const double lo = c.la.GetLow().GetParam(), hi = c.la.GetHigh().GetParam();
    const double lo2 = c.lb.GetLow().GetParam(), hi2 = c.lb.GetHigh().GetParam();
    double best = 1e300, s = lo, t = lo2;
    for (int i = 0; i <= 2000; ++i)
      for (int j = 0; j <= 500; ++j) {
        const double si = lo + (hi - lo) * i / 2000, tj = lo2 + (hi2 - lo2) * j / 500;
        const double d = c.a->EvalPoint(si).DistanceTo(c.b->EvalPoint(tj));
        if (d < best) best = d, s = si, t = tj;
      }
    for (int it = 0; it < 300; ++it) {
      QORMathPoint pa, pb;
      QORMathVector a1, a2, b1, b2;
      c.a->EvalAt(s, 2, pa, &a1, &a2);
      c.b->EvalAt(t, 2, pb, &b1, &b2);
      const double ha = a1.SquareNorm() + (pa - pb).Dot(a2);
      if (ha > 0) s = std::clamp(s - (pa - pb).Dot(a1) / ha, lo, hi);
      // Only the first curve has moved, so it alone is evaluated again before the step in t; the
      // second curve's values are still current.
      c.a->EvalAt(s, 2, pa, &a1, &a2);
      const double hb = b1.SquareNorm() + (pb - pa).Dot(b2);
      if (hb > 0) t = std::clamp(t - (pb - pa).Dot(b1) / hb, lo2, hi2);
    }
    const double expected = std::min(best, c.a->EvalPoint(s).DistanceTo(c.b->EvalPoint(t)));
    // The operator may beat the oracle slightly but may not be worse by more than rounding; the
    // two-sided check after it rejects distances that are too small.
    EXPECT_LE(op->GetDistance(), expected + 1e-12);
    EXPECT_NEAR(op->GetDistance(), expected, 1e-9);
    EXPECT_NEAR(c.a->EvalPoint(op->GetFirstParam().GetParam())
                    .DistanceTo(c.b->EvalPoint(op->GetSecondParam().GetParam())),
                op->GetDistance(), 1e-12);
  }
}

}  // namespace
