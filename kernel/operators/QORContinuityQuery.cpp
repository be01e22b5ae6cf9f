/*
 * Finds the lowest continuity order of a curve strictly inside its limits, as the minimum over the
 * knots it meets. The curve's own knots are read directly; for a curve on a surface, u(t) and v(t)
 * are also sampled to see which knot lines of the support they pass.
 */
#include "operators/QORContinuityQuery.h"

#include <algorithm>

#include "geometry/QORPCurve.h"
#include "nurbs/QORKnotVector.h"

namespace {

// Samples of u(t) and v(t) that find the knot lines a curve on a surface crosses.
constexpr int kCrossingSamples = 256;

// Knot ranks start at 1 while the array starts at 0, hence the i − 1; the first and last knots are
// skipped. A degree 5 knot of multiplicity 3 gives 5 − 3 = 2.
int InnerKnotContinuity(const QORKnotVector& iKnots, double iLo, double iHi) {
  int lowest = QORContinuityQuery::kSmooth;
  for (int i = 2; i < iKnots.GetNumberOfKnots(); ++i) {
    const double k = iKnots.GetKnots()[i - 1];
    if (k > iLo && k < iHi)
      lowest = std::min(lowest, iKnots.GetDegree() - iKnots.GetKnotMultiplicity(i));
  }
  return lowest;
}

}  // namespace

int QORContinuityQuery::GetMinContinuity(const QORCurve* iCurve, const QORCrvLimits& iLimits) {
  if (!iCurve) return 0;
  const QORCrvLimits& limits = iLimits.IsEmpty() ? iCurve->GetLimits() : iLimits;
  const double lo = limits.GetLow().GetParam(), hi = limits.GetHigh().GetParam();
  int lowest = kSmooth;
  if (const QORKnotVector* knots = iCurve->GetKnotVector())
    lowest = InnerKnotContinuity(*knots, lo, hi);
  const auto* pcurve = dynamic_cast<const QORPCurve*>(iCurve);
  if (!pcurve) return lowest;
  const QORSurface* support = pcurve->GetSupport();
  const QORKnotVector* surfaceKnots[2] = {support->GetKnotVectorU(), support->GetKnotVectorV()};
  for (int c = 0; c < 2; ++c) {
    const QORKnotVector* kv = surfaceKnots[c];
    if (!kv) continue;
    // A knot line met strictly inside the limits carries its continuity onto the curve.
    QORSurParam first = pcurve->GetSurParam(QORCrvParam(lo));
    double prev = c == 0 ? first.GetParamU() : first.GetParamV();
    for (int s = 1; s <= kCrossingSamples; ++s) {
      const QORSurParam p = pcurve->GetSurParam(QORCrvParam(lo + (hi - lo) * s / kCrossingSamples));
      const double x = c == 0 ? p.GetParamU() : p.GetParamV();
      for (int i = 2; i < kv->GetNumberOfKnots(); ++i) {
        const double k = kv->GetKnots()[i - 1];
        // A sign change means the knot lies between two samples. A sample exactly on the knot
        // makes the product zero, so it is caught by equality instead, except at the last sample,
        // which is the end of the limits and not inside them.
        const bool crosses = (prev - k) * (x - k) < 0.0 || (x == k && s < kCrossingSamples);
        if (crosses) lowest = std::min(lowest, kv->GetDegree() - kv->GetKnotMultiplicity(i));
      }
      prev = x;
    }
  }
  return lowest;
}
