/*
 * Checks a symmetric band matrix kept as a packed lower triangle: where its entries lie, its
 * arithmetic, its Cholesky factor and its solve with held entries. The expected values come from
 * slower independent routes, namely a row-by-row count for the packed positions and dense products
 * and Gaussian elimination for the numbers. Random matrices are built from fixed seeds. A band of
 * b means that row i stores columns max(0, i − b + 1) to i, diagonal included, and the loops below
 * repeat that bound.
 */
#include <gtest/gtest.h>

#include <vector>

#include "QORLinalgReference.h"
#include "math/QORMathNxNBandSymMatrix.h"
#include "system/QORError.h"

namespace {

using linalgtest::Dense;
using linalgtest::Uniform;

// The packed position written down from the layout's definition, row by row.
std::size_t PackedPosition(int i, int j, int b) {
  // Adds up the lengths of the rows before i, then the offset within row i. For (9, 7) with b = 3
  // the rows before hold 1 + 2 + 7 × 3 = 24 entries and column 7 is the row's first, so the
  // position is 24.
  std::size_t position = 0;
  for (int r = 0; r < i; ++r) position += r - std::max(0, r - b + 1) + 1;
  return position + (j - std::max(0, i - b + 1));
}

// Reads the lower triangle only and mirrors it. Entries outside the band are read too and must
// come back as 0.
Dense ToDense(const QORMathNxNBandSymMatrix& iM) {
  Dense d(iM.GetSize());
  for (int i = 0; i < d.n; ++i)
    for (int j = 0; j <= i; ++j) d(i, j) = d(j, i) = iM.GetCoef(i, j);
  return d;
}

// A random band matrix, diagonally dominant enough to be positive definite.
QORMathNxNBandSymMatrix RandomPositive(int n, int b, std::uint64_t iSeed) {
  QORMathNxNBandSymMatrix m(n, b);
  Uniform u(iSeed);
  for (int i = 0; i < n; ++i) {
    // A full row meets up to 2(b − 1) off-diagonal entries once mirrored, so a diagonal near 2b
    // outweighs them as long as the draws stay within [−1, 1].
    for (int j = std::max(0, i - b + 1); j < i; ++j) m.SetCoef(i, j, u());
    m.SetCoef(i, i, 2.0 * b + u());
  }
  return m;
}

struct LayoutCase {
  int n, b;
};

class BandLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BandLayout, EveryEntryLiesWhereTheFormulaSays) {
  const auto [n, b] = GetParam();
  QORMathNxNBandSymMatrix m(n, b);
  const std::size_t count = PackedPosition(n - 1, n - 1, b) + 1;
  EXPECT_EQ(m.GetCoefCount(), static_cast<int>(count));
  EXPECT_EQ(m.GetBandOfMatrix(), b);
  // With j below 1000 each value names its own row and column, so a misplaced entry shows up in
  // the comparisons.
  for (int i = 0; i < n; ++i)
    for (int j = std::max(0, i - b + 1); j <= i; ++j) m.SetCoef(i, j, 1000.0 * i + j);
  const double* coef = m.GetBandSymCoef();
  std::vector<int> visits(count, 0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      if (i - j < b) {
        // The first b rows form a full triangle, later ones hold b entries each. For b = 13, entry
        // (13, 1) gives 13 × 12 + 1 − 65 − 1 = 91, just after the 91 entries of that triangle. The
        // product (3 − b) × b is always even, so the integer division is exact.
        const std::size_t formula =
            i < b ? i * (i + 1) / 2 + j : i * (b - 1) + j + (3 - b) * b / 2 - 1;
        ASSERT_EQ(formula, PackedPosition(i, j, b)) << i << "," << j;
        ++visits[formula];
        EXPECT_EQ(coef[formula], 1000.0 * i + j);
        EXPECT_EQ(m.GetCoef(i, j), 1000.0 * i + j);
      } else {
        m.SetCoef(i, j, 0.0);  // outside the band: harmless
        EXPECT_EQ(m.GetCoef(i, j), 0.0);
      }
    }
  EXPECT_EQ(visits, std::vector<int>(count, 1));  // the band fills the array exactly
}

// The shapes include a diagonal matrix (7, 1), a full one (9, 9) and a band wider than the matrix
// (5, 8), where only the triangular branch applies.
INSTANTIATE_TEST_SUITE_P(Shapes, BandLayout,
                         ::testing::Values(LayoutCase{10, 3}, LayoutCase{1, 1}, LayoutCase{7, 1},
                                           LayoutCase{9, 9}, LayoutCase{5, 8}, LayoutCase{40, 13}));

TEST(BandMatrix, TenByThreeHasTheDocumentedRowStarts) {
  QORMathNxNBandSymMatrix m(10, 3);
  // 1 + 2 + 8 × 3 = 27.
  EXPECT_EQ(m.GetCoefCount(), 27);
  EXPECT_EQ(m.IndexOf(0, 0), 0u);
  EXPECT_EQ(m.IndexOf(1, 0), 1u);
  EXPECT_EQ(m.IndexOf(2, 0), 3u);
  EXPECT_EQ(m.IndexOf(9, 7), 24u);
}

TEST(BandMatrix, EmptyResetScaleCopyAndProduct) {
  EXPECT_EQ(QORMathNxNBandSymMatrix(0, 3).GetBandSymCoef(), nullptr);
  EXPECT_EQ(QORMathNxNBandSymMatrix(4, 0).GetSize(), 0);

  QORMathNxNBandSymMatrix m = RandomPositive(23, 5, 3);
  QORMathNxNBandSymMatrix copy(m);
  // Scaling the copy must leave m alone: with shared storage the factor of 2 below would vanish.
  copy *= 2.0;
  QORMathNxNBandSymMatrix assigned;
  assigned = m;
  for (int k = 0; k < m.GetCoefCount(); ++k) {
    EXPECT_EQ(copy.GetBandSymCoef()[k], 2.0 * m.GetBandSymCoef()[k]);
    EXPECT_EQ(assigned.GetBandSymCoef()[k], m.GetBandSymCoef()[k]);
  }

  const Dense d = ToDense(m);
  Uniform u(8);
  std::vector<double> x(23), y(23);
  for (double& v : x) v = u();
  m.Multiply(x.data(), y.data());
  const std::vector<double> reference = linalgtest::Multiply(d, x);
  for (int i = 0; i < 23; ++i) EXPECT_NEAR(y[i], reference[i], 1e-13);

  m.Reset();
  for (int k = 0; k < m.GetCoefCount(); ++k) EXPECT_EQ(m.GetBandSymCoef()[k], 0.0);
}

TEST(BandMatrixDeathTest, WritingANonZeroOutsideTheBandIsFatal) {
  QORMathNxNBandSymMatrix m(6, 2);
  EXPECT_DEATH(m.SetCoef(5, 1, 1.0), "AssertionFailed:iValue == 0.0");
}

TEST(BandMatrix, CholeskyFactorReproducesTheMatrix) {
  for (const auto [n, b] :
       {LayoutCase{1, 1}, LayoutCase{37, 6}, LayoutCase{150, 40}, LayoutCase{9, 20}}) {
    const QORMathNxNBandSymMatrix a = RandomPositive(n, b, n);
    QORMathNxNBandSymMatrix l;
    a.PrepareCholesky(l);
    EXPECT_EQ(l.GetSize(), n);
    a.CholeskyFactor(l);
    double worst = 0.0;
    for (int i = 0; i < n; ++i)
      for (int j = std::max(0, i - b + 1); j <= i; ++j) {
        double s = 0.0;
        for (int k = std::max(0, i - b + 1); k <= j; ++k) s += l.GetCoef(i, k) * l.GetCoef(j, k);
        worst = std::max(worst, std::abs(s - a.GetCoef(i, j)));
      }
    EXPECT_LT(worst, 1e-12 * b) << n << "x" << b;

    QORMathNxNBandSymMatrix inPlace(a);
    inPlace.FactorizeCholesky();
    // Both routes must agree to the last bit, not just within a tolerance.
    for (int k = 0; k < a.GetCoefCount(); ++k)
      EXPECT_EQ(inPlace.GetBandSymCoef()[k], l.GetBandSymCoef()[k]);
  }
}

TEST(BandMatrix, CholeskyOfAnIndefiniteOrSingularMatrixThrows) {
  QORMathNxNBandSymMatrix indefinite = RandomPositive(30, 4, 5);
  // A negative diagonal entry makes the pivot of row 17 negative, after 17 rows have already been
  // factorised; the comparison below therefore catches partial overwriting.
  indefinite.SetCoef(17, 17, -1.0);
  const QORMathNxNBandSymMatrix before(indefinite);
  EXPECT_THROW(indefinite.FactorizeCholesky(), QORError);
  for (int k = 0; k < before.GetCoefCount(); ++k)  // a refused factorisation changes nothing
    EXPECT_EQ(indefinite.GetBandSymCoef()[k], before.GetBandSymCoef()[k]);

  // The second pivot is exactly 1 − 1² = 0, so a zero pivot has to be refused as well as a
  // negative one.
  QORMathNxNBandSymMatrix singular(3, 2);  // [1 1 0; 1 1 0; 0 0 1]
  singular.SetCoef(0, 0, 1.0);
  singular.SetCoef(1, 0, 1.0);
  singular.SetCoef(1, 1, 1.0);
  singular.SetCoef(2, 2, 1.0);
  QORMathNxNBandSymMatrix l;
  EXPECT_THROW(singular.CholeskyFactor(l), QORError);
}

// The minimiser of xᵀMx with fixed entries has a zero gradient on the free ones, and
// equals the dense solve of M_FF x_F = −M_FX x_X.
TEST(BandMatrix, SolveCholeskyHoldsTheFixedEntries) {
  const int n = 61, b = 7;
  const QORMathNxNBandSymMatrix m = RandomPositive(n, b, 11);
  const Dense d = ToDense(m);
  std::vector<int> free(n, 1);
  // With b = 7, entries couple up to 6 apart. The held run 45 to 52 cuts the free entries into
  // uncoupled parts, while 12 and 15 still couple across the held pair 13, 14.
  for (int i : {0, 1, 2, 13, 14, 30, 45, 46, 47, 48, 49, 50, 51, 52, 60}) free[i] = 0;
  Uniform u(12);
  std::vector<double> x0(n), x1(n);
  for (int i = 0; i < n; ++i) {
    x0[i] = u();
    x1[i] = 3.0 * u();
  }
  std::vector<double> y0 = x0, y1 = x1;
  double* vectors[] = {y0.data(), y1.data()};
  // Both vectors are solved in place in one call: held entries are input, free ones are
  // overwritten.
  m.SolveCholesky(vectors, 2, free.data());

  for (const auto& [x, y] : {std::pair{&x0, &y0}, std::pair{&x1, &y1}}) {
    std::vector<int> freeIndex;
    for (int i = 0; i < n; ++i)
      if (free[i])
        freeIndex.push_back(i);
      else
        EXPECT_EQ((*y)[i], (*x)[i]);
    const int nf = static_cast<int>(freeIndex.size());
    Dense dff(nf);
    std::vector<double> rhs(nf, 0.0);
    for (int p = 0; p < nf; ++p) {
      for (int q = 0; q < nf; ++q) dff(p, q) = d(freeIndex[p], freeIndex[q]);
      for (int j = 0; j < n; ++j)
        if (!free[j]) rhs[p] -= d(freeIndex[p], j) * (*x)[j];
    }
    const std::vector<double> reference = linalgtest::GaussSolve(dff, rhs);
    // The true gradient is 2My; the factor does not matter for a test against zero.
    const std::vector<double> gradient = linalgtest::Multiply(d, *y);
    for (int p = 0; p < nf; ++p) {
      EXPECT_NEAR((*y)[freeIndex[p]], reference[p], 1e-13);
      EXPECT_NEAR(gradient[freeIndex[p]], 0.0, 1e-12);
    }
  }
}

TEST(BandMatrix, SolveCholeskyThrowsWhenTheFreeBlockIsSingular) {
  QORMathNxNBandSymMatrix m(4, 2);
  for (int i = 0; i < 4; ++i) m.SetCoef(i, i, i == 2 ? 0.0 : 1.0);  // entry 2 has no energy
  std::vector<double> x(4, 1.0);
  double* vectors[] = {x.data()};
  const int allFree[] = {1, 1, 1, 1};
  EXPECT_THROW(m.SolveCholesky(vectors, 1, allFree), QORError);
  const int twoFixed[] = {1, 1, 0, 1};  // holding it leaves a definite block
  // The matrix is diagonal, so the held 1 pulls on nothing and the free entries drop to 0.
  m.SolveCholesky(vectors, 1, twoFixed);
  EXPECT_EQ(x, (std::vector<double>{0.0, 0.0, 1.0, 0.0}));
}

}  // namespace
