/*
 * Stores what a contact location is told and hands it back, with presence kept apart from value.
 * Required pointers are checked before they are read or written. Setters for curves take a null
 * curve as a way to clear it, and getters write an output value only when one has been stored, so
 * callers must look at the returned pointer or the defined flag first.
 */
#include "QORContactLocationImp.h"

#include "GeoPlate/src/utilities/QORPrecondition.h"
#include "geometry/QORPCurve.h"
#include "system/QORBaseUnknown.h"
#include "system/QORError.h"

QORCContactLocationImp::~QORCContactLocationImp() {
  QORReplaceHeld<QORCurve>(_Curve, nullptr);
  QORReplaceHeld<QORPCurve>(_PCurve, nullptr);
}

void QORCContactLocationImp::SetIsBound(const unsigned char* isBound) {
  QOR_REQUIRE_NOT_NULL(isBound);
  _IsBound = *isBound;
}

void QORCContactLocationImp::SetCurve(QORCurve* iC, const QORCrvLimits* iLim) {
  // Limits are required only along with a curve; clearing with null needs none and leaves the
  // earlier limits stored.
  if (iC) QOR_REQUIRE_NOT_NULL(iLim);
  QORReplaceHeld(_Curve, iC);
  if (iC) _CurveLimits = *iLim;
}

void QORCContactLocationImp::SetPCurve(QORPCurve* iPC, const QORCrvLimits* iLim) {
  if (iPC) QOR_REQUIRE_NOT_NULL(iLim);
  QORReplaceHeld(_PCurve, iPC);
  if (iPC) _PCurveLimits = *iLim;
}

void QORCContactLocationImp::GetIsBound(unsigned char* oIsBound) {
  QOR_REQUIRE_NOT_NULL(oIsBound);
  *oIsBound = _IsBound;
}

void QORCContactLocationImp::GetCurve(QORCurve** oC, QORCrvLimits* oLim) {
  QOR_REQUIRE_NOT_NULL(oC);
  QOR_REQUIRE_NOT_NULL(oLim);
  *oC = _Curve;
  // Before any limits are stored, oLim keeps what the caller had in it. The curve is handed out as
  // a plain pointer, with no count added here.
  if (_CurveLimits) *oLim = *_CurveLimits;
}

void QORCContactLocationImp::GetPCurve(QORPCurve** oPC, QORCrvLimits* oLim) {
  QOR_REQUIRE_NOT_NULL(oPC);
  QOR_REQUIRE_NOT_NULL(oLim);
  *oPC = _PCurve;
  if (_PCurveLimits) *oLim = *_PCurveLimits;
}

void QORCContactLocationImp::SetIsProc(const unsigned char* isProc) {
  QOR_REQUIRE_NOT_NULL(isProc);
  _IsProc = *isProc;
}

void QORCContactLocationImp::GetIsProc(unsigned char* oIsProc) {
  QOR_REQUIRE_NOT_NULL(oIsProc);
  *oIsProc = _IsProc;
}

void QORPContactLocationImp::Set2DPoint(const double* iUV) {
  // Null is a valid request here and makes the (u, v) undefined again, whereas SetPoint requires
  // its pointer.
  if (!iUV) {
    _UV.reset();
    return;
  }
  _UV = std::array<double, 2>{iUV[0], iUV[1]};
}

void QORPContactLocationImp::SetPoint(const double* iP) {
  QOR_REQUIRE_NOT_NULL(iP);
  _Point = std::array<double, 3>{iP[0], iP[1], iP[2]};
}

void QORPContactLocationImp::GetPoint(double* oP, unsigned char* oIsDefined) {
  QOR_REQUIRE_NOT_NULL(oP);
  QOR_REQUIRE_NOT_NULL(oIsDefined);
  *oIsDefined = _Point ? 1 : 0;
  // oP is left untouched when no point is set.
  if (_Point) oP[0] = (*_Point)[0], oP[1] = (*_Point)[1], oP[2] = (*_Point)[2];
}

void QORPContactLocationImp::Get2DPoint(double* oP2d, unsigned char* oIsDefined) {
  QOR_REQUIRE_NOT_NULL(oP2d);
  QOR_REQUIRE_NOT_NULL(oIsDefined);
  *oIsDefined = _UV ? 1 : 0;
  if (_UV) oP2d[0] = (*_UV)[0], oP2d[1] = (*_UV)[1];
}
