#pragma once
// A fillet of radius R between a floor (z = 0) and a wall (x = 0), running along y, as a
// bicubic Bézier patch, and the oracles that measure a fillet against the exact planes and
// against its exact neighbours.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPlane.h"
#include "nurbs/QORKnotVector.h"

namespace qorfillet {

constexpr double kRadius = 10.0;
constexpr double kLength = 40.0;
/// How far a disturbed fillet misses its supports: its borders leave the planes by `miss`,
/// its tangent planes there turn by `tiltDegrees`, where the weight of a row is 1.
struct Disturbance {
  double miss, tiltDegrees;
};
inline constexpr Disturbance kDisturbed = {0.05, 2.0};

/// The four poles of the section at y, disturbed with the weight e (0: the fillet's own
/// section, the cubic with exact ends and end tangents). The floor end rises above the
/// floor and its tangent dips toward it; the wall end stands off the wall and leans toward
/// it: the supports' nearest points on the fillet lie just inside its borders.
inline std::array<QORMathPoint, 4> Section(double y, double e, Disturbance iD) {
  const double k = 4.0 / 3.0 * (std::sqrt(2.0) - 1.0) * kRadius;
  const double a = e * iD.tiltDegrees * M_PI / 180.0;
  const QORMathPoint p0(kRadius, y, e * iD.miss), p3(e * iD.miss, y, kRadius);
  const QORMathVector t0(-std::cos(a), 0.0, -std::sin(a)), t3(std::sin(a), 0.0, std::cos(a));
  return {p0, p0 + k * t0, p3 - k * t3, p3};
}

/// A fillet over y in [y0, y0 + kLength], its rows disturbed with the weights iRows.
/// iAlongU: u runs along y (the supports lie along u, d = 2); otherwise v does (d = 1).
inline QORNurbsSurface* MakeFillet(QORGeoFactory& ioFactory, double y0,
                                   const std::array<double, 4>& iRows, bool iAlongU,
                                   Disturbance iD = kDisturbed) {
  std::vector<QORMathPoint> poles(16);
  for (int i = 0; i < 4; ++i) {
    const std::array<QORMathPoint, 4> section = Section(y0 + kLength * i / 3.0, iRows[i], iD);
    for (int j = 0; j < 4; ++j) poles[iAlongU ? i * 4 + j : j * 4 + i] = section[j];
  }
  const QORKnotVector cubic(3);
  return ioFactory.Create<QORNurbsSurface>(QORDmxNurbsBipar(cubic, cubic, poles.data(), nullptr));
}

inline constexpr std::array<double, 4> kUniform = {1.0, 1.0, 1.0, 1.0};
// A bump: exact at both ends, the whole miss (to first order) in the middle.
inline constexpr std::array<double, 4> kBump = {0.0, 4.0 / 3.0, 4.0 / 3.0, 0.0};
inline constexpr std::array<double, 4> kExact = {0.0, 0.0, 0.0, 0.0};

/// The floor z = 0 (normal +z) and the wall x = 0 (normal +x), wide enough for the fillets.
inline QORPlane* MakeFloor(QORGeoFactory& ioFactory) {
  return ioFactory.CreatePlane({-5.0, -50.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0},
                               QORSurLimits({0.0, 0.0}, {50.0, 150.0}));
}
inline QORPlane* MakeWall(QORGeoFactory& ioFactory) {
  return ioFactory.CreatePlane({0.0, -50.0, -5.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0},
                               QORSurLimits({0.0, 0.0}, {150.0, 50.0}));
}

/// The largest distance and normal angle (degrees, sense ignored) along a border.
struct Gaps {
  double distance = 0.0, angleDegrees = 0.0;
  void Take(double iDistance, double iAngle) {
    distance = std::max(distance, iDistance);
    angleDegrees = std::max(angleDegrees, std::min(iAngle, 180.0 - iAngle));
  }
};

/// The unit normal of iSurf at (u, v), from its first derivatives.
inline QORMathVector NormalAt(const QORSurface& iSurf, double u, double v) {
  QORMathVector su, sv;
  iSurf.EvalFirstDeriv({u, v}, su, sv);
  QORMathVector n = su.Cross(sv);
  n.Normalize();
  return n;
}

/// A border of iSurf: constant u (iConstantU) or constant v, at the low or the high end.
struct Border {
  bool constantU;
  bool high;
};

/// The point and the parameter of sample k of n along a border.
inline QORSurParam BorderParam(const QORSurface& iSurf, Border iBorder, int k, int n) {
  const QORUVBox& box = iSurf.GetLimits().GetBox();
  const double s = static_cast<double>(k) / n;
  if (iBorder.constantU) return {iBorder.high ? box.uMax : box.uMin, box.vMin + s * box.Height()};
  return {box.uMin + s * box.Width(), iBorder.high ? box.vMax : box.vMin};
}

/// The gaps of a border to the plane through the origin with the unit normal iNormal.
inline Gaps BorderToPlane(const QORSurface& iSurf, Border iBorder, const QORMathVector& iNormal,
                          int iSamples = 200) {
  Gaps gaps;
  for (int k = 0; k <= iSamples; ++k) {
    const QORSurParam uv = BorderParam(iSurf, iBorder, k, iSamples);
    const QORMathPoint p = iSurf.EvalPoint(uv);
    const double distance = std::abs(QORMathVector(p).Dot(iNormal));
    gaps.Take(distance, NormalAt(iSurf, uv.GetParamU(), uv.GetParamV()).AngleTo(iNormal));
  }
  return gaps;
}

/// The gaps of a border of iSurf to a border of iOther, which it should follow: each sample
/// is compared with its foot on the other border (dense samples polished by bisection of
/// the distance), points and normals.
inline Gaps BorderToBorder(const QORSurface& iSurf, Border iBorder, const QORSurface& iOther,
                           Border iOtherBorder, int iSamples = 200) {
  Gaps gaps;
  constexpr int kDense = 400;
  const auto at = [&](double s) {
    const QORUVBox& box = iOther.GetLimits().GetBox();
    return iOtherBorder.constantU
               ? QORSurParam(iOtherBorder.high ? box.uMax : box.uMin, box.vMin + s * box.Height())
               : QORSurParam(box.uMin + s * box.Width(), iOtherBorder.high ? box.vMax : box.vMin);
  };
  for (int k = 0; k <= iSamples; ++k) {
    const QORSurParam uv = BorderParam(iSurf, iBorder, k, iSamples);
    const QORMathPoint p = iSurf.EvalPoint(uv);
    const auto dist = [&](double s) { return iOther.EvalPoint(at(s)).DistanceTo(p); };
    int best = 0;
    for (int m = 1; m <= kDense; ++m)
      if (dist(static_cast<double>(m) / kDense) < dist(static_cast<double>(best) / kDense))
        best = m;
    double lo = std::max(0.0, (best - 1.0) / kDense), hi = std::min(1.0, (best + 1.0) / kDense);
    for (int it = 0; it < 60; ++it) {  // golden-section search of the foot
      const double a = lo + (hi - lo) * 0.382, b = lo + (hi - lo) * 0.618;
      if (dist(a) < dist(b))
        hi = b;
      else
        lo = a;
    }
    const QORSurParam foot = at(0.5 * (lo + hi));
    const QORMathVector n = NormalAt(iOther, foot.GetParamU(), foot.GetParamV());
    gaps.Take(dist(0.5 * (lo + hi)), NormalAt(iSurf, uv.GetParamU(), uv.GetParamV()).AngleTo(n));
  }
  return gaps;
}

}  // namespace qorfillet
