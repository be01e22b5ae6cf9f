/*
 * Holds points in three forms: fixed coordinates, a parameter on a shared surface, and an indexed
 * cloud. Constructors refuse non-finite input, so an object that exists holds finite data.
 */
#include "geometry/QORPoint.h"

#include <cmath>

#include "geometry/QORCurve.h"
#include "system/QORError.h"

QORPoint::QORPoint(const QORMathPoint& iPoint) : _Point(iPoint) {
  QORCheckFinite(iPoint);
}

unsigned char QORPoint::IsAKindOf(const char* iClassName) const {
  static const char* const names[] = {"QORPoint", nullptr};
  return QORIsNameInChain(iClassName, names) ? 1 : QORGeoObject::IsAKindOf(iClassName);
}

// The base is built empty and its stored point stays unused: GetCoordinates evaluates the surface
// at each call, so the point follows a surface that is changed later. The parameter need only be
// finite; it is not compared with the surface's limits.
QORPointOnSurface::QORPointOnSurface(QORSurface* iSurface, const QORSurParam& iParam)
    : _Surface(QORHolder<QORSurface>::Share(iSurface)), _Param(iParam) {
  constexpr int kPointInputError = 0x30006;
  if (!iSurface) QORMathInputError(kPointInputError, "point on a null surface").Throw(QOR_HERE);
  if (!std::isfinite(iParam.GetParamU()) || !std::isfinite(iParam.GetParamV()))
    QORMathInputError(kPointInputError, "non-finite surface parameter").Throw(QOR_HERE);
}

unsigned char QORPointOnSurface::IsAKindOf(const char* iClassName) const {
  static const char* const names[] = {"QORPointOnSurface", nullptr};
  return QORIsNameInChain(iClassName, names) ? 1 : QORPoint::IsAKindOf(iClassName);
}

QORCloudOfPoints::QORCloudOfPoints(std::span<const QORMathPoint> iPoints)
    : _Points(iPoints.begin(), iPoints.end()) {
  // Checks the cloud's own copy of the points; an empty span passes and makes an empty cloud.
  for (const QORMathPoint& p : _Points) QORCheckFinite(p);
}

const QORMathPoint& QORCloudOfPoints::GetPoint(int iIndex) const {
  QOR_REQUIRE(iIndex >= 0 && iIndex < GetNumberOfPoints());
  // The reference points into the cloud's storage and must not outlive the cloud.
  return _Points[iIndex];
}

unsigned char QORCloudOfPoints::IsAKindOf(const char* iClassName) const {
  static const char* const names[] = {"QORCloudOfPoints", nullptr};
  return QORIsNameInChain(iClassName, names) ? 1 : QORGeoObject::IsAKindOf(iClassName);
}
