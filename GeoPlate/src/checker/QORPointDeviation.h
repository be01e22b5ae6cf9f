#pragma once
// The deviation of a surface from what a constraint imposes at one point: G0 a distance,
// G1 the angle of the normals in degrees, G2 a curvature gap. The builder's loading, the
// mid-point measure, the result checks and the curve checks all measure through it;
// they differ only in their thresholds and curvature floors.
#include <algorithm>
#include <optional>

#include "geometry/QORGeoParams.h"
#include "geometry/QORLocalAnalysis2D.h"
#include "math/QORMathPoint.h"
#include "math/QORMathSupportNormal.h"

class QORSurface;
class QORTolerance;

/// What a constraint imposes at a point: the point and the derivatives of its support,
/// the second ones in the contacts' order (uu, vv, uv).
struct QORTargetFrame {
  QORMathPoint point;
  QORMathVector Du, Dv, Duu, Dvv, Duv;
  /// The sense (+1 or −1) in which the support's domain lies from the point along u and
  /// along v, where the frame knows it: the normal on a pole is the limit from there.
  int insideU = 1, insideV = 1;
  /// Du × Dv, not normalised; where a first derivative vanishes (the support's pole, the
  /// apex of a cone) the limit of the normal from inside the domain, taken with the mixed
  /// derivative. Empty where the support has no normal: the caller measures nothing then.
  std::optional<QORMathVector> Normal() const {
    QORMathVector n;
    if (!QORMathSupportNormal(Du, Dv, Duv, n, insideU, insideV)) return std::nullopt;
    return n;
  }
  /// Whether Du × Dv itself vanishes here (a pole, the apex of a cone, a collapsed row of
  /// NURBS poles, parallel derivatives): the normal above is then a limit, and neither the
  /// mean and Gaussian curvatures nor a normal curvature can be read from this frame.
  bool IsDegenerate() const { return QORMathIsDegenerateFrame(Du, Dv, Duv); }
};

/// The angle of two normals in degrees, folded to at most 90 (the sense of a normal does
/// not matter): 120 counts as 60.
double QORFoldedAngleDegrees(const QORMathVector& iFirst, const QORMathVector& iSecond);

/// The curvature gap of two supports by their mean (H) and Gaussian (K) curvatures:
/// max(√|Kc − Ks|, ||Hc| − |Hs||), or with |Hc − Hs| when not iAbsoluteMean (level 0).
double QORMeanGaussianDeviation(double iHc, double iKc, double iHs, double iKs, bool iAbsoluteMean);

/// How the normal curvature across a boundary is compared.
struct QORTransverseRule {
  /// Small curvatures count as flat and the reference is relative; otherwise the raw gap
  /// is compared with the caller's tolerance.
  bool relative = false;
  /// The flat floor s: with `relative`, a curvature below it counts as flat.
  double floor = 0.0;
  /// The reference is max(|target curvature|, s) times this.
  double relativeTolerance = 0.05;
  /// The least denominator of the relative estimate.
  double estimateFloor = 0.0;
};

/// The result of a transverse measure.
struct QORTransverseDeviation {
  enum class Status { kMeasured, kTargetFailed, kProjectionFailed };
  Status status = Status::kMeasured;
  double target = 0.0;     ///< cc: the target support's normal curvature
  double surface = 0.0;    ///< cs: the surface's, signed by the target's normal
  double deviation = 0.0;  ///< |cs − cc|, flats floored when relative
  double reference = 0.0;  ///< max(|cc|, s) × relative tolerance (relative rule only)
  double estimate = 0.0;   ///< deviation / max(estimate floor, (|cc| + |cs|) / 2)
  bool Measured() const { return status == Status::kMeasured; }
};

/// The flat-floor rule on two curvatures: the gap |cs − cc| where both exceed s, the gap
/// to the floor where only one does, 0 where neither does.
double QORFlooredCurvatureGap(double iTarget, double iSurface, double iFloor);

/// The surface side of a point measure: the surface's point, normal and local analysis
/// at one (u, v).
class QORPointDeviation {
 public:
  /// The surface normal starts as (1, 0, 0) where the surface has none.
  QORPointDeviation(const QORSurface& iSurface, const QORSurParam& iUV);

  const QORMathPoint& GetPoint() const { return _Point; }
  const QORMathVector& GetNormal() const { return _Normal; }

  /// |S(u, v) − iTarget|.
  double G0(const QORMathPoint& iTarget) const { return _Point.DistanceTo(iTarget); }
  /// The folded angle of the surface normal and iTargetNormal, degrees.
  double G1(const QORMathVector& iTargetNormal) const {
    return QORFoldedAngleDegrees(_Normal, iTargetNormal);
  }
  /// By mean and Gaussian curvatures.
  double G2(const QORTargetFrame& iTarget, bool iAbsoluteMean) const;
  /// The normal curvatures of the target support and of the surface in iDirection
  /// (tangent to both, across the boundary). iTargetNormal is the target's unit normal:
  /// the surface's curvature is negated where the two normals oppose. A null normal
  /// makes the target curvature fail.
  QORTransverseDeviation G2Across(const QORTolerance* iTol, const QORTargetFrame& iTarget,
                                  const QORMathVector& iTargetNormal,
                                  const QORMathVector& iDirection,
                                  const QORTransverseRule& iRule) const;

 private:
  const QORLocalAnalysis2D& Analysis() const;

  const QORSurface& _Surface;
  QORSurParam _UV;
  QORMathPoint _Point;
  QORMathVector _Normal{1.0, 0.0, 0.0};
  mutable std::optional<QORLocalAnalysis2D> _Analysis;
};
