#include "QORSweepCase.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace qorsweep {

std::uint64_t Random::Next() {
  _State += 0x9e3779b97f4a7c15ULL;
  std::uint64_t z = _State;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

double Random::Uniform(double a, double b) {
  return a + (b - a) * static_cast<double>(Next() >> 11) * 0x1.0p-53;
}

int Random::Integer(int a, int b) {
  return a + static_cast<int>(Next() % static_cast<std::uint64_t>(b - a + 1));
}

namespace {

constexpr int kDegree = 3;
constexpr double kRationalShare = 0.3, kGapShare = 0.12, kSliverShare = 0.1, kSharpShare = 0.12;
constexpr double kReversedShare = 0.4;
constexpr double kPatchworkShare = 0.3;
// The curvature across each patch's side, as a multiple of the G2 tolerance, at most.
constexpr double kPatchCurvature = 8.0;
// The share of the patches whose bend changes along their side.
constexpr double kLeaningShare = 0.5;
// Heights of the poles, as a share of the size: smooth, yet far from flat.
constexpr double kMaxHeight = 0.25;

using UV = std::array<double, 2>;

// Clamped knots of iSpans spans over [a, a + length], inner knots spread at random.
std::vector<double> MakeKnots(Random& ioRandom, int iSpans, double a, double length) {
  std::vector<double> knots(kDegree + 1, a);
  for (int k = 1; k < iSpans; ++k)
    knots.push_back(a + length * (k + ioRandom.Uniform(-0.3, 0.3)) / iSpans);
  knots.insert(knots.end(), kDegree + 1, a + length);
  return knots;
}

// A rotation from a random unit quaternion.
std::array<Vec3, 3> RandomRotation(Random& ioRandom) {
  double q[4], n = 0.0;
  do {
    n = 0.0;
    for (double& c : q) c = ioRandom.Uniform(-1.0, 1.0), n += c * c;
  } while (n < 1e-3 || n > 1.0);
  for (double& c : q) c /= std::sqrt(n);
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  return {Vec3{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
          Vec3{2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
          Vec3{2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
}

NurbsData MakeNeighbour(Random& ioRandom, Case& ioCase) {
  NurbsData s;
  s.degreeU = s.degreeV = kDegree;
  const int spansU = ioRandom.Integer(1, 4), spansV = ioRandom.Integer(1, 4);
  // Parameters far from 0 and of any scale, so that nothing may take them for [0, 1].
  s.uMin = ioRandom.Uniform(-1000.0, 1000.0), s.vMin = ioRandom.Uniform(-1000.0, 1000.0);
  s.uMax = s.uMin + std::pow(10.0, ioRandom.Uniform(-1.0, 2.0));
  s.vMax = s.vMin + std::pow(10.0, ioRandom.Uniform(-1.0, 2.0));
  s.knotsU = MakeKnots(ioRandom, spansU, s.uMin, s.uMax - s.uMin);
  s.knotsV = MakeKnots(ioRandom, spansV, s.vMin, s.vMax - s.vMin);
  const int nU = spansU + kDegree, nV = spansV + kDegree;
  const double height = ioCase.size * ioRandom.Uniform(0.0, kMaxHeight);
  const std::array<Vec3, 3> rotation = RandomRotation(ioRandom);
  // Far from the origin: many times the size away, and at least 1000.
  const double far =
      std::min(std::max(1000.0, 20.0 * ioCase.size) * ioRandom.Uniform(1.0, 10.0), 4.0e5);
  const Vec3 offset = {far * ioRandom.Uniform(-1.0, 1.0), far * ioRandom.Uniform(-1.0, 1.0),
                       far * ioRandom.Uniform(-1.0, 1.0)};
  for (int i = 0; i < nU; ++i)
    for (int j = 0; j < nV; ++j) {
      const double jitter = 0.1 / std::max(nU, nV);
      const Vec3 local = {ioCase.size * (static_cast<double>(i) / (nU - 1) - 0.5 +
                                         ioRandom.Uniform(-jitter, jitter)),
                          ioCase.size * (static_cast<double>(j) / (nV - 1) - 0.5 +
                                         ioRandom.Uniform(-jitter, jitter)),
                          height * ioRandom.Uniform(-1.0, 1.0)};
      Vec3 p{};
      for (int r = 0; r < 3; ++r)
        p[r] = offset[r] + rotation[r][0] * local[0] + rotation[r][1] * local[1] +
               rotation[r][2] * local[2];
      s.poles.push_back(p);
    }
  ioCase.rational = ioRandom.Chance(kRationalShare);
  if (ioCase.rational)
    for (int k = 0; k < nU * nV; ++k) s.weights.push_back(ioRandom.Uniform(0.6, 1.6));
  return s;
}

// The corners in [0, 1]²: a jittered polygon about the middle; a sliver is squashed
// across a random direction; a sharp corner is pulled out far from the centre.
std::vector<UV> MakeCorners(Random& ioRandom, Case& ioCase, int n) {
  const UV centre = {0.5 + ioRandom.Uniform(-0.08, 0.08), 0.5 + ioRandom.Uniform(-0.08, 0.08)};
  const double radius = ioRandom.Uniform(0.18, 0.3), phase = ioRandom.Uniform(0.0, 2.0 * M_PI);
  std::vector<UV> corners;
  for (int k = 0; k < n; ++k) {
    const double a = phase + 2.0 * M_PI * (k + ioRandom.Uniform(-0.25, 0.25)) / n;
    const double r = radius * ioRandom.Uniform(0.85, 1.15);
    corners.push_back({r * std::cos(a), r * std::sin(a)});
  }
  if (ioRandom.Chance(kSharpShare)) {
    UV& spike = corners[ioRandom.Integer(0, n - 1)];
    const double stretch = ioRandom.Uniform(1.6, 2.4);
    spike = {spike[0] * stretch, spike[1] * stretch};
  }
  ioCase.sliver = ioRandom.Chance(kSliverShare);
  if (ioCase.sliver) {
    const double a = ioRandom.Uniform(0.0, M_PI), thin = ioRandom.Uniform(0.03, 0.08);
    const double c = std::cos(a), s = std::sin(a);
    for (UV& p : corners) {
      const double along = c * p[0] + s * p[1], across = thin * (-s * p[0] + c * p[1]);
      p = {c * along - s * across, s * along + c * across};
    }
  }
  for (UV& p : corners)
    p = {std::clamp(centre[0] + p[0], 0.02, 0.98), std::clamp(centre[1] + p[1], 0.02, 0.98)};
  return corners;
}

UV ToDomain(const NurbsData& s, const UV& p) {
  return {s.uMin + (s.uMax - s.uMin) * p[0], s.vMin + (s.vMax - s.vMin) * p[1]};
}

Vec3 Tangent(const NurbsData& s, const UV& from, const UV& to) {
  const Frame f = s.Eval(from[0], from[1]);
  const double du = to[0] - from[0], dv = to[1] - from[1];
  return {f.su[0] * du + f.sv[0] * dv, f.su[1] * du + f.sv[1] * dv, f.su[2] * du + f.sv[2] * dv};
}

// The smallest angle in space between the two sides at a corner, in degrees.
double SharpestCorner(const NurbsData& s, const std::vector<UV>& iCorners) {
  const std::size_t n = iCorners.size();
  double sharpest = 180.0;
  for (std::size_t k = 0; k < n; ++k) {
    const UV& here = iCorners[k];
    const Vec3 back = Tangent(s, here, iCorners[(k + n - 1) % n]);
    const Vec3 ahead = Tangent(s, here, iCorners[(k + 1) % n]);
    const double dot = back[0] * ahead[0] + back[1] * ahead[1] + back[2] * ahead[2];
    const double nb = std::sqrt(back[0] * back[0] + back[1] * back[1] + back[2] * back[2]);
    const double na = std::sqrt(ahead[0] * ahead[0] + ahead[1] * ahead[1] + ahead[2] * ahead[2]);
    sharpest = std::min(sharpest, std::acos(std::clamp(dot / (nb * na), -1.0, 1.0)) * 180.0 / M_PI);
  }
  return sharpest;
}

// A gap of a few G0 tolerances in space: the end of one side stops short of its corner.
void OpenAGap(Random& ioRandom, const Case& iCase, std::vector<Side>& ioSides) {
  Side& side = ioSides[ioRandom.Integer(0, static_cast<int>(ioSides.size()) - 1)];
  const Vec3 t = Tangent(iCase.neighbour, side.a, side.b);
  const double length = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
  const double r = std::min(0.2, ioRandom.Uniform(2.0, 10.0) * iCase.tolG0 / length);
  side.b = {side.b[0] - r * (side.b[0] - side.a[0]), side.b[1] - r * (side.b[1] - side.a[1])};
}

// A polynomial in u and v of degree 3 at most in each: c[k][l] multiplies u^k v^l.
using Poly = std::array<std::array<double, 4>, 4>;

// x · y, whose degree in each variable is at most 3.
Poly Times(const Poly& x, const Poly& y) {
  Poly p{};
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b)
      for (int c = 0; a + c < 4; ++c)
        for (int d = 0; b + d < 4; ++d) p[a + c][b + d] += x[a][b] * y[c][d];
  return p;
}

// The affine function α u + β v + γ.
Poly Affine(double alpha, double beta, double gamma) {
  Poly p{};
  p[0][0] = gamma, p[1][0] = alpha, p[0][1] = beta;
  return p;
}

// The neighbour bent across iSide: P = N + c(s) d² w, with d the distance to the side's
// line in the parameters, w the neighbour's normal halfway along the side, and c going
// linearly along the side from (1 − iLean) c0 at its start to (1 + iLean) c0 at its end.
// On the line d and its gradient vanish, so the patch passes through the side with the
// neighbour's tangent plane and its curvature along the side; across it, its normal
// curvature differs by iKappa halfway, and by about (1 ∓ iLean) iKappa at the ends.
// c(s) d² is a polynomial of degree 3 in u and v, so its B-spline coefficients on the
// neighbour's knots are exact; it is expanded about the side's start, as the parameters
// run far from 0.
NurbsData MakePatch(const NurbsData& iNeighbour, const Side& iSide, double iKappa, double iLean) {
  NurbsData s = iNeighbour;
  const UV along = {iSide.b[0] - iSide.a[0], iSide.b[1] - iSide.a[1]};
  const double length = std::hypot(along[0], along[1]);
  const UV e = {-along[1] / length, along[0] / length};  // unit, across the line
  const UV mid = {iSide.a[0] + 0.5 * along[0], iSide.a[1] + 0.5 * along[1]};
  const Frame f = iNeighbour.Eval(mid[0], mid[1]);
  const auto dot = [](const Vec3& x, const Vec3& y) {
    return x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
  };
  const auto cross = [](const Vec3& x, const Vec3& y) {
    return Vec3{x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
  };
  const Vec3 n = cross(f.su, f.sv);
  const double nn = std::sqrt(dot(n, n));
  const Vec3 T = {f.su[0] * along[0] + f.sv[0] * along[1], f.su[1] * along[0] + f.sv[1] * along[1],
                  f.su[2] * along[0] + f.sv[2] * along[1]};
  // X = N × T across the side in space, and the step p of the parameters that gives it:
  // the bend adds 2c (e·p)² to the second form in that direction.
  const Vec3 X = cross(n, T);
  const double E = dot(f.su, f.su), F = dot(f.su, f.sv), G = dot(f.sv, f.sv);
  const double xu = dot(X, f.su), xv = dot(X, f.sv), det = E * G - F * F;
  const UV p = {(G * xu - F * xv) / det, (E * xv - F * xu) / det};
  const double ep = e[0] * p[0] + e[1] * p[1];
  const double c = 0.5 * iKappa * dot(X, X) / (ep * ep);
  // In (x, y) = (u, v) − a: d = e·(x, y), the share of the way along the side
  // σ = g·(x, y), and c (1 + iLean (2σ − 1)).
  const UV g = {along[0] / (length * length), along[1] / (length * length)};
  const Poly d = Affine(e[0], e[1], 0.0);
  const Poly bend =
      Times(Times(d, d), Affine(2.0 * iLean * c * g[0], 2.0 * iLean * c * g[1], c * (1.0 - iLean)));
  const int nU = s.CountU(), nV = s.CountV();
  for (int i = 0; i < nU; ++i)
    for (int j = 0; j < nV; ++j) {
      double h = 0.0;
      for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 4; ++l)
          if (bend[k][l] != 0.0)
            h += bend[k][l] * Blossom(s.knotsU, i, k, iSide.a[0]) *
                 Blossom(s.knotsV, j, l, iSide.a[1]);
      Vec3& q = s.poles[static_cast<std::size_t>(i) * static_cast<std::size_t>(nV) +
                        static_cast<std::size_t>(j)];
      for (int r = 0; r < 3; ++r) q[r] += h * n[r] / nn;
    }
  return s;
}

// Each side on a patch of its own: the neighbour bent across that side by a curvature
// of a few G2 tolerances, of either sign, which changes along the side on some of them,
// so that the jumps at its two corners differ.
void MakePatchwork(Random& ioRandom, Case& ioCase) {
  ioCase.rational = false;  // the bend is added to the poles of a polynomial surface
  ioCase.neighbour.weights.clear();
  // The leans come from a generator of their own: the bends stay those of the cases
  // before the bends leaned.
  Random leans(ioCase.seed * 0xd1342543de82ef95ULL + 3);
  for (Side& side : ioCase.sides) {
    const double kappa = ioCase.tolG2 * ioRandom.Uniform(-kPatchCurvature, kPatchCurvature);
    const double lean = leans.Chance(kLeaningShare) ? leans.Uniform(-1.0, 1.0) : 0.0;
    side.patch = static_cast<int>(ioCase.patches.size());
    ioCase.patches.push_back(MakePatch(ioCase.neighbour, side, kappa, lean));
  }
}

}  // namespace

// The blossom of (t − t0)^k (k from 0 to 3) at the three knots after vertex i of a
// clamped cubic: the B-spline coefficient of (t − t0)^k.
double Blossom(const std::vector<double>& iKnots, int i, int k, double t0) {
  const double a = iKnots[i + 1] - t0, b = iKnots[i + 2] - t0, c = iKnots[i + 3] - t0;
  switch (k) {
    case 0:
      return 1.0;
    case 1:
      return (a + b + c) / 3.0;
    case 2:
      return (a * b + a * c + b * c) / 3.0;
    default:
      return a * b * c;
  }
}

Case MakeCase(std::uint64_t iSeed) {
  Case c;
  c.seed = iSeed;
  c.level = static_cast<int>(iSeed % kLevels);
  c.order = static_cast<short>((iSeed / kLevels) % kOrders);
  Random random(iSeed * 0x2545f4914f6cdd1dULL + 1);
  c.size = std::pow(10.0, random.Uniform(0.0, 4.0));
  // A G0 tolerance of 1e-4 of the size, but not below the factory's resolution (1e-3):
  // two points closer than that are one. G2 is 0.05 for a model 100 across, scaled.
  c.tolG0 = std::max(1e-4 * c.size, 1e-3);
  c.tolG1 = 0.5;
  c.tolG2 = 0.05 * 100.0 / c.size;
  c.neighbour = MakeNeighbour(random, c);
  const int n = random.Integer(3, 12);
  std::vector<UV> corners = MakeCorners(random, c, n);
  for (UV& p : corners) p = ToDomain(c.neighbour, p);
  c.sharpestCornerDegrees = SharpestCorner(c.neighbour, corners);
  for (int k = 0; k < n; ++k) c.sides.push_back({corners[k], corners[(k + 1) % n]});
  c.gap = random.Chance(kGapShare);
  if (c.gap) OpenAGap(random, c, c.sides);
  for (int k = n - 1; k > 0; --k) std::swap(c.sides[k], c.sides[random.Integer(0, k)]);
  for (Side& side : c.sides)
    if (random.Chance(kReversedShare)) std::swap(side.a, side.b);
  c.patchwork = random.Chance(kPatchworkShare);
  if (c.patchwork) MakePatchwork(random, c);
  return c;
}

}  // namespace qorsweep
