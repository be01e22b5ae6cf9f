/*
 * Interpolates points of any dimension by a quintic curve, built as one Bézier piece per pair of
 * neighbouring points. The constructor checks and copies its input; RunOperator fills in the
 * derivatives that were not imposed, writes the poles of the pieces, then lowers the inner knots
 * from multiplicity 5 to 3. Neighbouring pieces read the same stored first and second derivatives
 * at their common point, and that is what makes the knot removal exact.
 */
#include "operators/QORCrvQuinticInterpolation.h"

#include <cmath>

#include "geometry/QORGeoFactory.h"
#include "math/QORMathFunctionX.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORError.h"
#include "system/QORStatus.h"

namespace {
constexpr int kQuinticInputError = 0x30070;
// The condition that imposes the first and second derivatives together; neither can be imposed
// alone.
constexpr int kImposed = 3;
}  // namespace

// Everything is copied, so the caller's sets and arrays need not outlive the construction. Both
// arrays must hold one entry per point.
QORCrvQuinticInterpolation::QORCrvQuinticInterpolation(QORGeoFactory* iFactory,
                                                       QORSoftwareConfiguration* iConfiguration,
                                                       const QORMathSetOfPointsND& iPoints,
                                                       const double* iParameters,
                                                       const QORMathSetOfPointsND* iFirst,
                                                       const QORMathSetOfPointsND* iSecond,
                                                       const int* iConditions, int)
    : QORHYXOperator(iFactory, iConfiguration),
      _Dimension(iPoints.GetDimension()),
      _Count(iPoints.GetNumberOfPoints()) {
  if (_Count < 2 || !iParameters || !iConditions)
    QORMathInputError(kQuinticInputError, "interpolation of fewer than two points").Throw(QOR_HERE);
  _Params.assign(iParameters, iParameters + _Count);
  _Conditions.assign(iConditions, iConditions + _Count);
  for (int i = 0; i < _Count; ++i) {
    // The negated comparison refuses equal parameters too: a span of zero length would have no
    // slope to scale.
    if (!std::isfinite(_Params[i]) || (i > 0 && !(_Params[i] > _Params[i - 1])))
      QORMathInputError(kQuinticInputError, "parameters that do not increase").Throw(QOR_HERE);
    if (_Conditions[i] != 0 && _Conditions[i] != kImposed)
      QORMathInputError(kQuinticInputError, "condition other than 0 or 3").Throw(QOR_HERE);
    if (_Conditions[i] == kImposed && (!iFirst || !iSecond || iFirst->GetNumberOfPoints() <= i ||
                                       iSecond->GetNumberOfPoints() <= i))
      QORMathInputError(kQuinticInputError, "imposed derivatives missing").Throw(QOR_HERE);
  }
  // Coordinates are stored point by point: coordinate c of point i is at i · dimension + c. In
  // dimension 3, the y of point 2 is at index 7.
  _Points.resize(static_cast<std::size_t>(_Count) * _Dimension);
  _D1.assign(_Points.size(), 0.0), _D2.assign(_Points.size(), 0.0);
  for (int i = 0; i < _Count; ++i)
    for (int c = 0; c < _Dimension; ++c) {
      _Points[i * _Dimension + c] = iPoints.GetCoordAtPoint(i, c);
      if (_Conditions[i] == kImposed) {
        _D1[i * _Dimension + c] = iFirst->GetCoordAtPoint(i, c);
        _D2[i * _Dimension + c] = iSecond->GetCoordAtPoint(i, c);
      }
    }
}

QORCrvQuinticInterpolation::~QORCrvQuinticInterpolation() = default;

// The earlier result is dropped first, so a failed run leaves null and not an old curve.
int QORCrvQuinticInterpolation::RunOperator() {
  _Result.reset();
  // The free derivatives: those of the cubic spline of each coordinate.
  std::vector<double> values(_Count);
  for (int c = 0; c < _Dimension; ++c) {
    for (int i = 0; i < _Count; ++i) values[i] = _Points[i * _Dimension + c];
    // One scalar spline per coordinate, through the points alone: imposed derivatives do not
    // influence the free ones at other points.
    std::unique_ptr<QORMathFunctionX> spline(QORMathFunctionX::CreateCubicInterpolation(
        _Count, _Params.data(), values.data(),
        _Factory ? _Factory->GetTolerance() : *QORGetDefaultTolerance()));
    if (!spline) return kFailure;
    for (int i = 0; i < _Count; ++i)
      if (_Conditions[i] != kImposed) {
        _D1[i * _Dimension + c] = spline->EvalFirstDeriv(_Params[i]);
        _D2[i * _Dimension + c] = spline->EvalSecondDeriv(_Params[i]);
      }
  }
  // Quintic Hermite spans as Bézier pieces: with h the span,
  //   P1 = p0 + h d0/5, P2 = p0 + 2h d0/5 + h² s0/20, and symmetrically at the end.
  const int spans = _Count - 1;
  std::vector<double> poles;
  // Each span writes its first five poles, as its sixth is the first of the next span; the closing
  // point is added once after the loop. Three points make 2 · 5 + 1 = 11 poles.
  poles.reserve(static_cast<std::size_t>(5 * spans + 1) * _Dimension);
  auto at = [this](const std::vector<double>& v, int i, int c) { return v[i * _Dimension + c]; };
  for (int i = 0; i < spans; ++i) {
    const double h = _Params[i + 1] - _Params[i];
    for (int k = 0; k < 5; ++k)
      for (int c = 0; c < _Dimension; ++c) {
        const double p0 = at(_Points, i, c), d0 = at(_D1, i, c), s0 = at(_D2, i, c);
        const double p1 = at(_Points, i + 1, c), d1 = at(_D1, i + 1, c), s1 = at(_D2, i + 1, c);
        // For p = t² on [0, 2], h = 2, the ends are 0 and 4, the slopes 0 and 4, and both second
        // derivatives 2. The poles are 0, 0, 0.4, 1.2, 2.4, then 4 from the end point: the same
        // parabola raised to degree 5.
        const double value[5] = {p0, p0 + h * d0 / 5.0, p0 + 2.0 * h * d0 / 5.0 + h * h * s0 / 20.0,
                                 p1 - 2.0 * h * d1 / 5.0 + h * h * s1 / 20.0, p1 - h * d1 / 5.0};
        poles.push_back(value[k]);
      }
  }
  for (int c = 0; c < _Dimension; ++c) poles.push_back(at(_Points, spans, c));
  // The Bézier pieces join with C2 by construction: two of the five copies of each inner
  // knot go exactly, leaving triple knots.
  std::vector<int> mults(_Count, 5);
  // End knots of multiplicity 6 clamp the curve to its first and last points. With three points, 6
  // + 5 + 6 = 17 knots match 11 poles of degree 5 (11 + 5 + 1).
  mults.front() = mults.back() = 6;
  const QORKnotVector knots(5, 0, _Count, _Params.data(), mults.data(), 0);
  _Result = std::make_unique<QORDmxNurbsMultiForm>(
      QORMathNurbsMultiForm(knots, _Dimension, 1, poles.data(), nullptr));
  // Two points leave no inner knot, and the loop does not run.
  for (int i = 1; i < spans; ++i) _Result->KnotRemoval(_Params[i], 2);
  return kSuccess;
}

const QORMathNurbsMultiForm* QORCrvQuinticInterpolation::GetResult(int iKind, int iIndex) const {
  // Any pair other than (2, 1) answers null, even after a successful run.
  return iKind == 2 && iIndex == 1 ? _Result.get() : nullptr;
}

QORCrvQuinticInterpolation* QORCreateCrvQuinticInterpolation(
    QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfiguration,
    const QORMathSetOfPointsND& iPoints, const double* iParameters,
    const QORMathSetOfPointsND* iFirst, const QORMathSetOfPointsND* iSecond, const int* iConditions,
    int iUnused) {
  return new QORCrvQuinticInterpolation(iFactory, iConfiguration, iPoints, iParameters, iFirst,
                                        iSecond, iConditions, iUnused);
}
