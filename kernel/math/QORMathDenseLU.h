#pragma once
#include <vector>

#include "math/QORMathDenseProfileCholesky.h"
#include "system/QORExport.h"

/// Codes of the dense LU factorisation.
inline constexpr int kDenseLUBadInput = 1;       // size below 0, or a missing array
inline constexpr int kDenseLUSingular = 2;       // a pivot is zero, not finite, or lost
inline constexpr int kDenseLUNotFactorized = 3;  // Solve before a successful Factorize
inline constexpr int kDenseLUNonFinite = 4;      // an entry, the right-hand side or the solution

/// LU factorisation with partial pivoting, P·A = L·U, of a dense square matrix, for
/// systems of a few thousand unknowns (radial-basis fits, analytic plates). Blocked and
/// right-looking: panels of columns are factorised, and the trailing matrix is updated
/// by a register-tiled product. The order of every sum is fixed by the code, so a given
/// input gives the same bits on every machine and instruction set.
///
/// A pivot is refused when it is not finite or when its magnitude is at most ε times
/// the largest magnitude of the matrix: it is then lost in the rounding of the entries.
class QOR_KERNEL_API QORMathDenseLU {
 public:
  QORMathDenseLU() = default;

  /// Factorises the iSize × iSize matrix iRowMajor (entry (i, j), from 0, at i·iSize + j),
  /// which is copied. Size 0 succeeds.
  /// @return 0, kDenseLUBadInput, kDenseLUNonFinite or kDenseLUSingular.
  int Factorize(int iSize, const double* iRowMajor);

  /// Solves A x = b in place (ioB holds Size() values). A failure leaves ioB unchanged.
  /// @return 0, kDenseLUNotFactorized or kDenseLUNonFinite.
  int Solve(double* ioB) const;
  /// Solves for iCount right-hand sides, each in place. @return as the single solve.
  int Solve(int iCount, double* const* ioB) const;

  int Size() const noexcept { return _Size; }
  bool IsFactorized() const noexcept { return _Factorized; }
  /// The column of the refused pivot, -1 after a success.
  int FailedColumn() const noexcept { return _FailedColumn; }

 private:
  void FactorizePanel(int iFirst, int iWidth, double iPivotFloor);
  void SolveUpperRows(int iFirst, int iWidth);
  void UpdateTrailing(int iFirst, int iWidth);

  int _Size = 0;
  int _Stride = 0;             // row length in _LU: the size rounded up to a multiple of 8
  QORMathAlignedVector _LU;    // row-major; L below the diagonal (unit diagonal), U on and above
  std::vector<int> _Pivot;     // row exchanged with row k at step k
  QORMathAlignedVector _Pack;  // work: the block row of U, packed by strips of columns
  int _FailedColumn = -1;
  bool _Factorized = false;
};
