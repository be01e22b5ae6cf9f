#pragma once
// The examples' own measure of a result: the nearest point of a surface, found without
// the library, so that what they print does not rest on what the library reports.
#include <algorithm>
#include <cmath>

#include "geometry/QORSurface.h"

/// The parameters of the point of iSurf nearest to p: the best of a grid of samples over
/// the limits, then Newton steps on (S - p)·Su = (S - p)·Sv = 0, kept inside the limits.
inline QORSurParam NearestPoint(const QORSurface& iSurf, const QORMathPoint& p) {
  const QORUVBox& b = iSurf.GetLimits().GetBox();
  constexpr int kGrid = 40;
  double bu = b.uMin, bv = b.vMin, best = 1e300;
  for (int i = 0; i <= kGrid; ++i)
    for (int j = 0; j <= kGrid; ++j) {
      const double u = b.uMin + b.Width() * i / kGrid, v = b.vMin + b.Height() * j / kGrid;
      const double d = iSurf.EvalPoint({u, v}).DistanceTo(p);
      if (d < best) best = d, bu = u, bv = v;
    }
  for (int it = 0; it < 30; ++it) {
    QORMathVector su, sv, suu, suv, svv;
    iSurf.EvalFirstDeriv({bu, bv}, su, sv);
    iSurf.EvalSecondDeriv({bu, bv}, suu, suv, svv);
    const QORMathVector r = iSurf.EvalPoint({bu, bv}) - p;
    const double f = r.Dot(su), g = r.Dot(sv);
    const double a = su.Dot(su) + r.Dot(suu), c = su.Dot(sv) + r.Dot(suv),
                 e = sv.Dot(sv) + r.Dot(svv), det = a * e - c * c;
    if (std::fabs(det) < 1e-300) break;
    bu = std::clamp(bu - (e * f - c * g) / det, b.uMin, b.uMax);
    bv = std::clamp(bv - (a * g - c * f) / det, b.vMin, b.vMax);
  }
  return {bu, bv};
}
