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
/// The part of the whole interval below which an arc is not cut.
inline constexpr double kShortestArc = 1e-12;
/// The multiple of the parametric epsilon below which an arc is not cut: two knots closer
/// than the epsilon are one, and arcs this narrow are of no use.
inline constexpr double kShortestArcEpsilons = 1e3;
/// The share of the largest sampled error above which a local maximum of the samples is
/// refined. The error of a fitted arc waves about once per coefficient; sampled twice per
/// half-wave, a maximum shows at least cos(π/4) of its height in each variable, so that
/// every maximum above cos²(π/4) = 1/2 of the largest sample may hide the true maximum.
inline constexpr double kRefinedPeakShare = 0.5;
/// The share of the tolerance above which every local maximum of the samples is refined,
/// however small against the largest: it may be the flank of a narrow feature whose top
/// lies between the samples.
inline constexpr double kRefinedToleranceShare = 0.1;

/// The narrowest arc that a cut may leave in an interval of length iRange: the larger of
/// its relative part and a safe multiple of the parametric epsilon.
double ShortestArc(double iRange);

/// The samples over an arc that is the part iShare of its interval: at least iLeast, and
/// at least that part of iWhole steps over the whole interval, so that every arc is
/// sampled at least as densely as the whole interval, whatever its degree and length.
int ArcSamples(double iShare, int iWhole, int iLeast);

/// The level above which a local maximum of the samples is refined, for the largest
/// sample iLargest and the tolerance iTolerance.
double RefinedPeakLevel(double iLargest, double iTolerance);

/// The number of parts, at least 2, that bring an arc of degree iDegree from iError to
/// within iTolerance: the error falls as the length to the power degree + 1, and the
/// parts are taken 5 % more numerous for the error's variation along the arc.
int PartsForErrorRatio(double iError, double iTolerance, int iDegree);

/// The iParts − 1 ascending cutting values of [a, b]: one from the cutting for two parts,
/// else its several values, as long as they lie inside by more than the smallest part;
/// otherwise the centre, or equal parts. A null cutting cuts in equal parts. No part is
/// narrower than iShortest: fewer parts are made when the arc is too short for them, and
/// none (an empty answer) when it cannot be halved.
std::vector<double> CutValues(QORMathApproxCutting* iCutting, double a, double b, int iParts,
                              double iShortest);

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
