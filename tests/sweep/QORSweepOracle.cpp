#include "QORSweepOracle.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qorsweep {
namespace {

constexpr int kMaxOrder = 2;
constexpr int kMaxDegree = 25;
// The nearest point of the fill is sought from a grid of this many cells per direction.
constexpr int kFootGrid = 48;
constexpr int kNewtonSteps = 30;
constexpr int kHalvings = 20;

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

// A grid of the fill's points, searched for the start of each foot.
struct FootGrid {
  std::vector<Vec3> points;
  std::vector<std::array<double, 2>> params;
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

Frame Foot(const NurbsData& iFill, const FootGrid& iGrid, const Vec3& p) {
  std::size_t best = 0;
  double bestDistance = std::numeric_limits<double>::max();
  for (std::size_t k = 0; k < iGrid.points.size(); ++k) {
    const Vec3 d = Sub(iGrid.points[k], p);
    const double dd = Dot(d, d);
    if (dd < bestDistance) bestDistance = dd, best = k;
  }
  // Newton steps, halved while they do not bring the point nearer: the foot is never
  // farther than the best sample of the grid.
  double u = iGrid.params[best][0], v = iGrid.params[best][1];
  Frame f = iFill.Eval(u, v);
  double distance = Norm(Sub(f.s, p));
  for (int step = 0; step < kNewtonSteps; ++step) {
    const Vec3 r = Sub(f.s, p);
    const double fu = Dot(r, f.su), fv = Dot(r, f.sv);
    const double a = Dot(f.su, f.su) + Dot(r, f.suu), b = Dot(f.su, f.sv) + Dot(r, f.suv),
                 c = Dot(f.sv, f.sv) + Dot(r, f.svv);
    const double det = a * c - b * b;
    if (!(std::fabs(det) > 1e-300)) break;
    double du = (c * fu - b * fv) / det, dv = (a * fv - b * fu) / det;
    bool nearer = false;
    for (int halving = 0; halving < kHalvings && !nearer; ++halving, du *= 0.5, dv *= 0.5) {
      const double tu = std::clamp(u - du, iFill.uMin, iFill.uMax);
      const double tv = std::clamp(v - dv, iFill.vMin, iFill.vMax);
      const Frame trial = iFill.Eval(tu, tv);
      const double d = Norm(Sub(trial.s, p));
      if (d <= distance) nearer = true, u = tu, v = tv, f = trial, distance = d;
    }
    if (!nearer ||
        std::fabs(du) / (iFill.uMax - iFill.uMin) + std::fabs(dv) / (iFill.vMax - iFill.vMin) <
            1e-14)
      break;
  }
  return f;
}

}  // namespace

Gaps SampleBoundary(const NurbsData& iFill, const NurbsData& iNeighbour,
                    const std::vector<Side>& iSides, int iSamples) {
  Gaps gaps;
  const FootGrid grid = MakeGrid(iFill);
  for (const Vec3& q : grid.points) gaps.finite = gaps.finite && IsFinite(q);
  if (!gaps.finite) return gaps;
  for (const Side& side : iSides) {
    const std::array<double, 2> along = {side.b[0] - side.a[0], side.b[1] - side.a[1]};
    for (int k = 0; k < iSamples; ++k) {
      const double r = (k + 0.5) / iSamples;  // the ends are shared with the neighbours
      const Frame target = iNeighbour.Eval(side.a[0] + r * along[0], side.a[1] + r * along[1]);
      const Frame fill = Foot(iFill, grid, target.s);
      gaps.distance = std::max(gaps.distance, Norm(Sub(fill.s, target.s)));
      Vec3 nTarget{}, nFill{};
      if (!UnitNormal(target, nTarget)) continue;
      if (!UnitNormal(fill, nFill)) {
        gaps.angleDegrees = 90.0;  // a fill without a normal there is not tangent
        continue;
      }
      double angle = std::acos(std::clamp(Dot(nTarget, nFill), -1.0, 1.0)) * 180.0 / M_PI;
      if (angle > 90.0) angle = 180.0 - angle;
      gaps.angleDegrees = std::max(gaps.angleDegrees, angle);
      const Vec3 tangent = Add(Mul(along[0], target.su), Mul(along[1], target.sv));
      const Vec3 across = Cross(nTarget, tangent);
      const double gap = std::fabs(NormalCurvature(fill, across, nTarget) -
                                   NormalCurvature(target, across, nTarget));
      if (std::isfinite(gap)) gaps.curvature = std::max(gaps.curvature, gap);
    }
  }
  gaps.finite = std::isfinite(gaps.distance) && std::isfinite(gaps.angleDegrees);
  return gaps;
}

}  // namespace qorsweep
