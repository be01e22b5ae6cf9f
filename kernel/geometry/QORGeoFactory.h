#pragma once
#include <cstddef>
#include <memory>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

#include "geometry/QORGeoFactoryProtected.h"
#include "geometry/QORGeoObject.h"
#include "geometry/QORGeoParams.h"
#include "math/QORMathPoint.h"
#include "math/QORTolerance.h"

class QORCircle;
class QORForeignSurface;
class QORForeignSurfaceData;
class QORHYXOperator;
class QORCloudOfPoints;
class QORLine;
class QORPLine;
class QORPlane;
class QORPoint;
class QORPointOnSurface;
class QORSurface;

/// The geometry factory: it owns what is created in it.
///
/// The factory holds one reference to each object it made. Remove drops that reference:
/// an object still held elsewhere (a curve keeps its support, a link its target, a caller
/// its AddRef) lives until the last holder lets go, and then tells the factory. Objects
/// that outlive the factory lose their factory pointer.
class QOR_KERNEL_API QORGeoFactory {
 public:
  explicit QORGeoFactory(const QORTolerance& iTolerance = *QORGetDefaultTolerance());
  ~QORGeoFactory();
  QORGeoFactory(const QORGeoFactory&) = delete;
  QORGeoFactory& operator=(const QORGeoFactory&) = delete;

  const QORTolerance& GetTolerance() const noexcept { return _Tolerance; }
  /// The factory's resolution for the kind iKind; the kind 0 is the length resolution (1e-3).
  double GetResolution(int iKind = 0) const noexcept;
  /// A typical length of the model (1000 at the scale 1), which scales default bounds.
  double GetModelLength() const noexcept { return kModelLength * _Tolerance.GetScaleFactor(); }
  QORGeoFactory* GetFactory() noexcept { return this; }

  /// Registers iObject, just made with new, as owned by the factory: the factory takes
  /// over the creator's reference. @return iObject.
  template <class T>
  T* Adopt(T* iObject) {
    Register(iObject);
    return iObject;
  }
  /// Makes a T in the factory (its constructor may throw; nothing is then registered).
  template <class T, class... Args>
  T* Create(Args&&... iArgs) {
    return Adopt(new T(std::forward<Args>(iArgs)...));
  }

  QORPoint* CreateCartesianPoint(const QORMathPoint& iPoint);
  QORLine* CreateLine(const QORMathPoint& iA, const QORMathPoint& iB);
  /// A circle of radius iRadius about iCentre, starting along iFirst; its parameter is
  /// the arc length, over iLimits.
  QORCircle* CreateCircle(const QORMathPoint& iCentre, const QORMathVector& iNormal,
                          const QORMathVector& iFirst, double iRadius, const QORCrvLimits& iLimits);
  QORPlane* CreatePlane(const QORMathPoint& iOrigin, const QORMathVector& iFirst,
                        const QORMathVector& iSecond, const QORSurLimits& iLimits);
  /// The parameter line on iSupport from iA to iB over iLimits.
  QORPLine* CreatePLine(QORSurface* iSupport, const QORSurParam& iA, const QORSurParam& iB,
                        const QORCrvLimits& iLimits = {0.0, 1.0});
  QORPointOnSurface* CreatePointOnSurface(QORSurface* iSurface, const QORSurParam& iParam);
  QORCloudOfPoints* CreateCloudOfPoints(std::span<const QORMathPoint> iPoints);
  /// A surface over foreign data, which it then owns.
  QORForeignSurface* CreateForeignSurface(std::unique_ptr<QORForeignSurfaceData> iData);
  /// A plane from a mathematical plane (its directions kept) over iLimits.
  QORPlane* CreatePlane(const class QORMathPlane& iPlane, const QORSurLimits& iLimits);

  /// Removes iObject from the factory (null: nothing). Its destruction waits for its
  /// last holder. An object of another factory is refused as a broken precondition.
  void Remove(QORGeoObject* iObject);

  /// Deletes an operator made on the factory (null: nothing).
  void Remove(QORHYXOperator* iOperator);
  void Remove(std::nullptr_t) noexcept {}

  /// The objects the factory holds (made and not removed).
  int GetNumberOfObjects() const noexcept { return static_cast<int>(_Owned.size()); }
  /// The objects made in the factory that still exist, removed ones held elsewhere included.
  int GetNumberOfLiveObjects() const noexcept { return static_cast<int>(_Live.size()); }

 private:
  friend class QORGeoObject;
  friend class QORGeoFactoryProtected;
  static constexpr double kModelLength = 1000.0;
  void Register(QORGeoObject* iObject);
  void ForgetDestroyed(QORGeoObject* iObject) noexcept;

  QORTolerance _Tolerance;
  std::vector<QORGeoObject*> _Owned;  // in creation order
  std::unordered_set<QORGeoObject*> _Live;
  QORGeoFactoryProtected _Protected{*this};
};

/// The length resolution of iFactory, or of the default tolerance when there is none.
QOR_KERNEL_API double QORResolutionOf(const QORGeoFactory* iFactory) noexcept;
