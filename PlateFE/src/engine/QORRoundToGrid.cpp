#include "PlateFE/src/engine/QORRoundToGrid.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kNoGrid = 1e-12;
}

double RoundToGrid(const double* iValue, const double* iLow, const double* iHigh, double iSteps) {
  const double value = *iValue;
  if (iSteps < kNoGrid) return value;
  const double low = *iLow;
  const double high = *iHigh;
  if (value <= low) return low;
  if (value >= high) return high;
  const double range = high - low;
  const auto k = static_cast<long long>(std::floor((value - low) / range * iSteps + 0.5));
  const auto fraction = static_cast<float>(static_cast<double>(k) / iSteps);
  return std::max(1.0 / iSteps, static_cast<double>(fraction) * range + low);
}
