#include "PlateFE/src/containers/QORFEPinpointWeighting.h"

#include <algorithm>

namespace {

// The bounds of the weights lie this far beyond the extremes of the activations.
constexpr double kBoundWidening = 10000.0;
constexpr double kBoundNarrowing = 0.0001;

}  // namespace

void QORFEPinpointWeighting::SetGlobalWeight(double iW) {
  if (iW >= 0.0) {
    _GlobalWeight = iW;
    return;
  }
  _GlobalWeight = 1.0;
  _MaxWeight = std::max(_MaxWeight, _HighestWeight) * kBoundWidening;
  _MinWeight = std::min(_MinWeight, _LowestWeight) * kBoundNarrowing;
}

void QORFEPinpointWeighting::StartWeights(double iW, bool iUniform) noexcept {
  _AccumulateInMatrix = 0;
  _SumSqCache = 0.0;
  _SumSqCacheValid = 0;
  if (iUniform) {
    _MaxWeight = _MinWeight = iW;
  } else {
    _MinWeight = 1e99;
    _MaxWeight = -1e10;
  }
}
