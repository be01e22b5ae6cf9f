#pragma once
#include "math/QORMathPoint.h"

class QORHYXOutput;

/// A 3 × 3 matrix, row-major, zero at first.
class QOR_KERNEL_API QORMath3x3Matrix {
 public:
  QORMath3x3Matrix() noexcept = default;
  /// From nine values, row-major.
  explicit QORMath3x3Matrix(const double iValues[9]) noexcept;

  double GetValue(int iRow, int iColumn) const noexcept { return _M[3 * iRow + iColumn]; }
  void SetValue(int iRow, int iColumn, double iValue) noexcept { _M[3 * iRow + iColumn] = iValue; }
  double GetDeterminant() const noexcept;
  QORMathVector operator*(const QORMathVector& iVector) const noexcept;

  /// The real eigenvalues in increasing order, with unit eigenvectors. A symmetric matrix
  /// (within 1e-12 of its size) is diagonalised by Jacobi rotations and always has three,
  /// with orthonormal vectors; otherwise the real roots of the characteristic polynomial
  /// are taken, each with a vector spanning the kernel of M − λI.
  /// @return the number of eigenvalues written (0 for a matrix that is not finite).
  int EigenVectors(double oValues[3], QORMathVector oVectors[3]) const;

  /// Writes the three rows, one per line.
  void Dump(QORHYXOutput& ioOutput) const;

  /// Solves the symmetric system S x = b, S given by its packed lower triangle
  /// (xx, yx, yy, zx, zy, zz), by Gaussian elimination with partial pivoting.
  /// @return 0; 1 when S is singular (oX untouched).
  static int SolveSymmetric(const double iPacked[6], const double iRhs[3], double oX[3]) noexcept;

 private:
  double _M[9] = {};
};
