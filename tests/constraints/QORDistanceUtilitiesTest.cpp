// Chordal discretisation and distances to segments, against dense sampling and formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "QORCreateTryDistance.h"
#include "QORSurfacicDistanceUtilities.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORLine.h"
#include "math/QORMathPoint.h"
#include "operators/QORDistanceMin.h"
#include "support/QORTestShapes.h"

namespace {
using Utilities = QORSurfacicDistanceUtilities;

// The ellipse (4 cos t, sin t, 0): its curvature varies along it.
class Ellipse final : public QORCurve {
 public:
  Ellipse() : QORCurve(QORCrvLimits(0.0, 2.0 * M_PI)) {}
  // The point is always written; a derivative is written only if the order asks for it and its
  // pointer is not null.
  void EvalAt(double t, int order, QORMathPoint& p, QORMathVector* d1,
              QORMathVector* d2) const override {
    p = QORMathPoint(4 * std::cos(t), std::sin(t), 0);
    if (order >= 1 && d1) *d1 = QORMathVector(-4 * std::sin(t), std::cos(t), 0);
    if (order >= 2 && d2) *d2 = QORMathVector(-4 * std::cos(t), -std::sin(t), 0);
  }
};

// Owns the arrays the discretisation allocates and frees them with delete[]. Since they start as
// null, a failed call needs no special handling. Pass it by reference: a copy would free the same
// arrays twice.
struct Result {
  int code = -1, count = 0;
  QORMathPoint* points = nullptr;
  QORCrvParam* params = nullptr;
  double low[3] = {}, high[3] = {}, length = 0.0;
  ~Result() {
    delete[] points;
    delete[] params;
  }
};

void Cut(QORCurve* curve, QORCrvLimits limits, double e, int k, double b, double c, double a,
         Result& r) {
  r.code = Utilities::DiscretiseCurveChordalErrorNew(
      nullptr, curve, &limits, e, k, b, r.count, r.points, r.params, r.low, r.high, r.length, c, a);
}

TEST(ChordalDiscretisation, EllipseArcWithinTheChordalError) {
  auto ellipse = QORHolder<Ellipse>::Adopt(new Ellipse());
  const double e = 0.01;
  for (int k : {2, 5, 9}) {  // 2 is taken as 5
    SCOPED_TRACE(k);
    Result r;
    // The reference length 0.05 gives room for 20 a / (0.001 e) points.
    Cut(ellipse.get(), QORCrvLimits(0.2, 2.9), e, k, 100.0, 1e-6, 0.05, r);
    // With these values the room is 20 · 0.05 / (0.001 · 0.01) = 100000 points, far more than the
    // arc needs.
    ASSERT_EQ(r.code, 0);
    ASSERT_GE(r.count, 3);
    EXPECT_EQ(r.params[0].GetParam(), 0.2);
    EXPECT_NEAR(r.params[r.count - 1].GetParam(), 2.9, 1e-6);
    double chords = 0.0, worst = 0.0;
    for (int i = 0; i + 1 < r.count; ++i) {
      chords += (r.points[i + 1] - r.points[i]).Norm();
      double a[3], b[3];
      r.points[i].GetCoord(a);
      r.points[i + 1].GetCoord(b);
      // The ends of the arc are left out because they lie on the chord, at distance zero.
      for (int s = 1; s < 200; ++s) {  // dense sampling of the arc under the chord
        const double t = r.params[i].GetParam() +
                         s * (r.params[i + 1].GetParam() - r.params[i].GetParam()) / 200;
        double p[3];
        ellipse->EvalPoint(t).GetCoord(p);
        worst = std::max(worst, std::sqrt(Utilities::Dist2_Point_Segment(p, a, b)));
      }
    }
    // For a general curve the length is the sum of the chords, not the arc length.
    EXPECT_NEAR(r.length, chords, 1e-12 * chords);
    EXPECT_LE(worst, 1.05 * e);
    EXPECT_GE(worst, 0.5 * e);  // the chords use the error they are given
    // On this arc x falls steadily, so its minimum is 4 cos 2.9 ≈ -3.884 at the end, and the box
    // must reach a further e, to about -3.894. The largest y, 1, lies at t = π/2, between the
    // ends, where no point of the result need fall.
    EXPECT_LE(r.low[0], 4 * std::cos(2.9) - e + 1e-12);
    EXPECT_GE(r.high[1], 1.0);
  }
}

TEST(ChordalDiscretisation, CircleInEqualArcs) {
  QORGeoFactory factory;
  QORCircle* circle = factory.CreateCircle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 10.0, {0.0, 31.4});
  Result r;
  Cut(circle, QORCrvLimits(0.0, 31.4), 0.01, 5, 100.0, 1e-6, 0.0, r);
  ASSERT_EQ(r.code, 0);
  // 36 points bound 35 arcs of 31.4 / 35 ≈ 0.897, which on a radius of 10 rise about 0.01 above
  // their chords, the error asked for.
  EXPECT_EQ(r.count, 36);
  // For a circle the length is that of the arc; the chords would add up to only about 31.39.
  EXPECT_EQ(r.length, 31.4);
  EXPECT_NEAR(r.params[1].GetParam(), 31.4 / 35, 1e-14);
  // A short arc keeps both ends.
  Result shortArc;
  Cut(circle, QORCrvLimits(0.0, 0.1), 0.01, 5, 100.0, 1e-6, 0.0, shortArc);
  ASSERT_EQ(shortArc.code, 0);
  // 0.1 is shorter than one step of about 0.897, so a single chord joins the two ends.
  EXPECT_EQ(shortArc.count, 2);
  EXPECT_NEAR(shortArc.params[1].GetParam(), 0.1, 1e-15);
  // No arc step: refused.
  Result none;
  Cut(circle, QORCrvLimits(0.0, 1.0), 0.01, 5, 0.0, 1e-6, 0.0, none);
  EXPECT_EQ(none.code, 1);
}

TEST(ChordalDiscretisation, StraightSegmentAndFailures) {
  QORGeoFactory factory;
  QORCurve* line = factory.CreateLine({0, 0, 0}, {3, 4, 0});
  struct Case {
    const char* name;
    double c, b;
    int code, count;
    double e = 0.01;
  };
  // The segment is 5 long and has no chordal error, so a step of 10 covers it with one chord. Code
  // 1 stands for refused arguments, such as a minimal length of 20 above the step of 10. Code 2
  // comes from a step of 1e-290, which would need 5e290 chords, and code 3 from a zero tolerance
  // for reaching the end.
  for (const Case& t :
       {Case{"one chord", 1e-6, 10.0, 0, 2}, Case{"end never reached", 0.0, 10.0, 3, 0},
        Case{"minimal length beyond the step", 20.0, 10.0, 1, 0},
        Case{"no chordal error and no reference length", 1e-6, 10.0, 0, 2, 0.0},
        Case{"more chords than can be held", 1e-300, 1e-290, 2, 0}}) {
    SCOPED_TRACE(t.name);
    Result r;
    Cut(line, QORCrvLimits(0.0, 1.0), t.e, 5, t.b, t.c, 0.0, r);
    EXPECT_EQ(r.code, t.code);
    EXPECT_EQ(r.count, t.count);
    if (t.code == 0) {
      EXPECT_NEAR(r.length, 5.0, 1e-12);
    } else {
      // A failure hands over no array, so there is nothing for the caller to free.
      EXPECT_EQ(r.points, nullptr);
    }
  }
  Result r;
  EXPECT_EQ(Utilities::DiscretiseCurveChordalErrorNew(nullptr, line, nullptr, 0.01, 5, 1.0, r.count,
                                                      r.points, r.params, nullptr, nullptr,
                                                      r.length, 1e-6, 0.0),
            1);
}

TEST(SegmentDistance, BeforeInsideBeyondAndDegenerate) {
  const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0};
  struct Case {
    double p[3];
    double d2, t;
  };
  // The distance is taken to the nearest end when the foot falls outside the segment: (-1, 1, 0)
  // gives 1 + 1 = 2 from a, not the 1 it has from the line. The parameter is not clamped and comes
  // back as -0.5 or 1.5, which tells on which side the point lies.
  for (const Case& c :
       {Case{{-1, 1, 0}, 2.0, -0.5}, Case{{1, 2, 0}, 4.0, 0.5}, Case{{3, 0, 1}, 2.0, 1.5}}) {
    double t = 0;
    EXPECT_DOUBLE_EQ(Utilities::Dist2_Point_Segment(c.p, a, b, t), c.d2);
    EXPECT_DOUBLE_EQ(t, c.t);
  }
  const double p[3] = {1, 1, 1};
  double t = 7;
  // With both ends equal the distance is that to the point, 1 + 1 + 1 = 3, and the parameter is
  // set to 0 instead of keeping its old 7.
  EXPECT_EQ(Utilities::Dist2_Point_Segment(p, a, a, t), 3.0);
  EXPECT_EQ(t, 0.0);
}

TEST(TryDistance, AKernelErrorGivesNull) {
  QORGeoFactory factory;
  QORCurve* line = factory.CreateLine({0, 0, 0}, {1, 0, 0});
  // The cast gives the null pointer a curve type, which a bare nullptr lacks when the overload is
  // chosen.
  EXPECT_EQ(QORCreateTryDistance(&factory, nullptr, QORMathPoint(), static_cast<QORCurve*>(nullptr),
                                 QORSkillRunAtCreation),
            nullptr);
  EXPECT_EQ(QORCreateTryDistance(&factory, nullptr, line, nullptr, QORSkillRunAtCreation), nullptr);
  auto* op =
      QORCreateTryDistance(&factory, nullptr, QORMathPoint(0.5, 1, 0), line, QORSkillRunAtCreation);
  ASSERT_NE(op, nullptr);
  // The operator was created through the factory, so it is given back to it and not deleted
  // directly.
  factory.Remove(op);
}

}  // namespace
