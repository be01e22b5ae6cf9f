// The analytic plate against the conditions it was given, against polynomials it must
// reproduce, and against a thin-plate system solved here from its formula.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analytic/QORAnalyticPlateTestData.h"
#include "engines/QORMathPlateFunction.h"
#include "engines/QORMathPlateLScalarCArray.h"
#include "engines/QORMathPlateLXYZCArray.h"
#include "engines/QORMathPlatePPCArray.h"
#include "engines/QORMathPlateSolver.h"
#include "math/QORMathGrid.h"
#include "math/QORMathMxNMatrix.h"
#include "math/QORMathTransformation.h"

namespace {

using namespace qorplatetest;

// The arrays one solver is loaded with. A holder may stay null: derivatives does at degree 2, and
// scalars where a test sets none. linearPins and scalarPins are kept beside the constraint arrays
// built on them, because WorstResidual needs the pinpoints to rebuild those conditions.
struct Arrays {
  QORHolder<QORIMathPlatePPCArray> values, derivatives;
  QORHolder<QORIMathPlateLXYZCArray> linears;
  QORHolder<QORIMathPlateLScalarCArray> scalars;
  QORHolder<QORIMathPlatePPCArray> linearPins, scalarPins;
};

// Values at 30 points; derivatives up to the order the degree holds at 8 more; 3 linear-XYZ
// rows on 3 pinpoints; 2 linear-scalar rows on 2 pinpoints.
Arrays MakeArrays(int degree) {
  Arrays s;
  std::vector<QORMathPlatePinpointConstraint> values, derivatives;
  AddFieldPins(values, 0, 30, 0, 0);
  // At degree 2 top is 0, no derivative is collected and the holder stays null. At degree 4 orders
  // 1 and 2 give 2 + 3 = 5 pinpoints at a point, 40 over the 8 points.
  const int top = degree - 2;
  for (int k = 30; k < 38 && top > 0; ++k)
    for (int o = 1; o <= top; ++o)
      for (int a = 0; a <= o; ++a) derivatives.push_back(PinOf(Spread(k), a, o - a));
  s.values = Pins(values);
  if (!derivatives.empty()) s.derivatives = Pins(derivatives);

  s.linearPins = Pins({PinOf(Spread(40), 0, 0), PinOf(Spread(41), 0, 0), PinOf(Spread(42), 0, 0)});
  s.linears = QORHolder<QORIMathPlateLXYZCArray>::Adopt(CreateLXYZCArray());
  const double lambda[6] = {1.0, -1.0, 0.0, 0.5, 0.25, -2.0};
  s.linears->AddConstraint(s.linearPins.get(), QORMathMxNMatrix(2, 3, lambda));
  const double lambda2[3] = {0.0, 1.0, 1.0};
  s.linears->AddConstraint(s.linearPins.get(), QORMathMxNMatrix(1, 3, lambda2));

  // A tangent-plane condition where the degree holds slopes, a condition on the height
  // along n at two points otherwise.
  s.scalarPins = top > 0 ? Pins({PinOf(Spread(45), 1, 0), PinOf(Spread(45), 0, 1)})
                         : Pins({PinOf(Spread(45), 0, 0), PinOf(Spread(46), 0, 0)});
  s.scalars = QORHolder<QORIMathPlateLScalarCArray>::Adopt(CreateLScalarCArray());
  QORMathGridOfPoints gammas(2, 2);
  gammas.SetPoint({0.3, -0.4, 0.8}, 0, 0);  // n · ∂D on the first row's pinpoint,
  gammas.SetPoint({0.3, -0.4, 0.8}, 1, 1);  // on the second's
  s.scalars->AddConstraint(s.scalarPins.get(), gammas);
  return s;
}

void Load(QORMathPlateSolver& solver, const Arrays& s) {
  if (s.scalars) solver.AddLinearScalarArray(s.scalars.get());
  solver.AddLinearXYZArray(s.linears.get());
  solver.AddPinpointArray(s.values.get());
  if (s.derivatives) solver.AddPinpointArray(s.derivatives.get());
}

// The left side of a pinpoint's condition: the derivative of the orders the pinpoint names, at its
// own (u, v). Orders 0, 0 give the value, so values and derivatives share this path.
QORMathVector Apply(const QORMathPlateFunction& f, const QORMathPlatePinpointConstraint& p) {
  return f.EvalDerivative(p.GetUV()[0], p.GetUV()[1], p.GetOrderU(), p.GetOrderV());
}

// i must be a valid index from 0: the pointer the getter fills is dereferenced without a test.
const QORMathPlatePinpointConstraint& Pin(const QORIMathPlatePPCArray& a, int i) {
  const QORMathPlatePinpointConstraint* p = nullptr;
  a.GetPinpointConstraint(i, p);
  return *p;
}

int Count(const QORIMathPlatePPCArray& a) {
  int n = 0;
  a.GetNumberOfPinpointConstraints(n);
  return n;
}

// The largest residual of every condition of the arrays, each against the size of the
// targets (the field is of size 1 in values and derivatives alike).
double WorstResidual(const QORMathPlateFunction& f, const Arrays& s) {
  double worst = 0.0;
  // The null test stands first in the inner loop's condition, so an absent derivatives array adds
  // nothing and Count is not reached with it.
  for (const auto* a : {s.values.get(), s.derivatives.get()})
    for (int i = 0; a && i < Count(*a); ++i)
      worst = std::max(worst, (Apply(f, Pin(*a, i)) - Pin(*a, i).GetTarget()).Norm());
  int n = 0;
  s.linears->GetNumberOfConstraints(n);
  for (int k = 0; k < n; ++k) {
    const QORMathMxNMatrix* lambda = nullptr;
    s.linears->GetCoefficientMatrix(k, lambda);
    for (int r = 0; r < lambda->GetNumberOfRows(); ++r) {
      // A row ties a combination, not single points: with λ = (1, −1) the difference of the two
      // displacements must equal the difference of their targets, while both may be off by the
      // same vector. Hence the sum is taken before the norm.
      QORMathVector sum;
      for (int i = 0; i < lambda->GetNumberOfColumns(); ++i)
        sum += lambda->GetValue(r, i) *
               (Apply(f, Pin(*s.linearPins, i)) - Pin(*s.linearPins, i).GetTarget());
      worst = std::max(worst, sum.Norm());
    }
  }
  if (s.scalars) {
    const QORMathGridOfPoints* g = nullptr;
    s.scalars->GetGammas(0, g);
    // Two rows and two columns match the grid MakeArrays builds, and constraint 0 is the one it
    // adds; a larger grid or a second constraint needs wider loops here. Subtracting the origin
    // turns the grid's point into a vector for the dot product.
    for (int r = 0; r < 2; ++r) {
      double sum = 0.0;
      for (int i = 0; i < 2; ++i)
        sum += (g->GetPoint(r, i) - QORMathPoint())
                   .Dot(Apply(f, Pin(*s.scalarPins, i)) - Pin(*s.scalarPins, i).GetTarget());
      worst = std::max(worst, std::abs(sum));
    }
  }
  return worst;
}

class PlateMeetsConditions : public testing::TestWithParam<int> {};

TEST_P(PlateMeetsConditions, OfAllThreeKinds) {
  const int degree = GetParam();
  const Arrays s = MakeArrays(degree);
  QORMathPlateSolver solver;
  Load(solver, s);
  // The solver is loaded once and solved twice, so the second pass also checks that a new Solve
  // replaces the function of the earlier one.
  for (double anisotropy : {1.0, 3.0}) {
    ASSERT_EQ(solver.Solve(degree, anisotropy), 0) << degree;
    ASSERT_TRUE(solver.IsSolved());
    ASSERT_NE(solver.GetPlateFunction(), nullptr);
    EXPECT_LE(WorstResidual(*solver.GetPlateFunction(), s), 1e-8) << degree << " " << anisotropy;
  }
}

INSTANTIATE_TEST_SUITE_P(Degrees, PlateMeetsConditions, testing::Values(2, 3, 4));

// A polynomial of degree below m with vector coefficients, and its derivatives.
QORMathVector Polynomial(int m, double u, double v, int a, int b) {
  QORMathVector sum;
  for (int p = 0; p < m; ++p)
    for (int q = 0; p + q < m; ++q) {
      // Differentiating u^p more than p times gives zero. Skipping the term also keeps a negative
      // exponent from pow, which is infinite at u = 0. The loops below build the falling
      // factorial: p = 3, a = 2 gives 3 · 2 = 6 before u^1.
      if (a > p || b > q) continue;
      double f = 1.0;
      for (int k = 0; k < a; ++k) f *= p - k;
      for (int k = 0; k < b; ++k) f *= q - k;
      const QORMathVector c{std::sin(p + 2.0 * q + 1.0), std::cos(3.0 * p + q), 0.1 * (p - q)};
      sum += f * std::pow(u, p - a) * std::pow(v, q - b) * c;
    }
  return sum;
}

TEST(AnalyticPlate, ReproducesPolynomialsBelowItsDegree) {
  for (int m = 2; m <= 6; ++m) {
    std::vector<QORMathPlatePinpointConstraint> pins;
    pins.reserve(25 + 5 * static_cast<std::size_t>(m - 1));
    for (int k = 0; k < 25; ++k)
      pins.push_back({Spread(k), Polynomial(m, Spread(k)[0], Spread(k)[1], 0, 0), 0, 0});
    for (int k = 25; k < 30; ++k)
      for (int a = 0; a <= m - 2; ++a)
        pins.push_back(
            {Spread(k), Polynomial(m, Spread(k)[0], Spread(k)[1], a, m - 2 - a), a, m - 2 - a});
    const auto array = Pins(pins);
    QORMathPlateSolver solver;
    solver.AddPinpointArray(array.get());
    ASSERT_EQ(solver.Solve(m, 1.7), 0) << m;
    const QORMathPlateFunction& f = *solver.GetPlateFunction();
    for (int k = 100; k < 110; ++k) {
      const double u = 1.3 * Spread(k)[0] - 0.2, v = 1.2 * Spread(k)[1];  // inside and a little out
      // Orders run to 3 + 3, beyond the degree of the polynomial, where the expected vector is
      // zero and the bound becomes the absolute 1e-7.
      for (int a = 0; a <= 3; ++a)
        for (int b = 0; b <= 3; ++b) {
          const QORMathVector expected = Polynomial(m, u, v, a, b);
          EXPECT_LE((f.EvalDerivative(u, v, a, b) - expected).Norm(),
                    1e-7 * (1.0 + expected.Norm()))
              << m << " " << a << b << " at " << u << ", " << v;
        }
    }
  }
}

// The thin plate (m = 2) from its formula: s(x) = Σ c_i r_i² log r_i + a + b·x, with
// Σ c_i = 0 and Σ c_i y_i = 0, solved here by elimination.
std::vector<double> SolveDense(std::vector<std::vector<double>> a, std::vector<double> b) {
  // Both arguments are copies, so the caller can reuse its matrix for three right sides. The row
  // swaps matter for more than accuracy: the thin-plate matrix has zeros on its diagonal, and the
  // first division would be by zero without them. The matrix must be regular, which points on one
  // line would not give.
  const int n = static_cast<int>(b.size());
  for (int k = 0; k < n; ++k) {
    int pivot = k;
    for (int i = k + 1; i < n; ++i)
      if (std::abs(a[i][k]) > std::abs(a[pivot][k])) pivot = i;
    std::swap(a[k], a[pivot]);
    std::swap(b[k], b[pivot]);
    for (int i = k + 1; i < n; ++i) {
      const double f = a[i][k] / a[k][k];
      for (int j = k; j < n; ++j) a[i][j] -= f * a[k][j];
      b[i] -= f * b[k];
    }
  }
  std::vector<double> x(n);
  for (int k = n - 1; k >= 0; --k) {
    double s = b[k];
    for (int j = k + 1; j < n; ++j) s -= a[k][j] * x[j];
    x[k] = s / a[k][k];
  }
  return x;
}

TEST(AnalyticPlate, IsTheThinPlateOfTheFormulaAtDegreeTwo) {
  const int n = 15;
  std::vector<QORMathPlatePinpointConstraint> pins;
  AddFieldPins(pins, 0, n, 0, 0);
  const auto array = Pins(pins);
  QORMathPlateSolver solver;
  solver.AddPinpointArray(array.get());
  ASSERT_EQ(solver.Solve(2, 1.0), 0);

  // r² log r written as 0.5 r² log r², which spares the root. At r = 0 the limit 0 is returned, as
  // the logarithm is infinite there.
  auto phi = [](double du, double dv) {
    const double r2 = du * du + dv * dv;
    return r2 > 0.0 ? 0.5 * r2 * std::log(r2) : 0.0;
  };
  std::vector<std::vector<double>> a(n + 3, std::vector<double>(n + 3, 0.0));
  for (int i = 0; i < n; ++i) {
    const QORMathPoint2D yi = pins[i].GetUV();
    for (int j = 0; j < n; ++j)
      a[i][j] = phi(yi[0] - pins[j].GetUV()[0], yi[1] - pins[j].GetUV()[1]);
    const double row[3] = {1.0, yi[0], yi[1]};
    for (int j = 0; j < 3; ++j) a[i][n + j] = a[n + j][i] = row[j];
  }
  for (int c = 0; c < 3; ++c) {
    std::vector<double> b(n + 3, 0.0);
    for (int i = 0; i < n; ++i) b[i] = pins[i].GetTarget()[c];
    // With n = 15 the unknowns are x[0] to x[14] for the kernels, x[15] for the constant, x[16]
    // and x[17] for the slopes. Values are compared, not coefficients, so another scale of the
    // kernel inside the solver would not matter.
    const std::vector<double> x = SolveDense(a, b);
    for (int k = 50; k < 60; ++k) {
      const QORMathPoint2D p = Spread(k);
      double s = x[n] + x[n + 1] * p[0] + x[n + 2] * p[1];
      for (int i = 0; i < n; ++i)
        s += x[i] * phi(p[0] - pins[i].GetUV()[0], p[1] - pins[i].GetUV()[1]);
      EXPECT_NEAR(solver.GetPlateFunction()->EvalValue(p[0], p[1])[c], s, 1e-10) << c << " " << k;
    }
  }
}

// At every degree the solver admits, success comes with small residuals: the residuals are
// measured here, by evaluating the function, whatever the solver reports.
TEST(AnalyticPlate, ReportsSuccessOnlyWithSmallResiduals) {
  // Counting successes keeps the test from passing on failures alone: of the seven degrees 2 to 8
  // at least five must be solved.
  int successes = 0;
  for (int m = 2; m <= 8; ++m) {
    std::vector<QORMathPlatePinpointConstraint> values, derivatives;
    AddFieldPins(values, 0, 60, 0, 0);
    for (int k = 60; k < 70; ++k)
      for (int o = 1; o <= std::min(m - 2, 2); ++o)
        for (int a = 0; a <= o; ++a) derivatives.push_back(PinOf(Spread(k), a, o - a));
    Arrays s;
    s.values = Pins(values);
    if (!derivatives.empty()) s.derivatives = Pins(derivatives);
    s.linearPins = Pins({PinOf(Spread(80), 0, 0), PinOf(Spread(81), 0, 0)});
    s.linears = QORHolder<QORIMathPlateLXYZCArray>::Adopt(CreateLXYZCArray());
    const double lambda[2] = {1.0, -1.0};
    s.linears->AddConstraint(s.linearPins.get(), QORMathMxNMatrix(1, 2, lambda));
    QORMathPlateSolver solver;
    Load(solver, s);
    const int code = solver.Solve(m, 1.0);
    EXPECT_EQ(code == 0, solver.IsSolved() != 0);
    // A failure is accepted as code 2 with no function handed out; any other nonzero code fails
    // the test.
    if (code != 0) {
      EXPECT_EQ(code, 2) << m;
      EXPECT_EQ(solver.GetPlateFunction(), nullptr);
      continue;
    }
    ++successes;
    // Derivatives of order o are of size 1 too, on a box of size about 2.
    EXPECT_LE(WorstResidual(*solver.GetPlateFunction(), s), 1e-8 * 4.0) << m;
  }
  EXPECT_GE(successes, 5);
}

}  // namespace
