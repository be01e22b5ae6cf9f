/*
 * Hands the approximation engine the points or derivatives of one curve, written as x, y, z
 * triples into an array of the caller.
 */
#include "GeoApprox/src/QORApproxCurveFunc.h"

#include "geometry/QORCurve.h"

int QORApproxCurveFunc::Eval(const double* iInterval, int iNbParams, const double* iParams,
                             int iOrder, double* oValues) {
  if (iParams == nullptr || _Curve == nullptr || oValues == nullptr) return 1;
  if (iOrder < 0 || iOrder > 2) return 1;
  // Checking every parameter before evaluating one keeps a refusal from leaving oValues half
  // filled.
  for (int i = 0; i < iNbParams; ++i)
    if (iParams[i] < iInterval[0] || iParams[i] > iInterval[1]) return 1;
  for (int i = 0; i < iNbParams; ++i) {
    QORMathPoint point;
    QORMathVector first, second;
    const QORCrvParam t = _Curve->GetParam(iParams[i]);
    _Curve->EvalAt(t.GetParam(), iOrder, point, &first, &second);
    const QORMathPoint value = iOrder == 0   ? point
                               : iOrder == 1 ? QORMathPoint(first)
                                             : QORMathPoint(second);
    // For i = 2 the triple goes to oValues[6] through oValues[8], so oValues needs room for 3 *
    // iNbParams doubles.
    oValues[3 * i] = value.GetX();
    oValues[3 * i + 1] = value.GetY();
    oValues[3 * i + 2] = value.GetZ();
  }
  return 0;
}
