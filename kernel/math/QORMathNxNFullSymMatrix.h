#pragma once
#include <memory>
#include <vector>

#include "system/QORExport.h"

/// A symmetric matrix of size n, stored as its packed lower triangle: entry (r, c) with
/// r ≥ c, counted from 0, at r(r+1)/2 + c. Zero at first.
class QOR_KERNEL_API QORMathNxNFullSymMatrix {
 public:
  explicit QORMathNxNFullSymMatrix(int iSize = 0);

  int GetSize() const noexcept { return _Size; }
  /// The number of packed values, n(n+1)/2.
  int GetNumberOfCoefs() const noexcept { return _Size * (_Size + 1) / 2; }
  /// Entry (r, c) in either order, from 0.
  double GetValue(int iRow, int iColumn) const;
  void SetValue(int iRow, int iColumn, double iValue);
  void Reset() noexcept;

  /// A new copy of the packed lower triangle, which the caller owns.
  std::unique_ptr<double[]> GetCoef() const;
  /// Copies n(n+1)/2 packed values in.
  void SetCoef(const double* iPacked);
  /// The matrix's own packed array, live and writable; it stays the matrix's. Null for
  /// size 0.
  double* GetPackedCoef() noexcept;
  const double* GetPackedCoef() const noexcept {
    return _Packed.empty() ? nullptr : _Packed.data();
  }

  /// y = M x, both of size n.
  void Multiply(const double* iX, double* oY) const;
  /// The form xᵀ M x.
  double QuadraticForm(const double* iX) const;

  /// Factorises M = L Lᵀ (Cholesky) and keeps L for Solve; M itself is kept. L is that of
  /// M as it is now: later writes into M change neither L nor the solves until the next
  /// Factorize.
  /// @return 0; 1 when M is not positive definite (a pivot at or below 1e-14 times the
  /// largest diagonal entry, or not finite). Size 0 succeeds.
  int Factorize();
  bool IsFactorized() const noexcept { return _Factorized; }
  /// Solves M x = b in place for iCount right-hand sides with the kept factorisation.
  /// @return 0; 1 without a successful factorisation.
  int Solve(int iCount, double* const* ioRhs) const;
  int Solve(double* ioRhs) const { return Solve(1, &ioRhs); }

  /// The eigen-decomposition M = V Λ Vᵀ by cyclic Jacobi rotations, until the
  /// off-diagonal part is below iPrecision times the matrix norm (1e-15 when iPrecision
  /// is not positive). oValues gets the n eigenvalues in increasing order; oVectors
  /// (n × n, row-major) their unit eigenvectors in its columns, column k for value k.
  /// @return 0; 1 when the sweeps did not converge (the best estimate is still written).
  int EvalEigenVal(double iPrecision, double* oValues, double* oVectors) const;

 private:
  int Index(int iRow, int iColumn) const;

  int _Size = 0;
  std::vector<double> _Packed;
  std::vector<double> _Factor;  // packed L of M = L Lᵀ, when factorised
  bool _Factorized = false;
};
