#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORLine.h"
#include "geometry/QORPCurve.h"
#include "operators/QOREdgeCurve.h"
#include "support/QORTestShapes.h"

namespace {

// A meridian of a sphere as a curve on it (t in [0, 1], upwards) and as a circle in space
// (arc length, downwards): the edge finds them reversed, and its map is the affine law
// s = R (v1 − v0)(1 − t) to machine precision, beyond the ends too.
TEST(EdgeCurve, MapOfAReversedReparameterisedEdgeIsExact) {
  QORGeoFactory factory;
  constexpr double R = 6.0, u0 = 0.7, v0 = -1.2, v1 = 1.1;
  auto* sphere = factory.Adopt(new qortest::Sphere(R));
  QORPLine* meridian = factory.CreatePLine(sphere, {u0, v0}, {u0, v1});
  const QORMathVector x(std::cos(v1) * std::cos(u0), std::cos(v1) * std::sin(u0), std::sin(v1));
  const QORMathVector down(std::sin(v1) * std::cos(u0), std::sin(v1) * std::sin(u0), -std::cos(v1));
  QORCircle* circle = factory.CreateCircle({0, 0, 0}, x.Cross(down), x, R, {0.0, R * (v1 - v0)});

  std::unique_ptr<QOREdgeCurveComputation> computation(
      QORCreateEdgeCurveComputation(&factory, nullptr, meridian, circle));
  computation->SetLimits(meridian->GetLimits(), circle->GetLimits());
  ASSERT_EQ(computation->Run(), 0);
  QOREdgeCurve* edge = computation->GetEdgeCurve();
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->GetOrientation(1), 1);
  EXPECT_EQ(edge->GetOrientation(2), -1);
  EXPECT_EQ(edge->GetReferenceCurve(), meridian);
  std::unique_ptr<QORMapX> map(edge->CreateMapX(1, 2));
  std::unique_ptr<QORMathFunctionX> law(map->CreateFunctionX(1, 0, nullptr));
  computation.reset();  // the map outlives the computation and its edge
  factory.Remove(edge);
  const double slope = -R * (v1 - v0);
  for (const double t : {-0.02, 0.0, 0.25, 0.5, 0.9, 1.0, 1.02}) {
    QORCrvParam s, back;
    map->GetEquivalentParam(meridian, QORCrvParam(t), s);
    EXPECT_NEAR(s.GetParam(), R * (v1 - v0) * (1 - t), 1e-13) << t;
    map->GetEquivalentParam(circle, s, back);
    EXPECT_NEAR(back.GetParam(), t, 1e-14) << t;
    EXPECT_NEAR(law->EvalFirstDeriv(t), slope, 1e-11);
    EXPECT_NEAR(law->EvalSecondDeriv(t), 0.0, 1e-5);
  }
}

TEST(EdgeCurve, CurvesThatDoNotRunTogetherGiveNone) {
  QORGeoFactory factory;
  auto* sphere = factory.Adopt(new qortest::Sphere(6.0));
  QORPLine* meridian = factory.CreatePLine(sphere, {0.0, -1.0}, {0.0, 1.0});
  QORLine* chord = factory.CreateLine(meridian->EvalPoint(0.0), meridian->EvalPoint(1.0));
  std::unique_ptr<QOREdgeCurveComputation> computation(
      QORCreateEdgeCurveComputation(&factory, nullptr, meridian, chord));
  EXPECT_NE(computation->Run(), 0);
  EXPECT_EQ(computation->GetEdgeCurve(), nullptr);
}

}  // namespace
