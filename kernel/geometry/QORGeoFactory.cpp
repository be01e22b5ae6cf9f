/*
 * Keeps the ownership books of the geometry objects. The Create functions build an object with new
 * and pass it to Register, which records it both in _Owned, the references the factory holds, and
 * in _Live, the objects that still exist. Remove takes an object out of _Owned only; it leaves
 * _Live when its destructor calls ForgetDestroyed.
 */
#include "geometry/QORGeoFactory.h"

#include <algorithm>

#include "geometry/QORForeignSurface.h"
#include "geometry/QORGeometryStreamCodec.h"
#include "geometry/QORLine.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "geometry/QORPoint.h"
#include "math/QORMathPlane.h"
#include "system/QORError.h"

QORGeoFactory::QORGeoFactory(const QORTolerance& iTolerance) : _Tolerance(iTolerance) {
  QORGeometryStreamCodec::Install();
}

QORGeoFactory::~QORGeoFactory() {
  // Objects held elsewhere survive the factory: they forget it first.
  for (QORGeoObject* object : _Live) object->_Factory = nullptr;
  _Live.clear();
  // The references are released from a local list, so nothing that runs during a Release can alter
  // the vector being walked. With _Factory already null, the destructors do not call back into
  // this factory.
  std::vector<QORGeoObject*> owned = std::move(_Owned);
  // The newest first: curves go before the surfaces they lie on.
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) (*it)->Release();
}

double QORGeoFactory::GetResolution(int) const noexcept {
  return _Tolerance.GetResolution();
}

// Accepts null so that the GetFactory result of an object made on its own can be passed straight
// in.
double QORResolutionOf(const QORGeoFactory* iFactory) noexcept {
  return iFactory ? iFactory->GetResolution(0) : QORGetDefaultTolerance()->GetResolution();
}

// Takes over the creator's reference, hence no AddRef. An object that already has a factory is
// refused, since two owners would release the same reference.
void QORGeoFactory::Register(QORGeoObject* iObject) {
  QOR_REQUIRE(iObject && !iObject->_Factory);
  iObject->_Factory = this;
  _Owned.push_back(iObject);
  _Live.insert(iObject);
}

void QORGeoFactory::ForgetDestroyed(QORGeoObject* iObject) noexcept {
  _Live.erase(iObject);
}

// An object held by the factory and one curve drops out of _Owned here but stays in _Live until
// the curve lets go. _Factory stays set, because the destructor needs it to reach ForgetDestroyed.
void QORGeoFactory::Remove(QORGeoObject* iObject) {
  if (!iObject) return;
  QOR_REQUIRE(iObject->_Factory == this);
  const auto it = std::find(_Owned.begin(), _Owned.end(), iObject);
  if (it == _Owned.end()) return;  // removed already, still held elsewhere
  // The list and the flag are updated before Release, which may destroy the object.
  _Owned.erase(it);
  iObject->_Removed = true;
  iObject->Release();
}

QORPoint* QORGeoFactory::CreateCartesianPoint(const QORMathPoint& iPoint) {
  return Create<QORPoint>(iPoint);
}

QORLine* QORGeoFactory::CreateLine(const QORMathPoint& iA, const QORMathPoint& iB) {
  return Create<QORLine>(iA, iB);
}

QORCircle* QORGeoFactory::CreateCircle(const QORMathPoint& iCentre, const QORMathVector& iNormal,
                                       const QORMathVector& iFirst, double iRadius,
                                       const QORCrvLimits& iLimits) {
  return Create<QORCircle>(iCentre, iNormal, iFirst, iRadius, iLimits);
}

QORPlane* QORGeoFactory::CreatePlane(const QORMathPoint& iOrigin, const QORMathVector& iFirst,
                                     const QORMathVector& iSecond, const QORSurLimits& iLimits) {
  return Create<QORPlane>(iOrigin, iFirst, iSecond, iLimits);
}

QORPLine* QORGeoFactory::CreatePLine(QORSurface* iSupport, const QORSurParam& iA,
                                     const QORSurParam& iB, const QORCrvLimits& iLimits) {
  return Create<QORPLine>(iSupport, iA, iB, iLimits);
}

QORPointOnSurface* QORGeoFactory::CreatePointOnSurface(QORSurface* iSurface,
                                                       const QORSurParam& iParam) {
  return Create<QORPointOnSurface>(iSurface, iParam);
}

QORCloudOfPoints* QORGeoFactory::CreateCloudOfPoints(std::span<const QORMathPoint> iPoints) {
  return Create<QORCloudOfPoints>(iPoints);
}

QORForeignSurface* QORGeoFactory::CreateForeignSurface(
    std::unique_ptr<QORForeignSurfaceData> iData) {
  return Create<QORForeignSurface>(std::move(iData));
}

QORPlane* QORGeoFactory::CreatePlane(const QORMathPlane& iPlane, const QORSurLimits& iLimits) {
  return Create<QORPlane>(iPlane.GetOrigin(), iPlane.GetFirstDirection(),
                          iPlane.GetSecondDirection(), iLimits);
}
