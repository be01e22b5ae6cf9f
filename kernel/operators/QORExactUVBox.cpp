/*
 * Computes a tight parameter box of a curve on a surface. It splits the range at the inner knots,
 * samples every arc, and adds each sample to the box. Where a derivative changes sign between two
 * samples, a bracketed Newton search finds the extremum and adds that point too.
 */
#include "operators/QORExactUVBox.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "nurbs/QORKnotVector.h"
#include "system/QORStatus.h"

namespace {
// Samples per knot arc (or per curve without knots): two extrema of one coordinate
// closer than this cannot both hide between two samples of a smooth arc.
constexpr int kSamplesPerArc = 32;
constexpr int kPolishSteps = 60;
}  // namespace

int QORExactUVBox(const QORPCurve* iCurve, const QORCrvLimits& iLimits, QORUVBox& oBox, int, int) {
  oBox = QORUVBox();
  if (!iCurve) return kFailure;
  // Empty limits stand for the curve's whole range.
  const QORCrvLimits& limits = iLimits.IsEmpty() ? iCurve->GetLimits() : iLimits;
  const double lo = limits.GetLow().GetParam(), hi = limits.GetHigh().GetParam();
  std::vector<double> breaks = {lo};
  if (const QORKnotVector* knots = iCurve->GetKnotVector())
    for (int i = 0; i < knots->GetNumberOfKnots(); ++i)
      if (knots->GetKnots()[i] > lo && knots->GetKnots()[i] < hi)
        breaks.push_back(knots->GetKnots()[i]);
  breaks.push_back(hi);
  auto eval = [iCurve](double t, int order, QORMathVector2D& d1, QORMathVector2D& d2) {
    QORMathPoint2D uv;
    iCurve->EvalUVAt(t, order, uv, &d1, &d2);
    return uv;
  };
  QORMathVector2D d1, d2, dPrev, dNext;
  for (std::size_t b = 0; b + 1 < breaks.size(); ++b) {
    const double a0 = breaks[b], a1 = breaks[b + 1], h = (a1 - a0) / kSamplesPerArc;
    // Within one arc the curve is smooth: derivatives from inside it.
    QORMathPoint2D p = eval(a0, 1, dPrev, d2);
    oBox.Add(p.GetX(), p.GetY());
    for (int k = 1; k <= kSamplesPerArc; ++k) {
      const double ta = a0 + (k - 1) * h, tb = k == kSamplesPerArc ? a1 : a0 + k * h;
      p = eval(tb, 1, dNext, d2);
      oBox.Add(p.GetX(), p.GetY());
      for (int c = 0; c < 2; ++c) {
        // An extremum exactly on a sample gives a zero product and needs no search, since that
        // sample is already in the box.
        if (!(dPrev[c] * dNext[c] < 0.0)) continue;
        double left = ta, right = tb, t = 0.5 * (ta + tb);
        const bool risingLeft = dPrev[c] > 0.0;
        for (int it = 0; it < kPolishSteps; ++it) {
          eval(t, 2, d1, d2);
          ((d1[c] > 0.0) == risingLeft ? left : right) = t;
          double next = d2[c] != 0.0 ? t - d1[c] / d2[c] : 0.5 * (left + right);
          // A Newton step outside the bracket is replaced by bisection: from 0.2 to 0.4, a step to
          // 0.7 becomes 0.3.
          if (!(next > left && next < right)) next = 0.5 * (left + right);
          if (next == t || right - left <= 1e-15 * std::max(1.0, std::abs(t))) break;
          t = next;
        }
        const QORMathPoint2D e = eval(t, 0, d1, d2);
        oBox.Add(e.GetX(), e.GetY());
      }
      dPrev = dNext;
    }
  }
  return kSuccess;
}
