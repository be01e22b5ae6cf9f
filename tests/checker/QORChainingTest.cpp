// Chaining of boundary curves: order, senses, index map, closed loops, gaps, tangency.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "QORCheckerFixture.h"

using qortest::Constraint;
using qortest::FakeBuilder;

namespace {

QORMathPoint ContactEnd(QORCurveConstraint* c, bool iEnd) {
  double xyz[3];
  c->GetContact()->D0(iEnd ? c->GetEndParam() : c->GetStartParam(), xyz);
  return {xyz[0], xyz[1], xyz[2]};
}

// The polygon's sides as lines of the plane, each added in the order given and run
// backwards where asked.
struct Polygon {
  QORGeoFactory f;
  QORPlane* plane = qortest::HorizontalPlane(f);
  std::vector<std::unique_ptr<Constraint>> sides;  // in the order added
  FakeBuilder builder;
  QORRawCollint bounds, map;
  std::unique_ptr<QORBuildPlateDeformControl> checker;

  Polygon(const std::vector<QORSurParam>& iVertices, const std::vector<int>& iOrder,
          const std::vector<bool>& iReversed) {
    const int n = static_cast<int>(iVertices.size());
    for (std::size_t k = 0; k < iOrder.size(); ++k) {
      const int s = iOrder[k];
      QORSurParam a = iVertices[s], b = iVertices[(s + 1) % n];
      if (iReversed[k]) std::swap(a, b);
      Add(a, b, 1);
    }
    checker = std::make_unique<QORBuildPlateDeformControl>(&f, nullptr, &builder, 1, 0);
  }
  void Add(QORSurParam a, QORSurParam b, unsigned char iBound, double iTol = 0.001) {
    QORPLine* line = f.CreatePLine(plane, a, b);
    sides.push_back(std::make_unique<Constraint>(line, line, 0, iTol, 0.5, 0.01, iBound));
    builder.list.Append(sides.back()->get());
    map.Append(builder.list.Size());
    if (iBound) bounds.Append(builder.list.Size());
  }
  unsigned char Chain() { return checker->Chainage(builder.list, bounds, map); }
};

std::vector<QORSurParam> RegularPolygon(int n, double r = 10.0) {
  std::vector<QORSurParam> v;
  v.reserve(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k)
    v.emplace_back(r * std::cos(2 * M_PI * k / n), r * std::sin(2 * M_PI * k / n));
  return v;
}

// Each junction end (by chain sense) meets the next constraint's met end, the last the first's.
void ExpectChained(const QORCurveConstraintList& iList, double iTol) {
  const int n = iList.Size();
  for (int p = 1; p <= n; ++p) {
    QORCurveConstraint* a = iList[p];
    QORCurveConstraint* b = iList[p % n + 1];
    const QORMathPoint junction = ContactEnd(a, a->GetChainSense() == 0);
    const QORMathPoint met = ContactEnd(b, b->GetChainSense() != 0);
    EXPECT_LT(junction.DistanceTo(met), iTol) << "after position " << p;
  }
}

TEST(Chaining, ShuffledAndReversedPentagonIsJoinedAndKeepsEachCallersIndex) {
  // Added as sides 0, 2, 3, 1, 4 with 2 and 4 reversed: the chain moves the callers'
  // indices 2, 3, 4 round a cycle, a permutation that is not its own inverse.
  Polygon pentagon(RegularPolygon(5), {0, 2, 3, 1, 4}, {false, true, false, false, true});
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(pentagon.Chain(), 1);
    ExpectChained(pentagon.builder.list, 0.001);
    for (int i = 1; i <= 5; ++i)
      EXPECT_EQ(pentagon.builder.list[pentagon.map[i]], pentagon.sides[i - 1]->get()) << i;
    EXPECT_EQ(pentagon.bounds.Size(), 5);
    EXPECT_EQ(pentagon.builder.severalClosed, 0);
  }
  // The closing junction has no gap.
  EXPECT_NEAR(pentagon.builder.chainingGap, 0.0, 1e-12);
}

TEST(Chaining, FollowsTheListWithoutTheIntersectionSearch) {
  // In order the chain closes and records a node per junction; out of order the next
  // boundary in the list does not meet and the chaining stops.
  for (bool ordered : {true, false}) {
    SCOPED_TRACE(ordered);
    Polygon square(RegularPolygon(4),
                   ordered ? std::vector<int>{0, 1, 2, 3} : std::vector<int>{0, 2, 1, 3},
                   {false, false, false, false});
    square.builder.intersectionSearch = 0;
    EXPECT_EQ(square.Chain(), ordered ? 1 : 0);
    if (ordered) {
      EXPECT_EQ(square.checker->GetNodes().size(), 4u);
      for (const auto& node : square.checker->GetNodes()) EXPECT_EQ(node->Size(), 2);
      // Each junction: one constraint drops its samples there, the other keeps them.
      for (int p = 1; p <= 4; ++p) {
        QORCurveConstraint* c = square.builder.list[p];
        EXPECT_EQ(c->GetNbDropZoneContactBounds() + c->GetNbKeepZoneContactBounds(), 4);
      }
    }
  }
}

TEST(Chaining, SeveralClosedBoundariesAreNotJoined) {
  // Two triangles, also behind an inner curve at the head of the list.
  for (bool innerFirst : {false, true}) {
    SCOPED_TRACE(innerFirst);
    Polygon two({}, {}, {});
    if (innerFirst) two.Add({-1, -1}, {1, 1}, 0);
    const auto t1 = RegularPolygon(3), t2 = RegularPolygon(3, 30.0);
    for (const auto* t : {&t1, &t2})
      for (int k = 0; k < 3; ++k) two.Add((*t)[k], (*t)[(k + 1) % 3], 1);
    EXPECT_EQ(two.Chain(), 0);
    EXPECT_EQ(two.builder.severalClosed, 1);
    // Callers' indices still lead to their constraints.
    for (int i = 1; i <= two.builder.list.Size(); ++i)
      EXPECT_EQ(two.builder.list[two.map[i]], two.sides[i - 1]->get());
  }
}

TEST(Chaining, NoBoundaryAndASingleOne) {
  Polygon none({}, {}, {});
  none.Add({0, 0}, {1, 0}, 0);
  EXPECT_EQ(none.Chain(), 0);
  EXPECT_EQ(none.builder.chainingGap, 0.0);
  Polygon one({}, {}, {});
  one.Add({0, 0}, {1, 0}, 1);
  EXPECT_EQ(one.Chain(), 0);
  EXPECT_EQ(one.builder.list[1]->GetChainSense(), 0);
}

TEST(Chaining, JunctionsAreStrictlyWithinTheToleranceAndTheGapIsReported) {
  // Ends a tolerance apart do not meet; a smaller gap at the closing junction is the
  // chaining gap.
  const double tol = 0.25;
  for (double gap : {0.25, 0.125}) {
    SCOPED_TRACE(gap);
    Polygon tri({}, {}, {});
    const auto v = RegularPolygon(3);
    tri.Add(v[0], v[1], 1, tol);
    tri.Add(v[1], v[2], 1, tol);
    tri.Add(v[2], {v[0].GetParamU() + gap, v[0].GetParamV()}, 1, tol);
    EXPECT_EQ(tri.Chain(), gap < tol ? 1 : 0);
    if (gap < tol) {
      EXPECT_NEAR(tri.builder.chainingGap, gap, 1e-12);
    }
  }
}

TEST(Chaining, TangentJunctionsMarkTheEndsUniform) {
  struct Case {
    double degrees;
    unsigned char tangent;
  };
  for (Case c : {Case{0.0, 1}, Case{0.05, 1}, Case{0.2, 0}}) {
    SCOPED_TRACE(c.degrees);
    Polygon two({}, {}, {});
    const double a = c.degrees * M_PI / 180.0;
    two.Add({0, 0}, {10, 0}, 1);
    two.Add({10, 0}, {10 + 10 * std::cos(a), 10 * std::sin(a)}, 1);
    two.checker->SetTangentAngleTest(1);
    int side = -1;
    double distance = 1e30;
    EXPECT_EQ(two.checker->TestJunction(two.builder.list[1], two.builder.list[2], &side, &distance,
                                        0, nullptr),
              1);
    EXPECT_EQ(side, 0);
    EXPECT_EQ(two.builder.list[1]->IsUniformAtEnd(0), c.tangent);  // its end
    EXPECT_EQ(two.builder.list[2]->IsUniformAtEnd(1), c.tangent);  // its start
  }
}

TEST(Chaining, OnSupportsTheJunctionIsMeasuredOnTheSurfaceToDeform) {
  // Two sides whose contacts and locations (their curves on the surface to deform) leave
  // different gaps at the junction. Chaining on supports measures the locations, within
  // 10 resolutions of the factory; otherwise the contacts, within their G0 tolerance.
  struct Case {
    double contactGap, locationGap;
  };
  for (const Case c : {Case{0.5, 0.0}, Case{0.0, 0.02}, Case{0.005, 0.005}}) {
    for (bool onSupports : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.contactGap << " " << c.locationGap << " " << onSupports);
      Polygon two({}, {}, {});
      two.Add({0, 0}, {10, 0}, 1);
      QORPLine* contact = two.f.CreatePLine(two.plane, {10 + c.contactGap, 0}, {10, 10});
      QORPLine* location = two.f.CreatePLine(two.plane, {10 + c.locationGap, 0}, {10, 10});
      two.sides.push_back(std::make_unique<Constraint>(contact, location, 0));
      two.builder.list.Append(two.sides.back()->get());
      if (onSupports) two.checker->SetChainingOnSupports();
      const double gap = onSupports ? c.locationGap : c.contactGap;
      const double within = onSupports ? 10 * two.f.GetResolution() : 0.001;
      int end = -1;
      double distance = 1e30;
      EXPECT_EQ(two.checker->TestJunction(two.builder.list[1], two.builder.list[2], &end, &distance,
                                          0, nullptr),
                gap < within ? 1 : 0);
      EXPECT_NEAR(distance, gap, 1e-12);
      if (gap < within) {
        EXPECT_EQ(end, 0);
      }
    }
  }
}

}  // namespace
