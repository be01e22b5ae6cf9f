// Functions of one and two variables, polynomials and quadratures against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "math/QORMathBasisFunctionXY.h"
#include "math/QORMathConstants.h"
#include "math/QORMathFunctionX.h"
#include "math/QORMathFunctionXY.h"
#include "math/QORMathPolynomX.h"
#include "math/QORTolerance.h"

namespace {

/// exp(a x) with its derivatives.
class Exponential final : public QORMathFunctionX {
 public:
  explicit Exponential(double a) : _A(a) {}
  double Eval(const double& x) const override { return std::exp(_A * x); }
  // Each differentiation brings down one factor a, so the orders one to three are a, a² and a³
  // times Eval and serve as exact references.
  double EvalFirstDeriv(const double& x) const override { return _A * Eval(x); }
  double EvalSecondDeriv(const double& x) const override { return _A * _A * Eval(x); }
  double EvalThirdDeriv(const double& x) const override { return _A * _A * _A * Eval(x); }

 private:
  double _A;
};

/// sin(x) with its derivatives.
class Sine final : public QORMathFunctionX {
 public:
  double Eval(const double& x) const override { return std::sin(x); }
  double EvalFirstDeriv(const double& x) const override { return std::cos(x); }
  double EvalSecondDeriv(const double& x) const override { return -std::sin(x); }
  double EvalThirdDeriv(const double& x) const override { return -std::cos(x); }
};

// (x − shift)^k expanded directly, for the polynomial oracles.
double Power(double x, int k) {
  // std::pow(0, 0) is 1, so the constant term survives when x equals the shift, as at x = 0.7 in
  // the polynomial test.
  return std::pow(x, k);
}

// Sums c[k] (x − shift)^k term by term, with coefficients in ascending powers; an empty vector
// gives 0.
double DirectPolynomial(const std::vector<double>& c, double shift, double x) {
  double sum = 0.0;
  for (std::size_t k = 0; k < c.size(); ++k) sum += c[k] * Power(x - shift, static_cast<int>(k));
  return sum;
}

}  // namespace

// ---------------------------------------------------------------------------------------

TEST(GaussLegendre, ExactToDegreeTwoNMinusOneWithTheKnownErrorBeyond) {
  // The interval is not symmetric about 0, so the odd monomials have a nonzero integral and the
  // relative tolerances below stay meaningful: for degree 1 it is (2.25 − 0.25) / 2 = 1.
  const double a = -0.5, b = 1.5;
  const auto integral = [&](int degree) {
    return (std::pow(b, degree + 1) - std::pow(a, degree + 1)) / (degree + 1);
  };
  // Builds x^degree. The coefficient vector dies on return, so the test relies on the polynomial
  // holding its own copy.
  const auto monomial = [](int degree) {
    std::vector<double> c(degree + 1, 0.0);
    c[degree] = 1.0;
    return QORMathPolynomX(degree, c.data());
  };
  for (int n : {1, 2, 3, 5, 8, 13, 20, 64, 80}) {
    // The highest degree that n points still integrate exactly: 1 for one point, 159 for 80
    // points.
    const int degree = 2 * n - 1;
    EXPECT_NEAR(monomial(degree).GaussLegendre(a, b, n, 1), integral(degree),
                1e-13 * std::fabs(integral(degree)))
        << n << " points";
  }
  // For x^{2n} the rule misses by (b − a)^{2n+1} (n!)⁴ / ((2n + 1) ((2n)!)²).
  for (int n : {1, 2, 3, 5, 8}) {
    double nFact = 1.0, twoNFact = 1.0;
    for (int k = 2; k <= n; ++k) nFact *= k;
    for (int k = 2; k <= 2 * n; ++k) twoNFact *= k;
    // The general error term carries the derivative of order 2n, which for x^{2n} is the constant
    // (2n)!, so this is an equality and not a bound. For n = 1 it gives 2³ / (3 · 2²) = 2/3: the
    // integral of x² is 7/6 and the midpoint rule yields 2 · 0.5² = 1/2.
    const double miss =
        std::pow(b - a, 2 * n + 1) * std::pow(nFact, 4) / ((2 * n + 1) * twoNFact * twoNFact);
    // The second tolerance term covers rounding in the subtraction. At n = 8 the miss is about
    // 5e-5 while the integral is about 58, so a tolerance relative to the miss alone would lie
    // below the spacing of doubles near 58.
    EXPECT_NEAR(integral(2 * n) - monomial(2 * n).GaussLegendre(a, b, n, 1), miss,
                1e-10 * miss + 1e-14 * integral(2 * n))
        << n << " points";
  }
}

TEST(GaussLegendre, SubIntervalsAndReversedBounds) {
  const Exponential e(3.0);
  const double exact = (std::exp(6.0) - std::exp(-3.0)) / 3.0;
  EXPECT_NEAR(e.GaussLegendre(-1.0, 2.0, 8, 1), exact, 1e-8 * exact);
  // The last two arguments are the points per piece and the number of equal pieces, here 20 points
  // on each half of the interval.
  EXPECT_NEAR(e.GaussLegendre(-1.0, 2.0, 20, 2), exact, 1e-13 * exact);
  EXPECT_NEAR(e.GaussLegendre(2.0, -1.0, 20, 2), -exact, 1e-13 * exact);
  // Two points on 50 pieces: the error of order h⁴ drops by 16 when h halves.
  const double e50 = std::fabs(e.GaussLegendre(-1.0, 2.0, 2, 50) - exact);
  const double e100 = std::fabs(e.GaussLegendre(-1.0, 2.0, 2, 100) - exact);
  // The pieces are 0.06 and 0.03 wide. The ratio is 2⁴ only in the limit, since terms of higher
  // order in h remain, hence the margin of 0.2.
  EXPECT_NEAR(e50 / e100, 16.0, 0.2);
}

// ---------------------------------------------------------------------------------------

TEST(PolynomX, EvaluationAndDerivativesMatchTheExpansion) {
  const std::vector<double> c = {1.5, -2.0, 0.25, 3.0, -1.0};
  const double shift = 0.7;
  const QORMathPolynomX p(4, c.data(), shift);
  EXPECT_EQ(p.GetDegree(), 4);
  EXPECT_EQ(p.GetShift(), shift);
  for (double x : {-1.3, 0.0, 0.7, 2.2}) {
    const double t = x - shift;
    EXPECT_NEAR(p.Eval(x), DirectPolynomial(c, shift, x), 1e-12);
    // With t = x − shift the polynomial is 1.5 − 2t + 0.25t² + 3t³ − t⁴; the expected values here
    // and below are its derivatives taken by hand.
    EXPECT_NEAR(p.EvalFirstDeriv(x), -2.0 + 0.5 * t + 9.0 * t * t - 4.0 * t * t * t, 1e-12);
    EXPECT_NEAR(p.EvalSecondDeriv(x), 0.5 + 18.0 * t - 12.0 * t * t, 1e-12);
    EXPECT_NEAR(p.EvalThirdDeriv(x), 18.0 - 24.0 * t, 1e-12);
    // FirstDeriv hands over a new object that the caller must delete. It is evaluated at x and not
    // at t, so it has to account for the shift itself.
    std::unique_ptr<QORMathPolynomX> d(p.FirstDeriv());
    EXPECT_EQ(d->GetDegree(), 3);
    EXPECT_NEAR(d->Eval(x), p.EvalFirstDeriv(x), 1e-12);
  }
  // Degree 0 without coefficients is the zero constant, and its derivative too.
  const QORMathPolynomX zero(0, nullptr);
  EXPECT_EQ(zero.Eval(3.0), 0.0);
  std::unique_ptr<QORMathPolynomX> dz(zero.FirstDeriv());
  // The degree stops at 0 instead of falling to −1, so the derivative of a constant is still a
  // valid polynomial.
  EXPECT_EQ(dz->GetDegree(), 0);
  EXPECT_EQ(dz->Eval(1.0), 0.0);
}

TEST(PolynomX, ProductIntegralAndShifts) {
  const std::vector<double> a = {1.0, 2.0, -1.0}, b = {0.5, 0.0, 0.0, 2.0};
  // The factors are expanded about different points, 1 and −0.5, so their coefficients cannot
  // simply be convolved; the product must first bring them to a common shift.
  const QORMathPolynomX pa(2, a.data(), 1.0), pb(3, b.data(), -0.5);
  QORMathPolynomX product(0, nullptr);
  product.SetToProduct(pa, pb);
  EXPECT_EQ(product.GetDegree(), 5);
  for (double x : {-2.0, 0.3, 1.0, 4.0})
    EXPECT_NEAR(product.Eval(x), DirectPolynomial(a, 1.0, x) * DirectPolynomial(b, -0.5, x), 1e-10);

  // ∫ over [−1, 2] of 1 + 2(x − 1) − (x − 1)²: with t = x − 1 from −2 to 1,
  // [t + t² − t³/3] = (1 + 1 − 1/3) − (−2 + 4 + 8/3) = −3.
  EXPECT_NEAR(pa.Integrate(-1.0, 2.0, 0.0), -3.0, 1e-14);
  // Three Gauss points are exact up to degree 5, which is the degree of the product, so both
  // results may differ only by rounding.
  EXPECT_NEAR(product.Integrate(-1.0, 2.0), product.GaussLegendre(-1.0, 2.0, 3, 1), 1e-12);

  // Cancelling the shift keeps the function: 1 + 2(x − 1) − (x − 1)² = −2 + 4x − x².
  QORMathPolynomX global = pa;
  // CancelShift changes the coefficients and keeps the function, whereas SetShift below keeps the
  // coefficients and changes the function.
  global.CancelShift();
  EXPECT_EQ(global.GetShift(), 0.0);
  EXPECT_NEAR(global.GetCoefficients()[0], -2.0, 1e-15);
  EXPECT_NEAR(global.GetCoefficients()[1], 4.0, 1e-15);
  EXPECT_NEAR(global.GetCoefficients()[2], -1.0, 1e-15);

  // Setting the shift −t keeps the coefficients: x^3 becomes (s + t)^3.
  const double cube[4] = {0.0, 0.0, 0.0, 1.0};
  QORMathPolynomX shifted(3, cube);
  shifted.SetShift(-0.25);
  // With the shift −0.25 the variable is x + 0.25, so x = 0.5 gives 0.75³.
  EXPECT_NEAR(shifted.Eval(0.5), std::pow(0.75, 3), 1e-15);
  shifted.CancelShift();  // (x + 1/4)^3 = x³ + 3/4 x² + 3/16 x + 1/64
  const double expected[4] = {1.0 / 64, 3.0 / 16, 0.75, 1.0};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(shifted.GetCoefficients()[k], expected[k], 1e-15);
}

// ---------------------------------------------------------------------------------------

TEST(ProductAndFraction, DerivativesToOrderThree) {
  const Exponential e(0.5);
  const Sine s;
  const QORMathProdX prod(e, s);
  // The denominator exp(x/2) lies between about 0.6 and 3.5 at the points used, far from the
  // vanishing case tested at the end.
  const QORMathFractionX frac(s, e, 1e-12);
  for (double x : {-1.0, 0.2, 2.5}) {
    const double ex = std::exp(0.5 * x), sx = std::sin(x), cx = std::cos(x);
    // The n-th derivative of exp(x/2) sin x is Im((1/2 + i)^n exp((1/2 + i) x)).
    EXPECT_NEAR(prod.Eval(x), ex * sx, 1e-14);
    EXPECT_NEAR(prod.EvalFirstDeriv(x), ex * (0.5 * sx + cx), 1e-14);
    // (1/2 + i)² = −3/4 + i: the real part multiplies sin x and the imaginary part cos x. One more
    // factor gives −11/8 − i/4, the coefficients of the third derivative.
    EXPECT_NEAR(prod.EvalSecondDeriv(x), ex * (-0.75 * sx + cx), 1e-14);
    EXPECT_NEAR(prod.EvalThirdDeriv(x), ex * (-1.375 * sx - 0.25 * cx), 1e-13);
    // sin x / exp(x/2): the same with −1/2 + i.
    const double em = std::exp(-0.5 * x);
    EXPECT_NEAR(frac.Eval(x), sx * em, 1e-14);
    EXPECT_NEAR(frac.EvalFirstDeriv(x), em * (cx - 0.5 * sx), 1e-14);
    // (−1/2 + i)² = −3/4 − i, and the cube is 11/8 − i/4.
    EXPECT_NEAR(frac.EvalSecondDeriv(x), em * (-0.75 * sx - cx), 1e-14);
    EXPECT_NEAR(frac.EvalThirdDeriv(x), em * (1.375 * sx - 0.25 * cx), 1e-13);
  }
  // Where the denominator vanishes the quotient is 0.
  const QORMathFractionX bySine(e, s, 1e-12);
  // std::sin(0) is exactly 0, so this is a true division by zero; the value and the third
  // derivative must come out as 0 and not as infinity or NaN.
  EXPECT_EQ(bySine.Eval(0.0), 0.0);
  EXPECT_EQ(bySine.EvalThirdDeriv(0.0), 0.0);
}

// ---------------------------------------------------------------------------------------

TEST(CubicInterpolation, ReproducesACubicExactlyAndAgreesWithASmoothFunction) {
  // Uneven abscissae; a not-a-knot spline is exact on cubics, ends included.
  std::vector<double> x, y;
  for (int i = 0; i <= 12; ++i) {
    // The perturbation changes the unit step by at most about 0.45, so the abscissae stay strictly
    // increasing, as the interpolation requires.
    const double t = i + 0.3 * std::sin(1.7 * i);
    x.push_back(t);
    y.push_back(2.0 - t + 0.5 * t * t - 0.1 * t * t * t);
  }
  std::unique_ptr<QORMathFunctionX> f(
      QORMathFunctionX::CreateCubicInterpolation(13, x.data(), y.data(), 1e-12));
  ASSERT_NE(f, nullptr);
  // The last point lies half a unit beyond the samples, where the end piece must continue as the
  // same cubic.
  for (double t : {x.front(), 0.4, 5.55, x.back(), x.back() + 0.5}) {
    EXPECT_NEAR(f->Eval(t), 2.0 - t + 0.5 * t * t - 0.1 * t * t * t, 1e-10);
    EXPECT_NEAR(f->EvalFirstDeriv(t), -1.0 + t - 0.3 * t * t, 1e-10);
    EXPECT_NEAR(f->EvalSecondDeriv(t), 1.0 - 0.6 * t, 1e-9);
    EXPECT_NEAR(f->EvalThirdDeriv(t), -0.6, 1e-8);
  }

  // 101 samples of a decreasing map: value to O(h⁴) and first derivative to O(h³), at the
  // ends too (a natural spline would miss the end slope by about h/6 here).
  const auto build = [](int n) {
    // Samples cos t − t at n equally spaced points of [0, 2], so h = 2/(n − 1): 0.02 for 101
    // samples and 0.04 for 51. The vectors are local, so the returned function must not refer to
    // them.
    std::vector<double> from(n), to(n);
    for (int i = 0; i < n; ++i) {
      from[i] = 2.0 * i / (n - 1);
      to[i] = std::cos(from[i]) - from[i];
    }
    return std::unique_ptr<QORMathFunctionX>(
        QORMathFunctionX::CreateCubicInterpolation(n, from.data(), to.data(), 1e-12));
  };
  const auto g = build(101);
  ASSERT_NE(g, nullptr);
  // The step does not divide h, so the points fall at varying places between the samples; the last
  // one, 146 · 0.0137 = 2.0002, lies just past the end.
  for (int k = 0; k <= 146; ++k) {
    const double t = 0.0137 * k;
    EXPECT_NEAR(g->Eval(t), std::cos(t) - t, 1e-8);
    EXPECT_NEAR(g->EvalFirstDeriv(t), -std::sin(t) - 1.0, 1e-5);
  }
  const auto coarse = build(51);
  for (double end : {0.0, 2.0}) {
    const double slope = -std::sin(end) - 1.0;
    const double fine = std::fabs(g->EvalFirstDeriv(end) - slope);
    EXPECT_LE(fine, 1e-5);
    // Doubling h from 0.02 to 0.04 should multiply an O(h³) error by 2³ = 8.
    EXPECT_NEAR(std::fabs(coarse->EvalFirstDeriv(end) - slope) / fine, 8.0, 1.5)
        << "O(h³) at " << end;
  }
}

TEST(CubicInterpolation, DecreasingAbscissaeAndBadInput) {
  // The samples are those of x², so the expected values are 2.5² = 6.25 and, at the end x = 4, the
  // slope 2 · 4 = 8.
  const double x[5] = {4.0, 3.0, 2.0, 1.0, 0.0}, y[5] = {16.0, 9.0, 4.0, 1.0, 0.0};
  std::unique_ptr<QORMathFunctionX> f(
      QORMathFunctionX::CreateCubicInterpolation(5, x, y, *QORGetDefaultTolerance()));
  ASSERT_NE(f, nullptr);
  EXPECT_NEAR(f->Eval(2.5), 6.25, 1e-12);
  EXPECT_NEAR(f->EvalFirstDeriv(4.0), 8.0, 1e-12);
  // Three points give the parabola, two the line.
  std::unique_ptr<QORMathFunctionX> p(
      QORMathFunctionX::CreateCubicInterpolation(3, x + 1, y + 1, 0.0));
  // The samples are (3, 9), (2, 4) and (1, 1), so 0.5 lies outside them and the parabola x² is
  // extrapolated.
  EXPECT_NEAR(p->Eval(0.5), 0.25, 1e-12);
  // The last two samples, (1, 1) and (0, 0), give the line y = x.
  std::unique_ptr<QORMathFunctionX> l(
      QORMathFunctionX::CreateCubicInterpolation(2, x + 3, y + 3, 0.0));
  EXPECT_NEAR(l->Eval(0.25), 0.25, 1e-15);

  const double repeated[4] = {0.0, 1.0, 1.0, 2.0}, zigzag[4] = {0.0, 1.0, 0.5, 2.0};
  // The array values is strictly increasing, so it also serves as valid abscissae when only the
  // ordinates or the count are at fault.
  const double values[4] = {0.0, 1.0, 2.0, 3.0}, withNan[4] = {0.0, NAN, 2.0, 3.0};
  EXPECT_EQ(QORMathFunctionX::CreateCubicInterpolation(4, repeated, values, 0.0), nullptr);
  EXPECT_EQ(QORMathFunctionX::CreateCubicInterpolation(4, zigzag, values, 0.0), nullptr);
  EXPECT_EQ(QORMathFunctionX::CreateCubicInterpolation(4, values, withNan, 0.0), nullptr);
  EXPECT_EQ(QORMathFunctionX::CreateCubicInterpolation(1, values, values, 0.0), nullptr);
  const double close[3] = {0.0, 1e-13, 1.0};
  // The first two abscissae differ, but by 1e-13, less than the tolerance of 1e-12, so they count
  // as repeated.
  EXPECT_EQ(QORMathFunctionX::CreateCubicInterpolation(3, close, values, 1e-12), nullptr);
}
