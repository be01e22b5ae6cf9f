/*
 * Solves and inverts through the determinant, after one shared singularity test that leaves the
 * outputs unwritten on failure.
 */
#include "math/QORMath2x2Matrix.h"

#include <cmath>

namespace {
constexpr double kSingular = 1e-14;  // |det| relative to the product of the row norms
}  // namespace

bool QORMath2x2Matrix::IsSingular() const noexcept {
  const double det = GetDeterminant();
  // Makes the test independent of scale: diag(1e-10, 1e-10) has det 1e-20 and rows 1e-20, so it is
  // regular.
  const double rows = std::hypot(_A, _B) * std::hypot(_C, _D);
  return !std::isfinite(det) || !std::isfinite(rows) || !(std::fabs(det) > kSingular * rows);
}

int QORMath2x2Matrix::Solve(const double iRhs[2], double oX[2]) const noexcept {
  if (IsSingular()) return 1;
  const double det = GetDeterminant();
  const double x = (_D * iRhs[0] - _B * iRhs[1]) / det;
  const double y = (_A * iRhs[1] - _C * iRhs[0]) / det;
  // Written only once both unknowns are known, so oX may be the same array as iRhs.
  oX[0] = x;
  oX[1] = y;
  return 0;
}

int QORMath2x2Matrix::GetInverse(QORMath2x2Matrix& oInverse) const noexcept {
  if (IsSingular()) return 1;
  const double det = GetDeterminant();
  oInverse = QORMath2x2Matrix(_D / det, -_B / det, -_C / det, _A / det);
  return 0;
}
