#include "operators/QORDmxApproxSurface.h"

#include <algorithm>
#include <cmath>

#include "geometry/QORGeoParams.h"
#include "geometry/QORSurface.h"
#include "math/QORMathPoint.h"

namespace {

// The step of the differences, as a part of the parameter range: small against the
// curvature of the derivatives, large against the rounding of third derivatives.
constexpr double kRelativeStep = 1e-3;

// d/dt of a third derivative by the central difference of step h, refined once:
// (4 D(h/2) − D(h)) / 3 cancels the h² term.
template <class F>
QORMathVector Richardson(F&& iThird, double h) {
  const auto central = [&](double s) { return (iThird(s) - iThird(-s)) * (0.5 / s); };
  return (central(0.5 * h) * 4.0 - central(h)) * (1.0 / 3.0);
}

}  // namespace

int QORComputeDu2Dv2(QORSoftwareConfiguration* /*iConfiguration*/, const QORSurface* iSurface,
                     const QORSurParam& iParam, QORMathVector& oResult, int /*iUnused1*/,
                     int /*iUnused2*/) {
  if (iSurface == nullptr) return 1;
  double u0, v0, u1, v1;
  iSurface->GetLimits().GetExtremities(u0, v0, u1, v1);
  const double hu = kRelativeStep * std::max(1.0, std::abs(u1 - u0));
  const double hv = kRelativeStep * std::max(1.0, std::abs(v1 - v0));
  const double u = iParam.GetParamU(), v = iParam.GetParamV();
  QORSurfaceFrame frame;
  const QORMathVector alongV = Richardson(
      [&](double s) {
        iSurface->EvalFrame(u, v + s, 3, frame);
        return frame.Suuv;
      },
      hv);
  const QORMathVector alongU = Richardson(
      [&](double s) {
        iSurface->EvalFrame(u + s, v, 3, frame);
        return frame.Suvv;
      },
      hu);
  oResult = (alongV + alongU) * 0.5;
  return 0;
}
