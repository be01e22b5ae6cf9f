/*
 * Measures how far a surface is from a target at one (u, v). The constructor evaluates the point
 * and normal once; the curvature measures share one local analysis, built when first needed. In
 * the transverse measure the target's curvature comes first, then the surface's, and a failure of
 * the target's curvature or of the projection ends it with a status.
 */
#include "GeoPlate/src/checker/QORPointDeviation.h"

#include <algorithm>
#include <cmath>

#include "QORGeoPlateUtilities.h"
#include "geometry/QORSurface.h"
#include "math/QORMathCurvature.h"

namespace {
constexpr double kRightAngleDegrees = 90.0;

double Sign(double iValue) {
  return iValue > 0.0 ? 1.0 : (iValue < 0.0 ? -1.0 : 0.0);
}
}  // namespace

double QORFoldedAngleDegrees(const QORMathVector& iFirst, const QORMathVector& iSecond) {
  const double angle = iFirst.AngleTo(iSecond);
  return angle > kRightAngleDegrees ? 2.0 * kRightAngleDegrees - angle : angle;
}

// The square root brings the Gaussian gap to the unit of a mean curvature, so that the larger of
// the two can be taken. Hc = 0.5 and Hs = -0.5 give a mean gap of 0 with iAbsoluteMean and 1
// without.
double QORMeanGaussianDeviation(double iHc, double iKc, double iHs, double iKs,
                                bool iAbsoluteMean) {
  const double mean =
      iAbsoluteMean ? std::fabs(std::fabs(iHc) - std::fabs(iHs)) : std::fabs(iHc - iHs);
  return std::max(std::sqrt(std::fabs(iKc - iKs)), mean);
}

double QORFlooredCurvatureGap(double iTarget, double iSurface, double iFloor) {
  const bool flatTarget = std::fabs(iTarget) < iFloor, flatSurface = std::fabs(iSurface) < iFloor;
  if (flatTarget && flatSurface) return 0.0;
  // The flat side is replaced by the floor with the other side's sign: target -0.05, surface 0.002
  // and floor 0.01 give |-0.05 + 0.01| = 0.04.
  if (flatSurface) return std::fabs(iTarget - Sign(iTarget) * iFloor);
  if (flatTarget) return std::fabs(iSurface - Sign(iSurface) * iFloor);
  return std::fabs(iSurface - iTarget);
}

QORPointDeviation::QORPointDeviation(const QORSurface& iSurface, const QORSurParam& iUV)
    : _Surface(iSurface), _UV(iUV) {
  _Surface.EvalPoint(_UV, _Point);
  QORMathVector normal;
  // Evaluating into a local keeps the initial (1, 0, 0) in _Normal when the surface reports no
  // normal.
  if (_Surface.EvalNormal(_UV, normal)) _Normal = normal;
}

const QORLocalAnalysis2D& QORPointDeviation::Analysis() const {
  if (!_Analysis) _Analysis.emplace(&_Surface, _UV);
  return *_Analysis;
}

double QORPointDeviation::G2(const QORTargetFrame& iTarget, bool iAbsoluteMean) const {
  // The mixed derivative goes before Dvv here, unlike the order of the frame's fields.
  const double hc = MeanCurvature(iTarget.Du, iTarget.Dv, iTarget.Duu, iTarget.Duv, iTarget.Dvv);
  const double kc =
      GaussianCurvature(iTarget.Du, iTarget.Dv, iTarget.Duu, iTarget.Duv, iTarget.Dvv);
  return QORMeanGaussianDeviation(hc, kc, Analysis().GetMeanCurvature(),
                                  Analysis().GetGaussianCurvature(), iAbsoluteMean);
}

QORTransverseDeviation QORPointDeviation::G2Across(const QORTolerance* iTol,
                                                   const QORTargetFrame& iTarget,
                                                   const QORMathVector& iTargetNormal,
                                                   const QORMathVector& iDirection,
                                                   const QORTransverseRule& iRule) const {
  QORTransverseDeviation out;
  if (QORGeoPlateUtilities::ComputeNormalCurvature(iTol, iTarget.Du, iTarget.Dv, iTarget.Duu,
                                                   iTarget.Duv, iTarget.Dvv, iDirection,
                                                   out.target) != 0) {
    out.status = QORTransverseDeviation::Status::kTargetFailed;
    return out;
  }
  double x = 0.0, y = 0.0;
  if (!Analysis().ProjectVector(iDirection, x, y)) {
    out.status = QORTransverseDeviation::Status::kProjectionFailed;
    return out;
  }
  // Both curvatures are signed by their own normals; the surface's is turned to the
  // target's side.
  out.surface = Analysis().GetCurvatureAlongDirection(x, y);
  // Only the sign of the dot product counts; perpendicular normals leave the curvature as it is.
  if (iTargetNormal.Dot(_Normal) < 0.0) out.surface = -out.surface;
  out.deviation = std::fabs(out.surface - out.target);
  if (iRule.relative) {
    // The floor keeps the reference from shrinking to nothing on a flat target: target 0.001,
    // floor 0.01 and tolerance 0.05 give 0.01 × 0.05 = 0.0005.
    out.reference = std::max(std::fabs(out.target), iRule.floor) * iRule.relativeTolerance;
    out.deviation = QORFlooredCurvatureGap(out.target, out.surface, iRule.floor);
  }
  out.estimate = out.deviation / std::max(iRule.estimateFloor,
                                          0.5 * (std::fabs(out.target) + std::fabs(out.surface)));
  return out;
}
