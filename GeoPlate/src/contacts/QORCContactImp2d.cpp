/*
 * Evaluates a contact by composing a curve's u(t) and v(t) with the surface that carries the
 * curve. The point and the partial derivatives come from one jet of the support, taken at the
 * curve's point, while D0Derivative differentiates the composition exactly instead of using the
 * differences of the base. The sign of the order given at construction is stored apart from its
 * size, and the swap it asks for touches the partial derivatives but not the derivatives along the
 * curve. Evaluations check HasGeometry before they reach the curve or support functions.
 */
#include "QORCContactImp2d.h"

#include <cstring>

#include "geometry/QORGeoFactory.h"
#include "math/QORMathNormal.h"
#include "math/QORMathPoint.h"
#include "math/QORTolerance.h"
#include "system/QORStatus.h"

// An order of -2 is stored as _Order 2 with _Swapped set, so later comparisons work on the size
// alone. Without a curve the support is null as well, and without limits the range stays [0, 0].
QORCContactImp2d::QORCContactImp2d(QORPCurve* iPCurve, const QORCrvLimits* iLim, short iOrder,
                                   unsigned char iIsBound, double iTolG0, double iTolG1,
                                   double iTolG2)
    : _Curve(iPCurve),
      _Support(iPCurve ? iPCurve->GetSupport() : nullptr),
      _Tol{iTolG0, iTolG1, iTolG2},
      _Order(iOrder < 0 ? static_cast<short>(-iOrder) : iOrder),
      _Swapped(iOrder < 0 ? 1 : 0),
      _IsBound(iIsBound) {
  if (iLim) {
    _Start = iLim->GetStartParam().GetParam();
    _End = iLim->GetEndParam().GetParam();
  }
}

unsigned char QORCContactImp2d::IsAKindOf(const char* iClassName) const {
  return iClassName && !std::strcmp(iClassName, "QORCContactImp2d") ? 1 : 0;
}

int QORCContactImp2d::GetParamLimits(double* oStart, double* oEnd) {
  if (oStart) *oStart = _Start;
  if (oEnd) *oEnd = _End;
  return kSuccess;
}

int QORCContactImp2d::IsOrderAvailable(short iOrder, unsigned char* oAvailable) {
  if (oAvailable) *oAvailable = iOrder <= _Order ? 1 : 0;
  return kSuccess;
}

int QORCContactImp2d::GetIsBound(short, unsigned char* oIsBound) {
  if (oIsBound) *oIsBound = _IsBound;
  return kSuccess;
}

int QORCContactImp2d::GetToleranceG0(double, double* oTol) {
  if (oTol) *oTol = _Tol[0];
  return kSuccess;
}
int QORCContactImp2d::GetToleranceG1(double, double* oTol) {
  if (oTol) *oTol = _Tol[1];
  return kSuccess;
}
int QORCContactImp2d::GetToleranceG2(double, double* oTol) {
  if (oTol) *oTol = _Tol[2];
  return kSuccess;
}

// Needs HasGeometry to hold, which the public evaluations check before they get here.
void QORCContactImp2d::UV(double iT, double& oU, double& oV) const {
  oU = _Curve.U()->Eval(iT);
  oV = _Curve.V()->Eval(iT);
}

QORSupportJet QORCContactImp2d::JetAt(double iT, int iOrder) const {
  double u = 0.0, v = 0.0;
  UV(iT, u, v);
  QORSupportJet jet;
  _Support.Eval(u, v, iOrder, jet);
  return jet;
}

int QORCContactImp2d::D0(double iParam, double* oPoint) {
  if (!HasGeometry() || !oPoint) return kSuccess;
  QORCopy3(JetAt(iParam, 0).S, oPoint);
  return kSuccess;
}

namespace {
// The point and the first derivatives in the contact's directions (u and v swapped for a
// negative order).
void WriteFirst(const QORSupportJet& iJet, bool iSwapped, double* oPoint, double* oDu,
                double* oDv) {
  QORCopy3(iJet.S, oPoint);
  QORCopy3(iSwapped ? iJet.Sv : iJet.Su, oDu);
  QORCopy3(iSwapped ? iJet.Su : iJet.Sv, oDv);
}
}  // namespace

int QORCContactImp2d::D1(double iParam, double* oPoint, double* oDu, double* oDv) {
  if (!HasGeometry() || !oPoint || !oDu || !oDv) return kSuccess;
  WriteFirst(JetAt(iParam, 1), _Swapped, oPoint, oDu, oDv);
  return kSuccess;
}

int QORCContactImp2d::D2(double iParam, double* oPoint, double* oDu, double* oDv, double* oDuu,
                         double* oDvv, double* oDuv) {
  if (!HasGeometry() || !oPoint || !oDu || !oDv || !oDuu || !oDvv || !oDuv) return kSuccess;
  const QORSupportJet jet = JetAt(iParam, 2);
  WriteFirst(jet, _Swapped, oPoint, oDu, oDv);
  // With u and v exchanged the two pure second derivatives trade places, while the mixed one is
  // symmetric and stays as it is.
  QORCopy3(_Swapped ? jet.Svv : jet.Suu, oDuu);
  QORCopy3(_Swapped ? jet.Suu : jet.Svv, oDvv);
  QORCopy3(jet.Suv, oDuv);
  return kSuccess;
}

int QORCContactImp2d::D0Derivative(int iOrder, double iParam, QORMathVector* oVector) {
  if (!HasGeometry() || !oVector || iOrder < 0 || iOrder > 2) return kSuccess;
  // Index k holds the derivative of order k: u[0] is the value, u[1] is u' and u[2] is u''.
  double u[3] = {}, v[3] = {};
  _Curve.U()->EvalUpTo(iParam, iOrder, u);
  _Curve.V()->EvalUpTo(iParam, iOrder, v);
  QORSupportJet jet;
  _Support.Eval(u[0], v[0], iOrder, jet);
  QORMathVector S, Su, Sv, Suu, Suv, Svv;
  S.SetCoord(jet.S), Su.SetCoord(jet.Su), Sv.SetCoord(jet.Sv);
  Suu.SetCoord(jet.Suu), Suv.SetCoord(jet.Suv), Svv.SetCoord(jet.Svv);
  // _Swapped is not read here, because renaming u and v does not change a derivative along the
  // curve. On the plane S = (u, v, 0) with u = t and v = t², t = 3 gives C' = 1 Su + 6 Sv = (1, 6,
  // 0) and C'' = 2 Sv = (0, 2, 0).
  if (iOrder == 0) {
    *oVector = S;
  } else if (iOrder == 1) {
    *oVector = u[1] * Su + v[1] * Sv;
  } else {
    *oVector = (u[1] * u[1]) * Suu + (2.0 * u[1] * v[1]) * Suv + (v[1] * v[1]) * Svv + u[2] * Su +
               v[2] * Sv;
  }
  return kSuccess;
}

int QORCContactImp2d::EvalNormal(double iParam, double* oNormal) {
  if (!HasGeometry() || !oNormal) return kSuccess;
  double u = 0.0, v = 0.0;
  UV(iParam, u, v);
  QORSurface* support = _Support.Get();
  if (support->IsATypeOf(QORGeoType::kExactNormalSurface)) {
    QORMathVector normal(1.0, 0.0, 0.0);
    support->EvalNormal(support->GetParam(u, v), normal);
    normal.GetCoord(oNormal);
    return kSuccess;
  }
  // The tolerance is that of the curve's factory, or the default one when the curve has no
  // factory.
  const QORGeoFactory* factory = _Curve.Get()->GetFactory();
  const QORTolerance& tolerance = factory ? factory->GetTolerance() : *QORGetDefaultTolerance();
  const QORMathFunctionXY *x = nullptr, *y = nullptr, *z = nullptr;
  // The functions are borrowed from the support until GiveBackCoordinateFunctions below. The
  // normal is built on them, so it must be evaluated before they go back, and a return added in
  // between would skip giving them back.
  support->TakeCoordinateFunctions(x, y, z);
  const QORMathNormal normal(x, y, z, tolerance, nullptr);
  normal.EvalNormal(u, v, oNormal);
  support->GiveBackCoordinateFunctions();
  return kSuccess;
}
