#pragma once
#include "system/QORExport.h"

/// The matrix [[a, b], [c, d]].
class QOR_KERNEL_API QORMath2x2Matrix {
 public:
  constexpr QORMath2x2Matrix() noexcept = default;
  constexpr QORMath2x2Matrix(double iA, double iB, double iC, double iD) noexcept
      : _A(iA), _B(iB), _C(iC), _D(iD) {}

  constexpr double GetValue(int iRow, int iColumn) const noexcept {
    return iRow == 0 ? (iColumn == 0 ? _A : _B) : (iColumn == 0 ? _C : _D);
  }
  constexpr double GetDeterminant() const noexcept { return _A * _D - _B * _C; }
  /// Whether the determinant is negligible: at most 1e-14 times the product of the row
  /// norms (a zero row included), or not finite.
  bool IsSingular() const noexcept;
  /// Solves M x = b (Cramer's rule).
  /// @return 0; 1 when M is singular, oX untouched.
  int Solve(const double iRhs[2], double oX[2]) const noexcept;
  /// @return 0; 1 when M is singular, oInverse untouched.
  int GetInverse(QORMath2x2Matrix& oInverse) const noexcept;

 private:
  double _A = 0.0, _B = 0.0, _C = 0.0, _D = 0.0;
};
