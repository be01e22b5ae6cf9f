// G1 and G2 compatibility at a node of three constraints, and the quadric misfit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "QORCheckerFixture.h"
#include "QORFillingIncompatibility.h"
#include "geometry/QORLine.h"
#include "math/QORMathSetOfPoints.h"
#include "support/QORTestShapes.h"
#include "system/QORSoftwareConfiguration.h"

using qortest::Constraint;
using qortest::FakeBuilder;

namespace {

constexpr double kDeg = M_PI / 180.0;

// A node whose tangents are given directly.
QORPlateConstraintNode NodeOfTangents(const std::vector<QORMathVector>& iTangents) {
  QORPlateConstraintNode node;
  for (std::size_t k = 0; k < iTangents.size(); ++k)
    node.AddConstraint(static_cast<int>(k) + 1, 1, 0.0, 0.0, {0, 0, 0}, 0.001);
  node.ResetVectors();
  for (std::size_t k = 0; k < iTangents.size(); ++k) {
    QORMathVector t = iTangents[k];
    t.Normalize();
    node._Vectors1.SetVector(t, static_cast<int>(k));
  }
  return node;
}

TEST(NodeCompatibility, ThreeCurvesOfAQuadricMeetInOneCompatibleNode) {
  // Three lines of the saddle's (u, v) through (2, 1), one of them inner: their tangents
  // span its tangent plane and their normal curvatures are those of its second form.
  QORGeoFactory f;
  auto* saddle = f.Create<qortest::Saddle>(0.05, 10.0);
  FakeBuilder builder;
  builder.surface = saddle;
  builder.SizeTables(0.001, 0.5, 0.01);
  QORBuildPlateDeformControl checker(&f, nullptr, &builder, 3, 0);
  std::vector<std::unique_ptr<Constraint>> curves;
  const QORSurParam P(2.0, 1.0);
  for (int k = 0; k < 3; ++k) {
    const double a = k * 60.0 * kDeg, d = 3.0;
    QORPLine* line =
        f.CreatePLine(saddle, {P.GetParamU() - d * std::cos(a), P.GetParamV() - d * std::sin(a)},
                      {P.GetParamU() + d * std::cos(a), P.GetParamV() + d * std::sin(a)});
    curves.push_back(std::make_unique<Constraint>(line, line, 0, 0.001, 0.5, 0.01, k == 2 ? 0 : 1));
    builder.list.Append(curves.back()->get());
  }
  builder.SizeTables(0.001, 0.5, 0.01);
  ASSERT_EQ(checker.SearchIntersectionsAndIncompatibilities(builder.list), 0);
  ASSERT_EQ(checker.GetNodes().size(), 1u);
  QORPlateConstraintNode* node = checker.GetNodes()[0].get();
  ASSERT_EQ(node->Size(), 3);

  QORIncompatibilityList records;
  ASSERT_EQ(checker.ComputeIncompatibilities(builder.list, records), 0);
  EXPECT_EQ(records.Size(), 0);
  EXPECT_EQ(builder.list[3]->GetNbG0RelaxZones(), 0);  // the inner curve is not relaxed

  // The tangents found are those of the lines mapped on the saddle.
  QORSurfaceFrame frame;
  saddle->EvalFrame(P.GetParamU(), P.GetParamV(), 2, frame);
  for (int k = 1; k <= 3; ++k) {
    const double a = (node->_Indices[k] - 1) * 60.0 * kDeg;
    QORMathVector t = std::cos(a) * frame.Su + std::sin(a) * frame.Sv;
    t.Normalize();
    EXPECT_NEAR((node->_Vectors1.GetVector(k - 1) - t).Norm(), 0.0, 1e-9);
  }
  QORMathVector N, U, V;
  double delta = -1.0, curvatureMisfit = -1.0;
  EXPECT_EQ(checker.CheckG1AtNode(node, N, U, V, delta), 1);
  EXPECT_NEAR(delta, 0.0, 1e-6);
  EXPECT_NEAR(std::fabs(N.Dot(saddle->ExactNormal(P.GetParamU(), P.GetParamV()))), 1.0, 1e-12);
  EXPECT_NEAR(U.Dot(N), 0.0, 1e-12);
  EXPECT_EQ(checker.CheckG2AtNode(node, N, U, V, curvatureMisfit), 1);
  EXPECT_NEAR(curvatureMisfit, 0.0, 1e-12);
}

TEST(NodeCompatibility, TangentsOutOfOnePlaneFailG1) {
  QORGeoFactory f;
  FakeBuilder builder;
  QORBuildPlateDeformControl checker(&f, nullptr, &builder, 3, 0);
  struct Case {
    std::vector<QORMathVector> tangents;
    unsigned char compatible;
    double leastDelta, mostDelta;  // degrees
  };
  const double t = 1.5 * kDeg;
  const Case cases[] = {
      // In the plane z = 0: no angle out of it.
      {{{1, 0, 0}, {0.5, std::sqrt(0.75), 0}, {-0.5, std::sqrt(0.75), 0}}, 1, 0.0, 1e-9},
      // Orthogonal: every plane leaves one tangent by at least asin(1/√3).
      {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0, std::asin(1 / std::sqrt(3.0)) / kDeg, 90.0},
      // Three tangents 120 degrees apart, all tilted 1.5 degrees the same way around the
      // circle, lean no plane within a degree.
      {{{std::cos(t), 0, std::sin(t)},
        {-0.5 * std::cos(t), std::sqrt(0.75) * std::cos(t), std::sin(t)},
        {-0.5 * std::cos(t), -std::sqrt(0.75) * std::cos(t), std::sin(t)}},
       0,
       1.4999,
       1.5001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    QORPlateConstraintNode node = NodeOfTangents(c.tangents);
    QORMathVector N, U, V;
    double delta = -1.0;
    EXPECT_EQ(checker.CheckG1AtNode(&node, N, U, V, delta), c.compatible);
    EXPECT_GE(delta, c.leastDelta);
    EXPECT_LE(delta, c.mostDelta);
    if (c.compatible) {
      EXPECT_NEAR(std::fabs(N.GetZ()), 1.0, 1e-12);
    }
  }
  // Two constraints need no plane.
  QORPlateConstraintNode two = NodeOfTangents({{1, 0, 0}, {0, 0, 1}});
  QORMathVector N, U, V;
  double delta = -1.0, misfit = 7.0;
  EXPECT_EQ(checker.CheckG1AtNode(&two, N, U, V, delta), 1);
  EXPECT_EQ(delta, 0.0);
  EXPECT_EQ(checker.CheckG2AtNode(&two, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, misfit), 0);
}

TEST(NodeCompatibility, QuadricMisfitOverAPlane) {
  // Heights on a grid over z = 0, fitted by a quadric with (6 columns) or without
  // (5 columns, from the scale-aware version on) a constant term.
  QORGeoFactory f;
  FakeBuilder builder;
  QORSoftwareConfiguration* older = QORCreateSoftwareConfiguration();
  older->ForceLevel(QORHYXVersionLevel_GeoPlateIncompG0G0InnerCrvXscaleCompliant - 1);
  QORBuildPlateDeformControl olderChecker(&f, older, &builder, 3, 0);
  QORBuildPlateDeformControl newerChecker(&f, nullptr, &builder, 3, 0);
  EXPECT_EQ(olderChecker._XScaleCompliant, 0);
  EXPECT_EQ(newerChecker._XScaleCompliant, 1);
  struct Case {
    double constant, cubic;
    unsigned char scaleAware;
    bool exact;
  };
  for (Case c : {Case{0.0, 0.0, 0, true}, Case{0.0, 0.0, 1, true}, Case{0.5, 0.0, 0, true},
                 Case{0.5, 0.0, 1, false}, Case{0.0, 0.01, 0, false}}) {
    SCOPED_TRACE(c.constant + c.cubic + c.scaleAware);
    QORBuildPlateDeformControl& checker = c.scaleAware ? newerChecker : olderChecker;
    QORMathSetOfPoints points(25);
    int n = 0;
    for (int i = -2; i <= 2; ++i)
      for (int j = -2; j <= 2; ++j) {
        const double x = i, y = j;
        // Heights above the plane: the fit takes them unsigned.
        points.SetPoint(
            {x, y, c.constant + 0.1 * x * x + 0.02 * x * y + 0.05 * y * y + c.cubic * x * x * x},
            n++);
      }
    const double misfit =
        checker.ComputeQuadricDeviation(points, n, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    if (c.exact) {
      EXPECT_NEAR(misfit, 0.0, 1e-9);
    } else {
      EXPECT_GT(misfit, 1e-3);
    }
  }
  QORSoftwareConfigurationRelease(older);
}

// Two bound lines of the plane z = 0 along x and y, and an inner space line through their
// crossing rising 10 degrees out of the plane, analysed with or without local zones.
struct RisingInnerLine {
  QORGeoFactory f;
  QORPlane* plane = qortest::HorizontalPlane(f);
  FakeBuilder builder;
  QORBuildPlateDeformControl checker{&f, nullptr, &builder, 3, 0};
  std::vector<std::unique_ptr<Constraint>> curves;

  explicit RisingInnerLine(bool iLocalZones) {
    builder.surface = plane;
    if (iLocalZones) checker.SetLocalToleranceZones();
    const double a = 10.0 * kDeg, c = std::cos(a) / std::sqrt(2.0), d = 3.0;
    QORPLine* x = f.CreatePLine(plane, {-d, 0}, {d, 0});
    QORPLine* y = f.CreatePLine(plane, {0, -d}, {0, d});
    QORLine* rising =
        f.CreateLine({-d * c, -d * c, -d * std::sin(a)}, {d * c, d * c, d * std::sin(a)});
    QORPLine* under = f.CreatePLine(plane, {-d * c, -d * c}, {d * c, d * c});
    curves.push_back(std::make_unique<Constraint>(x, x, 0));
    curves.push_back(std::make_unique<Constraint>(y, y, 0));
    curves.push_back(std::make_unique<Constraint>(rising, under, 0.001, 0));
    for (const auto& k : curves) builder.list.Append(k->get());
    builder.SizeTables(0.001, 0.5, 0.01);
  }
  QORCurveConstraint* inner() const { return curves[2]->get(); }
  void Analyse() {
    ASSERT_EQ(checker.SearchIntersectionsAndIncompatibilities(builder.list), 0);
    ASSERT_EQ(checker.GetNodes().size(), 1u);
    ASSERT_EQ(checker.GetNodes()[0]->Size(), 3);
    QORIncompatibilityList records;
    ASSERT_EQ(checker.ComputeIncompatibilities(builder.list, records), 0);
    for (QORFillingIncompatibility* r : records) delete r;
    for (int k = 0; k < 2; ++k) EXPECT_EQ(curves[k]->get()->GetNbG0RelaxZones(), 0);
  }
  std::vector<std::pair<double, double>> Zones() const {
    std::vector<std::pair<double, double>> zones;
    for (int i = 1; i <= inner()->GetNbG0RelaxZones(); ++i) {
      double lo = 0.0, hi = 0.0;
      inner()->GetG0RelaxZone(i, lo, hi);
      zones.emplace_back(lo, hi);
    }
    std::sort(zones.begin(), zones.end());
    return zones;
  }
};

TEST(NodeCompatibility, AnInnerCurveLeavingTheTangentPlaneIsRelaxedAroundTheNode) {
  // Two bound lines of the plane z = 0 along x and y, and an inner space line through
  // their crossing rising 10 degrees out of the plane: no plane holds the three tangents,
  // so the inner curve alone gets a G0 zone around the node.
  RisingInnerLine scene(false);
  scene.Analyse();
  QORCurveConstraint* inner = scene.inner();
  ASSERT_EQ(inner->GetNbG0RelaxZones(), 1);
  EXPECT_EQ(inner->GetNbG1RelaxZones(), 0);
  EXPECT_EQ(inner->GetNbG2RelaxZones(), 0);
  double lo = 0.0, hi = 0.0;
  inner->GetG0RelaxZone(1, lo, hi);
  EXPECT_NEAR(0.5 * (lo + hi), 0.5, 1e-9);  // centred on the crossing
  EXPECT_GT(hi, lo);
  const double zone = inner->GetToleranceG0(0.5);
  EXPECT_GT(zone, 0.001);
  EXPECT_EQ(scene.builder.start[0][2], zone);
  // The zone's tolerance has four decimals.
  EXPECT_NEAR(zone * 1e4, std::round(zone * 1e4), 1e-6);
}

TEST(NodeCompatibility, LocalZonesReachTwiceTheRadiusOnEachSideOfTheNode) {
  // Without local zones the inner line gets one zone of half-width R (its parameters)
  // around the node; with them, one zone on each side, out to the points of the line at
  // 3D distance 2 R from the node: parameter offset 2 R / 6 on the line of length 6.
  RisingInnerLine ball(false), local(true);
  ball.Analyse();
  local.Analyse();
  const auto around = ball.Zones(), sides = local.Zones();
  ASSERT_EQ(around.size(), 1u);
  const double R = 0.5 * (around[0].second - around[0].first);
  ASSERT_GT(R, 0.0);
  const double offset = 2.0 * R / 6.0;
  ASSERT_EQ(sides.size(), 2u);
  EXPECT_NEAR(sides[0].first, 0.5 - offset, 1e-6);
  EXPECT_NEAR(sides[0].second, 0.5, 1e-9);
  EXPECT_NEAR(sides[1].first, 0.5, 1e-9);
  EXPECT_NEAR(sides[1].second, 0.5 + offset, 1e-6);
  // Along the contact: the zone's tolerance inside, the line's own beyond; the start entry
  // raised to that tolerance.
  QORCurveConstraint* inner = local.inner();
  const double zone = inner->GetToleranceG0(0.5);
  EXPECT_GT(zone, 0.001);
  EXPECT_EQ(local.builder.start[0][2], zone);
  for (double side : {-1.0, 1.0}) {
    EXPECT_EQ(inner->GetToleranceG0(0.5 + side * 0.8 * offset), zone) << side;
    EXPECT_EQ(inner->GetToleranceG0(0.5 + side * std::min(1.2 * offset, 0.49)), 0.001) << side;
  }
}

}  // namespace
