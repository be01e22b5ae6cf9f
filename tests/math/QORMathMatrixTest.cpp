// Dense matrices and decompositions, each checked by its residual.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "math/QORMath2x2Matrix.h"
#include "math/QORMath3x3Matrix.h"
#include "math/QORMathMxNMatrix.h"
#include "math/QORMathNxNFullMatrix.h"
#include "math/QORMathNxNFullSymMatrix.h"

namespace {

using Dense = std::vector<double>;  // row-major

// A fixed seed makes a given build draw the same entries at each run, so a failing residual can be
// reproduced. Entries lie in [-1, 1).
Dense RandomDense(int rows, int cols, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  Dense a(static_cast<std::size_t>(rows) * cols);
  for (double& x : a) x = dist(gen);
  return a;
}

// Product of a (m × k) and b (k × n). The order i, l, j walks the rows of b and c contiguously; c
// must start at zero because the entries accumulate.
Dense Multiply(const Dense& a, const Dense& b, int m, int k, int n) {
  Dense c(static_cast<std::size_t>(m) * n, 0.0);
  for (int i = 0; i < m; ++i)
    for (int l = 0; l < k; ++l)
      for (int j = 0; j < n; ++j) c[i * n + j] += a[i * k + l] * b[l * n + j];
  return c;
}

// Takes a as m × n and returns it as n × m. For a 2 × 3 matrix, entry (0, 2) moves from index 2 to
// index 2·2 + 0 = 4.
Dense Transpose(const Dense& a, int m, int n) {
  Dense t(a.size());
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) t[j * m + i] = a[i * n + j];
  return t;
}

// An empty matrix gives 0, which is also the starting value of the running maximum.
double MaxAbs(const Dense& a) {
  double m = 0.0;
  for (double x : a) m = std::max(m, std::fabs(x));
  return m;
}

// The loop runs over the size of a, so b must hold at least as many entries.
double MaxDiff(const Dense& a, const Dense& b) {
  double m = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, std::fabs(a[i] - b[i]));
  return m;
}

// QᵀQ − I for the k columns of the m × k matrix q.
double OrthogonalityDefect(const Dense& q, int m, int k) {
  // The transpose is k × m, so the product is k × k whatever m is; columns that are exactly
  // orthonormal leave zeros after the subtraction.
  Dense qtq = Multiply(Transpose(q, m, k), q, k, m, k);
  for (int i = 0; i < k; ++i) qtq[i * k + i] -= 1.0;
  return MaxAbs(qtq);
}

// A symmetric matrix Q diag(values) Qᵀ with a random orthogonal Q (from the SVD of a
// random matrix, itself checked elsewhere): eigenvalues known, repeated ones included.
Dense SymmetricWithSpectrum(const std::vector<double>& values, unsigned seed) {
  const int n = static_cast<int>(values.size());
  // The temporary from RandomDense dies at the end of this statement while r is used below, so
  // this relies on r keeping its own copy of the values.
  QORMathMxNMatrix r(n, n, RandomDense(n, n, seed).data());
  std::vector<double> s(n);
  // Both start as 0 × 0 placeholders: SVD gives them their sizes.
  QORMathMxNMatrix u(0, 0), v(0, 0);
  r.SVD(s.data(), u, v);
  // For a square input u is n × n and row-major, the same layout as Dense, so its values can be
  // copied straight across.
  Dense q(u.GetValues(), u.GetValues() + n * n), d(static_cast<std::size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) d[i * n + i] = values[i];
  // Rounding can make entries (r, c) and (c, r) of this product differ in the last digits;
  // SymFromDense avoids the question by reading one triangle.
  return Multiply(Multiply(q, d, n, n, n), Transpose(q, n, n), n, n, n);
}

// Reads a where c <= r and ignores the upper triangle, so a need be symmetric only up to rounding.
QORMathNxNFullSymMatrix SymFromDense(const Dense& a, int n) {
  QORMathNxNFullSymMatrix m(n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c <= r; ++c) m.SetValue(r, c, a[r * n + c]);
  return m;
}

}  // namespace

// ---------------------------------------------------------------------------------------

TEST(FullSymMatrix, PacksTheLowerTriangleAndHandsOutCopies) {
  QORMathNxNFullSymMatrix m(4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c <= r; ++c) m.SetValue(c, r, 10.0 * r + c);  // set through the upper side
  // Entry (r, c) with c <= r sits at r(r + 1)/2 + c: (2, 0) is slot 3 and (3, 3) is slot 6 + 3 =
  // 9. The writes below to slots 3 and 9 depend on this.
  const double* live = m.GetPackedCoef();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c <= r; ++c) EXPECT_EQ(live[r * (r + 1) / 2 + c], 10.0 * r + c);

  auto copy = m.GetCoef();
  copy[3] = -1.0;  // the copy is the caller's: the matrix keeps its value
  EXPECT_EQ(m.GetValue(2, 0), 20.0);
  QORMathNxNFullSymMatrix other(4);
  // At this point slot 3 of the copy holds -1, so other receives -1 at (2, 0), read back below
  // through its mirror (0, 2).
  other.SetCoef(copy.get());
  copy[3] = -2.0;  // SetCoef copied
  EXPECT_EQ(other.GetValue(0, 2), -1.0);
  m.GetPackedCoef()[9] = 7.0;  // the live array writes through
  EXPECT_EQ(m.GetValue(3, 3), 7.0);
}

// Covers the whole cycle: factorise once, solve several columns in place, then check each solution
// against the matrix itself instead of its factor.
TEST(FullSymMatrix, CholeskySolvesThreeRightHandSides) {
  const int n = 7;
  const Dense b = RandomDense(n, n, 11);
  Dense spd = Multiply(Transpose(b, n, n), b, n, n, n);
  // BᵀB has no negative eigenvalue, but a small one could remain. Adding 0.1 to the diagonal
  // raises each eigenvalue by 0.1 and keeps the matrix clearly positive definite.
  for (int i = 0; i < n; ++i) spd[i * n + i] += 0.1;
  QORMathNxNFullSymMatrix m = SymFromDense(spd, n);
  ASSERT_EQ(m.Factorize(), 0);
  std::vector<Dense> rhs = {RandomDense(n, 1, 1), RandomDense(n, 1, 2), RandomDense(n, 1, 3)};
  // Solve overwrites its columns with the solutions, so x starts as a copy and rhs stays intact
  // for the residuals.
  std::vector<Dense> x = rhs;
  double* columns[3] = {x[0].data(), x[1].data(), x[2].data()};
  ASSERT_EQ(m.Solve(3, columns), 0);
  for (int k = 0; k < 3; ++k) {
    // Multiply works from the stored coefficients, so the residual is independent of the factor
    // that produced x.
    Dense ax(n);
    m.Multiply(x[k].data(), ax.data());
    EXPECT_LE(MaxDiff(ax, rhs[k]), 1e-12) << "right-hand side " << k;
  }
  // xᵀ M x = xᵀ b.
  EXPECT_NEAR(
      m.QuadraticForm(x[0].data()),
      [&] {
        double s = 0.0;
        for (int i = 0; i < n; ++i) s += x[0][i] * rhs[0][i];
        return s;
      }(),
      1e-12);
  // The factor is that of the matrix at Factorize: a later write leaves the solves as
  // they were until the next factorisation.
  m.GetPackedCoef()[0] += 1.0;
  // Slot 0 is the entry (0, 0), changed just above. The comparison is exact, so solving one column
  // must do the same arithmetic as solving that column among three.
  Dense again = rhs[1];
  ASSERT_EQ(m.Solve(again.data()), 0);
  EXPECT_EQ(again, x[1]);
}

// Status 1 stands for a matrix that cannot be factorised. The three spectra reach it through a
// negative, a zero and a negligible eigenvalue.
TEST(FullSymMatrix, FactorisationReportsMatricesThatAreNotPositiveDefinite) {
  struct Case {
    const char* name;
    std::vector<double> values;  // spectrum
  };
  const Case cases[] = {{"indefinite", {3.0, -1.0, 2.0}},
                        {"singular", {1.0, 0.0, 2.0}},
                        {"rounding-level pivot", {1.0, 1e-17, 1.0}}};
  for (const Case& c : cases) {
    // Once rotated by Q, an eigenvalue of 1e-17 beside ones of size 1 is below double rounding,
    // about 1e-16. The pivot must therefore be judged against the size of the matrix, not by its
    // sign alone.
    QORMathNxNFullSymMatrix m = SymFromDense(SymmetricWithSpectrum(c.values, 5), 3);
    EXPECT_EQ(m.Factorize(), 1) << c.name;
    // Solving after a failed Factorize must also report 1 instead of dividing by a partial factor.
    double x[3] = {1.0, 2.0, 3.0};
    EXPECT_EQ(m.Solve(x), 1) << c.name;  // no factor to reuse
  }
  // Size 0 is valid: there is nothing to factorise, a solve with no columns accepts a null array,
  // and the packed storage is null.
  QORMathNxNFullSymMatrix empty(0);
  EXPECT_EQ(empty.Factorize(), 0);
  EXPECT_EQ(empty.Solve(0, nullptr), 0);
  EXPECT_EQ(empty.GetPackedCoef(), nullptr);
}

// Eigenvectors of a repeated eigenvalue are not unique, so they are not compared with the Q that
// built the matrix. Residual and orthonormality hold for whichever basis is returned.
TEST(FullSymMatrix, EigenvaluesIncreaseWithOrthonormalEigenvectors) {
  const std::vector<std::vector<double>> spectra = {
      {2.0, -1.0, 5.0},  // distinct, one negative
      {3.0, 3.0, 1.0},   // a repeated pair
      {4.0, 4.0, 4.0},   // a multiple of the identity
      {0.0, 0.0, 1.0},   // rank one, as a sum of one tangent's square
      {1e-9, 1.0, 1e9},  // badly scaled
      {6.0, -2.0, 6.0, 0.5, -2.0, 9.0}};
  for (const auto& spectrum : spectra) {
    const int n = static_cast<int>(spectrum.size());
    // The seed depends on n alone, so the spectra of size 3 share one random Q and differ just in
    // their eigenvalues.
    const Dense a = SymmetricWithSpectrum(spectrum, 17 + n);
    QORMathNxNFullSymMatrix m = SymFromDense(a, n);
    std::vector<double> values(n);
    Dense vectors(static_cast<std::size_t>(n) * n);
    ASSERT_EQ(m.EvalEigenVal(1e-15, values.data(), vectors.data()), 0);
    std::vector<double> expected = spectrum;
    // EvalEigenVal returns increasing values, whereas the spectra are listed in free order: {2,
    // -1, 5} is expected back as -1, 2, 5.
    std::sort(expected.begin(), expected.end());
    // Rounding errors grow with the largest entries, so the bounds are relative to them. For the
    // spectrum reaching 1e9 this allows an absolute error of at most about 1e-3.
    const double scale = MaxAbs(a);
    for (int k = 0; k < n; ++k) {
      EXPECT_NEAR(values[k], expected[k], 1e-12 * scale);
      if (k > 0) {
        EXPECT_LE(values[k - 1], values[k]);
      }
      Dense v(n), av(n);
      // Eigenvectors are the columns of the row-major array: component r of vector k is at r·n +
      // k.
      for (int r = 0; r < n; ++r) v[r] = vectors[r * n + k];
      m.Multiply(v.data(), av.data());
      for (int r = 0; r < n; ++r) av[r] -= values[k] * v[r];
      EXPECT_LE(MaxAbs(av), 1e-12 * scale) << "column " << k;
    }
    // The residuals alone would accept the same vector twice for a repeated eigenvalue; this check
    // rules that out.
    EXPECT_LE(OrthogonalityDefect(vectors, n, n), 1e-13);
  }
}

// ---------------------------------------------------------------------------------------

TEST(MxNMatrix, TransGramProductAndProducts) {
  // A matrix that is not square exposes swapped row and column counts: the Gram matrix must be 3 ×
  // 3, not 5 × 5.
  const Dense a = RandomDense(5, 3, 3);
  const QORMathMxNMatrix m(5, 3, a.data());
  const QORMathMxNMatrix g = m.TransGramProduct();
  ASSERT_EQ(g.GetNumberOfRows(), 3);
  const Dense expected = Multiply(Transpose(a, 5, 3), a, 3, 5, 3);
  EXPECT_LE(MaxDiff(Dense(g.GetValues(), g.GetValues() + 9), expected), 1e-15);
  const double x[3] = {1.0, -2.0, 0.5}, y[5] = {1.0, 2.0, 3.0, 4.0, 5.0};
  double ax[5], aty[3];
  m.Multiply(x, ax);
  m.MultiplyTranspose(y, aty);
  // Row 2 of a starts at index 2·3 = 6, and column 1 is at indices 1, 4, 7, 10 and 13. Both sums
  // are written out by hand so they do not depend on the helpers.
  EXPECT_NEAR(ax[2], a[6] - 2.0 * a[7] + 0.5 * a[8], 1e-15);
  EXPECT_NEAR(aty[1], a[1] + 2 * a[4] + 3 * a[7] + 4 * a[10] + 5 * a[13], 1e-14);
  EXPECT_EQ(QORMathMxNMatrix(0, 4).GetValues(), nullptr);
}

// Each case must satisfy the reconstruction, the order and sign of the values, and the
// orthonormality of both factors, including when the rank is below min(m, n).
TEST(MxNMatrix, SvdReconstructsWithDecreasingValuesAndOrthonormalVectors) {
  struct Case {
    const char* name;
    int m, n;
    Dense a;
  };
  std::vector<Case> cases = {
      {"square 6x6", 6, 6, RandomDense(6, 6, 1)},
      {"tall 6x3", 6, 3, RandomDense(6, 3, 2)},
      {"wide 3x6", 3, 6, RandomDense(3, 6, 3)},
      {"rank 3 of 6", 6, 6, Multiply(RandomDense(6, 3, 4), RandomDense(3, 6, 5), 6, 3, 6)},
      {"rank 1 of 3, as a Gram matrix of one row", 3, 3,
       Multiply(Dense{1, 2, 2}, Dense{1, 2, 2}, 3, 1, 3)},
      {"zero", 4, 4, Dense(16, 0.0)},
      {"orthogonal: all values 1", 3, 3, Dense{0, 1, 0, 0, 0, 1, 1, 0, 0}},
      {"one column", 5, 1, RandomDense(5, 1, 6)}};
  // I − 11ᵀ/n: rank n − 1, its null vector spread evenly over every axis, so that no
  // coordinate axis lies mostly outside the span of the other singular vectors.
  for (int n : {5, 6}) {
    // Diagonal entries become 1 - 1/n and the others stay at -1/n: for n = 5, 0.8 and -0.2, so
    // each row sums to 0.
    Dense centering(n * n, -1.0 / n);
    for (int i = 0; i < n; ++i) centering[i * n + i] += 1.0;
    cases.push_back({n == 5 ? "centering 5x5" : "centering 6x6", n, n, centering});
  }
  for (const Case& c : cases) {
    const QORMathMxNMatrix a(c.m, c.n, c.a.data());
    // The decomposition is the thin one: u is m × k and v is n × k, so the wide 3 × 6 case gives a
    // 6 × 3 v.
    const int k = std::min(c.m, c.n);
    std::vector<double> s(k);
    QORMathMxNMatrix u(0, 0), v(0, 0);
    ASSERT_EQ(a.SVD(s.data(), u, v), 0) << c.name;
    ASSERT_EQ(u.GetNumberOfRows(), c.m);
    ASSERT_EQ(u.GetNumberOfColumns(), k);
    ASSERT_EQ(v.GetNumberOfRows(), c.n);
    ASSERT_EQ(v.GetNumberOfColumns(), k);
    const Dense ud(u.GetValues(), u.GetValues() + c.m * k),
        vd(v.GetValues(), v.GetValues() + c.n * k);
    Dense us = ud;
    // Scaling column j of U by s[j] forms U diag(s) without building the diagonal matrix.
    for (int i = 0; i < c.m; ++i)
      for (int j = 0; j < k; ++j) us[i * k + j] *= s[j];
    const Dense usvt = Multiply(us, Transpose(vd, c.n, k), c.m, k, c.n);
    // The bound is relative for entries above 1 and absolute below, which keeps it usable for the
    // zero matrix.
    EXPECT_LE(MaxDiff(usvt, c.a), 1e-13 * std::max(1.0, MaxAbs(c.a))) << c.name;
    for (int j = 1; j < k; ++j) EXPECT_GE(s[j - 1], s[j]) << c.name;
    for (int j = 0; j < k; ++j) EXPECT_GE(s[j], 0.0) << c.name;
    // A zero singular value cancels its columns in the product above, so the reconstruction says
    // nothing about them. For the zero matrix, this is the check that tests u and v.
    EXPECT_LE(OrthogonalityDefect(ud, c.m, k), 1e-13) << c.name;
    EXPECT_LE(OrthogonalityDefect(vd, c.n, k), 1e-13) << c.name;
  }
}

TEST(MxNMatrix, SvdOfAGramMatrixGivesItsLeastSquaresSolution) {
  // Rows (a², 2ab, b²) of three directions solve a quadratic form exactly.
  const double angles[3] = {0.1, 1.2, 2.5};
  // The coefficients (p, q, r) stand for p·a² + 2q·ab + r·b²; the factor 2 is in the matrix
  // column, so x should return q itself.
  const double form[3] = {0.3, -0.1, 0.8};
  QORMathMxNMatrix a(3, 3);
  double rhs[3];
  for (int k = 0; k < 3; ++k) {
    const double ca = std::cos(angles[k]), sa = std::sin(angles[k]);
    a.SetValue(k, 0, ca * ca), a.SetValue(k, 1, 2 * ca * sa), a.SetValue(k, 2, sa * sa);
    rhs[k] = form[0] * ca * ca + 2 * form[1] * ca * sa + form[2] * sa * sa;
  }
  // The normal equations AᵀA x = Aᵀ rhs have the same solution as A x = rhs here, because three
  // directions with distinct angles modulo π make A invertible.
  const QORMathMxNMatrix s = a.TransGramProduct();
  double r[3], sigma[3];
  a.MultiplyTranspose(rhs, r);
  QORMathMxNMatrix u(0, 0), v(0, 0);
  ASSERT_EQ(s.SVD(sigma, u, v), 0);
  double x[3] = {0, 0, 0};
  // Applies the pseudo-inverse one singular triple at a time: x is the sum of v_j (u_j · r) /
  // sigma_j. The division needs nonzero singular values, which the full rank provides.
  for (int j = 0; j < 3; ++j) {
    double ur = 0.0;
    for (int i = 0; i < 3; ++i) ur += u.GetValue(i, j) * r[i];
    for (int i = 0; i < 3; ++i) x[i] += v.GetValue(i, j) * ur / sigma[j];
  }
  // Forming AᵀA squares the condition number, hence a wider bound than for the direct solves.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], form[i], 1e-9);
}

// ---------------------------------------------------------------------------------------

TEST(NxNFullMatrix, SolveWithPivotingAndReportsSingularity) {
  struct Case {
    const char* name;
    int n;
    Dense a;
    bool singular;
  };
  // The Hermite system of a quintic through values and two derivatives at 0 and 1 has a
  // zero first pivot without row exchanges.
  Dense hermite(36, 0.0);
  // Row k holds the k-th derivatives of 1, x, ..., x⁵ at x = 1: for k = 2 and x⁵, 5·4 = 20.
  const double table[3][6] = {{1, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5}, {0, 0, 2, 6, 12, 20}};
  for (int k = 0; k < 3; ++k) {
    // The k-th derivative of x^k is the constant k!, so the entry at 1 also serves at 0; for k = 2
    // it is 2.
    hermite[k * 6 + k] = table[k][k] * 1.0;  // at 0 only the k-th power survives
    for (int j = k; j < 6; ++j) hermite[(3 + k) * 6 + j] = table[k][j];
  }
  const std::vector<Case> cases = {
      {"random 8x8", 8, RandomDense(8, 8, 9), false},
      {"zero leading pivot", 3, Dense{0, 1, 2, 1, 0, 3, 4, -3, 8}, false},
      {"hermite quintic", 6, hermite, false},
      {"two equal rows", 3, Dense{1, 2, 3, 1, 2, 3, 0, 1, 5}, true},
      {"zero matrix", 2, Dense{0, 0, 0, 0}, true},
      {"rank 2 of 3 with rounding", 3, Dense{1, 2, 3, 4, 5, 6, 7, 8, 9}, true}};
  // In the 1 to 9 matrix the first and third rows add up to twice the second, yet elimination can
  // leave a tiny pivot instead of 0. Detecting it takes a threshold, not a comparison with zero.
  for (const Case& c : cases) {
    QORMathNxNFullMatrix m(c.n);
    for (int r = 0; r < c.n; ++r)
      for (int col = 0; col < c.n; ++col) m.SetValue(r, col, c.a[r * c.n + col]);
    const Dense b = RandomDense(c.n, 1, 77);
    // A marker value: when the matrix is singular, Solve must return 1 and leave the output as it
    // was.
    Dense x(c.n, 12345.0);
    const int status = m.Solve(b.data(), x.data());
    if (c.singular) {
      EXPECT_EQ(status, 1) << c.name;
      EXPECT_EQ(x[0], 12345.0) << c.name;
      continue;
    }
    ASSERT_EQ(status, 0) << c.name;
    const Dense ax = Multiply(c.a, x, c.n, c.n, 1);
    // The rounding error of A x grows with the size of x, so the bound does too once x exceeds 1.
    EXPECT_LE(MaxDiff(ax, b), 1e-12 * std::max(1.0, MaxAbs(x))) << c.name;
  }
}

// The constructor takes the entries row by row: the determinant is 2·3 - 1·(-1) = 7 and the
// solution is (1/7, 5/7).
TEST(SmallMatrices, TwoByTwoSolveInverseAndSingularity) {
  const QORMath2x2Matrix m(2.0, 1.0, -1.0, 3.0);
  EXPECT_EQ(m.GetDeterminant(), 7.0);
  const double b[2] = {1.0, 2.0};
  double x[2];
  ASSERT_EQ(m.Solve(b, x), 0);
  EXPECT_NEAR(2 * x[0] + x[1], 1.0, 1e-15);
  EXPECT_NEAR(-x[0] + 3 * x[1], 2.0, 1e-15);
  QORMath2x2Matrix inv;
  ASSERT_EQ(m.GetInverse(inv), 0);
  // These are the two diagonal entries of inverse times m, each of which must be 1.
  EXPECT_NEAR(inv.GetValue(0, 0) * 2 + inv.GetValue(0, 1) * -1, 1.0, 1e-15);
  EXPECT_NEAR(inv.GetValue(1, 0) * 1 + inv.GetValue(1, 1) * 3, 1.0, 1e-15);
  // Proportional rows, a zero row, and a matrix whose determinant of 1e-400 underflows to 0.
  for (const QORMath2x2Matrix& s : {QORMath2x2Matrix(1, 2, 2, 4), QORMath2x2Matrix(0, 0, 1, 1),
                                    QORMath2x2Matrix(1e-200, 0, 0, 1e-200)}) {
    x[0] = 9.0;
    EXPECT_TRUE(s.IsSingular());
    EXPECT_EQ(s.Solve(b, x), 1);
    EXPECT_EQ(x[0], 9.0);
  }
  EXPECT_EQ(QORMath2x2Matrix(1, 2, 2, 4).GetInverse(inv), 1);
  // The determinant is 1e-16 here, so singularity has to be judged relative to the entries and not
  // by a fixed bound on the determinant.
  EXPECT_FALSE(QORMath2x2Matrix(1e-8, 0, 0, 1e-8).IsSingular());  // small but well conditioned
}

// The return value counts the real eigenvalues with multiplicity. The rotation has 2 and the pair
// ±2i, hence 1; the Jordan block counts its double 3 twice, hence 3, although it has just two
// independent eigenvectors.
TEST(SmallMatrices, ThreeByThreeEigenVectors) {
  struct Case {
    const char* name;
    Dense a;
    int count;
  };
  const std::vector<Case> cases = {
      {"symmetric, distinct", SymmetricWithSpectrum({4.0, 1.0, 9.0}, 3), 3},
      {"symmetric, repeated", SymmetricWithSpectrum({2.0, 2.0, 7.0}, 4), 3},
      {"identity", Dense{1, 0, 0, 0, 1, 0, 0, 0, 1}, 3},
      {"upper triangular", Dense{1, 2, 3, 0, 4, 5, 0, 0, -6}, 3},
      {"rotation about z scaled by 2", Dense{0, -2, 0, 2, 0, 0, 0, 0, 2}, 1},
      {"defective Jordan block", Dense{3, 1, 0, 0, 3, 0, 0, 0, 1}, 3}};
  for (const Case& c : cases) {
    const QORMath3x3Matrix m(c.a.data());
    double values[3];
    QORMathVector vectors[3];
    ASSERT_EQ(m.EigenVectors(values, vectors), c.count) << c.name;
    for (int k = 0; k < c.count; ++k) {
      if (k > 0) {
        EXPECT_LE(values[k - 1], values[k]) << c.name;
      }
      EXPECT_NEAR(vectors[k].Norm(), 1.0, 1e-12) << c.name;
      const QORMathVector r = m * vectors[k] - values[k] * vectors[k];
      // The bound is wide because of the Jordan block: a defective double eigenvalue moves by
      // about the square root of the rounding error, roughly 1e-8.
      EXPECT_LE(r.Norm(), 1e-7 * std::max(1.0, MaxAbs(c.a))) << c.name << " value " << k;
    }
  }
  // The inertia case: eigenvalues 4, 1, 9 come back as 1, 4, 9.
  const QORMath3x3Matrix inertia(SymmetricWithSpectrum({4.0, 1.0, 9.0}, 3).data());
  double values[3];
  QORMathVector vectors[3];
  inertia.EigenVectors(values, vectors);
  EXPECT_NEAR(values[0], 1.0, 1e-12);
  EXPECT_NEAR(values[1], 4.0, 1e-12);
  EXPECT_NEAR(values[2], 9.0, 1e-12);
  // A NaN entry must give a count of 0, not a loop that fails to converge.
  const double nan[9] = {NAN, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(QORMath3x3Matrix(nan).EigenVectors(values, vectors), 0);
}

TEST(SmallMatrices, SymmetricThreeByThreeSolve) {
  // The six values are the upper triangle by rows, so the matrix is (0, 2, 1), (2, 1, 0.5), (1,
  // 0.5, 3). Its determinant is -11.
  const double s[6] = {0.0, 2.0, 1.0, 1.0, 0.5, 3.0};  // zero first pivot, non-singular
  const double b[3] = {1.0, -1.0, 2.0};
  double x[3];
  ASSERT_EQ(QORMath3x3Matrix::SolveSymmetric(s, b, x), 0);
  EXPECT_NEAR(0.0 * x[0] + 2.0 * x[1] + 1.0 * x[2], b[0], 1e-14);
  EXPECT_NEAR(2.0 * x[0] + 1.0 * x[1] + 0.5 * x[2], b[1], 1e-14);
  EXPECT_NEAR(1.0 * x[0] + 0.5 * x[1] + 3.0 * x[2], b[2], 1e-14);
  // Normal matrix of points on one line: rank 2.
  const double line[6] = {3.0, 3.0, 5.0, 3.0, 5.0, 5.0};
  // The first two rows of this matrix are equal, (3, 3, 5). The marker 42 must survive the refused
  // solve.
  x[0] = 42.0;
  EXPECT_EQ(QORMath3x3Matrix::SolveSymmetric(line, b, x), 1);
  EXPECT_EQ(x[0], 42.0);
}
