/*
 * Holds the arithmetic that sizes the steps of an approximation: how many parts an arc is cut
 * into, where the cuts fall, how densely an arc is sampled and which error maxima are refined. The
 * functions keep no state of their own, so a result follows from the arguments and, for CutValues,
 * from the cutting passed in.
 */
#include "engines/QORMathApproxSteps.h"

#include <algorithm>
#include <cmath>

#include "engines/QORMathApproxCutting.h"
#include "math/QORTolerance.h"

namespace qorapprox {

int PartsForErrorRatio(double iError, double iTolerance, int iDegree) {
  constexpr double kMargin = 1.05;
  const double parts = std::ceil(std::pow(iError / iTolerance, 1.0 / (iDegree + 1)) * kMargin);
  // With error 64, tolerance 1 and degree 5 the sixth root is 2, the margin makes it 2.1 and 3
  // parts result; the cap keeps the cast within the range of int.
  return parts > 2.0 ? static_cast<int>(std::min(parts, 1e6)) : 2;
}

double ShortestArc(double iRange) {
  return std::max(kShortestArc * iRange,
                  kShortestArcEpsilons * QORTolerance().GetParametricEpsilon());
}

int ArcSamples(double iShare, int iWhole, int iLeast) {
  const double steps = std::ceil(iWhole * std::min(std::max(iShare, 0.0), 1.0));
  return std::max(iLeast, static_cast<int>(steps) + 1);
}

double RefinedPeakLevel(double iLargest, double iTolerance) {
  return std::min(kRefinedPeakShare * iLargest, kRefinedToleranceShare * iTolerance);
}

std::vector<double> CutValues(QORMathApproxCutting* iCutting, double a, double b, int iParts,
                              double iShortest) {
  const double most = std::floor((b - a) / iShortest);
  // Written as a negation so that a NaN quotient also gives no cut.
  if (!(most >= 2.0)) return {};
  iParts = static_cast<int>(std::min(static_cast<double>(iParts), most));
  std::vector<double> cuts(static_cast<std::size_t>(iParts - 1));
  const double margin = std::max(kSmallestCutPart * (b - a), iShortest);
  if (iParts == 2) {
    double v = 0.5 * (a + b);
    if (iCutting != nullptr) iCutting->ValuesAll(a, b, &v);
    if (!(v > a + margin && v < b - margin)) v = 0.5 * (a + b);
    cuts[0] = v;
    return cuts;
  }
  const bool ok = iCutting != nullptr && iCutting->Values(a, b, iParts - 1, cuts.data()) &&
                  std::is_sorted(cuts.begin(), cuts.end()) && cuts.front() > a + margin &&
                  cuts.back() < b - margin;
  if (!ok)
    for (int k = 0; k < iParts - 1; ++k) cuts[k] = a + (k + 1) * (b - a) / iParts;
  return cuts;
}

}  // namespace qorapprox
