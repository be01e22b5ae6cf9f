// Crossing nodes, crossing zones, corner cuttings and C2 cuttings.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "QORCheckerFixture.h"
#include "geometry/QORNurbsSurface.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORKnotVector.h"

using qortest::Constraint;
using qortest::FakeBuilder;

namespace {

// Constraints on the plane z = 0, which is also the surface to deform.
struct Scene {
  QORGeoFactory f;
  QORPlane* plane = qortest::HorizontalPlane(f);
  std::vector<std::unique_ptr<Constraint>> constraints;
  FakeBuilder builder;
  std::unique_ptr<QORBuildPlateDeformControl> checker;

  explicit Scene(int iLevel = 1) {
    builder.surface = plane;
    builder.level = iLevel;
    checker = std::make_unique<QORBuildPlateDeformControl>(&f, nullptr, &builder, iLevel, 0);
  }
  QORCurveConstraint* Add(std::unique_ptr<Constraint> c) {
    constraints.push_back(std::move(c));
    builder.list.Append(constraints.back()->get());
    return constraints.back()->get();
  }
  // A line of the plane over [0, 1], as contact and as location.
  QORCurveConstraint* Line(QORSurParam a, QORSurParam b, unsigned char iBound = 1, short iOrder = 0,
                           double iTol = 0.001) {
    QORPLine* l = f.CreatePLine(plane, a, b);
    return Add(std::make_unique<Constraint>(l, l, iOrder, iTol, 0.5, 0.01, iBound));
  }
  // A circle arc of the plane through (10, 0) tangent to x, turning left with radius r.
  QORCurveConstraint* Arc(double r) {
    auto* arc = f.Create<qortest::PArc>(plane, QORMathPoint2D(10, r), r,
                                        QORCrvLimits(-M_PI / 2, -M_PI / 2 + 1.0));
    return Add(std::make_unique<Constraint>(arc, arc, 0));
  }
  // Records the meeting of the end of constraint 1 with the start of constraint 2.
  void Meet() {
    QORCurveConstraint* a = builder.list[1];
    QORCurveConstraint* b = builder.list[2];
    ASSERT_TRUE(checker->RecordCrossingNode(1, a, a->GetEndParam(), a->GetEndParam(), 2, b,
                                            b->GetStartParam(), b->GetStartParam(), 0.001));
  }
};

TEST(CrossingNode, KeepsBoundConstraintsFirstAndEachConstraintOnce) {
  QORPlateConstraintNode node;
  node.AddConstraint(7, 1, 0.1, 1.1, {1, 0, 0}, -2.0);
  node.AddConstraint(8, 0, 0.2, 1.2, {2, 0, 0}, -1.0);
  node.AddConstraint(9, 1, 0.3, 1.3, {3, 0, 0}, -3.0);
  node.AddConstraint(8, 0, 5.0, 5.0, {5, 0, 0}, 4.0);  // already there: nothing changes
  ASSERT_EQ(node.Size(), 3);
  EXPECT_EQ(node._NbFlagged, 2);
  EXPECT_EQ(node._NbOthers, 1);
  const int indices[3] = {7, 9, 8};
  const double params[3] = {0.1, 0.3, 0.2};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(node._Indices[k], indices[k - 1]);
    EXPECT_EQ(node._Params[k], params[k - 1]);
    EXPECT_EQ(node._OtherValues[k], params[k - 1] + 1.0);
    EXPECT_EQ(node._Points[k].GetX(), indices[k - 1] - 6.0);
    EXPECT_EQ(node._Flags[k], k <= 2 ? 1 : 0);
  }
  EXPECT_EQ(node._MaxValue, 0.0);  // every value was negative
  node.ResetVectors();
  ASSERT_EQ(node._Vectors1.GetNumberOfVectors(), 3);
  ASSERT_EQ(node._Vectors2.GetNumberOfVectors(), 3);
  EXPECT_EQ(node._Vectors2.GetVector(2), QORMathVector());
}

TEST(CrossingNode, TheSameCrossingJoinsOneNode) {
  Scene s;
  s.Line({-5, 0}, {5, 0});
  s.Line({0, -5}, {0, 5});
  s.Line({-5, -5}, {5, 5}, 0);
  QORCurveConstraint* c[3] = {s.builder.list[1], s.builder.list[2], s.builder.list[3]};
  for (int pass = 0; pass < 2; ++pass)
    EXPECT_TRUE(s.checker->RecordCrossingNode(1, c[0], 0.5, 0.5, 2, c[1], 0.5, 0.5, 0.001));
  ASSERT_EQ(s.checker->GetNodes().size(), 1u);
  EXPECT_EQ(s.checker->GetNodes()[0]->Size(), 2);
  EXPECT_TRUE(s.checker->RecordCrossingNode(1, c[0], 0.5, 0.5, 3, c[2], 0.5, 0.5, 0.002));
  ASSERT_EQ(s.checker->GetNodes().size(), 1u);
  EXPECT_EQ(s.checker->GetNodes()[0]->Size(), 3);
  EXPECT_EQ(s.checker->GetNodes()[0]->_MaxValue, 0.002);
  // Points apart on the surface are no crossing.
  EXPECT_FALSE(s.checker->RecordCrossingNode(1, c[0], 0.5, 0.5, 2, c[1], 0.9, 0.9, 0.001));
  // Only crossings of two are brought up to date.
  EXPECT_EQ(s.checker->UpdateNodes(s.builder.list), 1);
}

TEST(CrossingZones, WhoKeepsItsSamplesAtACrossing) {
  struct Case {
    unsigned char b1, b2;
    int o1, o2;
    double t1, t2, g1, g2;
    int level;
    unsigned char keep1, keep2;
  };
  const Case cases[] = {
      {1, 1, 0, 0, 1, 1, 1, 1, 2, 0, 1},       // below 3: the first drops
      {1, 1, 0, 0, 1, 1, 1, 1, 5, 0, 1},       // two bounds
      {1, 0, 0, 0, 1, 1, 1, 1, 5, 1, 1},       // not both bound: both keep
      {1, 1, 2, 1, 1, 1, 1, 1, 8, 1, 0},       // the higher order keeps
      {0, 1, 2, 2, 1, 1, 1, 1, 10, 0, 1},      // the bound one keeps
      {1, 0, 0, 2, 1, 1, 1, 1, 10, 1, 0},      //
      {1, 1, 2, 0, 1, 1, 1, 1, 10, 1, 0},      // G2 keeps
      {1, 1, 1, 1, 2, 1, 0.5, 1.0, 10, 1, 1},  // looser G1 second, coarser G0 first
      {1, 1, 1, 1, 1, 2, 1.0, 0.5, 10, 1, 1},  //
      {1, 1, 1, 1, 1, 1, 1.0, 0.5, 10, 0, 1},  //
      {1, 1, 1, 0, 1, 2, 1, 1, 10, 1, 0},      //
      {1, 1, 0, 1, 1, 2, 1, 1, 10, 1, 0},      //
      {1, 1, 0, 1, 2, 1, 1, 1, 10, 0, 1},      //
      {1, 1, 0, 0, 1, 2, 1, 1, 10, 1, 1},      // the first keeps only when the second is coarser
      {1, 1, 0, 0, 1, 1, 1, 1, 10, 0, 1},      // equal: it drops
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    unsigned char k1 = 9, k2 = 9;
    QORBuildPlateDeformControl::ChooseCrossingZoneKinds(c.b1, c.b2, c.o1, c.o2, c.t1, c.t2, c.g1,
                                                        c.g2, c.level, &k1, &k2);
    EXPECT_EQ(k1, c.keep1);
    EXPECT_EQ(k2, c.keep2);
  }
}

TEST(CrossingZones, ASearchRecordsTheCrossingAndOpensAZoneOnEach) {
  Scene s(10);
  QORCurveConstraint* bound = s.Line({-5, 0}, {5, 0});
  QORCurveConstraint* inner = s.Line({0, -5}, {0, 5}, 0);
  ASSERT_EQ(s.checker->SearchIntersectionsAndIncompatibilities(s.builder.list), 0);
  EXPECT_EQ(s.checker->AreNodesUpToDate(), 1);
  ASSERT_EQ(s.checker->GetNodes().size(), 1u);
  const auto& node = *s.checker->GetNodes()[0];
  EXPECT_EQ(node.Size(), 2);
  EXPECT_NEAR(node._UV.GetParamU(), 0.0, 1e-9);
  EXPECT_NEAR(node._UV.GetParamV(), 0.0, 1e-9);
  // The crossing's parameter is 0.5 on each, the radius the G0 tolerance over the speed 10.
  ASSERT_EQ(bound->GetNbKeepZoneBounds(), 2);
  ASSERT_EQ(inner->GetNbDropZoneBounds(), 2);
  EXPECT_EQ(bound->GetNbDropZoneBounds(), 0);
  EXPECT_EQ(inner->GetNbKeepZoneBounds(), 0);
  EXPECT_NEAR(bound->GetKeepZoneBound(1), 0.5 - 1e-4, 1e-9);
  EXPECT_NEAR(bound->GetKeepZoneBound(2), 0.5 + 1e-4, 1e-9);
  EXPECT_NEAR(inner->GetDropZoneBound(1), 0.5 - 1e-4, 1e-9);

  // A search stopped by a curve that is neither on the surface nor procedural leaves the
  // nodes to be rebuilt.
  QORHolder<QORCContactLocation> bare =
      QORHolder<QORCContactLocation>::Adopt(CreateCContactLocation());
  inner->SetLocation(bare.get());
  EXPECT_EQ(s.checker->SearchIntersectionsAndIncompatibilities(s.builder.list), 1);
  EXPECT_EQ(s.checker->AreNodesUpToDate(), 0);
}

TEST(CrossingZones, WithTheTangentTestTheEndsACrossingReachesAreMarked) {
  // A T whose stem starts on the bar, and a line running on into an arc that leaves it
  // tangentially. Each flag starts opposite to what the crossing gives, so that a write is
  // seen; with the test off nothing is written.
  struct Case {
    bool tangentCurves;
    unsigned char test;
  };
  for (const Case c : {Case{false, 1}, Case{true, 1}, Case{false, 0}, Case{true, 0}}) {
    SCOPED_TRACE(testing::Message() << c.tangentCurves << " " << int(c.test));
    Scene s(10);
    QORCurveConstraint* first = nullptr;
    QORCurveConstraint* second = nullptr;
    if (c.tangentCurves) {
      first = s.Line({0, 0}, {10, 0});
      second = s.Arc(4.0);
    } else {
      first = s.Line({-5, 0}, {5, 0});
      second = s.Line({0, 0}, {0, 5}, 0);
    }
    s.checker->SetTangentAngleTest(c.test);
    const unsigned char unset = c.tangentCurves ? 0 : 1;  // opposite of the crossing's
    for (QORCurveConstraint* k : {first, second})
      for (int end : {0, 1}) k->SetUniformAtEnd(end, unset);
    ASSERT_EQ(s.checker->SearchIntersectionsAndIncompatibilities(s.builder.list), 0);
    ASSERT_EQ(s.checker->GetNodes().size(), 1u);
    const unsigned char met = c.test ? 1 - unset : unset;
    // The second starts at the crossing; the first ends there only when it runs into the arc.
    EXPECT_EQ(second->IsUniformAtEnd(1), met);
    EXPECT_EQ(second->IsUniformAtEnd(0), unset);
    EXPECT_EQ(first->IsUniformAtEnd(1), unset);
    EXPECT_EQ(first->IsUniformAtEnd(0), c.tangentCurves ? met : unset);
  }
}

TEST(CornerCuttings, ATangentCurvatureBreakCutsTheKnotsAtTheMeetingPoint) {
  enum Next { kTangentArc, kSameArc, kRightAngle, kStraightOn };
  for (Next next : {kTangentArc, kSameArc, kRightAngle, kStraightOn}) {
    SCOPED_TRACE(next);
    Scene s;
    if (next == kSameArc) {
      // An arc continued by the same circle: no break.
      auto* a1 = s.f.Create<qortest::PArc>(s.plane, QORMathPoint2D(10, 20), 20.0,
                                           QORCrvLimits(-M_PI / 2 - 1.0, -M_PI / 2));
      s.Add(std::make_unique<Constraint>(a1, a1, 0));
      s.Arc(20.0);
    } else {
      s.Line({0, 0}, {10, 0});
      if (next == kTangentArc) s.Arc(20.0);
      if (next == kRightAngle) s.Line({10, 0}, {10, 10});
      if (next == kStraightOn) s.Line({10, 0}, {20, 0});
    }
    s.Meet();
    std::vector<double> u = {99.0}, v;
    ASSERT_EQ(s.checker->ComputeCornerCuttings(s.builder.list, u, v), 0);
    if (next == kTangentArc) {
      ASSERT_EQ(u.size(), 1u);
      ASSERT_EQ(v.size(), 1u);
      EXPECT_NEAR(u[0], 10.0, 1e-12);
      EXPECT_NEAR(v[0], 0.0, 1e-12);
    } else {
      EXPECT_TRUE(u.empty());
      EXPECT_TRUE(v.empty());
    }
  }
}

TEST(C2Cuttings, ANormalCurvatureBreakCutsAndACompatibleNodeIsKept) {
  // The surface to deform is a plane: an arc turning in it is compatible with a line
  // (both lie on the plane), one turning out of it is not; a right angle always is.
  enum Next { kArcOutOfPlane, kArcInPlane, kRightAngle };
  for (Next next : {kArcOutOfPlane, kArcInPlane, kRightAngle}) {
    SCOPED_TRACE(next);
    Scene s(10);
    s.checker->SetLevel(10);
    s.Line({0, 0}, {10, 0});
    if (next == kArcOutOfPlane) {
      auto* arc =
          s.f.Create<qortest::SpaceArc>(QORMathPoint(10, 0, 20), QORMathVector(0, 0, -1),
                                        QORMathVector(1, 0, 0), 20.0, QORCrvLimits(0.0, 1.0));
      QORPLine* under = s.f.CreatePLine(s.plane, {10, 0}, {10 + 20 * std::sin(1.0), 0});
      s.Add(std::make_unique<Constraint>(arc, under));
    }
    if (next == kArcInPlane) s.Arc(20.0);
    if (next == kRightAngle) s.Line({10, 0}, {10, 10});
    s.Meet();
    std::vector<double> cutU, cutV, keptU, keptV;
    const double size = 100.0;
    ASSERT_EQ(s.checker->ComputeC2Cuttings(s.builder.list, cutU, cutV, keptU, keptV, &size), 0);
    std::vector<double>& u = next == kArcOutOfPlane ? cutU : keptU;
    std::vector<double>& v = next == kArcOutOfPlane ? cutV : keptV;
    ASSERT_EQ(u.size(), 1u);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NEAR(u[0], 10.0, 1e-12);
    EXPECT_NEAR(v[0], 0.0, 1e-12);
    EXPECT_EQ((next == kArcOutOfPlane ? keptU : cutU).size(), 0u);
  }
}

TEST(C2Cuttings, CloseValuesMergeAboveLevelNine) {
  // Tangent ends at u0 and u0 + x DU; DU = 2 × 0.0005 × 200 = 0.2 on the plane's limits.
  struct Case {
    int level;
    double x;
    std::size_t count;
  };
  for (Case c : {Case{10, 0.5, 1}, Case{10, 0.99, 1}, Case{10, 1.01, 2}, Case{9, 0.5, 2}}) {
    SCOPED_TRACE(c.level * 100 + c.x);
    Scene s(c.level);
    s.checker->SetTangentCuttingTest(1);
    const double u0 = 0.3, u1 = 0.3 + c.x * 0.2;
    s.Line({u0, 1}, {u0, 5})->SetUniformAtEnd(1, 1);
    s.Line({u1, 2}, {u1, 5})->SetUniformAtEnd(1, 1);
    std::vector<double> cutU, cutV, keptU, keptV;
    ASSERT_EQ(s.checker->ComputeC2Cuttings(s.builder.list, cutU, cutV, keptU, keptV, nullptr), 0);
    ASSERT_EQ(cutU.size(), c.count);
    if (c.count == 1) {
      EXPECT_NEAR(cutU[0], 0.5 * (u0 + u1), 1e-12);
    }
    EXPECT_TRUE(keptU.empty());
  }
}

TEST(C2Cuttings, ValuesNearAKnotOfTheSurfaceToDeformTakeIt) {
  // A bicubic of four arcs a side on [0, 1]²: DU = DV = 2 × 0.005. V values are snapped at
  // every level, U values above level 9 only.
  for (int level : {9, 10}) {
    SCOPED_TRACE(level);
    Scene s(level);
    const QORKnotVector knots(3, 0, 4, 0.0, 1.0);
    std::vector<QORMathPoint> poles;
    for (int i = 0; i < knots.GetNumberOfVertices(); ++i)
      for (int j = 0; j < knots.GetNumberOfVertices(); ++j) poles.emplace_back(i, j, 0.0);
    auto* bicubic =
        s.f.Create<QORNurbsSurface>(QORDmxNurbsBipar(knots, knots, poles.data(), nullptr));
    s.builder.surface = bicubic;
    s.checker->SetTangentCuttingTest(1);
    QORPLine* line = s.f.CreatePLine(bicubic, {0.252, 0.498}, {0.9, 0.9});
    s.Add(std::make_unique<Constraint>(line, line, 0))->SetUniformAtEnd(1, 1);
    std::vector<double> cutU, cutV, keptU, keptV;
    ASSERT_EQ(s.checker->ComputeC2Cuttings(s.builder.list, cutU, cutV, keptU, keptV, nullptr), 0);
    ASSERT_EQ(cutU.size(), 1u);
    ASSERT_EQ(cutV.size(), 1u);
    EXPECT_NEAR(cutU[0], level > 9 ? 0.25 : 0.252, 1e-12);
    EXPECT_EQ(cutV[0], 0.5);
  }
}

}  // namespace
