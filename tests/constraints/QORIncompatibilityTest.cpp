// Incompatibilities of pairs built to have them, with the values their geometry predicts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "GeoPlate/src/constraints/QORControlIncompatibility.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "QORCContactLocation.h"
#include "QORContactCreators.h"
#include "QORICContact.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORLine.h"
#include "geometry/QORPlane.h"
#include "math/QORTolerance.h"
#include "support/QORTestShapes.h"
#include "support/QORTestSupport.h"

namespace {
constexpr double kDeg = M_PI / 180.0;

// A constraint on a curve of a surface: a parameter line from A to B over [0, 1].
struct Curve {
  QORHolder<QORCContactLocation> location;
  QORHolder<QORICContact> contact;
  std::unique_ptr<QORCurveConstraint> constraint;
  Curve(QORGeoFactory& f, QORSurface* s, QORSurParam a, QORSurParam b, short order,
        double tolG0 = 0.001, double tolG1 = 0.5, double tolG2 = 0.001) {
    const QORCrvLimits limits(0.0, 1.0);
    QORPCurve* pcurve = f.CreatePLine(s, a, b, limits);
    location = QORHolder<QORCContactLocation>::Adopt(CreateCContactLocation());
    location->SetPCurve(pcurve, &limits);
    contact = QORHolder<QORICContact>::Adopt(
        CreateContact(pcurve, &limits, order, 1, tolG0, tolG1, tolG2));
    constraint = std::make_unique<QORCurveConstraint>(location.get(), contact.get(), nullptr,
                                                      nullptr, nullptr);
  }
};

std::vector<QORFillingIncompatibility*> Analyse(Curve& a, double ta, Curve& b, double tb, int level,
                                                double refLength = 1.0,
                                                unsigned char perOrderG2 = 0,
                                                unsigned char keepG2Tolerances = 1) {
  QORControlIncompatibility analysis(level, refLength, 2, QORGetDefaultTolerance());
  analysis.SetOptions(perOrderG2, keepG2Tolerances, 0.05);
  analysis.SetConstraints(a.constraint.get(), 1, ta, ta, b.constraint.get(), 2, tb, tb);
  EXPECT_EQ(analysis.Evaluate(), 0);
  EXPECT_EQ(analysis.ComputeIncompatibilities(), 0);
  QORList<QORFillingIncompatibility*> list;
  analysis.GetIncompatibilities(list);
  std::vector<QORFillingIncompatibility*> records;
  for (int i = 1; i <= list.Size(); ++i) records.push_back(list[i]);
  return records;
}

void Free(std::vector<QORFillingIncompatibility*>& records) {
  for (auto* r : records) delete r;
  records.clear();
}

TEST(Incompatibility, PlanesAtAnAngle) {
  for (double a : {30.0, 150.0, 0.1}) {
    SCOPED_TRACE(a);
    QORGeoFactory f;
    QORSurface* p1 = f.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-5, -5}, {5, 5}));
    QORSurface* p2 =
        f.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, std::cos(a * kDeg), std::sin(a * kDeg)},
                      QORSurLimits({-5, -5}, {5, 5}));
    Curve c1(f, p1, {-1, 0}, {1, 0}, 1), c2(f, p2, {-1, 0}, {1, 0}, 1);
    auto records = Analyse(c1, 0.5, c2, 0.5, 2);
    if (a < 1.0) {
      EXPECT_TRUE(records.empty());  // below 0.8 × the G1 tolerance
    } else {
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0]->GetType(), G1G1);
      EXPECT_NEAR(records[0]->GetValue(), std::min(a, 180.0 - a), 1e-9);
    }
    Free(records);
  }
}

TEST(Incompatibility, LineLeavingAPlane) {
  const double a = 20.0;
  QORGeoFactory f;
  QORSurface* p1 = f.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-5, -5}, {5, 5}));
  QORSurface* p2 = f.CreatePlane({0, 0, 0}, {std::cos(a * kDeg), 0, std::sin(a * kDeg)}, {0, 1, 0},
                                 QORSurLimits({-5, -5}, {5, 5}));
  Curve g1(f, p1, {-1, 0}, {1, 0}, 1), g0(f, p2, {0, 0}, {1, 0}, 0);
  auto records = Analyse(g1, 0.5, g0, 0.0, 2);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]->GetType(), G0G1);
  EXPECT_NEAR(records[0]->GetValue(), 1.01 * a, 1e-9);
  EXPECT_GT(records[0]->GetParamRadius1(), 0.0);  // the G1 side only
  EXPECT_EQ(records[0]->GetParamRadius2(), 0.0);
  Free(records);

  // The line as an inner curve: the value is its influence length, d/4 from its end
  // for a straight arc-length curve, d = θ / F with F = π / (0.18 L).
  g0.constraint->_IsBound = 0;
  records = Analyse(g1, 0.5, g0, 0.0, 2);
  ASSERT_EQ(records.size(), 1u);
  const double d = a * kDeg / (M_PI / 0.18);
  EXPECT_NEAR(records[0]->GetValue(), d / 4, 1e-12);
  Free(records);
}

// A G1 inner curve meeting a G0 boundary given as a space curve: the boundary brings no
// normal, so the curve's tangent has nothing to be measured against; the influence length is
// 0 (a zero normal is not normalised into NaNs, which would let a length through) and the
// value is 1.25 tolG0 rounded to four decimals. The analysis keeps nothing of an earlier pair:
// after a pair that fired on a normal of its own (the tilted plane's), and after a pair that
// is not measured at all (meeting points apart in (u, v)), the records are a new object's.
TEST(Incompatibility, InnerG1CurveOnAG0BoundaryHasNoNormalToMeet) {
  const double a = 20.0;
  QORGeoFactory f;
  QORSurface* p1 = f.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-5, -5}, {5, 5}));
  QORSurface* p2 = f.CreatePlane({0, 0, 0}, {std::cos(a * kDeg), 0, std::sin(a * kDeg)}, {0, 1, 0},
                                 QORSurLimits({-5, -5}, {5, 5}));
  Curve inner(f, p1, {-1, 0}, {0, 0}, 1), g0(f, p2, {0, 0}, {1, 0}, 0),
      tilted(f, p2, {0, -1}, {0, 1}, 1), apart(f, p1, {3, 0}, {4, 0}, 0);
  inner.constraint->_IsBound = 0;
  const QORCrvLimits limits(0.0, 1.0);
  g0.contact = QORHolder<QORICContact>::Adopt(CreateContact(
      f.CreateLine({0, 0, 0}, {std::cos(a * kDeg), 0, std::sin(a * kDeg)}), &limits, 0.001));
  g0.constraint->SetContact(g0.contact.get());

  qortest::TraceCapture trace;
  auto fresh = Analyse(inner, 1.0, g0, 0.0, 2);
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh[0]->GetType(), G0G1);
  EXPECT_DOUBLE_EQ(fresh[0]->GetValue(), 0.0013);
  EXPECT_GT(fresh[0]->GetParamRadius1(), 0.0);  // the inner side
  EXPECT_EQ(fresh[0]->GetParamRadius2(), 0.0);
  EXPECT_NE(trace.Text().find(" \t ********** Echeck V0.Norm()<1e-9 "), std::string::npos);

  QORControlIncompatibility analysis(2, 1.0, 2, QORGetDefaultTolerance());
  auto pair = [&](Curve& second, double param) {
    analysis.SetConstraints(inner.constraint.get(), 1, 1.0, 1.0, second.constraint.get(), 2, param,
                            param);
    EXPECT_EQ(analysis.Evaluate(), 0);
    EXPECT_EQ(analysis.ComputeIncompatibilities(), 0);
    QORList<QORFillingIncompatibility*> list;
    analysis.GetIncompatibilities(list);
    std::vector<QORFillingIncompatibility*> records;
    for (int i = 1; i <= list.Size(); ++i) records.push_back(list[i]);
    return records;
  };
  auto first = pair(tilted, 0.5);  // the normals 20 degrees apart
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]->GetType(), G1G1);
  EXPECT_NEAR(first[0]->GetValue(), a, 1e-9);
  for (int round = 0; round < 2; ++round) {
    auto again = pair(g0, 0.0);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]->GetType(), G0G1);
    EXPECT_EQ(again[0]->GetValue(), fresh[0]->GetValue());
    EXPECT_EQ(again[0]->GetParamRadius1(), fresh[0]->GetParamRadius1());
    Free(again);
    auto none = pair(apart, 0.0);
    EXPECT_TRUE(none.empty());  // nothing measured, nothing left of the pair before
    Free(none);
  }
  Free(first);
  Free(fresh);
}

TEST(Incompatibility, SphereOnItsTangentPlane) {
  const double R = 10.0;
  for (int level : {0, 1}) {
    SCOPED_TRACE(level);
    auto sphere = std::make_unique<qortest::Sphere>(R);  // outlives the factory's curves
    QORGeoFactory f;
    QORSurface* plane =
        f.CreatePlane({R, 0, 0}, {0, 1, 0}, {0, 0, 1}, QORSurLimits({-5, -5}, {5, 5}));
    {
      Curve s(f, sphere.get(), {-0.5, 0}, {0.5, 0}, 2), p(f, plane, {-5, 0}, {5, 0}, 2);
      auto records = Analyse(s, 0.5, p, 0.5, level);
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0]->GetType(), G2G2);
      EXPECT_NEAR(records[0]->GetValue(), level == 0 ? 1 / R + 1 / (R * R) : 1 / R, 1e-9);
      Free(records);
      // The same sphere on both sides: nothing.
      Curve t(f, sphere.get(), {-0.5, 0}, {0.5, 0}, 2);
      records = Analyse(s, 0.5, t, 0.5, level);
      EXPECT_TRUE(records.empty());
      Free(records);
    }
  }
}

TEST(Incompatibility, PointsApartAndAPairAnalysedAnew) {
  QORGeoFactory f;
  QORSurface* p1 = f.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-5, -5}, {5, 5}));
  QORSurface* p2 = f.CreatePlane({0, 0, 0.3}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-5, -5}, {5, 5}));
  Curve a(f, p1, {-1, 0}, {1, 0}, 0, 0.1), b(f, p2, {-1, 0}, {1, 0}, 0, 0.2);
  for (int level : {2, 1}) {
    auto records = Analyse(a, 0.5, b, 0.5, level);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->GetType(), G0G0);
    EXPECT_NEAR(records[0]->GetValue(), level == 2 ? 0.5 : 0.3, 1e-12);
    Free(records);
  }
  // One analysis object, pairs in any order: the same records.
  QORControlIncompatibility analysis(2, 1.0, 2, QORGetDefaultTolerance());
  double values[2];
  for (int pass = 0; pass < 2; ++pass) {
    analysis.SetConstraints(a.constraint.get(), 1, 0.5, 0.5, b.constraint.get(), 2, 0.5, 0.5);
    analysis.Evaluate();
    analysis.ComputeIncompatibilities();
    QORList<QORFillingIncompatibility*> list;
    analysis.GetIncompatibilities(list);
    ASSERT_EQ(list.Size(), 1);
    values[pass] = list[1]->GetValue();
    delete list[1];
    analysis.SetConstraints(a.constraint.get(), 1, 0.5, 0.5, a.constraint.get(), 1, 0.5, 0.5);
    analysis.Evaluate();
    analysis.ComputeIncompatibilities();
    analysis.GetIncompatibilities(list);
    EXPECT_EQ(list.Size(), 0);
  }
  EXPECT_EQ(values[0], values[1]);
}

}  // namespace

namespace {
// A straight inner curve leaving a sphere along its tangent plane contradicts the
// sphere's curvature 1/R; its influence length from its end is 2/(3√3) d ≈ 0.385 d with
// d = √(1/R) / F, rounded to four decimals.
TEST(Incompatibility, StraightInnerCurveAgainstACurvedSupport) {
  const double R = 10.0;
  auto sphere = std::make_unique<qortest::Sphere>(R);
  QORGeoFactory f;
  QORSurface* plane =
      f.CreatePlane({R, 0, 0}, {0, 1, 0}, {0, 0, 1}, QORSurLimits({-5, -5}, {5, 5}));
  Curve s(f, sphere.get(), {-0.5, 0}, {0.5, 0}, 2), line(f, plane, {0, 0}, {1, 0}, 0);
  line.constraint->_IsBound = 0;
  auto records = Analyse(s, 0.5, line, 0.0, 2);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]->GetType(), G2G0);
  const double d = std::sqrt(1.0 / R) / (M_PI / 0.18);
  EXPECT_NEAR(records[0]->GetValue(), std::round(2.0 / (3.0 * std::sqrt(3.0)) * d * 1e4) / 1e4,
              1e-12);
  Free(records);
}

// The G2 tolerance each side is measured against: the contact's own, unless the per-order
// variants make it relative (0.05 |kappa|) or set it to 8e-9 at level 10.
TEST(Incompatibility, G2ToleranceTheTestsUse) {
  const double R = 10.0;
  auto sphere = std::make_unique<qortest::Sphere>(R);
  QORGeoFactory f;
  QORSurface* plane =
      f.CreatePlane({R, 0, 0}, {0, 1, 0}, {0, 0, 1}, QORSurLimits({-5, -5}, {5, 5}));
  struct Row {
    int level;
    unsigned char perOrder, keep;
    double tolG2;
    bool fires;
  };
  // A straight inner curve on the sphere's tangent plane: curvature gap 1/R = 0.1.
  for (const Row& row : {Row{2, 0, 1, 1.0, false},     // 0.1 <= 0.8 x the contact's 1.0
                         Row{10, 1, 0, 1.0, true},     // 0.1 > 0.8 x 0.05 / R
                         Row{10, 1, 1, 1.0, true}}) {  // 0.1 > 0.8 x 8e-9
    SCOPED_TRACE(row.level * 100 + row.perOrder * 10 + row.keep);
    Curve s(f, sphere.get(), {-0.5, 0}, {0.5, 0}, 2, 0.001, 0.5, row.tolG2);
    Curve line(f, plane, {0, 0}, {1, 0}, 0);
    line.constraint->_IsBound = 0;
    auto records = Analyse(s, 0.5, line, 0.0, row.level, 1.0, row.perOrder, row.keep);
    ASSERT_EQ(records.size(), row.fires ? 1u : 0u);
    if (row.fires) {
      EXPECT_EQ(records[0]->GetType(), G2G0);
      const double d = std::sqrt(1.0 / R) / (M_PI / 0.18);
      EXPECT_NEAR(records[0]->GetValue(), std::round(2.0 / (3.0 * std::sqrt(3.0)) * d * 1e4) / 1e4,
                  1e-12);
    }
    Free(records);
  }
  // Sphere against plane, both G2, per-order with the contacts' tolerances kept: the gap
  // 1/R is compared with each contact's G2 tolerance.
  for (double tolG2 : {0.5, 0.05}) {
    SCOPED_TRACE(tolG2);
    Curve s(f, sphere.get(), {-0.5, 0}, {0.5, 0}, 2, 0.001, 0.5, tolG2);
    Curve p(f, plane, {-5, 0}, {5, 0}, 2, 0.001, 0.5, tolG2);
    auto records = Analyse(s, 0.5, p, 0.5, 7, 1.0, 1, 1);
    ASSERT_EQ(records.size(), 1.0 / R > tolG2 ? 1u : 0u);
    if (!records.empty()) {
      EXPECT_EQ(records[0]->GetType(), G2G2);
      EXPECT_NEAR(records[0]->GetValue(), 1.0 / R, 1e-9);
    }
    Free(records);
  }
}
}  // namespace
