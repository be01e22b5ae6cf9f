/*
 * Verifies the evaluation layer beneath the operators: surface frames to third order, normals,
 * boxes, curves on surfaces, circles, isoparametric curves and coordinate functions. Derivatives
 * are compared with central differences of the next lower order, and the rest with closed formulas
 * or dense samples. Several checks step outside a curve's limits on purpose, since evaluation has
 * to continue there. The last test borrows the coordinate functions of a surface in nested calls
 * and must give them back as often as it took them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORLine.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "support/QORTestShapes.h"

namespace {

using qortest::AnalyticSurface;

double Gap(const QORMathVector& a, const QORMathVector& b) {
  return (a - b).Norm();
}

// Central differences of order 2 in h: for h = 1e-4 the error is about 1e-8 of the scale.
TEST(SurfaceEvaluation, DerivativesToOrderThreeAgreeWithDifferences) {
  std::vector<std::unique_ptr<AnalyticSurface>> shapes;
  shapes.push_back(std::make_unique<qortest::Sphere>());
  shapes.push_back(std::make_unique<qortest::Cylinder>());
  shapes.push_back(std::make_unique<qortest::Torus>());
  shapes.push_back(std::make_unique<qortest::Saddle>());
  std::mt19937 random(7);
  // Samples keep a tenth of the box away from its borders, which leaves room for the steps of h on
  // both sides.
  std::uniform_real_distribution<double> unit(0.1, 0.9);
  constexpr double h = 1e-4, kTol = 1e-5;
  for (const auto& s : shapes) {
    const QORUVBox& box = s->GetLimits().GetBox();
    for (int k = 0; k < 20; ++k) {
      const double u = box.uMin + unit(random) * box.Width(),
                   v = box.vMin + unit(random) * box.Height();
      QORSurfaceFrame f, fu0, fu1, fv0, fv1;
      // Order 3 is requested at the shifted points as well, because the differences of Suu, Suv
      // and Svv are taken from those frames.
      s->EvalFrame(u, v, 3, f);
      s->EvalFrame(u - h, v, 3, fu0), s->EvalFrame(u + h, v, 3, fu1);
      s->EvalFrame(u, v - h, 3, fv0), s->EvalFrame(u, v + h, 3, fv1);
      // These take a pointer to a member of the frame and return its difference quotient in u or
      // in v. Each derivative is thus checked against the analytic one an order below, so rounding
      // is divided by 2h only once.
      auto du = [&](QORMathVector QORSurfaceFrame::*m) { return (fu1.*m - fu0.*m) / (2 * h); };
      auto dv = [&](QORMathVector QORSurfaceFrame::*m) { return (fv1.*m - fv0.*m) / (2 * h); };
      EXPECT_LT(Gap(f.Su, (fu1.S - fu0.S) / (2 * h)), kTol) << s->IsA();
      EXPECT_LT(Gap(f.Sv, (fv1.S - fv0.S) / (2 * h)), kTol);
      EXPECT_LT(Gap(f.Suu, du(&QORSurfaceFrame::Su)), kTol);
      EXPECT_LT(Gap(f.Suv, dv(&QORSurfaceFrame::Su)), kTol);
      EXPECT_LT(Gap(f.Svv, dv(&QORSurfaceFrame::Sv)), kTol);
      EXPECT_LT(Gap(f.Suuu, du(&QORSurfaceFrame::Suu)), kTol);
      EXPECT_LT(Gap(f.Suuv, dv(&QORSurfaceFrame::Suu)), kTol);
      EXPECT_LT(Gap(f.Suvv, dv(&QORSurfaceFrame::Suv)), kTol);
      EXPECT_LT(Gap(f.Svvv, dv(&QORSurfaceFrame::Svv)), kTol);
      QORMathVector n;
      ASSERT_TRUE(s->EvalNormal({u, v}, n));
      EXPECT_LT(Gap(n, s->ExactNormal(u, v)), 1e-12);
    }
  }
}

// At a pole Su vanishes: the tangent plane and the normal are the limits from inside.
TEST(SurfaceEvaluation, NormalAndTangentPlaneAtTheSpherePoles) {
  qortest::Sphere sphere(4.0);
  for (const double v : {-std::numbers::pi / 2, std::numbers::pi / 2}) {
    // At a pole all values of u name the same point, so the normal must not depend on which one is
    // passed.
    for (const double u : {0.0, 1.0, 4.0}) {
      QORMathVector n, du, dv;
      ASSERT_TRUE(sphere.EvalNormal({u, v}, n));
      EXPECT_LT(Gap(n, QORMathVector(0, 0, v > 0 ? 1 : -1)), 1e-12) << u << " " << v;
      ASSERT_TRUE(sphere.EvalTangentPlane({u, v}, du, dv));
      EXPECT_NEAR(du.Dot(n), 0.0, 1e-12);
      EXPECT_NEAR(dv.Dot(n), 0.0, 1e-12);
    }
  }
  qortest::CollapsedSurface collapsed;
  QORMathVector n;
  // Where no normal exists the call reports false and leaves a zero vector, never a leftover or
  // NaN direction.
  EXPECT_FALSE(collapsed.EvalNormal({0.5, 0.5}, n));
  EXPECT_EQ(n.Norm(), 0.0);
}

TEST(SurfaceEvaluation, BoxEnclosesDenseSamples) {
  qortest::Torus torus;
  QORMathPoint low, high;
  const QORSurLimits part({0.3, 0.2}, {2.0, 2.9});
  ASSERT_TRUE(torus.GetBox(low, high, &part));
  for (int i = 0; i <= 200; ++i)
    for (int j = 0; j <= 200; ++j) {
      // The samples cover exactly the part passed to GetBox: u from 0.3 to 2.0 and v from 0.2 to
      // 2.9, ends included.
      const QORMathPoint p = torus.EvalPoint({0.3 + 1.7 * i / 200, 0.2 + 2.7 * j / 200});
      for (int k = 0; k < 3; ++k) {
        // No tolerance is granted: the box is a bound, and a sample outside it by even one
        // rounding step is an error.
        EXPECT_GE(p[k], low[k]);
        EXPECT_LE(p[k], high[k]);
      }
    }
  // Enclosing by a bound, not by luck, yet within 1 % of the extent: x reaches
  // (10 + 3 cos 0.2) cos 0.3.
  const double reach = (10 + 3 * std::cos(0.2)) * std::cos(0.3);
  // reach is about 12.94 · 0.9553 ≈ 12.36, so the upper bound in x must stay below about 12.49.
  EXPECT_LT(high[0], reach + 0.01 * reach);
}

TEST(CurveEvaluation, CurveOnSurfaceFollowsTheChainRuleAndLineEndsAreExact) {
  QORGeoFactory factory;
  auto* torus = factory.Adopt(new qortest::Torus());
  const QORSurParam a(0.3, 1.1), b(2.9, 4.7);
  QORPLine* line = factory.CreatePLine(torus, a, b, {-1.0, 2.0});
  // The ends are compared exactly. A plain a + (b − a) · w may miss b by a rounding error at w =
  // 1, so changes to the interpolation must keep both ends exact.
  EXPECT_EQ(line->GetSurParam(QORCrvParam(-1.0)), a);
  EXPECT_EQ(line->GetSurParam(QORCrvParam(2.0)), b);
  constexpr double h = 1e-5;
  // Outside the limits too.
  for (const double t : {-1.3, -0.2, 0.7, 1.9, 2.4}) {
    QORCrvEvalLocal local;
    line->Eval(QORCrvParam(t), QORCrvEvalCommand::EvalUpToSecondDerivative, local);
    const QORMathVector d1 = (line->EvalPoint(t + h) - line->EvalPoint(t - h)) / (2 * h);
    // Differences of the first derivative are used because a second difference of points would
    // divide their rounding by h² = 1e-10 and drown the result.
    const QORMathVector d2 = (line->EvalFirstDeriv(t + h) - line->EvalFirstDeriv(t - h)) / (2 * h);
    EXPECT_LT(Gap(local.GetFirstDeriv(), d1), 1e-6);
    EXPECT_LT(Gap(local.GetSecondDeriv(), d2), 1e-5);
    const QORSurParam uv = line->GetSurParam(QORCrvParam(t));
    EXPECT_LT(local.GetPoint().DistanceTo(torus->EvalPoint(uv)), 1e-14);
  }
  // Swapping the ends keeps the limits, so the low parameter −1 now gives b.
  line->SetEnds(b, a);
  EXPECT_EQ(line->GetSurParam(QORCrvParam(-1.0)), b);
}

TEST(CurveEvaluation, CircleParameterIsArcLength) {
  QORGeoFactory factory;
  constexpr double R = 3.0;
  // Neither the axis nor the start direction has unit length, so the circle must normalise both;
  // otherwise the speed and radius checks below would fail.
  QORCircle* circle =
      factory.CreateCircle({1, 2, 3}, {0, 0, 2}, {1, 1, 0}, R, {0.0, 2 * std::numbers::pi * R});
  EXPECT_EQ(circle->GetRadius(), R);
  // One turn is 6π ≈ 18.85 long, so the values from −2 to 23.5 run past both ends of the limits.
  for (double s = -2.0; s < 25.0; s += 1.7) {
    EXPECT_NEAR(circle->EvalFirstDeriv(s).Norm(), 1.0, 1e-15);
    EXPECT_NEAR(circle->EvalSecondDeriv(s).Norm(), 1.0 / R, 1e-15);
    EXPECT_NEAR(circle->EvalPoint(s).DistanceTo({1, 2, 3}), R, 1e-14);
  }
  // A quarter of the length is a quarter turn.
  const QORMathVector start = circle->EvalPoint(0.0) - QORMathPoint(1, 2, 3);
  // The parameter 0.5 · π · 3 ≈ 4.71 is a quarter of 18.85, so the two radius vectors are
  // perpendicular.
  const QORMathVector quarter =
      circle->EvalPoint(0.5 * std::numbers::pi * R) - QORMathPoint(1, 2, 3);
  EXPECT_NEAR(start.Dot(quarter), 0.0, 1e-13);
}

// The (u, v) box of a curve on a surface is tight: it touches the dense samples.
TEST(CurveEvaluation, UVBoxOfACurvedCurveIsTight) {
  QORGeoFactory factory;
  auto* plane =
      factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-10, -10}, {10, 10}));
  // A curve on a surface curved in (u, v): the parameter line of a circle, through an
  // isoparametric curve of a surface chart would be straight, so make one by hand.
  struct Arc final : QORPCurve {
    explicit Arc(QORSurface* s) : QORPCurve(s, {0.3, 5.0}) {}
    void EvalUVAt(double t, int order, QORMathPoint2D& uv, QORMathVector2D* d1,
                  QORMathVector2D* d2) const override {
      // An ellipse in (u, v) with half axes 2 and 1; its extremes in u and v fall at different
      // parameters, partly inside the interval.
      uv = {2 * std::cos(t), std::sin(t)};
      if (order >= 1 && d1) *d1 = {-2 * std::sin(t), std::cos(t)};
      if (order >= 2 && d2) *d2 = {-2 * std::cos(t), -std::sin(t)};
    }
  };
  auto* arc = factory.Adopt(new Arc(plane));
  QORUVBox box;
  ASSERT_TRUE(arc->GetUVBox(box));
  // Over [0.3, 5]: u reaches −2 at π, v reaches 1 at π/2 and −1 at 3π/2.
  EXPECT_NEAR(box.uMin, -2.0, 1e-14);
  EXPECT_NEAR(box.vMax, 1.0, 1e-14);
  EXPECT_NEAR(box.vMin, -1.0, 1e-14);
  // u would peak at 0 or 2π, both outside the interval, so the maximum sits at the start: 2 cos
  // 0.3 ≈ 1.91, against 0.57 at t = 5.
  EXPECT_NEAR(box.uMax, 2 * std::cos(0.3), 1e-15);
}

TEST(CurveEvaluation, IsoparametricCurvesRunAlongTheLimits) {
  QORGeoFactory factory;
  auto* torus = factory.Adopt(new qortest::Torus());
  // Direction 2 holds v at 1.0 and lets u run, with u itself as the parameter: 0.5 gives (0.5,
  // 1.0).
  QORPCurve* iso = torus->CreateIsoparametric(2, 1.0, &factory);
  ASSERT_NE(iso, nullptr);
  EXPECT_EQ(iso->GetLimits().GetHigh().GetParam(), 2 * std::numbers::pi);
  EXPECT_EQ(iso->GetSurParam(QORCrvParam(0.5)), QORSurParam(0.5, 1.0));
  EXPECT_THROW(torus->CreateIsoparametric(3, 1.0, &factory), QORMathInputError);
  // The value to hold fixed must lie within the surface's limits; 9.0 is past 2π ≈ 6.28 and is
  // refused.
  EXPECT_THROW(torus->CreateIsoparametric(1, 9.0, &factory), QORMathInputError);
}

}  // namespace

namespace {

TEST(CoordinateFunctions, CurveAndSurfaceFunctionsEvaluateTheGeometryAndNest) {
  qortest::Torus torus;
  const QORMathFunctionXY *x = nullptr, *y = nullptr, *z = nullptr;
  // Taking the functions again while they are already out is allowed, but each call needs its own
  // return below; a fourth return after three takes throws.
  for (int depth = 0; depth < 3; ++depth) torus.TakeCoordinateFunctions(x, y, z);
  ASSERT_TRUE(x && y && z);
  QORSurfaceFrame f;
  torus.EvalFrame(0.7, 2.1, 3, f);
  EXPECT_EQ(x->Eval(0.7, 2.1), f.S.GetX());
  EXPECT_EQ(y->EvalSecondDerivXY(0.7, 2.1), f.Suv.GetY());
  EXPECT_EQ(z->EvalThirdDerivY3(0.7, 2.1), f.Svvv.GetZ());
  // Up to third order there are 1 + 2 + 3 + 4 = 10 numbers, and the array must hold them; the
  // derivative uuv stands at index 7.
  double values[10];
  y->Eval(0.7, 2.1, QORMathFunctionXY::kUpToThird, values);
  EXPECT_EQ(values[7], f.Suuv.GetY());
  for (int depth = 0; depth < 3; ++depth) torus.GiveBackCoordinateFunctions();
  EXPECT_THROW(torus.GiveBackCoordinateFunctions(), QORError);

  QORGeoFactory factory;
  QORCircle* circle = factory.CreateCircle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 2.0, {0.0, 1.0});
  const QORMathFunctionX *cx = nullptr, *cy = nullptr, *cz = nullptr;
  circle->GetCoordinateFunctions(cx, cy, cz);
  // Beyond the limits too: x = 2 cos(s/2), x''' = sin(s/2)/4.
  for (const double s : {-0.1, 0.5, 1.05}) {
    EXPECT_NEAR(cx->Eval(s), 2 * std::cos(s / 2), 1e-15);
    EXPECT_NEAR(cy->EvalFirstDeriv(s), std::cos(s / 2), 1e-15);
    // The third derivative is held to 1e-8 only, while values and first derivatives must agree to
    // 1e-15.
    EXPECT_NEAR(cx->EvalThirdDeriv(s), std::sin(s / 2) / 4, 1e-8);
    EXPECT_EQ(cz->Eval(s), 0.0);
  }
}

}  // namespace
