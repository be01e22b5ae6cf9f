#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "geometry/QORCloneManager.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORGeoFactoryProtected.h"
#include "geometry/QORLine.h"
#include "geometry/QORNurbsCurve.h"
#include "geometry/QORPlane.h"
#include "math/QORMathSetOfPoints.h"
#include "nurbs/QORKnotVector.h"
#include "operators/QORProjection.h"
#include "support/QORTestShapes.h"
#include "system/QORStatus.h"

namespace {

constexpr double kPi = std::numbers::pi;

// A space curve with several turns, and its projection on z = 0: exact, with the
// parameter kept; where the plane's limits stop, the projection stops.
TEST(Projection, OnAPlaneIsExactAndStopsWhereThePlaneEnds) {
  QORGeoFactory factory;
  QORPlane* plane =
      factory.CreatePlane({0, 0, -1}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-1, -5}, {6, 5}));
  QORCircle* circle =
      factory.CreateCircle({2, 0, 3}, {0.3, 0.2, 1}, {1, 0, 0}, 3.0, {0.0, 2 * kPi * 3.0});
  std::unique_ptr<QORProjection> projection(QORCreateProjection(
      &factory, nullptr, circle, nullptr, plane, nullptr, nullptr, QORSkillRunAtCreation));
  // x = 2 + 3 cos-ish reaches below −1 and above 6? It stays within [−1, 5]: one piece.
  ASSERT_EQ(projection->GetNumberOfPieces(), 1);
  QORPCurve* piece = projection->GetPiece(1);
  EXPECT_EQ(piece->GetLimits(), circle->GetLimits());
  for (int k = 0; k <= 50; ++k) {
    const double t = 0.37 * k;
    const QORMathPoint c = circle->EvalPoint(t), p = piece->EvalPoint(t);
    EXPECT_NEAR(p.GetX(), c.GetX(), 1e-14);
    EXPECT_NEAR(p.GetY(), c.GetY(), 1e-14);
    EXPECT_NEAR(p.GetZ(), -1.0, 1e-14);
    EXPECT_LT((piece->EvalFirstDeriv(t) -
               QORMathVector(circle->EvalFirstDeriv(t).GetX(), circle->EvalFirstDeriv(t).GetY(), 0))
                  .Norm(),
              1e-14);
  }
  // A line crossing the border x = 6 at t = 0.7: the piece ends there.
  QORLine* line = factory.CreateLine({-0.3, 1, 2}, {8.7, 2, 0});  // x = −0.3 + 9 t
  projection.reset(QORCreateProjection(&factory, nullptr, line, nullptr, plane, nullptr, nullptr,
                                       QORSkillRunAtCreation));
  ASSERT_EQ(projection->GetNumberOfPieces(), 1);
  double t0, s0, t1, s1;
  projection->GetEndPairs(1, t0, s0, t1, s1);
  EXPECT_EQ(t0, 0.0);
  EXPECT_NEAR(t1, 0.7, 1e-12);
  EXPECT_EQ(s1, t1);
  std::unique_ptr<QORMapX> map(projection->CreateMapX(1));
  QORCrvParam s;
  map->GetEquivalentParam(line, QORCrvParam(0.4), s);
  EXPECT_EQ(s.GetParam(), 0.4);
}

// Circles about the axis of a sphere and of a torus project onto parallels whose feet
// are known: within a tenth of the resolution, and split where the limits in u stop.
TEST(Projection, OnCurvedSurfacesIsWithinATenthOfTheResolution) {
  QORGeoFactory factory;
  auto* sphere = factory.Adopt(new qortest::Sphere(10.0));
  auto* torus = factory.Adopt(new qortest::Torus(10.0, 3.0));
  struct Case {
    qortest::AnalyticSurface* surface;
    double rho, z;  // the circle
    double v;       // the latitude of its feet
    int pieces;
  };
  const double phi = 0.4, big = 13.0;
  const Case cases[] = {{sphere, big * std::cos(phi), big * std::sin(phi), phi, 1},
                        {torus, 11.0, 2.0, std::atan2(2.0, 1.0), 1}};
  for (const Case& c : cases) {
    QORCircle* circle =
        factory.CreateCircle({0, 0, c.z}, {0, 0, 1}, {1, 0, 0}, c.rho, {0.0, 1.8 * kPi * c.rho});
    std::unique_ptr<QORProjection> projection(QORCreateProjection(
        &factory, nullptr, circle, nullptr, c.surface, nullptr, nullptr, QORSkillRunAtCreation));
    ASSERT_EQ(projection->GetNumberOfPieces(), c.pieces);
    QORPCurve* piece = projection->GetPiece(1);
    for (int k = 0; k <= 500; ++k) {
      const double t = 1.8 * kPi * c.rho * k / 500;
      const QORMathPoint foot = c.surface->EvalPoint({t / c.rho, c.v});
      EXPECT_LT(piece->EvalPoint(t).DistanceTo(foot), 1e-4) << c.surface->IsA() << " " << t;
    }
  }
  // A tilted circle off the axis: its feet R c / |c| run on a curve in (u, v), which the
  // cubic spans must follow.
  QORCircle* tilted =
      factory.CreateCircle({1, 11, 3}, {1, 1, 1}, {1, -1, 0}, 5.0, {0.0, 2 * kPi * 5.0});
  std::unique_ptr<QORProjection> onSphere(QORCreateProjection(
      &factory, nullptr, tilted, nullptr, sphere, nullptr, nullptr, QORSkillRunAtCreation));
  ASSERT_EQ(onSphere->GetNumberOfPieces(), 1);
  for (int k = 0; k <= 2000; ++k) {
    const double t = 2 * kPi * 5.0 * k / 2000;
    const QORMathPoint c = tilted->EvalPoint(t);
    const QORMathVector toC = c - QORMathPoint(0, 0, 0);
    const QORMathPoint foot = QORMathPoint(0, 0, 0) + (10.0 / toC.Norm()) * toC;
    EXPECT_LT(onSphere->GetPiece(1)->EvalPoint(t).DistanceTo(foot), 1e-4) << t;
  }
  // Limits in u of [0, π]: the circle over [0, 1.8 π] leaves at u = π.
  const QORSurLimits half({0.0, -kPi / 2}, {kPi, kPi / 2});
  QORCircle* circle =
      factory.CreateCircle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 12.0, {0.0, 1.8 * kPi * 12.0});
  std::unique_ptr<QORProjection> projection(QORCreateProjection(
      &factory, nullptr, circle, nullptr, sphere, &half, nullptr, QORSkillRunAtCreation));
  ASSERT_EQ(projection->GetNumberOfPieces(), 1);
  EXPECT_NEAR(projection->GetPiece(1)->GetLimits().GetHigh().GetParam(), kPi * 12.0, 1e-9);
}

// The source's knots are breaks of the projection too.
TEST(Projection, KeepsTheBreaksOfItsSource) {
  QORGeoFactory factory;
  auto* torus = factory.Adopt(new qortest::Torus(10.0, 3.0));
  const double knots[3] = {0.0, 0.4, 1.0};
  const int mults[3] = {2, 1, 2};
  const QORMathPoint poles[3] = {{13.5, 0, 0}, {12, 6, 1}, {6, 11, -1}};
  QORNurbsCurve* polyline =
      QORGeoFactoryProtected::GetFactoryProtectedInterface(&factory)->CreateNurbsCurve(
          QORKnotVector(1, 0, 3, knots, mults, 0), 0, QORMathSetOfPoints(3, poles), nullptr);
  std::unique_ptr<QORProjection> projection(QORCreateProjection(
      &factory, nullptr, polyline, nullptr, torus, nullptr, nullptr, QORSkillRunAtCreation));
  ASSERT_EQ(projection->GetNumberOfPieces(), 1);
  const QORKnotVector* pieceKnots = projection->GetPiece(1)->GetKnotVector();
  ASSERT_NE(pieceKnots, nullptr);
  bool found = false;
  for (int i = 0; i < pieceKnots->GetNumberOfKnots(); ++i)
    found = found || pieceKnots->GetKnots()[i] == 0.4;
  EXPECT_TRUE(found);
  // Its points, at the corresponding parameters, are the feet of the source's points.
  const double resolution = factory.GetResolution();
  for (int k = 0; k <= 100; ++k) {
    const double t = 0.01 * k;
    const QORMathPoint c = polyline->EvalPoint(t);
    const double s = projection->GetCorrespondingParam(1, t);
    EXPECT_NEAR(projection->GetPiece(1)->EvalPoint(s).DistanceTo(c), *torus->ExactDistance(c),
                0.1 * resolution);
  }
}

// A piece on a plane is copied by the clone manager with its (u, v) and parameters, and
// keeps them when it is moved to another support and its plane is removed.
TEST(Projection, APieceOnAPlaneIsClonedAndKeepsItsUVWithoutItsPlane) {
  QORGeoFactory factory;
  QORPlane* plane =
      factory.CreatePlane({0, 0, 1}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-5, -5}, {5, 5}));
  QORCircle* circle = factory.CreateCircle({0, 0, 3}, {0, 0, 1}, {1, 0, 0}, 2.0, {0.0, 3.0});
  std::unique_ptr<QORProjection> projection(QORCreateProjection(
      &factory, nullptr, circle, nullptr, plane, nullptr, nullptr, QORSkillRunAtCreation));
  ASSERT_EQ(projection->GetNumberOfPieces(), 1);
  QORPCurve* piece = projection->GetPiece(1);
  QORCloneManager clones(&factory, 1);
  clones.Add(piece);
  ASSERT_EQ(clones.Run(), 0);
  auto* copy = dynamic_cast<QORPCurve*>(clones.ReadImage(piece));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, piece);
  EXPECT_EQ(copy->GetLimits(), piece->GetLimits());
  QORPlane* other =
      factory.CreatePlane({0, 0, -4}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-5, -5}, {5, 5}));
  copy->SetSupport(other);
  factory.Remove(plane);
  projection.reset();
  factory.Remove(piece);
  for (const double t : {0.0, 1.1, 3.0}) {
    const QORSurParam uv = copy->GetSurParam(QORCrvParam(t));
    EXPECT_NEAR(uv.GetParamU(), 2.0 * std::cos(t / 2.0), 1e-14);
    EXPECT_NEAR(uv.GetParamV(), 2.0 * std::sin(t / 2.0), 1e-14);
    EXPECT_NEAR(copy->EvalPoint(t).GetZ(), -4.0, 1e-14);
  }
}

}  // namespace
