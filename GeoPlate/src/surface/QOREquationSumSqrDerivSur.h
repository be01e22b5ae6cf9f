#pragma once
#include "math/QORMathBasisFunctionXY.h"

class QORSurface;

/// The energy density of a surface's equation, as a function of (u, v): for order 3,
/// |Puuu|² + 3|Puuv|² + 3|Puvv|² + |Pvvv|² with P = (x, y, z), the binomial weights of the
/// third derivative in a direction; 0 for the orders 0 to 2, which are not computed.
///
/// The density holds a reference on its surface and a taking of its coordinate functions
/// for its whole life; a duplicate takes its own, so either may be destroyed first.
class QOREquationSumSqrDerivSur : public QORMathBasisFunctionXY {
 public:
  /// iSurface must not be null ("AssertionFailed:NULL!=_Surf"); iOrder is clamped to 0..3.
  QOREquationSumSqrDerivSur(const QORTolerance& iTolerance, QORSurface* iSurface, int iOrder);
  QOREquationSumSqrDerivSur(const QOREquationSumSqrDerivSur& iOther);
  QOREquationSumSqrDerivSur& operator=(const QOREquationSumSqrDerivSur&) = delete;
  ~QOREquationSumSqrDerivSur() override;

  const char* IsA() const override { return "QORMathBasisFunctionXYType"; }
  /// True for "QOREquationSumSqrDerivSur" and "QORMathFunctionXY" only.
  int IsAKindOf(const char* iClassName) const override;
  int IsOption(int) const override { return 0; }
  double Eval(const double& iU, const double& iV) const override;
  using QORMathBasisFunctionXY::Eval;
  QORMathFunctionXY* Duplicate() const override;

  int GetOrder() const noexcept { return _Order; }

 private:
  void TakeSurface();

  const QORMathFunctionXY* _X = nullptr;
  const QORMathFunctionXY* _Y = nullptr;
  const QORMathFunctionXY* _Z = nullptr;
  QORSurface* _Surf = nullptr;
  int _Order = 3;
};
