// Functions of two variables: evaluations, differences of the basis base, and the
// adaptive double integral against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "QORMathTestSurfaces.h"
#include "math/QORMathBasisFunctionXY.h"
#include "math/QORTolerance.h"

using namespace qormathtest;

namespace {

/// A function given only by its value; counts its evaluations.
class ValueOnly final : public QORMathBasisFunctionXY {
 public:
  ValueOnly(std::function<double(double, double)> iF, int iCellsX = 1, int iCellsY = 1)
      : QORMathBasisFunctionXY(*QORGetDefaultTolerance(), iCellsX, iCellsY), _F(std::move(iF)) {}
  double Eval(const double& u, const double& v) const override {
    ++_Count;
    return _F(u, v);
  }
  QORMathFunctionXY* Duplicate() const override { return new ValueOnly(*this); }
  long Count() const { return _Count; }

 private:
  std::function<double(double, double)> _F;
  mutable long _Count = 0;
};

}  // namespace

TEST(FunctionXY, OptionEvaluationAndClassQueries) {
  // z = u³ v² + sin u: every derivative up to order 3 differs.
  const SeparableXY f({{1.0, F::Power(3), F::Power(2)}, {1.0, F::Sin(), F::Power(0)}});
  const double u = 0.7, v = -1.3;
  double all[10];
  f.QORMathFunctionXY::Eval(u, v, QORMathFunctionXY::kUpToThird, all);
  const int orders[10][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1},
                             {0, 2}, {3, 0}, {2, 1}, {1, 2}, {0, 3}};
  for (int k = 0; k < 10; ++k) EXPECT_DOUBLE_EQ(all[k], f.D(orders[k][0], orders[k][1], u, v)) << k;
  double uuu, uuv, uvv, vvv;
  f.EvalAllThirdDerivs(u, v, uuu, uuv, uvv, vvv);
  EXPECT_EQ(uuu, all[6]);
  EXPECT_EQ(vvv, all[9]);
  EXPECT_EQ(f.IsAKindOf("QORMathFunctionXY"), 1);
  EXPECT_EQ(f.IsAKindOf("QORMathBasisFunctionXY"), 0);
  EXPECT_EQ(f.IsOption(1), 0);
  const ValueOnly g([](double, double) { return 0.0; });
  EXPECT_EQ(g.IsAKindOf("QORMathBasisFunctionXY"), 1);
  EXPECT_EQ(g.IsAKindOf("QORMathFunctionXY"), 1);
}

// The evaluator of each pair of orders is the one of that derivative, and none above the
// third order.
TEST(FunctionXY, EvaluatorOfOrdersIsTheEvaluatorOfThatDerivative) {
  const SeparableXY f({{1.0, F::Power(3), F::Power(2)}, {1.0, F::Sin(), F::Power(0)}});
  const double u = 0.7, v = -1.3;
  for (int i = -1; i <= 4; ++i)
    for (int j = -1; j <= 4; ++j) {
      const QORMathFunctionXY::Evaluator e = QORMathFunctionXY::EvaluatorOf(i, j);
      if (i < 0 || j < 0 || i + j > 3) {
        EXPECT_EQ(e, nullptr) << i << j;
        continue;
      }
      ASSERT_NE(e, nullptr) << i << j;
      EXPECT_DOUBLE_EQ((f.*e)(u, v), f.D(i, j, u, v)) << i << j;
    }
}

TEST(BasisFunctionXY, DifferencesMatchTheDerivatives) {
  // exp(u/2) sin(2v) + u³ v: smooth, no derivative vanishes at the points used.
  const SeparableXY exact({{1.0, F::Power(3), F::Power(1)}});
  const auto value = [](double u, double v) {
    return std::exp(0.5 * u) * std::sin(2.0 * v) + u * u * u * v;
  };
  const ValueOnly f(value);
  for (const auto& [u, v] : {std::pair{0.3, 0.4}, std::pair{-1.2, 2.5}, std::pair{12.0, -3.0}}) {
    const double e = std::exp(0.5 * u), s = std::sin(2 * v), c = std::cos(2 * v);
    const double expected[9] = {0.5 * e * s + 3 * u * u * v,
                                2 * e * c + u * u * u,
                                0.25 * e * s + 6 * u * v,
                                e * c + 3 * u * u,
                                -4 * e * s,
                                0.125 * e * s + 6 * v,
                                0.5 * e * c + 6 * u,
                                -2 * e * s,
                                -8 * e * c};
    const double got[9] = {
        f.EvalFirstDerivX(u, v),   f.EvalFirstDerivY(u, v),   f.EvalSecondDerivX2(u, v),
        f.EvalSecondDerivXY(u, v), f.EvalSecondDerivY2(u, v), f.EvalThirdDerivX3(u, v),
        f.EvalThirdDerivX2Y(u, v), f.EvalThirdDerivXY2(u, v), f.EvalThirdDerivY3(u, v)};
    const double scale = std::fabs(value(u, v)) + e + u * u * u;
    // Central differences: second order in the step, which grows with the order.
    const double relative[9] = {1e-8, 1e-8, 1e-6, 1e-6, 1e-6, 2e-5, 2e-5, 2e-5, 2e-5};
    for (int k = 0; k < 9; ++k)
      EXPECT_NEAR(got[k], expected[k], relative[k] * scale) << "derivative " << k << " at " << u;
  }
}

TEST(IntegrateRelative, ClosedFormsAndSignedIntervals) {
  struct Case {
    const char* name;
    std::function<double(double, double)> f;
    QORMathInterval x, y;
    double exact;
  };
  const double a = 0.01, peak = 2.0 / a * std::atan(1.0 / a);
  const Case cases[] = {
      {"polynomial",
       [](double u, double v) { return 1.0 + u * v * v; },
       {0, 2},
       {-1, 1},
       4.0 + 4.0 / 3.0},
      {"exponential",
       [](double u, double v) { return std::exp(u + v); },
       {0, 1},
       {0, 2},
       (std::exp(1.0) - 1.0) * (std::exp(2.0) - 1.0)},
      {"x reversed",
       [](double u, double v) { return std::exp(u + v); },
       {1, 0},
       {0, 2},
       -(std::exp(1.0) - 1.0) * (std::exp(2.0) - 1.0)},
      {"both reversed",
       [](double u, double v) { return std::exp(u + v); },
       {1, 0},
       {2, 0},
       (std::exp(1.0) - 1.0) * (std::exp(2.0) - 1.0)},
      {"peak of width 0.01",
       [a](double u, double v) { return 1.0 / ((a * a + u * u) * (a * a + v * v)); },
       {-1, 1},
       {-1, 1},
       peak * peak},
      {"density of (u, v, u³)",
       [](double, double) { return 36.0; },
       {0.5, 2},
       {-1, 3},
       36.0 * 1.5 * 4.0}};
  for (const Case& c : cases) {
    const ValueOnly f(c.f);
    const double got = f.IntegrateRelative(c.x, c.y, 1e-10);
    EXPECT_NEAR(got, c.exact, 1e-9 * std::fabs(c.exact)) << c.name;
  }
}

TEST(IntegrateRelative, EndsOnAZeroOrCancellingIntegrand) {
  const ValueOnly zero([](double, double) { return 0.0; });
  EXPECT_EQ(zero.IntegrateRelative({0, 1}, {0, 1}, 1e-12), 0.0);
  EXPECT_LE(zero.Count(), 200);  // one cell, no refinement
  const ValueOnly startGrid([](double, double) { return 0.0; }, 3, 2);
  EXPECT_EQ(startGrid.IntegrateRelative({0, 1}, {0, 1}, 1e-12), 0.0);
  EXPECT_LE(startGrid.Count(), 6 * 200);
  // u v over a symmetric square: 0, reached without running to the work limit.
  const ValueOnly odd([](double u, double v) { return u * v * std::exp(u * u); });
  EXPECT_NEAR(odd.IntegrateRelative({-1, 1}, {-1, 1}, 1e-12), 0.0, 1e-15);
  EXPECT_LE(odd.Count(), 200);
  // Rounding noise of a vanishing density (squares near 1e-28, no smoothness at all):
  // the absolute floor ends it on the starting cell instead of at the work limit.
  const ValueOnly noise([](double u, double v) {
    const double r = std::sin(12345.678 * u + 98765.4321 * v) * 1e-14;
    return r * r;
  });
  EXPECT_LT(noise.IntegrateRelative({0, 1}, {0, 1}, 1e-8), 1e-24);
  EXPECT_LE(noise.Count(), 200);
  // Empty intervals.
  const ValueOnly one([](double, double) { return 1.0; });
  EXPECT_EQ(one.IntegrateRelative({2, 2}, {0, 1}, 1e-9), 0.0);
}

// A function whose value jumps along lines: cells that straddle a jump converge only like
// their width, so a line of jumps exhausts the work limit short of a fine tolerance. The
// estimate then says so; declared as break lines, the same jumps integrate exactly.
TEST(IntegrateRelative, BreakLinesAndAToleranceNotReached) {
  const auto steps = [](double u, double v) {
    return (u < 0.3 ? 1.0 : 4.0) * (v < 0.55 ? 2.0 : 1.0) * (1.0 + u * v);
  };
  // ∫∫ (1 + uv) over each panel, weighted: closed form from the four panel integrals.
  const auto panel = [](double u0, double u1, double v0, double v1) {
    return (u1 - u0) * (v1 - v0) + 0.25 * (u1 * u1 - u0 * u0) * (v1 * v1 - v0 * v0);
  };
  const double exact = 2.0 * panel(0, 0.3, 0, 0.55) + 1.0 * panel(0, 0.3, 0.55, 1) +
                       8.0 * panel(0.3, 1, 0, 0.55) + 4.0 * panel(0.3, 1, 0.55, 1);
  ValueOnly broken(steps);
  const QORMathFunctionXY::Integral blind = broken.IntegrateRelativeEstimate({0, 1}, {0, 1}, 1e-12);
  EXPECT_FALSE(blind.reached);
  EXPECT_GT(std::fabs(blind.value - exact), 1e-12 * exact);  // indeed not within it
  EXPECT_GE(blind.error, 1e-12 * std::fabs(blind.value));
  broken.SetBreakLines({0.3, -5.0, 7.0}, {0.55});  // breaks outside the rectangle are ignored
  const QORMathFunctionXY::Integral cut = broken.IntegrateRelativeEstimate({0, 1}, {0, 1}, 1e-12);
  EXPECT_TRUE(cut.reached);
  EXPECT_NEAR(cut.value, exact, 1e-13 * exact);
  EXPECT_NEAR(broken.IntegrateRelative({1, 0}, {0, 1}, 1e-12), -exact, 1e-13 * exact);
  // A smooth integrand reaches its tolerance and says so.
  const ValueOnly smooth([](double u, double v) { return std::exp(u + v); });
  EXPECT_TRUE(smooth.IntegrateRelativeEstimate({0, 1}, {0, 2}, 1e-10).reached);
}

// Jumps that no break line can follow (along a diagonal, and of a derivative along an
// undeclared line): whenever the estimate says it reached its tolerance, the value is
// within it, and a tolerance too fine for the work limit (1e-13 for the step, whose error
// falls only like the cells' width) is said to be missed.
TEST(IntegrateRelative, AReachedToleranceIsMet) {
  struct Case {
    const char* name;
    std::function<double(double, double)> f;
    double exact;
    bool missesTheFinest;
  };
  // Below the line u + v = 0.9 the value is 1, above it 3: the triangle has area 0.405.
  // |u − 0.3|³ (1 + v): its third derivative in u jumps at u = 0.3.
  const Case cases[] = {
      {"diagonal step", [](double u, double v) { return u + v < 0.9 ? 1.0 : 3.0; },
       0.405 + 3.0 * (1.0 - 0.405), true},
      {"kink of the third derivative",
       [](double u, double v) { return std::pow(std::fabs(u - 0.3), 3) * (1.0 + v); },
       (std::pow(0.3, 4) + std::pow(0.7, 4)) / 4.0 * 1.5, false}};
  for (const Case& c : cases)
    for (const double tol : {1e-2, 1e-4, 1e-6, 1e-9, 1e-13}) {
      const ValueOnly f(c.f);
      const QORMathFunctionXY::Integral got = f.IntegrateRelativeEstimate({0, 1}, {0, 1}, tol);
      if (got.reached) {
        EXPECT_NEAR(got.value, c.exact, tol * c.exact) << c.name << " tol " << tol;
      }
      if (tol == 1e-13 && c.missesTheFinest) {
        EXPECT_FALSE(got.reached) << c.name;
      }
    }
}
