#pragma once
// Holes cut in analytic surfaces, and the oracles that measure a fill against the exact
// neighbour: boundary samples projected on the fill by a search of their own.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORSurface.h"
#include "support/QORTestShapes.h"
#include "system/QORBaseUnknown.h"

namespace qorfill {

/// A hole: the neighbour surface and the sides of the hole on it, as parameter lines.
struct Hole {
  QORHolder<qortest::AnalyticSurface> neighbour;  ///< shared with the sides that lie on it
  std::vector<QORPCurve*> sides;
};

/// A regular polygon of n sides around (u0, v0) in the neighbour's parameters, of radius
/// r, its first corner at the angle iPhase.
/// The hole takes over the creator's reference on iSurf.
inline Hole PolygonHole(QORGeoFactory& ioFactory, qortest::AnalyticSurface* iSurf, int n, double u0,
                        double v0, double r, double iPhase = 0.0) {
  Hole hole;
  hole.neighbour = QORHolder<qortest::AnalyticSurface>::Adopt(iSurf);
  std::vector<QORSurParam> corners;
  for (int k = 0; k < n; ++k) {
    const double a = iPhase + 2.0 * M_PI * k / n;
    corners.emplace_back(u0 + r * std::cos(a), v0 + r * std::sin(a));
  }
  for (QORPLine* side : qortest::MakePolygon(ioFactory, hole.neighbour.get(), corners))
    hole.sides.push_back(side);
  return hole;
}

/// One side of a square of side 2 iHalf in the plane z = 0, on a support plane tilted by
/// iTilt (radians) and rising towards the inside of the square: the support is the plane
/// origin + s·along + t·up, the side its line t = 0 for s in [0, length].
struct InclinedSide {
  QORMathPoint origin;
  QORMathVector along, up;
  double length = 0.0;
};

inline std::vector<InclinedSide> InclinedSquare(double iHalf, double iTilt) {
  const QORMathPoint corners[4] = {
      {-iHalf, -iHalf, 0}, {iHalf, -iHalf, 0}, {iHalf, iHalf, 0}, {-iHalf, iHalf, 0}};
  std::vector<InclinedSide> sides;
  for (int k = 0; k < 4; ++k) {
    const QORMathPoint& a = corners[k];
    const QORMathPoint& b = corners[(k + 1) % 4];
    const QORMathVector along = (b - a) * (1.0 / (b - a).Norm());
    const QORMathVector inward = QORMathVector(0, 0, 1).Cross(along);
    sides.push_back({a, along, inward * std::cos(iTilt) + QORMathVector(0, 0, 1) * std::sin(iTilt),
                     (b - a).Norm()});
  }
  return sides;
}

/// A cap of half-angle iHalfAngle (radians) on a sphere of radius R, at the equator.
inline Hole SphereCap(QORGeoFactory& ioFactory, double R, int n, double iHalfAngle) {
  return PolygonHole(ioFactory, new qortest::Sphere(R), n, 0.0, 0.0, iHalfAngle, M_PI / n);
}

/// The foot of iPoint on iSurf: Newton steps on (S - P)·Su = (S - P)·Sv = 0, kept inside
/// the limits, from each of the nearest local minima of a grid of samples; the nearest
/// result. A step is taken only as far as it brings the point nearer (halved until it
/// does). A fill much larger than the hole, far from it, has several local minima of the
/// distance: a single start, or a full step, can end in a farther one.
/// iAlso are further starts (the feet of the neighbouring samples of a side, say: a
/// crumpled fill has valleys narrower than the grid).
inline QORSurParam Foot(const QORSurface& iSurf, const QORMathPoint& iPoint,
                        const std::vector<QORSurParam>& iAlso = {}) {
  const QORUVBox& box = iSurf.GetLimits().GetBox();
  constexpr int kGrid = 40, kStarts = 6, kHalvings = 30;
  const auto node = [&](int i, int j) {
    return QORSurParam(box.uMin + box.Width() * i / kGrid, box.vMin + box.Height() * j / kGrid);
  };
  std::vector<double> d((kGrid + 1) * (kGrid + 1));
  for (int i = 0; i <= kGrid; ++i)
    for (int j = 0; j <= kGrid; ++j)
      d[i * (kGrid + 1) + j] = iSurf.EvalPoint(node(i, j)).DistanceTo(iPoint);
  // The grid's local minima, nearest first.
  std::vector<std::pair<double, int>> minima;
  for (int i = 0; i <= kGrid; ++i)
    for (int j = 0; j <= kGrid; ++j) {
      const double here = d[i * (kGrid + 1) + j];
      bool lowest = true;
      for (int di = -1; di <= 1 && lowest; ++di)
        for (int dj = -1; dj <= 1 && lowest; ++dj) {
          const int a = i + di, b = j + dj;
          if ((di || dj) && a >= 0 && a <= kGrid && b >= 0 && b <= kGrid &&
              d[a * (kGrid + 1) + b] < here)
            lowest = false;
        }
      if (lowest) minima.emplace_back(here, i * (kGrid + 1) + j);
    }
  std::sort(minima.begin(), minima.end());
  if (minima.size() > kStarts) minima.resize(kStarts);
  QORSurParam foot = node(minima[0].second / (kGrid + 1), minima[0].second % (kGrid + 1));
  double nearest = minima[0].first;
  std::vector<QORSurParam> starts;
  for (const auto& [start, at] : minima) starts.push_back(node(at / (kGrid + 1), at % (kGrid + 1)));
  for (const QORSurParam& p : iAlso)
    starts.emplace_back(std::clamp(p.GetParamU(), box.uMin, box.uMax),
                        std::clamp(p.GetParamV(), box.vMin, box.vMax));
  for (const QORSurParam& from : starts) {
    double u = from.GetParamU(), v = from.GetParamV();
    double best = iSurf.EvalPoint(from).DistanceTo(iPoint);
    for (int it = 0; it < 50; ++it) {
      QORMathVector su, sv, suu, suv, svv;
      const QORSurParam p(u, v);
      iSurf.EvalFirstDeriv(p, su, sv);
      iSurf.EvalSecondDeriv(p, suu, suv, svv);
      const QORMathVector r = iSurf.EvalPoint(p) - iPoint;
      const double f = r.Dot(su), g = r.Dot(sv);
      double a = su.Dot(su) + r.Dot(suu), b = su.Dot(sv) + r.Dot(suv), c = sv.Dot(sv) + r.Dot(svv);
      // Where the distance is not convex, the Gauss-Newton matrix still gives a descent.
      if (a <= 0.0 || c <= 0.0 || a * c - b * b <= 0.0)
        a = su.Dot(su), b = su.Dot(sv), c = sv.Dot(sv);
      const double det = a * c - b * b;
      if (!(std::fabs(det) > 1e-300)) break;
      double du = (c * f - b * g) / det, dv = (a * g - b * f) / det;
      // On a limit, a step that leaves it is a step along it, in the other parameter.
      const bool uHeld = (u <= box.uMin && du > 0.0) || (u >= box.uMax && du < 0.0);
      const bool vHeld = (v <= box.vMin && dv > 0.0) || (v >= box.vMax && dv < 0.0);
      if (uHeld && vHeld) break;
      if (uHeld) du = 0.0, dv = g / c;
      if (vHeld) dv = 0.0, du = f / a;
      double step = 1.0;
      bool moved = false;
      for (int h = 0; h < kHalvings && !moved; ++h, step *= 0.5) {
        const double nu = std::clamp(u - step * du, box.uMin, box.uMax);
        const double nv = std::clamp(v - step * dv, box.vMin, box.vMax);
        const double dn = iSurf.EvalPoint({nu, nv}).DistanceTo(iPoint);
        if (dn < best) best = dn, u = nu, v = nv, moved = true;
      }
      if (!moved || std::fabs(step * du) + std::fabs(step * dv) < 1e-13) break;
    }
    if (best < nearest) nearest = best, foot = QORSurParam(u, v);
  }
  return foot;
}

/// The normal curvature of iSurf at iUV in the tangent direction nearest to iDirection,
/// II(d) / I(d), signed by iNormal's side.
inline double NormalCurvature(const QORSurface& iSurf, const QORSurParam& iUV,
                              const QORMathVector& iDirection, const QORMathVector& iNormal) {
  QORMathVector su, sv, suu, suv, svv;
  iSurf.EvalFirstDeriv(iUV, su, sv);
  iSurf.EvalSecondDeriv(iUV, suu, suv, svv);
  const double e = su.Dot(su), f = su.Dot(sv), g = sv.Dot(sv);
  const double det = e * g - f * f;
  const double pu = iDirection.Dot(su), pv = iDirection.Dot(sv);
  const double a = (g * pu - f * pv) / det, b = (e * pv - f * pu) / det;
  QORMathVector n = su.Cross(sv);
  n = n * (1.0 / n.Norm());
  if (n.Dot(iNormal) < 0.0) n = n * -1.0;
  const double second = a * a * suu.Dot(n) + 2.0 * a * b * suv.Dot(n) + b * b * svv.Dot(n);
  const double first = a * a * e + 2.0 * a * b * f + b * b * g;
  return second / first;
}

/// The mean curvature, up to its sign, and the Gaussian curvature of iSurf at iUV.
inline std::pair<double, double> MeanAndGaussian(const QORSurface& iSurf, const QORSurParam& iUV) {
  QORMathVector su, sv, suu, suv, svv;
  iSurf.EvalFirstDeriv(iUV, su, sv);
  iSurf.EvalSecondDeriv(iUV, suu, suv, svv);
  QORMathVector n = su.Cross(sv);
  n = n * (1.0 / n.Norm());
  const double e = su.Dot(su), f = su.Dot(sv), g = sv.Dot(sv), det = e * g - f * f;
  const double l = suu.Dot(n), m = suv.Dot(n), k = svv.Dot(n);
  return {std::fabs((l * g - 2.0 * m * f + k * e) / (2.0 * det)), (l * k - m * m) / det};
}

/// The largest gaps of the fill along the hole's sides, against the neighbour's formula.
struct Gaps {
  double distance = 0.0;      ///< G0
  double angleDegrees = 0.0;  ///< G1, normals folded to [0, 90]
  double curvature = 0.0;     ///< G2: normal curvature across the side
  /// G2 by the mean and Gaussian curvatures: max(sqrt|Kf − Kn|, ||Hf| − |Hn||).
  double meanGaussian = 0.0;
};

/// Samples spread over the share [iFrom, iTo] of each side's parameter range.
inline Gaps SampleBoundary(const QORSurface& iFill, const Hole& iHole, int iSamples = 200,
                           double iFrom = 0.0, double iTo = 1.0) {
  Gaps gaps;
  for (QORPCurve* side : iHole.sides) {
    const QORCrvLimits& lim = side->GetLimits();
    // Interior samples in each side; the ends are shared with the neighbours.
    const auto at = [&](int k) {
      return lim.GetLow().GetParam() +
             lim.GetLength() * (iFrom + (iTo - iFrom) * (k + 0.5) / iSamples);
    };
    const auto target = [&](int k) {
      return iHole.neighbour->EvalPoint(side->GetSurParam(QORCrvParam(at(k))));
    };
    // Each foot is also sought from the feet of the samples before and after it.
    std::vector<QORSurParam> feet;
    for (int k = 0; k < iSamples; ++k)
      feet.push_back(k ? Foot(iFill, target(k), {feet.back()}) : Foot(iFill, target(k)));
    for (int k = iSamples - 2; k >= 0; --k) {
      const QORMathPoint p = target(k);
      const QORSurParam back = Foot(iFill, p, {feet[k + 1]});
      if (iFill.EvalPoint(back).DistanceTo(p) < iFill.EvalPoint(feet[k]).DistanceTo(p))
        feet[k] = back;
    }
    for (int k = 0; k < iSamples; ++k) {
      const double t = at(k);
      const QORSurParam uv = side->GetSurParam(QORCrvParam(t));
      const QORMathPoint p = iHole.neighbour->EvalPoint(uv);
      const QORSurParam foot = feet[k];
      gaps.distance = std::max(gaps.distance, iFill.EvalPoint(foot).DistanceTo(p));
      QORMathVector n;
      if (!iFill.EvalNormal(foot, n)) continue;
      double a = n.AngleTo(iHole.neighbour->ExactNormal(uv.GetParamU(), uv.GetParamV()));
      if (a > 90.0) a = 180.0 - a;
      gaps.angleDegrees = std::max(gaps.angleDegrees, a);
      const QORMathVector normal = iHole.neighbour->ExactNormal(uv.GetParamU(), uv.GetParamV());
      QORMathVector tangent = iHole.neighbour->EvalPoint(side->GetSurParam(QORCrvParam(t + 1e-6))) -
                              iHole.neighbour->EvalPoint(side->GetSurParam(QORCrvParam(t - 1e-6)));
      const QORMathVector across = normal.Cross(tangent);
      const double kFill = NormalCurvature(iFill, foot, across, normal);
      const double kNeighbour = NormalCurvature(*iHole.neighbour, uv, across, normal);
      gaps.curvature = std::max(gaps.curvature, std::fabs(kFill - kNeighbour));
      const auto [h, gauss] = MeanAndGaussian(iFill, foot);
      gaps.meanGaussian =
          std::max(gaps.meanGaussian,
                   std::max(std::sqrt(std::fabs(gauss - iHole.neighbour->GaussianCurvature(
                                                            uv.GetParamU(), uv.GetParamV()))),
                            std::fabs(h - std::fabs(iHole.neighbour->MeanCurvature(
                                              uv.GetParamU(), uv.GetParamV())))));
    }
  }
  return gaps;
}

/// Whether the fill does not fold: on a grid over its parameter box, the normals of
/// neighbouring samples never turn by 90 degrees or more (a fold flips the normal between
/// two samples), and every normal is defined.
inline bool KeepsItsSide(const QORSurface& iFill) {
  const QORUVBox& box = iFill.GetLimits().GetBox();
  constexpr int kGrid = 40;
  std::vector<QORMathVector> normals((kGrid + 1) * (kGrid + 1));
  for (int i = 0; i <= kGrid; ++i)
    for (int j = 0; j <= kGrid; ++j) {
      const QORSurParam p(box.uMin + box.Width() * i / kGrid, box.vMin + box.Height() * j / kGrid);
      if (!iFill.EvalNormal(p, normals[i * (kGrid + 1) + j])) return false;
    }
  for (int i = 0; i <= kGrid; ++i)
    for (int j = 0; j <= kGrid; ++j) {
      const QORMathVector& n = normals[i * (kGrid + 1) + j];
      if (i < kGrid && n.Dot(normals[(i + 1) * (kGrid + 1) + j]) <= 0.0) return false;
      if (j < kGrid && n.Dot(normals[i * (kGrid + 1) + j + 1]) <= 0.0) return false;
    }
  return true;
}

}  // namespace qorfill
