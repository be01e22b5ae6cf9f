#include "math/QORMathMxNMatrix.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "system/QORError.h"

namespace {
constexpr int kMaxSweeps = 60;
// Two columns count as orthogonal when |a·b| ≤ kOrthogonality |a| |b|.
constexpr double kOrthogonality = 1e-15;
}  // namespace

QORMathMxNMatrix::QORMathMxNMatrix(int iRows, int iColumns, const double* iValues)
    : _Rows(std::max(iRows, 0)), _Columns(std::max(iColumns, 0)) {
  _Values.assign(static_cast<std::size_t>(_Rows) * _Columns, 0.0);
  if (iValues) std::copy(iValues, iValues + _Values.size(), _Values.begin());
}

int QORMathMxNMatrix::Index(int iRow, int iColumn) const {
  QOR_REQUIRE(iRow >= 0 && iRow < _Rows && iColumn >= 0 && iColumn < _Columns);
  return iRow * _Columns + iColumn;
}

void QORMathMxNMatrix::Multiply(const double* iX, double* oY) const {
  for (int r = 0; r < _Rows; ++r) {
    double sum = 0.0;
    for (int c = 0; c < _Columns; ++c) sum += _Values[r * _Columns + c] * iX[c];
    oY[r] = sum;
  }
}

void QORMathMxNMatrix::MultiplyTranspose(const double* iX, double* oY) const {
  for (int c = 0; c < _Columns; ++c) oY[c] = 0.0;
  for (int r = 0; r < _Rows; ++r)
    for (int c = 0; c < _Columns; ++c) oY[c] += _Values[r * _Columns + c] * iX[r];
}

QORMathMxNMatrix QORMathMxNMatrix::TransGramProduct() const {
  QORMathMxNMatrix g(_Columns, _Columns);
  for (int i = 0; i < _Columns; ++i)
    for (int j = 0; j <= i; ++j) {
      double sum = 0.0;
      for (int r = 0; r < _Rows; ++r) sum += _Values[r * _Columns + i] * _Values[r * _Columns + j];
      g._Values[i * _Columns + j] = g._Values[j * _Columns + i] = sum;
    }
  return g;
}

namespace {

// One-sided Jacobi (Hestenes) on the m × n matrix W (m ≥ n), stored column-major in
// w: plane rotations of column pairs, accumulated in V, until all columns are mutually
// orthogonal. Then W = U Σ with the column norms as Σ.
bool OrthogonaliseColumns(int m, int n, std::vector<double>& w, std::vector<double>& v) {
  v.assign(static_cast<std::size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) v[i * n + i] = 1.0;
  for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
    bool rotated = false;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) {
        double* a = w.data() + static_cast<std::size_t>(p) * m;
        double* b = w.data() + static_cast<std::size_t>(q) * m;
        double alpha = 0.0, beta = 0.0, gamma = 0.0;
        for (int k = 0; k < m; ++k) alpha += a[k] * a[k], beta += b[k] * b[k], gamma += a[k] * b[k];
        if (!(std::fabs(gamma) > kOrthogonality * std::sqrt(alpha * beta))) continue;
        rotated = true;
        const double zeta = (beta - alpha) / (2.0 * gamma);
        const double t =
            (zeta >= 0.0 ? 1.0 : -1.0) / (std::fabs(zeta) + std::sqrt(1.0 + zeta * zeta));
        const double c = 1.0 / std::sqrt(1.0 + t * t), s = c * t;
        for (int k = 0; k < m; ++k) {
          const double ak = a[k], bk = b[k];
          a[k] = c * ak - s * bk;
          b[k] = s * ak + c * bk;
        }
        for (int k = 0; k < n; ++k) {
          const double vp = v[k * n + p], vq = v[k * n + q];
          v[k * n + p] = c * vp - s * vq;
          v[k * n + q] = s * vp + c * vq;
        }
      }
    if (!rotated) return true;
  }
  return false;
}

// Completes the columns of U (m × k, row-major) whose singular value is zero with unit
// vectors orthogonal to every other column, by Gram-Schmidt on the coordinate axis that
// keeps most of its length. The part of the axes outside the span S of the other columns
// sums, in squares, to m − dim S ≥ 1, so the best axis keeps at least 1/√m: a fixed cut
// would miss vectors spread evenly over more than four axes.
void CompleteLeftVectors(int m, int k, const std::vector<bool>& isNull, double* u) {
  std::vector<double> x(m), best(m);
  for (int j = 0; j < k; ++j) {
    if (!isNull[j]) continue;
    double bestNorm = -1.0;
    for (int axis = 0; axis < m; ++axis) {
      std::fill(x.begin(), x.end(), 0.0);
      x[axis] = 1.0;
      for (int pass = 0; pass < 2; ++pass)  // twice is enough for orthogonality
        for (int other = 0; other < k; ++other) {
          if (other == j || (isNull[other] && other > j)) continue;
          double dot = 0.0;
          for (int r = 0; r < m; ++r) dot += x[r] * u[r * k + other];
          for (int r = 0; r < m; ++r) x[r] -= dot * u[r * k + other];
        }
      double norm = 0.0;
      for (double xi : x) norm += xi * xi;
      norm = std::sqrt(norm);
      if (norm > bestNorm) bestNorm = norm, best = x;
    }
    for (int r = 0; r < m; ++r) u[r * k + j] = best[r] / bestNorm;
  }
}

}  // namespace

int QORMathMxNMatrix::SVD(double* oSingular, QORMathMxNMatrix& oU, QORMathMxNMatrix& oV) const {
  // With m < n the decomposition of Aᵀ = V Σ Uᵀ gives that of A.
  const bool transposed = _Rows < _Columns;
  const int m = transposed ? _Columns : _Rows, n = transposed ? _Rows : _Columns;
  std::vector<double> w(static_cast<std::size_t>(m) * n);  // column-major copy of A or Aᵀ
  for (int r = 0; r < _Rows; ++r)
    for (int c = 0; c < _Columns; ++c) {
      const double a = _Values[r * _Columns + c];
      if (transposed)
        w[static_cast<std::size_t>(r) * m + c] = a;
      else
        w[static_cast<std::size_t>(c) * m + r] = a;
    }
  std::vector<double> v;
  const bool converged = OrthogonaliseColumns(m, n, w, v);

  std::vector<double> sigma(n);
  double largest = 0.0;
  for (int j = 0; j < n; ++j) {
    double s = 0.0;
    for (int k = 0; k < m; ++k)
      s += w[static_cast<std::size_t>(j) * m + k] * w[static_cast<std::size_t>(j) * m + k];
    sigma[j] = std::sqrt(s);
    largest = std::max(largest, sigma[j]);
  }
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int i, int j) { return sigma[i] > sigma[j]; });

  // A column whose norm is at rounding level of the largest holds no direction.
  constexpr double kNullColumn = 1e-14;
  QORMathMxNMatrix left(m, n), right(n, n);
  std::vector<bool> isNull(n, false);
  for (int j = 0; j < n; ++j) {
    const int src = order[j];
    oSingular[j] = sigma[src];
    isNull[j] = !(sigma[src] > kNullColumn * largest) || sigma[src] == 0.0;
    for (int k = 0; k < m; ++k)
      left._Values[k * n + j] =
          isNull[j] ? 0.0 : w[static_cast<std::size_t>(src) * m + k] / sigma[src];
    for (int k = 0; k < n; ++k) right._Values[k * n + j] = v[k * n + src];
  }
  CompleteLeftVectors(m, n, isNull, left._Values.data());
  if (transposed) {
    oU = std::move(right);
    oV = std::move(left);
  } else {
    oU = std::move(left);
    oV = std::move(right);
  }
  return converged ? 0 : 1;
}
