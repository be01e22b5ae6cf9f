#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "operators/QORIntersectionPCrvPCrv.h"

namespace {

constexpr double kPi = std::numbers::pi;

// A curve on a surface given by its (u, v) and two derivatives.
class UVCurve final : public QORPCurve {
 public:
  using UV = std::function<void(double, QORMathVector2D[3])>;
  UVCurve(QORSurface* s, QORCrvLimits limits, UV uv) : QORPCurve(s, limits), _UV(std::move(uv)) {}
  void EvalUVAt(double t, int order, QORMathPoint2D& p, QORMathVector2D* d1,
                QORMathVector2D* d2) const override {
    QORMathVector2D v[3];
    _UV(t, v);
    p = QORMathPoint2D(v[0].GetX(), v[0].GetY());
    if (order >= 1 && d1) *d1 = v[1];
    if (order >= 2 && d2) *d2 = v[2];
  }

 private:
  UV _UV;
};

struct Points {
  std::vector<std::pair<double, double>> st;
  std::vector<std::array<double, 4>> confusions;
};

Points Intersect(QORGeoFactory& factory, QORPCurve* a, QORPCurve* b) {
  std::unique_ptr<QORIntersectionPCrvPCrv> op(QORCreateIntersection(
      &factory, nullptr, a, a->GetLimits(), b, b->GetLimits(), QORSkillRunAtCreation));
  Points out;
  for (bool more = op->BeginningPoint(); more; more = op->NextPoint())
    out.st.emplace_back(op->GetCurveParam(1).GetParam(), op->GetCurveParam(2).GetParam());
  for (bool more = op->BeginningConfusion(); more; more = op->NextConfusion())
    out.confusions.push_back({op->GetCurrentConfusionExtremityParam(0, 1).GetParam(),
                              op->GetCurrentConfusionExtremityParam(1, 1).GetParam(),
                              op->GetCurrentConfusionExtremityParam(0, 2).GetParam(),
                              op->GetCurrentConfusionExtremityParam(1, 2).GetParam()});
  EXPECT_EQ(static_cast<int>(out.st.size()), op->GetNumberOfPoints());
  return out;
}

class Intersection : public testing::Test {
 protected:
  QORGeoFactory factory;
  QORPlane* plane =
      factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-5, -5}, {5, 5}));
  QORPLine* Line(double u0, double v0, double u1, double v1) {
    return factory.CreatePLine(plane, {u0, v0}, {u1, v1});
  }
  UVCurve* Circle(double cu, double cv, double r, double t0, double t1) {
    return factory.Adopt(new UVCurve(plane, {t0, t1}, [=](double t, QORMathVector2D v[3]) {
      v[0] = {cu + r * std::cos(t), cv + r * std::sin(t)};
      v[1] = {-r * std::sin(t), r * std::cos(t)};
      v[2] = {-r * std::cos(t), -r * std::sin(t)};
    }));
  }
};

// One table of the promises on points: crossings, end-to-end contacts (with and without
// a small gap), T contacts and tangency; each reported once, polished and snapped.
TEST_F(Intersection, PointsAreReportedOncePolishedAndSnapped) {
  struct Case {
    const char* name;
    QORPCurve* a;
    QORPCurve* b;
    std::vector<std::pair<double, double>> expected;
    double accuracy;
  };
  const Case cases[] = {
      {"crossing", Line(0, 0, 2, 2), Line(0, 2, 2, 0), {{0.5, 0.5}}, 1e-15},
      {"ends meet", Line(0, 0, 1, 0), Line(1, 0, 1, 1), {{1.0, 0.0}}, 0.0},
      {"ends meet with a gap", Line(0, 0, 1, 0), Line(1.004, 0.003, 1.5, 1), {{1.0, 0.0}}, 0.0},
      {"ends too far apart", Line(0, 0, 1, 0), Line(1.02, 0, 1.5, 1), {}, 0.0},
      // Sides a few end gaps long, meeting at 144 degrees: the arcs next to the corner
      // come within the end gap of the other side, yet meet it only at the corner.
      {"short sides meet at a corner",
       Line(0, 0, 0.07, 0),
       Line(0.07, 0, 0.07 + 0.07 * std::cos(kPi / 5), 0.07 * std::sin(kPi / 5)),
       {{1.0, 0.0}},
       0.0},
      {"end on the other's inside", Line(0, 0, 1, 0), Line(0.25, 1, 0.25, 0), {{0.25, 1.0}}, 1e-15},
      {"tangent", Line(-2, 1, 2, 1), Circle(0, 0, 1, 0, kPi), {{0.5, kPi / 2}}, 1e-7},
      {"two crossings",
       Line(-2, 0.5, 2, 0.5),
       Circle(0, 0, 1, -1, 4),
       {{0.5 - std::sqrt(0.75) / 4, 5 * kPi / 6}, {0.5 + std::sqrt(0.75) / 4, kPi / 6}},
       1e-14},
      // Both ends of a closed curve are one point: one node.
      {"a circle closing on itself meets a line at its ends",
       Circle(0, 0, 1, 0, 2 * kPi),
       Line(1, 0, 2, 0),
       {{0.0, 0.0}},
       0.0},
  };
  for (const Case& c : cases) {
    const Points found = Intersect(factory, c.a, c.b);
    EXPECT_TRUE(found.confusions.empty()) << c.name;
    ASSERT_EQ(found.st.size(), c.expected.size()) << c.name;
    for (std::size_t k = 0; k < c.expected.size(); ++k) {
      EXPECT_NEAR(found.st[k].first, c.expected[k].first, c.accuracy) << c.name;
      EXPECT_NEAR(found.st[k].second, c.expected[k].second, c.accuracy) << c.name;
    }
  }
}

// Overlaps are one confusion each and no point; their ends are the limits exactly where
// they reach them.
TEST_F(Intersection, OverlapIsOneConfusionAndNoPoint) {
  struct Case {
    const char* name;
    QORPCurve* a;
    QORPCurve* b;
    std::array<double, 4> expected;  // s0, s1, t0, t1
  };
  const Case cases[] = {
      {"half over half", Line(0, 0, 2, 0), Line(1, 0, 3, 0), {0.5, 1.0, 0.0, 0.5}},
      {"reversed, whole", Line(0, 0, 2, 0), Line(2, 0, 0, 0), {0.0, 1.0, 1.0, 0.0}},
      {"arc on a circle", Circle(0, 0, 1, 0, 3), Circle(0, 0, 1, 1, 5), {1.0, 3.0, 1.0, 3.0}},
  };
  for (const Case& c : cases) {
    const Points found = Intersect(factory, c.a, c.b);
    EXPECT_TRUE(found.st.empty()) << c.name;
    ASSERT_EQ(found.confusions.size(), 1u) << c.name;
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(found.confusions[0][k], c.expected[k], 1e-9) << c.name << " " << k;
    // Exactly at the limits where it reaches them.
    EXPECT_TRUE(found.confusions[0][1] == c.a->GetLimits().GetHigh().GetParam() ||
                found.confusions[0][0] == c.a->GetLimits().GetLow().GetParam())
        << c.name;
  }
}

TEST_F(Intersection, ACurveWithItselfGivesOnlyItsTrueSelfCrossings) {
  // The nodal cubic (t² − 1, t (t² − 1)) crosses itself at t = ±1.
  UVCurve* nodal =
      factory.Adopt(new UVCurve(plane, {-1.6, 1.6}, [](double t, QORMathVector2D v[3]) {
        v[0] = {t * t - 1, t * (t * t - 1)};
        v[1] = {2 * t, 3 * t * t - 1};
        v[2] = {2, 6 * t};
      }));
  const Points self = Intersect(factory, nodal, nodal);
  ASSERT_EQ(self.st.size(), 1u);
  EXPECT_NEAR(self.st[0].first, -1.0, 1e-15);
  EXPECT_NEAR(self.st[0].second, 1.0, 1e-15);
  EXPECT_TRUE(self.confusions.empty());
  for (QORPCurve* simple :
       std::initializer_list<QORPCurve*>{Circle(0, 0, 1, 0, 2 * kPi), Line(0, 0, 1, 1)}) {
    const Points none = Intersect(factory, simple, simple);
    EXPECT_TRUE(none.st.empty() && none.confusions.empty());
  }
}

// Three curves through one point: the crossings of the three pairs are one node for a
// caller that merges surface parameters only within 1e-12 resolutions.
TEST_F(Intersection, CrossingsOfThreeCurvesThroughOnePointAreOneNode) {
  const double pu = std::sqrt(2.0) / 3, pv = kPi / 5;
  QORPCurve* curves[3] = {Line(pu - 1.0, pv - 0.37, pu + 1.3, pv + 0.481),
                          Line(pu - 0.2, pv + 1.1, pu + 0.3, pv - 1.65),
                          Circle(pu - std::cos(0.9), pv - std::sin(0.9), 1.0, 0.1, 2.0)};
  constexpr double kNodeMerge = 1e-12 * 1e-3;
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) {
      std::unique_ptr<QORIntersectionPCrvPCrv> op(
          QORCreateIntersection(&factory, nullptr, curves[i], curves[i]->GetLimits(), curves[j],
                                curves[j]->GetLimits(), QORSkillRunAtCreation));
      ASSERT_EQ(op->GetNumberOfPoints(), 1) << i << j;
      op->BeginningPoint();
      for (const auto& [curve, index] : {std::pair{curves[i], 1}, std::pair{curves[j], 2}}) {
        const QORSurParam uv = curve->GetSurParam(op->GetCurveParam(index));
        EXPECT_LT(std::hypot(uv.GetParamU() - pu, uv.GetParamV() - pv), kNodeMerge) << i << j;
      }
    }
}

}  // namespace
