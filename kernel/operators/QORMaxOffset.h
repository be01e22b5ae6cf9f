#pragma once
#include "geometry/QORSurface.h"
#include "operators/QORHYXOperator.h"

/// How far a surface may be offset on each side before its offset folds: the least
/// radius of curvature of the curvatures that turn towards that side, over the limits.
/// The curvatures are signed by the surface's own normal; the positive side is the
/// normal's. They are sampled on a grid, then refined around the largest.
class QOR_KERNEL_API QORMaxOffset : public QORHYXOperator {
 public:
  /// @throws QORMathInputError on a null surface or bad limits.
  QORMaxOffset(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfiguration,
               const QORSurface* iSurface, const QORSurLimits& iLimits);
  ~QORMaxOffset() override;

  /// 2 when the offset on that side is bounded (a threshold is given), 0 when it is not.
  int GetPositiveFlag() const noexcept { return _Bounded[0] ? 2 : 0; }
  int GetNegativeFlag() const noexcept { return _Bounded[1] ? 2 : 0; }
  /// The least radius of curvature towards the normal (positive), and away from it (negative).
  double GetPositiveThreshold() const noexcept { return _Threshold[0]; }
  double GetNegativeThreshold() const noexcept { return _Threshold[1]; }

 protected:
  /// Run: 0; kFailure when the surface has no tangent plane at any sample (both flags 0).
  int RunOperator() override;

 private:
  const QORSurface* _Surface;
  QORSurLimits _Limits;
  bool _Bounded[2] = {false, false};
  double _Threshold[2] = {0.0, 0.0};
};
