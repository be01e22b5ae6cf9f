#pragma once
#include "math/QORMathPoint.h"

/// An affine transformation of space, x ↦ M x + t, M a 3×3 matrix (row-major) and t a
/// translation. It holds any motion, and any invertible or singular linear part.
///
/// Euler angles, in radians, follow one convention both ways: the rotation is
/// R = Rz(angle1) · Ry(angle2) · Rx(angle3), each factor a right-handed rotation about a
/// fixed axis, so that Rx acts first.
class QOR_KERNEL_API QORMathTransformation {
 public:
  /// The identity.
  QORMathTransformation() noexcept = default;
  /// The translation by iTranslation.
  explicit QORMathTransformation(const QORMathVector& iTranslation) noexcept;
  /// x ↦ iMatrix x + iTranslation, iMatrix row-major.
  QORMathTransformation(const double iMatrix[9], const QORMathVector& iTranslation) noexcept;

  /// The rotation of the three Euler angles (radians) about the fixed point iCentre.
  static QORMathTransformation FromEulerAngles(double iAngle1, double iAngle2, double iAngle3,
                                               const QORMathPoint& iCentre = {}) noexcept;
  /// The Euler angles (radians) of the linear part, angle2 in [−π/2, π/2] and the others
  /// in (−π, π]; at angle2 = ±π/2 angle3 is 0.
  /// @return 0; 1 when the linear part is not a rotation (within 1e-9), the angles then
  /// being those of its nearest reading and not to be trusted.
  int GetEulerAngles(double& oAngle1, double& oAngle2, double& oAngle3) const noexcept;

  /// The matrix, row-major.
  void GetMatrix(double oMatrix[9]) const noexcept;
  double GetMatrixCoef(int iRow, int iColumn) const noexcept { return _M[3 * iRow + iColumn]; }
  const QORMathVector& GetTranslation() const noexcept { return _T; }
  void SetMatrix(const double iMatrix[9]) noexcept;
  void SetTranslation(const QORMathVector& iTranslation) noexcept { _T = iTranslation; }

  bool IsIdentity() const noexcept;
  /// The image of a point (M p + t) and of a vector (M v).
  QORMathPoint operator*(const QORMathPoint& iPoint) const noexcept;
  QORMathVector operator*(const QORMathVector& iVector) const noexcept;
  /// The composition: (this * iOther)(x) = this(iOther(x)).
  QORMathTransformation operator*(const QORMathTransformation& iOther) const noexcept;

  /// The inverse transformation.
  /// @return 0; 1 when the linear part is singular (oInverse untouched).
  int GetInverse(QORMathTransformation& oInverse) const noexcept;

 private:
  double _M[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
  QORMathVector _T;
};

/// An affine transformation of a parameter plane, (u, v) ↦ M (u, v) + t.
class QOR_KERNEL_API QORMathTransformation2D {
 public:
  QORMathTransformation2D() noexcept = default;
  QORMathTransformation2D(const double iMatrix[4], const QORMathVector2D& iTranslation) noexcept
      : _M{iMatrix[0], iMatrix[1], iMatrix[2], iMatrix[3]}, _T(iTranslation) {}
  QORMathPoint2D operator*(const QORMathPoint2D& iPoint) const noexcept {
    return {_M[0] * iPoint.GetX() + _M[1] * iPoint.GetY() + _T.GetX(),
            _M[2] * iPoint.GetX() + _M[3] * iPoint.GetY() + _T.GetY()};
  }

 private:
  double _M[4] = {1.0, 0.0, 0.0, 1.0};
  QORMathVector2D _T;
};
