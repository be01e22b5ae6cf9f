/*
 * Evaluates straight lines and circles, with derivatives on request, and answers class-name
 * queries by trying its own name before the base class. The constructors check the data once, so
 * the evaluators compute without tests.
 */
#include "geometry/QORLine.h"

#include <cmath>

#include "system/QORError.h"

QORLine::QORLine(const QORMathPoint& iA, const QORMathPoint& iB, const QORCrvLimits& iLimits)
    : QORCurve(iLimits), _A(iA), _B(iB) {
  QORCheckFinite(iA);
  QORCheckFinite(iB);
}

void QORLine::EvalAt(double iT, int iOrder, QORMathPoint& oPoint, QORMathVector* oFirst,
                     QORMathVector* oSecond) const {
  const QORMathVector ab = _B - _A;
  // (1 − t) A + t B is exact at both ends.
  oPoint =
      QORMathPoint((1.0 - iT) * _A.GetX() + iT * _B.GetX(), (1.0 - iT) * _A.GetY() + iT * _B.GetY(),
                   (1.0 - iT) * _A.GetZ() + iT * _B.GetZ());
  // The derivative is the whole vector AB, not a unit vector, as the parameter covers AB in one
  // unit.
  if (iOrder >= 1 && oFirst) *oFirst = ab;
  if (iOrder >= 2 && oSecond) *oSecond = QORMathVector();
}

unsigned char QORLine::IsAKindOf(const char* iClassName) const {
  static const char* const names[] = {"QORLine", nullptr};
  return QORIsNameInChain(iClassName, names) ? 1 : QORCurve::IsAKindOf(iClassName);
}

QORCircle::QORCircle(const QORMathPoint& iCentre, const QORMathVector& iNormal,
                     const QORMathVector& iFirst, double iRadius, const QORCrvLimits& iLimits)
    : QORCurve(iLimits), _Centre(iCentre), _Normal(iNormal), _Radius(iRadius) {
  QORCheckFinite(iCentre);
  QORCheckFinite(iNormal);
  QORCheckFinite(iFirst);
  constexpr int kCircleInputError = 0x30002;
  // The negated comparison refuses NaN as well as zero and negative radii.
  if (!(iRadius > 0.0) || !std::isfinite(iRadius))
    QORMathInputError(kCircleInputError, "circle radius not positive").Throw(QOR_HERE);
  if (_Normal.Normalize() == 0.0)
    QORMathInputError(kCircleInputError, "circle normal is null").Throw(QOR_HERE);
  // Takes off the part along the unit normal: with normal (0, 0, 1), (3, 0, 4) leaves (3, 0, 0),
  // then (1, 0, 0) once normalised.
  _X = iFirst - iFirst.Dot(_Normal) * _Normal;
  // The threshold is relative to the length of iFirst, so the test does not depend on its scale.
  if (_X.Normalize() <= 1e-12 * iFirst.Norm() || iFirst.SquareNorm() == 0.0)
    QORMathInputError(kCircleInputError, "circle first direction along its normal").Throw(QOR_HERE);
  _Y = _Normal.Cross(_X);
}

void QORCircle::EvalAt(double iT, int iOrder, QORMathPoint& oPoint, QORMathVector* oFirst,
                       QORMathVector* oSecond) const {
  // With arc length as parameter the first derivative is a unit vector and the second has length
  // 1/R: for radius 2 at iT = 0 they are Y and −X/2.
  const double angle = iT / _Radius, c = std::cos(angle), s = std::sin(angle);
  oPoint = _Centre + _Radius * (c * _X + s * _Y);
  if (iOrder >= 1 && oFirst) *oFirst = -s * _X + c * _Y;
  if (iOrder >= 2 && oSecond) *oSecond = (-c * _X - s * _Y) / _Radius;
}

unsigned char QORCircle::IsAKindOf(const char* iClassName) const {
  static const char* const names[] = {"QORCircle", nullptr};
  return QORIsNameInChain(iClassName, names) ? 1 : QORCurve::IsAKindOf(iClassName);
}
