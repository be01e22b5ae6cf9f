#include "QORSweepNearest.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

namespace qorsweep {
namespace {

using Homogeneous = std::array<double, 4>;

Homogeneous Lerp(const Homogeneous& a, const Homogeneous& b, double t) {
  return {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2]),
          a[3] + t * (b[3] - a[3])};
}

// A B-spline curve of degree p in homogeneous form, its flat knots and poles: knot t
// inserted once (Boehm): with U[k] <= t < U[k + 1], the poles k − p + 1 .. k become
// α P(i) + (1 − α) P(i − 1), α = (t − U[i]) / (U[i + p] − U[i]).
void InsertKnot(int p, std::vector<double>& ioKnots, std::vector<Homogeneous>& ioPoles, double t) {
  const int n = static_cast<int>(ioPoles.size());
  int k =
      static_cast<int>(std::upper_bound(ioKnots.begin(), ioKnots.end(), t) - ioKnots.begin()) - 1;
  k = std::clamp(k, p, n - 1);
  std::vector<Homogeneous> poles(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const auto at = [&](int j) { return ioPoles[static_cast<std::size_t>(j)]; };
    if (i <= k - p) {
      poles[static_cast<std::size_t>(i)] = at(i);
    } else if (i <= k) {
      const double den =
          ioKnots[static_cast<std::size_t>(i + p)] - ioKnots[static_cast<std::size_t>(i)];
      const double alpha = den > 0.0 ? (t - ioKnots[static_cast<std::size_t>(i)]) / den : 0.0;
      poles[static_cast<std::size_t>(i)] = Lerp(at(i - 1), at(i), alpha);
    } else {
      poles[static_cast<std::size_t>(i)] = at(i - 1);
    }
  }
  ioKnots.insert(ioKnots.begin() + k + 1, t);
  ioPoles = std::move(poles);
}

// The breaks of one direction: its distinct knots inside the limits and the limits.
std::vector<double> Breaks(const std::vector<double>& iKnots, double lo, double hi) {
  std::vector<double> breaks{lo};
  for (double t : iKnots)
    if (t > lo && t < hi && t != breaks.back()) breaks.push_back(t);
  breaks.push_back(hi);
  return breaks;
}

// Each break raised to multiplicity p in one direction of the net: after it, the poles of
// every span between two breaks are the Bézier poles of that span. ioLines holds the
// lines of poles of the direction, which share ioKnots.
void RaiseBreaks(int p, std::vector<double>& ioKnots,
                 std::vector<std::vector<Homogeneous>>& ioLines,
                 const std::vector<double>& iBreaks) {
  for (double t : iBreaks) {
    const int have = static_cast<int>(std::count(ioKnots.begin(), ioKnots.end(), t));
    for (int r = have; r < p; ++r) {
      std::vector<double> knots;
      for (std::vector<Homogeneous>& line : ioLines) {
        knots = ioKnots;
        InsertKnot(p, knots, line, t);
      }
      ioKnots = knots;
    }
  }
}

// The index of the first pole of the span [a, b) of a direction whose breaks all have
// multiplicity p: the last knot at or before a, less p.
int FirstPoleOfSpan(const std::vector<double>& iKnots, int p, double a) {
  const int k =
      static_cast<int>(std::upper_bound(iKnots.begin(), iKnots.end(), a) - iKnots.begin()) - 1;
  return k - p;
}

// The distance from iTarget to the box of the patch's poles, in space: no point of the
// patch is nearer, its weights being positive.
double BoxDistance(const BezierPatch& iPatch, const Vec3& iTarget) {
  Vec3 lo{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
          std::numeric_limits<double>::max()};
  Vec3 hi{-lo[0], -lo[1], -lo[2]};
  for (const Homogeneous& q : iPatch.poles)
    for (int k = 0; k < 3; ++k) {
      const double x = q[static_cast<std::size_t>(k)] / q[3];
      lo[static_cast<std::size_t>(k)] = std::min(lo[static_cast<std::size_t>(k)], x);
      hi[static_cast<std::size_t>(k)] = std::max(hi[static_cast<std::size_t>(k)], x);
    }
  double d2 = 0.0;
  for (std::size_t k = 0; k < 3; ++k) {
    const double gap = std::max({lo[k] - iTarget[k], 0.0, iTarget[k] - hi[k]});
    d2 += gap * gap;
  }
  return std::sqrt(d2);
}

// The patch's pole (i, j) as a point.
Vec3 PointOf(const BezierPatch& iPatch, int i, int j) {
  const Homogeneous& q = iPatch.poles[static_cast<std::size_t>(i * (iPatch.degreeV + 1) + j)];
  return {q[0] / q[3], q[1] / q[3], q[2] / q[3]};
}

double Distance(const Vec3& a, const Vec3& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// The two halves of a patch at the middle of u (iAlongU) or of v, by de Casteljau on each
// line of poles of that direction.
std::array<BezierPatch, 2> Split(const BezierPatch& iPatch, bool iAlongU) {
  std::array<BezierPatch, 2> halves{iPatch, iPatch};
  const int p = iAlongU ? iPatch.degreeU : iPatch.degreeV;
  const int lines = iAlongU ? iPatch.degreeV + 1 : iPatch.degreeU + 1;
  const auto index = [&](int line, int k) {
    return static_cast<std::size_t>(iAlongU ? k * (iPatch.degreeV + 1) + line
                                            : line * (iPatch.degreeV + 1) + k);
  };
  // The triangle of de Casteljau at the middle: the first point of each of its levels
  // makes the first half, the last point of each the second, from the last level down.
  std::vector<Homogeneous> level(static_cast<std::size_t>(p) + 1);
  for (int line = 0; line < lines; ++line) {
    for (int k = 0; k <= p; ++k) level[static_cast<std::size_t>(k)] = iPatch.poles[index(line, k)];
    for (int r = 0; r <= p; ++r) {
      halves[0].poles[index(line, r)] = level[0];
      halves[1].poles[index(line, p - r)] = level[static_cast<std::size_t>(p - r)];
      for (int k = 0; k + r < p; ++k)
        level[static_cast<std::size_t>(k)] =
            Lerp(level[static_cast<std::size_t>(k)], level[static_cast<std::size_t>(k) + 1], 0.5);
    }
  }
  if (iAlongU) {
    const double m = 0.5 * (iPatch.u0 + iPatch.u1);
    halves[0].u1 = m, halves[1].u0 = m;
  } else {
    const double m = 0.5 * (iPatch.v0 + iPatch.v1);
    halves[0].v1 = m, halves[1].v0 = m;
  }
  return halves;
}

// Split along the direction whose lines of poles are the longer in space.
bool SplitsAlongU(const BezierPatch& iPatch) {
  double along[2] = {0.0, 0.0};
  for (int j = 0; j <= iPatch.degreeV; ++j)
    along[0] += Distance(PointOf(iPatch, 0, j), PointOf(iPatch, iPatch.degreeU, j));
  for (int i = 0; i <= iPatch.degreeU; ++i)
    along[1] += Distance(PointOf(iPatch, i, 0), PointOf(iPatch, i, iPatch.degreeV));
  return along[0] >= along[1];
}

}  // namespace

std::vector<BezierPatch> BezierPatches(const NurbsData& iSurface) {
  const int p = iSurface.degreeU, q = iSurface.degreeV;
  const int nU = iSurface.CountU(), nV = iSurface.CountV();
  for (double w : iSurface.weights)
    if (!(w > 0.0)) return {};
  // Columns (the lines along u) first, one per j.
  std::vector<std::vector<Homogeneous>> columns(static_cast<std::size_t>(nV));
  for (int j = 0; j < nV; ++j)
    for (int i = 0; i < nU; ++i) {
      const std::size_t k = static_cast<std::size_t>(i * nV + j);
      const double w = iSurface.weights.empty() ? 1.0 : iSurface.weights[k];
      const Vec3& x = iSurface.poles[k];
      columns[static_cast<std::size_t>(j)].push_back({w * x[0], w * x[1], w * x[2], w});
    }
  std::vector<double> knotsU = iSurface.knotsU, knotsV = iSurface.knotsV;
  // The limits, within the range where the basis sums to one.
  const auto within = [](const std::vector<double>& k, int d, double lo, double hi) {
    const double a = k[static_cast<std::size_t>(d)],
                 b = k[k.size() - 1 - static_cast<std::size_t>(d)];
    return Breaks(k, std::clamp(lo, a, b), std::clamp(hi, a, b));
  };
  const std::vector<double> breaksU = within(knotsU, p, iSurface.uMin, iSurface.uMax);
  const std::vector<double> breaksV = within(knotsV, q, iSurface.vMin, iSurface.vMax);
  RaiseBreaks(p, knotsU, columns, breaksU);
  const int mU = static_cast<int>(columns.front().size());
  std::vector<std::vector<Homogeneous>> rows(static_cast<std::size_t>(mU));
  for (int i = 0; i < mU; ++i)
    for (int j = 0; j < nV; ++j)
      rows[static_cast<std::size_t>(i)].push_back(
          columns[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)]);
  RaiseBreaks(q, knotsV, rows, breaksV);
  std::vector<BezierPatch> patches;
  for (std::size_t a = 0; a + 1 < breaksU.size(); ++a)
    for (std::size_t b = 0; b + 1 < breaksV.size(); ++b) {
      BezierPatch patch;
      patch.degreeU = p, patch.degreeV = q;
      patch.u0 = breaksU[a], patch.u1 = breaksU[a + 1];
      patch.v0 = breaksV[b], patch.v1 = breaksV[b + 1];
      const int i0 = FirstPoleOfSpan(knotsU, p, patch.u0);
      const int j0 = FirstPoleOfSpan(knotsV, q, patch.v0);
      for (int i = 0; i <= p; ++i)
        for (int j = 0; j <= q; ++j)
          patch.poles.push_back(
              rows[static_cast<std::size_t>(i0 + i)][static_cast<std::size_t>(j0 + j)]);
      patches.push_back(std::move(patch));
    }
  return patches;
}

NearestPoint NearestBySubdivision(const std::vector<BezierPatch>& iPatches, const Vec3& iTarget,
                                  const NearestPoint& iStart, double iShare, int iMostPatches) {
  NearestPoint best = iStart;
  // A patch's corners are points of the surface.
  const auto corners = [&](const BezierPatch& patch) {
    for (int i : {0, patch.degreeU})
      for (int j : {0, patch.degreeV}) {
        const double d = Distance(PointOf(patch, i, j), iTarget);
        if (d < best.distance) {
          best.distance = d;
          best.u = i == 0 ? patch.u0 : patch.u1;
          best.v = j == 0 ? patch.v0 : patch.v1;
        }
      }
  };
  // The open patches, a heap on their box distances, nearest first.
  struct Open {
    double bound;
    BezierPatch patch;
  };
  std::vector<Open> open;
  const auto farther = [](const Open& a, const Open& b) { return a.bound > b.bound; };
  const auto push = [&](BezierPatch patch) {
    corners(patch);
    const double bound = BoxDistance(patch, iTarget);
    if (!(bound < (1.0 - iShare) * best.distance)) return;
    open.push_back({bound, std::move(patch)});
    std::push_heap(open.begin(), open.end(), farther);
  };
  for (const BezierPatch& patch : iPatches) push(patch);
  int splits = 0;
  while (!open.empty()) {
    // Every patch left is farther than the nearest point less its share.
    if (open.front().bound >= (1.0 - iShare) * best.distance) break;
    if (splits == iMostPatches) return best;
    std::pop_heap(open.begin(), open.end(), farther);
    const BezierPatch patch = std::move(open.back().patch);
    open.pop_back();
    // A patch no wider than rounding is not split: its corners were read.
    const bool alongU = SplitsAlongU(patch);
    const double m = alongU ? 0.5 * (patch.u0 + patch.u1) : 0.5 * (patch.v0 + patch.v1);
    if (alongU ? !(m > patch.u0 && m < patch.u1) : !(m > patch.v0 && m < patch.v1)) continue;
    ++splits;
    for (BezierPatch& half : Split(patch, alongU)) push(std::move(half));
  }
  best.proven = true;
  return best;
}

}  // namespace qorsweep
