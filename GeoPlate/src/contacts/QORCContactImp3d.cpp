/*
 * Implements three contacts that follow a space curve: one in the curve's own parameter, one in
 * the parameter of a PCurve on the same edge, and one that adds a curve of normals to give a
 * tangent plane. The last two carry a parameter over to the space curve through a map built from
 * the edge curve, and differ when there is no edge: the second loses its order, the third uses the
 * parameter unchanged. Shared helpers evaluate the curve and write the outputs, answering kFailure
 * for a null one. Queries for which a contact holds no data answer kNotAvailable.
 */
#include "QORCContactImp3d.h"

#include <cstring>

#include "GeoPlate/src/contacts/QORContactEdge.h"
#include "GeoPlate/src/utilities/QORPrecondition.h"
#include "geometry/QORGeoFactory.h"
#include "math/QORMathPlane.h"
#include "math/QORMathPoint.h"
#include "operators/QOREdgeCurve.h"
#include "system/QORError.h"
#include "system/QORStatus.h"

namespace {
// The first index of the array is the order of derivation: row 0 is the point, row 1 the first
// derivative and row 2 the second.
QORMathVector Row(const double iValues[3][3], int iOrder) {
  QORMathVector v;
  v.SetCoord(iValues[iOrder]);
  return v;
}

// Both outputs must be given; with one null, the other is left unwritten too.
int WriteLimits(double iStart, double iEnd, double* oStart, double* oEnd) {
  if (!oStart || !oEnd) return kFailure;
  *oStart = iStart;
  *oEnd = iEnd;
  return kSuccess;
}

int WriteFlag(bool iValue, unsigned char* oValue) {
  if (!oValue) return kFailure;
  *oValue = iValue ? 1 : 0;
  return kSuccess;
}

// The parameter on the map's other curve of iParam of iFrom.
double Mapped(const QORMapX& iMap, const QORCurve* iFrom, double iParam) {
  QORCrvParam s;
  iMap.GetEquivalentParam(iFrom, QORCrvParam(iParam), s, 1);
  return s.GetParam();
}

int WriteValue(double iValue, double* oValue) {
  if (!oValue) return kFailure;
  *oValue = iValue;
  return kSuccess;
}

// The edge curve's map from iFirst to iSecond, or null without an edge curve.
std::unique_ptr<QORMapX> EdgeMap(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig,
                                 QORCurve* iFirst, const QORCrvLimits& iLim1, QORCurve* iSecond,
                                 const QORCrvLimits& iLim2, bool iRequired) {
  // The map is created inside the callback, while the edge is at hand, and handed out through the
  // unique_ptr, which owns it from then on. It stays null when the callback receives no edge.
  std::unique_ptr<QORMapX> map;
  QORWithEdgeCurve(iFactory, iConfig, iFirst, iLim1, iSecond, iLim2, iRequired,
                   [&](QOREdgeCurve* iEdge) {
                     if (iEdge) map.reset(iEdge->CreateMapX(1, 2));
                   });
  return map;
}

// The point of the curve at its own parameter t; code 1 without a curve or an output.
int CurvePoint(QORLockedCurve& iC, double t, double* oPoint) {
  if (!oPoint || !iC.HasFunctions()) return kFailure;
  double values[3][3] = {};
  iC.Eval(t, 0, values);
  QORCopy3(values[0], oPoint);
  return kSuccess;
}

// Order 0: the point (zero without a curve); orders 1 and 2: the derivative at t (code 1
// without a curve); any other order writes nothing.
int CurveDerivative(QORLockedCurve& iC, int iOrder, double t, QORMathVector* oVector) {
  if (!oVector) return kFailure;
  if (iOrder == 0) {
    double xyz[3] = {};
    QORMathVector p;
    if (CurvePoint(iC, t, xyz) == kSuccess) p.SetCoord(xyz);
    *oVector = p;
    return kSuccess;
  }
  if (iOrder != 1 && iOrder != 2) return kSuccess;
  if (!iC.HasFunctions()) return kFailure;
  double values[3][3] = {};
  // Evaluates up to the order asked for, then keeps just the row of that order.
  iC.Eval(t, iOrder, values);
  *oVector = Row(values, iOrder);
  return kSuccess;
}
}  // namespace

// ---------------------------------------------------------------- space curve, G0

QORCContactImp3d::QORCContactImp3d(QORCurve* iC, const QORCrvLimits* iLim, double iTolG0)
    : _TolG0(iTolG0) {
  // The pointers are checked before the curve is taken and the limits are read.
  QOR_REQUIRE_NAMED(iC != nullptr, "NULL!=_C");
  QOR_REQUIRE_NOT_NULL(iLim);
  _C.Take(iC);
  // Low and high are read here, where the PCurve contacts below read start and end, so the
  // direction held by the limits is not kept.
  _Start = iLim->GetLow().GetParam();
  _End = iLim->GetHigh().GetParam();
}

int QORCContactImp3d::GetParamLimits(double* oStart, double* oEnd) {
  return WriteLimits(_Start, _End, oStart, oEnd);
}
// A space curve alone has no surface around it, so order 0 is the one available, and D1, D2 and
// the G1 and G2 tolerances answer kNotAvailable. D0Derivative still gives derivatives along the
// curve.
int QORCContactImp3d::IsOrderAvailable(short iOrder, unsigned char* oAvailable) {
  return WriteFlag(iOrder == 0, oAvailable);
}
int QORCContactImp3d::GetIsBound(short, unsigned char* oIsBound) {
  return WriteFlag(true, oIsBound);
}
int QORCContactImp3d::D0(double iParam, double* oPoint) {
  return CurvePoint(_C, iParam, oPoint);
}
int QORCContactImp3d::D1(double, double*, double*, double*) {
  return kNotAvailable;
}
int QORCContactImp3d::D2(double, double*, double*, double*, double*, double*, double*) {
  return kNotAvailable;
}
int QORCContactImp3d::D0Derivative(int iOrder, double iParam, QORMathVector* oVector) {
  return CurveDerivative(_C, iOrder, iParam, oVector);
}
int QORCContactImp3d::GetToleranceG0(double, double* oTol) {
  return WriteValue(_TolG0, oTol);
}
int QORCContactImp3d::GetToleranceG1(double, double*) {
  return kNotAvailable;
}
int QORCContactImp3d::GetToleranceG2(double, double*) {
  return kNotAvailable;
}

// ------------------------------------------------ space curve in a PCurve's parameter

QORCContactImp2d3d::QORCContactImp2d3d(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig,
                                       QORPCurve* iPCurve1, const QORCrvLimits* iLim1,
                                       QORCurve* iCurve2, const QORCrvLimits* iLim2, short iOrder,
                                       unsigned char iIsBound, double iTolG0, double iTolG1,
                                       double iTolG2)
    : _Factory(iFactory), _Tol{iTolG0, iTolG1, iTolG2}, _Order(iOrder), _IsBound(iIsBound) {
  QOR_REQUIRE_NAMED(iPCurve1 != nullptr, "NULL!=_PCurve1");
  QOR_REQUIRE_NAMED(iCurve2 != nullptr, "NULL!=_Curve2");
  QOR_REQUIRE_NOT_NULL(iLim1);
  QOR_REQUIRE_NOT_NULL(iLim2);
  QOR_REQUIRE_NOT_NULL(_Factory);
  _PCurve1.Take(iPCurve1);
  _Curve2.Take(iCurve2);
  // The contact runs over the first curve's range; the limits of the second serve just to compute
  // the edge.
  _Start = iLim1->GetStartParam().GetParam();
  _End = iLim1->GetEndParam().GetParam();
  _MapX = EdgeMap(_Factory, iConfig, iPCurve1, *iLim1, iCurve2, *iLim2, true);
  // An order of -99 makes IsOrderAvailable answer 0 from order 0 up, the same convention as in
  // QORCContactImp2d2d.
  if (!_MapX) _Order = -99;
}

QORCContactImp2d3d::~QORCContactImp2d3d() {
  _Factory = nullptr;
}

// Dereferences the map without a test, so D0 and D0Derivative ask CanEvaluate first.
double QORCContactImp2d3d::Map(double iParam) const {
  return Mapped(*_MapX, _PCurve1.Get(), iParam);
}

int QORCContactImp2d3d::GetParamLimits(double* oStart, double* oEnd) {
  return WriteLimits(_Start, _End, oStart, oEnd);
}
int QORCContactImp2d3d::IsOrderAvailable(short iOrder, unsigned char* oAvailable) {
  return WriteFlag(iOrder <= _Order, oAvailable);
}
int QORCContactImp2d3d::GetIsBound(short, unsigned char* oIsBound) {
  return WriteFlag(_IsBound != 0, oIsBound);
}
int QORCContactImp2d3d::D0(double iParam, double* oPoint) {
  if (!oPoint || !CanEvaluate()) return kFailure;
  double values[3][3] = {};
  _Curve2.Eval(Map(iParam), 0, values);
  QORCopy3(values[0], oPoint);
  return kSuccess;
}
int QORCContactImp2d3d::D1(double, double*, double*, double*) {
  return kNotAvailable;
}
int QORCContactImp2d3d::D2(double, double*, double*, double*, double*, double*, double*) {
  return kNotAvailable;
}
int QORCContactImp2d3d::D0Derivative(int iOrder, double iParam, QORMathVector* oVector) {
  if (!oVector) return kFailure;
  if (iOrder != 1 && iOrder != 2) return kSuccess;
  if (!CanEvaluate()) return kFailure;
  // This function gives the space curve's parameter s as a function of iParam; its derivatives are
  // the inner ones of the chain rule. It is created anew on each call and released on return.
  std::unique_ptr<QORMathFunctionX> f(_MapX->CreateFunctionX(1, 0, nullptr));
  if (!f) return kNotAvailable;
  double values[3][3] = {};
  _Curve2.Eval(Map(iParam), iOrder, values);
  const double ds = f->EvalFirstDeriv(iParam);
  // Chain rule for C(s(t)): C' = s' C'(s) and C'' = s'² C''(s) + s'' C'(s). With s = 2t and a
  // coordinate s², t = 3 gives s = 6, a first derivative of 2 * 12 = 24 and a second of 4 * 2 = 8,
  // which match those of 4t².
  if (iOrder == 1) {
    *oVector = ds * Row(values, 1);
  } else {
    *oVector = (ds * ds) * Row(values, 2) + f->EvalSecondDeriv(iParam) * Row(values, 1);
  }
  return kSuccess;
}
int QORCContactImp2d3d::GetToleranceG0(double, double* oTol) {
  return WriteValue(_Tol[0], oTol);
}
int QORCContactImp2d3d::GetToleranceG1(double, double* oTol) {
  return WriteValue(_Tol[1], oTol);
}
int QORCContactImp2d3d::GetToleranceG2(double, double* oTol) {
  return WriteValue(_Tol[2], oTol);
}

// ------------------------------------------------------- space curve with a normal

QORCContactImp3dWithNormal::QORCContactImp3dWithNormal(
    QORCurve* iC, const QORCrvLimits* iLim, QORCurve* iCNormal, unsigned char iIsBound,
    short iOrder, double iTolG0, double iTolG1, QORPCurve* iPCurve, const QORCrvLimits* iPCurveLim,
    QORSoftwareConfiguration* iConfig, QORGeoFactory* iFactory)
    : _TolG0(iTolG0), _TolG1(iTolG1), _Order(iOrder), _IsBound(iIsBound) {
  QOR_REQUIRE_NAMED(iC != nullptr, "NULL!=_C");
  QOR_REQUIRE_NAMED(iCNormal != nullptr, "NULL!=_CNormal");
  QOR_REQUIRE_NOT_NULL(iLim);
  _C.Take(iC);
  _CNormal.Take(iCNormal);
  // The range starts as that of the space curve and is replaced below when a PCurve comes with its
  // limits and a factory.
  _Start = iLim->GetLow().GetParam();
  _End = iLim->GetHigh().GetParam();
  if (!iPCurve || !iFactory) return;
  _PCurve.Take(iPCurve);
  // Without PCurve limits there is no map, and the contact keeps the range and the parameter of
  // the space curve.
  if (!iPCurveLim) return;
  _Start = iPCurveLim->GetStartParam().GetParam();
  _End = iPCurveLim->GetEndParam().GetParam();
  // The edge is optional here, unlike in QORCContactImp2d3d: without one _MapX stays null and the
  // order is left as given.
  _MapX = EdgeMap(iFactory, iConfig, iPCurve, *iPCurveLim, iC, *iLim, false);
}

QORCContactImp3dWithNormal::~QORCContactImp3dWithNormal() = default;

unsigned char QORCContactImp3dWithNormal::IsAKindOf(const char* iClassName) const {
  return iClassName && !std::strcmp(iClassName, "QORCContactImp3dWithNormal") ? 1 : 0;
}

// Returns iParam itself unless both the map and the PCurve are present, so the evaluations below
// need no separate path for a contact built without a PCurve.
double QORCContactImp3dWithNormal::Map(double iParam) const {
  return _MapX && _PCurve.Get() ? Mapped(*_MapX, _PCurve.Get(), iParam) : iParam;
}

int QORCContactImp3dWithNormal::GetParamLimits(double* oStart, double* oEnd) {
  return WriteLimits(_Start, _End, oStart, oEnd);
}
int QORCContactImp3dWithNormal::IsOrderAvailable(short iOrder, unsigned char* oAvailable) {
  return WriteFlag(iOrder <= _Order, oAvailable);
}
int QORCContactImp3dWithNormal::GetIsBound(short, unsigned char* oIsBound) {
  return WriteFlag(_IsBound != 0, oIsBound);
}
int QORCContactImp3dWithNormal::D0(double iParam, double* oPoint) {
  return CurvePoint(_C, Map(iParam), oPoint);
}
int QORCContactImp3dWithNormal::D0Derivative(int iOrder, double iParam, QORMathVector* oVector) {
  return CurveDerivative(_C, iOrder, Map(iParam), oVector);
}
// Builds a plane through the point that holds the curve's tangent and is as close as it can be to
// the given normal, then returns two directions of it. Du and Dv describe that plane and are not
// the partial derivatives of a surface, so their lengths carry no information about the support.
int QORCContactImp3dWithNormal::D1(double iParam, double* oPoint, double* oDu, double* oDv) {
  if (!oPoint || !oDu || !oDv || !_CNormal.HasFunctions() || !_C.HasFunctions())
    return kNotAvailable;
  // The point is written first because it is read back below as the origin of the plane.
  D0(iParam, oPoint);
  double normalValues[3][3] = {};
  // The normal is read at the same mapped parameter as the point, so _CNormal must share the
  // parameter of _C.
  _CNormal.Eval(Map(iParam), 0, normalValues);
  QORMathVector normal = Row(normalValues, 0), tangent;
  normal.Normalize();
  D0Derivative(1, iParam, &tangent);
  // With a unit tangent the projection below depends on neither its length nor its sign, as the
  // tangent enters the product twice. A curve followed backwards gives the same plane.
  tangent.Normalize();
  // The support's normal, made orthogonal to the curve: the plane then holds the tangent.
  QORMathVector orthogonal = normal - normal.Dot(tangent) * tangent;
  // The projection shortens the vector: a normal (0, 0.6, 0.8) with a tangent (0, 1, 0) leaves (0,
  // 0, 0.8), which becomes (0, 0, 1). The normal must not be parallel to the tangent, or no
  // direction is left.
  orthogonal.Normalize();
  QORMathPoint origin;
  origin.SetCoord(oPoint);
  const QORMathPlane plane(origin, orthogonal);
  QORMathVector first, second;
  plane.GetDirections(first, second);
  first.GetCoord(oDu);
  second.GetCoord(oDv);
  return kSuccess;
}
// A curve and its normals fix the tangent plane but no second derivatives of a surface, so the G2
// tolerance is unavailable as well.
int QORCContactImp3dWithNormal::D2(double, double*, double*, double*, double*, double*, double*) {
  return kNotAvailable;
}
int QORCContactImp3dWithNormal::GetToleranceG0(double, double* oTol) {
  return WriteValue(_TolG0, oTol);
}
int QORCContactImp3dWithNormal::GetToleranceG1(double, double* oTol) {
  return WriteValue(_TolG1, oTol);
}
int QORCContactImp3dWithNormal::GetToleranceG2(double, double*) {
  return kNotAvailable;
}
