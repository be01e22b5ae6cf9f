#pragma once
// The coordinate functions of curves and surfaces: x, y or z of the geometry as a
// function of its own parameters, evaluated through it (so beyond its limits too).

#include "math/QORMathFunctionX.h"
#include "math/QORMathFunctionXY.h"

class QORCurve;
class QORSurface;

/// Coordinate iCoordinate (0, 1, 2) of a curve, borrowed from it. The third derivative
/// is a central difference of the second.
class QOR_KERNEL_API QORCurveCoordinateFunction final : public QORMathFunctionX {
 public:
  QORCurveCoordinateFunction(const QORCurve& iCurve, int iCoordinate) noexcept
      : _Curve(iCurve), _Coordinate(iCoordinate) {}
  double Eval(const double& iX) const override;
  double EvalFirstDeriv(const double& iX) const override;
  double EvalSecondDeriv(const double& iX) const override;
  double EvalThirdDeriv(const double& iX) const override;
  void EvalUpTo(const double& iX, int iMaxOrder, double* oValues) const override;

 private:
  const QORCurve& _Curve;
  int _Coordinate;
};

/// Coordinate iCoordinate (0, 1, 2) of a surface, borrowed from it.
class QOR_KERNEL_API QORSurfaceCoordinateFunction final : public QORMathFunctionXY {
 public:
  QORSurfaceCoordinateFunction(const QORSurface& iSurface, int iCoordinate) noexcept
      : _Surface(iSurface), _Coordinate(iCoordinate) {}
  double Eval(const double& iX, const double& iY) const override;
  double EvalFirstDerivX(const double& iX, const double& iY) const override;
  double EvalFirstDerivY(const double& iX, const double& iY) const override;
  double EvalSecondDerivX2(const double& iX, const double& iY) const override;
  double EvalSecondDerivXY(const double& iX, const double& iY) const override;
  double EvalSecondDerivY2(const double& iX, const double& iY) const override;
  double EvalThirdDerivX3(const double& iX, const double& iY) const override;
  double EvalThirdDerivX2Y(const double& iX, const double& iY) const override;
  double EvalThirdDerivXY2(const double& iX, const double& iY) const override;
  double EvalThirdDerivY3(const double& iX, const double& iY) const override;
  void Eval(const double& iX, const double& iY, int iOption, double* oValues) const override;
  /// A new function on the same surface, still borrowed from it.
  QORMathFunctionXY* Duplicate() const override {
    return new QORSurfaceCoordinateFunction(_Surface, _Coordinate);
  }
  const char* IsA() const override { return "QORSurfaceCoordinateFunction"; }

 private:
  double Get(double u, double v, int iSlot) const;
  const QORSurface& _Surface;
  int _Coordinate;
};
