#pragma once
#include "engines/QORMathApproxFunction.h"

class QORCurve;

/// The curve as the approximation engine sees it: points and derivatives in space.
class QORApproxCurveFunc final : public QORMathApproxFunctionX {
 public:
  explicit QORApproxCurveFunc(QORCurve* iCurve) noexcept : _Curve(iCurve) {}
  /// The point (order 0), first or second derivative at each parameter, 3 doubles each.
  /// @return 0; 1 without parameters or curve, for a parameter outside iInterval (bounds
  /// inside; nothing written) or an order other than 0, 1 or 2.
  int Eval(const double* iInterval, int iNbParams, const double* iParams, int iOrder,
           double* oValues) override;
  int GetDimension() override { return 3; }
  bool IsDimensionValid(int iDimension) override { return iDimension == 3; }

 private:
  QORCurve* _Curve;
};
