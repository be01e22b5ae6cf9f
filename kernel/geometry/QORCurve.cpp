/*
 * Holds what curves share: checked limits, the evaluation entry points and the coordinate
 * functions. The Eval methods all reduce to the virtual EvalAt, which a concrete curve supplies,
 * and differ only in the order they request and the results they keep. Limits go through the same
 * check at construction and on every change.
 */
#include "geometry/QORCurve.h"

#include <cmath>

#include "system/QORError.h"

namespace {
constexpr int kGeometryInputError = 0x30001;
}

// Equal ends are refused as well: limits from 2 to 2 fail the strict comparison.
void QORCheckCurveLimits(const QORCrvLimits& iLimits) {
  const double start = iLimits.GetStartParam().GetParam(), end = iLimits.GetEndParam().GetParam();
  if (iLimits.IsEmpty() || !std::isfinite(start) || !std::isfinite(end) || !(start < end))
    QORMathInputError(kGeometryInputError, "curve limits empty, reversed or not finite")
        .Throw(QOR_HERE);
}

void QORCheckFinite(const QORMathPoint& iPoint) {
  if (!std::isfinite(iPoint.GetX()) || !std::isfinite(iPoint.GetY()) ||
      !std::isfinite(iPoint.GetZ()))
    QORMathInputError(kGeometryInputError, "non-finite coordinate").Throw(QOR_HERE);
}

void QORCheckFinite(const QORMathVector& iVector) {
  QORCheckFinite(QORMathPoint(iVector));
}

QORCurve::QORCurve(const QORCrvLimits& iLimits) : _Limits(iLimits) {
  QORCheckCurveLimits(iLimits);
}

void QORCurve::SetLimits(const QORCrvLimits& iLimits) {
  // The check throws before the assignment, so a refused interval leaves the current limits in
  // place.
  QORCheckCurveLimits(iLimits);
  _Limits = iLimits;
}

void QORCurve::Eval(const QORCrvParam& iParam, QORCrvEvalCommand iCommand,
                    QORCrvEvalLocal& oLocal) const {
  // The reset keeps results of an earlier call from surviving in a reused oLocal.
  oLocal = QORCrvEvalLocal();
  EvalAt(iParam.GetParam(), QORCrvEvalOrder(iCommand), oLocal._Point, &oLocal._First,
         &oLocal._Second);
  // EvalAt fills the lower orders too, so the single-derivative commands clear them afterwards.
  // EvalSecondDerivative runs at order 2, then zeroes the point and the first derivative.
  if (iCommand == QORCrvEvalCommand::EvalFirstDerivative ||
      iCommand == QORCrvEvalCommand::EvalSecondDerivative)
    oLocal._Point = QORMathPoint();
  if (iCommand == QORCrvEvalCommand::EvalSecondDerivative) oLocal._First = QORMathVector();
}

QORMathPoint QORCurve::EvalPoint(double iT) const {
  QORMathPoint point;
  EvalAt(iT, 0, point, nullptr, nullptr);
  return point;
}

QORMathVector QORCurve::EvalFirstDeriv(double iT) const {
  QORMathPoint point;
  QORMathVector first;
  EvalAt(iT, 1, point, &first, nullptr);
  return first;
}

QORMathVector QORCurve::EvalSecondDeriv(double iT) const {
  QORMathPoint point;
  QORMathVector first, second;
  EvalAt(iT, 2, point, &first, &second);
  return second;
}

unsigned char QORCurve::IsAKindOf(const char* iClassName) const {
  static const char* const names[] = {"QORCurve", nullptr};
  return QORIsNameInChain(iClassName, names) ? 1 : QORGeoObject::IsAKindOf(iClassName);
}

bool QORCurve::HasType(std::uint32_t iType) const {
  return iType == static_cast<std::uint32_t>(QORGeoType::kCurve) || QORGeoObject::HasType(iType);
}

// The functions are created on the first call and kept, so later calls return the same pointers.
// They refer to this curve and must not be used after it is destroyed.
void QORCurve::GetCoordinateFunctions(const QORMathFunctionX*& oX, const QORMathFunctionX*& oY,
                                      const QORMathFunctionX*& oZ) const {
  for (int k = 0; k < 3; ++k)
    if (!_Functions[k]) _Functions[k] = std::make_unique<QORCurveCoordinateFunction>(*this, k);
  oX = _Functions[0].get(), oY = _Functions[1].get(), oZ = _Functions[2].get();
}
