// The change of variables: factors, points, pinpoints and whole forms, with U and V
// exchanged or not and unequal scales.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "QORNumericsFixtures.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORMathNurbsMultiForm.h"
#include "support/QORTestSupport.h"

namespace {

// Checks that a change of variables multiplies u by lu and v by lv, swaps the results when
// exchange is set, and can be undone. The parameterized tests push a point and a random spline
// surface through one converter and back. For derivatives, the surface test converts the parameter
// and the orders together, evaluates both surfaces and relates them through the factor of the
// converted orders. The plain tests pin the factors to hand-computed values and check what a zero
// scale or an unsupported form returns.
struct Change {
  double lu, lv;
  int exchange;
};

class ChangeOfVariables : public testing::TestWithParam<Change> {
 protected:
  QORChangementVariables cv{GetParam().lu, GetParam().lv, GetParam().exchange};
};

TEST_P(ChangeOfVariables, PointsGoThereAndBack) {
  QORMathPoint2D p(0.5, 0.25);
  cv.ScalePoint2D(p);
  const double u = 0.5 * GetParam().lu, v = 0.25 * GetParam().lv;
  EXPECT_DOUBLE_EQ(p.GetX(), GetParam().exchange ? v : u);
  EXPECT_DOUBLE_EQ(p.GetY(), GetParam().exchange ? u : v);
  EXPECT_EQ(cv.RetourPoint2D(p), 0);
  EXPECT_DOUBLE_EQ(p.GetX(), 0.5);
  EXPECT_DOUBLE_EQ(p.GetY(), 0.25);
}

// The derivative of a converted surface at the converted parameter is the user's
// derivative times DerivativeFactor of the converted orders.
TEST_P(ChangeOfVariables, ConvertedSurfaceDerivativesScaleByTheFactor) {
  const QORKnotVector ku = qortest::Knots(3, {0.0, 0.6, 1.0}),
                      kv = qortest::Knots(2, {0.0, 0.5, 2.0});
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<QORMathPoint> poles(ku.GetNumberOfVertices() * kv.GetNumberOfVertices());
  for (auto& p : poles) p = QORMathPoint(dist(gen), dist(gen), dist(gen));
  const QORDmxNurbsBipar user(ku, kv, poles.data(), nullptr);
  const std::unique_ptr<QORDmxNurbsBipar> solver(cv.ConvertSurface(&user));
  ASSERT_TRUE(solver);
  // The table lists orders as Eval lays them out: ten derivatives of three coordinates fill the 30
  // doubles. Order (1, 1) stands at position 4, so its coordinates are u0[12] to u0[14].
  const int orders[10][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1},
                             {0, 2}, {3, 0}, {2, 1}, {1, 2}, {0, 3}};
  double u0[30], s0[30];
  for (int o = 0; o < 10; ++o) {
    const QORMathPlatePinpointConstraint ppc({0.7, 1.2}, {1, 2, 3}, orders[o][0], orders[o][1]);
    const QORMathPlatePinpointConstraint converted = *cv.ConvertPPC(&ppc);
    EXPECT_EQ(converted.GetTarget(), ppc.GetTarget());
    user.Eval(0.7, 1.2, 3, u0);
    solver->Eval(converted.GetUV().GetX(), converted.GetUV().GetY(), 3, s0);
    // With an exchange, user order (2, 0) becomes (0, 2), so o = 3 is compared with k = 5;
    // otherwise k equals o. The search has no bound and relies on the converted orders being in
    // the table.
    int k = 0;  // the position of the converted orders in the derivative frame
    while (orders[k][0] != converted.GetOrderU() || orders[k][1] != converted.GetOrderV()) ++k;
    const double f = cv.DerivativeFactor(converted.GetOrderU(), converted.GetOrderV());
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(s0[3 * k + c], u0[3 * o + c] * f, 1e-12 * (1 + std::fabs(u0[3 * o + c]))) << o;
  }
  const std::unique_ptr<QORDmxNurbsBipar> back(cv.RetourSurface(solver.get()));
  ASSERT_TRUE(back);
  // The user surface has 5 vertices in u and 4 in v, so an exchange that was not undone would show
  // in this count.
  EXPECT_EQ(back->GetNumberOfCPsU(), user.GetNumberOfCPsU());
  double b0[30];
  back->Eval(0.3, 1.7, 3, b0);
  user.Eval(0.3, 1.7, 3, u0);
  for (int k = 0; k < 30; ++k) EXPECT_NEAR(b0[k], u0[k], 1e-12 * (1 + std::fabs(u0[k])));
}

INSTANTIATE_TEST_SUITE_P(Scales, ChangeOfVariables,
                         testing::Values(Change{2.0, 4.0, 0}, Change{2.0, 4.0, 1},
                                         Change{0.3, 7.0, 1}, Change{1.0, 1.0, 0}));

TEST(ChangementVariables, FactorsSwapBackConvertedOrders) {
  const QORChangementVariables exchanged(2.0, 4.0, 1), plain(2.0, 4.0, 0);
  // The orders passed are the converted ones. After an exchange the first variable is the user's
  // v, so order (1, 0) gives 1/lv = 1/4, while the plain change gives 1/lu = 1/2.
  EXPECT_DOUBLE_EQ(exchanged.DerivativeFactor(1, 0), 0.25);
  EXPECT_DOUBLE_EQ(exchanged.DerivativeFactor(0, 1), 0.5);
  EXPECT_DOUBLE_EQ(plain.DerivativeFactor(1, 0), 0.5);
  // Each order contributes one power of its scale: 1/(2² · 4) = 1/16.
  EXPECT_DOUBLE_EQ(plain.DerivativeFactor(2, 1), 1.0 / 16.0);
  EXPECT_DOUBLE_EQ(plain.ScaleDerivative(0, 0, 3.5), 3.5);
  // Converted orders (0, 2) are the user's (2, 0), hence a division by lu² = 4.
  EXPECT_DOUBLE_EQ(exchanged.ScaleDerivative(0, 2, 3.0), 3.0 / 4.0);
  int i = 0, j = 0;
  exchanged.ExchangeOrders(2, 0, i, j);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(j, 2);
  QORChangementVariables cv(2.0, 4.0, 1);
  const QORMathPlatePinpointConstraint ppc({0.5, 0.25}, {1, 2, 3}, 2, 0);
  const QORMathPlatePinpointConstraint* converted = cv.ConvertPPC(&ppc);
  EXPECT_EQ(converted->GetOrderU(), 0);
  EXPECT_EQ(converted->GetOrderV(), 2);
  EXPECT_EQ(converted->GetUV(), QORMathPoint2D(1.0, 1.0));
  // The one-argument form describes a curve: there is no second scale, and GetLv reports -1.0 in
  // its place.
  const QORChangementVariables curve(3.0);
  EXPECT_EQ(curve.GetLv(), -1.0);
  EXPECT_DOUBLE_EQ(curve.DerivativeFactor1D(2), 1.0 / 9.0);
  double t = 2.0;
  EXPECT_EQ(curve.ScaleParameter(t), 0);
  EXPECT_EQ(t, 6.0);
  const double value[3] = {1, 2, 3};
  EXPECT_EQ(curve.ConvertCurvPPC1D({3, 0.5, 1, 0.1, value}).GetParameter(), 1.5);
}

TEST(ChangementVariables, RefusedInputs) {
  qortest::TraceCapture trace;
  // A zero lv still allows scaling forward, but going back would divide by it. The refusal returns
  // 1, leaves the point as it was and writes a trace message.
  const QORChangementVariables flat(2.0, 0.0, 0);
  QORMathPoint2D p(1.0, 2.0);
  EXPECT_EQ(flat.RetourPoint2D(p), 1);
  EXPECT_EQ(p, QORMathPoint2D(1.0, 2.0));
  EXPECT_NE(
      trace.Text().find("QORChangementVariables::RetourPoint2D  tentative de division par zero"),
      std::string::npos);
  const QORKnotVector k = qortest::Knots(2, {0.0, 1.0, 3.0});
  std::vector<double> poles(2 * 3 * k.GetNumberOfVertices(), 1.0);
  // Both forms read the same pole buffer, which is sized for the larger one. They differ in the
  // third argument alone, and ConvertCurve accepts 1 there but returns null for 2.
  const QORMathNurbsMultiForm two(k, 3, 2, poles.data(), nullptr),
      one(k, 3, 1, poles.data(), nullptr);
  EXPECT_EQ(flat.ConvertCurve(&two), nullptr);
  EXPECT_EQ(flat.ConvertCurve(nullptr), nullptr);
  EXPECT_EQ(flat.ConvertSurface(nullptr), nullptr);
  const std::unique_ptr<QORMathNurbsMultiForm> scaled(flat.ConvertCurve(&one));
  ASSERT_TRUE(scaled);
  // A curve uses lu only, so the zero lv does not matter: the last knot 3 becomes 3 · 2 = 6, and
  // RetourCurve divides it back to 3.
  EXPECT_EQ(scaled->GetKnotVector()->GetKnots()[2], 6.0);
  const std::unique_ptr<QORMathNurbsMultiForm> back(flat.RetourCurve(scaled.get()));
  EXPECT_EQ(back->GetKnotVector()->GetKnots()[2], 3.0);
}

}  // namespace
