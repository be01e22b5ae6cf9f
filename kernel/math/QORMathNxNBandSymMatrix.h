#pragma once
#include <cstddef>
#include <vector>

#include "system/QORExport.h"

/// A symmetric N × N band matrix, zero at first. B counts the stored diagonals, the main
/// one included: entry (i, j) may be non-zero when |i − j| < B.
///
/// The coefficients are the packed lower band, row by row (binding: assemblies write into
/// it directly). Row i holds columns max(0, i − B + 1) .. i; entry (i, j), counted from 0
/// with j ≤ i, lies at i(i+1)/2 + j when i < B, and at i(B − 1) + j + (3 − B)B/2 − 1
/// otherwise. The array holds (2N − B + 1)B/2 doubles (N(N+1)/2 when B ≥ N).
class QOR_KERNEL_API QORMathNxNBandSymMatrix {
 public:
  /// An N × N matrix of band B, every entry iValue. N and B below 1 give an empty matrix.
  QORMathNxNBandSymMatrix(int iN = 0, int iB = 1, double iValue = 0.0);

  int GetSize() const noexcept { return _N; }
  int GetBandOfMatrix() const noexcept { return _B; }
  /// Number of packed coefficients.
  int GetCoefCount() const noexcept { return static_cast<int>(_Coef.size()); }

  /// The live packed lower band (layout above); null when the matrix is empty.
  double* GetBandSymCoef() noexcept { return _Coef.empty() ? nullptr : _Coef.data(); }
  const double* GetBandSymCoef() const noexcept { return _Coef.empty() ? nullptr : _Coef.data(); }

  /// Position of entry (i, j), 0 ≤ i − B < j ≤ i < N, in the packed band.
  std::size_t IndexOf(int i, int j) const noexcept {
    const std::ptrdiff_t r = i, c = j, b = _B;
    return static_cast<std::size_t>(r < b ? r * (r + 1) / 2 + c
                                          : r * (b - 1) + c + (3 - b) * b / 2 - 1);
  }

  /// Entry (i, j), counted from 0 with j ≤ i. Outside the band a read gives 0.
  double GetCoef(int i, int j) const;
  /// Sets entry (i, j), j ≤ i. Outside the band, writing 0 does nothing; writing anything
  /// else is a fatal error.
  void SetCoef(int i, int j, double iValue);

  /// Every coefficient to iValue (0 by default).
  void Reset(double iValue = 0.0);
  /// Every coefficient times iFactor.
  QORMathNxNBandSymMatrix& operator*=(double iFactor);
  void Scale(double iFactor) { *this *= iFactor; }

  /// y = M x; x and y hold N values and must not overlap.
  void Multiply(const double* iX, double* oY) const;

  /// For each of the iCount vectors ioX[v], replaces the entries flagged 1 in iFree by the
  /// values that minimise xᵀ M x while the others keep theirs: M_FF x_F = −M_FX x_X.
  /// Throws a QORError when the free block is not positive definite.
  void SolveCholesky(double** ioX, int iCount, const int* iFree) const;

  /// Makes oL a matrix of this size and band, ready to receive the Cholesky factor.
  void PrepareCholesky(QORMathNxNBandSymMatrix& oL) const;
  /// Factorises this matrix into oL (prepared or not): M = L·Lᵀ without permutation, L
  /// lower in the same layout. Throws a QORError on a refused pivot (not finite, not
  /// positive, or lost in the rounding of its diagonal entry).
  void CholeskyFactor(QORMathNxNBandSymMatrix& oL) const;
  /// The same in place: the matrix becomes L.
  void FactorizeCholesky();

 private:
  int _N = 0;
  int _B = 0;
  std::vector<double> _Coef;
};
