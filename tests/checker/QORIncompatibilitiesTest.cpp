// Incompatibilities at corners, and the relaxation zones that records open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "QORCheckerFixture.h"
#include "QORFillingIncompatibility.h"
#include "support/QORTestShapes.h"

using qortest::Constraint;
using qortest::FakeBuilder;

namespace {

constexpr double kDeg = M_PI / 180.0;
constexpr double R = 10.0;

// A corner of the plane x = R, (u, v) = (y, z): a side along y ending at (R, 0, 0) on the
// plane itself, and a side along z starting there on a neighbour of its own.
struct Corner {
  QORGeoFactory f;
  QORPlane* plane =
      f.CreatePlane({R, 0, 0}, {0, 1, 0}, {0, 0, 1}, QORSurLimits({-20, -20}, {20, 20}));
  std::vector<std::unique_ptr<Constraint>> sides;
  FakeBuilder builder;
  std::unique_ptr<QORBuildPlateDeformControl> checker;

  Corner(QORPCurve* iSecondContact, short iOrder, int iLevel) {
    QORPLine* first = f.CreatePLine(plane, {-5, 0}, {0, 0});
    sides.push_back(std::make_unique<Constraint>(first, first, iOrder, 0.001, 0.5, 0.001));
    QORPLine* under = f.CreatePLine(plane, {0, 0}, {0, 5});
    sides.push_back(std::make_unique<Constraint>(iSecondContact, under, iOrder, 0.001, 0.5, 0.001));
    for (auto& s : sides) builder.list.Append(s->get());
    builder.surface = plane;
    builder.level = iLevel;
    builder.SizeTables(0.001, 0.5, 0.001);
    checker = std::make_unique<QORBuildPlateDeformControl>(&f, nullptr, &builder, iLevel, 0);
  }
};

TEST(Incompatibilities, AGapACreaseAndACurvatureJumpAtACornerAreReported) {
  struct Case {
    const char* name;
    FillingIncompatibilityType kind;
    double value;
    int level = 1;
  };
  // Above level 1 a gap is reported with the G0 tolerance (0.001) added: the tolerance
  // that the zone relaxed around the corner must hold.
  const double gap = 0.05, crease = 5.0;
  for (Case c : {Case{"gap", G0G0, gap}, Case{"gap above level one", G0G0, gap + 0.001, 3},
                 Case{"crease", G1G1, crease}, Case{"curvature", G2G2, 1 / R}}) {
    SCOPED_TRACE(c.name);
    QORGeoFactory shapes;
    QORSurface* neighbour = nullptr;
    QORSurParam a, b;
    short order = 0;
    if (c.kind == G0G0) {
      // The neighbour's side runs a gap away from the corner.
      neighbour = shapes.CreatePlane({R + gap, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                     QORSurLimits({-20, -20}, {20, 20}));
      a = {0, 0}, b = {0, 5};
    } else if (c.kind == G1G1) {
      // The neighbour turns about the side's direction z by the crease angle.
      neighbour =
          shapes.CreatePlane({R, 0, 0}, {std::sin(crease * kDeg), std::cos(crease * kDeg), 0},
                             {0, 0, 1}, QORSurLimits({-20, -20}, {20, 20}));
      a = {0, 0}, b = {0, 5}, order = 1;
    } else {
      // The sphere of radius R touching the plane at the corner: a meridian up from it.
      neighbour = shapes.Create<qortest::Sphere>(R);
      a = {0, 0}, b = {0, 0.5}, order = 2;
    }
    Corner corner(shapes.CreatePLine(neighbour, a, b), order, c.level);
    ASSERT_EQ(corner.checker->SearchIntersectionsAndIncompatibilities(corner.builder.list), 0);
    ASSERT_EQ(corner.checker->GetNodes().size(), 1u);
    QORIncompatibilityList records;
    ASSERT_EQ(corner.checker->ComputeIncompatibilities(corner.builder.list, records), 0);
    const QORFillingIncompatibility* found = nullptr;
    for (const QORFillingIncompatibility* r : records)
      if (r->GetType() == c.kind) found = r;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetIndex1(), 1);
    EXPECT_EQ(found->GetIndex2(), 2);
    EXPECT_NEAR(found->GetValue(), c.value, 1e-6 * c.value);
    EXPECT_EQ(corner.builder.nbIncompatibilities, records.Size());
    EXPECT_EQ(corner.builder.nbG0G0, c.kind == G0G0 ? 1 : 0);
    EXPECT_EQ(corner.builder.nbG1G1, c.kind == G1G1 ? 1 : 0);
    // A second computation replaces the records.
    ASSERT_EQ(corner.checker->ComputeIncompatibilities(corner.builder.list, records), 0);
    EXPECT_EQ(corner.builder.nbIncompatibilities, records.Size());
    for (QORFillingIncompatibility* r : records) delete r;
  }
}

// Two lines of the plane z = 0 over [0, 1]: the second bound or inner.
struct Pair {
  QORGeoFactory f;
  QORPlane* plane = qortest::HorizontalPlane(f);
  std::unique_ptr<Constraint> c1, c2;
  FakeBuilder builder;
  std::unique_ptr<QORBuildPlateDeformControl> checker;
  QORPlateConstraintNode node;

  Pair(unsigned char iSecondBound, int iLevel, unsigned char iLocalZones = 0) {
    QORPLine* l1 = f.CreatePLine(plane, {0, 0}, {10, 0});
    QORPLine* l2 = f.CreatePLine(plane, {5, -5}, {5, 5});
    c1 = std::make_unique<Constraint>(l1, l1, 2, 0.001, 0.5, 0.001, 1);
    c2 = std::make_unique<Constraint>(l2, l2, 2, 0.001, 0.5, 0.001, iSecondBound);
    builder.list.Append(c1->get());
    builder.list.Append(c2->get());
    builder.SizeTables(0.001, 0.5, 0.001);
    checker = std::make_unique<QORBuildPlateDeformControl>(&f, nullptr, &builder, iLevel, 0);
    if (iLocalZones) checker->SetLocalToleranceZones();
  }
  int Apply(int iKind, double iValue, double iParam1 = 0.5, double iParam2 = 0.5) {
    QORFillingIncompatibility r;
    r.SetType(iKind);
    r.SetIndex1(1), r.SetIndex2(2);
    r.SetParam1(iParam1), r.SetParam2(iParam2);
    r.SetParamRadius1(0.1), r.SetParamRadius2(0.2);
    r.SetValue(iValue);
    return checker->ApplyIncompatibility(node, &r, builder.list);
  }
};

// The zone of order k of a constraint, or none.
struct Zone {
  int count;
  double start, end;
};
Zone ZoneOf(QORCurveConstraint* c, int k) {
  Zone z{0, 0.0, 0.0};
  const int counts[3] = {c->GetNbG0RelaxZones(), c->GetNbG1RelaxZones(), c->GetNbG2RelaxZones()};
  z.count = counts[k];
  if (z.count == 0) return z;
  if (k == 0) c->GetG0RelaxZone(1, z.start, z.end);
  if (k == 1) c->GetG1RelaxZone(1, z.start, z.end);
  if (k == 2) c->GetG2RelaxZone(1, z.start, z.end);
  return z;
}

TEST(Relaxation, ARecordRelaxesTheConstraintsItsKindAndBoundsChoose) {
  struct Side {
    bool relaxed;
    double start, end;  // of every zone opened
  };
  struct Case {
    const char* name;
    int kind;
    unsigned char secondBound;
    int level;
    double tol[3];  // of the zones; -1: none
    Side side[2];
  };
  const double v = 0.02;
  const Case cases[] = {
      {"G0G0 bound and inner: the inner one, whole",
       G0G0,
       0,
       2,
       {v, 60.0, 5.0},
       {{false, 0, 0}, {true, 0, 1}}},
      {"G0G0 two bounds: balls", G0G0, 1, 2, {v, 60.0, 5.0}, {{true, 0.4, 0.6}, {true, 0.3, 0.7}}},
      {"G1G1 bound and inner", G1G1, 0, 2, {-1, v, 1.0}, {{false, 0, 0}, {true, 0, 1}}},
      {"G2G2 relaxes both", G2G2, 0, 4, {-1, -1, v}, {{true, 0, 1}, {true, 0, 1}}},
      {"G2G0 bound and inner: a ball on the inner one",
       G2G0,
       0,
       2,
       {v, -1, -1},
       {{false, 0, 0}, {true, 0.5, 0.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair p(c.secondBound, c.level);
    ASSERT_EQ(p.Apply(c.kind, v), 0);
    QORCurveConstraint* cs[2] = {p.c1->get(), p.c2->get()};
    for (int s = 0; s < 2; ++s) {
      SCOPED_TRACE(s);
      for (int k = 0; k < 3; ++k) {
        const Zone z = ZoneOf(cs[s], k);
        const bool expected = c.side[s].relaxed && c.tol[k] > 0.0;
        ASSERT_EQ(z.count, expected ? 1 : 0) << "order " << k;
        if (!expected) continue;
        EXPECT_NEAR(z.start, c.side[s].start, 1e-12);
        EXPECT_NEAR(z.end, c.side[s].end, 1e-12);
      }
      if (c.side[s].relaxed && c.tol[0] > 0.0) {
        EXPECT_NEAR(cs[s]->GetToleranceG0(0.5), v, 1e-15);
      }
      if (c.side[s].relaxed && c.tol[1] > 0.0) {
        EXPECT_NEAR(cs[s]->GetToleranceG1(0.5), std::max(c.tol[1], 0.5),
                    1e-12);  // or the contact's
      }
    }
    // A whole constraint relaxed is sampled uniformly at both ends.
    if (c.side[1].relaxed && c.side[1].end == 1.0) {
      EXPECT_EQ(cs[1]->IsUniformAtEnd(1), 1);
      EXPECT_EQ(cs[1]->IsUniformAtEnd(0), 1);
    }
  }
}

TEST(Relaxation, CurvatureRecordsRaiseTheStartTolerancesAboveLevelThree) {
  for (int level : {3, 4}) {
    SCOPED_TRACE(level);
    Pair p(0, level);
    ASSERT_EQ(p.Apply(G2G2, 0.02), 0);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(p.builder.start[2][k], level > 3 ? 0.02 : 0.001);
  }
}

TEST(Relaxation, BallZonesAtLevelsZeroAndThree) {
  // Level 0 enters a G2 ball zone with tolerance 0; level 3 samples the nearer end of
  // the ball's curve uniformly.
  Pair zero(1, 0);
  ASSERT_EQ(zero.Apply(G2G2, 0.02), 0);
  ASSERT_EQ(zero.c1->get()->GetNbG2RelaxZones(), 1);
  unsigned char fromContact = 1;
  EXPECT_EQ(zero.c1->get()->GetToleranceG2(0.5, &fromContact), 0.001);
  EXPECT_EQ(fromContact, 0);

  Pair three(1, 3);
  ASSERT_EQ(three.Apply(G0G0, 0.02, 0.2, 0.9), 0);
  EXPECT_EQ(three.c1->get()->IsUniformAtEnd(1), 1);
  EXPECT_EQ(three.c1->get()->IsUniformAtEnd(0), 0);
  EXPECT_EQ(three.c2->get()->IsUniformAtEnd(1), 0);
  EXPECT_EQ(three.c2->get()->IsUniformAtEnd(0), 1);

  // A tolerance of 1e-16 opens no zone.
  Pair tiny(1, 2);
  for (double g1 : {1e-16, 2e-16}) {
    const int before = tiny.c1->get()->GetNbG1RelaxZones();
    tiny.checker->RelaxAroundPoint(tiny.c1->get(), 1, 0.1, 0.5, -1.0, g1, -1.0);
    EXPECT_EQ(tiny.c1->get()->GetNbG1RelaxZones() - before, g1 > 1e-16 ? 1 : 0);
  }
}

TEST(Relaxation, LocalZonesRaiseTheStartG0Tolerances) {
  Pair p(1, 2, 1);
  ASSERT_EQ(p.Apply(G0G0, 0.02), 0);
  EXPECT_EQ(p.builder.start[0][0], 0.02);
  EXPECT_EQ(p.builder.start[0][1], 0.02);
  const Zone z = ZoneOf(p.c2->get(), 0);
  ASSERT_EQ(z.count, 1);
  EXPECT_NEAR(z.start, 0.3, 1e-12);
  EXPECT_NEAR(z.end, 0.7, 1e-12);
}

}  // namespace
