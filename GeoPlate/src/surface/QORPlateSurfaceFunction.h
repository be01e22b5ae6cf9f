#pragma once
#include "QORMorvaneExport.h"
#include "math/QORMathFunctionXY.h"

class QORMathPlateFunction;
class QORSurface;

/// One coordinate (1 x, 2 y, 3 z) of a plate surface as a function of (x, y) = (u, v): the
/// coordinate of the initial surface plus the same component of the displacement, with
/// every derivative to order 3. It holds the surface (a reference and its lent coordinate
/// functions) and a reference to the plate function for its whole life, so it may outlive
/// the plate surface that made it.
class QOR_MORVANE_API QORPlateSurfaceFunction final : public QORMathFunctionXY {
 public:
  QORPlateSurfaceFunction(QORSurface* iSurfInit, const QORMathPlateFunction* iPlateFunc,
                          int iCoordinate);
  ~QORPlateSurfaceFunction() override;
  QORPlateSurfaceFunction(const QORPlateSurfaceFunction&) = delete;
  QORPlateSurfaceFunction& operator=(const QORPlateSurfaceFunction&) = delete;

  const char* IsA() const override { return "QORPlateSurfaceFunction"; }
  int IsAKindOf(const char*) const override { return 0; }
  int IsOption(int) const override { return 0; }

  /// ∂x^iI ∂y^iJ of the coordinate at (x, y), iI and iJ from 0 to 3 with iI + iJ ≤ 3: what
  /// every evaluator below gives for its orders.
  double EvalDerivative(double iX, double iY, int iI, int iJ) const;

  double Eval(const double& iX, const double& iY) const override {
    return EvalDerivative(iX, iY, 0, 0);
  }
  double EvalFirstDerivX(const double& iX, const double& iY) const override {
    return EvalDerivative(iX, iY, 1, 0);
  }
  double EvalFirstDerivY(const double& iX, const double& iY) const override {
    return EvalDerivative(iX, iY, 0, 1);
  }
  double EvalSecondDerivX2(const double& iX, const double& iY) const override {
    return EvalDerivative(iX, iY, 2, 0);
  }
  double EvalSecondDerivXY(const double& iX, const double& iY) const override {
    return EvalDerivative(iX, iY, 1, 1);
  }
  double EvalSecondDerivY2(const double& iX, const double& iY) const override {
    return EvalDerivative(iX, iY, 0, 2);
  }
  double EvalThirdDerivX3(const double& iX, const double& iY) const override {
    return EvalDerivative(iX, iY, 3, 0);
  }
  double EvalThirdDerivX2Y(const double& iX, const double& iY) const override {
    return EvalDerivative(iX, iY, 2, 1);
  }
  double EvalThirdDerivXY2(const double& iX, const double& iY) const override {
    return EvalDerivative(iX, iY, 1, 2);
  }
  double EvalThirdDerivY3(const double& iX, const double& iY) const override {
    return EvalDerivative(iX, iY, 0, 3);
  }

  /// A new function on the same surface, plate function and coordinate.
  QORMathFunctionXY* Duplicate() const override;

 private:
  const QORMathPlateFunction* _PlateFunc = nullptr;
  const QORMathFunctionXY* _SurfInitFX = nullptr;
  const QORMathFunctionXY* _SurfInitFY = nullptr;
  const QORMathFunctionXY* _SurfInitFZ = nullptr;
  QORSurface* _SurfInit = nullptr;
  int _Coordinate = 1;
};
