#include "engines/QORMathApproxSteps.h"

#include <algorithm>
#include <cmath>

#include "engines/QORMathApproxCutting.h"

namespace qorapprox {

int PartsForErrorRatio(double iError, double iTolerance, int iDegree) {
  constexpr double kMargin = 1.05;
  const double parts = std::ceil(std::pow(iError / iTolerance, 1.0 / (iDegree + 1)) * kMargin);
  return parts > 2.0 ? static_cast<int>(std::min(parts, 1e6)) : 2;
}

std::vector<double> CutValues(QORMathApproxCutting* iCutting, double a, double b, int iParts) {
  std::vector<double> cuts(static_cast<std::size_t>(iParts - 1));
  const double margin = kSmallestCutPart * (b - a);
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
