/*
 * Builds trees of bounding boxes over a curve or a surface, so that distance queries can discard
 * whole branches. The curve is first cut into arcs of small turning, which are sampled, boxed and
 * then joined in a binary tree. The surface is divided directly into quarters, with each cell
 * sampled to decide whether it splits. Boxes of samples are widened by a second-derivative margin,
 * and a parent's box is the union of its children's.
 */
#include "geometry/QORGeoBoxTree.h"

#include <algorithm>
#include <cmath>

#include "geometry/QORCurve.h"
#include "geometry/QORSurface.h"

namespace {

// An arc or a cell may turn by this much (radians) at most: below it the distance from
// a point has a single inner minimum on it, unless the point sits near a centre of
// curvature, where every nearby foot is as good.
constexpr double kMaxTurning = 0.35;
constexpr int kInitialArcs = 8;
// Caps the adaptive splitting at about 16384 arcs; the refinement passes after it are not capped.
constexpr int kMaxArcs = 1 << 14;
constexpr int kSamplesPerArc = 4;  // intervals between samples of one arc's box
// Depth 2 forces at least 16 cells on any surface, since a coarse sampling could miss a bend.
// Depth 7 allows up to 16384 cells, and each extra level of refinement multiplies that by four.
constexpr int kMinDepth = 2;
constexpr int kMaxDepth = 7;
// The boxes take twice the sagitta bound h²/8 |C''| of the samples' chords.
constexpr double kSagittaSafety = 2.0;

// A zero vector has no direction and counts as not turning. The clamp is needed because rounding
// can push the cosine slightly past 1, where acos gives NaN.
double Turning(const QORMathVector& a, const QORMathVector& b) {
  const double na = a.Norm(), nb = b.Norm();
  if (na == 0.0 || nb == 0.0) return 0.0;
  return std::acos(std::clamp(a.Dot(b) / (na * nb), -1.0, 1.0));
}

}  // namespace

void QORGeoBox::Add(const QORMathPoint& p) noexcept {
  for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], p[k]), high[k] = std::max(high[k], p[k]);
}

void QORGeoBox::Add(const QORGeoBox& b) noexcept {
  for (int k = 0; k < 3; ++k)
    low[k] = std::min(low[k], b.low[k]), high[k] = std::max(high[k], b.high[k]);
}

void QORGeoBox::Inflate(double m) noexcept {
  for (int k = 0; k < 3; ++k) low[k] -= m, high[k] += m;
}

// Each axis adds its squared distance outside the box, or zero inside: with bounds 0 and 1, a
// coordinate of 3 adds 4. A point in the box gives 0.
double QORGeoBox::SquareDistanceTo(const QORMathPoint& p) const noexcept {
  double d2 = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double d = p[k] < low[k] ? low[k] - p[k] : (p[k] > high[k] ? p[k] - high[k] : 0.0);
    d2 += d * d;
  }
  return d2;
}

// On each axis at most one of the two differences is positive, and it is the gap: 0 to 1 against 4
// to 6 gives 3. Overlapping boxes give 0.
double QORGeoBox::SquareDistanceTo(const QORGeoBox& b) const noexcept {
  double d2 = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double d = std::max({0.0, b.low[k] - high[k], low[k] - b.high[k]});
    d2 += d * d;
  }
  return d2;
}

QORCurveBoxTree::QORCurveBoxTree(const QORCurve& iCurve, double iLow, double iHigh, int iRefine,
                                 double iNegligible)
    : _Low(iLow), _High(iHigh) {
  // Split arcs until the tangent turns little over each of them.
  std::vector<std::pair<double, double>> pending;
  const double h = (iHigh - iLow) / kInitialArcs;
  // The list is used as a stack, so the arcs are pushed from last to first and come out in
  // increasing parameter. The last arc takes iHigh itself, free of the rounding in iLow + 8h.
  for (int i = kInitialArcs - 1; i >= 0; --i)
    pending.emplace_back(iLow + i * h, i == kInitialArcs - 1 ? iHigh : iLow + (i + 1) * h);
  std::vector<std::pair<double, double>> arcs;
  const double minLength = (iHigh - iLow) * 1e-9;
  while (!pending.empty()) {
    const auto [a, b] = pending.back();
    pending.pop_back();
    const double m = 0.5 * (a + b);
    const QORMathVector da = iCurve.EvalFirstDeriv(a), dm = iCurve.EvalFirstDeriv(m),
                        db = iCurve.EvalFirstDeriv(b);
    // Both halves are measured because a tangent may turn and come back: 0.2 one way and 0.2 back
    // sums to 0.4 and splits, though the end tangents agree.
    const bool turns = Turning(da, dm) + Turning(dm, db) > kMaxTurning;
    const bool full = static_cast<int>(arcs.size() + pending.size()) >= kMaxArcs;
    // The speed bounds the extent of a smooth arc: |C(x) − C(a)| <= (b − a) max |C'|.
    const bool negligible = (b - a) * std::max({da.Norm(), dm.Norm(), db.Norm()}) <= iNegligible;
    // The length limit ends the splitting at a corner or cusp, where the turning stays large
    // however short the arc is.
    if (turns && !full && !negligible && b - a > minLength) {
      // The right half goes on the stack first, so the left is handled next and the finished arcs
      // stay sorted along the curve. BuildNode relies on this to group neighbours.
      pending.emplace_back(m, b);
      pending.emplace_back(a, m);
      continue;
    }
    arcs.emplace_back(a, b);
  }
  // Each pass halves every arc: 10 arcs with iRefine 2 become 40.
  for (int r = 0; r < iRefine; ++r) {
    std::vector<std::pair<double, double>> finer;
    for (const auto& [a, b] : arcs)
      finer.emplace_back(a, 0.5 * (a + b)), finer.emplace_back(0.5 * (a + b), b);
    arcs.swap(finer);
  }
  _Arcs.reserve(arcs.size());
  QORMathPoint p;
  QORMathVector d1, d2;
  for (const auto& [a, b] : arcs) {
    Arc arc{a, b, {}};
    double second = 0.0;
    const double step = (b - a) / kSamplesPerArc;
    for (int k = 0; k <= kSamplesPerArc; ++k) {
      iCurve.EvalAt(k == kSamplesPerArc ? b : a + k * step, 2, p, &d1, &d2);
      arc.box.Add(p);
      second = std::max(second, d2.Norm());
    }
    // The margin covers the bulge between neighbouring samples, so it uses their spacing, not the
    // arc length. An arc of length 0.4 has step 0.1; with a second derivative of 10 the margin is
    // 2 · 10 · 0.01 / 8 = 0.025.
    arc.box.Inflate(kSagittaSafety * second * step * step / 8.0);
    _Arcs.push_back(arc);
  }
  // A binary tree over n leaves has 2n − 1 nodes, so this is enough room.
  _Nodes.reserve(2 * _Arcs.size());
  BuildNode(0, static_cast<int>(_Arcs.size()));
}

// Covers the arcs from iFirst up to but excluding iLast, a range that must not be empty or the
// recursion would not end. Five arcs split into 0 to 2 and 2 to 5.
int QORCurveBoxTree::BuildNode(int iFirst, int iLast) {
  const int index = static_cast<int>(_Nodes.size());
  // The slot is taken before the children are built, so a parent precedes them and the root is
  // node 0. The node is filled as a local and stored last, since the recursion grows the vector.
  _Nodes.push_back({});
  Node node;
  node.first = iFirst, node.last = iLast;
  if (iLast - iFirst == 1) {
    node.box = _Arcs[iFirst].box;
  } else {
    const int middle = (iFirst + iLast) / 2;
    node.left = BuildNode(iFirst, middle);
    node.right = BuildNode(middle, iLast);
    node.box = _Nodes[node.left].box;
    node.box.Add(_Nodes[node.right].box);
  }
  _Nodes[index] = node;
  return index;
}

QORSurfaceBoxTree::QORSurfaceBoxTree(const QORSurface& iSurface, const QORSurLimits& iLimits,
                                     int iRefine)
    : _Surface(iSurface), _Limits(iLimits), _MaxDepth(kMaxDepth + iRefine) {
  _Nodes.reserve(1024);
  BuildNode(iLimits.GetBox(), 0);
}

namespace {

struct CellSamples {
  QORGeoBox box;
  double turning = 0.0;
};

// A 3 × 3 sampling of a cell: its box with the margin of the second derivatives, and
// how much its tangents turn.
CellSamples SampleCell(const QORSurface& iSurface, const QORUVBox& iUV) {
  CellSamples out;
  const double hu = 0.5 * iUV.Width(), hv = 0.5 * iUV.Height();
  double second = 0.0;
  QORSurfaceFrame f[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      iSurface.EvalFrame(iUV.uMin + i * hu, iUV.vMin + j * hv, 2, f[i][j]);
      out.box.Add(f[i][j].S);
      // Bounds the second-order change over one half-cell step in u and v together. With hu = hv =
      // 0.5, Suu and Svv of norm 4 and no Suv, it is 2 and the margin is 2 · 2 / 8 = 0.5.
      second = std::max(second, f[i][j].Suu.Norm() * hu * hu + 2.0 * f[i][j].Suv.Norm() * hu * hv +
                                    f[i][j].Svv.Norm() * hv * hv);
    }
  out.box.Inflate(kSagittaSafety * second / 8.0);
  for (int k = 0; k < 3; ++k) {
    out.turning =
        std::max(out.turning, Turning(f[0][k].Su, f[1][k].Su) + Turning(f[1][k].Su, f[2][k].Su));
    out.turning =
        std::max(out.turning, Turning(f[k][0].Sv, f[k][1].Sv) + Turning(f[k][1].Sv, f[k][2].Sv));
    // The cross terms catch twisting: Sv may turn along u, or Su along v, while both stay steady
    // in their own direction.
    out.turning = std::max(out.turning, Turning(f[0][k].Sv, f[2][k].Sv));
    out.turning = std::max(out.turning, Turning(f[k][0].Su, f[k][2].Su));
  }
  return out;
}

}  // namespace

// Fills a node for the cell iUV and returns its index. The samples are taken even at the forced
// depths, but their box is used only in a leaf.
int QORSurfaceBoxTree::BuildNode(const QORUVBox& iUV, int iDepth) {
  const int index = static_cast<int>(_Nodes.size());
  _Nodes.push_back({});
  const CellSamples samples = SampleCell(_Surface, iUV);
  const bool split = iDepth < kMinDepth || (iDepth < _MaxDepth && samples.turning > kMaxTurning);
  Node node;
  node.uv = iUV;
  if (!split) {
    node.box = samples.box;
    ++_Cells;
    _Nodes[index] = node;
    return index;
  }
  const double um = 0.5 * (iUV.uMin + iUV.uMax), vm = 0.5 * (iUV.vMin + iUV.vMax);
  // Neighbouring quarters share the same um and vm, so they meet without a gap. The low bit of the
  // index selects the upper half in u, the next bit the upper half in v.
  const QORUVBox quarters[4] = {{iUV.uMin, um, iUV.vMin, vm},
                                {um, iUV.uMax, iUV.vMin, vm},
                                {iUV.uMin, um, vm, iUV.vMax},
                                {um, iUV.uMax, vm, iUV.vMax}};
  for (int q = 0; q < 4; ++q) {
    // The index is kept in a local because the recursive call may reallocate _Nodes; references
    // into it must not be held across the call.
    const int child = BuildNode(quarters[q], iDepth + 1);
    node.child[q] = child;
    node.box.Add(_Nodes[child].box);
  }
  _Nodes[index] = node;
  return index;
}
