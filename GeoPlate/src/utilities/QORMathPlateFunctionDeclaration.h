#pragma once
// The displacement of the analytic plate as the conversions read it: its partial
// derivatives at a point. The function itself is built elsewhere.
#include "math/QORMathPoint.h"

class QORMathPlateFunction {
 public:
  virtual ~QORMathPlateFunction() = default;
  /// The partial derivative of orders iI in u and iJ in v at (u, v).
  virtual QORMathVector EvalDerivative(double iU, double iV, int iI, int iJ) const = 0;
};
