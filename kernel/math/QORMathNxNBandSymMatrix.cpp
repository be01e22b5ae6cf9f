/*
 * Keeps the lower band of a symmetric matrix row after row in one array, and multiplies,
 * factorises and solves with it. Element access and products work on that array through IndexOf,
 * while Cholesky work is loaded into a QORMathDenseProfileCholesky, told where each row starts.
 * The constrained solve numbers the free unknowns, factorises their block once, then turns the
 * held values of each vector into a right-hand side. A refused pivot throws before any factor or
 * solution is written back.
 */
#include "math/QORMathNxNBandSymMatrix.h"

#include <algorithm>
#include <string>

#include "math/QORMathDenseProfileCholesky.h"
#include "system/QORError.h"

namespace {

// The first b − 1 rows are cut short by the left edge and the others hold b values: n = 5, b = 3
// gives 1 + 2 + 3 + 3 + 3 = 12, that is (10 − 3 + 1)·3/2. The band is clamped because a row has at
// most n columns.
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

// _B keeps the requested band even above N: IndexOf then takes its triangular branch for every
// row, which agrees with the clamped count.
QORMathNxNBandSymMatrix::QORMathNxNBandSymMatrix(int iN, int iB, double iValue)
    : _N(iN >= 1 && iB >= 1 ? iN : 0),
      _B(iN >= 1 && iB >= 1 ? iB : 0),
      _Coef(PackedCount(iN, iB), iValue) {}

double QORMathNxNBandSymMatrix::GetCoef(int i, int j) const {
  QOR_REQUIRE(0 <= j && j <= i && i < _N);
  // The band test must come before IndexOf, whose formula fails outside the band: with B = 2,
  // entry (3, 0) would give position 3, which belongs to (2, 1).
  return i - j < _B ? _Coef[IndexOf(i, j)] : 0.0;
}

void QORMathNxNBandSymMatrix::SetCoef(int i, int j, double iValue) {
  QOR_REQUIRE(0 <= j && j <= i && i < _N);
  if (i - j < _B) {
    _Coef[IndexOf(i, j)] = iValue;
    return;
  }
  // A NaN is refused here too, since it does not compare equal to 0.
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
    // A stored row is contiguous, so one index computation serves columns first to i.
    const double* row = &_Coef[IndexOf(i, first)];
    double sum = 0.0;
    for (int j = first; j < i; ++j) {
      sum += row[j - first] * iX[j];
      oY[j] += row[j - first] * iX[i];
    }
    oY[i] += sum + row[i - first] * iX[i];
  }
}

namespace {

// The free unknowns, numbered in increasing order: local[i] is the number of unknown i
// (−1 when it is held), global[u] the unknown numbered u.
struct FreeNumbering {
  std::vector<int> local;
  std::vector<int> global;
  int Count() const noexcept { return static_cast<int>(global.size()); }
};

// Only the flag 1 frees an unknown; any other value holds it. Flags 1, 0, 1 give local = {0, −1,
// 1} and global = {0, 2}.
FreeNumbering NumberFreeUnknowns(int iN, const int* iFree) {
  FreeNumbering free{std::vector<int>(iN, -1), {}};
  for (int i = 0; i < iN; ++i)
    if (iFree[i] == 1) {
      // Count is read before the push, so it is the number this unknown is about to get.
      free.local[i] = free.Count();
      free.global.push_back(i);
    }
  return free;
}

// Loads M_FF, which keeps a profile: row u starts at the first free column within the
// band of its unknown. @return the row, in M's numbering, of a refused pivot; −1.
int FactorFreeBlock(const QORMathNxNBandSymMatrix& iM, const FreeNumbering& iFree,
                    QORMathDenseProfileCholesky& oFactor) {
  const int b = iM.GetBandOfMatrix();
  const double* coef = iM.GetBandSymCoef();
  std::vector<int> firstColumn(iFree.Count());
  for (int u = 0; u < iFree.Count(); ++u) {
    const int i = iFree.global[u];
    firstColumn[u] = u;
    // The numbering increases with the unknowns, so the first free column found is the leftmost.
    // With B = 2 and unknowns 0, 2, 3 free, unknown 2 sees only the held 1 and its row starts on
    // its diagonal.
    for (int j = std::max(0, i - b + 1); j < i; ++j)
      if (iFree.local[j] >= 0) {
        firstColumn[u] = iFree.local[j];
        break;
      }
  }
  oFactor.Reset(iFree.Count(), firstColumn);
  for (int u = 0; u < iFree.Count(); ++u) {
    const int i = iFree.global[u];
    for (int j = std::max(0, i - b + 1); j <= i; ++j)
      if (iFree.local[j] >= 0) oFactor.At(u, iFree.local[j]) = coef[iM.IndexOf(i, j)];
  }
  // FailedRow counts free unknowns only, hence the way back through global.
  return oFactor.Factorize() ? -1 : iFree.global[oFactor.FailedRow()];
}

// oRhs = −M_FX x_X: the held columns of each free row, below the diagonal and, by
// symmetry, above it.
void HeldColumnsTerm(const QORMathNxNBandSymMatrix& iM, const FreeNumbering& iFree,
                     const double* iX, std::vector<double>& oRhs) {
  const int b = iM.GetBandOfMatrix();
  const double* coef = iM.GetBandSymCoef();
  std::fill(oRhs.begin(), oRhs.end(), 0.0);
  for (int i = 0; i < iM.GetSize(); ++i)
    for (int j = std::max(0, i - b + 1); j < i; ++j) {
      const double a = coef[iM.IndexOf(i, j)];
      // Each stored pair is visited once and at most one of these tests holds; a pair with both
      // free is already in M_FF. The free entries of iX are not read, so their starting values do
      // not matter.
      if (iFree.local[i] >= 0 && iFree.local[j] < 0) oRhs[iFree.local[i]] -= a * iX[j];
      if (iFree.local[j] >= 0 && iFree.local[i] < 0) oRhs[iFree.local[j]] -= a * iX[i];
    }
}

}  // namespace

void QORMathNxNBandSymMatrix::SolveCholesky(double** ioX, int iCount, const int* iFree) const {
  QOR_REQUIRE(iCount >= 0 && (iCount == 0 || ioX) && (_N == 0 || iFree));
  const FreeNumbering free = NumberFreeUnknowns(_N, iFree);
  if (free.Count() == 0) return;
  QORMathDenseProfileCholesky factor;
  if (const int refused = FactorFreeBlock(*this, free, factor); refused >= 0)
    ThrowNotPositive(refused);
  std::vector<double> rhs(free.Count());
  for (int v = 0; v < iCount; ++v) {
    double* x = ioX[v];
    QOR_REQUIRE(x != nullptr);
    // Example: M = [2 1; 1 2], unknown 0 free, x₁ held at 4. The term is −1·4 = −4, and 2 x₀ = −4
    // gives x₀ = −2.
    HeldColumnsTerm(*this, free, x, rhs);
    factor.Solve(rhs.data());
    for (int u = 0; u < free.Count(); ++u) x[free.global[u]] = rhs[u];
  }
}

void QORMathNxNBandSymMatrix::PrepareCholesky(QORMathNxNBandSymMatrix& oL) const {
  // When oL is this matrix it must be left alone, as a reset would erase the coefficients still to
  // be factorised.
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
  // _Coef is still intact here, so a throw leaves the matrix as it was.
  if (!factor.Factorize()) ThrowNotPositive(factor.FailedRow());
  // Without permutation L has no entries left of the first column of each row of M, so it fits the
  // same band.
  for (int i = 0; i < _N; ++i)
    for (int j = first[i]; j <= i; ++j) _Coef[IndexOf(i, j)] = factor.At(i, j);
}
