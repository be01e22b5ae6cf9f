#pragma once
#include "geometry/QORCurve.h"

/// The straight line through A and B; the parameter runs from 0 at A to 1 at B, and
/// beyond on either side.
class QOR_KERNEL_API QORLine final : public QORCurve {
 public:
  /// @throws QORMathInputError on non-finite points or limits.
  QORLine(const QORMathPoint& iA, const QORMathPoint& iB, const QORCrvLimits& iLimits = {0.0, 1.0});
  const QORMathPoint& GetOrigin() const noexcept { return _A; }
  const QORMathPoint& GetEnd() const noexcept { return _B; }
  void EvalAt(double iT, int iOrder, QORMathPoint& oPoint, QORMathVector* oFirst,
              QORMathVector* oSecond) const override;
  const char* IsA() const override { return "QORLine"; }
  unsigned char IsAKindOf(const char* iClassName) const override;

 private:
  QORMathPoint _A, _B;
};

/// A circle of radius R about a centre, in the plane of its two orthonormal directions
/// (first, normal × first). The parameter is the arc length from the first direction:
/// C(s) = centre + R (cos(s/R) X + sin(s/R) Y).
class QOR_KERNEL_API QORCircle final : public QORCurve {
 public:
  /// The direction iFirst is made orthogonal to iNormal and unit.
  /// @throws QORMathInputError on a radius that is not positive, a null normal, a first
  /// direction along the normal, non-finite data or bad limits.
  QORCircle(const QORMathPoint& iCentre, const QORMathVector& iNormal, const QORMathVector& iFirst,
            double iRadius, const QORCrvLimits& iLimits);
  double GetRadius() const noexcept { return _Radius; }
  const QORMathPoint& GetCentre() const noexcept { return _Centre; }
  const QORMathVector& GetNormal() const noexcept { return _Normal; }
  void EvalAt(double iT, int iOrder, QORMathPoint& oPoint, QORMathVector* oFirst,
              QORMathVector* oSecond) const override;
  const char* IsA() const override { return "QORCircle"; }
  unsigned char IsAKindOf(const char* iClassName) const override;

 private:
  QORMathPoint _Centre;
  QORMathVector _Normal, _X, _Y;
  double _Radius;
};
