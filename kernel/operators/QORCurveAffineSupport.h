#pragma once
#include "geometry/QORCurve.h"
#include "operators/QORHYXOperator.h"

/// The dimension of the affine support of a curve over limits: 0 for a point, 1 for a
/// line, 2 for a plane, 3 otherwise. The spread of the curve's samples about their
/// centroid along each principal axis is compared with the resolution.
class QOR_KERNEL_API QORCurveAffineSupport : public QORHYXOperator {
 public:
  /// @throws QORMathInputError on a null curve.
  QORCurveAffineSupport(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfiguration,
                        const QORCurve* iCurve, const QORCrvLimits& iLimits);
  ~QORCurveAffineSupport() override;
  /// The dimension after Run (−1 before).
  int GetDimension() const noexcept { return _Dimension; }

 protected:
  /// Run: 0.
  int RunOperator() override;

 private:
  const QORCurve* _Curve;
  QORCrvLimits _Limits;
  int _Dimension = -1;
};

/// The operator; skill 0 runs it at creation. The caller owns it.
QOR_KERNEL_API QORCurveAffineSupport* QORCreateCurveAffineSupport(
    QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfiguration, const QORCurve* iCurve,
    const QORCrvLimits& iLimits, QORSkillValue iSkill);
