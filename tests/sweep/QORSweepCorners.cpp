#include "QORSweepCorners.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/operators/QORGeoFillingImp.h"
#include "QORGeoFilling.h"
#include "QORSweepCase.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"

namespace qorsweep {
namespace {

constexpr int kSamplesPerSide = 200;
// Each patch reaches this share of the hole's side beyond the corners along its side, and
// into the hole and away from it across.
constexpr double kBeyondCorners = 0.1, kInside = 0.1, kOutside = 0.3;
// The fill widens the box of the images by this share of it on each side.
constexpr double kMargin = 0.01;

// A polynomial in x and y of degree 3 at most in each: c[k][l] multiplies x^k y^l.
using Poly = std::array<std::array<double, 4>, 4>;

std::vector<double> UniformKnots(double a, double b, int iSpans) {
  std::vector<double> knots(4, a);
  for (int k = 1; k < iSpans; ++k) knots.push_back(a + (b - a) * k / iSpans);
  knots.insert(knots.end(), 4, b);
  return knots;
}

// The graph (x, y, z(x, y)) over [x0, x1] × [y0, y1] as a bicubic B-spline, exactly: its
// parameters are x and y.
NurbsData Graph(const Poly& z, double x0, double x1, double y0, double y1, int iSpans) {
  NurbsData s;
  s.knotsU = UniformKnots(x0, x1, iSpans), s.knotsV = UniformKnots(y0, y1, iSpans);
  s.uMin = x0, s.uMax = x1, s.vMin = y0, s.vMax = y1;
  for (int i = 0; i < s.CountU(); ++i)
    for (int j = 0; j < s.CountV(); ++j) {
      double h = 0.0;
      for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 4; ++l)
          if (z[k][l] != 0.0)
            h += z[k][l] * Blossom(s.knotsU, i, k, 0.0) * Blossom(s.knotsV, j, l, 0.0);
      s.poles.push_back({Blossom(s.knotsU, i, 1, 0.0), Blossom(s.knotsV, j, 1, 0.0), h});
    }
  return s;
}

// The image of a side in the parameters of the surface the fill deformed (GetPCurve), as
// the guide measures it for the span of a zone: its parameter range Δ, the largest of its
// speeds at 0, 1/3 and 2/3 of the range, the chords over its first two thirds, and its
// (u, v) at a few points.
struct Image {
  double range = 0.0, speed = 0.0, chords = 0.0;
  std::vector<std::array<double, 2>> uv;
  /// The share of the side a zone of radius iRadius about one of its ends reaches:
  /// iRadius · max(speed / Δ, Δ / chords) of the parameter, at most a quarter of Δ.
  double ZoneShare(double iRadius) const {
    const double span = iRadius * std::max(speed / range, chords > 0.0 ? range / chords : 1.0);
    return std::min(0.25, span / range);
  }
};

std::vector<Image> Images(QORGeoFilling& iFill, int iSides) {
  std::vector<Image> images;
  for (int i = 1; i <= iSides; ++i) {
    Image image;
    const QORPCurve* pcurve = iFill.GetPCurve(i);
    if (!pcurve) {
      images.push_back(image);
      continue;
    }
    const QORCrvLimits& limits = pcurve->GetLimits();
    const double t0 = limits.GetStartParam().GetParam(), t1 = limits.GetEndParam().GetParam();
    image.range = std::fabs(t1 - t0);
    QORMathPoint p[3];
    for (int k = 0; k < 3; ++k) {
      QORMathVector d;
      pcurve->EvalAt(t0 + (t1 - t0) * k / 3.0, 1, p[k], &d, nullptr);
      image.speed = std::max(image.speed, d.Norm());
    }
    image.chords = p[0].DistanceTo(p[1]) + p[1].DistanceTo(p[2]);
    for (int k = 0; k <= 20; ++k) {
      const QORSurParam uv = pcurve->GetSurParam(QORCrvParam(t0 + (t1 - t0) * k / 20.0));
      image.uv.push_back({uv.GetParamU(), uv.GetParamV()});
    }
    images.push_back(image);
  }
  return images;
}

}  // namespace

Case MakeCornerCase(const CornerCase& iCorners) {
  Case c;
  c.level = iCorners.level;
  c.order = 2;
  c.size = iCorners.side;
  c.tolG0 = iCorners.tolG0, c.tolG1 = iCorners.tolG1, c.tolG2 = iCorners.tolG2;
  c.patchwork = true;
  const double w = 0.5 * iCorners.side, h = 0.5 * iCorners.side * iCorners.aspect;
  const double a = iCorners.side;
  Poly base{};
  base[2][0] = iCorners.base[0], base[0][2] = iCorners.base[1], base[2][1] = iCorners.base[2];
  // Side k from corner k to corner k + 1, counter-clockwise from (−w, −h); d the distance
  // out of the hole across it, s the coordinate along it (x or y) and its sense.
  struct Frame2 {
    bool alongX;     // the side runs along x
    double at;       // its line: y = at or x = at
    double outward;  // d = outward (coordinate − at)
    double sense;    // +1 when the side runs towards growing s
  };
  const Frame2 frames[4] = {
      {true, -h, -1.0, 1.0}, {false, w, 1.0, 1.0}, {true, h, 1.0, -1.0}, {false, -w, -1.0, -1.0}};
  for (int k = 0; k < 4; ++k) {
    const Frame2& f = frames[k];
    // The bend across: ½ κ(s) d², κ going from bends[k][0] at the start to bends[k][1]
    // at the end: κ(s) = κm + κs s with s the coordinate along.
    const double k0 = iCorners.bends[k][0], k1 = iCorners.bends[k][1];
    const double half = f.alongX ? w : h;
    const double km = 0.5 * (k0 + k1), ks = 0.5 * (k1 - k0) * f.sense / half;
    // d² = (q − at)² with q the coordinate across: q² − 2 at q + at².
    const double d2[3] = {f.at * f.at, -2.0 * f.at, 1.0};
    Poly z = base;
    for (int p = 0; p < 3; ++p)
      for (int m = 0; m < 2; ++m) {
        const double coefficient = 0.5 * (m == 0 ? km : ks) * d2[p];
        // s^m q^p: s is x and q is y when the side runs along x.
        if (f.alongX)
          z[m][p] += coefficient;
        else
          z[p][m] += coefficient;
      }
    const double lo = -half - kBeyondCorners * a, hi = half + kBeyondCorners * a;
    // Across: from kInside into the hole to kOutside out of it.
    const double in = f.at - f.outward * (iCorners.flush ? 0.0 : kInside) * a,
                 out = f.at + f.outward * kOutside * a;
    const double q0 = std::min(in, out), q1 = std::max(in, out);
    c.patches.push_back(f.alongX ? Graph(z, lo, hi, q0, q1, iCorners.spans)
                                 : Graph(z, q0, q1, lo, hi, iCorners.spans));
    const std::array<double, 2> corners[4] = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
    Side side;
    side.a = corners[k], side.b = corners[(k + 1) % 4];
    if (iCorners.reversed[k]) std::swap(side.a, side.b);
    side.patch = k;
    c.sides.push_back(side);
  }
  c.neighbour = c.patches[0];
  return c;
}

CornerCase RandomCornerCase(std::uint64_t iSeed) {
  Random random(iSeed * 0x9e3779b97f4a7c15ULL + 7);
  CornerCase k;
  k.side = std::pow(10.0, random.Uniform(0.0, 2.0));
  // Curvatures and tolerances follow the size: a hole 10 across bends by up to 0.6.
  const double scale = 10.0 / k.side;
  for (auto& b : k.bends)
    b = {scale * random.Uniform(-0.6, 0.6), scale * random.Uniform(-0.6, 0.6)};
  k.base = {scale * random.Uniform(-0.05, 0.05), scale * random.Uniform(-0.05, 0.05),
            scale * scale * random.Uniform(-0.005, 0.005)};
  k.spans = random.Integer(1, 3);
  k.level = random.Integer(4, 5);
  k.tolG0 = random.Chance(0.5) ? 1e-3 : 1e-4;
  k.tolG2 = 0.05 * scale;
  k.aspect = random.Chance(0.5) ? 1.0 : random.Uniform(0.4, 2.5);
  k.flush = random.Chance(0.5);
  for (bool& r : k.reversed) r = random.Chance(0.4);
  return k;
}

void PrintCorners(std::ostream& os, const CornerCase& k) {
  os << "level " << k.level << " G0 " << k.tolG0 << " G2 " << k.tolG2 << " side " << k.side
     << " aspect " << k.aspect << (k.flush ? " flush" : "") << " spans " << k.spans << " bends";
  for (const auto& b : k.bends) os << " " << b[0] << "/" << b[1];
  os << " base " << k.base[0] << " " << k.base[1] << " " << k.base[2] << " reversed";
  for (bool r : k.reversed) os << " " << r;
  os << "\n";
}

double CornerOutcome::Understatement() const {
  double worst = 0.0;
  for (const CornerSide& s : sides) worst = std::max(worst, s.outside / s.reported);
  return worst;
}

CornerOutcome RunCorners(const CornerCase& iCorners, std::ostream* iDetail, Placement iPlacement) {
  const Case c = MakeCornerCase(iCorners);
  CornerOutcome o;
  QORGeoFactory factory;
  std::vector<QORPLine*> sides;
  for (const Side& side : c.sides)
    sides.push_back(factory.CreatePLine(MakeNeighbour(factory, c.patches[side.patch]),
                                        {side.a[0], side.a[1]}, {side.b[0], side.b[1]}));
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  for (QORPLine* side : sides)
    fill->AddConstraint(side, side->GetLimits(), c.order, 1, c.tolG0, c.tolG1, c.tolG2);
  fill->SetLevel(c.level);
  o.code = fill->Run();
  o.g2Loaded = fill->G2ConstraintsLoaded();
  o.reported = fill->GetG2MaxDeviation();
  const QORNurbsSurface* surface = fill->GetSurface();
  o.surface = surface != nullptr;
  NurbsData result;
  if (!surface || !ReadResult(*surface, result)) return o;
  o.sides.resize(sides.size());
  const std::vector<Image> images = Images(*fill, static_cast<int>(sides.size()));
  // The guide's B: the diagonal of the images' box widened by a hundredth on each side.
  double uMin = 1e300, uMax = -1e300, vMin = 1e300, vMax = -1e300;
  for (const Image& image : images)
    for (const auto& uv : image.uv) {
      uMin = std::min(uMin, uv[0]), uMax = std::max(uMax, uv[0]);
      vMin = std::min(vMin, uv[1]), vMax = std::max(vMax, uv[1]);
    }
  const double B = (1.0 + 2.0 * kMargin) * std::hypot(uMax - uMin, vMax - vMin);
  const auto* builder =
      static_cast<QORBuildPlateDeformImp*>(static_cast<QORGeoFillingImp&>(*fill).GetBuilder());
  const auto sideAt = [&](int iPosition) {
    for (int i = 0; i < static_cast<int>(sides.size()); ++i)
      if (builder->PositionOfCurve(i + 1) == iPosition) return i;
    return -1;
  };
  fill->BeginningIncompatibility();
  int first = 0, second = 0;
  double at1 = 0.0, at2 = 0.0, value = 0.0;
  FillingIncompatibilityType type{};
  if (iDetail) *iDetail << "code " << o.code << " G2 loaded " << o.g2Loaded << "\n";
  while (fill->GetNextIncompatibility(first, second, at1, at2, type, value)) {
    ++o.incompatibilities;
    o.g2g2 += type == G2G2;
    if (iDetail)
      *iDetail << "incompatibility " << static_cast<int>(type) << " between " << first << " at "
               << at1 << " and " << second << " at " << at2 << ": " << value << "\n";
    // The corner two sides share: the end of one, the start of the next, in the sides'
    // own sense.
    const int a = sideAt(first), b = sideAt(second);
    if (a < 0 || b < 0 || type != G2G2) continue;
    const int n = static_cast<int>(sides.size());
    const int before = (a + 1) % n == b ? a : b, after = before == a ? b : a;
    const double radius = B * value * B / 25.0;
    double& endOfBefore = iCorners.reversed[static_cast<std::size_t>(before)]
                              ? o.sides[static_cast<std::size_t>(before)].zoneStart
                              : o.sides[static_cast<std::size_t>(before)].zoneEnd;
    double& startOfAfter = iCorners.reversed[static_cast<std::size_t>(after)]
                               ? o.sides[static_cast<std::size_t>(after)].zoneEnd
                               : o.sides[static_cast<std::size_t>(after)].zoneStart;
    endOfBefore = std::max(endOfBefore, images[static_cast<std::size_t>(before)].ZoneShare(radius));
    startOfAfter =
        std::max(startOfAfter, images[static_cast<std::size_t>(after)].ZoneShare(radius));
  }
  for (std::size_t i = 0; i < sides.size(); ++i) {
    CornerSide& s = o.sides[i];
    s.reported = fill->GetG2MaxDeviation(static_cast<int>(i) + 1);
    const std::vector<Gaps> each =
        SampleSideEach(result, c.NeighbourOf(c.sides[i]), c.sides[i], kSamplesPerSide, iPlacement);
    for (std::size_t k = 0; k < each.size(); ++k) {
      // The share from the side's start, in the sense it was handed over.
      const double r = SampleShare(static_cast<int>(k), kSamplesPerSide, iPlacement);
      const double gap = each[k].curvature;
      if (r >= s.zoneStart && r <= 1.0 - s.zoneEnd && gap > s.outside)
        s.outside = gap, s.outsideAt = r;
      if (r >= 0.25 && r <= 0.75) s.middleHalf = std::max(s.middleHalf, gap);
      if (r >= 0.05 && r <= 0.95) s.middle90 = std::max(s.middle90, gap);
    }
    if (iDetail) {
      *iDetail << "side " << i + 1 << " reported " << s.reported << " zones " << s.zoneStart << " "
               << s.zoneEnd << " sampled outside " << s.outside << " at " << s.outsideAt
               << ", within the middle half " << s.middleHalf << ", within the middle 90 % "
               << s.middle90 << "\n  every 5th sample:";
      for (std::size_t k = 0; k < each.size(); k += 5)
        *iDetail << " " << std::setprecision(3) << each[k].curvature;
      *iDetail << std::setprecision(6) << "\n";
    }
  }
  return o;
}

}  // namespace qorsweep
