#pragma once
#include <span>
#include <vector>

#include "math/QORMathDenseProfileCholesky.h"
#include "system/QORExport.h"

/// Codes of the skyline solver: 0 is success, every failure is positive.
inline constexpr int kSkyLineBadInput = 1;       // a size, count, row start or column is invalid
inline constexpr int kSkyLineNotPositive = 2;    // a pivot is refused: singular or indefinite
inline constexpr int kSkyLineNotFactorized = 3;  // Solve before a successful Factorize
inline constexpr int kSkyLineSizeMismatch = 4;   // Solve with another size than Factorize
inline constexpr int kSkyLineNonFinite = 5;      // the right-hand side or the solution
inline constexpr int kSkyLineOutOfMemory = 6;

/// The sparse symmetric direct solver: a Cholesky factorisation A = L·Lᵀ of the skyline
/// (row profile) of a symmetric positive definite matrix, then solves for one or several
/// right-hand sides. The factor keeps the profile: row i runs from its first non-zero
/// column to the diagonal.
class QOR_KERNEL_API QORRudSkyLine {
 public:
  QORRudSkyLine() = default;

  /// Factorises the iN × iN matrix given by its lower triangle, row by row: row r holds
  /// the entries iRowStart[r] .. iRowStart[r + 1] − 1 (row starts from 0, iRowStart[iN] =
  /// iNnz), with columns counted from 1 and at most r + 1. Columns need not be sorted;
  /// repeated entries are added; a missing diagonal entry is 0. The arrays are read and
  /// not kept. A pivot is refused when it is not finite, not positive, or lost in the
  /// rounding of its own diagonal entry (a relative test: weights of 1e-25 and 1e15 may
  /// meet in one system). @return 0, kSkyLineBadInput, kSkyLineNotPositive or
  /// kSkyLineOutOfMemory; a failure leaves the solver unfactorised.
  int Factorize(int iN, int iNnz, const int* iRowStart, const int* iColumns, const double* iValues);

  /// The same factorisation for a caller that knows the profile and writes the entries in
  /// place, with no compressed copy: LayOut, then add each entry into its Row, then
  /// FactorizeLaidOut. iFirst[r], from 0 to r, is the first column (from 0) of row r;
  /// every entry starts at 0. @return 0, kSkyLineBadInput or kSkyLineOutOfMemory; any
  /// earlier factorisation is forgotten.
  int LayOut(int iN, std::span<const int> iFirst);
  /// Row r of the laid-out matrix: entry (r, c), iFirst[r] ≤ c ≤ r, is Row(r)[c − iFirst[r]].
  double* Row(int iRow) noexcept {
    return _Factor.RowFrom(iRow) + (_First[iRow] - _Factor.FirstColumn(iRow));
  }
  /// Factorises what LayOut laid out and the caller filled. @return 0 or kSkyLineNotPositive.
  int FactorizeLaidOut() { return _Factor.Factorize() ? 0 : kSkyLineNotPositive; }

  /// Solves A x = b in place; ioX holds iN values. A failure leaves ioX unchanged.
  /// @return 0, kSkyLineNotFactorized, kSkyLineSizeMismatch, kSkyLineBadInput (null) or
  /// kSkyLineNonFinite.
  int Solve(int iN, double* ioX) const;
  /// Solves for iCount right-hand sides, each in place. @return as Solve; a failure
  /// leaves every vector unchanged.
  int MultiSolve(int iN, int iCount, double** ioX) const;

  bool IsFactorized() const noexcept { return _Factor.IsFactorized(); }
  /// The row (from 0) of the refused pivot after kSkyLineNotPositive, else -1.
  int FailedRow() const noexcept { return _Factor.FailedRow(); }

 private:
  QORMathDenseProfileCholesky _Factor;
  std::vector<int> _First;  // work: the first column of each row
};
