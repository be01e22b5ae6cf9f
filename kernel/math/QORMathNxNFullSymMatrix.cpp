/*
 * Holds a symmetric matrix as its packed lower triangle and offers products, a Cholesky solve and
 * an eigen-decomposition. Products walk the triangle once and count each off-diagonal value for
 * both of its positions. Factorize writes L into a second packed array, which Solve then uses for
 * its substitutions, so it must succeed before Solve can. The eigenvalue path needs no
 * factorisation: it expands the triangle to a full square and passes that to SymmetricEigen.
 */
#include "math/QORMathNxNFullSymMatrix.h"

#include <algorithm>
#include <cmath>

#include "math/QORMathSymmetricEigen.h"
#include "system/QORError.h"

namespace {
// A Cholesky pivot at or below this fraction of the largest diagonal entry means that
// the matrix is not (numerically) positive definite.
constexpr double kPivotFloor = 1e-14;
constexpr double kDefaultPrecision = 1e-15;
}  // namespace

// _Size is set before the body runs, so GetNumberOfCoefs already sees the clamped size.
QORMathNxNFullSymMatrix::QORMathNxNFullSymMatrix(int iSize) : _Size(std::max(iSize, 0)) {
  _Packed.assign(static_cast<std::size_t>(GetNumberOfCoefs()), 0.0);
}

// Both orders lead to the same slot: (1, 3) and (3, 1) give 3·4/2 + 1 = 7.
int QORMathNxNFullSymMatrix::Index(int iRow, int iColumn) const {
  QOR_REQUIRE(iRow >= 0 && iRow < _Size && iColumn >= 0 && iColumn < _Size);
  const int r = std::max(iRow, iColumn), c = std::min(iRow, iColumn);
  return r * (r + 1) / 2 + c;
}

double QORMathNxNFullSymMatrix::GetValue(int iRow, int iColumn) const {
  return _Packed[Index(iRow, iColumn)];
}

void QORMathNxNFullSymMatrix::SetValue(int iRow, int iColumn, double iValue) {
  _Packed[Index(iRow, iColumn)] = iValue;
}

// Clears M alone; a factor already kept stays usable by Solve.
void QORMathNxNFullSymMatrix::Reset() noexcept {
  std::fill(_Packed.begin(), _Packed.end(), 0.0);
}

std::unique_ptr<double[]> QORMathNxNFullSymMatrix::GetCoef() const {
  auto copy = std::make_unique<double[]>(_Packed.size());
  std::copy(_Packed.begin(), _Packed.end(), copy.get());
  return copy;
}

void QORMathNxNFullSymMatrix::SetCoef(const double* iPacked) {
  QOR_REQUIRE(iPacked != nullptr || _Packed.empty());
  std::copy(iPacked, iPacked + _Packed.size(), _Packed.begin());
}

double* QORMathNxNFullSymMatrix::GetPackedCoef() noexcept {
  return _Packed.empty() ? nullptr : _Packed.data();
}

void QORMathNxNFullSymMatrix::Multiply(const double* iX, double* oY) const {
  // Row r also adds into earlier entries of oY, so all must start at zero, and oY must not overlap
  // iX, which is still being read.
  for (int r = 0; r < _Size; ++r) oY[r] = 0.0;
  for (int r = 0; r < _Size; ++r) {
    const double* row = _Packed.data() + r * (r + 1) / 2;
    for (int c = 0; c < r; ++c) {
      oY[r] += row[c] * iX[c];
      oY[c] += row[c] * iX[r];
    }
    oY[r] += row[r] * iX[r];
  }
}

double QORMathNxNFullSymMatrix::QuadraticForm(const double* iX) const {
  double sum = 0.0;
  for (int r = 0; r < _Size; ++r) {
    const double* row = _Packed.data() + r * (r + 1) / 2;
    double off = 0.0;
    for (int c = 0; c < r; ++c) off += row[c] * iX[c];
    // The doubled sum stands for the mirrored entries. With M = [4 2; 2 5] and x = (1, 2), the
    // rows give 4 and 2·(2·2 + 5·2) = 28, in total 32.
    sum += iX[r] * (2.0 * off + row[r] * iX[r]);
  }
  return sum;
}

// Row-oriented Cholesky on the packed triangle: for row r,
//   L(r, c) = (A(r, c) − Σ_{k<c} L(r, k) L(c, k)) / L(c, c),  L(r, r) = √(A(r, r) − Σ L(r, k)²).
int QORMathNxNFullSymMatrix::Factorize() {
  // Cleared first, so that a failure midway leaves Solve refusing the half-written factor.
  _Factorized = false;
  _Factor = _Packed;
  double largest = 0.0;
  // r(r + 3)/2 is the diagonal position r(r + 1)/2 + r.
  for (int r = 0; r < _Size; ++r) largest = std::max(largest, std::fabs(_Packed[r * (r + 3) / 2]));
  const double floor = kPivotFloor * largest;
  for (int r = 0; r < _Size; ++r) {
    double* lr = _Factor.data() + r * (r + 1) / 2;
    for (int c = 0; c <= r; ++c) {
      const double* lc = _Factor.data() + c * (c + 1) / 2;
      double sum = lr[c];
      // L overwrites the copy of M in place: entries left of c and the rows above are final by
      // now. At c = r both pointers are the same row, so this subtracts squares. M = [4 2; 2 5]
      // gives L = [2 0; 1 2].
      for (int k = 0; k < c; ++k) sum -= lr[k] * lc[k];
      if (c < r) {
        lr[c] = sum / lc[c];
      } else {
        // Written as a negated test so that a NaN is refused. A zero matrix fails as well, its
        // floor being 0.
        if (!(sum > floor) || !std::isfinite(sum)) return 1;
        lr[r] = std::sqrt(sum);
      }
    }
  }
  _Factorized = true;
  return 0;
}

int QORMathNxNFullSymMatrix::Solve(int iCount, double* const* ioRhs) const {
  if (!_Factorized) return 1;
  for (int k = 0; k < iCount; ++k) {
    double* x = ioRhs[k];
    for (int r = 0; r < _Size; ++r) {  // L y = b
      const double* lr = _Factor.data() + r * (r + 1) / 2;
      double sum = x[r];
      for (int c = 0; c < r; ++c) sum -= lr[c] * x[c];
      x[r] = sum / lr[r];
    }
    for (int r = _Size - 1; r >= 0; --r) {  // Lᵀ x = y
      const double* lr = _Factor.data() + r * (r + 1) / 2;
      x[r] /= lr[r];
      // L is stored by rows, and its row r is column r of Lᵀ, so each finished x[r] is removed
      // from the earlier unknowns at once. With the L above and b = (8, 12), y = (4, 4) and x =
      // (1, 2).
      for (int c = 0; c < r; ++c) x[c] -= lr[c] * x[r];
    }
  }
  return 0;
}

int QORMathNxNFullSymMatrix::EvalEigenVal(double iPrecision, double* oValues,
                                          double* oVectors) const {
  const int n = _Size;
  std::vector<double> full(static_cast<std::size_t>(n) * n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) full[r * n + c] = GetValue(r, c);
  // A NaN precision also falls back to the default, as it fails the comparison.
  const double precision = iPrecision > 0.0 ? iPrecision : kDefaultPrecision;
  return qormath::SymmetricEigen(n, full.data(), precision, oValues, oVectors) ? 0 : 1;
}
