/*
 * Evaluates a plane from an origin and two unit directions, and inverts that map to project
 * points. SetFrame is the one place that writes the frame, and it derives the normal and the Gram
 * terms along with it, so the other methods can use them without checks.
 */
#include "geometry/QORPlane.h"

#include <cmath>

#include "geometry/QORCurve.h"
#include "system/QORError.h"

namespace {
constexpr int kPlaneInputError = 0x30005;
// Directions closer to parallel than this sine make no plane.
constexpr double kParallelSine = 1e-12;
}  // namespace

QORPlane::QORPlane(const QORMathPoint& iOrigin, const QORMathVector& iFirst,
                   const QORMathVector& iSecond, const QORSurLimits& iLimits)
    : QORSurface(iLimits) {
  SetFrame(iOrigin, iFirst, iSecond);
}

void QORPlane::SetFrame(const QORMathPoint& iOrigin, const QORMathVector& iFirst,
                        const QORMathVector& iSecond) {
  QORCheckFinite(iOrigin);
  QORCheckFinite(iFirst);
  QORCheckFinite(iSecond);
  QORMathVector d1 = iFirst, d2 = iSecond;
  // Normalize gives back the length before scaling, so zero marks a null direction.
  if (d1.Normalize() == 0.0 || d2.Normalize() == 0.0)
    QORMathInputError(kPlaneInputError, "plane with a null direction").Throw(QOR_HERE);
  QORMathVector normal = d1.Cross(d2);
  // For unit vectors the length of the cross product is the sine of their angle.
  if (normal.Normalize() < kParallelSine)
    QORMathInputError(kPlaneInputError, "plane with parallel directions").Throw(QOR_HERE);
  // Stored only after every check, so a refused frame leaves the plane unchanged.
  _Origin = iOrigin, _D1 = d1, _D2 = d2, _Normal = normal;
  _G11 = 1.0, _G22 = 1.0, _G12 = d1.Dot(d2), _Det = 1.0 - _G12 * _G12;
}

QORSurParam QORPlane::Projection(const QORMathPoint& iPoint) const {
  const QORMathVector w = iPoint - _Origin;
  // Solves the 2 × 2 Gram system, as plain dot products are (u, v) only for orthogonal directions.
  // With D1·D2 = 0.6, _Det is 0.64; a = 5 and b = 6.2 give u = (5 − 3.72) / 0.64 = 2 and v = (6.2
  // − 3) / 0.64 = 5.
  const double a = w.Dot(_D1), b = w.Dot(_D2);
  return {(a * _G22 - b * _G12) / _Det, (b * _G11 - a * _G12) / _Det};
}

void QORPlane::EvalFrame(double iU, double iV, int iOrder, QORSurfaceFrame& oFrame) const {
  oFrame = QORSurfaceFrame();
  oFrame.S = _Origin + iU * _D1 + iV * _D2;
  if (iOrder >= 1) oFrame.Su = _D1, oFrame.Sv = _D2;
}

bool QORPlane::EvalNormal(const QORSurParam&, QORMathVector& oNormal) const {
  oNormal = _Normal;
  return true;
}

unsigned char QORPlane::IsAKindOf(const char* iClassName) const {
  static const char* const names[] = {"QORPlane", nullptr};
  return QORIsNameInChain(iClassName, names) ? 1 : QORSurface::IsAKindOf(iClassName);
}

bool QORPlane::HasType(std::uint32_t iType) const {
  return iType == static_cast<std::uint32_t>(QORGeoType::kExactNormalSurface) ||
         QORSurface::HasType(iType);
}
