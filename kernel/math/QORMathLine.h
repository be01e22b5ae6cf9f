#pragma once
#include "math/QORMathPoint.h"

/// The line through two points A and B; the parameter runs from 0 at A to 1 at B.
class QOR_KERNEL_API QORMathLine {
 public:
  QORMathLine(const QORMathPoint& iA, const QORMathPoint& iB) noexcept : _A(iA), _B(iB) {}

  const QORMathPoint& GetOrigin() const noexcept { return _A; }
  const QORMathPoint& GetEnd() const noexcept { return _B; }
  /// B − A: the derivative of the point with respect to the parameter.
  QORMathVector GetDirection() const noexcept { return _B - _A; }
  /// The length of AB: one unit of parameter in model lengths.
  double GetScale() const noexcept { return _A.DistanceTo(_B); }
  QORMathPoint EvalPoint(double iT) const noexcept { return _A + iT * (_B - _A); }

  /// Whether this line and iOther meet within iTolerance (a length), the parameter on
  /// iOther lying in [iOtherLow, iOtherHigh] and the one on this line in [iLow, iHigh]
  /// (each range widened by iTolerance measured along its line). The parameters are those
  /// of the closest points of the two lines; they are written only when the lines meet.
  /// Parallel lines, and a line whose two points are one, never meet.
  bool Intersect(const QORMathLine& iOther, double iOtherLow, double iOtherHigh, double iLow,
                 double iHigh, double iTolerance, double& oOtherParam,
                 double& oParam) const noexcept;

 private:
  QORMathPoint _A;
  QORMathPoint _B;
};
