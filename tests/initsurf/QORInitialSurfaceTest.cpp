#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "QORIPContact.h"
#include "QORPContactLocation.h"
#include "geometry/QORNurbsSurface.h"
#include "initsurf/QORInitialSurfaceFixture.h"
#include "math/QORMathSetOfPoints.h"
#include "support/QORTestShapes.h"

namespace {

using Probe = QORInitialSurfaceProbe;
constexpr double kPi = std::numbers::pi;

// A plane of space with an orthonormal frame, to draw polygons in.
struct TiltedPlane {
  QORMathPoint origin{10.0, 20.0, 30.0};
  QORMathVector normal = QORMathVector(1.0, 2.0, 3.0) / std::sqrt(14.0);
  QORMathVector e1 = QORMathVector(2.0, -1.0, 0.0) / std::sqrt(5.0);
  QORMathVector e2 = normal.Cross(e1);
  QORMathPoint At(double x, double y) const { return origin + x * e1 + y * e2; }
  std::vector<QORMathPoint> Polygon(int iSides, double iRadius) const {
    std::vector<QORMathPoint> corners;
    for (int k = 0; k < iSides; ++k)
      corners.push_back(
          At(iRadius * std::cos(2 * kPi * k / iSides), iRadius * std::sin(2 * kPi * k / iSides)));
    return corners;
  }
};

double Distance(const TiltedPlane& iPlane, const QORMathPoint& p) {
  return std::fabs((p - iPlane.origin).Dot(iPlane.normal));
}

// A planar polygon: the computed plane is the hole's own, the plane itself is the
// result and nothing is solved.
TEST(InitialSurface, PlanarPolygonIsItsOwnResult) {
  const TiltedPlane tilted;
  for (int sides : {3, 5, 8}) {
    qortest::BuilderFixture f;
    const auto corners = tilted.Polygon(sides, 40.0);
    f.AddPolygon(corners);
    ASSERT_EQ(f.builder.Run(), 0) << sides;
    EXPECT_EQ(Probe::SurfInitIsResult(f.builder), 1);
    EXPECT_EQ(Probe::PlateFE(f.builder), nullptr);
    EXPECT_EQ(Probe::NurbsResult(f.builder), nullptr);
    QORSurface* result = f.builder.GetSurface();
    ASSERT_TRUE(result);
    // Dense samples of the result lie in the hole's plane, and the polygon's corners are
    // points of the result.
    const QORUVBox box = result->GetLimits().GetBox();
    for (int a = 0; a <= 20; ++a)
      for (int b = 0; b <= 20; ++b)
        EXPECT_LE(Distance(tilted, result->EvalPoint({box.uMin + a * box.Width() / 20,
                                                      box.vMin + b * box.Height() / 20})),
                  1e-9);
    for (const QORMathPoint& corner : corners) {
      QORMathVector n;
      result->EvalNormal({box.uMin, box.vMin}, n);
      EXPECT_NEAR(std::fabs(n.Dot(tilted.normal)), 1.0, 1e-12);
      EXPECT_LE(Distance(tilted, corner), 1e-9);
    }
  }
}

// With one side left out of the plane's sampling, the plane still goes through the
// others only: the unfilled slots of that side take no part in it.
TEST(InitialSurface, PlaneThroughTheSampledPointsOnly) {
  const TiltedPlane tilted;
  qortest::BuilderFixture f;
  f.builder.SetLevel(2);
  f.AddPolygon(tilted.Polygon(5, 40.0));
  f.builder.IsInitialSurfacePlane();
  Probe::Curves(f.builder)[3]->SetIgnored(1);  // as a failed projection leaves it
  ASSERT_EQ(f.builder.ComputeSurfinit(), 0);
  const QORMathSetOfPoints* points = Probe::PlanePoints(f.builder);
  ASSERT_TRUE(points);
  EXPECT_EQ(points->GetNumberOfPoints(), 4 * 20);
  for (int k = 0; k < points->GetNumberOfPoints(); ++k)
    EXPECT_LE(Distance(tilted, points->GetPoint(k)), 1e-9);
  EXPECT_NEAR(std::fabs(Probe::InitialPlane(f.builder).GetNormal().Dot(tilted.normal)), 1.0, 1e-12);
}

// More inactive constraints than constraints on a support: the subset of the supports'
// points is empty, not of a negative size, and the plane is the circle's.
TEST(InitialSurface, InactiveConstraintsDoNotUnderflowTheSubset) {
  const TiltedPlane tilted;
  qortest::BuilderFixture f;
  f.builder.SetLevel(3);
  QORCurve* circle = f.factory.CreateCircle(tilted.origin, tilted.normal, tilted.e1, 30.0,
                                            QORCrvLimits(0.0, 2 * kPi * 30.0));
  f.AddCurve(circle, 1);
  f.AddLine(tilted.At(0, 0) + 5.0 * tilted.normal, tilted.At(1, 1) + 9.0 * tilted.normal, 0);
  f.AddLine(tilted.At(2, 0) + 5.0 * tilted.normal, tilted.At(3, 1) + 9.0 * tilted.normal, 0);
  f.builder.SetCurveConstraintInactive(2, 1);
  f.builder.SetCurveConstraintInactive(3, 1);
  ASSERT_EQ(f.builder.IsInitialSurfacePlane(), 1);
  EXPECT_NEAR(std::fabs(Probe::InitialPlane(f.builder).GetNormal().Dot(tilted.normal)), 1.0, 1e-12);
  EXPECT_EQ(Probe::SurfInitIsResult(f.builder), 1);
}

// A free curve that leaves a side of a square hole straight up and bends over it: where
// it rises steeply near the side its samples get a G0 relaxation zone, held on the
// finite-element plate too, and the plane is refused for its points.
TEST(InitialSurface, SteepFreeCurveGetsSlopeZones) {
  qortest::BuilderFixture f;
  f.builder.SetLevel(2);
  f.AddPolygon({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}});
  constexpr double kR = 20.0;
  QORCurve* arc = f.factory.CreateCircle({50, 20.5, 0}, {1, 0, 0}, {0, -1, 0}, kR,
                                         QORCrvLimits(0.0, 0.5 * kPi * kR));
  ASSERT_NEAR(arc->EvalPoint(0.0).DistanceTo({50, 0.5, 0}), 0.0, 1e-12);
  f.AddCurve(arc, 0);
  ASSERT_EQ(f.builder.IsInitialSurfacePlane(), 0);
  EXPECT_NEAR(std::fabs(Probe::InitialPlane(f.builder).GetNormal().GetZ()), 1.0, 1e-12);
  EXPECT_GT(Probe::AnglePoints(f.builder), 60.0);
  const QORCurveConstraint* steep = nullptr;
  for (QORCurveConstraint* c : Probe::Curves(f.builder))
    if (c->_IsBound == 0) steep = c;
  ASSERT_TRUE(steep);
  EXPECT_EQ(steep->_ZonesOnFE, 1);
  ASSERT_GE(steep->GetNbG0RelaxZones(), 1);
  // The zone starts where the arc, seen from the side, stands within 20 degrees of the
  // normal (its angle θ from the start with tan⁻¹((0.5 + R(1 − cos θ)) / (R sin θ)) < 20)
  // and ends before its chords lean below 60 degrees (θ < 30 degrees at their middle).
  double a = 0.0, b = 0.0;
  steep->GetG0RelaxZone(1, a, b);
  const double step = 0.5 * kPi * kR / 20;
  auto theta = [&](double s) { return s / kR * 180.0 / kPi; };
  EXPECT_GE(theta(std::min(a, b)), 4.5);
  EXPECT_LE(theta(std::max(a, b)), 30.0);
  EXPECT_GE(std::fabs(b - a), step - 1e-9);
}

// ---------------------------------------------------------------------------------------
// A lone cloud
// ---------------------------------------------------------------------------------------

TEST(CloudParameterisation, AffineFitReturnsItsOriginAndDirections) {
  const QORMathPoint o(3.0, -2.0, 7.0);
  const QORMathVector a(1.0, 0.5, -0.25), b(-0.3, 2.0, 0.75);
  std::mt19937 random(3);
  std::uniform_real_distribution<double> param(-5.0, 5.0);
  std::vector<QORMathPoint> points;
  std::vector<QORSurParam> uv;
  for (int k = 0; k < 40; ++k) {
    const double u = param(random), v = param(random);
    uv.emplace_back(u, v);
    points.push_back(o + u * a + v * b);
  }
  qortest::BuilderFixture f;
  f.AddCloud(points, uv);
  QORMathPoint origin;
  QORMathVector first, second;
  ASSERT_EQ(f.builder.SolveInitSurfaceFit(Probe::Clouds(f.builder)[1], origin, first, second), 0);
  EXPECT_NEAR(origin.DistanceTo(o), 0.0, 1e-9);
  EXPECT_NEAR((first - a).Norm(), 0.0, 1e-9);
  EXPECT_NEAR((second - b).Norm(), 0.0, 1e-9);

  // At level 11 the initial surface is the plane of that fit: it holds every point.
  f.builder.SetLevel(11);
  ASSERT_EQ(f.builder.IsInitialSurfacePlane(), 1);
  QORSurface* plane = Probe::SurfInit(f.builder);
  ASSERT_TRUE(plane && plane->IsAKindOf("QORPlane"));
  for (const QORMathPoint& p : points)
    EXPECT_LE(std::fabs(static_cast<QORPlane*>(plane)->GetMathPlane().SignedDistanceTo(p)), 1e-9);
}

// At other levels the initial surface is constant at the points' centre over their box.
TEST(CloudParameterisation, ConstantSurfaceAtTheCentre) {
  qortest::BuilderFixture f;
  f.builder.SetLevel(5);
  f.AddCloud({{0, 0, 0}, {4, 0, 1}, {4, 2, 2}, {0, 2, 3}}, {{0, 0}, {2, 0}, {2, 1}, {0, 1}});
  ASSERT_EQ(f.builder.IsInitialSurfacePlane(), 1);
  QORSurface* surface = Probe::SurfInit(f.builder);
  ASSERT_TRUE(surface && surface->IsAKindOf("QORNurbsSurface"));
  for (double u : {0.0, 1.0, 2.0})
    EXPECT_NEAR(surface->EvalPoint({u, 0.5}).DistanceTo({2.0, 1.0, 1.5}), 0.0, 1e-12);
  const QORUVBox box = surface->GetLimits().GetBox();
  const double c = 0.01 * 1.0 + 100 * f.factory.GetTolerance().GetResolution();
  EXPECT_NEAR(box.uMin, -c, 1e-12);
  EXPECT_NEAR(box.vMax, 1.0 + c, 1e-12);
}

// A cloud without a point to average, or (from level 12, where no margin widens the box)
// with a single v, cannot be parameterised: the answer says so.
TEST(CloudParameterisation, RefusedWithoutAnExtent) {
  struct Case {
    int level;
    std::vector<QORSurParam> uv;
    bool filterAll;
  };
  const Case cases[] = {{5, {{0, 0}, {1, 0}, {2, 0}}, true}, {12, {{0, 0}, {1, 0}, {2, 0}}, false}};
  for (const Case& k : cases) {
    qortest::BuilderFixture f;
    f.builder.SetLevel(k.level);
    QORIPowerCldPolygon* cloud = f.AddCloud({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, k.uv);
    if (k.filterAll)
      for (int i = 0; i < 3; ++i) cloud->SetIsFiltered(i, 1);
    EXPECT_EQ(f.builder.Parameterization(), 1) << k.level;
    EXPECT_EQ(Probe::SurfInit(f.builder), nullptr);
  }
}

// The filter thins the points in (u, v) the same wherever their box lies.
TEST(FilterConstraintPoints, SameSamplesWhateverTheBoxPosition) {
  std::vector<QORMathPoint> points;
  std::vector<QORSurParam> uv;
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j) {
      points.emplace_back(i, j, 0.0);
      uv.emplace_back(i, j);
      if ((i + j) % 7 == 0) {  // a twin 0.01 away, below the minimal step of 10^-2.5 × 10
        points.emplace_back(i + 0.01, j, 0.0);
        uv.emplace_back(i + 0.01, j);
      }
    }
  std::vector<std::vector<unsigned char>> excluded;
  for (double shift : {0.0, -1000.0, 500.0}) {
    std::vector<QORSurParam> shifted;
    for (const QORSurParam& p : uv)
      shifted.emplace_back(p.GetParamU() + shift, p.GetParamV() + shift);
    qortest::BuilderFixture f;
    f.AddCloud(points, shifted);
    ASSERT_EQ(f.builder.FilterConstraintPoints(), 0);
    std::vector<unsigned char> flags;
    for (int k = 0; k < static_cast<int>(points.size()); ++k) {
      unsigned char flag = 9;
      Probe::Clouds(f.builder)[1]->GetIsExcluded(k, &flag);
      flags.push_back(flag);
    }
    excluded.push_back(flags);
  }
  // Of each pair the lower index goes: the grid point before its twin.
  int expected = 0;
  for (std::size_t k = 0; k + 1 < uv.size(); ++k)
    if (uv[k + 1].GetParamU() - uv[k].GetParamU() == 0.01 ||
        std::fabs(uv[k + 1].GetParamU() - uv[k].GetParamU() - 0.01) < 1e-12) {
      EXPECT_EQ(excluded[0][k], 1) << k;
      ++expected;
    }
  EXPECT_EQ(std::count(excluded[0].begin(), excluded[0].end(), 1), expected);
  EXPECT_EQ(excluded[1], excluded[0]);
  EXPECT_EQ(excluded[2], excluded[0]);
}

}  // namespace

namespace {

// The box of the plane shrinks around its points from level 9 (mode 0) or 8 (mode 1),
// and keeps them all inside with the margin; below those levels, or from level 10 with
// a steep angle measured, nothing changes.
TEST(UpdateInitialPlane, ShrinksTheBoxAroundThePoints) {
  // Points of a rectangle 40 × 10 turned 30 degrees in the plane z = 0.
  const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
  std::vector<QORMathPoint> points;
  for (double x : {-20.0, 20.0})
    for (double y : {-5.0, 5.0}) points.emplace_back(c * x - s * y, s * x + c * y, 0.0);
  QORMathSetOfPoints set(4, points.data());
  struct Case {
    int level, mode;
    double angle;
    bool shrinks;
  };
  const Case cases[] = {{9, 0, 0.0, true},
                        {8, 0, 0.0, false},
                        {8, 1, 0.0, true},
                        {10, 0, 0.0, true},
                        {10, 0, 55.0, false}};
  for (const Case& k : cases) {
    qortest::BuilderFixture f;
    f.builder.SetLevel(k.level);
    QORPlane* plane =
        f.factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-30, -30}, {30, 30}));
    Probe::SetSurfInit(f.builder, plane);
    Probe::SetAngles(f.builder, k.angle, k.angle);
    const QORUVBox before = plane->GetLimits().GetBox();
    ASSERT_EQ(f.builder.UpdateInitialPlane(&set, 0.0, k.mode), 0);
    const QORUVBox after = plane->GetLimits().GetBox();
    if (!k.shrinks) {
      EXPECT_EQ(after, before) << k.level << " " << k.mode;
      continue;
    }
    EXPECT_LT(after.Width() * after.Height(), 0.5 * before.Width() * before.Height()) << k.level;
    for (const QORMathPoint& p : points) {
      const QORSurParam uv = plane->Projection(p);
      EXPECT_TRUE(plane->GetLimits().Contains(uv.GetParamU(), uv.GetParamV())) << k.level;
      EXPECT_NEAR(plane->EvalPoint(uv).DistanceTo(p), 0.0, 1e-9);
    }
    if (k.mode == 1) {
      EXPECT_GE(after.Width(), after.Height());  // the long side along u
    }
  }
}

// Total projection only where neighbours share a curve, a lone constraint being its own
// neighbour; and the chord angle of a missing surface is 0.
TEST(ReprojectAllConstraints, OnlyWhereNeighboursShareACurve) {
  for (int sides : {1, 2, 4}) {
    qortest::BuilderFixture f;
    QORPlane* plane =
        f.factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-50, -50}, {50, 50}));
    QORLine* shared = f.factory.CreateLine({0, 0, 2}, {10, 0, 2});
    if (sides == 4)
      f.AddPolygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    else
      for (int k = 0; k < sides; ++k) f.AddCurve(shared);
    EXPECT_EQ(f.builder.ReprojectAllConstraints(plane), 0);
    for (QORCurveConstraint* c : Probe::Curves(f.builder)) {
      const bool made = c->GetTotalPCurve() != nullptr;
      EXPECT_EQ(made, sides != 4) << sides;
      if (made) {
        ASSERT_TRUE(c->GetTotalMapXPoints());
        EXPECT_EQ(c->GetTotalMapXPoints()->GetNumberOfPoints(), 11);
      }
    }
    EXPECT_EQ(f.builder.MaxChordAngleOnSurface(nullptr), 0.0);
  }
}

}  // namespace

namespace {

// Oriented by its first support, the plane's normal follows the turn of the boundary:
// the same circle run either way gives opposite normals, each along its binormal. The
// two arcs leave gaps, so that the plane is the plane of inertia, whose normal has no
// sense of its own.
TEST(InitialSurface, PlaneOrientedByTheFirstBoundary) {
  constexpr double kR = 20.0, kGap = 1.0;
  for (double turn : {1.0, -1.0}) {
    qortest::BuilderFixture f;
    f.builder.SetLevel(2);
    f.builder.SetPlaneOrientationFromSupport();
    const QORMathVector axis(0.0, 0.0, turn);
    f.AddCurve(
        f.factory.CreateCircle({5, 5, 1}, axis, {1, 0, 0}, kR, QORCrvLimits(0.0, kPi * kR - kGap)));
    f.AddCurve(f.factory.CreateCircle({5, 5, 1}, axis, {1, 0, 0}, kR,
                                      QORCrvLimits(kPi * kR, 2 * kPi * kR - kGap)));
    ASSERT_EQ(f.builder.IsInitialSurfacePlane(), 1) << turn;
    auto* plane = dynamic_cast<QORPlane*>(Probe::SurfInit(f.builder));
    ASSERT_TRUE(plane);
    EXPECT_NEAR(plane->GetNormal().Dot(axis), 1.0, 1e-12) << turn;
    EXPECT_NEAR(plane->GetMathPlane().SignedDistanceTo({25, 5, 1}), 0.0, 1e-9);
  }
}

}  // namespace
