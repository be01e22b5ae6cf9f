#pragma once
// Internal to the approximation engines: the steps that the engines of one and two
// variables share, where and into how many parts an arc is cut, and the search of the
// largest error near a sampled maximum.
#include <utility>
#include <vector>

class QORMathApproxCutting;

namespace qorapprox {

/// A cut closer to an end than this part of the arc is moved to the centre.
inline constexpr double kSmallestCutPart = 1e-6;
/// An arc shorter than this part of the whole interval is not cut again: the parametric
/// epsilon, below which two knots of the result are one.
inline constexpr double kShortestArc = 1e-12;
/// The share of the largest sampled error above which a local maximum of the samples is
/// refined. The error of a fitted arc waves about once per coefficient; sampled twice per
/// half-wave, a maximum shows at least cos(π/4) of its height in each variable, so that
/// every maximum above cos²(π/4) = 1/2 of the largest sample may hide the true maximum.
inline constexpr double kRefinedPeakShare = 0.5;

/// The number of parts, at least 2, that bring an arc of degree iDegree from iError to
/// within iTolerance: the error falls as the length to the power degree + 1, and the
/// parts are taken 5 % more numerous for the error's variation along the arc.
int PartsForErrorRatio(double iError, double iTolerance, int iDegree);

/// The iParts − 1 ascending cutting values of [a, b]: one from the cutting for two parts,
/// else its several values, as long as they lie inside by more than the smallest part;
/// otherwise the centre, or equal parts. A null cutting cuts in equal parts.
std::vector<double> CutValues(QORMathApproxCutting* iCutting, double a, double b, int iParts);

/// The golden-section search of the larger value of the unimodal iError on [iLow, iHigh]:
/// the abscissa and the value of the best point found in iSteps steps.
template <class Error>
std::pair<double, double> GoldenMaximum(double iLow, double iHigh, int iSteps, Error&& iError) {
  constexpr double kGolden = 0.6180339887498949;  // (√5 − 1) / 2
  double lo = iLow, hi = iHigh;
  double x1 = hi - kGolden * (hi - lo), x2 = lo + kGolden * (hi - lo);
  double e1 = iError(x1), e2 = iError(x2);
  for (int s = 0; s < iSteps; ++s) {
    if (e1 > e2) {
      hi = x2, x2 = x1, e2 = e1;
      x1 = hi - kGolden * (hi - lo), e1 = iError(x1);
    } else {
      lo = x1, x1 = x2, e1 = e2;
      x2 = lo + kGolden * (hi - lo), e2 = iError(x2);
    }
  }
  return e1 > e2 ? std::pair{x1, e1} : std::pair{x2, e2};
}

}  // namespace qorapprox
