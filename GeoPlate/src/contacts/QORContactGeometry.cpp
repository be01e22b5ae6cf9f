/*
 * Wraps curves and surfaces so that a contact can evaluate them through coordinate functions. Take
 * shares the object, locks it and then borrows its functions; the evaluations go through those
 * borrowed pointers, and the destructors undo the steps before the shared reference goes. Eval
 * needs a Take that has supplied functions, since it does not test for them.
 */
#include "QORContactGeometry.h"

#include "math/QORMathPoint.h"

namespace {
// Step of the difference that gives third derivatives of u(t), v(t); no contact asks them.
constexpr double kThirdDerivativeStep = 1e-4;
}  // namespace

double QORPCurveParamFunction::Get(double iT, int iOrder) const {
  QORMathPoint2D uv;
  QORMathVector2D first, second;
  _Curve.EvalUVAt(iT, iOrder, uv, iOrder >= 1 ? &first : nullptr, iOrder >= 2 ? &second : nullptr);
  if (iOrder == 0) return uv[_Coordinate];
  return iOrder == 1 ? first[_Coordinate] : second[_Coordinate];
}

double QORPCurveParamFunction::EvalThirdDeriv(const double& iX) const {
  const double h = kThirdDerivativeStep;
  // The divisor 2h is the distance between the two samples, so the curve is also evaluated 1e-4 on
  // either side of iX.
  return (Get(iX + h, 2) - Get(iX - h, 2)) / (2.0 * h);
}

void QORPCurveParamFunction::EvalUpTo(const double& iX, int iMaxOrder, double* oValues) const {
  QORMathPoint2D uv;
  QORMathVector2D first, second;
  // The curve is asked for at most the second derivative; order 3 is added below by differences.
  // oValues needs room for iMaxOrder + 1 numbers.
  const int order = iMaxOrder < 2 ? iMaxOrder : 2;
  _Curve.EvalUVAt(iX, order, uv, &first, &second);
  oValues[0] = uv[_Coordinate];
  if (iMaxOrder >= 1) oValues[1] = first[_Coordinate];
  if (iMaxOrder >= 2) oValues[2] = second[_Coordinate];
  if (iMaxOrder >= 3) oValues[3] = EvalThirdDeriv(iX);
}

void QORLockedCurve::Take(QORCurve* iCurve) {
  // A second call is ignored, which keeps locks and unlocks paired one to one.
  if (!iCurve || _Curve) return;
  _Curve = QORHolder<QORCurve>::Share(iCurve);
  iCurve->Lock();
  iCurve->GetCoordinateFunctions(_X, _Y, _Z);
  // The type test guards the static cast; for other curves U() and V() stay null.
  if (iCurve->IsAKindOf("QORPCurve")) {
    _PCurve = static_cast<QORPCurve*>(iCurve);
    _U = std::make_unique<QORPCurveParamFunction>(*_PCurve, 0);
    _V = std::make_unique<QORPCurveParamFunction>(*_PCurve, 1);
  }
}

QORLockedCurve::~QORLockedCurve() {
  // The count is checked first, so a lock already released elsewhere is not released twice.
  if (_Curve && _Curve->GetLockCount() > 0) _Curve->Unlock();
}

void QORLockedCurve::Eval(double iT, int iOrder, double oValues[3][3]) const {
  for (int c = 0; c < 3; ++c) {
    double values[4] = {};
    X(c)->EvalUpTo(iT, iOrder, values);
    for (int k = 0; k <= iOrder; ++k) oValues[k][c] = values[k];
  }
}

void QORLockedSurface::Take(QORSurface* iSurface) {
  if (!iSurface || _Surface) return;
  _Surface = QORHolder<QORSurface>::Share(iSurface);
  iSurface->Lock();
  iSurface->TakeCoordinateFunctions(_F[0], _F[1], _F[2]);
}

QORLockedSurface::~QORLockedSurface() {
  if (!_Surface) return;
  // The functions go back while the surface is still locked and held.
  _Surface->GiveBackCoordinateFunctions();
  if (_Surface->GetLockCount() > 0) _Surface->Unlock();
}

void QORLockedSurface::Eval(double iU, double iV, int iOrder, QORSupportJet& oJet) const {
  for (int c = 0; c < 3; ++c) {
    double values[6] = {};
    _F[c]->Eval(iU, iV, iOrder, values);
    oJet.S[c] = values[0];
    // The slots follow the surface order: value, u, v, uu, uv, vv.
    if (iOrder >= 1) oJet.Su[c] = values[1], oJet.Sv[c] = values[2];
    if (iOrder >= 2) oJet.Suu[c] = values[3], oJet.Suv[c] = values[4], oJet.Svv[c] = values[5];
  }
}
