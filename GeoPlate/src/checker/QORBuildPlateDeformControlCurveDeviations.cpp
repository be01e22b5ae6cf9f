// A surface judged against the curve constraints: even samples in the contact parameter,
// and the refinement of the constraints that miss between their samples.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "GeoPlate/src/checker/QORBuildPlateDeformControl.h"
#include "GeoPlate/src/checker/QORContactCurve.h"
#include "GeoPlate/src/checker/QORPointDeviation.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "QORCContactLocation.h"
#include "QORCreateTryDistance.h"
#include "QORICContact.h"
#include "QORSurfGeoErrorMessg.h"
#include "QORSurfacicGeoUtilities.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORSurface.h"
#include "geometry/QORSurfacePeriod.h"
#include "math/QORMathConstants.h"
#include "math/QORTolerance.h"
#include "nurbs/QORKnotVector.h"
#include "operators/QORDistanceMin.h"
#include "system/QORError.h"
#include "system/QORHYXOutput.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {
constexpr int kSamplesWithRatios = 5;
constexpr int kSamples = 50;
// A result of many spans can bend within one step of the even samples: the check of the
// surface handed out reads this many more samples between two even ones for each knot
// line of the result that the curve's image crosses there, up to kMostSpanSamples a curve.
constexpr int kSamplesPerSpan = 3;
constexpr int kMostSpanSamples = 1000;
// The curvature floor of the relative G2 measure is this over the larger of the reference
// length and the diagonal of the surface under check; from kUnitFloorLevel on it is 1 over
// the reference length.
constexpr double kFloorBase = 0.01;
constexpr int kUnitFloorLevel = 10;
constexpr int kMappedParameterLevel = 10;
constexpr int kAbsoluteMeanLevel = 1;
// Normals folded above this (degrees) after passing the right angle: nearly orthogonal.
constexpr double kNearlyOrthogonal = 85.0;
constexpr double kRightAngle = 90.0;
// Ratios below the start G0 tolerance times this over the scale count as nothing.
constexpr double kNegligibleRatio = 1e-6;
constexpr double kFineNegligibleRatio = 1e-9;
constexpr int kNegligibleRatioLevel = 2;
constexpr int kBoundOnlyRatioLevel = 9;
// A ratio table summing to less than this per active constraint is not used.
constexpr double kLeastRatioShare = 0.0005;
constexpr double kRoundingRemainder = 0.49999999;
// Refinement.
constexpr int kDoublingLevel = 9;
constexpr double kMaxFactor = 3.0;
constexpr double kMaxFactorManyConstraints = 2.0;
constexpr int kManyConstraints = 20;
constexpr double kLateFactor = 1.6;
constexpr double kG1Factor = 1.5;
// A zone's end is measured this share of the constraint outside it.
constexpr double kZoneEdgeShare = 1e-9;
// Near a pole of the support's parameters the check reads samples this share of the
// constraint inside it, then twice, four, eight and sixteen times as far, short of the
// first even sample (1/49): the support's parametrisation, and the fill that meets it,
// change on the scale of the distance to the pole (a cone's curvature grows as its
// inverse), so the samples are spread evenly in its logarithm.
constexpr double kPoleNeighbourShare = 1e-3;
constexpr int kPoleNeighbourSamples = 5;
// A deviation peaks between two samples: each reading at least this share of the curve's
// largest of its order and at least its neighbours' is searched for its peak between them,
// by this many parabolas at most.
constexpr double kPeakShare = 0.8;
constexpr int kPeakSteps = 3;
// A reading at a parabola's vertex within this share of the parabola's own value there
// ends the search of that peak: the deviation is a parabola there, and the peak read.
constexpr double kPeakAgreement = 1e-3;

// A reading along a curve: its parameter and its value.
using CurveReading = std::pair<double, double>;

// Follows the peak of a reading between a and c, b the largest of the three: reads the
// vertex of the parabola through them and keeps the three that bracket the largest, up to
// kPeakSteps times or until the reading at the vertex is the parabola's. iRead(t) gives the
// reading at t, or none, which ends the search.
template <class Read>
void FollowPeak(CurveReading a, CurveReading b, CurveReading c, Read&& iRead) {
  if (a.first > c.first) std::swap(a, c);
  for (int step = 0; step < kPeakSteps; ++step) {
    const double ab = b.first - a.first, cb = b.first - c.first;
    const double fa = b.second - a.second, fc = b.second - c.second;
    const double den = ab * fc - cb * fa;
    if (!(std::fabs(den) > 0.0) || !(ab > 0.0) || !(cb < 0.0)) break;
    const double t = b.first - 0.5 * (ab * ab * fc - cb * cb * fa) / den;
    if (!(t > a.first && t < c.first) || t == b.first) break;
    const double predicted =
        a.second * (t - b.first) * (t - c.first) / ((a.first - b.first) * (a.first - c.first)) +
        b.second * (t - a.first) * (t - c.first) / ((b.first - a.first) * (b.first - c.first)) +
        c.second * (t - a.first) * (t - b.first) / ((c.first - a.first) * (c.first - b.first));
    const std::optional<double> value = iRead(t);
    if (!value) break;
    const CurveReading at{t, *value};
    if (at.second > b.second) {
      (t < b.first ? c : a) = b, b = at;
    } else {
      (t < b.first ? a : c) = at;
    }
    if (std::fabs(at.second - predicted) <= kPeakAgreement * std::fabs(predicted)) break;
  }
}

// A sample beyond the limits by more than this share of their extent lies off the surface.
constexpr double kOffLimitsShare = 1e-9;
// The nearest point of a sample off the surface starts from the nearest node of a grid of
// this many intervals a direction: a surface far from its curves has several local minima
// of the distance, and only the global one is its deviation.
constexpr int kFootSeedGrid = 24;

// The knots of iKnots strictly between a and b, in either order; none without knots.
int KnotsBetween(const QORKnotVector* iKnots, double a, double b) {
  if (!iKnots) return 0;
  if (a > b) std::swap(a, b);
  int count = 0;
  for (int k = 1; k <= iKnots->GetNumberOfKnots(); ++k)
    if (const double x = iKnots->GetKnot(k); x > a && x < b) ++count;
  return count;
}

// Whether (u, v) lies off the limits of iSurf in a direction where the surface does not
// repeat: there the surface does not exist, and what evaluation gives is an extension of
// its last span, not the surface handed out.
bool IsOffLimits(const QORSurface& iSurf, const QORSurParam& iParam) {
  const QORUVBox& box = iSurf.GetLimits().GetBox();
  const auto off = [&](double x, double lo, double hi, int direction) {
    const double slack = kOffLimitsShare * (hi - lo);
    return (x < lo - slack || x > hi + slack) && QORSurfacePeriod(iSurf, direction) <= 0.0;
  };
  return off(iParam.GetParamU(), box.uMin, box.uMax, 1) ||
         off(iParam.GetParamV(), box.vMin, box.vMax, 2);
}

// The nearest point of iSurf, within its limits, to a target whose curve runs off them:
// the best of the clamped parameter, the nearest node of a grid and the distance
// operator's foot from that node. The operator is made at the first such target.
QORSurParam FootWithinLimits(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig,
                             const QORSurface& iSurf, const QORMathPoint& iTarget,
                             const QORSurParam& iParam,
                             std::unique_ptr<QORDistanceMinPtSur>& ioDistance) {
  const QORUVBox& box = iSurf.GetLimits().GetBox();
  QORSurParam best(std::clamp(iParam.GetParamU(), box.uMin, box.uMax),
                   std::clamp(iParam.GetParamV(), box.vMin, box.vMax));
  double nearest = iSurf.EvalPoint(best).DistanceTo(iTarget);
  const auto consider = [&](const QORSurParam& candidate) {
    const double u = candidate.GetParamU(), v = candidate.GetParamV();
    if (u < box.uMin || u > box.uMax || v < box.vMin || v > box.vMax) return;
    const double d = iSurf.EvalPoint(candidate).DistanceTo(iTarget);
    if (d < nearest) nearest = d, best = candidate;
  };
  for (int i = 0; i <= kFootSeedGrid; ++i)
    for (int j = 0; j <= kFootSeedGrid; ++j)
      consider(QORSurParam(box.uMin + box.Width() * i / kFootSeedGrid,
                           box.vMin + box.Height() * j / kFootSeedGrid));
  try {
    if (!ioDistance) {
      ioDistance.reset(
          QORCreateTryDistance(iFactory, iConfig, iTarget, &iSurf, 0, QORSkillRunByCaller));
      if (ioDistance) ioDistance->SetLimits(iSurf.GetLimits());
    }
    if (ioDistance) {
      ioDistance->SetPoint(iTarget, best);
      ioDistance->Run();
      if (ioDistance->IsValid()) consider(ioDistance->GetSurParam());
    }
  } catch (QORError& error) {  // the grid's node stands
    error.Flush();
  }
  return best;
}

// Where the curve's point meets iSurf: the nearest point of iSurf to iTarget, found by
// descent from the curve's image iParam and kept within the limits. A curve projected on
// the support has its image where the support met it; the surface under check keeps the
// support's parameters but not its points, and near the corners it may pass nearest the
// curve a little way across from the image, where its normal has turned further. Each
// step is taken only as far as it brings the point nearer.
QORSurParam FootNearImage(const QORSurface& iSurf, const QORMathPoint& iTarget,
                          const QORSurParam& iParam) {
  constexpr int kSteps = 20, kHalvings = 20;
  const QORUVBox& box = iSurf.GetLimits().GetBox();
  double u = iParam.GetParamU(), v = iParam.GetParamV();
  double nearest = iSurf.EvalPoint(iParam).DistanceTo(iTarget);
  for (int it = 0; it < kSteps; ++it) {
    QORMathVector su, sv;
    iSurf.EvalFirstDeriv(QORSurParam(u, v), su, sv);
    const QORMathVector r = iSurf.EvalPoint(QORSurParam(u, v)) - iTarget;
    const double a = su.Dot(su), b = su.Dot(sv), c = sv.Dot(sv), f = r.Dot(su), g = r.Dot(sv);
    const double det = a * c - b * b;
    if (!(det > 0.0)) break;
    const double du = (c * f - b * g) / det, dv = (a * g - b * f) / det;
    double step = 1.0;
    bool moved = false;
    for (int h = 0; h < kHalvings && !moved; ++h, step *= 0.5) {
      const QORSurParam next(std::clamp(u - step * du, box.uMin, box.uMax),
                             std::clamp(v - step * dv, box.vMin, box.vMax));
      const double d = iSurf.EvalPoint(next).DistanceTo(iTarget);
      if (d < nearest) nearest = d, u = next.GetParamU(), v = next.GetParamV(), moved = true;
    }
    if (!moved) break;
  }
  return {u, v};
}
// Along a fold the result's normal turns between two samples of the curve by this many
// degrees more than the support's does.
constexpr double kFoldTurn = 30.0;
// A result whose image of a curve lies farther from it than this share of the curve's own
// extent does not follow the curve on the curve's scale: another part of it may pass the
// curve nearer and at another angle, however wide the tolerances that accept it.
constexpr double kFarImageShare = 0.01;
// The nearest points of a curve suspected of a fold are read at this many samples: a fold
// can stand between the check's own.
constexpr int kFoldSamples = 200;
// A fold's other sheet lies anywhere over the limits: the nearest-point searches also
// start from this many of the nearest nodes of a grid of kFootSeedGrid intervals.
constexpr std::size_t kFoldGridSeeds = 3;
// Two nearest points closer than this share of the limits' extent are one.
constexpr double kFoldSameFoot = 1e-7;
// And from this many of the grid's valleys, its nodes nearer than their neighbours: a
// sheet that passes near the curve between the grid's nodes lies below one of them.
constexpr std::size_t kFoldValleySeeds = 4;
// The points where the result passes a reading that seed the searches of the readings
// beside it: its nearest few.
constexpr std::size_t kFoldCarriedFeet = 4;
// Where the distance still falls along the surface by more than this share of it per
// unit of tangent, a descent has stalled (a descent that converges leaves some 1e-8):
// where it ended is no other local nearest point.
constexpr double kFootStationary = 1e-4;

// A descent of a fold's reading takes at most this many steps, each halved at most this
// many times until the distance falls.
constexpr int kFoldDescentSteps = 20;
constexpr int kFoldDescentHalvings = 20;
// A descent that leaves a saddle tries steps from the limits' extent halved this many
// times up to the extent itself.
constexpr int kSaddleSteps = 40;

// From (ioU, ioV), where the Hessian [a b; b c] of half the squared distance has a negative
// eigenvalue, the point nearest iTarget along its eigenvector, either way, within the
// limits: the steps grow from a tiny share of the limits' extent while the distance falls.
// @return whether the point moved.
bool LeaveSaddle(const QORSurface& iSurf, const QORMathPoint& iTarget, const QORUVBox& iBox,
                 double a, double b, double c, double& ioU, double& ioV, double& ioNearest) {
  const double mean = 0.5 * (a + c), radius = std::hypot(0.5 * (a - c), b);
  const double lowest = mean - radius;
  if (!(lowest < 0.0) || !std::isfinite(radius)) return false;
  // The eigenvector of the lowest eigenvalue, unit in the parameters.
  double eu = b, ev = lowest - a;
  if (std::fabs(a - lowest) < std::fabs(c - lowest)) eu = lowest - c, ev = b;
  const double norm = std::hypot(eu, ev);
  if (!(norm > 0.0))
    eu = 1.0, ev = 0.0;
  else
    eu /= norm, ev /= norm;
  const double extent = iBox.Width() + iBox.Height();
  bool moved = false;
  for (const double sense : {1.0, -1.0}) {
    double bestU = ioU, bestV = ioV, best = ioNearest;
    for (int k = kSaddleSteps; k >= 0; --k) {
      const double step = sense * std::ldexp(extent, -k);
      const double nu = std::clamp(ioU + step * eu, iBox.uMin, iBox.uMax);
      const double nv = std::clamp(ioV + step * ev, iBox.vMin, iBox.vMax);
      const double d = iSurf.EvalPoint(QORSurParam(nu, nv)).DistanceTo(iTarget);
      if (d < best)
        best = d, bestU = nu, bestV = nv;
      else if (best < ioNearest)
        break;
    }
    if (best < ioNearest) ioNearest = best, ioU = bestU, ioV = bestV, moved = true;
  }
  return moved;
}

// The local nearest point of iSurf to iTarget that a descent from iStart reaches within
// the limits, by Newton's method on half the squared distance: the step of the full
// Hessian where it is positive definite, else that of its first-order part (Su, Sv and
// their products), else the gradient scaled by |Su|² and |Sv|², each halved until the
// distance falls. On a fold the parameters pinch (Su and Sv nearly parallel, or one of
// them nearly null): the first-order step alone is nearly singular there and stalls where
// the distance still falls, as does any step that no halving brings within the limits; a
// step that would leave them keeps to the side it lies on.
QORSurParam DescendToNearest(const QORSurface& iSurf, const QORMathPoint& iTarget,
                             const QORSurParam& iStart, const QORUVBox& iBox) {
  double u = std::clamp(iStart.GetParamU(), iBox.uMin, iBox.uMax);
  double v = std::clamp(iStart.GetParamV(), iBox.vMin, iBox.vMax);
  double nearest = iSurf.EvalPoint(QORSurParam(u, v)).DistanceTo(iTarget);
  QORSurfaceFrame f;
  for (int it = 0; it < kFoldDescentSteps; ++it) {
    iSurf.EvalFrame(u, v, 2, f);
    const QORMathVector r = f.S - iTarget;
    const double gu = r.Dot(f.Su), gv = r.Dot(f.Sv);
    // A parameter on a limit that the gradient pushes beyond stays there.
    const bool holdU = (u <= iBox.uMin && gu > 0.0) || (u >= iBox.uMax && gu < 0.0);
    const bool holdV = (v <= iBox.vMin && gv > 0.0) || (v >= iBox.vMax && gv < 0.0);
    if (holdU && holdV) break;
    const double a1 = f.Su.Dot(f.Su), b1 = f.Su.Dot(f.Sv), c1 = f.Sv.Dot(f.Sv);
    const double a2 = a1 + r.Dot(f.Suu), b2 = b1 + r.Dot(f.Suv), c2 = c1 + r.Dot(f.Svv);
    // The step that solves [a b; b c] (du, dv) = (gu, gv) over the parameters that move.
    const auto solve = [&](double a, double b, double c, double& du, double& dv) {
      if (holdU) return (du = 0.0, dv = gv / c), c > 0.0;
      if (holdV) return (dv = 0.0, du = gu / a), a > 0.0;
      const double det = a * c - b * b;
      if (!(a > 0.0 && det > 0.0)) return false;
      du = (c * gu - b * gv) / det, dv = (a * gv - b * gu) / det;
      return std::isfinite(du) && std::isfinite(dv);
    };
    double steps[3][2];
    int count = 0;
    if (solve(a2, b2, c2, steps[count][0], steps[count][1])) ++count;
    if (solve(a1, b1, c1, steps[count][0], steps[count][1])) ++count;
    if (a1 > 0.0 && c1 > 0.0)
      steps[count][0] = holdU ? 0.0 : gu / a1, steps[count][1] = holdV ? 0.0 : gv / c1, ++count;
    bool moved = false;
    for (int k = 0; k < count && !moved; ++k) {
      double step = 1.0;
      for (int h = 0; h < kFoldDescentHalvings && !moved; ++h, step *= 0.5) {
        const double nu = std::clamp(u - step * steps[k][0], iBox.uMin, iBox.uMax);
        const double nv = std::clamp(v - step * steps[k][1], iBox.vMin, iBox.vMax);
        if (nu == u && nv == v) break;
        const double d = iSurf.EvalPoint(QORSurParam(nu, nv)).DistanceTo(iTarget);
        if (d < nearest) nearest = d, u = nu, v = nv, moved = true;
      }
    }
    // Where no step brings the point nearer, the distance is stationary over the free
    // parameters; where the Hessian bends down along some direction, that is a saddle, or a
    // point on a limit that the distance falls away from inside, and no nearest point: the
    // descent goes on along that direction, as far as the distance keeps falling.
    if (!moved) moved = LeaveSaddle(iSurf, iTarget, iBox, a2, b2, c2, u, v, nearest);
    if (!moved) break;
  }
  return {u, v};
}

// Whether the distance from iTarget to iSurf is stationary at iAt within the limits: its
// gradient along Su and Sv vanishes, or points out of the limits where iAt is on them.
bool IsNearestPointWithin(const QORSurface& iSurf, const QORMathPoint& iTarget,
                          const QORSurParam& iAt, const QORUVBox& iBox) {
  QORMathVector su, sv;
  iSurf.EvalFirstDeriv(iAt, su, sv);
  const QORMathVector r = iSurf.EvalPoint(iAt) - iTarget;
  const double length = r.Norm();
  if (!(length > 0.0)) return true;
  const auto held = [&](double slope, double scale, double x, double lo, double hi) {
    const double tol = kFootStationary * length * scale;
    if (x <= lo) return slope >= -tol;
    if (x >= hi) return slope <= tol;
    return std::fabs(slope) <= tol;
  };
  return held(r.Dot(su), su.Norm(), iAt.GetParamU(), iBox.uMin, iBox.uMax) &&
         held(r.Dot(sv), sv.Norm(), iAt.GetParamV(), iBox.vMin, iBox.vMax);
}

// The nodes of a grid of kFootSeedGrid intervals a direction over the limits of iSurf, and
// their points: where the searches of a fold's reading may start.
struct SeedGrid {
  explicit SeedGrid(const QORSurface& iSurf) {
    const QORUVBox& box = iSurf.GetLimits().GetBox();
    for (int i = 0; i <= kFootSeedGrid; ++i)
      for (int j = 0; j <= kFootSeedGrid; ++j) {
        nodes.emplace_back(box.uMin + box.Width() * i / kFootSeedGrid,
                           box.vMin + box.Height() * j / kFootSeedGrid);
        points.push_back(iSurf.EvalPoint(nodes.back()));
      }
  }
  // Node (i, j) of the grid, in the order the nodes are stored.
  static std::size_t At(int i, int j) {
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(kFootSeedGrid + 1) +
           static_cast<std::size_t>(j);
  }
  std::vector<QORSurParam> nodes;
  std::vector<QORMathPoint> points;
};

// Where the descents of a fold's reading start for iTarget: its image brought within the
// limits, the nearest nodes of the grid, the grid's valleys (nodes nearer than their eight
// neighbours), nearest first, and the nearest points found at the sample before.
std::vector<QORSurParam> FoldSeeds(const SeedGrid& iGrid, const QORUVBox& iBox,
                                   const QORSurParam& iImage, const QORMathPoint& iTarget,
                                   const std::vector<std::pair<double, QORSurParam>>& iBefore) {
  std::vector<QORSurParam> seeds{QORSurParam(std::clamp(iImage.GetParamU(), iBox.uMin, iBox.uMax),
                                             std::clamp(iImage.GetParamV(), iBox.vMin, iBox.vMax))};
  std::vector<double> distances(iGrid.points.size());
  std::vector<std::pair<double, std::size_t>> order;
  order.reserve(iGrid.points.size());
  for (std::size_t n = 0; n < iGrid.points.size(); ++n) {
    distances[n] = iGrid.points[n].DistanceTo(iTarget);
    order.emplace_back(distances[n], n);
  }
  const std::size_t count = std::min(kFoldGridSeeds, order.size());
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count), order.end());
  for (std::size_t n = 0; n < count; ++n) seeds.push_back(iGrid.nodes[order[n].second]);
  std::vector<std::pair<double, std::size_t>> valleys;
  const int side = kFootSeedGrid + 1;
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j) {
      const double here = distances[SeedGrid::At(i, j)];
      bool lowest = true;
      for (int di = -1; di <= 1 && lowest; ++di)
        for (int dj = -1; dj <= 1 && lowest; ++dj) {
          const int a = i + di, b = j + dj;
          if ((di || dj) && a >= 0 && a < side && b >= 0 && b < side &&
              distances[SeedGrid::At(a, b)] < here)
            lowest = false;
        }
      if (lowest) valleys.emplace_back(here, SeedGrid::At(i, j));
    }
  const std::size_t valleyCount = std::min(kFoldValleySeeds, valleys.size());
  std::partial_sort(valleys.begin(), valleys.begin() + static_cast<std::ptrdiff_t>(valleyCount),
                    valleys.end());
  for (std::size_t n = 0; n < valleyCount; ++n) seeds.push_back(iGrid.nodes[valleys[n].second]);
  for (const auto& [d, foot] : iBefore) seeds.push_back(foot);
  return seeds;
}

// The curve on the surface under check that a constraint's samples are placed on: its
// own, or a copy carried onto that surface, removed at the end.
class PlacedCurve {
 public:
  PlacedCurve(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig, QORPCurve* iPCurve,
              const QORCrvLimits& iLimits, QORSurface* iSurface)
      : _Factory(iFactory), _Curve(iPCurve), _Limits(iLimits) {
    if (!iPCurve || iPCurve->GetSupport() == iSurface) return;
    QORSurfacicGeoUtilities::ClonePCurve(iFactory, iConfig, iPCurve, iLimits, iSurface, _Copy,
                                         _Limits);
    _Curve = _Copy;
  }
  ~PlacedCurve() {
    if (_Copy) _Factory->Remove(_Copy);
  }
  PlacedCurve(const PlacedCurve&) = delete;
  PlacedCurve& operator=(const PlacedCurve&) = delete;
  QORPCurve* Get() const { return _Curve; }
  const QORCrvLimits& Limits() const { return _Limits; }

 private:
  QORGeoFactory* _Factory;
  QORPCurve* _Curve;
  QORPCurve* _Copy = nullptr;
  QORCrvLimits _Limits;
};
}  // namespace

QORTransverseDeviation QORBuildPlateDeformControl::MeasureAcross(
    const QORPointDeviation& iAt, QORICContact* iContact, double iT, const QORTargetFrame& iFrame,
    const QORMathVector& iSupportNormal, double iFloor, double iEstimateFloor) const {
  // Across the boundary: the direction T × N, tangent to the support and normal to the
  // curve; a support normal that was not computed leaves it null and the measure fails.
  QORMathVector T;
  iContact->D0Derivative(1, iT, &T);
  QORMathVector N = iSupportNormal;
  N.Normalize();
  QORTransverseRule rule;
  rule.relative = _RawCurvatureDeviation == 0;
  rule.floor = iFloor;
  rule.relativeTolerance = _RelativeG2Tolerance;
  rule.estimateFloor = iEstimateFloor;
  const QORTransverseDeviation across = iAt.G2Across(_Tolerance, iFrame, N, T.Cross(N), rule);
  if (!across.Measured() && Verbose())
    QORHYXOutput::GetOut() << (across.status == QORTransverseDeviation::Status::kTargetFailed
                                   ? " Error AnaObj.ProjectVector( DirTrans , X, Y) "
                                   : " Error AnaS.ProjectVector( DirTrans , X, Y) ")
                           << QORendl;
  return across;
}

// The running values of one curve check.
struct QORBuildPlateDeformControl::CurveSampleWalk {
  double* start[3] = {nullptr, nullptr, nullptr};  // the builder's start tolerances
  double* max[3] = {nullptr, nullptr, nullptr};    // the caller's largest deviations
  bool* ok[3] = {nullptr, nullptr, nullptr};       // the caller's G0, G1, G2 flags
  bool* okOutsideZones = nullptr;
  bool ratios = false;  // a ratio table is asked
  // The check of the surface handed out, which reads beyond the even samples.
  bool handedOut = false;
  int samples = kSamples;
  QORSurface* surface = nullptr;  // under check
  double bound = 0.0;             // the G0 bound
  bool outsideOk = true;
  int nearCount = 0;
  double ratioTotal = 0.0;
  double compatible = 0.0, incompatible = 0.0;  // relative curvature estimates
  double curvatureBase = kFloorBase;
  // Per order: some curve read it; some curve asked it and read none.
  bool measured[3] = {false, false, false};
  bool unmeasured[3] = {false, false, false};
};

// One constraint under the curve check: its orders, where its samples lie and the largest
// deviations found on it.
struct QORBuildPlateDeformControl::CurveUnderCheck {
  QORCurveConstraint* constraint = nullptr;
  int index = 0;  // 1-based
  QORICContact* contact = nullptr;
  QORICContact* initial = nullptr;
  bool procedural = false;
  bool g[3] = {false, false, false};  // the orders measured
  double t0 = 0.0, t1 = 0.0;
  double tolStart = 0.0;  // the contact's own G0 tolerance at its start
  double floor = 0.0;     // of the relative curvature measure
  std::unique_ptr<PlacedCurve> placed;
  std::unique_ptr<QORDistanceMinPtCrv> distance;
  std::unique_ptr<QORDistanceMinPtSur> foot;  // of the samples off the surface's limits
  // An ignored curve measured all the same: each sample from its nearest point on the
  // surface under check, which it has no curve on.
  bool nearest = false;
  std::unique_ptr<QORDistanceMinPtSur> onSurface;
  bool onSurfaceFailed = false;
  double largest[3] = {0.0, 0.0, 0.0};
  QORMathPoint largestAt[3];
  // Whether a sample read each order: an order asked that none read is not measured.
  bool read[3] = {false, false, false};
  // The largest gap across read inside the G2 zones, and where: a curve with no reading
  // outside them reports it.
  double insideZones = -1.0;
  QORMathPoint insideZonesAt;
  // The box of the curve's points at its even samples: the curve's extent.
  bool spanned = false;
  QORMathPoint low, high;
  double Extent() const { return spanned ? low.DistanceTo(high) : 0.0; }
  double ratioSum = 0.0;
  bool nearlyOrthogonal = false;
  // The readings of each order that count (the curvature outside its zones where it is
  // read across), with their contact parameters: where the peaks between samples are
  // searched.
  bool keepsReadings = false;
  std::array<std::vector<std::pair<double, double>>, 3> readings;
};

// One sample of a constraint: its tolerances, its place on the surface and its target.
struct QORBuildPlateDeformControl::CurveSample {
  double t = 0.0;  // contact parameter
  double tol0 = 0.0;
  unsigned char fromContact = 1;  // no G2 relaxation zone at t
  bool relaxed = false;           // inside a G0 relaxation zone
  QORSurParam uv;
  QORMathPoint target;
  // Where the surface passes nearest the target, when that is not at uv: there the
  // tangency and the curvature are read too, and the larger readings kept.
  QORSurParam foot;
  bool apart = false;
  bool off = false;  // the curve's image left the limits
};

// What the curve's own samples show of a fold: the result's normal turning between two
// of them much more than the support's, or the curve's image leaving the limits.
struct QORBuildPlateDeformControl::FoldSigns {
  bool off = false, turned = false, started = false;
  QORMathVector lastResult, lastSupport;
  void Add(const CurveSampleWalk& w, const CurveUnderCheck& iCurve, const CurveSample& iSample) {
    off = off || iSample.off;
    QORMathVector n;
    if (!w.surface->EvalNormal(iSample.uv, n)) return;
    const std::optional<QORMathVector> nc = QORContactTarget(iCurve.contact, iSample.t).Normal();
    if (!nc || nc->Norm() <= 0.0) return;
    // Both normals are their own surfaces' from sample to sample: a result that turns
    // over between two samples turns its normal by up to two right angles.
    if (started && n.AngleTo(lastResult) > nc->AngleTo(lastSupport) + kFoldTurn) turned = true;
    lastResult = n, lastSupport = *nc, started = true;
  }
  bool Folds() const { return off || turned; }
};

int QORBuildPlateDeformControl::CheckCurveConstraints(const QORCurveConstraintList& iList,
                                                      QORSurface* iSurf, int iOrder, double* oMaxG0,
                                                      double* oMaxG1, double* oMaxG2, bool* oG0Ok,
                                                      bool* oG1Ok, bool* oG2Ok,
                                                      bool* oG0OkOutsideZones, double* ioRatios,
                                                      bool* oAllNearlyOrthogonal) {
  _Resolution = std::max(_Resolution, Tolerance().GetResolution());
  *oMaxG0 = *oMaxG1 = *oMaxG2 = 0.0;
  *oG0Ok = *oG1Ok = *oG2Ok = *oG0OkOutsideZones = true;
  // The surface to deform as it is now, without handing it out.
  _InitSurface = _Builder->GetSurfInit();
  CurveSampleWalk w;
  w.start[0] = _Builder->GetInitialG0Measures();
  w.start[1] = _Builder->GetInitialG1Measures();
  w.start[2] = _Builder->GetInitialG2Measures();
  w.max[0] = oMaxG0, w.max[1] = oMaxG1, w.max[2] = oMaxG2;
  w.ok[0] = oG0Ok, w.ok[1] = oG1Ok, w.ok[2] = oG2Ok;
  w.okOutsideZones = oG0OkOutsideZones;
  w.ratios = ioRatios != nullptr;
  w.handedOut = _ChecksSurfaceHandedOut && !w.ratios;
  w.surface = iSurf;
  const int inactive = _Builder->GetNbInactiveConstraints();
  w.bound = _Builder->GetG0Bound();
  if (!iSurf || !w.start[0] || !w.start[1] || !w.start[2])
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  w.samples = ioRatios ? kSamplesWithRatios : kSamples;
  if (const int code = UpdateCheckedSurfaceDiagonal(iSurf); code != kSuccess) return code;
  QORGeoLockGuard surfaceLock(iSurf);

  for (int i = 1; i <= iList.Size(); ++i) {
    QORCurveConstraint* c = iList[i];
    if (!c) continue;
    CurveUnderCheck k;
    k.nearest = w.handedOut && c->IsIgnored() &&
                std::find(_NearestPointCurves.begin(), _NearestPointCurves.end(), i) !=
                    _NearestPointCurves.end();
    if (c->IsIgnored() && !k.nearest) continue;
    if (!BeginCurveCheck(w, c, i, iOrder, k)) return staticErrorPtrNULL(QOR_HERE, kFailure);
    QORGeoLockGuard curveLock(k.placed->Get());
    bool folds = false;
    if (const int code = MeasureCurveSamples(w, k, PlannedSamples(w, k), folds); code != kSuccess)
      return code;
    if (k.keepsReadings) SearchPeaks(w, k);
    // A result that folds may pass the curve elsewhere than at the curve's own (u, v):
    // where the samples show it, the curve is read again at the result's nearest points;
    // a curve measured at its nearest points alone too, for the other sheets of a fold.
    // So may a result that lies far from the curve, whatever the tolerances allow.
    if (w.handedOut && k.g[1] && !k.procedural &&
        (folds || k.largest[0] > k.tolStart || k.largest[1] > w.start[1][k.index - 1] ||
         (k.Extent() > Tolerance().GetResolution() && k.largest[0] > kFarImageShare * k.Extent())))
      MeasureAtNearestPoints(w, k);
    EndCurveCheck(w, k, ioRatios);
  }

  // The largest deviation of an order that no curve could read is not measured either.
  for (int o = 0; o < 3; ++o)
    if (w.unmeasured[o] && !w.measured[o]) *w.max[o] = QORBuildPlateDeformServices::kNotMeasured;
  if (oAllNearlyOrthogonal && w.nearCount == iList.Size()) *oAllNearlyOrthogonal = true;
  NormaliseRatios(iList, ioRatios, w.ratioTotal, inactive);
  *oG0OkOutsideZones = *oG0OkOutsideZones && w.outsideOk;
  TraceCurveCheck(w, ioRatios != nullptr, *oMaxG0, *oMaxG1);
  return kSuccess;
}

// The samples of a curve set beforehand: evenly in its parameter, and in the result's
// check the ends of its relaxed G2 zones and the readings just inside a pole.
std::vector<double> QORBuildPlateDeformControl::PlannedSamples(const CurveSampleWalk& w,
                                                               CurveUnderCheck& k) const {
  std::vector<double> parameters;
  for (int s = 1; s <= w.samples; ++s) parameters.push_back(SampleParameter(k, s, w.samples));
  // The gap is steepest where a relaxed G2 zone ends, and the even samples may stand a
  // step inside: the result's check measures the ends of the zones too.
  if (w.handedOut && k.g[2] && _KessanCheckerMode == 1) {
    const std::vector<double> edges = G2ZoneEdges(k);
    parameters.insert(parameters.end(), edges.begin(), edges.end());
  }
  // The check of the surface handed out searches the peaks between the samples; the
  // solve's own decisions keep to the samples.
  k.keepsReadings = w.handedOut && !k.procedural && !k.nearest;
  // At an end where the support's normal vanishes (a pole of its parameters) the angle
  // and the curvature across cannot be read; the result's check reads them just inside,
  // and the distance there too.
  if (w.handedOut && (k.g[1] || k.g[2])) {
    const std::vector<double> inside = PoleNeighbours(k);
    parameters.insert(parameters.end(), inside.begin(), inside.end());
  }
  return parameters;
}

// Each sample of the curve located and measured, then in the result's check those that
// follow the result's spans. oFolds: the even samples show signs of a fold.
int QORBuildPlateDeformControl::MeasureCurveSamples(CurveSampleWalk& w, CurveUnderCheck& k,
                                                    std::vector<double> parameters, bool& oFolds) {
  FoldSigns signs;
  std::vector<std::optional<QORSurParam>> images(static_cast<std::size_t>(w.samples));
  bool spansRead = !w.handedOut;
  for (std::size_t s = 0;; ++s) {
    // Past the parameters set beforehand, those that follow the result's spans.
    if (s == parameters.size() && !spansRead) {
      const std::vector<double> spans = SpanSamples(k, images, *w.surface);
      parameters.insert(parameters.end(), spans.begin(), spans.end());
      spansRead = true;
    }
    if (s >= parameters.size()) break;
    CurveSample sample;
    sample.t = parameters[s];
    RaiseSampleTolerances(w, k, sample);
    const SampleLocation located = LocateCurveSample(w, k, sample);
    if (located == SampleLocation::kMissingObject) return staticErrorPtrNULL(QOR_HERE, kFailure);
    if (located == SampleLocation::kUnmeasured) {
      // The orders it should have held are not known to hold.
      if (k.g[0]) *w.ok[0] = false, *w.okOutsideZones = false;
      if (k.g[1]) *w.ok[1] = false;
      if (k.g[2]) *w.ok[2] = false;
      continue;
    }
    const std::array<double, 3> read = MeasureCurveSample(w, k, sample);
    if (k.keepsReadings)
      for (int g = 0; g < 3; ++g)
        if (read[g] >= 0.0) k.readings[g].emplace_back(sample.t, read[g]);
    const bool even = s < static_cast<std::size_t>(w.samples);
    if (even) {
      images[s] = sample.uv;
      for (int c = 0; c < 3; ++c) {
        k.low[c] = k.spanned ? std::min(k.low[c], sample.target[c]) : sample.target[c];
        k.high[c] = k.spanned ? std::max(k.high[c], sample.target[c]) : sample.target[c];
      }
      k.spanned = true;
    }
    if (w.handedOut && even) signs.Add(w, k, sample);
  }
  oFolds = signs.Folds();
  return kSuccess;
}

bool QORBuildPlateDeformControl::BeginCurveCheck(CurveSampleWalk& w,
                                                 QORCurveConstraint* iConstraint, int iIndex,
                                                 int iOrder, CurveUnderCheck& oCurve) {
  QORCContactLocation* loc = iConstraint->GetLocation();
  QORICContact* contact = iConstraint->GetContact();
  if (!loc || !contact) return false;
  oCurve.constraint = iConstraint;
  oCurve.index = iIndex;
  oCurve.contact = contact;
  QORPCurve* pcurve = nullptr;
  QORCrvLimits limits;
  loc->GetPCurve(&pcurve, &limits);
  oCurve.t0 = iConstraint->GetStartParam(), oCurve.t1 = iConstraint->GetEndParam();
  contact->GetToleranceG0(oCurve.t0, &oCurve.tolStart);
  unsigned char has[3] = {0, 0, 0}, g2Bound = 0;
  for (short k = 0; k < 3; ++k) _Builder->IsContactOrderAvailable(contact, k, &has[k]);
  contact->GetIsBound(2, &g2Bound);
  oCurve.g[0] = has[0] && iOrder >= 0;
  oCurve.g[1] = has[1] && iOrder >= 1;
  oCurve.g[2] = has[2] && iOrder >= 2 && g2Bound;
  if (oCurve.g[2] && _KessanCheckerMode == 1 && _RawCurvatureDeviation == 0)
    oCurve.floor = CurveFloor(iConstraint, w);

  unsigned char procFlag = 0;
  loc->GetIsProc(&procFlag);
  oCurve.procedural = procFlag != 0;
  oCurve.initial = iConstraint->GetInitialContact();
  if (oCurve.procedural) oCurve.nearest = false;
  if (oCurve.procedural ? !oCurve.initial : !pcurve && !oCurve.nearest) return false;
  oCurve.placed = std::make_unique<PlacedCurve>(
      _Factory, _Config, oCurve.procedural || oCurve.nearest ? nullptr : pcurve, limits, w.surface);
  return oCurve.procedural || oCurve.nearest || oCurve.placed->Get();
}

double QORBuildPlateDeformControl::SampleParameter(const CurveUnderCheck& iCurve, int iSample,
                                                   int iSamples) {
  if (iSample == 1) return iCurve.t0;
  if (iSample == iSamples) return iCurve.t1;
  const double step = (iCurve.t1 - iCurve.t0) / (iSamples - 1);
  return iCurve.t0 + (iSample - 1) * step;
}

// Between two even samples whose images lie across knot lines of iSurf, kSamplesPerSpan
// more samples for each line crossed, evenly: a result of many spans is read in each span
// the curve runs through, not only at the even samples.
std::vector<double> QORBuildPlateDeformControl::SpanSamples(
    const CurveUnderCheck& iCurve, const std::vector<std::optional<QORSurParam>>& iImages,
    const QORSurface& iSurf) const {
  std::vector<double> more;
  const QORKnotVector* knotsU = iSurf.GetKnotVectorU();
  const QORKnotVector* knotsV = iSurf.GetKnotVectorV();
  const int samples = static_cast<int>(iImages.size());
  for (int s = 0; s + 1 < samples; ++s) {
    const std::optional<QORSurParam>&a = iImages[static_cast<std::size_t>(s)],
          &b = iImages[static_cast<std::size_t>(s) + 1];
    if (!a || !b) continue;
    const int crossed = KnotsBetween(knotsU, a->GetParamU(), b->GetParamU()) +
                        KnotsBetween(knotsV, a->GetParamV(), b->GetParamV());
    const int count =
        std::min(kSamplesPerSpan * crossed, kMostSpanSamples - static_cast<int>(more.size()));
    const double t0 = SampleParameter(iCurve, s + 1, samples);
    const double t1 = SampleParameter(iCurve, s + 2, samples);
    for (int j = 1; j <= count; ++j) more.push_back(t0 + (t1 - t0) * j / (count + 1));
  }
  return more;
}

// Just outside each end of the G2 relaxation zones, within the constraint: the first
// points whose curvature the check holds against the tolerance. An end that lies inside
// another zone is not outside and is left out.
std::vector<double> QORBuildPlateDeformControl::G2ZoneEdges(const CurveUnderCheck& iCurve) const {
  const double lo = std::min(iCurve.t0, iCurve.t1), hi = std::max(iCurve.t0, iCurve.t1);
  const double nudge = kZoneEdgeShare * (hi - lo);
  std::vector<double> edges;
  const std::vector<double> ends = iCurve.constraint->GetG2RelaxZoneContactEnds();
  for (std::size_t i = 0; i + 1 < ends.size(); i += 2) {
    const double a = std::min(ends[i], ends[i + 1]), b = std::max(ends[i], ends[i + 1]);
    for (const double t : {a - nudge, b + nudge}) {
      if (t <= lo || t >= hi) continue;
      unsigned char outside = 1;
      iCurve.constraint->GetToleranceG2(t, &outside);
      if (outside == 1) edges.push_back(t);
    }
  }
  return edges;
}

// Just inside each end of the constraint where the support's frame is degenerate (Du × Dv
// vanishes: a pole, an apex, a collapsed row of poles), from a thousandth of the
// constraint to its first even sample.
std::vector<double> QORBuildPlateDeformControl::PoleNeighbours(
    const CurveUnderCheck& iCurve) const {
  std::vector<double> inside;
  const double range = iCurve.t1 - iCurve.t0;
  for (const auto& [end, sense] : {std::pair{iCurve.t0, 1.0}, std::pair{iCurve.t1, -1.0}}) {
    if (!QORContactTarget(iCurve.contact, end).IsDegenerate()) continue;
    for (int k = 0; k < kPoleNeighbourSamples; ++k)
      inside.push_back(end + sense * std::ldexp(kPoleNeighbourShare, k) * range);
  }
  return inside;
}

// The tolerances at t raise the start tables, against which G1 and G2 are judged.
void QORBuildPlateDeformControl::RaiseSampleTolerances(CurveSampleWalk& w,
                                                       const CurveUnderCheck& iCurve,
                                                       CurveSample& ioSample) const {
  QORCurveConstraint* c = iCurve.constraint;
  const double t = ioSample.t;
  if (iCurve.g[0]) {
    ioSample.tol0 = c->GetToleranceG0(t);
    RaiseEntry(w.start[0], iCurve.index, ioSample.tol0);
    ioSample.relaxed = ioSample.tol0 > iCurve.tolStart;
  }
  if (iCurve.g[1]) RaiseEntry(w.start[1], iCurve.index, c->GetToleranceG1(t));
  if (iCurve.g[2])
    RaiseEntry(w.start[2], iCurve.index, c->GetToleranceG2(t, &ioSample.fromContact));
}

QORBuildPlateDeformControl::SampleLocation QORBuildPlateDeformControl::LocateCurveSample(
    const CurveSampleWalk& w, CurveUnderCheck& ioCurve, CurveSample& ioSample) {
  const double t = ioSample.t;
  QORCurveConstraint* c = ioCurve.constraint;
  if (ioCurve.procedural) {
    const QORMathPoint pi = QORContactPoint(ioCurve.initial, t);
    if (ProjectOnInitialPlane(pi, ioSample.uv, w.surface) != kSuccess)
      return SampleLocation::kUnmeasured;
    ioSample.target = QORMathPoint(QORContactPoint(ioCurve.contact, t) - pi);
    return SampleLocation::kLocated;
  }
  QORPCurve* placed = ioCurve.placed->Get();
  ioSample.target = QORContactPoint(ioCurve.contact, t);
  if (ioCurve.nearest) return LocateNearestOnSurface(w, ioCurve, ioSample);
  if (c->IsPCurveProjected()) {
    if (!ioCurve.distance) {
      ioCurve.distance.reset(
          QORCreateTryDistance(_Factory, _Config, ioSample.target, placed, QORSkillRunByCaller));
      if (!ioCurve.distance) return SampleLocation::kMissingObject;
      ioCurve.distance->SetLimits(ioCurve.placed->Limits());
    } else {
      ioCurve.distance->SetPoint(ioSample.target);
    }
    ioCurve.distance->Run();
    ioSample.uv = placed->GetSurParam(ioCurve.distance->GetParam());
    if (w.handedOut && !IsOffLimits(*w.surface, ioSample.uv)) {
      ioSample.foot = FootNearImage(*w.surface, ioSample.target, ioSample.uv);
      ioSample.apart = ioSample.foot.GetParamU() != ioSample.uv.GetParamU() ||
                       ioSample.foot.GetParamV() != ioSample.uv.GetParamV();
    }
  } else {
    // Below the mapped level the contact parameter serves as parameter of the curve.
    const double s = _Level >= kMappedParameterLevel
                         ? _Builder->mapx(1, ioCurve.index, t, c->IsSameSense(), 0)
                         : t;
    ioSample.uv = placed->GetSurParam(QORCrvParam(s));
  }
  // A curve that runs off the surface (a hole wider than the surface's limits) is judged
  // on the surface itself: from the nearest point of the sample within its limits.
  if (IsOffLimits(*w.surface, ioSample.uv)) {
    ioSample.off = true;
    ioSample.uv =
        FootWithinLimits(_Factory, _Config, *w.surface, ioSample.target, ioSample.uv, ioCurve.foot);
  }
  return SampleLocation::kLocated;
}

// The points of the result that a fold's reading reaches for one sample: each once, with
// its distance to the sample's point and whether the distance is stationary there.
class QORBuildPlateDeformControl::FoldFeet {
 public:
  struct Foot {
    double d;
    QORSurParam uv;
    bool stationary;
  };
  FoldFeet(const QORSurface& iSurf, const QORMathPoint& iTarget)
      : _Surf(&iSurf),
        _Target(iTarget),
        _Box(iSurf.GetLimits().GetBox()),
        _Same(kFoldSameFoot * (_Box.Width() + _Box.Height())) {}
  // A point reached by a descent is stationary only where the distance is; the nearest
  // point of all is taken as it is.
  void Add(const QORSurParam& iFoot, bool iDescent) {
    const double u = iFoot.GetParamU(), v = iFoot.GetParamV();
    if (!std::isfinite(u) || !std::isfinite(v) || u < _Box.uMin || u > _Box.uMax || v < _Box.vMin ||
        v > _Box.vMax)
      return;
    for (const Foot& f : _Feet)
      if (std::fabs(f.uv.GetParamU() - u) + std::fabs(f.uv.GetParamV() - v) <= _Same) return;
    _Feet.push_back({_Surf->EvalPoint(iFoot).DistanceTo(_Target), iFoot,
                     !iDescent || IsNearestPointWithin(*_Surf, _Target, iFoot, _Box)});
  }
  // The nearest point reached so far, or iOtherwise.
  QORSurParam NearestOr(const QORSurParam& iOtherwise) const {
    const auto nearest = std::min_element(_Feet.begin(), _Feet.end(),
                                          [](const Foot& x, const Foot& y) { return x.d < y.d; });
    return nearest == _Feet.end() ? iOtherwise : nearest->uv;
  }
  bool Empty() const { return _Feet.empty(); }
  // Where the result passes the sample, nearest first: the points no farther than the
  // nearest plus iTolG0, the nearest as it is and the others where the distance is
  // stationary.
  std::vector<Foot> Passing(double iTolG0) const {
    std::vector<Foot> feet = _Feet;
    std::sort(feet.begin(), feet.end(), [](const Foot& a, const Foot& b) { return a.d < b.d; });
    std::vector<Foot> passing;
    for (const Foot& f : feet) {
      if (f.d > feet.front().d + iTolG0) break;
      if (f.stationary || passing.empty()) passing.push_back(f);
    }
    return passing;
  }

 private:
  const QORSurface* _Surf;
  QORMathPoint _Target;
  QORUVBox _Box;
  double _Same;  // two feet closer than this in the parameters are one
  std::vector<Foot> _Feet;
};

// A fold's reading between two samples whose readings jump is refined by halving the
// interval, down to this many halvings of the step of the samples, with at most this many
// more readings a curve.
constexpr int kFoldHalvings = 6;
constexpr int kFoldMostRefined = 80;
// The readings jump where the largest angle read changes by more than this (degrees), or
// where the points where the result passes the curve are not as many.
constexpr double kFoldAngleJump = 5.0;
// The peak search follows this many of the largest readings.
constexpr std::size_t kFoldMostPeaks = 4;
// A curve already read within this of a right angle (degrees) is not refined: the angle
// folded into [0, 90] cannot read more.
constexpr double kFoldRightAngleSlack = 0.05;

// The re-read of a curve at the result's nearest points: each reading found where the
// result passes a sample of the curve, followed to the readings beside it, refined where
// the readings jump from one to the next, searched for its peaks, then measured.
class QORBuildPlateDeformControl::FoldReread {
 public:
  FoldReread(QORBuildPlateDeformControl& iChecker, CurveSampleWalk& w, CurveUnderCheck& ioCurve)
      : _Checker(iChecker),
        _W(w),
        _Curve(ioCurve),
        _Surf(*w.surface),
        _Box(w.surface->GetLimits().GetBox()),
        _Grid(*w.surface),
        _Narrowest(std::fabs(ioCurve.t1 - ioCurve.t0) / (kFoldSamples - 1) /
                   std::ldexp(1.0, kFoldHalvings)) {}

  void Run() {
    for (int s = 0; s < kFoldSamples; ++s) {
      const double t = _Curve.t0 + (_Curve.t1 - _Curve.t0) * s / (kFoldSamples - 1);
      const Reading* before = _Readings.empty() ? nullptr : &_Readings.back();
      if (std::optional<Reading> r = Read(t, before, nullptr, false))
        _Readings.push_back(std::move(*r));
    }
    // A sheet that appears after a sample is reached from the one after it.
    for (std::size_t s = _Readings.size(); s-- > 1;) Follow(_Readings[s - 1], _Readings[s]);
    if (Largest() < kRightAngle - kFoldRightAngleSlack) {
      Refine();
      SearchPeaks();
    }
    for (const Reading& r : _Readings) Measure(r);
    for (const Reading& r : _Peaks) Measure(r);
  }

 private:
  struct Reading {
    Reading(const CurveSample& iSample, const QORSurface& iSurf)
        : sample(iSample), feet(iSurf, iSample.target) {}
    CurveSample sample;
    FoldFeet feet;
    std::vector<FoldFeet::Foot> passing;  // nearest first
    double angle = 0.0;                   // the largest read where the result passes
    int id = 0;
    int version = 0;  // raised whenever the points where the result passes change
    // The reading after it and the versions of both when they were last compared.
    int checkedId = -1, checkedVersion = -1, checkedNextVersion = -1;
  };

  // The reading at contact parameter iT, its descents started from the sample's own
  // (u, v) and from the points where the result passes the readings beside it, and for a
  // sample of the even ones also from the grid's nearest nodes and valleys; between two
  // readings the sheets are those of the readings beside it.
  std::optional<Reading> Read(double iT, const Reading* iBefore, const Reading* iAfter,
                              bool iBetween) {
    CurveSample sample;
    sample.t = iT;
    _Checker.RaiseSampleTolerances(_W, _Curve, sample);
    if (_Checker.LocateCurveSample(_W, _Curve, sample) != SampleLocation::kLocated)
      return std::nullopt;
    Reading r(sample, _Surf);
    std::vector<std::pair<double, QORSurParam>> carried;
    for (const Reading* n : {iBefore, iAfter})
      if (n)
        for (std::size_t k = 0; k < n->passing.size() && k < kFoldCarriedFeet; ++k)
          carried.emplace_back(n->passing[k].d, n->passing[k].uv);
    std::vector<QORSurParam> seeds;
    if (iBetween) {
      seeds.emplace_back(std::clamp(sample.uv.GetParamU(), _Box.uMin, _Box.uMax),
                         std::clamp(sample.uv.GetParamV(), _Box.vMin, _Box.vMax));
      for (const auto& [d, foot] : carried) seeds.push_back(foot);
    } else {
      seeds = FoldSeeds(_Grid, _Box, sample.uv, sample.target, carried);
    }
    for (const QORSurParam& seed : seeds)
      r.feet.Add(DescendToNearest(_Surf, sample.target, seed, _Box), true);
    // The nearest point of all, by the distance operator's search started from the nearest
    // foot the descents found, which bounds the cells it has to visit.
    if (const std::optional<QORSurParam> nearest =
            _Checker.SearchNearestOnResult(_W, _Curve, sample.target, r.feet.NearestOr(sample.uv)))
      r.feet.Add(*nearest, false);
    if (r.feet.Empty()) return std::nullopt;
    r.id = _NextId++;
    Summarise(r);
    return r;
  }

  // The largest angle read on the curve so far, at its own samples and at these readings.
  double Largest() const {
    double top = _Curve.largest[1];
    for (const Reading& r : _Readings) top = std::max(top, r.angle);
    return top;
  }

  void Summarise(Reading& ioReading) const {
    ioReading.passing = ioReading.feet.Passing(ioReading.sample.tol0);
    ioReading.angle = 0.0;
    const std::optional<QORMathVector> normal =
        QORContactTarget(_Curve.contact, ioReading.sample.t).Normal();
    if (!normal) return;
    for (const FoldFeet::Foot& f : ioReading.passing)
      ioReading.angle = std::max(ioReading.angle, QORPointDeviation(_Surf, f.uv).G1(*normal));
  }

  // The sheets where the result passes iFrom followed to ioReading, by descents from
  // their points; ioReading's version is raised when it gains one.
  void Follow(Reading& ioReading, const Reading& iFrom) const {
    const std::size_t before = ioReading.passing.size();
    const double angle = ioReading.angle;
    for (std::size_t k = 0; k < iFrom.passing.size() && k < kFoldCarriedFeet; ++k)
      ioReading.feet.Add(
          DescendToNearest(_Surf, ioReading.sample.target, iFrom.passing[k].uv, _Box), true);
    Summarise(ioReading);
    if (ioReading.passing.size() != before || ioReading.angle != angle) ++ioReading.version;
  }

  bool Jump(const Reading& a, const Reading& b) const {
    if (std::fabs(b.sample.t - a.sample.t) < 1.5 * _Narrowest) return false;
    return a.passing.size() != b.passing.size() || std::fabs(a.angle - b.angle) > kFoldAngleJump;
  }

  // Follows the sheets of each reading to its neighbours and halves each interval whose
  // readings jump, until no reading gains a sheet and none jumps from the next, the
  // intervals are the narrowest or the readings are spent.
  void Refine() {
    int added = 0;
    for (int pass = 0, more = 1; more && pass < kFoldSamples && added < kFoldMostRefined; ++pass) {
      more = 0;
      for (std::size_t i = 0; i + 1 < _Readings.size() && added < kFoldMostRefined; ++i) {
        Reading &a = _Readings[i], &b = _Readings[i + 1];
        if (a.checkedId == b.id && a.checkedVersion == a.version &&
            a.checkedNextVersion == b.version)
          continue;
        // A sheet found at one of them since they were last compared is followed to the other.
        Follow(a, b);
        Follow(b, a);
        a.checkedId = b.id, a.checkedVersion = a.version, a.checkedNextVersion = b.version;
        more = 1;
        if (!Jump(a, b)) continue;
        std::optional<Reading> m = Read(0.5 * (a.sample.t + b.sample.t), &a, &b, true);
        ++added;
        if (!m) continue;
        Follow(_Readings[i], *m);
        Follow(_Readings[i + 1], *m);
        _Readings.insert(_Readings.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(*m));
      }
    }
  }

  // The largest readings that are at least their neighbours' and not far below the largest
  // of all are searched for their peaks between those neighbours, by parabolas through
  // three readings, the middle one the largest.
  void SearchPeaks() {
    double top = 0.0;
    for (const Reading& r : _Readings) top = std::max(top, r.angle);
    if (!(top > 0.0) || _Readings.size() < 3) return;
    std::vector<std::pair<double, std::size_t>> peaks;
    for (std::size_t i = 1; i + 1 < _Readings.size(); ++i) {
      const double here = _Readings[i].angle;
      if (here >= _Readings[i - 1].angle && here >= _Readings[i + 1].angle &&
          here >= kPeakShare * top)
        peaks.emplace_back(-here, i);
    }
    std::sort(peaks.begin(), peaks.end());
    if (peaks.size() > kFoldMostPeaks) peaks.resize(kFoldMostPeaks);
    for (const auto& [minus, i] : peaks) {
      const Reading &ra = _Readings[i - 1], &rb = _Readings[i], &rc = _Readings[i + 1];
      FollowPeak({ra.sample.t, ra.angle}, {rb.sample.t, rb.angle}, {rc.sample.t, rc.angle},
                 [&](double t) -> std::optional<double> {
                   std::optional<Reading> r = Read(t, &rb, t < rb.sample.t ? &ra : &rc, true);
                   if (!r) return std::nullopt;
                   const double angle = r->angle;
                   _Peaks.push_back(std::move(*r));
                   return angle;
                 });
    }
  }

  // The distance at the nearest point where the result passes, the angle at each, and the
  // curvature across where the curve's own points miss their G0 tolerance.
  void Measure(const Reading& iReading) const {
    const bool across = _Curve.g[2] && _Curve.largest[0] > _Curve.tolStart;
    for (std::size_t n = 0; n < iReading.passing.size(); ++n) {
      CurveSample at = iReading.sample;
      at.uv = iReading.passing[n].uv;
      const QORPointDeviation point(_Surf, at.uv);
      if (n == 0 && _Curve.g[0]) _Checker.MeasureCurveG0(_W, _Curve, at, point.GetPoint());
      const QORTargetFrame frame = QORContactTarget(_Curve.contact, at.t);
      const QORMathVector nc = _Checker.MeasureCurveG1(_W, _Curve, point, frame);
      if (across) _Checker.MeasureCurveG2(_W, _Curve, at, point, frame, nc);
    }
  }

  QORBuildPlateDeformControl& _Checker;
  CurveSampleWalk& _W;
  CurveUnderCheck& _Curve;
  const QORSurface& _Surf;
  QORUVBox _Box;
  SeedGrid _Grid;
  double _Narrowest;  // the narrowest interval a refinement halves
  int _NextId = 0;
  std::vector<Reading> _Readings;  // in the order of the contact parameter
  std::vector<Reading> _Peaks;     // read by the peak search
};

// The result's nearest points along the curve: the global nearest within the limits, and
// the local ones reached by descent from the sample's own (u, v), from the nearest nodes
// and the nearest valleys of a grid over the limits and from the points found at the
// samples beside it (a fold's other sheet runs along the curve). Every nearest point no
// farther than the nearest plus the curve's G0 tolerance is where the result passes the
// curve (on a fold, sheets of several normals do): the angle is read at each of them,
// and the curvature across where the curve's own points miss their G0 tolerance. The
// distance is read at the nearest. A nearest point on the limits is not the foot of a
// normal, and is a nearest point all the same: the result ends there. A wrinkle can be
// narrower than the step of the samples: where the readings jump from one sample to the
// next (a sheet appears or vanishes, the angle changes by much) the interval is halved,
// and each local peak of the angle is searched between its neighbours.
void QORBuildPlateDeformControl::MeasureAtNearestPoints(CurveSampleWalk& w,
                                                        CurveUnderCheck& ioCurve) {
  FoldReread(*this, w, ioCurve).Run();
}

// The global nearest point of the surface under check to iTarget, by the curve's distance
// operator started from iStart; none when the operator cannot be made or refuses.
std::optional<QORSurParam> QORBuildPlateDeformControl::SearchNearestOnResult(
    const CurveSampleWalk& w, CurveUnderCheck& ioCurve, const QORMathPoint& iTarget,
    const QORSurParam& iStart) {
  try {
    if (!ioCurve.onSurface && !ioCurve.onSurfaceFailed) {
      ioCurve.onSurface.reset(
          QORCreateTryDistance(_Factory, _Config, iTarget, w.surface, 0, QORSkillRunByCaller));
      if (ioCurve.onSurface) ioCurve.onSurface->SetLimits(w.surface->GetLimits());
      ioCurve.onSurfaceFailed = !ioCurve.onSurface;
    }
    if (!ioCurve.onSurface) return std::nullopt;
    ioCurve.onSurface->SetPoint(iTarget, iStart);
    ioCurve.onSurface->Run();
    return ioCurve.onSurface->GetSurParam();
  } catch (QORError& error) {  // the descents stand
    error.Flush();
    ioCurve.onSurface.reset();
    ioCurve.onSurfaceFailed = true;
    return std::nullopt;
  }
}

// The global nearest point of the surface under check, within its limits; a periodic
// parameter is brought back into them.
QORBuildPlateDeformControl::SampleLocation QORBuildPlateDeformControl::LocateNearestOnSurface(
    const CurveSampleWalk& w, CurveUnderCheck& ioCurve, CurveSample& ioSample) {
  if (!ioCurve.onSurface && !ioCurve.onSurfaceFailed) {
    ioCurve.onSurface.reset(QORCreateTryDistance(_Factory, _Config, ioSample.target, w.surface, 0,
                                                 QORSkillRunByCaller));
    try {
      if (ioCurve.onSurface) ioCurve.onSurface->SetLimits(w.surface->GetLimits());
    } catch (QORError& error) {  // limits of no extent: no point to measure from
      error.Flush();
      ioCurve.onSurface.reset();
    }
    ioCurve.onSurfaceFailed = !ioCurve.onSurface;
  }
  if (!ioCurve.onSurface) return SampleLocation::kUnmeasured;
  ioCurve.onSurface->SetPoint(ioSample.target);
  ioCurve.onSurface->Run();
  const QORUVBox& box = w.surface->GetLimits().GetBox();
  const QORSurParam& uv = ioCurve.onSurface->GetSurParam();
  const double u = QORNearestPeriodic(uv.GetParamU(), 0.5 * (box.uMin + box.uMax),
                                      QORSurfacePeriod(*w.surface, 1));
  const double v = QORNearestPeriodic(uv.GetParamV(), 0.5 * (box.vMin + box.vMax),
                                      QORSurfacePeriod(*w.surface, 2));
  if (!std::isfinite(u) || !std::isfinite(v)) return SampleLocation::kUnmeasured;
  ioSample.uv = QORSurParam(std::clamp(u, box.uMin, box.uMax), std::clamp(v, box.vMin, box.vMax));
  return SampleLocation::kLocated;
}

std::array<double, 3> QORBuildPlateDeformControl::MeasureCurveSample(
    CurveSampleWalk& w, CurveUnderCheck& ioCurve, const CurveSample& iSample) const {
  std::array<double, 3> read = {-1.0, -1.0, -1.0};
  const QORPointDeviation at(*w.surface, iSample.uv);
  QORMathPoint S = at.GetPoint();
  // A procedural location compares displacements: of the surface from the one to deform.
  if (ioCurve.procedural && _InitSurface) S = QORMathPoint(S - _InitSurface->EvalPoint(iSample.uv));
  if (ioCurve.g[0]) read[0] = MeasureCurveG0(w, ioCurve, iSample, S);
  const QORTargetFrame frame = QORContactTarget(ioCurve.contact, iSample.t);
  QORMathVector nc;  // zero unless G1 is measured
  if (ioCurve.g[1]) nc = MeasureCurveG1(w, ioCurve, at, frame, &read[1]);
  if (ioCurve.g[2]) read[2] = MeasureCurveG2(w, ioCurve, iSample, at, frame, nc);
  if (!iSample.apart) return read;
  const QORPointDeviation atFoot(*w.surface, iSample.foot);
  double angle = -1.0;
  if (ioCurve.g[1]) MeasureCurveG1(w, ioCurve, atFoot, frame, &angle);
  read[1] = std::max(read[1], angle);
  if (ioCurve.g[2])
    read[2] = std::max(read[2], MeasureCurveG2(w, ioCurve, iSample, atFoot, frame, nc));
  return read;
}

double QORBuildPlateDeformControl::MeasureCurveG0(CurveSampleWalk& w, CurveUnderCheck& ioCurve,
                                                  const CurveSample& iSample,
                                                  const QORMathPoint& iOnSurface) const {
  const double d0 = iOnSurface.DistanceTo(iSample.target);
  ioCurve.read[0] = true;
  *w.max[0] = std::max(*w.max[0], d0);
  if (d0 > ioCurve.largest[0]) ioCurve.largest[0] = d0, ioCurve.largestAt[0] = iSample.target;
  if (d0 > iSample.tol0) *w.okOutsideZones = false;
  if (w.ratios) ioCurve.ratioSum += d0 / iSample.tol0;
  if (d0 > w.bound) {
    *w.ok[0] = false;
    if (!iSample.relaxed) w.outsideOk = false;
  }
  return d0;
}

QORMathVector QORBuildPlateDeformControl::MeasureCurveG1(CurveSampleWalk& w,
                                                         CurveUnderCheck& ioCurve,
                                                         const QORPointDeviation& iAt,
                                                         const QORTargetFrame& iFrame,
                                                         double* oAngle) const {
  const std::optional<QORMathVector> normal = iFrame.Normal();
  // A support without a normal at the sample imposes no tangency there.
  if (!normal) return QORMathVector();
  ioCurve.read[1] = true;
  const QORMathVector& nc = *normal;
  double a = iAt.GetNormal().AngleTo(nc);
  if (a > kRightAngle) {
    a = 2.0 * kRightAngle - a;
    if (a > kNearlyOrthogonal) ioCurve.nearlyOrthogonal = true;
  }
  *w.max[1] = std::max(*w.max[1], a);
  if (a > ioCurve.largest[1]) ioCurve.largest[1] = a, ioCurve.largestAt[1] = iFrame.point;
  if (a > w.start[1][ioCurve.index - 1]) *w.ok[1] = false;
  if (oAngle) *oAngle = a;
  return nc;
}

double QORBuildPlateDeformControl::MeasureCurveG2(CurveSampleWalk& w, CurveUnderCheck& ioCurve,
                                                  const CurveSample& iSample,
                                                  const QORPointDeviation& iAt,
                                                  const QORTargetFrame& iFrame,
                                                  const QORMathVector& iSupportNormal) const {
  double threshold = w.start[2][ioCurve.index - 1];
  const auto keep = [&](double d2) {
    ioCurve.read[2] = true;
    *w.max[2] = std::max(*w.max[2], d2);
    if (d2 > ioCurve.largest[2]) ioCurve.largest[2] = d2, ioCurve.largestAt[2] = iFrame.point;
    if (d2 > threshold) *w.ok[2] = false;
  };
  // Where the support's frame is degenerate (its pole) its curvature cannot be read: its
  // forms would give a flat support there, whatever its shape. The check reads the
  // sample just inside instead.
  if (iFrame.IsDegenerate()) return -1.0;
  if (_KessanCheckerMode == 0) {
    const double d2 = iAt.G2(iFrame, _Level >= kAbsoluteMeanLevel);
    keep(d2);
    return d2;
  }
  const QORTransverseDeviation across =
      MeasureAcross(iAt, ioCurve.contact, iSample.t, iFrame, iSupportNormal, ioCurve.floor,
                    Tolerance().GetEpsilon());
  if (!across.Measured()) return -1.0;
  if (_RawCurvatureDeviation == 0) threshold = across.reference;
  w.incompatible = std::max(w.incompatible, across.estimate);
  // Inside a G2 relaxation zone the estimate of the incompatible zone alone is raised.
  if (iSample.fromContact != 1) {
    if (across.deviation > ioCurve.insideZones)
      ioCurve.insideZones = across.deviation, ioCurve.insideZonesAt = iFrame.point;
    return -1.0;
  }
  w.compatible = std::max(w.compatible, across.estimate);
  keep(across.deviation);
  return across.deviation;
}

// The deviations at contact parameter iT, measured into the walk and the curve as at a
// sample. @return the reading of each order, -1 where none is taken.
std::array<double, 3> QORBuildPlateDeformControl::MeasureCurveAt(CurveSampleWalk& w,
                                                                 CurveUnderCheck& ioCurve,
                                                                 double iT) {
  CurveSample sample;
  sample.t = iT;
  RaiseSampleTolerances(w, ioCurve, sample);
  if (LocateCurveSample(w, ioCurve, sample) != SampleLocation::kLocated) return {-1.0, -1.0, -1.0};
  return MeasureCurveSample(w, ioCurve, sample);
}

// A deviation peaks between the check's samples, where the fill rises between the points
// it was loaded at: in each order, each reading at least its neighbours' and not far below
// the largest is searched for its peak between those neighbours, so that the curve's
// largest deviation is a peak and not a sample on its flank.
void QORBuildPlateDeformControl::SearchPeaks(CurveSampleWalk& w, CurveUnderCheck& ioCurve) {
  ioCurve.keepsReadings = false;  // the readings of the search are not searched again
  for (int g = 0; g < 3; ++g) {
    std::vector<std::pair<double, double>> readings = std::move(ioCurve.readings[g]);
    ioCurve.readings[g].clear();
    SearchPeaksOf(w, ioCurve, g, std::move(readings));
  }
}

void QORBuildPlateDeformControl::SearchPeaksOf(CurveSampleWalk& w, CurveUnderCheck& ioCurve,
                                               int iOrder,
                                               std::vector<std::pair<double, double>> iReadings) {
  std::sort(iReadings.begin(), iReadings.end());
  // One reading a parameter: the larger of the image's and the nearest point's.
  std::vector<std::pair<double, double>> r;
  for (const auto& [t, d] : iReadings) {
    if (!r.empty() && r.back().first == t)
      r.back().second = std::max(r.back().second, d);
    else
      r.emplace_back(t, d);
  }
  if (r.size() < 2) return;
  double top = 0.0;
  for (const auto& reading : r) top = std::max(top, reading.second);
  if (!(top > 0.0)) return;
  const auto measure = [&](double t) -> double {
    return MeasureCurveAt(w, ioCurve, t)[static_cast<std::size_t>(iOrder)];
  };
  for (std::size_t i = 0; i < r.size(); ++i) {
    const bool first = i == 0, last = i + 1 == r.size();
    const double here = r[i].second;
    if ((!first && here < r[i - 1].second) || (!last && here < r[i + 1].second) ||
        here < kPeakShare * top)
      continue;
    // A reading at an end of the others has one neighbour: the peak lies between them if
    // their middle reads more.
    CurveReading a = r[first ? i : i - 1], b = r[i], c = r[last ? i : i + 1];
    if (first || last) {
      const double t = 0.5 * (a.first + c.first);
      const CurveReading middle{t, measure(t)};
      if (!(middle.second > b.second)) continue;
      (first ? a : c) = b, b = middle;
    }
    // A probe that reads nothing (inside a zone, no normal, not located) ends the search.
    FollowPeak(a, b, c, [&](double t) -> std::optional<double> {
      const double d = measure(t);
      return d >= 0.0 ? std::optional<double>(d) : std::nullopt;
    });
  }
}

void QORBuildPlateDeformControl::EndCurveCheck(CurveSampleWalk& w, CurveUnderCheck& ioCurve,
                                               double* ioRatios) const {
  if (ioCurve.nearlyOrthogonal) ++w.nearCount;
  // In the check of the surface handed out, an order asked that no sample could read (none
  // placed, no support normal, no curvature) is not measured: the curve reads as such,
  // never as 0, and the order is not held. A curve whose every G2 reading lies inside its
  // relaxed zones reports the largest gap read there, in its own maximum and the overall
  // one: the zones relax what is held, not what is measured. The checks that steer the
  // solve keep what their samples read.
  for (int o = 0; o < 3 && w.handedOut; ++o) {
    if (!ioCurve.g[o]) continue;
    if (!ioCurve.read[o] && o == 2 && ioCurve.insideZones >= 0.0) {
      ioCurve.largest[2] = ioCurve.insideZones, ioCurve.largestAt[2] = ioCurve.insideZonesAt;
      *w.max[2] = std::max(*w.max[2], ioCurve.insideZones);
    } else if (!ioCurve.read[o]) {
      ioCurve.largest[o] = QORBuildPlateDeformServices::kNotMeasured;
      *w.ok[o] = false;
      if (o == 0) *w.okOutsideZones = false;
      w.unmeasured[o] = true;
      continue;
    }
    w.measured[o] = true;
  }
  QORCurveConstraint* c = ioCurve.constraint;
  c->SetG0MaxDeviation(ioCurve.largest[0]);
  c->SetG0MaxDeviationPoint(ioCurve.largestAt[0]);
  c->SetG1MaxDeviation(ioCurve.largest[1]);
  c->SetG1MaxDeviationPoint(ioCurve.largestAt[1]);
  c->SetG2MaxDeviation(ioCurve.largest[2]);
  c->SetG2MaxDeviationPoint(ioCurve.largestAt[2]);
  if (!ioRatios) return;
  const double r = CurveRatio(c, ioCurve.index, ioCurve.ratioSum / w.samples, w);
  ioRatios[ioCurve.index - 1] = r;
  w.ratioTotal += r;
}

double QORBuildPlateDeformControl::CurveFloor(QORCurveConstraint* iConstraint,
                                              CurveSampleWalk& w) const {
  double L = 0.0;
  iConstraint->GetReferenceLength(L);
  if (_Level < kUnitFloorLevel)
    return w.curvatureBase / std::max(std::min(L, QORMathInfinite), _CheckedSurfaceDiagonal);
  w.curvatureBase = 1.0;
  return 1.0 / L;
}

double QORBuildPlateDeformControl::CurveRatio(QORCurveConstraint* iConstraint, int iIndex,
                                              double iMeanRatio, const CurveSampleWalk& w) const {
  double r = iMeanRatio;
  // A ratio far below the start tolerance is noise, not a share of the misfit.
  if (_Level > kNegligibleRatioLevel || _FineG0Threshold == 1) {
    double z = w.start[0][iIndex - 1] * kNegligibleRatio / Tolerance().GetScaleFactor();
    if (_FineG0Threshold == 1 && GetHYXLevel(_Config, "bid") >= QORHYXVersionLevel_Healing_Level35)
      z = kFineNegligibleRatio;
    if (r < z) r = 0.0;
  }
  if (_Level > kBoundOnlyRatioLevel && iConstraint->_IsBound != 1) r = 0.0;
  return r;
}

void QORBuildPlateDeformControl::TraceCurveCheck(const CurveSampleWalk& w, bool iRatios,
                                                 double iMaxG0, double iMaxG1) const {
  if (Verbose() && !iRatios && !w.outsideOk)
    QORHYXOutput::GetOut()
        << " ==== TolG0 non atteinte a l'exterieur des Zones d'incompatiblites G0 " << QORendl;
  if (_KessanCheckerMode && !iRatios && Verbose()) {
    QORHYXOutput::GetOut() << " Estimation Kessan checker Zone Compatible   en % : "
                           << 100.0 * w.compatible << QORendl;
    QORHYXOutput::GetOut() << " Estimation Kessan checker Zone InCompatible en % : "
                           << 100.0 * w.incompatible << QORendl;
  }
  if (Verbose())
    QORHYXOutput::GetOut() << " G0 CsT : " << iMaxG0 << "    G1  : " << iMaxG1 << QORendl;
}

void QORBuildPlateDeformControl::NormaliseRatios(const QORCurveConstraintList& iList,
                                                 double* ioRatios, double iTotal, int iInactive) {
  const int n = iList.Size();
  if (!ioRatios || iTotal <= (n - iInactive) * kLeastRatioShare) {
    _Builder->SetInitialFitCheck(0);
    return;
  }
  if (iTotal <= Tolerance().GetEpsilon()) return;
  for (int i = 1; i <= n; ++i) {
    if (!iList[i] || iList[i]->IsIgnored()) continue;
    double& r = ioRatios[i - 1];
    r /= iTotal;
    if (_Level > kBoundOnlyRatioLevel) {
      // Three decimals, the half rounded up.
      const double thousandths = r * 1000.0, whole = std::floor(thousandths);
      r = (whole + (thousandths - whole > kRoundingRemainder ? 1.0 : 0.0)) * 0.001;
    }
  }
}

bool QORBuildPlateDeformControl::RefineConstraints(const QORCurveConstraintList& iList,
                                                   QORSurface* iSurf, int iOrder, double* oMaxG0,
                                                   double* oMaxG1, double* oMaxG2, int iLoadCount,
                                                   int iMode, int iFilter) {
  if (!iSurf) return staticErrorPtrNULL(QOR_HERE, 0) != 0;
  bool allOk = true;
  double factor = 1.0;
  *oMaxG0 = *oMaxG1 = *oMaxG2 = 0.0;
  double* start[3] = {_Builder->GetInitialG0Measures(), _Builder->GetInitialG1Measures(),
                      _Builder->GetInitialG2Measures()};
  _InitSurface = _Builder->GetInitialSurface();
  _CheckedSurfaceDiagonal = -125.0;
  if (!start[0] || !start[1] || !start[2]) return staticErrorPtrNULL(QOR_HERE, 0) != 0;
  QORGeoLockGuard surfaceLock(iSurf);
  const int active = iList.Size() - _Builder->GetNbInactiveConstraints();
  for (int i = 1; i <= iList.Size(); ++i) {
    QORCurveConstraint* c = iList[i];
    if (!c) return staticErrorPtrNULL(QOR_HERE, 0) != 0;
    if (c->IsIgnored()) continue;
    if (!c->GetContact()) return staticErrorPtrNULL(QOR_HERE, 0) != 0;
    unsigned char g1 = 0;
    _Builder->IsContactOrderAvailable(c->GetContact(), 1, &g1);
    if (EcartContraintesMil(c, iOrder, &start[0][i - 1], &start[1][i - 1], &start[2][i - 1], oMaxG0,
                            oMaxG1, oMaxG2, iSurf, iMode, iFilter))
      continue;
    allOk = false;
    if (iMode == 2 || iFilter == 2) continue;
    const int n = c->GetNbPoints();
    int next = 0;
    if (_Level > kDoublingLevel) {
      factor = 2.0;
      next = 2 * n - 1;
    } else {
      if (_MaxMidRatioG0 > 1.0) {
        const double r0 = _MaxMidRatioG0;
        factor = g1 ? std::log(r0 - 1.0 + 3.3) : 6.0 * std::log(r0 - 1.0 + 7.4);
        if (factor > kMaxFactor)
          factor = active <= kManyConstraints ? kMaxFactor : kMaxFactorManyConstraints;
        if (iLoadCount >= 2 && r0 - 1.0 > 2.0) factor = kLateFactor;
        if (std::floor(n * factor) < n) factor = 2.0;
      } else if (_MaxMidRatioG1 > 1.0) {
        factor = kG1Factor;
      }
      next = static_cast<int>(std::floor(n * factor));
    }
    c->SetNbPoints(next);
    if (Verbose())
      QORHYXOutput::GetOut() << " Raffinement de la contrainte : " << i
                             << " Nombre de point = " << next << QORendl;
  }
  return allOk;
}
