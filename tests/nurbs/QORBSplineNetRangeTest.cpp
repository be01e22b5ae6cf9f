// A net carried onto another parameter range: the same form at the mapped parameter,
// its derivatives divided by the scale of the map, by the chain rule.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "nurbs/QORBSplineNet.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORError.h"

namespace {

// A cubic of two coordinates on [0, 1] with inner knots 0.3 (double) and 0.7.
QORBSplineNet Cubic() {
  const double knots[4] = {0.0, 0.3, 0.7, 1.0};
  const int mults[4] = {4, 2, 1, 4};
  QORBSplineNet net{QORKnotVector(3, 0, 4, knots, mults), 2, {}};
  for (int r = 0; r < net.Rows(); ++r)
    net.values.insert(net.values.end(), {std::cos(1.1 * r), 0.5 * r - 0.1 * r * r});
  return net;
}

struct RangeCase {
  const char* name;
  double start, end;
  bool throughTarget;  // ChangeKnotVector onto a vector of that range, with one more knot
};

class BSplineNetRange : public testing::TestWithParam<RangeCase> {};

TEST_P(BSplineNetRange, IsTheSameFormAtTheMappedParameter) {
  const RangeCase& c = GetParam();
  const QORBSplineNet before = Cubic();
  QORBSplineNet after = before;
  const double scale = (c.end - c.start) / 1.0;
  const auto map = [&](double t) { return c.start + scale * t; };
  if (c.throughTarget) {
    const double knots[5] = {c.start, map(0.3), map(0.5), map(0.7), c.end};
    const int mults[5] = {4, 2, 1, 1, 4};
    after.ChangeKnotVector(QORKnotVector(3, 0, 5, knots, mults), 1e-12);
    EXPECT_EQ(after.Rows(), before.Rows() + 1);
  } else {
    after.Reparametrize(c.start, c.end);
    EXPECT_EQ(after.values, before.values);  // the poles do not move
  }
  EXPECT_EQ(after.knots.GetKnot(1), c.start);
  EXPECT_EQ(after.knots.GetKnot(after.knots.GetNumberOfKnots()), c.end);
  // A parameter far from 0 on a short range is known to cond ulps only: the mapped
  // parameter is rounded to the spacing of the doubles near it.
  const double cond = (std::fabs(c.start) + std::fabs(c.end)) / (c.end - c.start);
  const double eps = std::numeric_limits<double>::epsilon();
  for (int k = 0; k <= 40; ++k) {
    const double t = k / 40.0;
    double a[6], b[6];
    before.Evaluate(t, 2, a);
    after.Evaluate(map(t), 2, b);
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(b[i], a[i], 1e-12 + 10 * eps * cond) << t;
      EXPECT_NEAR(b[2 + i] * scale, a[2 + i], 1e-9 + 100 * eps * cond) << t;
      EXPECT_NEAR(b[4 + i] * scale * scale, a[4 + i], 1e-8 + 1000 * eps * cond) << t;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BSplineNetRange,
                         testing::Values(RangeCase{"Stretched", 2.0, 5.0, false},
                                         RangeCase{"ShrunkFarAway", 1e4, 1e4 + 0.25, false},
                                         RangeCase{"OntoATarget", -3.0, 4.0, true}),
                         [](const testing::TestParamInfo<RangeCase>& i) {
                           return std::string(i.param.name);
                         });

TEST(BSplineNetRange, AnEmptyRangeIsRefused) {
  QORBSplineNet net = Cubic();
  EXPECT_THROW(net.Reparametrize(1.0, 1.0), QORError);
  EXPECT_THROW(net.Reparametrize(2.0, 1.0), QORError);
  EXPECT_EQ(net.knots.GetKnot(1), 0.0);
}

}  // namespace
