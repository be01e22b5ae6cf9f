/*
 * Evaluates, at a parameter of the first curve, the surface under the second curve at the matching
 * point of their common edge. The constructor has the edge curve computed and builds from it a map
 * between the two parameters; each evaluation then goes from the first parameter through the map
 * to s, from s to (u, v) on the second curve, and from there to the support. Without an edge there
 * is no map, and CanEvaluate turns evaluations away. The tangent is computed by the chain rule and
 * compared with finite differences of D0, which also checks the derivative of the map.
 */
#include "QORCContactImp2d2d.h"

#include <cmath>
#include <utility>

#include "GeoPlate/src/contacts/QORContactEdge.h"
#include "GeoPlate/src/utilities/QORPrecondition.h"
#include "geometry/QORGeoFactory.h"
#include "math/QORMathPoint.h"
#include "math/QORTolerance.h"
#include "operators/QOREdgeCurve.h"
#include "operators/QORMapX.h"
#include "system/QORError.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
// The chain-rule tangent and the differences of D0 disagree beyond both bounds.
constexpr double kTangentGap = 1e-6;
constexpr double kTangentRelativeGap = 0.001;
}  // namespace

QORCContactImp2d2d::QORCContactImp2d2d(QORGeoFactory* iFactory, QORPCurve* iPCurve1,
                                       const QORCrvLimits* iLim1, QORPCurve* iPCurve2,
                                       const QORCrvLimits* iLim2, short iOrder,
                                       unsigned char iIsBound, const QORTolerance& iTol,
                                       double iTolG0, double iTolG1, double iTolG2,
                                       QORSoftwareConfiguration* iConfig)
    : QORCContactWithMap(iPCurve1, iPCurve2, iTol),
      _Factory(iFactory),
      _Tol{iTolG0, iTolG1, iTolG2},
      _Order(iOrder),
      _IsBound(iIsBound),
      _Epsilon(iTol.GetParameterStep()) {
  // The requirements come before the curves are taken and the limits read, as the code below
  // dereferences these pointers without further tests.
  QOR_REQUIRE_NOT_NULL(_PCurve1);
  QOR_REQUIRE_NOT_NULL(_PCurve2);
  QOR_REQUIRE_NOT_NULL(iLim1);
  QOR_REQUIRE_NOT_NULL(iLim2);
  QOR_REQUIRE_NOT_NULL(_Factory);
  _Curve1.Take(_PCurve1);
  _Curve2.Take(_PCurve2);
  QORSurface* support = _PCurve2->GetSupport();
  QOR_REQUIRE_NAMED(support != nullptr, "NULL!=_S");
  _S.Take(support);
  _Start = iLim1->GetStartParam().GetParam();
  _End = iLim1->GetEndParam().GetParam();

  QORWithEdgeCurve(
      _Factory, iConfig, _PCurve1, *iLim1, _PCurve2, *iLim2, true, [&](QOREdgeCurve* iEdge) {
        // With no edge, BuildMap is not reached, and an order of -99 makes IsOrderAvailable answer
        // 0 from order 0 up.
        if (!iEdge) {
          _Order = kNoEdge;
          return;
        }
        QORCrvParam low2 = iLim2->GetLow(), high2 = iLim2->GetHigh();
        // A product of -1 means that the curves run in opposite directions along the edge, so the
        // low end of the first meets the high end of the second. With ranges [0, 1] and [5, 7] the
        // map is then built from 0 to 7 and from 1 to 5.
        if (iEdge->GetOrientation(1) * iEdge->GetOrientation(2) == -1) std::swap(low2, high2);
        BuildMap(iEdge, iLim1->GetLow(), iLim1->GetHigh(), low2, high2, 1, 1, 1, iConfig);
      });
}

QORCContactImp2d2d::~QORCContactImp2d2d() {
  // The base deletes what is left: the map goes first, as the adjusted map borrows the raw one.
  _MapX.reset();
  _Factory = nullptr;
}

// A null output is a failure here, and neither limit is written unless both pointers are given.
int QORCContactImp2d2d::GetParamLimits(double* oStart, double* oEnd) {
  if (!oStart || !oEnd) return kFailure;
  *oStart = _Start;
  *oEnd = _End;
  return kSuccess;
}

int QORCContactImp2d2d::IsOrderAvailable(short iOrder, unsigned char* oAvailable) {
  if (!oAvailable) return kFailure;
  *oAvailable = iOrder <= _Order ? 1 : 0;
  return kSuccess;
}

int QORCContactImp2d2d::GetIsBound(short, unsigned char* oIsBound) {
  if (!oIsBound) return kFailure;
  *oIsBound = _IsBound;
  return kSuccess;
}

int QORCContactImp2d2d::GetToleranceG0(double, double* oTol) {
  if (!oTol) return kFailure;
  *oTol = _Tol[0];
  return kSuccess;
}
int QORCContactImp2d2d::GetToleranceG1(double, double* oTol) {
  if (!oTol) return kFailure;
  *oTol = _Tol[1];
  return kSuccess;
}
int QORCContactImp2d2d::GetToleranceG2(double, double* oTol) {
  if (!oTol) return kFailure;
  *oTol = _Tol[2];
  return kSuccess;
}

// Must hold before Evaluate, which dereferences the map and calls the functions of the second
// curve and its support untested.
bool QORCContactImp2d2d::CanEvaluate() const {
  return _PCurve1 && _MapX && _Curve2.HasParamFunctions() && _S.HasFunctions();
}

// Returns s along with the jet because the chain rule in D0Derivative needs u' and v' at that same
// parameter of the second curve.
void QORCContactImp2d2d::Evaluate(double iParam, int iOrder, QORSupportJet& oJet,
                                  double& oS) const {
  QORCrvParam s;
  _MapX->GetEquivalentParam(_PCurve1, _PCurve1->GetParam(iParam), s, 1);
  oS = s.GetParam();
  _S.Eval(_Curve2.U()->Eval(oS), _Curve2.V()->Eval(oS), iOrder, oJet);
}

int QORCContactImp2d2d::D0(double iParam, double* oPoint) {
  if (!oPoint || !CanEvaluate()) return kFailure;
  QORSupportJet jet;
  double s = 0.0;
  Evaluate(iParam, 0, jet, s);
  QORCopy3(jet.S, oPoint);
  return kSuccess;
}

// Du and Dv are the partial derivatives of the second support in its own u and v, not derivatives
// along the edge.
int QORCContactImp2d2d::D1(double iParam, double* oPoint, double* oDu, double* oDv) {
  if (!oPoint || !oDu || !oDv || !CanEvaluate()) return kFailure;
  QORSupportJet jet;
  double s = 0.0;
  Evaluate(iParam, 1, jet, s);
  QORCopy3(jet.S, oPoint);
  QORCopy3(jet.Su, oDu);
  QORCopy3(jet.Sv, oDv);
  return kSuccess;
}

int QORCContactImp2d2d::D2(double iParam, double* oPoint, double* oDu, double* oDv, double* oDuu,
                           double* oDvv, double* oDuv) {
  if (!oPoint || !oDu || !oDv || !oDuu || !oDvv || !oDuv || !CanEvaluate()) return kFailure;
  QORSupportJet jet;
  double s = 0.0;
  Evaluate(iParam, 2, jet, s);
  QORCopy3(jet.S, oPoint);
  QORCopy3(jet.Su, oDu);
  QORCopy3(jet.Sv, oDv);
  QORCopy3(jet.Suu, oDuu);
  QORCopy3(jet.Svv, oDvv);
  QORCopy3(jet.Suv, oDuv);
  return kSuccess;
}

int QORCContactImp2d2d::D0Derivative(int iOrder, double iParam, QORMathVector* oVector) {
  if (!oVector) return kFailure;
  auto point = [this](double t) {
    double xyz[3] = {};
    QORMathVector p;
    if (D0(t, xyz) == kSuccess) p.SetCoord(xyz);
    return p;
  };
  if (iOrder == 0) {
    *oVector = point(iParam);
    return kSuccess;
  }
  // The step is an absolute parameter length, not scaled by the range. For a coordinate equal to
  // t², taken at t = 0, the samples 4e², e² and 0 give (4e² - 2e²) / e² = 2.
  if (iOrder == 2) {
    const double e = _Epsilon;
    *oVector =
        (point(iParam + 2.0 * e) - 2.0 * point(iParam + e) + point(iParam)) * (1.0 / (e * e));
    return kSuccess;
  }
  if (iOrder != 1) return kSuccess;
  if (!CanEvaluate()) return kFailure;
  QORSupportJet jet;
  double s = 0.0;
  Evaluate(iParam, 1, jet, s);
  // These are derivatives with respect to s; the factor FirstDerivativeMap below turns the result
  // into a derivative with respect to iParam.
  const double du = _Curve2.U()->EvalFirstDeriv(s), dv = _Curve2.V()->EvalFirstDeriv(s);
  QORMathVector Su, Sv;
  Su.SetCoord(jet.Su), Sv.SetCoord(jet.Sv);
  *oVector = (du * Su + dv * Sv) * FirstDerivativeMap(iParam);
  QORMathVector base;
  // The qualified call selects the finite differences of the base; an unqualified one would call
  // this method again without end.
  QORCContactDerivative::D0Derivative(1, iParam, &base);
  const double diff = (base - *oVector).Norm();
  // Both bounds must be exceeded. A gap of 0.001 passes against a tangent of length 10, where the
  // relative bound is 0.01, but is reported against one of length 0.1, where it is 0.0001.
  if (diff > kTangentGap && diff > kTangentRelativeGap * base.Norm()) {
    QORHYXOutput::GetOut() << "Pb de D0Derivative :" << diff << " / " << base.Norm() << QORendl;
    return kTangentMismatch;
  }
  return kSuccess;
}
