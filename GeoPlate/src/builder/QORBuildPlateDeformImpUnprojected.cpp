// The deviations of the curves that could not be projected on the surface to deform: the
// checker skips them, yet they were asked, and the surface handed out is judged along
// them too, from the nearest point of each sample.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/builder/QORLazyPointSurfaceDistance.h"
#include "GeoPlate/src/checker/QORPointDeviation.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "QORICContact.h"
#include "geometry/QORSurface.h"

namespace {
// As many samples as the checker takes along a curve without ratio table.
constexpr int kSamples = 50;
// A fold can stand between the checker's samples: the nearest points are read four
// times as densely.
constexpr int kFoldSamples = 200;
// The nearest-point search starts from the nearest node of a grid of this many intervals
// a direction over the surface's limits: a fill far from the curve has several local
// minima of the distance, and only the global one is its deviation.
constexpr int kSeedGrid = 24;
// A fold or an edge of the limits holds a search in a local minimum: it starts from this
// many of the nearest nodes, the nearest result kept.
constexpr std::size_t kSeeds = 4;

// Whether iParam lies within the limits of iSurf: a foot outside them is on no surface
// handed out.
bool Inside(const QORSurface& iSurf, const QORSurParam& iParam) {
  const QORUVBox& box = iSurf.GetLimits().GetBox();
  const double u = iParam.GetParamU(), v = iParam.GetParamV();
  return u >= box.uMin && u <= box.uMax && v >= box.vMin && v <= box.vMax;
}

}  // namespace

// The nodes of a grid of kSeedGrid intervals a direction over a surface's limits, with
// their points, evaluated once for a whole pass.
struct QORBuildPlateDeformImp::SeedGrid {
  std::vector<QORSurParam> nodes;
  std::vector<QORMathPoint> points;
  explicit SeedGrid(const QORSurface& iSurf) {
    const QORUVBox& box = iSurf.GetLimits().GetBox();
    for (int i = 0; i <= kSeedGrid; ++i)
      for (int j = 0; j <= kSeedGrid; ++j) {
        nodes.emplace_back(box.uMin + box.Width() * i / kSeedGrid,
                           box.vMin + box.Height() * j / kSeedGrid);
        points.push_back(iSurf.EvalPoint(nodes.back()));
      }
  }
  // The kSeeds nodes nearest to iPoint, nearest first.
  std::vector<QORSurParam> Nearest(const QORMathPoint& iPoint) const {
    std::vector<std::pair<double, std::size_t>> order;
    order.reserve(points.size());
    for (std::size_t k = 0; k < points.size(); ++k)
      order.emplace_back(points[k].DistanceTo(iPoint), k);
    const std::size_t n = std::min(kSeeds, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n), order.end());
    std::vector<QORSurParam> seeds;
    for (std::size_t k = 0; k < n; ++k) seeds.push_back(nodes[order[k].second]);
    return seeds;
  }
};

namespace {
// The normal curvature II(d) / I(d) of a surface with derivatives Su, Sv, Suu, Suv, Svv in
// the tangent direction nearest to d, n being its unit normal (either side). False when
// the frame is degenerate.
bool NormalCurvature(const QORMathVector& su, const QORMathVector& sv, const QORMathVector& suu,
                     const QORMathVector& suv, const QORMathVector& svv, const QORMathVector& d,
                     const QORMathVector& n, double& oK) {
  const double e = su.Dot(su), f = su.Dot(sv), g = sv.Dot(sv), det = e * g - f * f;
  if (!(det > 0.0)) return false;
  const double pu = d.Dot(su), pv = d.Dot(sv);
  const double a = (g * pu - f * pv) / det, b = (e * pv - f * pu) / det;
  const double first = a * a * e + 2.0 * a * b * f + b * b * g;
  if (!(first > 0.0)) return false;
  oK = (a * a * suu.Dot(n) + 2.0 * a * b * suv.Dot(n) + b * b * svv.Dot(n)) / first;
  return true;
}

struct SampleGaps {
  double g0 = 0.0, g1 = 0.0, g2 = 0.0;
  bool g2Measured = false;
};

QORMathVector Vec(const double* p) {
  return {p[0], p[1], p[2]};
}
}  // namespace

// The gaps of iSurf along one curve, from the nearest point of each of its samples: the
// largest distance, folded angle of the normals and curvature gap across the curve, with
// the targets where they were found. Samples inside a relaxed G2 zone give no G2. Flags
// of ioOk (G0, G1, G2, G0 outside zones) that a sample misses are cleared.
struct QORBuildPlateDeformImp::NearestGaps {
  double g[3] = {0.0, 0.0, 0.0};
  QORMathPoint where[3];
  bool measured[3] = {false, false, false};
};

QORBuildPlateDeformImp::NearestGaps QORBuildPlateDeformImp::MeasureFromNearest(
    QORLazyPointSurfaceDistance& ioDistance, const SeedGrid& iSeeds, QORSurface* iSurf,
    QORCurveConstraint* iC, int iPosition, int iOrder, int iSamples, bool iSeedIsFoot,
    bool ioOk[4]) const {
  NearestGaps worst;
  QORICContact* contact = iC->GetContact();
  unsigned char g1 = 0, g2 = 0;
  contact->IsOrderAvailable(1, &g1);
  contact->IsOrderAvailable(2, &g2);
  const bool measureG1 = g1 && iOrder >= 1, measureG2 = g2 && iOrder >= 2;
  worst.measured[0] = true, worst.measured[1] = measureG1;
  const double t0 = iC->GetStartParam(), t1 = iC->GetEndParam();
  for (int k = 0; k < iSamples; ++k) {
    const double t = t0 + (t1 - t0) * k / (iSamples - 1);
    double p[3], du[3], dv[3], duu[3], duv[3], dvv[3];
    if (contact->D0(t, p) != 0) continue;
    const QORMathPoint target(p[0], p[1], p[2]);
    // Every foot that the searches reach within the G0 tolerance of the nearest is where
    // the result passes the curve: on a fold, sheets of several normals do. A seed whose
    // search fails stands for the foot only where iSeedIsFoot says so.
    std::vector<std::pair<double, QORSurParam>> feet;
    for (const QORSurParam& seed : iSeeds.Nearest(target)) {
      QORSurParam reached = seed;
      QORDistanceMinPtSur* projection = ioDistance.Project(target, &seed);
      const bool found = projection && projection->IsValid() &&
                         Inside(*iSurf, projection->GetSurParam()) &&
                         iSurf->EvalPoint(projection->GetSurParam()).DistanceTo(target) <
                             iSurf->EvalPoint(seed).DistanceTo(target);
      if (found)
        reached = projection->GetSurParam();
      else if (!iSeedIsFoot)
        continue;
      feet.emplace_back(iSurf->EvalPoint(reached).DistanceTo(target), reached);
    }
    if (feet.empty()) continue;
    const double d0 = std::min_element(feet.begin(), feet.end(), [](const auto& x, const auto& y) {
                        return x.first < y.first;
                      })->first;
    if (d0 > worst.g[0]) worst.g[0] = d0, worst.where[0] = target;
    double tol0 = 0.0;
    contact->GetToleranceG0(t, &tol0);
    if (d0 > _myG0Bound) ioOk[0] = false;
    if (d0 > tol0) ioOk[3] = false;
    if (!measureG1 && !measureG2) continue;
    // The second derivatives also give the normal where a first one vanishes (a pole);
    // a contact of the first order only gives its first ones.
    const bool second = contact->D2(t, p, du, dv, duu, dvv, duv) == 0;
    if (!second && (measureG2 || contact->D1(t, p, du, dv) != 0)) continue;
    QORTargetFrame frame;
    frame.Du = Vec(du), frame.Dv = Vec(dv);
    if (second) frame.Duv = Vec(duv);
    const std::optional<QORMathVector> normal = frame.Normal();
    if (!normal || normal->Norm() <= 0.0) continue;
    const QORMathVector nc = *normal;
    unsigned char outsideZones = 1;
    if (measureG2) iC->GetToleranceG2(t, &outsideZones);
    QORMathVector tangent;
    const bool across =
        measureG2 && outsideZones == 1 && contact->D0Derivative(1, t, &tangent) == 0;
    for (const auto& [d, foot] : feet) {
      if (d > d0 + tol0) continue;
      QORMathVector n;
      if (!iSurf->EvalNormal(foot, n)) continue;
      if (measureG1) {
        double a = n.AngleTo(nc);
        if (a > 90.0) a = 180.0 - a;
        if (a > worst.g[1]) worst.g[1] = a, worst.where[1] = target;
        if (a > _myStartTolerances[1][iPosition - 1]) ioOk[1] = false;
      }
      if (!across) continue;
      // The curvature gap across the curve, both normals on the neighbour's side.
      const QORMathVector unit = nc * (1.0 / nc.Norm());
      const QORMathVector direction = tangent.Cross(unit);
      QORMathVector su, sv, suu, suv, svv;
      iSurf->EvalFirstDeriv(foot, su, sv);
      iSurf->EvalSecondDeriv(foot, suu, suv, svv);
      // Each curvature is signed by its own surface's normal, the fill's turned to the
      // neighbour's side.
      const QORMathVector own = n * (n.Dot(unit) < 0.0 ? -1.0 / n.Norm() : 1.0 / n.Norm());
      double kc = 0.0, ks = 0.0;
      if (!NormalCurvature(Vec(du), Vec(dv), Vec(duu), Vec(duv), Vec(dvv), direction, unit, kc) ||
          !NormalCurvature(su, sv, suu, suv, svv, direction, own, ks))
        continue;
      const double d2 = std::fabs(ks - kc);
      worst.measured[2] = true;
      if (d2 > worst.g[2]) worst.g[2] = d2, worst.where[2] = target;
      if (d2 > _myStartTolerances[2][iPosition - 1]) ioOk[2] = false;
    }
  }
  return worst;
}

void QORBuildPlateDeformImp::MeasureUnprojected(QORSurface* iSurf, int iOrder, double ioDev[3],
                                                bool ioOk[4]) {
  QORLazyPointSurfaceDistance distance(_Factory, _myConfig, iSurf, iSurf->GetLimits());
  const SeedGrid seeds(*iSurf);
  for (int position : _myMarkedConstraints) {
    if (position < 1 || position > _myCurveConstraints.Size()) continue;
    QORCurveConstraint* c = _myCurveConstraints[position];
    if (!c || !c->IsIgnored() || !c->GetContact()) continue;
    const NearestGaps worst =
        MeasureFromNearest(distance, seeds, iSurf, c, position, iOrder, kSamples, true, ioOk);
    c->SetG0MaxDeviation(worst.g[0]);
    c->SetG0MaxDeviationPoint(worst.where[0]);
    ioDev[0] = std::max(ioDev[0], worst.g[0]);
    if (worst.measured[1]) {
      c->SetG1MaxDeviation(worst.g[1]);
      c->SetG1MaxDeviationPoint(worst.where[1]);
      ioDev[1] = std::max(ioDev[1], worst.g[1]);
    }
    unsigned char g2 = 0;
    c->GetContact()->IsOrderAvailable(2, &g2);
    if (g2 && iOrder >= 2) {
      c->SetG2MaxDeviation(worst.g[2]);
      c->SetG2MaxDeviationPoint(worst.where[2]);
      ioDev[2] = std::max(ioDev[2], worst.g[2]);
    }
  }
}

void QORBuildPlateDeformImp::MeasureAwayFromCurves(QORSurface* iSurf, int iOrder, double ioDev[3],
                                                   bool ioOk[4]) {
  QORLazyPointSurfaceDistance distance(_Factory, _myConfig, iSurf, iSurf->GetLimits());
  const SeedGrid seeds(*iSurf);
  for (int position = 1; position <= _myCurveConstraints.Size(); ++position) {
    QORCurveConstraint* c = _myCurveConstraints[position];
    if (!c || c->IsIgnored() || !c->GetContact()) continue;
    // The angle is read at the nearest points along every curve: a fold between the
    // curve's own (u, v) and the neighbour turns the normal there. The curvature gap
    // across the curve is read there only where the points at the curve's (u, v) miss
    // it, elsewhere the check's own measure of G2 stands. The distance at the curve's
    // (u, v) is at least the distance to the nearest point, sample for sample; only a
    // fold between the check's samples raises it, and only a search that converged does.
    const bool missed = c->GetG0MaxDeviation() > _myStartTolerances[0][position - 1];
    bool ok[4] = {true, true, true, true};
    const NearestGaps worst =
        MeasureFromNearest(distance, seeds, iSurf, c, position,
                           missed ? iOrder : std::min(iOrder, 1), kFoldSamples, false, ok);
    ioOk[1] = ioOk[1] && ok[1];
    ioOk[2] = ioOk[2] && ok[2];
    if (worst.g[0] > c->GetG0MaxDeviation()) {
      ioOk[0] = ioOk[0] && ok[0];
      ioOk[3] = ioOk[3] && ok[3];
      c->SetG0MaxDeviation(worst.g[0]);
      c->SetG0MaxDeviationPoint(worst.where[0]);
      ioDev[0] = std::max(ioDev[0], worst.g[0]);
    }
    if (worst.measured[1] && worst.g[1] > c->GetG1MaxDeviation()) {
      c->SetG1MaxDeviation(worst.g[1]);
      c->SetG1MaxDeviationPoint(worst.where[1]);
      ioDev[1] = std::max(ioDev[1], worst.g[1]);
    }
    if (worst.measured[2] && worst.g[2] > c->GetG2MaxDeviation()) {
      c->SetG2MaxDeviation(worst.g[2]);
      c->SetG2MaxDeviationPoint(worst.where[2]);
      ioDev[2] = std::max(ioDev[2], worst.g[2]);
    }
  }
}
