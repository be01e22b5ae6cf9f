#include "PlateFE/src/engine/QORRoundToGrid.h"

#include <algorithm>
#include <cmath>

namespace {
// Fewer steps than this mean no grid at all.
constexpr double kNoGrid = 1e-12;
}  // namespace

double RoundToGrid(const double& iValue, const double& iMin, const double& iMax, double iNbSteps) {
  if (iNbSteps < kNoGrid) return iValue;
  if (iMin >= iValue) return iMin;
  if (iValue >= iMax) return iMax;
  const double range = iMax - iMin;
  // Inside the interval the step index is at most iNbSteps: a wide integer holds it.
  const double index = std::floor((iValue - iMin) / range * iNbSteps + 0.5);
  // A value that is not a number, or a grid finer than an integer counts, has no step.
  if (!(std::fabs(index) < 9.0e18)) return iValue;
  const auto k = static_cast<long long>(index);
  const auto fraction = static_cast<float>(static_cast<double>(k) / iNbSteps);
  return std::max(1.0 / iNbSteps, static_cast<double>(fraction) * range + iMin);
}
