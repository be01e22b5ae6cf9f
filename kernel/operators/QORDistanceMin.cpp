/*
 * Finds the smallest distance from a point to a curve, from a point to a surface, and between two
 * curves. Each operator keeps its box trees between runs, takes boxes by increasing lower bound
 * and minimizes locally in the leaves it reaches, until no box left can beat the best squared
 * distance. The search itself yields only parameters; the reported distance is evaluated from them
 * at the end. The setters leave former results in place, so these change only at the next run.
 */
#include "operators/QORDistanceMin.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <queue>
#include <span>
#include <vector>

#include "geometry/QORGeoBoxTree.h"
#include "geometry/QORGeoFactory.h"
#include "operators/QORLocalMinimum.h"
#include "system/QORError.h"
#include "system/QORStatus.h"

namespace {

constexpr int kDistanceInputError = 0x30010;
// Samples of the slope of the distance along one arc.
constexpr int kArcSamples = 4;
// A nearest point is the foot of a normal when its offset along the tangent plane is
// below this fraction of the resolution.
constexpr double kFootFraction = 1e-2;

// The comparison is on the lower bound, so with std::greater the queue, which by default serves
// its largest element, serves the smallest bound first.
struct Candidate {
  double bound;
  int node;
  friend bool operator>(const Candidate& a, const Candidate& b) { return a.bound > b.bound; }
};
using MinHeap = std::priority_queue<Candidate, std::vector<Candidate>, std::greater<Candidate>>;

std::array<int, 2> ChildrenOf(const QORCurveBoxTree::Node& iNode) noexcept {
  return {iNode.left, iNode.right};
}
std::span<const int, 4> ChildrenOf(const QORSurfaceBoxTree::Node& iNode) noexcept {
  return iNode.child;
}

// Best-first descent of a box tree: nodes come by increasing lower bound |P − box|² and
// the descent stops when that bound reaches ioBest, the best squared distance so far,
// which iVisit lowers at the leaves. iVisit(node) answers whether to go into the node's
// children: no for a leaf, or for a node outside the limits.
template <class Node, class Visit>
void DescendBestFirst(const std::vector<Node>& iNodes, const QORMathPoint& iPoint,
                      const double& ioBest, const Visit& iVisit) {
  // ioBest must be the very variable that iVisit lowers: it is reread at each step, so a gain in
  // one leaf prunes at once the nodes still queued.
  MinHeap heap;
  heap.push({iNodes[0].box.SquareDistanceTo(iPoint), 0});
  while (!heap.empty()) {
    const Candidate c = heap.top();
    heap.pop();
    // Bounds come out in increasing order, so nothing left in the queue can do better. With a best
    // of 4 (distance 2) and a next bound of 4.5 the search ends; an equal bound ends it too, as a
    // tie brings no gain.
    if (c.bound >= ioBest) break;
    const Node& n = iNodes[c.node];
    if (!iVisit(n)) continue;
    for (const int child : ChildrenOf(n)) {
      const double bound = iNodes[child].box.SquareDistanceTo(iPoint);
      if (bound < ioBest) heap.push({bound, child});
    }
  }
}

// NaN compares false with everything, so a distance computed from it would never replace the best
// one.
void CheckPoint(const QORMathPoint& iPoint) {
  if (!std::isfinite(iPoint.GetX()) || !std::isfinite(iPoint.GetY()) ||
      !std::isfinite(iPoint.GetZ()))
    QORMathInputError(kDistanceInputError, "distance from a non-finite point").Throw(QOR_HERE);
}

QORResidual1DFunction PointCurveResidual(const QORCurve& iCurve, const QORMathPoint& iPoint) {
  // The point is copied but the curve is held by reference and must outlive the function. As the
  // point is fixed, the derivatives of C(t) − P are those of the curve, written straight into e.
  return [&iCurve, iPoint](double t, int order, QORResidual1D& e) {
    QORMathPoint c;
    iCurve.EvalAt(t, order, c, &e.rt, &e.rtt);
    e.r = c - iPoint;
  };
}

// A node holds the arcs from first up to, but not including, last: with first 4 and last 8 it runs
// from t0 of arc 4 to t1 of arc 7.
double ArcLow(const QORCurveBoxTree& tree, const QORCurveBoxTree::Node& n) {
  return tree.GetArcs()[n.first].t0;
}
double ArcHigh(const QORCurveBoxTree& tree, const QORCurveBoxTree::Node& n) {
  return tree.GetArcs()[n.last - 1].t1;
}

// A missing tree covers nothing. One wider than the limits will do, because the runs clip each
// node to the limits.
bool TreeCovers(const QORCurveBoxTree* iTree, double iLow, double iHigh) {
  return iTree && iTree->GetLow() <= iLow && iHigh <= iTree->GetHigh();
}

std::unique_ptr<QORCurveBoxTree> TreeOver(const QORCurve& iCurve, const QORCrvLimits& iLimits,
                                          double iResolution) {
  // The tree spans the curve's own range joined with the limits, so moving the limits inside it
  // costs no rebuild. For a curve on [0, 10] with limits [2, 5] it covers [0, 10], and later
  // limits [6, 9] reuse it.
  const double lo = std::min(iCurve.GetLimits().GetLow().GetParam(), iLimits.GetLow().GetParam());
  const double hi = std::max(iCurve.GetLimits().GetHigh().GetParam(), iLimits.GetHigh().GetParam());
  return std::make_unique<QORCurveBoxTree>(iCurve, lo, hi, 0, QORNegligibleExtent(iResolution));
}

// A curve whose box is smaller than the negligible extent is a point.
bool IsPointLike(const QORCurveBoxTree& iTree, double iResolution) {
  // The root box encloses the tree's whole range, not just the limits, so a short piece of a long
  // curve is not taken for a point.
  const QORGeoBox& box = iTree.GetNodes().front().box;
  double extent = 0.0;
  for (int k = 0; k < 3; ++k) extent = std::max(extent, box.high[k] - box.low[k]);
  return extent < QORNegligibleExtent(iResolution);
}

}  // namespace

// ---------------------------------------------------------------- point and curve

QORDistanceMinPtCrv::QORDistanceMinPtCrv(QORGeoFactory* iFactory,
                                         QORSoftwareConfiguration* iConfiguration,
                                         const QORMathPoint& iPoint, const QORCurve* iCurve)
    : QORHYXOperator(iFactory, iConfiguration), _Curve(iCurve), _Point(iPoint) {
  if (!iCurve) QORMathInputError(kDistanceInputError, "distance to a null curve").Throw(QOR_HERE);
  CheckPoint(iPoint);
  _Limits = iCurve->GetLimits();
}

// Defined here, where the box tree's header is included, because destroying the unique_ptr needs
// the complete type.
QORDistanceMinPtCrv::~QORDistanceMinPtCrv() = default;

void QORDistanceMinPtCrv::SetLimits(const QORCrvLimits& iLimits) {
  QORCheckCurveLimits(QORCrvLimits(iLimits.GetLow(), iLimits.GetHigh()));
  // The tree is kept; EnsureTree replaces it at the next run only if it does not cover these
  // limits.
  _Limits = QORCrvLimits(iLimits.GetLow(), iLimits.GetHigh());
}

void QORDistanceMinPtCrv::SetPoint(const QORMathPoint& iPoint) {
  CheckPoint(iPoint);
  _Point = iPoint;
}

void QORDistanceMinPtCrv::EnsureTree() {
  if (!TreeCovers(_Tree.get(), _Limits.GetLow().GetParam(), _Limits.GetHigh().GetParam()))
    _Tree = TreeOver(*_Curve, _Limits, QORResolutionOf(_Factory));
}

int QORDistanceMinPtCrv::RunOperator() {
  EnsureTree();
  const double lo = _Limits.GetLow().GetParam(), hi = _Limits.GetHigh().GetParam();
  const QORResidual1DFunction residual = PointCurveResidual(*_Curve, _Point);
  double best = std::numeric_limits<double>::infinity(), bestT = lo;
  // The ends give a finite bound before the descent, which can then prune from the first node, and
  // they count even where the slope of the distance is not zero.
  for (const double end : {lo, hi}) {
    const double d2 = _Curve->EvalPoint(end).SquareDistanceTo(_Point);
    if (d2 < best) best = d2, bestT = end;
  }
  DescendBestFirst(_Tree->GetNodes(), _Point, best, [&](const QORCurveBoxTree::Node& n) {
    // The tree may extend past the limits, so the node is clipped to them. With limits [2, 5], an
    // arc on [0, 3] is searched on [2, 3], one on [6, 7] gives a > b and is dropped, and one on
    // [5, 6] shrinks to the single parameter 5, which is evaluated without minimizing.
    const double a = std::max(ArcLow(*_Tree, n), lo), b = std::min(ArcHigh(*_Tree, n), hi);
    if (a > b) return false;
    if (n.left >= 0) return true;
    double d2 = 0.0;
    const double t = a < b ? QORMinimizeOnInterval(residual, a, b, kArcSamples, d2) : a;
    if (a == b) d2 = _Curve->EvalPoint(a).SquareDistanceTo(_Point);
    if (d2 < best) best = d2, bestT = t;
    return false;
  });
  _Param = bestT;
  _Nearest = _Curve->EvalPoint(bestT);
  _Distance = _Nearest.DistanceTo(_Point);
  // kFailure reports a curve shrunk to a point, but the results above are already set and can be
  // read.
  return IsPointLike(*_Tree, QORResolutionOf(_Factory)) ? kFailure : kSuccess;
}

// ---------------------------------------------------------------- point and surface

QORDistanceMinPtSur::QORDistanceMinPtSur(QORGeoFactory* iFactory,
                                         QORSoftwareConfiguration* iConfiguration,
                                         const QORMathPoint& iPoint, const QORSurface* iSurface,
                                         const QORSurLimits* iLimits)
    : QORHYXOperator(iFactory, iConfiguration), _Surface(iSurface), _Point(iPoint) {
  if (!iSurface)
    QORMathInputError(kDistanceInputError, "distance to a null surface").Throw(QOR_HERE);
  CheckPoint(iPoint);
  SetLimits(iLimits ? *iLimits : iSurface->GetLimits());
}

QORDistanceMinPtSur::~QORDistanceMinPtSur() = default;

void QORDistanceMinPtSur::SetLimits(const QORSurLimits& iLimits) {
  QORCheckSurfaceLimits(iLimits);
  // Unlike a curve's tree, this one is built over exactly the limits and the descent does not clip
  // its cells, so a change of limits must drop it.
  if (!(iLimits == _Limits)) _Tree.reset();
  _Limits = iLimits;
}

void QORDistanceMinPtSur::SetPoint(const QORMathPoint& iPoint) {
  CheckPoint(iPoint);
  _Point = iPoint;
  // A start parameter belongs to one point, so the next run must not begin from the one given for
  // the former point.
  _HasStart = false;
}

void QORDistanceMinPtSur::SetPoint(const QORMathPoint& iPoint, const QORSurParam& iStart) {
  // This call clears _HasStart, so it has to precede the line that sets it. A non-finite start is
  // ignored without an error.
  SetPoint(iPoint);
  _HasStart = std::isfinite(iStart.GetParamU()) && std::isfinite(iStart.GetParamV());
  _Start = iStart;
}

void QORDistanceMinPtSur::SetRetryOption(int iOption) {
  _Retry = iOption;
}

void QORDistanceMinPtSur::EnsureTree() {
  // Only option 1 asks for finer cells. The refinement used is remembered, so a switch in either
  // direction rebuilds the tree at the next run, while an unchanged option reuses it.
  const int refine = _Retry == 1 ? 2 : 0;
  if (!_Tree || refine != _TreeRefine) {
    _Tree = std::make_unique<QORSurfaceBoxTree>(*_Surface, _Limits, refine);
    _TreeRefine = refine;
  }
}

int QORDistanceMinPtSur::RunOperator() {
  EnsureTree();
  const QORSurface& surface = *_Surface;
  const QORMathPoint point = _Point;
  const QORResidual2DFunction residual = [&surface, point](double u, double v, int order,
                                                           QORResidual2D& e) {
    QORSurfaceFrame f;
    surface.EvalFrame(u, v, order, f);
    e.r = f.S - point, e.rs = f.Su, e.rt = f.Sv, e.rss = f.Suu, e.rst = f.Suv, e.rtt = f.Svv;
  };
  const QORUVBox& limits = _Limits.GetBox();
  double best = std::numeric_limits<double>::infinity(), bestU = limits.uMin, bestV = limits.vMin;
  // The local minimum reached from the start only tightens the first bound. A nearer part of the
  // surface lies in boxes with a bound below it, which are still visited.
  if (_HasStart)
    best = QORMinimizeOnBox(residual, limits, _Start.GetParamU(), _Start.GetParamV(), bestU, bestV);

  DescendBestFirst(_Tree->GetNodes(), point, best, [&](const QORSurfaceBoxTree::Node& n) {
    if (!n.IsLeaf()) return true;
    double u = 0.0, v = 0.0;
    const double d2 = QORMinimizeFromSamples(residual, n.uv, u, v);
    if (d2 < best) best = d2, bestU = u, bestV = v;
    return false;
  });
  // A cell's minimum on its own border may not be the surface's: polish over the limits.
  const double polished = QORMinimizeOnBox(residual, limits, bestU, bestV, bestU, bestV);
  (void)polished;
  _Param = QORSurParam(bestU, bestV);
  _Nearest = surface.EvalPoint(_Param);
  _Distance = _Nearest.DistanceTo(point);
  _TangentialOffset = TangentialOffset();
  // The offset is −1 where the surface gives no tangent plane, hence the test on its sign. With a
  // resolution of 1e-3, the nearest point counts as a foot up to an offset of 1e-5.
  _Valid =
      _TangentialOffset >= 0.0 && _TangentialOffset <= kFootFraction * QORResolutionOf(_Factory);
  return kSuccess;
}

// Length of the part of P − nearest that lies in the tangent plane; _Param and _Nearest must be
// set first. With r = (3, 4, 12), du = (1, 0, 0) and dv = (1, 2, 0), w becomes (0, 1, 0), a = 3, b
// = 4 and the offset is 5.
double QORDistanceMinPtSur::TangentialOffset() const {
  QORMathVector du, dv;
  const QORMathVector r = _Point - _Nearest;
  if (!_Surface->EvalTangentPlane(_Param, du, dv)) return -1.0;
  du.Normalize();
  // The part of dv along du is removed; on a skewed parametrization the two components of r would
  // otherwise overlap.
  QORMathVector w = dv - dv.Dot(du) * du;
  w.Normalize();
  const double a = r.Dot(du), b = r.Dot(w);
  return std::sqrt(a * a + b * b);
}

// ---------------------------------------------------------------- two curves

QORDistanceMinCrvCrv::QORDistanceMinCrvCrv(QORGeoFactory* iFactory,
                                           QORSoftwareConfiguration* iConfiguration,
                                           const QORCurve* iFirst, const QORCurve* iSecond)
    : QORHYXOperator(iFactory, iConfiguration), _Curves{iFirst, iSecond} {
  if (!iFirst || !iSecond)
    QORMathInputError(kDistanceInputError, "distance to a null curve").Throw(QOR_HERE);
  _Limits[0] = iFirst->GetLimits(), _Limits[1] = iSecond->GetLimits();
}

QORDistanceMinCrvCrv::~QORDistanceMinCrvCrv() = default;

void QORDistanceMinCrvCrv::SetLimits(const QORCrvLimits& iFirst, const QORCrvLimits& iSecond) {
  const QORCrvLimits given[2] = {iFirst, iSecond};
  for (int k = 0; k < 2; ++k) {
    const QORCrvLimits ordered(given[k].GetLow(), given[k].GetHigh());
    QORCheckCurveLimits(ordered);
    _Limits[k] = ordered;
  }
}

namespace {

// A node a of the first curve's tree and a node b of the second's, with the squared distance
// between their boxes as lower bound.
struct PairCandidate {
  double bound;
  int a, b;
  friend bool operator>(const PairCandidate& x, const PairCandidate& y) {
    return x.bound > y.bound;
  }
};

}  // namespace

int QORDistanceMinCrvCrv::RunOperator() {
  double lo[2], hi[2];
  for (int k = 0; k < 2; ++k) {
    lo[k] = _Limits[k].GetLow().GetParam(), hi[k] = _Limits[k].GetHigh().GetParam();
    if (!TreeCovers(_Trees[k].get(), lo[k], hi[k]))
      _Trees[k] = TreeOver(*_Curves[k], _Limits[k], QORResolutionOf(_Factory));
  }
  const QORCurve& first = *_Curves[0];
  const QORCurve& second = *_Curves[1];
  const QORResidual2DFunction residual = QORCurveCurveResidual(first, second);
  double best = std::numeric_limits<double>::infinity(), bestS = lo[0], bestT = lo[1];
  // The four pairs of ends give the first bound; an end of one curve facing an inner point of the
  // other is left to the descent.
  for (const double s : {lo[0], hi[0]})
    for (const double t : {lo[1], hi[1]}) {
      const double d2 = first.EvalPoint(s).SquareDistanceTo(second.EvalPoint(t));
      if (d2 < best) best = d2, bestS = s, bestT = t;
    }
  const auto& na = _Trees[0]->GetNodes();
  const auto& nb = _Trees[1]->GetNodes();
  std::priority_queue<PairCandidate, std::vector<PairCandidate>, std::greater<PairCandidate>> heap;
  heap.push({na[0].box.SquareDistanceTo(nb[0].box), 0, 0});
  while (!heap.empty()) {
    const PairCandidate c = heap.top();
    heap.pop();
    if (c.bound >= best) break;
    const auto& x = na[c.a];
    const auto& y = nb[c.b];
    const QORUVBox rect{
        std::max(ArcLow(*_Trees[0], x), lo[0]), std::min(ArcHigh(*_Trees[0], x), hi[0]),
        std::max(ArcLow(*_Trees[1], y), lo[1]), std::min(ArcHigh(*_Trees[1], y), hi[1])};
    if (rect.IsEmpty()) continue;
    // Only two leaves are minimized together; otherwise one node is split and the other kept
    // whole.
    if (x.left < 0 && y.left < 0) {
      double s = 0.0, t = 0.0;
      const double d2 = QORMinimizeFromSamples(residual, rect, s, t);
      if (d2 < best) best = d2, bestS = s, bestT = t;
      continue;
    }
    // Split the larger of the two boxes.
    const bool splitFirst = y.left < 0 || (x.left >= 0 && x.last - x.first >= y.last - y.first);
    // Size here is the number of arcs, not the extent of the box: 8 arcs against 4 split the first
    // node, and so do equal counts. A leaf cannot be split, so the other node is then split
    // whatever its count.
    if (splitFirst) {
      for (const int child : {x.left, x.right}) {
        const double bound = na[child].box.SquareDistanceTo(y.box);
        if (bound < best) heap.push({bound, child, c.b});
      }
    } else {
      for (const int child : {y.left, y.right}) {
        const double bound = x.box.SquareDistanceTo(nb[child].box);
        if (bound < best) heap.push({bound, c.a, child});
      }
    }
  }
  _Params[0] = bestS, _Params[1] = bestT;
  _Distance = first.EvalPoint(bestS).DistanceTo(second.EvalPoint(bestT));
  return kSuccess;
}

// ---------------------------------------------------------------- creators

QORDistanceMinPtSur* QORCreateDistanceMin(QORGeoFactory* iFactory,
                                          QORSoftwareConfiguration* iConfiguration,
                                          const QORMathPoint& iPoint, const QORSurface* iSurface,
                                          unsigned char, QORSkillValue iSkill) {
  // The unsigned char is ignored. Until release, the unique_ptr frees the operator if Run throws.
  auto op = std::make_unique<QORDistanceMinPtSur>(iFactory, iConfiguration, iPoint, iSurface);
  if (iSkill == QORSkillRunAtCreation) op->Run();
  return op.release();
}

QORDistanceMinPtCrv* QORCreateDistanceMin(QORGeoFactory* iFactory,
                                          QORSoftwareConfiguration* iConfiguration,
                                          const QORMathPoint& iPoint, QORCurve* iCurve,
                                          QORSkillValue iSkill) {
  auto op = std::make_unique<QORDistanceMinPtCrv>(iFactory, iConfiguration, iPoint, iCurve);
  // Run's code is not passed on; a caller who needs it creates the operator without running it and
  // calls Run.
  if (iSkill == QORSkillRunAtCreation) op->Run();
  return op.release();
}

QORDistanceMinCrvCrv* QORCreateDistanceMin(QORGeoFactory* iFactory,
                                           QORSoftwareConfiguration* iConfiguration,
                                           QORCurve* iFirst, QORCurve* iSecond,
                                           QORSkillValue iSkill) {
  auto op = std::make_unique<QORDistanceMinCrvCrv>(iFactory, iConfiguration, iFirst, iSecond);
  if (iSkill == QORSkillRunAtCreation) op->Run();
  return op.release();
}

QORDistanceMinPtSur* QORCreateDistanceMinLim(QORGeoFactory* iFactory,
                                             QORSoftwareConfiguration* iConfiguration,
                                             const QORMathPoint& iPoint, const QORSurface* iSurface,
                                             const QORSurLimits& iLimits, int,
                                             QORSkillValue iSkill) {
  // The limits go in through the constructor, so that a run at creation already uses them. The int
  // is ignored.
  auto op =
      std::make_unique<QORDistanceMinPtSur>(iFactory, iConfiguration, iPoint, iSurface, &iLimits);
  if (iSkill == QORSkillRunAtCreation) op->Run();
  return op.release();
}
