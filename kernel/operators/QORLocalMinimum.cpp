/*
 * Searches for the least squared length of a residual vector, over an interval or over a box in
 * two parameters. Both searches sample coarsely first, because Newton's method settles on a
 * minimum near its start, then polish with second derivatives. On a box, the best grid sample
 * starts a projected Newton loop, which can also be called with a start of its own. Values stay
 * squared, so a caller that needs a distance takes the root.
 */
#include "operators/QORLocalMinimum.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kMaxNewtonSteps = 60;
constexpr int kMaxBacktracks = 40;
constexpr double kMachine = std::numeric_limits<double>::epsilon();

double Clamp(double x, double lo, double hi) {
  return std::min(std::max(x, lo), hi);
}

}  // namespace

// The result is the best of the samples and the polished minima, so a minimum at an end of the
// interval is found by its sample alone. A dip between two samples that show no sign change is
// missed. iSamples must be at least 1.
double QORMinimizeOnInterval(const QORResidual1DFunction& iResidual, double iLow, double iHigh,
                             int iSamples, double& oSquareDistance) {
  QORResidual1D e;
  double bestT = iLow, best = std::numeric_limits<double>::infinity();
  // One evaluation gives the distance and the slope (r·r') at a sample.
  auto sample = [&](double t) {
    iResidual(t, 1, e);
    const double d2 = e.r.SquareNorm();
    if (d2 < best) best = d2, bestT = t;
    return e.r.Dot(e.rt);
  };
  const double h = (iHigh - iLow) / iSamples;
  double tPrev = iLow, gPrev = sample(iLow);
  for (int k = 1; k <= iSamples; ++k) {
    const double t = k == iSamples ? iHigh : iLow + k * h;
    const double g = sample(t);
    // A slope of exactly 0 at a sample closes one bracket and does not open the next. For r = t -
    // 0.3 on [0, 1] with two samples, the slopes at 0 and 0.5 are -0.3 and 0.2; Newton starts at
    // 0.25 and steps to 0.3.
    if (gPrev < 0.0 && g >= 0.0) {
      // (r·r') rises through 0 on [tPrev, t]: a minimum, polished by Newton in the bracket.
      double lo = tPrev, hi = t, x = g == 0.0 ? t : 0.5 * (lo + hi);
      for (int it = 0; it < kMaxNewtonSteps; ++it) {
        iResidual(x, 2, e);
        const double gx = e.r.Dot(e.rt), hx = e.rt.SquareNorm() + e.r.Dot(e.rtt);
        if (gx == 0.0) break;
        (gx < 0.0 ? lo : hi) = x;
        double next = hx > 0.0 ? x - gx / hx : 0.5 * (lo + hi);
        // The negated form also turns a step that is not a number into a bisection.
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        const bool done =
            std::abs(next - x) <= 4.0 * kMachine * std::max(std::abs(x), std::abs(iHigh - iLow));
        x = next;
        if (done || hi - lo <= 4.0 * kMachine * std::max(std::abs(lo), std::abs(hi))) break;
      }
      iResidual(x, 0, e);
      const double d2 = e.r.SquareNorm();
      if (d2 < best) best = d2, bestT = x;
    }
    tPrev = t, gPrev = g;
  }
  oSquareDistance = best;
  return bestT;
}

namespace {

// f is r·r, but g and h are half its gradient and Hessian; the halves cancel in a Newton step. gn
// is h without the second-derivative terms.
struct Evaluation {
  double f = 0.0, g[2] = {0.0, 0.0}, h[2][2] = {{0.0, 0.0}, {0.0, 0.0}},
         gn[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
};

Evaluation Evaluate(const QORResidual2DFunction& iResidual, double s, double t) {
  QORResidual2D e;
  iResidual(s, t, 2, e);
  Evaluation out;
  out.f = e.r.SquareNorm();
  out.g[0] = e.r.Dot(e.rs), out.g[1] = e.r.Dot(e.rt);
  out.gn[0][0] = e.rs.SquareNorm(), out.gn[1][1] = e.rt.SquareNorm(),
  out.gn[0][1] = out.gn[1][0] = e.rs.Dot(e.rt);
  out.h[0][0] = out.gn[0][0] + e.r.Dot(e.rss);
  out.h[1][1] = out.gn[1][1] + e.r.Dot(e.rtt);
  out.h[0][1] = out.h[1][0] = out.gn[0][1] + e.r.Dot(e.rst);
  return out;
}

// The Newton direction on the free variables; Gauss-Newton with a damping where the
// Hessian is not positive, so that the direction always descends.
void Direction(const Evaluation& e, const bool free[2], double d[2]) {
  d[0] = d[1] = 0.0;
  // The floor keeps the damping above zero when both first derivatives vanish, so no division
  // below is by zero.
  const double scale = std::max({e.gn[0][0], e.gn[1][1], 1e-300});
  if (free[0] && free[1]) {
    double a = e.h[0][0], b = e.h[0][1], c = e.h[1][1];
    if (!(a > 0.0 && a * c - b * b > 1e-14 * scale * scale)) {
      const double damping = 1e-8 * scale;
      a = e.gn[0][0] + damping, b = e.gn[0][1], c = e.gn[1][1] + damping;
    }
    const double det = a * c - b * b;
    if (det > 0.0) {
      d[0] = -(c * e.g[0] - b * e.g[1]) / det;
      d[1] = -(a * e.g[1] - b * e.g[0]) / det;
      return;
    }
  }
  for (int i = 0; i < 2; ++i) {
    if (!free[i]) continue;
    const double curvature = e.h[i][i] > 0.0 ? e.h[i][i] : e.gn[i][i] + 1e-8 * scale;
    d[i] = -e.g[i] / curvature;
  }
}

}  // namespace

double QORMinimizeOnBox(const QORResidual2DFunction& iResidual, const QORUVBox& iBox,
                        double iStartS, double iStartT, double& oS, double& oT) {
  const double lo[2] = {iBox.uMin, iBox.vMin}, hi[2] = {iBox.uMax, iBox.vMax};
  const double size = std::max({iBox.Width(), iBox.Height(), std::abs(iBox.uMin),
                                std::abs(iBox.uMax), std::abs(iBox.vMin), std::abs(iBox.vMax)});
  double x[2] = {Clamp(iStartS, lo[0], hi[0]), Clamp(iStartT, lo[1], hi[1])};
  Evaluation e = Evaluate(iResidual, x[0], x[1]);
  for (int it = 0; it < kMaxNewtonSteps; ++it) {
    bool free[2];
    // A variable on a bound is held while descent would push it outside: at the low bound, a
    // positive gradient does. The test is repeated at each step, so a held variable can be
    // released.
    for (int i = 0; i < 2; ++i)
      free[i] = !((x[i] <= lo[i] && e.g[i] > 0.0) || (x[i] >= hi[i] && e.g[i] < 0.0));
    if (!free[0] && !free[1]) break;
    double d[2];
    Direction(e, free, d);
    if (d[0] == 0.0 && d[1] == 0.0) break;
    double alpha = 1.0, next[2] = {x[0], x[1]};
    Evaluation trial;
    bool accepted = false;
    for (int b = 0; b < kMaxBacktracks; ++b, alpha *= 0.5) {
      // Clamping puts a step that overshoots exactly on the bound;
      // QORIntersectionPCrvPCrv::FindPoints relies on this when it compares results with the
      // limits by ==.
      for (int i = 0; i < 2; ++i) next[i] = Clamp(x[i] + alpha * d[i], lo[i], hi[i]);
      trial = Evaluate(iResidual, next[0], next[1]);
      // The slack of a few roundings lets the last tiny steps through where f can no longer
      // measurably fall.
      if (trial.f <= e.f * (1.0 + 4.0 * kMachine)) {
        accepted = true;
        break;
      }
    }
    if (!accepted) break;
    const double step = std::max(std::abs(next[0] - x[0]), std::abs(next[1] - x[1]));
    x[0] = next[0], x[1] = next[1], e = trial;
    if (step <= 4.0 * kMachine * size) break;
  }
  oS = x[0], oT = x[1];
  return e.f;
}

double QORMinimizeFromSamples(const QORResidual2DFunction& iResidual, const QORUVBox& iBox,
                              double& oS, double& oT) {
  constexpr int kSamplesPerSide = 3;
  double startS = iBox.uMin, startT = iBox.vMin, best = std::numeric_limits<double>::infinity();
  QORResidual2D e;
  for (int i = 0; i < kSamplesPerSide; ++i)
    for (int j = 0; j < kSamplesPerSide; ++j) {
      const double s = iBox.uMin + 0.5 * i * iBox.Width(), t = iBox.vMin + 0.5 * j * iBox.Height();
      iResidual(s, t, 0, e);
      const double d2 = e.r.SquareNorm();
      if (d2 < best) best = d2, startS = s, startT = t;
    }
  return QORMinimizeOnBox(iResidual, iBox, startS, startT, oS, oT);
}

// The function holds references, so both curves must outlive it. The second curve is subtracted,
// hence its negated derivatives, and the mixed one is zero because each point depends on one
// parameter.
QORResidual2DFunction QORCurveCurveResidual(const QORCurve& iA, const QORCurve& iB) {
  return [&iA, &iB](double s, double t, int order, QORResidual2D& e) {
    QORMathPoint a, b;
    QORMathVector b1, b2;
    iA.EvalAt(s, order, a, &e.rs, &e.rss);
    iB.EvalAt(t, order, b, &b1, &b2);
    e.r = a - b, e.rt = -b1, e.rtt = -b2, e.rst = QORMathVector();
  };
}
