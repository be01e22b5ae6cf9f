#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "initsurf/QORInitialSurfaceFixture.h"
#include "math/QORMathSetOfPoints.h"
#include "operators/QORMapX.h"

namespace {

using Probe = QORInitialSurfaceProbe;
constexpr double kPi = std::numbers::pi;

QORPlane* Floor(QORGeoFactory& ioFactory, double iHighU = 50.0) {
  return ioFactory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                               QORSurLimits({-50, -50}, {iHighU, 50}));
}

// The outputs of one ProjectConstraint call; the pairs and the map are deleted with it.
struct Projected {
  QORPCurve* pcurve = nullptr;
  QORCrvLimits limits;
  int sense = -1;
  QORMathSetOfPoints* pairs = nullptr;
  QORMapX* map = nullptr;
  int code = -1;
  Projected(QORBuildPlateDeformImp& ioBuilder, QORSurface* iSurface, QORCurve* iCurve) {
    code = ioBuilder.ProjectConstraint(iSurface, iCurve, iCurve->GetLimits(), pcurve, limits, sense,
                                       pairs, map);
  }
  ~Projected() {
    delete pairs;
    delete map;
  }
  Projected(const Projected&) = delete;
  Projected& operator=(const Projected&) = delete;
};

// A segment above the plane z = 0 projects on its foot: the PCurve's points are the
// curve's points with z = 0, the 11 pairs run evenly and the PCurve keeps the sense.
TEST(ProjectConstraint, FootOfACurveWithItsPairs) {
  qortest::BuilderFixture f;
  QORPlane* plane = Floor(f.factory);
  QORLine* line = f.factory.CreateLine({-10, 3, 5}, {20, -6, 2});
  const Projected p(f.builder, plane, line);
  ASSERT_EQ(p.code, 0);
  ASSERT_TRUE(p.pcurve && p.pairs && p.map);
  EXPECT_EQ(p.sense, 1);
  EXPECT_EQ(Probe::ProjectionsValid(f.builder), 1);
  ASSERT_EQ(p.pairs->GetNumberOfPoints(), 11);
  const double t0 = line->GetLimits().GetLow().GetParam(),
               t1 = line->GetLimits().GetHigh().GetParam();
  for (int k = 0; k <= 10; ++k) {
    const double t = p.pairs->GetPoint(k).GetX(), s = p.pairs->GetPoint(k).GetY();
    EXPECT_NEAR(t, t0 + (t1 - t0) * k / 10, 1e-12);
    const QORMathPoint c = line->EvalPoint(t), foot = p.pcurve->EvalPoint(s);
    EXPECT_NEAR(foot.DistanceTo({c.GetX(), c.GetY(), 0.0}), 0.0, 1e-9) << k;
  }
}

// A curve leaving the surface's limits is projected in part: still used, but not valid.
// At level 0 the map and the pairs are made too when there is one piece.
TEST(ProjectConstraint, PartOfACurveIsNotValid) {
  for (int level : {0, 1}) {
    qortest::BuilderFixture f;
    f.builder.SetLevel(level);
    QORPlane* plane = Floor(f.factory, 5.0);
    QORLine* line = f.factory.CreateLine({-10, 0, 5}, {10, 0, 5});
    const Projected p(f.builder, plane, line);
    ASSERT_EQ(p.code, 0);
    ASSERT_TRUE(p.pcurve);
    EXPECT_EQ(Probe::ProjectionsValid(f.builder), 0);
    EXPECT_LE(p.pcurve->EvalPoint(p.limits.GetHigh().GetParam()).GetX(), 5.0 + 1e-9);
    EXPECT_TRUE(p.pairs);
  }
}

// Samples of a straight G0 side: clustered toward both ends as (1 − cos)/2, in (u, v)
// the curve's foot, G0 only.
TEST(Discretise, SamplesClusteredTowardTheEnds) {
  qortest::BuilderFixture f;
  QORPlane* plane = Floor(f.factory);
  f.builder.SetInitialSurface(plane, 0);
  f.AddLine({-10, 0, 0}, {20, 0, 0});
  ASSERT_EQ(f.builder.ProjectConstraints(), 0);
  QORCurveConstraint& constraint = *Probe::Curves(f.builder)[1];
  constraint.SetNbPoints(7);
  constraint.ClearDiscretisation();
  f.builder.Discretise();
  ASSERT_EQ(constraint.GetNbSamples(), 7);
  for (int j = 1; j <= 7; ++j) {
    const double fraction = (1.0 - std::cos((j - 1) * kPi / 6)) / 2.0;
    const QORSurParam* uv = constraint.GetSampleUV(j);
    EXPECT_NEAR(uv->GetParamU(), -10.0 + 30.0 * fraction, 1e-6) << j;
    EXPECT_NEAR(uv->GetParamV(), 0.0, 1e-9);
    EXPECT_EQ(constraint.GetG0Flag(j), 1);
    EXPECT_EQ(constraint.GetG1Flag(j), 0);
    EXPECT_EQ(constraint.IsProjected(j), 1);
  }
}

// The samples are shared by length and weight, rounded up past .99, capped without the
// finite-element plate at 80, widened for a progressive load.
TEST(ComputeNbPointsPerConstraint, SharesByLength) {
  struct Case {
    std::vector<double> lengths;
    int total;
    int levels;  // progressive load levels, 0 off
    std::vector<int> expected;
  };
  const Case cases[] = {
      {{7.995, 16.005}, 20, 0, {8, 16}},  // x = 7.995 and 16.005 (weight 1.2)
      {{7.9, 16.1}, 20, 0, {7, 16}},
      {std::vector<double>(9, 5.0), 0, 0, std::vector<int>(9, 10)},  // 90 capped to 80
      {{10.0, 10.0}, 0, 0, {12, 12}},                                // 20 × 1.2 / 2
      {{10.0, 10.0}, 0, 3, {25, 25}},                                // 12 → 2 × 12 + 1
      {{10.0, 10.0}, 0, 2, {13, 13}},                                // 12 → 13
      {{1.0, 30.0}, 20, 0, {3, 23}},                                 // at least 3
  };
  for (const Case& k : cases) {
    qortest::BuilderFixture f;
    if (k.levels) f.builder.SetProgressiveLoad(true, k.levels, 0);
    double x = 0.0;
    for (double length : k.lengths) {
      f.AddLine({x, 0, 0}, {x + length, 0, 0}, 1);
      x += length + 1.0;
    }
    f.builder.ComputeNbPointsPerConstraint(0, k.total, 1);
    for (std::size_t i = 0; i < k.expected.size(); ++i)
      EXPECT_EQ(Probe::Curves(f.builder)[static_cast<int>(i) + 1]->GetNbPoints(), k.expected[i])
          << k.lengths[0] << " " << i;
  }
}

}  // namespace

namespace {

// A new surface to deform: the projections are made again on it, and the planar result
// of the old one is forgotten.
TEST(ChangeInitialSurface, ProjectsEverythingAgain) {
  qortest::BuilderFixture f;
  f.AddPolygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  ASSERT_EQ(f.builder.Run(), 0);
  ASSERT_EQ(Probe::SurfInitIsResult(f.builder), 1);
  QORPlane* raised =
      f.factory.CreatePlane({0, 0, 3}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-20, -20}, {20, 20}));
  EXPECT_EQ(f.builder.ChangeInitialSurface(raised, 0), 0);
  EXPECT_EQ(Probe::SurfInit(f.builder), raised);
  EXPECT_EQ(Probe::SurfInitIsResult(f.builder), 0);
  for (QORCurveConstraint* c : Probe::Curves(f.builder)) {
    QORPCurve* pcurve = nullptr;
    QORCrvLimits limits;
    c->GetLocation()->GetPCurve(&pcurve, &limits);
    ASSERT_TRUE(pcurve);
    EXPECT_EQ(pcurve->GetSupport(), raised);
    EXPECT_EQ(c->IsPCurveProjected(), 1);
  }
  // Without a surface nothing can be projected: the answer says so (and later runs fail
  // until a surface is given).
  EXPECT_EQ(f.builder.ChangeInitialSurface(nullptr, 0), 1);
}

}  // namespace
