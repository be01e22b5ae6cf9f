// The mends of the initial-surface code where the plain reading would crash or mislead.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "QORCreateTryDistance.h"
#include "QORIPContact.h"
#include "QORPContactLocation.h"
#include "initsurf/QORInitialSurfaceFixture.h"
#include "operators/QORDistanceMin.h"
#include "support/QORTestShapes.h"
#include "system/QORHYXProgressBar.h"
#include "system/QORStatus.h"

namespace {

using Probe = QORInitialSurfaceProbe;
constexpr double kPi = std::numbers::pi;

void AddPoint(qortest::BuilderFixture& f, const QORMathPoint& p) {
  QORPContactLocation* location = CreatePContactLocation();
  const double xyz[3] = {p.GetX(), p.GetY(), p.GetZ()};
  location->SetPoint(xyz);
  QORIPContact* contact = CreateContact(p, 0.01);
  f.builder.AddPointConstraint(location, contact, nullptr);
  location->Release();
  contact->Release();
}

// Curves of no length share no samples: each takes the minimum, never a count made of
// 0 / 0.
TEST(InitialSurfaceFaults, CurvesOfNoLengthTakeTheMinimumOfSamples) {
  qortest::BuilderFixture f;
  auto* point = f.factory.Adopt(new qortest::CollapsedSurface());
  for (int k = 0; k < 2; ++k) f.AddPCurve(f.factory.CreatePLine(point, {0, 0}, {1, 1}), 0, 0);
  for (int minimum : {0, 2, 5}) {
    f.builder.ComputeNbPointsPerConstraint(minimum, 40, 1);
    for (int k = 1; k <= 2; ++k)
      EXPECT_EQ(Probe::Curves(f.builder)[k]->GetNbPoints(), std::max(minimum, 3)) << minimum;
  }
}

// From level 2 a plane of the normals that could not be made (here a missing cloud) is
// the computation's answer, not a verification of nothing.
TEST(InitialSurfaceFaults, NormalMethodWithoutPlaneAnswersItsCode) {
  qortest::BuilderFixture f;
  f.builder.SetLevel(2);
  QORPlane* support =
      f.factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-50, -50}, {50, 50}));
  f.AddPCurve(f.factory.CreatePLine(support, {0, 0}, {10, 0}), 1);
  f.AddPCurve(f.factory.CreatePLine(support, {10, 0}, {0, 10}), 1);
  f.AddPCurve(f.factory.CreatePLine(support, {0, 10}, {0, 0}), 1);
  Probe::SetJoined(f.builder, 1);
  Probe::Clouds(f.builder).Append(nullptr);
  EXPECT_EQ(f.builder.ComputeSurfinit(), 1);
  Probe::Clouds(f.builder).RemoveAll();
}

// A bound whose location has no PCurve yet is skipped: the angle is measured from the
// bound that has one. P − Q = (0, 3, 4) against the normal z: acos(4/5).
TEST(InitialSurfaceFaults, AngleFromNearestBoundarySkipsABoundWithoutPCurve) {
  qortest::BuilderFixture f;
  QORPlane* plane =
      f.factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-50, -50}, {50, 50}));
  Probe::SetSurfInit(f.builder, plane);
  f.AddLine({0, 20, 0}, {10, 20, 0});  // no PCurve
  QORPLine* side = f.factory.CreatePLine(plane, {0, 0}, {10, 0});
  f.AddPCurve(side, 0);
  const QORCrvLimits limits = side->GetLimits();
  Probe::Curves(f.builder)[2]->GetLocation()->SetPCurve(side, &limits);
  EXPECT_NEAR(f.builder.AngleFromNearestBoundary({5, 3, 4}), std::acos(4.0 / 5.0) * 180.0 / kPi,
              1e-6);
}

// Every bound ignored: there is no nearest boundary point, so no point is near the
// border. The point straight above the origin would otherwise be judged against the
// origin itself and refused.
TEST(InitialSurfaceFaults, NoBorderTestWithoutABoundToMeasure) {
  qortest::BuilderFixture f;
  QORPlane* plane =
      f.factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-50, -50}, {50, 50}));
  f.builder.SetInitialSurface(plane, 0);
  f.AddLine({-20, -20, 0}, {20, -20, 0}, 1);
  f.AddLine({-20, -10, 0}, {20, 20, 0}, 0);
  f.builder.SetCurveConstraintInactive(1, 1);
  AddPoint(f, {0, 0, 5});
  EXPECT_EQ(f.builder.ProjectConstraints(), 0);
  EXPECT_EQ(Probe::PointsProjected(f.builder), 1);
  EXPECT_EQ(Probe::PointsSeen(f.builder), 1);
}

// ---------------------------------------------------------------------------------------
// The end of a cylinder closed tangentially
// ---------------------------------------------------------------------------------------

// The plane of the end circle sees the cylinder's normals at right angles: it is refused,
// the initial surface is recomputed, and the fill meets the cylinder within twice the
// tolerances at 200 samples. The builder's own point above the plane does not stay. At
// level 0 the recomputation ends after its first phase: the fill holds the rim, and the
// tangency it misses is the one it reports.
TEST(CylinderEnd, PlaneRefusedAndInitialSurfaceRecomputed) {
  constexpr double kRadius = 50.0, kHeight = 100.0;
  for (int level : {0, 1, 3, 4}) {
    qortest::BuilderFixture f;
    f.builder.SetLevel(level);
    auto* cylinder = f.factory.Adopt(new qortest::Cylinder(kRadius, kHeight));
    QORPLine* rim = f.factory.CreatePLine(cylinder, {0.0, kHeight}, {2 * kPi, kHeight});
    f.AddPCurve(rim, 1);
    ASSERT_EQ(f.builder.IsInitialSurfacePlane(), 0) << level;
    // The plane of the rim, seen by the cylinder's normals at right angles.
    EXPECT_NEAR(Probe::AngleNormals(f.builder), 90.0, 1e-6);
    EXPECT_LE(Probe::AnglePoints(f.builder), 1e-6);
    EXPECT_EQ(Probe::PlaneAccepted(f.builder), 0);

    ASSERT_EQ(f.builder.Run(), 0) << level;
    // The final run after the phases; at level 0 after the first.
    EXPECT_EQ(Probe::PhaseOfLoading(f.builder), level == 0 ? 0 : 3);
    EXPECT_EQ(Probe::NbPointConstraints(f.builder), 0);
    EXPECT_EQ(Probe::NbConstraintPoints(f.builder), 0);
    QORSurface* fill = f.builder.GetSurface();
    ASSERT_TRUE(fill);
    std::unique_ptr<QORDistanceMinPtSur> distance(QORCreateTryDistance(
        &f.factory, f.config, {kRadius, 0, kHeight}, fill, 0, QORSkillRunByCaller));
    double worstGap = 0.0, worstAngle = 0.0;
    for (int k = 0; k < 200; ++k) {
      const double u = 2 * kPi * (k + 0.5) / 200;
      const QORMathPoint p(kRadius * std::cos(u), kRadius * std::sin(u), kHeight);
      distance->SetPoint(p);
      distance->Run();
      worstGap = std::max(worstGap, distance->GetDistance());
      QORMathVector n;
      fill->EvalNormal(distance->GetSurParam(), n);
      double a = n.AngleTo(cylinder->ExactNormal(u, kHeight));
      worstAngle = std::max(worstAngle, a > 90.0 ? 180.0 - a : a);
    }
    EXPECT_LE(worstGap, 2 * 0.01) << level;
    if (level == 0) {
      EXPECT_FALSE(f.builder.IsG1Reached());
      EXPECT_NEAR(f.builder.GetG1MaxDeviation(), worstAngle, 0.5);
    } else {
      EXPECT_LE(worstAngle, 2 * 0.5) << level;
    }
    // Once the builder is gone the factory holds the inputs, the result taken and the
    // surface it deformed (which its checker's analyses took): nothing the phases made.
    distance.reset();
    RemoveDeform(f.deform);
    EXPECT_EQ(f.factory.GetNumberOfObjects(), 2 + 2) << level;
  }
}

}  // namespace

namespace {

// The parabola u = (t − π)², v = t over [0, 2π]: its least u, at t = π, falls on the
// middle sample of any even sampling, where u' is exactly zero.
class UVParabola final : public QORPCurve {
 public:
  explicit UVParabola(QORSurface* iSupport) : QORPCurve(iSupport, QORCrvLimits(0.0, 2 * kPi)) {}
  void EvalUVAt(double t, int iOrder, QORMathPoint2D& oUV, QORMathVector2D* oFirst,
                QORMathVector2D* oSecond) const override {
    oUV = QORMathPoint2D((t - kPi) * (t - kPi), t);
    if (iOrder >= 1 && oFirst) *oFirst = QORMathVector2D(2.0 * (t - kPi), 1.0);
    if (iOrder >= 2 && oSecond) *oSecond = QORMathVector2D(2.0, 0.0);
  }
};

// The box of the constraints holds the whole boundary, whatever sample an extremum of
// its PCurve falls on: the plate's result then covers the hole.
TEST(InitialSurfaceFaults, UVBoxHoldsAnExtremumOnASample) {
  qortest::BuilderFixture f;
  QORPlane* plane =
      f.factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-50, -50}, {50, 50}));
  auto* side = f.factory.Adopt(new UVParabola(plane));
  QORUVBox box;
  ASSERT_TRUE(side->GetUVBox(box));
  EXPECT_EQ(box.uMin, 0.0);
  EXPECT_NEAR(box.uMax, kPi * kPi, 1e-12);
  f.builder.SetInitialSurface(plane, 0);
  f.AddPCurve(side, 0);
  const QORCrvLimits limits = side->GetLimits();
  Probe::Curves(f.builder)[1]->GetLocation()->SetPCurve(side, &limits);
  ASSERT_EQ(f.builder.ComputeUVBox(box, 0.0, 0), 0);
  EXPECT_EQ(box.uMin, 0.0);
  EXPECT_NEAR(box.vMax, 2 * kPi, 1e-12);
}

}  // namespace

namespace {

// The top of a box closed tangentially to its four walls: the plane stands at right
// angles to them, a point is introduced above it, and the second phase fails for a
// result of degree 1. The run fails, and the point it introduced does not stay.
void AddBoxWalls(qortest::BuilderFixture& f) {
  const QORMathPoint corners[4] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
  for (int k = 0; k < 4; ++k) {
    const QORMathPoint a = corners[k], b = corners[(k + 1) % 4];
    QORPlane* wall = f.factory.CreatePlane(a, (b - a) / 100.0, QORMathVector(0, 0, -1),
                                           QORSurLimits({-10, -10}, {110, 110}));
    f.AddPCurve(f.factory.CreatePLine(wall, {0, 0}, {100, 0}), 1);
  }
}

TEST(InitialSurfaceFaults, IntroducedPointGoesOnAFailedPhase) {
  qortest::BuilderFixture f;
  f.builder.SetLevel(1);
  f.builder.SetDegreesAndSpans(2, 2, 1, 1, 64);
  AddBoxWalls(f);
  ASSERT_EQ(f.builder.IsInitialSurfacePlane(), 0);
  EXPECT_NE(f.builder.Run(), 0);
  EXPECT_EQ(Probe::NbPointConstraints(f.builder), 0);
  EXPECT_EQ(Probe::NbConstraintPoints(f.builder), 0);
}

// The same box top interrupted at each progress report in turn (the caller's bar follows the
// recomputation's first solve): every interrupted run answers kInterrupted, deletes its
// solver and the phase's surface, and leaves no point constraint.
TEST(InitialSurfaceFaults, AnInterruptedRecomputationLeavesNothingOfItsPhase) {
  for (int level : {1, 3}) {
    int stop = 1;
    for (;; ++stop) {
      SCOPED_TRACE(testing::Message() << level << " " << stop);
      qortest::BuilderFixture f;
      f.builder.SetLevel(level);
      AddBoxWalls(f);
      int reports = 0;
      auto bar = QORHolder<QORHYXProgressBar>::Adopt(
          new QORHYXProgressBar([&](double, const char*) { return ++reports < stop; }));
      f.builder.SetProgressBar(bar.get());
      const int inputs = f.factory.GetNumberOfObjects();
      const int code = f.builder.Run();
      EXPECT_EQ(Probe::NbPointConstraints(f.builder), 0);
      EXPECT_EQ(Probe::NbConstraintPoints(f.builder), 0);
      if (reports < stop) break;  // the whole run went by
      EXPECT_EQ(code, kInterrupted);
      EXPECT_EQ(Probe::PlateFE(f.builder), nullptr);
      // The plane and its four projections stay; the phase's NURBS form of the plane goes.
      EXPECT_EQ(f.factory.GetNumberOfObjects(), inputs + 1 + 4);
      ASSERT_LT(stop, 2000);
    }
    EXPECT_GE(stop, 2) << level;  // some report was answered with an interruption
  }
}

}  // namespace

namespace {

// Flat triangles and pentagons closed tangentially to vertical walls: the plane stands at
// right angles to them, a point is introduced above it, and after the second phase the
// fill still meets the walls at more than 89 degrees, so the recomputation is limited
// and the run refuses (200). The point it introduced does not stay.
TEST(InitialSurfaceFaults, IntroducedPointGoesOnTheLimitation) {
  struct Hole {
    int sides;
    double stretch;  // of the x axis of the regular polygon of radius 50
  };
  for (const Hole hole : {Hole{3, 8.0}, Hole{5, 5.0}}) {
    qortest::BuilderFixture f;
    f.builder.SetLevel(1);
    std::vector<QORMathPoint> corners;
    for (int k = 0; k < hole.sides; ++k) {
      const double a = 2 * kPi * k / hole.sides;
      corners.emplace_back(50 * hole.stretch * std::cos(a), 50 * std::sin(a), 0.0);
    }
    for (int k = 0; k < hole.sides; ++k) {
      const QORMathPoint a = corners[k], b = corners[(k + 1) % hole.sides];
      const double length = a.DistanceTo(b);
      QORPlane* wall = f.factory.CreatePlane(a, (b - a) / length, QORMathVector(0, 0, -1),
                                             QORSurLimits({-10, -10}, {length + 10, 110}));
      f.AddPCurve(f.factory.CreatePLine(wall, {0, 0}, {length, 0}), 1);
    }
    ASSERT_EQ(f.builder.IsInitialSurfacePlane(), 0) << hole.sides;
    EXPECT_NEAR(Probe::AngleNormals(f.builder), 90.0, 1e-6) << hole.sides;
    EXPECT_EQ(f.builder.Run(), 200) << hole.sides;
    EXPECT_EQ(Probe::SurfInitIsResult(f.builder), 1) << hole.sides;
    EXPECT_EQ(Probe::NbPointConstraints(f.builder), 0) << hole.sides;
    EXPECT_EQ(Probe::NbConstraintPoints(f.builder), 0) << hole.sides;
  }
}

}  // namespace
