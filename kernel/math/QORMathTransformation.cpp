#include "math/QORMathTransformation.h"

#include <algorithm>
#include <cmath>

namespace {

// Multiplies two row-major 3 × 3 matrices: oC = iA iB.
void Product(const double* iA, const double* iB, double* oC) noexcept {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      oC[3 * r + c] = iA[3 * r] * iB[c] + iA[3 * r + 1] * iB[3 + c] + iA[3 * r + 2] * iB[6 + c];
}

double Determinant(const double* m) noexcept {
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
         m[2] * (m[3] * m[7] - m[4] * m[6]);
}

constexpr double kRotationTolerance = 1e-9;  // max |MᵀM − I| entry, and |det M − 1|

}  // namespace

QORMathTransformation::QORMathTransformation(const QORMathVector& iTranslation) noexcept
    : _T(iTranslation) {}

QORMathTransformation::QORMathTransformation(const double iMatrix[9],
                                             const QORMathVector& iTranslation) noexcept
    : _T(iTranslation) {
  SetMatrix(iMatrix);
}

void QORMathTransformation::SetMatrix(const double iMatrix[9]) noexcept {
  std::copy(iMatrix, iMatrix + 9, _M);
}

void QORMathTransformation::GetMatrix(double oMatrix[9]) const noexcept {
  std::copy(_M, _M + 9, oMatrix);
}

// R = Rz(a) Ry(b) Rx(c):
//   [ca cb, ca sb sc − sa cc, ca sb cc + sa sc]
//   [sa cb, sa sb sc + ca cc, sa sb cc − ca sc]
//   [−sb,   cb sc,            cb cc           ]
QORMathTransformation QORMathTransformation::FromEulerAngles(double iAngle1, double iAngle2,
                                                             double iAngle3,
                                                             const QORMathPoint& iCentre) noexcept {
  const double ca = std::cos(iAngle1), sa = std::sin(iAngle1);
  const double cb = std::cos(iAngle2), sb = std::sin(iAngle2);
  const double cc = std::cos(iAngle3), sc = std::sin(iAngle3);
  const double m[9] = {ca * cb,
                       ca * sb * sc - sa * cc,
                       ca * sb * cc + sa * sc,
                       sa * cb,
                       sa * sb * sc + ca * cc,
                       sa * sb * cc - ca * sc,
                       -sb,
                       cb * sc,
                       cb * cc};
  QORMathTransformation result(m, {});
  // A rotation about iCentre: x ↦ R (x − c) + c, so t = c − R c.
  const QORMathVector c(iCentre);
  result._T = c - result * c;
  return result;
}

int QORMathTransformation::GetEulerAngles(double& oAngle1, double& oAngle2,
                                          double& oAngle3) const noexcept {
  const double* m = _M;
  const double sb = std::clamp(-m[6], -1.0, 1.0);
  oAngle2 = std::asin(sb);
  const double cb = std::hypot(m[0], m[3]);
  constexpr double kGimbal = 1e-12;  // cos b below this: only a − c (or a + c) is defined
  if (cb > kGimbal) {
    oAngle1 = std::atan2(m[3], m[0]);
    oAngle3 = std::atan2(m[7], m[8]);
  } else {
    // b = ±π/2: R depends on a ∓ c only, with m01 = −sin(a ∓ c), m11 = cos(a ∓ c); take c = 0.
    oAngle3 = 0.0;
    oAngle1 = std::atan2(-m[1], m[4]);
  }
  double mtm[9];
  const double mt[9] = {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]};
  Product(mt, m, mtm);
  double worst = std::fabs(Determinant(m) - 1.0);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::fabs(mtm[3 * r + c] - (r == c)));
  return worst <= kRotationTolerance ? 0 : 1;
}

bool QORMathTransformation::IsIdentity() const noexcept {
  for (int i = 0; i < 9; ++i)
    if (_M[i] != (i % 4 == 0 ? 1.0 : 0.0)) return false;
  return _T.SquareNorm() == 0.0;
}

QORMathVector QORMathTransformation::operator*(const QORMathVector& v) const noexcept {
  return {_M[0] * v.GetX() + _M[1] * v.GetY() + _M[2] * v.GetZ(),
          _M[3] * v.GetX() + _M[4] * v.GetY() + _M[5] * v.GetZ(),
          _M[6] * v.GetX() + _M[7] * v.GetY() + _M[8] * v.GetZ()};
}

QORMathPoint QORMathTransformation::operator*(const QORMathPoint& p) const noexcept {
  return QORMathPoint((*this) * QORMathVector(p) + _T);
}

QORMathTransformation QORMathTransformation::operator*(
    const QORMathTransformation& iOther) const noexcept {
  QORMathTransformation result;
  Product(_M, iOther._M, result._M);
  result._T = (*this) * iOther._T + _T;
  return result;
}

// (M, t)⁻¹ = (M⁻¹, −M⁻¹ t), M⁻¹ from the adjugate.
int QORMathTransformation::GetInverse(QORMathTransformation& oInverse) const noexcept {
  const double* m = _M;
  const double det = Determinant(m);
  double scale = 0.0;
  for (double v : _M) scale = std::max(scale, std::fabs(v));
  constexpr double kSingular = 1e-14;  // relative to the cube of the largest entry
  if (!(std::fabs(det) > kSingular * scale * scale * scale) || !std::isfinite(det)) return 1;
  const double adj[9] = {
      m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
      m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
      m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
  QORMathTransformation inverse;
  for (int i = 0; i < 9; ++i) inverse._M[i] = adj[i] / det;
  inverse._T = -(inverse * _T);
  oInverse = inverse;
  return 0;
}
