#include "geometry/QORSurfacePeriod.h"

#include <algorithm>
#include <cmath>

#include "system/QORError.h"

namespace {
// Rows across the direction at which the closure is tested.
constexpr int kRows = 5;
// Points and tangents agree to this share of the surface's own magnitudes.
constexpr double kRelativeAgreement = 1e-9;

bool Agree(const QORMathVector& a, const QORMathVector& b) {
  const double scale = std::max({1.0, a.Norm(), b.Norm()});
  return (a - b).Norm() <= kRelativeAgreement * scale;
}
}  // namespace

double QORSurfacePeriod(const QORSurface& iSurface, int iDirection) {
  const QORUVBox& box = iSurface.GetLimits().GetBox();
  const bool inU = iDirection == 1;
  const double lo = inU ? box.uMin : box.vMin, hi = inU ? box.uMax : box.vMax;
  const double acrossLo = inU ? box.vMin : box.uMin, acrossHi = inU ? box.vMax : box.uMax;
  const double period = hi - lo;
  if (!(period > 0.0) || !std::isfinite(period)) return 0.0;
  const auto frame = [&](double along, double across) {
    QORSurfaceFrame f;
    iSurface.EvalFrame(inU ? along : across, inU ? across : along, 1, f);
    return f;
  };
  // S(lo + x) = S(lo + x + period) at the low end, then a quarter period before it: a
  // closed surface that only meets itself at its limits is not periodic, and one that
  // cannot be evaluated there is not either.
  const auto repeats = [&](double x) {
    for (int r = 0; r < kRows; ++r) {
      const double across = acrossLo + (acrossHi - acrossLo) * (r + 0.5) / kRows;
      const QORSurfaceFrame a = frame(lo + x, across), b = frame(lo + x + period, across);
      if (!Agree(QORMathVector(a.S), QORMathVector(b.S))) return false;
      if (!Agree(inU ? a.Su : a.Sv, inU ? b.Su : b.Sv)) return false;
    }
    return true;
  };
  try {
    if (!repeats(0.0) || !repeats(-0.25 * period)) return 0.0;
  } catch (const QORError&) {
    return 0.0;
  }
  return period;
}

double QORNearestPeriodic(double iParam, double iNear, double iPeriod) {
  if (!(iPeriod > 0.0)) return iParam;
  return iParam + iPeriod * std::round((iNear - iParam) / iPeriod);
}
