/*
 * Presents one coordinate of a curve, a surface or a parameter curve as a scalar function with
 * derivatives up to the third order. Each call evaluates the geometry afresh and picks out one
 * component; nothing is cached. The curve and surface functions only refer to their geometry,
 * which must therefore outlive them. Surfaces deliver their third derivatives themselves, while
 * both curve kinds obtain theirs by differencing second derivatives.
 */
#include "geometry/QORGeoCoordinateFunctions.h"

#include <algorithm>
#include <cmath>

#include "geometry/QORCurve.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORSurface.h"

namespace {

// The step of the third derivative's difference, relative to the parameter's size.
constexpr double kThirdDerivativeStep = 1e-4;

// The derivative of a second derivative by a central difference, exact to O(h^2).
template <class SecondDerivative>
double ThirdDerivative(const SecondDerivative& iF, double iX) {
  // The step grows with the parameter so that it is not lost in rounding: at iX = 50, h is 0.005
  // and the samples lie at 49.995 and 50.005. Below a size of 1 it stays at 1e-4, so iX = 0 gives
  // no zero divisor.
  const double h = kThirdDerivativeStep * std::max(1.0, std::abs(iX));
  return (iF(iX + h) - iF(iX - h)) / (2.0 * h);
}

}  // namespace

double QORCurveCoordinateFunction::Eval(const double& iX) const {
  return _Curve.EvalPoint(iX)[_Coordinate];
}
double QORCurveCoordinateFunction::EvalFirstDeriv(const double& iX) const {
  return _Curve.EvalFirstDeriv(iX)[_Coordinate];
}
double QORCurveCoordinateFunction::EvalSecondDeriv(const double& iX) const {
  return _Curve.EvalSecondDeriv(iX)[_Coordinate];
}
double QORCurveCoordinateFunction::EvalThirdDeriv(const double& iX) const {
  return ThirdDerivative([this](double x) { return EvalSecondDeriv(x); }, iX);
}
void QORCurveCoordinateFunction::EvalUpTo(const double& iX, int iMaxOrder, double* oValues) const {
  QORMathPoint p;
  QORMathVector d1, d2;
  // The curve is asked for order 2 at most; a third derivative costs two further evaluations,
  // inside EvalThirdDeriv.
  _Curve.EvalAt(iX, std::min(iMaxOrder, 2), p, &d1, &d2);
  oValues[0] = p[_Coordinate];
  if (iMaxOrder >= 1) oValues[1] = d1[_Coordinate];
  if (iMaxOrder >= 2) oValues[2] = d2[_Coordinate];
  if (iMaxOrder >= 3) oValues[3] = EvalThirdDeriv(iX);
}

double QORSurfaceCoordinateFunction::Get(double u, double v, int iSlot) const {
  QORSurfaceFrame f;
  // Slots run through the position, then the derivatives by rising order, and no higher order than
  // needed is requested: slot 4 asks for order 2 and reads Suv.
  const int order = iSlot == 0 ? 0 : (iSlot <= 2 ? 1 : (iSlot <= 5 ? 2 : 3));
  _Surface.EvalFrame(u, v, order, f);
  // Entry 0 is null because the position is a point, not a vector; the return below takes it from
  // f.S and must not follow that pointer.
  const QORMathVector* const slots[10] = {nullptr, &f.Su,   &f.Sv,   &f.Suu,  &f.Suv,
                                          &f.Svv,  &f.Suuu, &f.Suuv, &f.Suvv, &f.Svvv};
  return iSlot == 0 ? f.S[_Coordinate] : (*slots[iSlot])[_Coordinate];
}

double QORSurfaceCoordinateFunction::Eval(const double& u, const double& v) const {
  return Get(u, v, 0);
}
double QORSurfaceCoordinateFunction::EvalFirstDerivX(const double& u, const double& v) const {
  return Get(u, v, 1);
}
double QORSurfaceCoordinateFunction::EvalFirstDerivY(const double& u, const double& v) const {
  return Get(u, v, 2);
}
double QORSurfaceCoordinateFunction::EvalSecondDerivX2(const double& u, const double& v) const {
  return Get(u, v, 3);
}
double QORSurfaceCoordinateFunction::EvalSecondDerivXY(const double& u, const double& v) const {
  return Get(u, v, 4);
}
double QORSurfaceCoordinateFunction::EvalSecondDerivY2(const double& u, const double& v) const {
  return Get(u, v, 5);
}
double QORSurfaceCoordinateFunction::EvalThirdDerivX3(const double& u, const double& v) const {
  return Get(u, v, 6);
}
double QORSurfaceCoordinateFunction::EvalThirdDerivX2Y(const double& u, const double& v) const {
  return Get(u, v, 7);
}
double QORSurfaceCoordinateFunction::EvalThirdDerivXY2(const double& u, const double& v) const {
  return Get(u, v, 8);
}
double QORSurfaceCoordinateFunction::EvalThirdDerivY3(const double& u, const double& v) const {
  return Get(u, v, 9);
}

void QORSurfaceCoordinateFunction::Eval(const double& u, const double& v, int iOption,
                                        double* oValues) const {
  QORSurfaceFrame f;
  _Surface.EvalFrame(u, v, iOption, f);
  const QORMathVector* const slots[9] = {&f.Su,   &f.Sv,   &f.Suu,  &f.Suv, &f.Svv,
                                         &f.Suuu, &f.Suuv, &f.Suvv, &f.Svvv};
  // The derivatives that follow the position: iOption 2 gives 5, so oValues needs room for 6
  // values, with Su in oValues[1] and Svv in oValues[5].
  const int count = iOption <= 0 ? 0 : (iOption == 1 ? 2 : (iOption == 2 ? 5 : 9));
  oValues[0] = f.S[_Coordinate];
  for (int k = 0; k < count; ++k) oValues[k + 1] = (*slots[k])[_Coordinate];
}

// _Coordinate indexes a 2D point here, so it must be 0 or 1.
double QORPCurveUVFunction::Get(double iT, int iOrder) const {
  QORMathPoint2D uv;
  QORMathVector2D d1, d2;
  _Curve.EvalUVAt(iT, iOrder, uv, &d1, &d2);
  return iOrder == 0 ? uv[_Coordinate] : (iOrder == 1 ? d1[_Coordinate] : d2[_Coordinate]);
}
double QORPCurveUVFunction::Eval(const double& iX) const {
  return Get(iX, 0);
}
double QORPCurveUVFunction::EvalFirstDeriv(const double& iX) const {
  return Get(iX, 1);
}
double QORPCurveUVFunction::EvalSecondDeriv(const double& iX) const {
  return Get(iX, 2);
}
double QORPCurveUVFunction::EvalThirdDeriv(const double& iX) const {
  return ThirdDerivative([this](double x) { return Get(x, 2); }, iX);
}
