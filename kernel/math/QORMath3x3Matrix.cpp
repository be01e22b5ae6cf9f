#include "math/QORMath3x3Matrix.h"

#include <algorithm>
#include <cmath>

#include "math/QORMathConstants.h"
#include "math/QORMathSymmetricEigen.h"
#include "system/QORHYXOutput.h"

namespace {

constexpr double kSymmetry = 1e-12;  // |m_ij − m_ji| relative to the largest entry
constexpr double kJacobiPrecision = 1e-15;
constexpr double kRepeatedRoot = 1e-12;   // discriminant of the normalised cubic read as 0
constexpr double kSingularPivot = 1e-14;  // relative to the largest entry

// The real roots of λ³ + b λ² + c λ + d, increasing, with their multiplicities written
// out (a double root appears twice). Coefficients of order 1: the caller normalises.
int RealCubicRoots(double b, double c, double d, double oRoots[3]) {
  // λ = t − b/3 gives t³ + p t + q.
  const double p = c - b * b / 3.0;
  const double q = 2.0 * b * b * b / 27.0 - b * c / 3.0 + d;
  const double shift = -b / 3.0;
  const double disc = q * q / 4.0 + p * p * p / 27.0;  // < 0: three distinct real roots
  int count = 0;
  if (disc <= kRepeatedRoot) {
    if (p >= 0.0) {  // p = q = 0 up to rounding: a triple root
      oRoots[0] = oRoots[1] = oRoots[2] = shift;
      count = 3;
    } else {
      const double r = 2.0 * std::sqrt(-p / 3.0);
      const double arg = std::clamp(3.0 * q / (p * r), -1.0, 1.0);
      const double phi = std::acos(arg) / 3.0;
      for (int k = 0; k < 3; ++k) oRoots[k] = shift + r * std::cos(phi - 2.0 * QORPI * k / 3.0);
      count = 3;
    }
  } else {
    const double s = std::sqrt(disc);
    oRoots[0] = shift + std::cbrt(-q / 2.0 + s) + std::cbrt(-q / 2.0 - s);
    count = 1;
  }
  // Newton steps polish each root on the original polynomial.
  for (int k = 0; k < count; ++k) {
    double x = oRoots[k];
    for (int it = 0; it < 3; ++it) {
      const double f = ((x + b) * x + c) * x + d, df = (3.0 * x + 2.0 * b) * x + c;
      if (df == 0.0) break;
      x -= f / df;
    }
    if (std::isfinite(x)) oRoots[k] = x;
  }
  std::sort(oRoots, oRoots + count);
  return count;
}

// A unit vector of the kernel of the (singular) matrix a: the largest cross product of two
// of its rows, or, when the rows are parallel, a vector orthogonal to the largest row.
QORMathVector KernelVector(const double* a) {
  const QORMathVector r[3] = {{a[0], a[1], a[2]}, {a[3], a[4], a[5]}, {a[6], a[7], a[8]}};
  QORMathVector best;
  for (int i = 0; i < 3; ++i) {
    const QORMathVector x = r[i].Cross(r[(i + 1) % 3]);
    if (x.SquareNorm() > best.SquareNorm()) best = x;
  }
  double rowScale = 0.0;
  for (const auto& row : r) rowScale = std::max(rowScale, row.SquareNorm());
  if (best.SquareNorm() > 1e-20 * rowScale * rowScale) {
    best.Normalize();
    return best;
  }
  const QORMathVector* big = &r[0];
  for (const auto& row : r)
    if (row.SquareNorm() > big->SquareNorm()) big = &row;
  if (big->SquareNorm() == 0.0) return {1.0, 0.0, 0.0};
  const QORMathVector axis = std::fabs(big->GetX()) < std::fabs(big->GetY())
                                 ? QORMathVector{1.0, 0.0, 0.0}
                                 : QORMathVector{0.0, 1.0, 0.0};
  QORMathVector x = big->Cross(axis);
  x.Normalize();
  return x;
}

}  // namespace

QORMath3x3Matrix::QORMath3x3Matrix(const double iValues[9]) noexcept {
  std::copy(iValues, iValues + 9, _M);
}

double QORMath3x3Matrix::GetDeterminant() const noexcept {
  const double* m = _M;
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
         m[2] * (m[3] * m[7] - m[4] * m[6]);
}

QORMathVector QORMath3x3Matrix::operator*(const QORMathVector& v) const noexcept {
  return {_M[0] * v.GetX() + _M[1] * v.GetY() + _M[2] * v.GetZ(),
          _M[3] * v.GetX() + _M[4] * v.GetY() + _M[5] * v.GetZ(),
          _M[6] * v.GetX() + _M[7] * v.GetY() + _M[8] * v.GetZ()};
}

int QORMath3x3Matrix::EigenVectors(double oValues[3], QORMathVector oVectors[3]) const {
  double scale = 0.0;
  for (double v : _M) {
    if (!std::isfinite(v)) return 0;
    scale = std::max(scale, std::fabs(v));
  }
  if (scale == 0.0) {
    for (int k = 0; k < 3; ++k) oValues[k] = 0.0, oVectors[k] = QORMathVector();
    oVectors[0].SetX(1.0), oVectors[1].SetY(1.0), oVectors[2].SetZ(1.0);
    return 3;
  }
  const double* m = _M;
  const bool symmetric = std::fabs(m[1] - m[3]) <= kSymmetry * scale &&
                         std::fabs(m[2] - m[6]) <= kSymmetry * scale &&
                         std::fabs(m[5] - m[7]) <= kSymmetry * scale;
  if (symmetric) {
    double a[9];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) a[3 * r + c] = 0.5 * (m[3 * r + c] + m[3 * c + r]);
    double vectors[9];
    qormath::SymmetricEigen(3, a, kJacobiPrecision, oValues, vectors);
    for (int k = 0; k < 3; ++k) oVectors[k] = {vectors[k], vectors[3 + k], vectors[6 + k]};
    return 3;
  }
  // The characteristic polynomial of M / s: λ³ − tr λ² + (Σ principal minors) λ − det.
  double n[9];
  for (int i = 0; i < 9; ++i) n[i] = m[i] / scale;
  const double trace = n[0] + n[4] + n[8];
  const double minors =
      (n[0] * n[4] - n[1] * n[3]) + (n[0] * n[8] - n[2] * n[6]) + (n[4] * n[8] - n[5] * n[7]);
  const double det = QORMath3x3Matrix(n).GetDeterminant();
  double roots[3];
  const int count = RealCubicRoots(-trace, minors, -det, roots);
  for (int k = 0; k < count; ++k) {
    double shifted[9];
    std::copy(n, n + 9, shifted);
    for (int i = 0; i < 3; ++i) shifted[4 * i] -= roots[k];
    oValues[k] = roots[k] * scale;
    oVectors[k] = KernelVector(shifted);
  }
  return count;
}

void QORMath3x3Matrix::Dump(QORHYXOutput& ioOutput) const {
  for (int r = 0; r < 3; ++r)
    ioOutput << _M[3 * r] << " " << _M[3 * r + 1] << " " << _M[3 * r + 2] << QORendl;
}

int QORMath3x3Matrix::SolveSymmetric(const double iPacked[6], const double iRhs[3],
                                     double oX[3]) noexcept {
  // Packed lower triangle: (0,0) (1,0) (1,1) (2,0) (2,1) (2,2).
  double a[3][4] = {{iPacked[0], iPacked[1], iPacked[3], iRhs[0]},
                    {iPacked[1], iPacked[2], iPacked[4], iRhs[1]},
                    {iPacked[3], iPacked[4], iPacked[5], iRhs[2]}};
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(iPacked[i]));
  for (int k = 0; k < 3; ++k) {
    int pivot = k;
    for (int r = k + 1; r < 3; ++r)
      if (std::fabs(a[r][k]) > std::fabs(a[pivot][k])) pivot = r;
    if (!(std::fabs(a[pivot][k]) > kSingularPivot * scale) || !std::isfinite(a[pivot][k])) return 1;
    if (pivot != k) std::swap(a[k], a[pivot]);
    for (int r = k + 1; r < 3; ++r) {
      const double f = a[r][k] / a[k][k];
      for (int c = k; c < 4; ++c) a[r][c] -= f * a[k][c];
    }
  }
  double x[3];
  for (int r = 2; r >= 0; --r) {
    double sum = a[r][3];
    for (int c = r + 1; c < 3; ++c) sum -= a[r][c] * x[c];
    x[r] = sum / a[r][r];
  }
  std::copy(x, x + 3, oX);
  return 0;
}
