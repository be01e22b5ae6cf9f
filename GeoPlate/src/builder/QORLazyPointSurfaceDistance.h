#pragma once
#include <memory>

#include "QORCreateTryDistance.h"
#include "geometry/QORGeoParams.h"
#include "math/QORMathPoint.h"
#include "operators/QORDistanceMin.h"
#include "system/QORError.h"

/// One point-surface distance operator shared by a pass over many points: made at the
/// first point with the pass's limits, then moved from point to point, deleted with the
/// pass. Kernel errors of the creation, limits of no extent included, give no operator
/// (Project then answers null).
class QORLazyPointSurfaceDistance {
 public:
  QORLazyPointSurfaceDistance(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig,
                              const QORSurface* iSurface, const QORSurLimits& iLimits)
      : _Factory(iFactory), _Config(iConfig), _Surface(iSurface), _Limits(iLimits) {}

  /// Runs the operator on iPoint (seeded with *iStart when given).
  /// @return the operator after its run; null when it could not be made.
  QORDistanceMinPtSur* Project(const QORMathPoint& iPoint, const QORSurParam* iStart = nullptr) {
    if (!_Distance && !_Failed) {
      _Distance.reset(
          QORCreateTryDistance(_Factory, _Config, iPoint, _Surface, 0, QORSkillRunByCaller));
      try {
        if (_Distance) _Distance->SetLimits(_Limits);
      } catch (QORError& error) {  // limits of no extent: nothing to project on
        error.Flush();
        _Distance.reset();
      }
      _Failed = !_Distance;
    }
    if (!_Distance) return nullptr;
    if (iStart)
      _Distance->SetPoint(iPoint, *iStart);
    else
      _Distance->SetPoint(iPoint);
    _Distance->Run();
    return _Distance.get();
  }
  /// Whether the operator exists (made and not failed).
  bool IsMade() const noexcept { return _Distance != nullptr; }

 private:
  QORGeoFactory* _Factory;
  QORSoftwareConfiguration* _Config;
  const QORSurface* _Surface;
  QORSurLimits _Limits;
  std::unique_ptr<QORDistanceMinPtSur> _Distance;
  bool _Failed = false;
};
