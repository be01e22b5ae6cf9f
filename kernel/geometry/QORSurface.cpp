/*
 * Builds the general services of a surface on a single virtual method, EvalFrame: points,
 * derivatives, tangent plane, normal and bounding box all ask it for a frame of the order they
 * need. The stored limits tell the tangent code which way is inside at a border, and give
 * isoparametric curves their ends. Coordinate functions are created on demand, lent out and
 * counted.
 */
#include "geometry/QORSurface.h"

#include <algorithm>
#include <cmath>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORPCurve.h"
#include "system/QORError.h"

namespace {
constexpr int kSurfaceInputError = 0x30003;
// A derivative shorter than this fraction of the surface's scale counts as vanishing.
constexpr double kVanishingDerivative = 1e-10;
// Samples per direction of the box; its deviation bound takes a safety factor.
constexpr int kBoxSamples = 17;
constexpr double kBoxSafety = 2.0;
}  // namespace

void QORCheckSurfaceLimits(const QORSurLimits& iLimits) {
  const QORUVBox& box = iLimits.GetBox();
  // Zero width or height is refused as well, so every surface has a real extent in both
  // directions.
  if (iLimits.IsEmpty() || !std::isfinite(box.uMin) || !std::isfinite(box.uMax) ||
      !std::isfinite(box.vMin) || !std::isfinite(box.vMax) || box.uMin == box.uMax ||
      box.vMin == box.vMax)
    QORMathInputError(kSurfaceInputError, "surface limits empty or not finite").Throw(QOR_HERE);
}

QORSurface::QORSurface(const QORSurLimits& iLimits) : _Limits(iLimits) {
  QORCheckSurfaceLimits(iLimits);
}

void QORSurface::SetLimits(const QORSurLimits& iLimits) {
  QORCheckSurfaceLimits(iLimits);
  _Limits = iLimits;
}

QORMathPoint QORSurface::EvalPoint(const QORSurParam& iParam) const {
  QORSurfaceFrame frame;
  EvalFrame(iParam.GetParamU(), iParam.GetParamV(), 0, frame);
  return frame.S;
}

void QORSurface::EvalPoint(const QORSurParam& iParam, QORMathPoint& oPoint) const {
  oPoint = EvalPoint(iParam);
}

void QORSurface::EvalFirstDeriv(const QORSurParam& iParam, QORMathVector& oSu,
                                QORMathVector& oSv) const {
  QORSurfaceFrame frame;
  EvalFrame(iParam.GetParamU(), iParam.GetParamV(), 1, frame);
  oSu = frame.Su, oSv = frame.Sv;
}

void QORSurface::EvalSecondDeriv(const QORSurParam& iParam, QORMathVector& oSuu,
                                 QORMathVector& oSuv, QORMathVector& oSvv) const {
  QORSurfaceFrame frame;
  EvalFrame(iParam.GetParamU(), iParam.GetParamV(), 2, frame);
  oSuu = frame.Suu, oSuv = frame.Suv, oSvv = frame.Svv;
}

namespace {

// Where a first derivative vanishes along a border (a pole), its direction is that of
// the mixed derivative, taken towards the inside: Su(u, v0 + h) ≈ h Suv(u, v0).
QORMathVector LimitDirection(const QORMathVector& iFirst, const QORMathVector& iMixed,
                             double iParam, double iLow, double iHigh, double iScale) {
  // A derivative long enough for the surface's scale is used as it is; the rest is for poles.
  if (iFirst.Norm() > kVanishingDerivative * iScale) return iFirst;
  // Plus at the low border, minus at the high one. For limits 0 to 1 and a parameter of 1, the
  // inside lies at lower values, so the mixed derivative is reversed.
  const double inward = (iParam - iLow) <= (iHigh - iParam) ? 1.0 : -1.0;
  return inward * iMixed;
}

double FrameScale(const QORSurfaceFrame& f) {
  // Counting Suv keeps a usable scale where a first derivative vanishes. The tiny floor keeps it
  // positive when all three are zero; the mixed derivative is then zero too, and EvalTangentPlane
  // returns false.
  return std::max({f.Su.Norm(), f.Sv.Norm(), f.Suv.Norm(), 1e-300});
}

}  // namespace

bool QORSurface::EvalTangentPlane(const QORSurParam& iParam, QORMathVector& oDirU,
                                  QORMathVector& oDirV) const {
  QORSurfaceFrame f;
  const double u = iParam.GetParamU(), v = iParam.GetParamV();
  // Order 2 even for a tangent plane, because the limit direction at a pole needs Suv.
  EvalFrame(u, v, 2, f);
  const QORUVBox& box = _Limits.GetBox();
  const double scale = FrameScale(f);
  // The limits are crossed on purpose: Su vanishes along a border of constant v, so the way inside
  // is measured in v, and for Sv in u.
  oDirU = LimitDirection(f.Su, f.Suv, v, box.vMin, box.vMax, scale);
  oDirV = LimitDirection(f.Sv, f.Suv, u, box.uMin, box.uMax, scale);
  const double nu = oDirU.Norm(), nv = oDirV.Norm();
  if (nu == 0.0 || nv == 0.0) return false;
  // Compares the sine of the angle between the directions with the threshold, whatever their
  // lengths; nearly parallel ones span no plane.
  return oDirU.Cross(oDirV).Norm() > kVanishingDerivative * nu * nv;
}

bool QORSurface::EvalNormal(const QORSurParam& iParam, QORMathVector& oNormal) const {
  QORMathVector du, dv;
  const bool ok = EvalTangentPlane(iParam, du, dv);
  // oNormal is written even when the result is false, so callers must test the result before using
  // it.
  oNormal = du.Cross(dv);
  oNormal.Normalize();
  return ok;
}

bool QORSurface::GetBox(QORMathPoint& oLow, QORMathPoint& oHigh,
                        const QORSurLimits* iLimits) const {
  const QORSurLimits& limits = iLimits ? *iLimits : _Limits;
  if (limits.IsEmpty()) return false;
  const QORUVBox& box = limits.GetBox();
  // 17 samples make 16 cells, so a box 8 wide in u gives hu = 0.5.
  const double hu = box.Width() / (kBoxSamples - 1), hv = box.Height() / (kBoxSamples - 1);
  double low[3] = {1e300, 1e300, 1e300}, high[3] = {-1e300, -1e300, -1e300};
  double second = 0.0;  // largest |Suu| hu² + 2 |Suv| hu hv + |Svv| hv² met
  QORSurfaceFrame f;
  for (int i = 0; i < kBoxSamples; ++i)
    for (int j = 0; j < kBoxSamples; ++j) {
      EvalFrame(box.uMin + i * hu, box.vMin + j * hv, 2, f);
      for (int k = 0; k < 3; ++k)
        low[k] = std::min(low[k], f.S[k]), high[k] = std::max(high[k], f.S[k]);
      // Keeps the worst cell term over all samples, so one margin serves the whole box.
      second = std::max(
          second, f.Suu.Norm() * hu * hu + 2.0 * f.Suv.Norm() * hu * hv + f.Svv.Norm() * hv * hv);
    }
  // The surface strays from its bilinear interpolant of a cell by at most an eighth
  // of the second-order term.
  const double margin = kBoxSafety * second / 8.0;
  // A bilinear patch stays within the box of its corners, so widening the sampled range by the
  // deviation bound is enough. A largest term of 0.04 gives a margin of 2 × 0.04 / 8 = 0.01; on a
  // plane the margin is zero.
  oLow = QORMathPoint(low[0] - margin, low[1] - margin, low[2] - margin);
  oHigh = QORMathPoint(high[0] + margin, high[1] + margin, high[2] + margin);
  return true;
}

QORPCurve* QORSurface::CreateIsoparametric(int iDirection, double iParam, QORGeoFactory* iFactory) {
  const QORUVBox& box = _Limits.GetBox();
  if (iDirection != 1 && iDirection != 2)
    QORMathInputError(kSurfaceInputError, "isoparametric direction is 1 or 2").Throw(QOR_HERE);
  const bool constU = iDirection == 1;
  const double low = constU ? box.uMin : box.vMin, high = constU ? box.uMax : box.vMax;
  // Written as a negated range test so that NaN is refused too.
  if (!(iParam >= low && iParam <= high))
    QORMathInputError(kSurfaceInputError, "isoparametric value outside the limits").Throw(QOR_HERE);
  const QORSurParam a = constU ? QORSurParam(iParam, box.vMin) : QORSurParam(box.uMin, iParam);
  const QORSurParam b = constU ? QORSurParam(iParam, box.vMax) : QORSurParam(box.uMax, iParam);
  // The curve takes the free parameter as its own t. With v from 1 to 3 and constant u = 0.5, it
  // runs from (0.5, 1) to (0.5, 3) over limits 1 to 3, so t = 2 lies at (0.5, 2).
  const double t0 = constU ? box.vMin : box.uMin, t1 = constU ? box.vMax : box.uMax;
  if (iFactory) return iFactory->CreatePLine(this, a, b, QORCrvLimits(t0, t1));
  // Without a factory the curve belongs to the caller.
  return new QORPLine(this, a, b, QORCrvLimits(t0, t1));
}

unsigned char QORSurface::IsAKindOf(const char* iClassName) const {
  static const char* const names[] = {"QORSurface", nullptr};
  return QORIsNameInChain(iClassName, names) ? 1 : QORGeoObject::IsAKindOf(iClassName);
}

void QORSurface::TakeCoordinateFunctions(const QORMathFunctionXY*& oX, const QORMathFunctionXY*& oY,
                                         const QORMathFunctionXY*& oZ) const {
  // Made once and kept for the life of the surface, so nested takings share the same three
  // objects.
  for (int k = 0; k < 3; ++k)
    if (!_Functions[k]) _Functions[k] = std::make_unique<QORSurfaceCoordinateFunction>(*this, k);
  oX = _Functions[0].get(), oY = _Functions[1].get(), oZ = _Functions[2].get();
  ++_FunctionsTaken;
}

void QORSurface::GiveBackCoordinateFunctions() const {
  // Giving back only lowers the count and frees nothing; the test keeps the count from going below
  // zero.
  if (_FunctionsTaken <= 0)
    QORError("coordinate functions given back but not taken").Throw(QOR_HERE);
  --_FunctionsTaken;
}
