/*
 * Places curves on a surface by evaluating (u, v) first and then the surface there, so a concrete
 * curve has only to supply EvalUVAt. Space derivatives, surface parameters and the (u, v) box all
 * go through that one method. The support is shared and never null, which lets evaluation use it
 * unchecked. The parameter line at the end is the simplest such curve and replaces the general box
 * search with its two ends.
 */
#include "geometry/QORPCurve.h"

#include <algorithm>
#include <cmath>

#include "system/QORError.h"

namespace {
constexpr int kPCurveInputError = 0x30004;
// Samples of the search for inner extrema of u(t) and v(t) in the (u, v) box.
constexpr int kBoxSamples = 64;
constexpr int kExtremumIterations = 40;
}  // namespace

QORPCurve::QORPCurve(QORSurface* iSupport, const QORCrvLimits& iLimits) : QORCurve(iLimits) {
  SetSupport(iSupport);
}

void QORPCurve::SetSupport(QORSurface* iSupport) {
  // Thrown before the assignment, so a refused call keeps the former support.
  if (!iSupport) QORMathInputError(kPCurveInputError, "curve on a null surface").Throw(QOR_HERE);
  _Support = QORHolder<QORSurface>::Share(iSupport);
}

QORSurParam QORPCurve::GetSurParam(const QORCrvParam& iParam) const {
  QORMathPoint2D uv;
  EvalUVAt(iParam.GetParam(), 0, uv, nullptr, nullptr);
  return {uv.GetX(), uv.GetY()};
}

void QORPCurve::EvalAt(double iT, int iOrder, QORMathPoint& oPoint, QORMathVector* oFirst,
                       QORMathVector* oSecond) const {
  QORMathPoint2D uv;
  QORMathVector2D d1, d2;
  // Both derivatives are requested whatever the caller passed, since C'' needs u' and v' even when
  // oFirst is null.
  EvalUVAt(iT, iOrder, uv, &d1, &d2);
  QORSurfaceFrame f;
  // The surface is evaluated to the same order as the curve: C' takes first partials only, C''
  // first and second ones.
  _Support->EvalFrame(uv.GetX(), uv.GetY(), iOrder, f);
  oPoint = f.S;
  if (iOrder >= 1 && oFirst) *oFirst = d1.GetX() * f.Su + d1.GetY() * f.Sv;
  if (iOrder >= 2 && oSecond) {
    const double du = d1.GetX(), dv = d1.GetY();
    *oSecond = (du * du) * f.Suu + (2.0 * du * dv) * f.Suv + (dv * dv) * f.Svv + d2.GetX() * f.Su +
               d2.GetY() * f.Sv;
  }
}

bool QORPCurve::GetUVBox(QORUVBox& oBox, const QORCrvLimits* iLimits) const {
  const QORCrvLimits& limits = iLimits ? *iLimits : GetLimits();
  oBox = QORUVBox();
  if (limits.IsEmpty()) return false;
  // Low and high rather than start and end, so the samples run upwards in t.
  const double t0 = limits.GetLow().GetParam(), t1 = limits.GetHigh().GetParam();
  auto uvAt = [this](double t, int order, QORMathVector2D* d1, QORMathVector2D* d2) {
    QORMathPoint2D uv;
    EvalUVAt(t, order, uv, d1, d2);
    return uv;
  };
  // Both ends go in first; the loop then adds the inner samples and the extrema between them.
  const QORMathPoint2D a = uvAt(t0, 0, nullptr, nullptr), b = uvAt(t1, 0, nullptr, nullptr);
  oBox.Add(a.GetX(), a.GetY());
  oBox.Add(b.GetX(), b.GetY());
  // Each sign change of u'(t) or v'(t) between samples brackets an inner extremum,
  // which Newton's method on the derivative (bisection as fall-back) makes exact.
  const double h = (t1 - t0) / kBoxSamples;
  QORMathVector2D dPrev, dNext, d2;
  uvAt(t0, 1, &dPrev, nullptr);
  for (int i = 1; i <= kBoxSamples; ++i) {
    // The last sample is t1 itself, as t0 + 64 h may miss it by rounding.
    const double ta = t0 + (i - 1) * h, tb = (i == kBoxSamples) ? t1 : t0 + i * h;
    // A sample is a point of the curve too: an extremum that falls on it, where the
    // derivative is zero and changes sign at no sample pair, is held here.
    const QORMathPoint2D sample = uvAt(tb, 1, &dNext, nullptr);
    oBox.Add(sample.GetX(), sample.GetY());
    for (int k = 0; k < 2; ++k) {
      // Strictly opposite signs only. A zero at a sample gives a product of zero and is skipped,
      // its point being in the box already; a NaN is skipped as well.
      if (!(dPrev[k] * dNext[k] < 0.0)) continue;
      double lo = ta, hi = tb, loValue = dPrev[k];
      double t = 0.5 * (lo + hi);
      for (int it = 0; it < kExtremumIterations && hi - lo > 1e-15 * std::max(1.0, std::abs(t));
           ++it) {
        QORMathVector2D d;
        uvAt(t, 2, &d, &d2);
        // Keeps the extremum between lo and hi: the end whose derivative has the sign found at t
        // moves to t. With u' = 2 at lo and u' = 1 at t, lo moves; with u' = −1, hi does.
        if ((d[k] < 0.0) == (loValue < 0.0))
          lo = t;
        else
          hi = t;
        // A Newton step is taken only if it lands strictly inside the bracket; otherwise, or where
        // the second derivative is zero, the midpoint is used, so t cannot leave the interval.
        const double newton = d2[k] != 0.0 ? t - d[k] / d2[k] : 0.5 * (lo + hi);
        t = (newton > lo && newton < hi) ? newton : 0.5 * (lo + hi);
      }
      const QORMathPoint2D e = uvAt(t, 0, nullptr, nullptr);
      oBox.Add(e.GetX(), e.GetY());
    }
    // The end of this interval is the start of the next, which saves a second evaluation of each
    // sample.
    dPrev = dNext;
  }
  return true;
}

void QORPCurve::GetUVFunctions(const QORMathFunctionX*& oU, const QORMathFunctionX*& oV) const {
  // Built on first request and then kept, so repeated calls lend the same two objects.
  for (int k = 0; k < 2; ++k)
    if (!_UVFunctions[k]) _UVFunctions[k] = std::make_unique<QORPCurveUVFunction>(*this, k);
  oU = _UVFunctions[0].get(), oV = _UVFunctions[1].get();
}

unsigned char QORPCurve::IsAKindOf(const char* iClassName) const {
  static const char* const names[] = {"QORPCurve", nullptr};
  return QORIsNameInChain(iClassName, names) ? 1 : QORCurve::IsAKindOf(iClassName);
}

QORPLine::QORPLine(QORSurface* iSupport, const QORSurParam& iA, const QORSurParam& iB,
                   const QORCrvLimits& iLimits)
    : QORPCurve(iSupport, iLimits) {
  SetEnds(iA, iB);
}

void QORPLine::SetEnds(const QORSurParam& iA, const QORSurParam& iB) {
  // Both ends are checked before either is stored, so a refusal leaves the line as it was.
  if (!std::isfinite(iA.GetParamU()) || !std::isfinite(iA.GetParamV()) ||
      !std::isfinite(iB.GetParamU()) || !std::isfinite(iB.GetParamV()))
    QORMathInputError(kPCurveInputError, "parameter line with a non-finite end").Throw(QOR_HERE);
  _A = iA, _B = iB;
}

void QORPLine::EvalUVAt(double iT, int iOrder, QORMathPoint2D& oUV, QORMathVector2D* oFirst,
                        QORMathVector2D* oSecond) const {
  const double t0 = GetLimits().GetStartParam().GetParam(),
               t1 = GetLimits().GetEndParam().GetParam();
  // Start maps to 0 and end to 1, which needs limits of non-zero length. Over limits 2 to 6 from
  // (0, 0) to (4, 8), t = 3 gives r = 0.25, the point (1, 2) and the first derivative (1, 2).
  const double r = (iT - t0) / (t1 - t0);
  oUV = QORMathPoint2D((1.0 - r) * _A.GetParamU() + r * _B.GetParamU(),
                       (1.0 - r) * _A.GetParamV() + r * _B.GetParamV());
  if (iOrder >= 1 && oFirst)
    *oFirst = QORMathVector2D((_B.GetParamU() - _A.GetParamU()) / (t1 - t0),
                              (_B.GetParamV() - _A.GetParamV()) / (t1 - t0));
  if (iOrder >= 2 && oSecond) *oSecond = QORMathVector2D();
}

bool QORPLine::GetUVBox(QORUVBox& oBox, const QORCrvLimits* iLimits) const {
  const QORCrvLimits& limits = iLimits ? *iLimits : GetLimits();
  oBox = QORUVBox();
  if (limits.IsEmpty()) return false;
  // u and v are linear in t, so their extremes lie at the ends of the range. Given iLimits only
  // choose the two values of t; the mapping to (u, v) still uses the line's own limits.
  for (const double t : {limits.GetStartParam().GetParam(), limits.GetEndParam().GetParam()}) {
    const QORSurParam p = GetSurParam(QORCrvParam(t));
    oBox.Add(p.GetParamU(), p.GetParamV());
  }
  return true;
}

unsigned char QORPLine::IsAKindOf(const char* iClassName) const {
  static const char* const names[] = {"QORPLine", nullptr};
  return QORIsNameInChain(iClassName, names) ? 1 : QORPCurve::IsAKindOf(iClassName);
}
