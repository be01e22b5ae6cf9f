/*
 * Checks a degree 5 interpolation through seven 2D points against functions known in closed form.
 * One test samples a smooth function and asks that the curve pass the points, meet the derivatives
 * imposed at the ends and keep its second derivative continuous. The other samples a cubic, which
 * has to come back unchanged between the points, and then feeds input that creation has to refuse.
 * Both fill the same arrays, create the operator, call Run and read the curve through GetResult.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "operators/QORCrvQuinticInterpolation.h"

namespace {

struct Data {
  QORMathSetOfPointsND points{2, 7}, first{2, 7}, second{2, 7};
  double params[7];
  // A 3 imposes both the first and the second derivative at that point and a 0 imposes neither, so
  // by default just the two end points are constrained.
  int conditions[7] = {3, 0, 0, 0, 0, 0, 3};
};

// p(t) = (sin t, cos 2t) at uneven parameters, the end derivatives imposed.
Data Sampled() {
  Data d;
  const double ts[7] = {0.0, 0.3, 0.9, 1.2, 1.8, 2.5, 3.0};
  for (int i = 0; i < 7; ++i) {
    const double t = ts[i];
    d.params[i] = t;
    d.points.SetCoordAtPoint(i, 0, std::sin(t)), d.points.SetCoordAtPoint(i, 1, std::cos(2 * t));
    d.first.SetCoordAtPoint(i, 0, std::cos(t)), d.first.SetCoordAtPoint(i, 1, -2 * std::sin(2 * t));
    d.second.SetCoordAtPoint(i, 0, -std::sin(t)),
        d.second.SetCoordAtPoint(i, 1, -4 * std::cos(2 * t));
  }
  return d;
}

TEST(CrvQuinticInterpolation, PassesThePointsMeetsImposedDerivativesAndIsC2) {
  Data d = Sampled();
  std::unique_ptr<QORCrvQuinticInterpolation> op(QORCreateCrvQuinticInterpolation(
      nullptr, nullptr, d.points, d.params, &d.first, &d.second, d.conditions, 1));
  // Creation alone computes nothing here: the result stays null until Run succeeds.
  ASSERT_EQ(op->GetResult(2, 1), nullptr);
  ASSERT_EQ(op->Run(), 0);
  const QORMathNurbsMultiForm* curve = op->GetResult(2, 1);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->GetDegree(), 5);
  EXPECT_EQ(curve->GetDimension(), 2);
  // Triple inner knots in degree 5 leave 5 - 3 = 2 continuous derivatives.
  for (int k = 2; k <= 6; ++k) EXPECT_EQ(curve->GetKnotVector()->GetKnotMultiplicity(k), 3);
  // Order 2 in two dimensions fills 2 * 3 = 6 values: the point, then the first derivative from
  // v[2], then the second from v[4].
  double v[6];
  for (int i = 0; i < 7; ++i) {
    curve->Eval(d.params[i], 2, v);
    EXPECT_NEAR(v[0], d.points.GetCoordAtPoint(i, 0), 1e-14);
    EXPECT_NEAR(v[1], d.points.GetCoordAtPoint(i, 1), 1e-14);
    if (d.conditions[i] == 3) {
      EXPECT_NEAR(v[2], d.first.GetCoordAtPoint(i, 0), 1e-12);
      EXPECT_NEAR(v[5], d.second.GetCoordAtPoint(i, 1), 1e-11);
    }
    if (i > 0 && i < 6) {
      // Second derivatives agree on both sides of an inner knot.
      double left[6], right[6];
      curve->Eval(d.params[i] - 1e-9, 2, left), curve->Eval(d.params[i] + 1e-9, 2, right);
      EXPECT_NEAR(left[4], right[4], 1e-6);
      EXPECT_NEAR(left[5], right[5], 1e-6);
    }
  }
  // Close to the function between the points too.
  curve->Eval(1.5, 0, v);
  EXPECT_NEAR(v[0], std::sin(1.5), 1e-2);
}

TEST(CrvQuinticInterpolation, ReproducesACubicAndRefusesBadInput) {
  Data d;
  for (int i = 0; i < 7; ++i) {
    const double t = 0.5 * i + 0.1 * i * i;
    d.params[i] = t;
    d.points.SetCoordAtPoint(i, 0, t * t * t - 2 * t), d.points.SetCoordAtPoint(i, 1, 1 - t * t);
    d.conditions[i] = 0;
  }
  std::unique_ptr<QORCrvQuinticInterpolation> op(QORCreateCrvQuinticInterpolation(
      nullptr, nullptr, d.points, d.params, nullptr, nullptr, d.conditions, 1));
  ASSERT_EQ(op->Run(), 0);
  double v[3];
  // Steps of 0.137 fall between the data parameters 0, 0.6, 1.4 up to 6.6, so agreement shows the
  // whole curve is the cubic.
  for (int k = 0; k * 0.137 <= d.params[6]; ++k) {
    const double t = k * 0.137;
    op->GetResult()->Eval(t, 0, v);
    EXPECT_NEAR(v[0], t * t * t - 2 * t, 1e-11);
    EXPECT_NEAR(v[1], 1 - t * t, 1e-12);
  }
  d.conditions[2] = 3;  // imposed without derivatives
  EXPECT_THROW(QORCreateCrvQuinticInterpolation(nullptr, nullptr, d.points, d.params, nullptr,
                                                nullptr, d.conditions, 1),
               QORMathInputError);
  // The condition goes back to 0 so that the repeated parameter, 1.4 twice, is the one reason left
  // to throw.
  d.conditions[2] = 0, d.params[3] = d.params[2];
  EXPECT_THROW(QORCreateCrvQuinticInterpolation(nullptr, nullptr, d.points, d.params, nullptr,
                                                nullptr, d.conditions, 1),
               QORMathInputError);
}

}  // namespace
