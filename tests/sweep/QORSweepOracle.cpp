#include "QORSweepOracle.h"

#include "QORSweepNearest.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace qorsweep {
namespace {

constexpr int kMaxOrder = 2;
constexpr int kMaxDegree = 25;
// The nearest point of the fill is sought from a grid of this many cells per direction.
constexpr int kFootGrid = 48;
// A descent from each of the kStarts nearest valleys of the grid, of at most kDescentSteps
// steps, each halved at most kHalvings times; it ends when a step moves less than
// kConverged of the box.
constexpr std::size_t kStarts = 4;
constexpr int kDescentSteps = 60;
constexpr int kHalvings = 20;
constexpr double kConverged = 1e-14;
// Nearer to a border than this share of the box, a coordinate that d² pulls out is put on it.
constexpr double kBorderSnap = 1e-6;
// The nearest point is proven to this share of its distance, by at most this many splits
// of the fill's patches.
constexpr double kProofShare = 0.02;
constexpr int kMostSplits = 2000;
// A fill whose poles spread over more than this many times its side, seen at this many
// intervals along it, is blown up.
constexpr double kBlownUp = 1e3;
constexpr int kSideBoxPoints = 8;
// A 2 × 2 Hessian is taken as positive definite when det > kDefinite · h00 · h11.
constexpr double kDefinite = 1e-12;

Vec3 Add(const Vec3& a, const Vec3& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Vec3 Sub(const Vec3& a, const Vec3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3 Mul(double s, const Vec3& a) {
  return {s * a[0], s * a[1], s * a[2]};
}
double Dot(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Norm(const Vec3& a) {
  return std::sqrt(Dot(a, a));
}
bool IsFinite(const Vec3& a) {
  return std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]);
}

// The span of t: the index k with knots[k] <= t < knots[k + 1], the last non-empty one
// at the end of the range.
int FindSpan(const std::vector<double>& iKnots, int iDegree, double t) {
  const int n = static_cast<int>(iKnots.size()) - iDegree - 1;  // vertices
  if (t >= iKnots[n]) {
    int k = n - 1;
    while (k > iDegree && iKnots[k] >= iKnots[n]) --k;
    return k;
  }
  const auto it = std::upper_bound(iKnots.begin() + iDegree, iKnots.begin() + n + 1, t);
  return static_cast<int>(it - iKnots.begin()) - 1;
}

// The p + 1 basis functions that do not vanish on the span, and their first two
// derivatives: the triangle N(j, q) of degree q, then N' and N'' from
//   N'(i, q) = q [ N(i, q−1) / (t(i+q) − t(i)) − N(i+1, q−1) / (t(i+q+1) − t(i+1)) ].
struct Basis {
  std::array<std::array<double, kMaxDegree + 1>, kMaxOrder + 1> d{};
};

Basis BasisAt(const std::vector<double>& iKnots, int p, int iSpan, double t) {
  // tri[q][j]: the function of degree q non-zero on the span, numbered j = 0..q from
  // vertex iSpan − q.
  std::array<std::array<double, kMaxDegree + 1>, kMaxDegree + 1> tri{};
  tri[0][0] = 1.0;
  for (int q = 1; q <= p; ++q)
    for (int j = 0; j <= q; ++j) {
      const int i = iSpan - q + j;  // global index of the function
      double value = 0.0;
      if (j > 0) {  // N(i, q−1) exists on the span
        const double den = iKnots[i + q] - iKnots[i];
        if (den > 0.0) value += (t - iKnots[i]) / den * tri[q - 1][j - 1];
      }
      if (j < q) {  // N(i+1, q−1)
        const double den = iKnots[i + q + 1] - iKnots[i + 1];
        if (den > 0.0) value += (iKnots[i + q + 1] - t) / den * tri[q - 1][j];
      }
      tri[q][j] = value;
    }
  // Derivatives of the functions of degree q, numbered as tri[q], of order r.
  auto derivative = [&](auto&& self, int q, int j, int r) -> double {
    if (r == 0) return tri[q][j];
    if (q == 0) return 0.0;
    const int i = iSpan - q + j;
    double value = 0.0;
    if (j > 0) {
      const double den = iKnots[i + q] - iKnots[i];
      if (den > 0.0) value += self(self, q - 1, j - 1, r - 1) / den;
    }
    if (j < q) {
      const double den = iKnots[i + q + 1] - iKnots[i + 1];
      if (den > 0.0) value -= self(self, q - 1, j, r - 1) / den;
    }
    return q * value;
  };
  Basis b;
  for (int r = 0; r <= kMaxOrder; ++r)
    for (int j = 0; j <= p; ++j) b.d[r][j] = derivative(derivative, p, j, r);
  return b;
}

}  // namespace

Frame NurbsData::Eval(double u, double v) const {
  u = std::clamp(u, uMin, uMax);
  v = std::clamp(v, vMin, vMax);
  const int spanU = FindSpan(knotsU, degreeU, u), spanV = FindSpan(knotsV, degreeV, v);
  const Basis bu = BasisAt(knotsU, degreeU, spanU, u), bv = BasisAt(knotsV, degreeV, spanV, v);
  const int nV = CountV();
  // Homogeneous sums A(ru, rv) = Σ Ni^(ru) Nj^(rv) w P and W(ru, rv) likewise.
  std::array<std::array<Vec3, 3>, 3> a{};
  std::array<std::array<double, 3>, 3> w{};
  for (int i = 0; i <= degreeU; ++i)
    for (int j = 0; j <= degreeV; ++j) {
      const int index = (spanU - degreeU + i) * nV + (spanV - degreeV + j);
      const double weight = weights.empty() ? 1.0 : weights[index];
      const Vec3 wp = Mul(weight, poles[index]);
      for (int ru = 0; ru <= kMaxOrder; ++ru)
        for (int rv = 0; rv + ru <= kMaxOrder; ++rv) {
          const double n = bu.d[ru][i] * bv.d[rv][j];
          a[ru][rv] = Add(a[ru][rv], Mul(n, wp));
          w[ru][rv] += n * weight;
        }
    }
  // The quotient rule for S = A / W.
  Frame f;
  const double w0 = w[0][0];
  f.s = Mul(1.0 / w0, a[0][0]);
  f.su = Mul(1.0 / w0, Sub(a[1][0], Mul(w[1][0], f.s)));
  f.sv = Mul(1.0 / w0, Sub(a[0][1], Mul(w[0][1], f.s)));
  f.suu = Mul(1.0 / w0, Sub(Sub(a[2][0], Mul(2.0 * w[1][0], f.su)), Mul(w[2][0], f.s)));
  f.svv = Mul(1.0 / w0, Sub(Sub(a[0][2], Mul(2.0 * w[0][1], f.sv)), Mul(w[0][2], f.s)));
  f.suv = Mul(1.0 / w0,
              Sub(Sub(Sub(a[1][1], Mul(w[1][0], f.sv)), Mul(w[0][1], f.su)), Mul(w[1][1], f.s)));
  return f;
}

bool UnitNormal(const Frame& iFrame, Vec3& oNormal) {
  const Vec3 n = Cross(iFrame.su, iFrame.sv);
  const double length = Norm(n);
  if (!(length > 0.0) || !std::isfinite(length)) return false;
  oNormal = Mul(1.0 / length, n);
  return true;
}

namespace {

// II(d) / I(d) for the tangent direction nearest to iDirection, on iNormal's side.
double NormalCurvature(const Frame& f, const Vec3& iDirection, const Vec3& iNormal) {
  const double e = Dot(f.su, f.su), g12 = Dot(f.su, f.sv), g = Dot(f.sv, f.sv);
  const double det = e * g - g12 * g12;
  const double pu = Dot(iDirection, f.su), pv = Dot(iDirection, f.sv);
  const double a = (g * pu - g12 * pv) / det, b = (e * pv - g12 * pu) / det;
  Vec3 n{};
  if (!UnitNormal(f, n)) return std::numeric_limits<double>::quiet_NaN();
  if (Dot(n, iNormal) < 0.0) n = Mul(-1.0, n);
  const double second = a * a * Dot(f.suu, n) + 2.0 * a * b * Dot(f.suv, n) + b * b * Dot(f.svv, n);
  const double first = a * a * e + 2.0 * a * b * g12 + b * b * g;
  return second / first;
}

// The mean curvature, up to its sign, and the Gaussian curvature.
std::array<double, 2> MeanAndGaussian(const Frame& f) {
  Vec3 n{};
  if (!UnitNormal(f, n)) return {std::numeric_limits<double>::quiet_NaN(), 0.0};
  const double e = Dot(f.su, f.su), g12 = Dot(f.su, f.sv), g = Dot(f.sv, f.sv);
  const double l = Dot(f.suu, n), m = Dot(f.suv, n), k = Dot(f.svv, n);
  const double det = e * g - g12 * g12;
  return {std::fabs((l * g - 2.0 * m * g12 + k * e) / (2.0 * det)), (l * k - m * m) / det};
}

// A grid of the fill's points, searched for the starts of each foot.
struct FootGrid {
  std::vector<Vec3> points;
  std::vector<std::array<double, 2>> params;
  // On a fill blown up far beyond its sides, where the nearest point is also sought by
  // subdivision of the fill's patches, made at the first such side.
  bool blownUp = false;
  std::vector<BezierPatch> patches;
  // The foot of the sample before along the side: the nearest point moves with the
  // sample, and a fill whose near part the grid misses is found there again.
  std::optional<std::array<double, 2>> last;
};

FootGrid MakeGrid(const NurbsData& iFill) {
  FootGrid grid;
  for (int i = 0; i <= kFootGrid; ++i)
    for (int j = 0; j <= kFootGrid; ++j) {
      const double u = iFill.uMin + (iFill.uMax - iFill.uMin) * i / kFootGrid;
      const double v = iFill.vMin + (iFill.vMax - iFill.vMin) * j / kFootGrid;
      grid.points.push_back(iFill.Eval(u, v).s);
      grid.params.push_back({u, v});
    }
  return grid;
}

// A candidate foot: its parameters, its frame and its distance to the point.
struct FootPoint {
  double u = 0.0, v = 0.0;
  Frame f;
  double distance = std::numeric_limits<double>::max();
};

// How a step of the descent is taken: Newton on the gradient g = (r·Su, r·Sv) where its
// Hessian H = JᵀJ + (r·Suu, r·Suv, r·Svv) is positive definite; otherwise Gauss-Newton
// with JᵀJ alone, which always descends: far from the foot or on a strongly bent or
// distorted fill, r·S'' makes H indefinite and the Newton step climbs. Where Su and Sv
// are nearly parallel (a fill blown up into a ribbon) JᵀJ is nearly singular too, and the
// step is damped: JᵀJ + μ diag(JᵀJ), definite for every μ > 0, which turns from the
// Gauss-Newton step towards the steepest descent as μ grows.
struct StepKind {
  bool newton = false;
  double damping = 0.0;  // μ
};
constexpr StepKind kStepKinds[] = {{true, 0.0},   {false, 0.0}, {false, 1e-6},
                                   {false, 1e-3}, {false, 1.0}, {false, 1e3}};

// The step that lowers d² = |S − P|² from (u, v), the coordinates held on a border they
// would leave (iFixed) left out.
std::optional<std::array<double, 2>> DescentStep(const Frame& f, const Vec3& r,
                                                 const std::array<bool, 2>& iFixed,
                                                 const StepKind& iKind) {
  const double g[2] = {Dot(r, f.su), Dot(r, f.sv)};
  double h[2][2] = {{Dot(f.su, f.su), Dot(f.su, f.sv)}, {Dot(f.su, f.sv), Dot(f.sv, f.sv)}};
  if (iKind.newton) {
    h[0][0] += Dot(r, f.suu), h[0][1] += Dot(r, f.suv), h[1][0] += Dot(r, f.suv);
    h[1][1] += Dot(r, f.svv);
  }
  h[0][0] *= 1.0 + iKind.damping, h[1][1] *= 1.0 + iKind.damping;
  if (iFixed[0] && iFixed[1]) return std::nullopt;
  if (iFixed[0] || iFixed[1]) {
    const int k = iFixed[0] ? 1 : 0;
    if (!(h[k][k] > 0.0)) return std::nullopt;
    std::array<double, 2> step{0.0, 0.0};
    step[k] = -g[k] / h[k][k];
    return step;
  }
  const double det = h[0][0] * h[1][1] - h[0][1] * h[1][0];
  // Positive definite: both pivots positive.
  if (!(h[0][0] > 0.0) || !(det > kDefinite * h[0][0] * h[1][1])) return std::nullopt;
  return std::array<double, 2>{-(h[1][1] * g[0] - h[0][1] * g[1]) / det,
                               -(h[0][0] * g[1] - h[1][0] * g[0]) / det};
}

// The coordinates that sit on a border of the box and whose gradient points out of it:
// d² falls only by leaving the fill there.
std::array<bool, 2> HeldOnBorder(const NurbsData& iFill, const FootPoint& iAt, const Vec3& r) {
  const double gu = Dot(r, iAt.f.su), gv = Dot(r, iAt.f.sv);
  return {(iAt.u <= iFill.uMin && gu > 0.0) || (iAt.u >= iFill.uMax && gu < 0.0),
          (iAt.v <= iFill.vMin && gv > 0.0) || (iAt.v >= iFill.vMax && gv < 0.0)};
}

// A coordinate a hair from a border that d² pulls it across is put on that border: steps
// clamped then halved approach a border only geometrically and would stall before it, so
// the foot never slides along the edge.
FootPoint OntoBorder(const NurbsData& iFill, const Vec3& p, const FootPoint& iAt) {
  const Vec3 r = Sub(iAt.f.s, p);
  const double gu = Dot(r, iAt.f.su), gv = Dot(r, iAt.f.sv);
  const double nearU = kBorderSnap * (iFill.uMax - iFill.uMin);
  const double nearV = kBorderSnap * (iFill.vMax - iFill.vMin);
  FootPoint trial = iAt;
  if (gu > 0.0 && iAt.u - iFill.uMin < nearU) trial.u = iFill.uMin;
  if (gu < 0.0 && iFill.uMax - iAt.u < nearU) trial.u = iFill.uMax;
  if (gv > 0.0 && iAt.v - iFill.vMin < nearV) trial.v = iFill.vMin;
  if (gv < 0.0 && iFill.vMax - iAt.v < nearV) trial.v = iFill.vMax;
  if (trial.u == iAt.u && trial.v == iAt.v) return iAt;
  trial.f = iFill.Eval(trial.u, trial.v);
  trial.distance = Norm(Sub(trial.f.s, p));
  return trial.distance <= iAt.distance ? trial : iAt;
}

// Descends from iStart to a local minimum of the distance in the box: Newton, Gauss-Newton
// or damped steps, halved until they bring the point nearer, projected on the borders.
FootPoint Descend(const NurbsData& iFill, const Vec3& p, FootPoint at) {
  const double spanU = iFill.uMax - iFill.uMin, spanV = iFill.vMax - iFill.vMin;
  for (int step = 0; step < kDescentSteps; ++step) {
    at = OntoBorder(iFill, p, at);
    const Vec3 r = Sub(at.f.s, p);
    const std::array<bool, 2> fixed = HeldOnBorder(iFill, at, r);
    bool nearer = false;
    for (const StepKind& kind : kStepKinds) {
      const std::optional<std::array<double, 2>> step = DescentStep(at.f, r, fixed, kind);
      if (!step) continue;
      std::array<double, 2> d = *step;
      const auto size = [&] { return std::fabs(d[0]) / spanU + std::fabs(d[1]) / spanV; };
      // A Newton step this small at a definite Hessian: the minimum is reached.
      if (kind.newton && size() < kConverged) return at;
      for (int halving = 0; halving < kHalvings && !nearer && size() >= kConverged;
           ++halving, d[0] *= 0.5, d[1] *= 0.5) {
        FootPoint trial;
        trial.u = std::clamp(at.u + d[0], iFill.uMin, iFill.uMax);
        trial.v = std::clamp(at.v + d[1], iFill.vMin, iFill.vMax);
        trial.f = iFill.Eval(trial.u, trial.v);
        trial.distance = Norm(Sub(trial.f.s, p));
        if (trial.distance < at.distance) at = trial, nearer = true;
      }
      if (nearer) break;
    }
    if (!nearer) break;
  }
  return at;
}

// The starts: the grid nodes nearer to P than their eight neighbours (every valley of the
// distance that the grid sees), the nearest first.
std::vector<std::size_t> Starts(const FootGrid& iGrid, const Vec3& p) {
  const int n = kFootGrid + 1;
  std::vector<double> dd(iGrid.points.size());
  for (std::size_t k = 0; k < dd.size(); ++k) {
    const Vec3 d = Sub(iGrid.points[k], p);
    dd[k] = Dot(d, d);
  }
  std::vector<std::size_t> starts;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const std::size_t k =
          static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j);
      bool lowest = true;
      for (int di = -1; di <= 1 && lowest; ++di)
        for (int dj = -1; dj <= 1 && lowest; ++dj) {
          const int a = i + di, b = j + dj;
          if ((di || dj) && a >= 0 && a < n && b >= 0 && b < n)
            lowest = dd[k] <= dd[static_cast<std::size_t>(a) * static_cast<std::size_t>(n) +
                                 static_cast<std::size_t>(b)];
        }
      if (lowest) starts.push_back(k);
    }
  std::sort(starts.begin(), starts.end(),
            [&](std::size_t a, std::size_t b) { return dd[a] < dd[b]; });
  if (starts.size() > kStarts) starts.resize(kStarts);
  return starts;
}

// The nearest point of the fill to P: a descent from each valley of the grid, from the
// foot of the sample before (a fill of many spans that folds can hide the sheet nearest
// the side from every node of the grid; the foot a 200th of the side away lies on it) and
// from iSeed when given, the nearest of their ends. A fill bent or stretched within a cell
// of the grid (a sliver's tip) has valleys the grid puts in the wrong order; each is
// followed to its own minimum. Then the subdivision of the fill's patches proves that no
// point is nearer, or finds one that is (a fill blown up into a ribbon passes near its
// sides along strips narrower than the grid's cells), from which the descent starts again.
Frame Foot(const NurbsData& iFill, FootGrid& ioGrid, const Vec3& p,
           const std::array<double, 2>* iSeed) {
  FootPoint best;
  const auto descend = [&](double u, double v) {
    FootPoint start;
    start.u = u, start.v = v;
    start.f = iFill.Eval(u, v);
    start.distance = Norm(Sub(start.f.s, p));
    const FootPoint end = Descend(iFill, p, start);
    if (end.distance < best.distance) best = end;
  };
  for (std::size_t k : Starts(ioGrid, p)) descend(ioGrid.params[k][0], ioGrid.params[k][1]);
  if (ioGrid.last) descend((*ioGrid.last)[0], (*ioGrid.last)[1]);
  if (iSeed)
    descend(std::clamp((*iSeed)[0], iFill.uMin, iFill.uMax),
            std::clamp((*iSeed)[1], iFill.vMin, iFill.vMax));
  if (ioGrid.blownUp && !ioGrid.patches.empty()) {
    NearestPoint start;
    start.u = best.u, start.v = best.v, start.distance = best.distance;
    const NearestPoint found =
        NearestBySubdivision(ioGrid.patches, p, start, kProofShare, kMostSplits);
    if (found.distance < best.distance) descend(found.u, found.v);
  }
  ioGrid.last = {best.u, best.v};
  return best.f;
}

}  // namespace

namespace {

// The gaps at the point of iSide at share r of the way from a to b. The normal curvature
// is taken across the side, tangent to the neighbour, on both surfaces: absolute, in the
// inverse of the model's length.
// iSeed, when given, one more start of the foot's search.
Gaps SampleAt(const NurbsData& iFill, FootGrid& ioGrid, const NurbsData& iNeighbour,
              const Side& iSide, double r, const std::array<double, 2>* iSeed = nullptr) {
  Gaps gaps;
  ioGrid.blownUp = BlownUp(iFill, iNeighbour, iSide);
  if (ioGrid.blownUp && ioGrid.patches.empty()) ioGrid.patches = BezierPatches(iFill);
  const std::array<double, 2> along = {iSide.b[0] - iSide.a[0], iSide.b[1] - iSide.a[1]};
  const Frame target = iNeighbour.Eval(iSide.a[0] + r * along[0], iSide.a[1] + r * along[1]);
  const Frame fill = Foot(iFill, ioGrid, target.s, iSeed);
  gaps.distance = Norm(Sub(fill.s, target.s));
  Vec3 nTarget{}, nFill{};
  if (!UnitNormal(target, nTarget)) return gaps;
  if (!UnitNormal(fill, nFill)) {
    gaps.angleDegrees = 90.0;  // a fill without a normal there is not tangent
    return gaps;
  }
  double angle = std::acos(std::clamp(Dot(nTarget, nFill), -1.0, 1.0)) * 180.0 / M_PI;
  if (angle > 90.0) angle = 180.0 - angle;
  gaps.angleDegrees = angle;
  const Vec3 tangent = Add(Mul(along[0], target.su), Mul(along[1], target.sv));
  const Vec3 across = Cross(nTarget, tangent);
  const double gap =
      std::fabs(NormalCurvature(fill, across, nTarget) - NormalCurvature(target, across, nTarget));
  if (std::isfinite(gap)) gaps.curvature = gap;
  const std::array<double, 2> hk = MeanAndGaussian(fill), hkTarget = MeanAndGaussian(target);
  const double mg =
      std::max(std::sqrt(std::fabs(hk[1] - hkTarget[1])), std::fabs(hk[0] - hkTarget[0]));
  if (std::isfinite(mg)) gaps.meanGaussian = mg;
  return gaps;
}

// The gaps at the samples of iSide whose share lies in [iFrom, iTo], raised into ioGaps.
// Every sample is read, from the side's start, so that each one's search starts from the
// foot of the one before whatever the share kept.
void SampleInto(const NurbsData& iFill, FootGrid& ioGrid, const NurbsData& iNeighbour,
                const Side& iSide, int iSamples, double iFrom, double iTo, Placement iPlacement,
                Gaps& ioGaps) {
  ioGrid.last.reset();
  for (int k = 0; k < iSamples; ++k) {
    const double r = SampleShare(k, iSamples, iPlacement);
    const Gaps at = SampleAt(iFill, ioGrid, iNeighbour, iSide, r);
    if (r < iFrom || r > iTo) continue;
    ioGaps.distance = std::max(ioGaps.distance, at.distance);
    ioGaps.angleDegrees = std::max(ioGaps.angleDegrees, at.angleDegrees);
    ioGaps.curvature = std::max(ioGaps.curvature, at.curvature);
    ioGaps.meanGaussian = std::max(ioGaps.meanGaussian, at.meanGaussian);
  }
}

bool GridIsFinite(const FootGrid& iGrid) {
  bool finite = true;
  for (const Vec3& q : iGrid.points) finite = finite && IsFinite(q);
  return finite;
}

void CloseGaps(Gaps& ioGaps) {
  ioGaps.finite = std::isfinite(ioGaps.distance) && std::isfinite(ioGaps.angleDegrees);
}

}  // namespace

double SampleShare(int k, int iSamples, Placement iPlacement) {
  if (iPlacement == Placement::kWithEnds && iSamples > 1)
    return static_cast<double>(k) / (iSamples - 1);
  return (k + 0.5) / iSamples;
}

bool BlownUp(const NurbsData& iFill, const NurbsData& iNeighbour, const Side& iSide) {
  const auto diagonal = [](const std::vector<Vec3>& iPoints) {
    Vec3 lo = iPoints.front(), hi = iPoints.front();
    for (const Vec3& q : iPoints)
      for (std::size_t k = 0; k < 3; ++k)
        lo[k] = std::min(lo[k], q[k]), hi[k] = std::max(hi[k], q[k]);
    return Norm(Sub(hi, lo));
  };
  std::vector<Vec3> side;
  for (int k = 0; k <= kSideBoxPoints; ++k) {
    const double r = static_cast<double>(k) / kSideBoxPoints;
    side.push_back(iNeighbour
                       .Eval(iSide.a[0] + r * (iSide.b[0] - iSide.a[0]),
                             iSide.a[1] + r * (iSide.b[1] - iSide.a[1]))
                       .s);
  }
  return diagonal(iFill.poles) > kBlownUp * diagonal(side);
}

Gaps SampleBoundary(const NurbsData& iFill, const NurbsData& iNeighbour,
                    const std::vector<Side>& iSides, int iSamples) {
  Gaps gaps;
  FootGrid grid = MakeGrid(iFill);
  gaps.finite = GridIsFinite(grid);
  if (!gaps.finite) return gaps;
  for (const Side& side : iSides)
    SampleInto(iFill, grid, iNeighbour, side, iSamples, 0.0, 1.0, Placement::kMidpoints, gaps);
  CloseGaps(gaps);
  return gaps;
}

Gaps SampleSide(const NurbsData& iFill, const NurbsData& iNeighbour, const Side& iSide,
                int iSamples, double iFrom, double iTo, Placement iPlacement) {
  Gaps gaps;
  FootGrid grid = MakeGrid(iFill);
  gaps.finite = GridIsFinite(grid);
  if (!gaps.finite) return gaps;
  SampleInto(iFill, grid, iNeighbour, iSide, iSamples, iFrom, iTo, iPlacement, gaps);
  CloseGaps(gaps);
  return gaps;
}

Gaps SampleSideAt(const NurbsData& iFill, const NurbsData& iNeighbour, const Side& iSide,
                  double r) {
  FootGrid grid = MakeGrid(iFill);
  return GridIsFinite(grid) ? SampleAt(iFill, grid, iNeighbour, iSide, r) : Gaps();
}

std::vector<Gaps> SampleSideEach(const NurbsData& iFill, const NurbsData& iNeighbour,
                                 const Side& iSide, int iSamples, Placement iPlacement,
                                 const std::vector<std::array<double, 2>>* iSeeds) {
  FootGrid grid = MakeGrid(iFill);
  std::vector<Gaps> each;
  if (!GridIsFinite(grid)) return each;
  if (iSeeds && static_cast<int>(iSeeds->size()) != iSamples) iSeeds = nullptr;
  grid.last.reset();
  for (int k = 0; k < iSamples; ++k)
    each.push_back(SampleAt(iFill, grid, iNeighbour, iSide, SampleShare(k, iSamples, iPlacement),
                            iSeeds ? &(*iSeeds)[static_cast<std::size_t>(k)] : nullptr));
  return each;
}

}  // namespace qorsweep
