#include "operators/QORMaxOffset.h"

#include <algorithm>
#include <cmath>

#include "math/QORMathCurvature.h"
#include "system/QORError.h"
#include "system/QORStatus.h"

namespace {

constexpr int kGrid = 40;
constexpr int kRefinements = 3;
constexpr int kLocalGrid = 8;
// A curvature below this (per unit length) bounds no offset.
constexpr double kFlatCurvature = 1e-12;

struct Extremes {
  // The largest curvature towards the normal, and away from it (as a positive value).
  double k[2] = {0.0, 0.0};
  double u[2] = {0.0, 0.0}, v[2] = {0.0, 0.0};
  int curvatures = 0;  // samples where the surface had a tangent plane
};

void Sample(const QORSurface& s, double u, double v, Extremes& e) {
  QORSurfaceFrame f;
  s.EvalFrame(u, v, 2, f);
  double k1 = 0.0, k2 = 0.0;
  QORMathVector2D d1, d2;
  if (PrincipalCurvatures(f.Su, f.Sv, f.Suu, f.Suv, f.Svv, k1, k2, d1, d2) != 0) return;
  ++e.curvatures;
  QORMathVector n;
  s.EvalNormal({u, v}, n);
  const double sign = f.Su.Cross(f.Sv).Dot(n) < 0.0 ? -1.0 : 1.0;
  const double toward = std::max(sign * k1, sign * k2), away = -std::min(sign * k1, sign * k2);
  if (toward > e.k[0]) e.k[0] = toward, e.u[0] = u, e.v[0] = v;
  if (away > e.k[1]) e.k[1] = away, e.u[1] = u, e.v[1] = v;
}

}  // namespace

QORMaxOffset::QORMaxOffset(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfiguration,
                           const QORSurface* iSurface, const QORSurLimits& iLimits)
    : QORHYXOperator(iFactory, iConfiguration), _Surface(iSurface), _Limits(iLimits) {
  constexpr int kOffsetInputError = 0x30080;
  if (!iSurface) QORMathInputError(kOffsetInputError, "offset of a null surface").Throw(QOR_HERE);
  QORCheckSurfaceLimits(iLimits);
}

QORMaxOffset::~QORMaxOffset() = default;

int QORMaxOffset::RunOperator() {
  const QORUVBox& box = _Limits.GetBox();
  Extremes e;
  for (int i = 0; i <= kGrid; ++i)
    for (int j = 0; j <= kGrid; ++j)
      Sample(*_Surface, box.uMin + box.Width() * i / kGrid, box.vMin + box.Height() * j / kGrid, e);
  // Finer grids about each extreme, clipped to the limits.
  for (int side = 0; side < 2; ++side) {
    double hu = box.Width() / kGrid, hv = box.Height() / kGrid;
    for (int r = 0; r < kRefinements; ++r) {
      const double cu = e.u[side], cv = e.v[side];
      for (int i = -kLocalGrid; i <= kLocalGrid; ++i)
        for (int j = -kLocalGrid; j <= kLocalGrid; ++j)
          Sample(*_Surface, std::clamp(cu + hu * i / kLocalGrid, box.uMin, box.uMax),
                 std::clamp(cv + hv * j / kLocalGrid, box.vMin, box.vMax), e);
      hu /= kLocalGrid, hv /= kLocalGrid;
    }
  }
  for (int side = 0; side < 2; ++side) {
    _Bounded[side] = e.k[side] > kFlatCurvature;
    _Threshold[side] = _Bounded[side] ? (side == 0 ? 1.0 : -1.0) / e.k[side] : 0.0;
  }
  // A surface without a tangent plane anywhere (collapsed to a point or a line) has no
  // curvature to bound its offsets.
  return e.curvatures > 0 ? kSuccess : kFailure;
}
