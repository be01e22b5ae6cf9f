/*
 * Checks the dense LU solver on random systems, on a matrix that needs a row exchange, and on
 * input that must be refused with a code. Factorize keeps its result in the object and Solve then
 * works from it, so the order of the two calls matters. Solve overwrites the vectors it is given,
 * which is why the residual test solves on copies of its right-hand sides.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "QORLinalgReference.h"
#include "math/QORMathDenseLU.h"

namespace {

using linalgtest::Dense;
using linalgtest::Uniform;

Dense RandomMatrix(int n, std::uint64_t iSeed) {
  Dense a(n);
  Uniform u(iSeed);
  for (double& v : a.a) v = u();
  return a;
}

class DenseLUSolve : public ::testing::TestWithParam<int> {};

// Sizes around the tiles (4 × 8), the panels (64) and the column blocks (512).
TEST_P(DenseLUSolve, ResidualsAreAtRoundingLevel) {
  const int n = GetParam();
  const Dense a = RandomMatrix(n, n);
  QORMathDenseLU lu;
  ASSERT_EQ(lu.Factorize(n, a.a.data()), 0);
  Uniform u(5);
  std::vector<double> b(n), c(n);
  for (int i = 0; i < n; ++i) {
    b[i] = u();
    c[i] = u();
  }
  std::vector<double> x = b, y = c;
  double* vectors[] = {x.data(), y.data()};
  ASSERT_EQ(lu.Solve(2, vectors), 0);
  EXPECT_LT(linalgtest::RelativeResidual(a, x, b), 1e-14);
  EXPECT_LT(linalgtest::RelativeResidual(a, y, c), 1e-14);
  // The residual bound holds whatever the conditioning, but the distance between two computed
  // solutions grows with it, hence the looser 1e-9.
  if (n <= 200) {
    const std::vector<double> reference = linalgtest::GaussSolve(a, b);
    for (int i = 0; i < n; ++i)
      EXPECT_NEAR(x[i], reference[i], 1e-9 * (1.0 + std::abs(reference[i])));
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DenseLUSolve, ::testing::Values(1, 3, 8, 67, 130, 200, 530));

// The rows are (0, 2, 1), (3, 1, 0) and (1, 0, 4): the first pivot is 0, so elimination cannot
// start without a row exchange.
TEST(DenseLU, PivotsPastAZeroDiagonal) {
  const double a[] = {0.0, 2.0, 1.0, 3.0, 1.0, 0.0, 1.0, 0.0, 4.0};
  QORMathDenseLU lu;
  ASSERT_EQ(lu.Factorize(3, a), 0);
  std::vector<double> x{3.0, 4.0, 5.0};  // A·(1, 1, 1)
  ASSERT_EQ(lu.Solve(x.data()), 0);
  for (double v : x) EXPECT_NEAR(v, 1.0, 1e-15);
}

TEST(DenseLU, SingularAndNonFiniteMatricesGiveACode) {
  Dense repeated = RandomMatrix(90, 3);
  for (int j = 0; j < 90; ++j) repeated(71, j) = repeated(12, j);
  const double dependent[] = {1.0, 2.0, 2.0, 4.0};  // the pivot 2 leaves exactly 0
  Dense zero(5);
  QORMathDenseLU lu;
  EXPECT_EQ(lu.Factorize(90, repeated.a.data()), kDenseLUSingular);
  EXPECT_EQ(lu.Factorize(2, dependent), kDenseLUSingular);
  EXPECT_EQ(lu.Factorize(5, zero.a.data()), kDenseLUSingular);
  EXPECT_FALSE(lu.IsFactorized());
  // The last attempt was the 5 × 5 zero matrix; a failed factorisation must leave nothing to solve
  // with.
  std::vector<double> b(5, 1.0);
  EXPECT_EQ(lu.Solve(b.data()), kDenseLUNotFactorized);

  Dense notANumber = RandomMatrix(10, 5);
  notANumber(4, 7) = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(lu.Factorize(10, notANumber.a.data()), kDenseLUNonFinite);
  EXPECT_EQ(lu.Factorize(-2, nullptr), kDenseLUBadInput);
  EXPECT_EQ(lu.Factorize(0, nullptr), 0);
}

}  // namespace
