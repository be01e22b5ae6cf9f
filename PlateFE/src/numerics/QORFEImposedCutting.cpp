#include "PlateFE/src/numerics/QORFEImposedCutting.h"

#include <algorithm>
#include <cmath>

#include "PlateFE/src/numerics/QORFEAssert.h"
#include "QORSurfGeoErrorMessg.h"
#include "system/QORSourcePath.h"

namespace {

// Imposed values nearer than this fraction of the tolerance to an end are not used.
constexpr double kEndMargin = 0.01;
// A knot is moved only onto a value nearer than this many tolerances.
constexpr double kCaptureRange = 100000.0;

}  // namespace

QORFEImposedCutting::QORFEImposedCutting(int n, const double* iImpCut, double iTol)
    : _Tolerance(iTol) {
  QOR_REQUIRE_AS(nullptr != iImpCut, "NULL != iImpCut");
  _ImposedCut.assign(iImpCut, iImpCut + std::max(n, 0));
  _Flag.assign(_ImposedCut.size(), 0);
}

int QORFEImposedCutting::ImposeCuts(double a, double b, int nKnots, double* ioKnots) {
  if (!ioKnots) return staticErrorPtrNULL(QOR_HERE, nKnots);
  int unchanged = nKnots;
  const double margin = kEndMargin * _Tolerance;
  for (int k = 0; k < nKnots; ++k) {
    double best = kCaptureRange * _Tolerance;
    int chosen = -1;
    for (size_t c = 0; c < _ImposedCut.size(); ++c) {
      const double value = _ImposedCut[c];
      const double distance = std::fabs(value - ioKnots[k]);
      if (distance < best && _Flag[c] == 0 && value >= a + margin && value <= b - margin) {
        _Flag[c] = 1;
        best = distance;
        chosen = static_cast<int>(c);
      }
    }
    if (chosen >= 0) {
      ioKnots[k] = _ImposedCut[chosen];
      --unchanged;
    }
  }
  std::fill(_Flag.begin(), _Flag.end(), 0);
  return unchanged;
}
