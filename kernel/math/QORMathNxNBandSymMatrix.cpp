#include "math/QORMathNxNBandSymMatrix.h"

#include <algorithm>
#include <string>

#include "math/QORMathDenseProfileCholesky.h"
#include "system/QORError.h"

namespace {

std::size_t PackedCount(int iN, int iB) {
  if (iN < 1 || iB < 1) return 0;
  const std::size_t n = iN, b = std::min(iB, iN);
  return (2 * n - b + 1) * b / 2;
}

[[noreturn]] void ThrowNotPositive(int iRow) {
  QORError("QORMathNxNBandSymMatrix: Cholesky pivot refused at row " + std::to_string(iRow))
      .Throw(QOR_HERE);
}

}  // namespace

QORMathNxNBandSymMatrix::QORMathNxNBandSymMatrix(int iN, int iB, double iValue)
    : _N(iN >= 1 && iB >= 1 ? iN : 0),
      _B(iN >= 1 && iB >= 1 ? iB : 0),
      _Coef(PackedCount(iN, iB), iValue) {}

double QORMathNxNBandSymMatrix::GetCoef(int i, int j) const {
  QOR_REQUIRE(0 <= j && j <= i && i < _N);
  return i - j < _B ? _Coef[IndexOf(i, j)] : 0.0;
}

void QORMathNxNBandSymMatrix::SetCoef(int i, int j, double iValue) {
  QOR_REQUIRE(0 <= j && j <= i && i < _N);
  if (i - j < _B) {
    _Coef[IndexOf(i, j)] = iValue;
    return;
  }
  QOR_REQUIRE(iValue == 0.0);
}

void QORMathNxNBandSymMatrix::Reset(double iValue) {
  std::fill(_Coef.begin(), _Coef.end(), iValue);
}

QORMathNxNBandSymMatrix& QORMathNxNBandSymMatrix::operator*=(double iFactor) {
  for (double& c : _Coef) c *= iFactor;
  return *this;
}

void QORMathNxNBandSymMatrix::Multiply(const double* iX, double* oY) const {
  QOR_REQUIRE(_N == 0 || (iX && oY));
  // Row i of the lower band gives y_i its columns j ≤ i and, by symmetry, y_j its a_ij x_i.
  std::fill(oY, oY + _N, 0.0);
  for (int i = 0; i < _N; ++i) {
    const int first = std::max(0, i - _B + 1);
    const double* row = &_Coef[IndexOf(i, first)];
    double sum = 0.0;
    for (int j = first; j < i; ++j) {
      sum += row[j - first] * iX[j];
      oY[j] += row[j - first] * iX[i];
    }
    oY[i] += sum + row[i - first] * iX[i];
  }
}

void QORMathNxNBandSymMatrix::SolveCholesky(double** ioX, int iCount, const int* iFree) const {
  QOR_REQUIRE(iCount >= 0 && (iCount == 0 || ioX) && (_N == 0 || iFree));
  // Free unknowns numbered in increasing order; the free block keeps a band profile.
  std::vector<int> local(_N, -1), global;
  for (int i = 0; i < _N; ++i)
    if (iFree[i] == 1) {
      local[i] = static_cast<int>(global.size());
      global.push_back(i);
    }
  const int nFree = static_cast<int>(global.size());
  if (nFree == 0) return;
  std::vector<int> first(nFree);
  for (int u = 0; u < nFree; ++u) {
    const int i = global[u];
    int f = u;
    for (int j = std::max(0, i - _B + 1); j < i; ++j)
      if (local[j] >= 0) {
        f = local[j];
        break;
      }
    first[u] = f;
  }
  QORMathDenseProfileCholesky factor;
  factor.Reset(nFree, first);
  for (int u = 0; u < nFree; ++u) {
    const int i = global[u];
    for (int j = std::max(0, i - _B + 1); j <= i; ++j)
      if (local[j] >= 0) factor.At(u, local[j]) = _Coef[IndexOf(i, j)];
  }
  if (!factor.Factorize()) ThrowNotPositive(global[factor.FailedRow()]);

  std::vector<double> rhs(nFree);
  for (int v = 0; v < iCount; ++v) {
    double* x = ioX[v];
    QOR_REQUIRE(x != nullptr);
    // b_F = −M_FX x_X, over the fixed columns of each free row, below and above it.
    std::fill(rhs.begin(), rhs.end(), 0.0);
    for (int i = 0; i < _N; ++i) {
      const int first = std::max(0, i - _B + 1);
      for (int j = first; j < i; ++j) {
        const double a = _Coef[IndexOf(i, j)];
        if (local[i] >= 0 && local[j] < 0) rhs[local[i]] -= a * x[j];
        if (local[j] >= 0 && local[i] < 0) rhs[local[j]] -= a * x[i];
      }
    }
    factor.Solve(rhs.data());
    for (int u = 0; u < nFree; ++u) x[global[u]] = rhs[u];
  }
}

void QORMathNxNBandSymMatrix::PrepareCholesky(QORMathNxNBandSymMatrix& oL) const {
  if (&oL != this) oL = QORMathNxNBandSymMatrix(_N, _B, 0.0);
}

void QORMathNxNBandSymMatrix::CholeskyFactor(QORMathNxNBandSymMatrix& oL) const {
  if (&oL != this) oL = *this;
  oL.FactorizeCholesky();
}

void QORMathNxNBandSymMatrix::FactorizeCholesky() {
  std::vector<int> first(_N);
  for (int i = 0; i < _N; ++i) first[i] = std::max(0, i - _B + 1);
  QORMathDenseProfileCholesky factor;
  factor.Reset(_N, first);
  for (int i = 0; i < _N; ++i)
    for (int j = first[i]; j <= i; ++j) factor.At(i, j) = _Coef[IndexOf(i, j)];
  if (!factor.Factorize()) ThrowNotPositive(factor.FailedRow());
  for (int i = 0; i < _N; ++i)
    for (int j = first[i]; j <= i; ++j) _Coef[IndexOf(i, j)] = factor.At(i, j);
}
