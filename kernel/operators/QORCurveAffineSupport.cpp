/*
 * Measures how many dimensions a curve really fills within its limits: 0 for a point, 1 for a
 * line, 2 for a plane, 3 otherwise. RunOperator samples the curve, takes the principal axes of the
 * samples about their centroid, and counts the axes along which some sample lies farther away than
 * the resolution.
 */
#include "operators/QORCurveAffineSupport.h"

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/QORGeoFactory.h"
#include "math/QORMath3x3Matrix.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORError.h"
#include "system/QORStatus.h"

namespace {
constexpr int kSamplesPerPiece = 16;
constexpr int kPieces = 16;
}  // namespace

QORCurveAffineSupport::QORCurveAffineSupport(QORGeoFactory* iFactory,
                                             QORSoftwareConfiguration* iConfiguration,
                                             const QORCurve* iCurve, const QORCrvLimits& iLimits)
    : QORHYXOperator(iFactory, iConfiguration), _Curve(iCurve) {
  constexpr int kSupportInputError = 0x30090;
  if (!iCurve) QORMathInputError(kSupportInputError, "support of a null curve").Throw(QOR_HERE);
  _Limits =
      iLimits.IsEmpty() ? iCurve->GetLimits() : QORCrvLimits(iLimits.GetLow(), iLimits.GetHigh());
}

QORCurveAffineSupport::~QORCurveAffineSupport() = default;

int QORCurveAffineSupport::RunOperator() {
  const double lo = _Limits.GetLow().GetParam(), hi = _Limits.GetHigh().GetParam();
  // Samples on every knot arc as well as uniformly: a polyline bends only at its knots.
  std::vector<double> ts;
  // 16 · 16 steps give 257 uniform samples, both ends included. Knots equal to an end are left out
  // below, since the ends are already there.
  for (int k = 0; k <= kPieces * kSamplesPerPiece; ++k)
    ts.push_back(lo + (hi - lo) * k / (kPieces * kSamplesPerPiece));
  if (const QORKnotVector* knots = _Curve->GetKnotVector())
    for (int i = 0; i < knots->GetNumberOfKnots(); ++i)
      if (knots->GetKnots()[i] > lo && knots->GetKnots()[i] < hi)
        ts.push_back(knots->GetKnots()[i]);
  std::vector<QORMathPoint> points;
  QORMathVector sum;
  for (const double t : ts) {
    points.push_back(_Curve->EvalPoint(t));
    sum += QORMathVector(points.back());
  }
  const QORMathPoint centre(sum / static_cast<double>(points.size()));
  // The sum is not divided by the number of samples: only the directions of the axes are used, and
  // scaling does not change them.
  double m[9] = {};
  for (const QORMathPoint& p : points) {
    const QORMathVector d = p - centre;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m[3 * r + c] += d[r] * d[c];
  }
  double values[3] = {0, 0, 0};
  QORMathVector vectors[3];
  QORMath3x3Matrix(m).EigenVectors(values, vectors);
  // The largest distance along each principal axis, against the resolution.
  const double resolution = QORResolutionOf(_Factory);
  _Dimension = 0;
  // The order of the axes does not matter to the count. A flat circle of radius 5 spreads by about
  // 5 along two axes and by rounding error along the third, which gives 2.
  for (int a = 0; a < 3; ++a) {
    double spread = 0.0;
    for (const QORMathPoint& p : points)
      spread = std::max(spread, std::abs((p - centre).Dot(vectors[a])));
    if (spread > resolution) ++_Dimension;
  }
  return kSuccess;
}

QORCurveAffineSupport* QORCreateCurveAffineSupport(QORGeoFactory* iFactory,
                                                   QORSoftwareConfiguration* iConfiguration,
                                                   const QORCurve* iCurve,
                                                   const QORCrvLimits& iLimits,
                                                   QORSkillValue iSkill) {
  // Held by a smart pointer until the return, so the operator is freed if Run throws. With another
  // skill value the caller has to run it.
  auto op = std::make_unique<QORCurveAffineSupport>(iFactory, iConfiguration, iCurve, iLimits);
  if (iSkill == QORSkillRunAtCreation) op->Run();
  return op.release();
}
