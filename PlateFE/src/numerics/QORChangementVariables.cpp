/*
 * Moves points, constraints, curves and surfaces between user and solver parameters by applying
 * the stored scales and, when asked, swapping the two directions. The way out scales first and
 * swaps afterwards; the way back undoes the swap before dividing, so each value meets the scale of
 * its own user direction. Derivative orders are swapped along with the points, and
 * DerivativeFactor supplies the matching chain-rule factor.
 */
#include "PlateFE/src/numerics/QORChangementVariables.h"

#include <memory>
#include <utility>

#include "PlateFE/src/numerics/QORFEAssert.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORTolerance.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORMathNurbsMultiForm.h"
#include "system/QORHYXOutput.h"
#include "system/QORSourcePath.h"

QORChangementVariables::QORChangementVariables(double iLu, double iLv, int iExchange)
    : _Lu(iLu), _Lv(iLv), _Exchange(iExchange >= 1) {}

QORChangementVariables::QORChangementVariables(double iLu) : _Lu(iLu) {}

double QORChangementVariables::DerivativeFactor(int i, int j) const {
  // With Lu = 2, Lv = 4 and the exchange on, orders (1, 0) become (0, 1) and the factor is 1 / 4.
  if (_Exchange) std::swap(i, j);
  double product = 1.0;
  for (int k = 0; k < i; ++k) product *= _Lu;
  for (int k = 0; k < j; ++k) product *= _Lv;
  return 1.0 / product;
}

double QORChangementVariables::ScaleDerivative(int i, int j, double x) const {
  return i == 0 && j == 0 ? x : x * DerivativeFactor(i, j);
}

double QORChangementVariables::ScaleDerivative1D(int i, double x) const {
  return i == 0 ? x : x * DerivativeFactor(i, 0);
}

void QORChangementVariables::ExchangeOrders(int i, int j, int& oI, int& oJ) const {
  oI = _Exchange ? j : i;
  oJ = _Exchange ? i : j;
}

const QORMathPlatePinpointConstraint* QORChangementVariables::ConvertPPC(
    const QORMathPlatePinpointConstraint* iPPC) {
  QOR_REQUIRE_AS(nullptr != iPPC, "NULL != iPPC");
  QORMathPoint2D uv = iPPC->GetUV();
  ScalePoint2D(uv);
  int orderU = 0, orderV = 0;
  // The orders go through the same exchange as the point, so each order still refers to the
  // direction of its own coordinate.
  ExchangeOrders(iPPC->GetOrderU(), iPPC->GetOrderV(), orderU, orderV);
  _Converted = QORMathPlatePinpointConstraint(uv, iPPC->GetTarget(), orderU, orderV);
  return &_Converted;
}

QORMathPlateCurvPinpointConstraint QORChangementVariables::ConvertCurvPPC1D(
    const QORMathPlateCurvPinpointConstraint& iPPC) const {
  QORMathPlateCurvPinpointConstraint converted = iPPC;
  converted.SetParameter(iPPC.GetParameter() * _Lu);
  return converted;
}

int QORChangementVariables::ScaleParameter(double& t) const {
  t *= _Lu;
  return 0;
}

void QORChangementVariables::ScalePoint2D(QORMathPoint2D& ioP) const {
  // With Lu = 2 and Lv = 4, the point (3, 5) becomes (6, 20), or (20, 6) under exchange.
  const double u = ioP.GetX() * _Lu, v = ioP.GetY() * _Lv;
  if (_Exchange)
    ioP.SetCoord(v, u);
  else
    ioP.SetCoord(u, v);
}

int QORChangementVariables::RetourPoint2D(QORMathPoint2D& ioP) const {
  // Tested before anything is written. The Lv of -1 that a curve gets passes this test.
  if (_Lu == 0.0 || _Lv == 0.0) {
    QORHYXOutput::GetOut()
        << "QORChangementVariables::RetourPoint2D  tentative de division par zero" << QORendl;
    return 1;
  }
  const double a = ioP.GetX(), b = ioP.GetY();
  // Under exchange the first coordinate is the user's V: (20, 6) with scales 2 and 4 gives (6 / 2,
  // 20 / 4) = (3, 5).
  if (_Exchange)
    ioP.SetCoord(b / _Lu, a / _Lv);
  else
    ioP.SetCoord(a / _Lu, b / _Lv);
  return 0;
}

namespace {

QORKnotVector Scaled(const QORKnotVector& iKnots, double iFactor) {
  return QORKnotVector(iKnots, iFactor, 0.0, QORGetDefaultTolerance()->GetParametricEpsilon());
}

}  // namespace

QORMathNurbsMultiForm* QORChangementVariables::ScaleCurve(const QORMathNurbsMultiForm* iCurve,
                                                          double iFactor) const {
  if (!iCurve || iCurve->GetNumberOfForms() != 1) return nullptr;
  auto copy = std::make_unique<QORMathNurbsMultiForm>(*iCurve);
  // Only the knots change; the control points are passed on as they are, so the curve keeps its
  // shape and its parameter is stretched.
  copy->Set(Scaled(*iCurve->GetKnotVector(), iFactor), iCurve->GetDimension(), 1,
            iCurve->GetControlPoints(), nullptr);
  return copy.release();
}

QORMathNurbsMultiForm* QORChangementVariables::ConvertCurve(
    const QORMathNurbsMultiForm* iCurve) const {
  return ScaleCurve(iCurve, _Lu);
}

QORMathNurbsMultiForm* QORChangementVariables::RetourCurve(
    const QORMathNurbsMultiForm* iCurve) const {
  // Lu must not be 0, since its inverse is formed before the curve is looked at.
  return ScaleCurve(iCurve, 1.0 / _Lu);
}

QORDmxNurbsBipar* QORChangementVariables::ConvertSurface(const QORMathNurbsBipar* iSurf) const {
  return TransformSurface(iSurf, _Lu, _Lv, false);
}

QORDmxNurbsBipar* QORChangementVariables::RetourSurface(const QORMathNurbsBipar* iSurf) const {
  return TransformSurface(iSurf, 1.0 / _Lu, 1.0 / _Lv, true);
}

// Going, the user knots are scaled and then exchanged; coming back, the solver's are
// exchanged first, so that each direction is scaled by its own length.
QORDmxNurbsBipar* QORChangementVariables::TransformSurface(const QORMathNurbsBipar* iSurf,
                                                           double iFactorU, double iFactorV,
                                                           bool iExchangeFirst) const {
  if (!iSurf) {
    staticErrorPtrNULL(QOR_HERE, 0);
    return nullptr;
  }
  // Held by a smart pointer until the end, so an exception during scaling does not leak the copy.
  auto copy = std::make_unique<QORDmxNurbsBipar>(*iSurf);
  if (_Exchange && iExchangeFirst) copy->ExchangeUV();
  *copy->GetKnotVectorU() = Scaled(*copy->GetKnotVectorU(), iFactorU);
  *copy->GetKnotVectorV() = Scaled(*copy->GetKnotVectorV(), iFactorV);
  // With scales 2 and 4, user knots U [0, 3] and V [0, 5] become [0, 6] and [0, 20], then swap
  // places. On the way back the early swap restores that order before 1/2 and 1/4 are applied.
  if (_Exchange && !iExchangeFirst) copy->ExchangeUV();
  return copy.release();
}
