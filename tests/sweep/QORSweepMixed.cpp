#include "QORSweepMixed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <memory>
#include <numbers>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/operators/QORGeoFillingImp.h"
#include "QORGeoFilling.h"
#include "QORSweepRun.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "support/QORTestChild.h"

namespace qorsweep {
namespace {

constexpr int kSamplesPerSide = 200;
constexpr int kPiecesAround = 4;  // patches a turn
constexpr double kReversedShare = 0.4, kSupportShare = 0.3;
// A deviation "read" without a surface.
constexpr double kNoneMeasured = 1e123;
// The check takes at most this share of the diagonal's inverse off a G2 gap across (its
// floor, 0.01 over the larger of the reference length and the result's diagonal).
constexpr double kCurvatureFloorBase = 0.01;

const char* const kBodyNames[kBodies] = {"cylinder", "sphere", "torus"};

// The rational quadratic circle in four quarters from (1, 0): its poles and weights.
constexpr double kCircleX[9] = {1, 1, 0, -1, -1, -1, 0, 1, 1};
constexpr double kCircleY[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
constexpr double kHalfRoot = std::numbers::sqrt2 / 2.0;
constexpr double kCircleW[9] = {1, kHalfRoot, 1, kHalfRoot, 1, kHalfRoot, 1, kHalfRoot, 1};

std::vector<double> PieceKnots(int iPieces) {
  std::vector<double> knots(3, 0.0);
  for (int k = 1; k < iPieces; ++k) knots.insert(knots.end(), 2, static_cast<double>(k));
  knots.insert(knots.end(), 3, static_cast<double>(iPieces));
  return knots;
}

// The profile that turns about z: (x, z) and weights, two poles a row plus one.
struct Profile {
  std::vector<double> x, z, w;
  int Rows() const { return static_cast<int>(x.size() - 1) / 2; }
};

Profile MakeProfile(Body iBody) {
  Profile p;
  switch (iBody) {
    case Body::kCylinder:  // radius 1, from z = -1 to z = 1, two rows
      p.x = {1, 1, 1, 1, 1}, p.z = {-1, -0.5, 0, 0.5, 1}, p.w = {1, 1, 1, 1, 1};
      break;
    case Body::kSphere:  // the meridian from the south pole to the north pole
      p.x = {0, 1, 1, 1, 0}, p.z = {-1, -1, 0, 1, 1};
      p.w = {1, kHalfRoot, 1, kHalfRoot, 1};
      break;
    case Body::kTorus:  // a tube of radius 1/3 about the circle of radius 1
      for (int j = 0; j < 9; ++j) {
        p.x.push_back(1.0 + kCircleX[j] / 3.0);
        p.z.push_back(kCircleY[j] / 3.0);
        p.w.push_back(kCircleW[j]);
      }
      break;
  }
  return p;
}

// The surface of revolution of iProfile, scaled by iScale and moved by iOffset, as one
// biquadratic rational surface: u the turn (four pieces), v the profile (a piece a row).
NurbsData Revolve(const Profile& iProfile, double iScale, const Vec3& iOffset) {
  NurbsData s;
  s.degreeU = s.degreeV = 2;
  s.knotsU = PieceKnots(kPiecesAround), s.knotsV = PieceKnots(iProfile.Rows());
  s.uMax = kPiecesAround, s.vMax = iProfile.Rows();
  for (int i = 0; i < 9; ++i)
    for (std::size_t j = 0; j < iProfile.x.size(); ++j) {
      s.poles.push_back({iScale * iProfile.x[j] * kCircleX[i] + iOffset[0],
                         iScale * iProfile.x[j] * kCircleY[i] + iOffset[1],
                         iScale * iProfile.z[j] + iOffset[2]});
      s.weights.push_back(kCircleW[i] * iProfile.w[j]);
    }
  return s;
}

// The patch (a, b) of iWhole, over [0, 1]²: its 3 × 3 poles.
NurbsData Piece(const NurbsData& iWhole, int a, int b) {
  NurbsData s;
  s.degreeU = s.degreeV = 2;
  s.knotsU = s.knotsV = {0, 0, 0, 1, 1, 1};
  const int nV = iWhole.CountV();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int k = (2 * a + i) * nV + 2 * b + j;
      s.poles.push_back(iWhole.poles[static_cast<std::size_t>(k)]);
      s.weights.push_back(iWhole.weights[static_cast<std::size_t>(k)]);
    }
  return s;
}

int Wrap(int k, int n) {
  return ((k % n) + n) % n;
}

// The straight segment from (ua, va) to (ub, vb) in the body's parameters, within one
// patch, as a side on that patch.
Side OnPatch(double ua, double va, double ub, double vb, int iRows) {
  const double fu = std::floor(0.5 * (ua + ub)), fv = std::floor(0.5 * (va + vb));
  Side side;
  side.a = {ua - fu, va - fv}, side.b = {ub - fu, vb - fv};
  side.patch =
      Wrap(static_cast<int>(fv), iRows) * kPiecesAround + Wrap(static_cast<int>(fu), kPiecesAround);
  return side;
}

// The cuts of [a, b] at the lines where patches meet: a, the whole numbers inside, b.
std::vector<double> Cuts(double a, double b) {
  std::vector<double> cuts{a};
  for (double k = std::floor(a) + 1.0; k < b; k += 1.0) cuts.push_back(k);
  cuts.push_back(b);
  return cuts;
}

// A tolerance of one order: tight (a ten-millionth to a hundred-thousandth of iScale),
// usual (a ten-thousandth to a hundredth of it) or wide (1 to 1e6).
double RandomTolerance(Random& ioRandom, double iScale) {
  const double pick = ioRandom.Uniform(0.0, 1.0);
  if (pick < 0.25) return iScale * std::pow(10.0, ioRandom.Uniform(-7.0, -5.0));
  if (pick < 0.75) return iScale * std::pow(10.0, ioRandom.Uniform(-4.0, -2.0));
  return std::pow(10.0, ioRandom.Uniform(0.0, 6.0));
}

}  // namespace

MixedCase MakeMixedCase(std::uint64_t iSeed) {
  MixedCase c;
  c.seed = iSeed;
  c.level = static_cast<int>(iSeed % kLevels);
  c.body = static_cast<Body>((iSeed / kLevels) % kBodies);
  Random random(iSeed * 0x9e3779b97f4a7c15ULL + 11);
  c.size = std::pow(10.0, random.Uniform(0.0, 2.0));
  const Vec3 offset = {random.Uniform(-100.0, 100.0), random.Uniform(-100.0, 100.0),
                       random.Uniform(-100.0, 100.0)};
  const Profile profile = MakeProfile(c.body);
  const int rows = profile.Rows();
  c.whole = Revolve(profile, c.size, offset);
  for (int b = 0; b < rows; ++b)
    for (int a = 0; a < kPiecesAround; ++a) c.patches.push_back(Piece(c.whole, a, b));
  c.support = random.Chance(kSupportShare);
  // Across the turn: up to two thirds of it; across the profile: into the rows on both
  // sides of a line where they meet, away from the sphere's poles.
  const double width = random.Uniform(0.8, 2.6);
  c.u0 = random.Uniform(0.0, static_cast<double>(kPiecesAround));
  c.u1 = c.u0 + width;
  c.acrossTheSeam = c.u1 > kPiecesAround;
  const int line = c.body == Body::kTorus ? random.Integer(1, rows) : 1;
  const double low = c.body == Body::kSphere ? 0.2 : 0.05;
  c.v0 = line - random.Uniform(low, 0.9);
  c.v1 = line + random.Uniform(low, 0.9);
  // Counter-clockwise in the parameters: along v0, up u1, back along v1, down u0.
  std::vector<Side> sides;
  const std::vector<double> along = Cuts(c.u0, c.u1), up = Cuts(c.v0, c.v1);
  for (std::size_t k = 0; k + 1 < along.size(); ++k)
    sides.push_back(OnPatch(along[k], c.v0, along[k + 1], c.v0, rows));
  for (std::size_t k = 0; k + 1 < up.size(); ++k)
    sides.push_back(OnPatch(c.u1, up[k], c.u1, up[k + 1], rows));
  for (std::size_t k = along.size() - 1; k > 0; --k)
    sides.push_back(OnPatch(along[k], c.v1, along[k - 1], c.v1, rows));
  for (std::size_t k = up.size() - 1; k > 0; --k)
    sides.push_back(OnPatch(c.u0, up[k], c.u0, up[k - 1], rows));
  for (Side& side : sides) {
    MixedSide m;
    m.side = side;
    if (random.Chance(kReversedShare)) std::swap(m.side.a, m.side.b);
    m.order = static_cast<short>(random.Integer(0, 2));
    m.tolG0 = RandomTolerance(random, c.size);
    m.tolG1 = RandomTolerance(random, 1.0);
    m.tolG2 = RandomTolerance(random, 1.0 / c.size);
    c.sides.push_back(m);
  }
  return c;
}

namespace {

// Below these a sampled gap is not held against a report: a tenth of the side's tolerance,
// of a usual one when it is wide, and above the rounding of the oracle's measures.
std::array<double, 3> Floors(const MixedCase& iCase, const MixedSide& iSide) {
  const double usual[3] = {1e-3 * iCase.size, 0.5, 0.05 / iCase.size};
  const double noise[3] = {1e-10 * iCase.size, 1e-5, 1e-5 / iCase.size};
  const double tol[3] = {iSide.tolG0, iSide.tolG1, iSide.tolG2};
  std::array<double, 3> floors{};
  for (int g = 0; g < 3; ++g) floors[g] = std::max(noise[g], 0.1 * std::min(tol[g], usual[g]));
  return floors;
}

// The diagonal of the box of a grid of the result's points: at most the box's own.
double GridDiagonal(const NurbsData& iResult) {
  Vec3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j) {
      const Vec3 p = iResult
                         .Eval(iResult.uMin + (iResult.uMax - iResult.uMin) * i / 10.0,
                               iResult.vMin + (iResult.vMax - iResult.vMin) * j / 10.0)
                         .s;
      for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    }
  return std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
}

// Where the side's image on the result (GetPCurve) puts each of the oracle's samples: one
// more start of each foot's search. A fill that folds or bulges far from its sides hides
// the sheet nearest them from every node of the oracle's grid; the image's place is a
// start, and the oracle's own descent decides what is nearest.
std::vector<std::array<double, 2>> ImageSeeds(QORGeoFilling& iFill, int iIndex,
                                              const QORPLine& iSide) {
  std::vector<std::array<double, 2>> seeds;
  const QORPCurve* image = iFill.GetPCurve(iIndex);
  if (!image) return seeds;
  const double t0 = iSide.GetLimits().GetStartParam().GetParam(),
               t1 = iSide.GetLimits().GetEndParam().GetParam();
  for (int k = 0; k < kSamplesPerSide; ++k) {
    const QORSurParam uv =
        image->GetSurParam(QORCrvParam(t0 + (k + 0.5) / kSamplesPerSide * (t1 - t0)));
    seeds.push_back({uv.GetParamU(), uv.GetParamV()});
  }
  return seeds;
}

// The most a relaxed zone reaches from its meeting point, as a share of the side.
constexpr double kZoneReach = 0.25;

// By side, the shares of the way from a to b where the incompatibilities reported meet it:
// a crossing can meet a side anywhere along it, not only at its ends.
std::vector<std::vector<double>> MeetingShares(QORGeoFilling& iFill,
                                               const std::vector<QORPLine*>& iSides, int& oCount) {
  std::vector<std::vector<double>> shares(iSides.size());
  const auto* builder =
      static_cast<QORBuildPlateDeformImp*>(static_cast<QORGeoFillingImp&>(iFill).GetBuilder());
  const auto meet = [&](int iPosition, double iParam) {
    for (std::size_t i = 0; i < iSides.size(); ++i)
      if (builder->PositionOfCurve(static_cast<int>(i) + 1) == iPosition) {
        const QORCrvLimits& limits = iSides[i]->GetLimits();
        const double t0 = limits.GetStartParam().GetParam(), t1 = limits.GetEndParam().GetParam();
        shares[i].push_back((iParam - t0) / (t1 - t0));
      }
  };
  oCount = ForEachIncompatibility(iFill, [&](int iFirst, double iAt1, int iSecond, double iAt2) {
    meet(iFirst, iAt1);
    if (iSecond != iFirst || iAt2 != iAt1) meet(iSecond, iAt2);
  });
  return shares;
}

bool InAZone(const std::vector<double>& iShares, double r) {
  for (double z : iShares)
    if (std::fabs(r - z) <= kZoneReach) return true;
  return false;
}

}  // namespace

std::array<double, 3> MixedOutcome::Understatement(const MixedCase& iCase) const {
  std::array<double, 3> worst{};
  if (fate != Fate::kRan || !surface || nonFinite) return worst;
  for (int i = 0; i < sides; ++i) {
    const MixedSide& side = iCase.sides[static_cast<std::size_t>(i)];
    const std::array<double, 3> floors = Floors(iCase, side);
    for (int g = 0; g <= side.order; ++g) {
      const double got = sampledSide[i][g] - (g == 2 && acrossMeasure ? g2Floor : 0.0);
      if (got > floors[g])
        worst[g] = std::max(worst[g], got / std::max(reportedSide[i][g], floors[g]));
    }
  }
  return worst;
}

bool MixedOutcome::Understates(const MixedCase& iCase) const {
  for (double r : Understatement(iCase))
    if (r > Outcome::kReportSlack) return true;
  return false;
}

bool MixedOutcome::Holds(const MixedCase&) const {
  if (fate != Fate::kRan) return false;
  if (!surface) return noSurfaceReadsNone;
  return !nonFinite;
}

MixedOutcome RunMixed(const MixedCase& iCase, std::ostream* iDetail) {
  const auto start = std::chrono::steady_clock::now();
  MixedOutcome o;
  o.sides = static_cast<int>(iCase.sides.size());
  QORGeoFactory factory;
  std::vector<QORNurbsSurface*> patches;
  for (const NurbsData& patch : iCase.patches) patches.push_back(MakeNeighbour(factory, patch));
  QORNurbsSurface* whole = iCase.support ? MakeNeighbour(factory, iCase.whole) : nullptr;
  std::vector<QORPLine*> sides;
  for (const MixedSide& m : iCase.sides)
    sides.push_back(factory.CreatePLine(patches[static_cast<std::size_t>(m.side.patch)],
                                        {m.side.a[0], m.side.a[1]}, {m.side.b[0], m.side.b[1]}));
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, whole));
  short highest = 0;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    const MixedSide& m = iCase.sides[i];
    fill->AddConstraint(sides[i], sides[i]->GetLimits(), m.order, 1, m.tolG0, m.tolG1, m.tolG2);
    highest = std::max(highest, m.order);
  }
  fill->SetLevel(iCase.level);
  o.code = fill->Run();
  o.g2Loaded = fill->G2ConstraintsLoaded();
  o.reported = {fill->GetG0MaxDeviation(), fill->GetG1MaxDeviation(), fill->GetG2MaxDeviation()};
  for (int i = 0; i < o.sides; ++i)
    o.reportedSide[i] = {fill->GetG0MaxDeviation(i + 1), fill->GetG1MaxDeviation(i + 1),
                         fill->GetG2MaxDeviation(i + 1)};
  const QORNurbsSurface* surface = fill->GetSurface();
  o.surface = surface != nullptr;
  o.acrossMeasure = iCase.level >= 4;
  int count = 0;
  const std::vector<std::vector<double>> zones = MeetingShares(*fill, sides, count);
  o.incompatibilities = count;
  if (!o.surface) {
    // Nothing handed out, nothing measured: no deviation, and no order reached.
    for (int g = 0; g <= highest; ++g) o.noSurfaceReadsNone &= o.reported[g] == kNoneMeasured;
    if (QORBuildPlateDeform* builder = static_cast<QORGeoFillingImp*>(fill.get())->GetBuilder())
      o.noSurfaceReadsNone &=
          builder->IsG0Reached() == 0 && builder->IsG1Reached() == 0 && builder->IsG2Reached() == 0;
    for (int i = 0; i < o.sides; ++i)
      for (int g = 0; g <= iCase.sides[static_cast<std::size_t>(i)].order; ++g)
        o.noSurfaceReadsNone &= o.reportedSide[i][g] == kNoneMeasured;
  } else {
    for (int g = 0; g <= highest; ++g) o.nonFinite |= !std::isfinite(o.reported[g]);
    NurbsData result;
    if (!ReadResult(*surface, result)) o.nonFinite = true;
    if (!o.nonFinite) {
      o.g2Floor = kCurvatureFloorBase / GridDiagonal(result);
      for (int i = 0; i < o.sides; ++i) {
        const MixedSide& m = iCase.sides[static_cast<std::size_t>(i)];
        const NurbsData& on = iCase.patches[static_cast<std::size_t>(m.side.patch)];
        const std::vector<std::array<double, 2>> seeds =
            ImageSeeds(*fill, i + 1, *sides[static_cast<std::size_t>(i)]);
        const std::vector<Gaps> each =
            SampleSideEach(result, on, m.side, kSamplesPerSide, Placement::kMidpoints,
                           seeds.empty() ? nullptr : &seeds);
        o.nonFinite |= each.empty();
        // G0 and G1 are measured at every sample, G2 across the sides outside the zones.
        for (int k = 0; k < static_cast<int>(each.size()); ++k) {
          const Gaps& g = each[static_cast<std::size_t>(k)];
          o.nonFinite |= !std::isfinite(g.distance) || !std::isfinite(g.angleDegrees);
          o.sampledSide[i][0] = std::max(o.sampledSide[i][0], g.distance);
          if (m.order >= 1) o.sampledSide[i][1] = std::max(o.sampledSide[i][1], g.angleDegrees);
          const double r = (k + 0.5) / kSamplesPerSide;
          if (m.order >= 2 && !(o.acrossMeasure && InAZone(zones[static_cast<std::size_t>(i)], r)))
            o.sampledSide[i][2] =
                std::max(o.sampledSide[i][2], o.acrossMeasure ? g.curvature : g.meanGaussian);
        }
        if (iDetail && m.order >= 1) {
          *iDetail << "side " << i + 1 << " G1 angle every 4th sample:";
          for (std::size_t k = 0; k < each.size(); k += 4)
            *iDetail << " " << std::setprecision(3) << each[k].angleDegrees;
          *iDetail << std::setprecision(6) << "\n";
        }
        if (iDetail && m.order == 2) {
          *iDetail << "side " << i + 1 << " G2 gap every 4th sample:";
          for (std::size_t k = 0; k < each.size(); k += 4)
            *iDetail << " " << std::setprecision(3)
                     << (o.acrossMeasure ? each[k].curvature : each[k].meanGaussian);
          *iDetail << std::setprecision(6) << "\n";
        }
        for (int order = 0; order <= m.order; ++order)
          o.nonFinite |= !std::isfinite(o.reportedSide[i][order]);
      }
    }
  }
  if (iDetail) {
    *iDetail << "code " << o.code << " G2 loaded " << o.g2Loaded << " incompatibilities "
             << o.incompatibilities << " surface " << o.surface << "\n";
    fill->BeginningIncompatibility();
    int first = 0, second = 0;
    double at1 = 0.0, at2 = 0.0, value = 0.0;
    FillingIncompatibilityType type{};
    while (fill->GetNextIncompatibility(first, second, at1, at2, type, value))
      *iDetail << "incompatibility " << static_cast<int>(type) << " between positions " << first
               << " at " << at1 << " and " << second << " at " << at2 << ": " << value << "\n";
    for (int i = 0; i < o.sides; ++i) {
      const MixedSide& m = iCase.sides[static_cast<std::size_t>(i)];
      *iDetail << "side " << i + 1 << " patch " << m.side.patch << " (" << m.side.a[0] << ", "
               << m.side.a[1] << ") to (" << m.side.b[0] << ", " << m.side.b[1] << ") G" << m.order
               << " tol " << m.tolG0 << " " << m.tolG1 << " " << m.tolG2 << " zones at "
               << zones[static_cast<std::size_t>(i)].size() << " reported " << o.reportedSide[i][0]
               << " " << o.reportedSide[i][1] << " " << o.reportedSide[i][2] << " sampled "
               << o.sampledSide[i][0] << " " << o.sampledSide[i][1] << " " << o.sampledSide[i][2]
               << "\n";
    }
  }
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return o;
}

MixedOutcome RunMixedIsolated(const MixedCase& iCase, unsigned iSeconds) {
  const auto child = qortest::RunInChild<MixedOutcome>(
      [&iCase] {
        MixedOutcome o;
        try {
          o = RunMixed(iCase);
        } catch (...) {
          o.fate = Fate::kThrew;
        }
        return o;
      },
      iSeconds);
  if (child.finished) return child.value;
  MixedOutcome o;
  o.fate = child.signal == SIGALRM ? Fate::kTimedOut : Fate::kCrashed;
  o.signal = child.signal;
  return o;
}

void PrintMixedCase(std::ostream& os, const MixedCase& c, const MixedOutcome& o) {
  static const char* kFates[] = {"ran", "threw", "crashed", "timed out"};
  short highest = 0;
  for (const MixedSide& m : c.sides) highest = std::max(highest, m.order);
  os << "mixed seed " << c.seed << " " << kBodyNames[static_cast<int>(c.body)] << " level "
     << c.level << " up to G" << highest << " sides " << c.sides.size() << std::setprecision(3)
     << " size " << c.size << " u " << c.u0 << " to " << c.u1 << " v " << c.v0 << " to " << c.v1
     << (c.support ? " support" : "") << (c.acrossTheSeam ? " seam" : "") << " | "
     << kFates[static_cast<int>(o.fate)];
  if (o.fate == Fate::kRan) {
    const std::array<double, 3> u = o.Understatement(c);
    os << " code " << o.code << (o.surface ? "" : " no surface") << (o.nonFinite ? " NaN" : "")
       << (o.surface || o.noSurfaceReadsNone ? "" : " STALE") << " G2 loaded " << o.g2Loaded
       << " incompatibilities " << o.incompatibilities << " reported " << o.reported[0] << " "
       << o.reported[1] << " " << o.reported[2] << " understated " << u[0] << " " << u[1] << " "
       << u[2] << (o.Understates(c) ? " UNDERSTATED" : "");
  } else if (o.signal) {
    os << " signal " << o.signal;
  }
  os << " " << std::setprecision(2) << o.seconds << " s\n";
}

namespace {

// The family's counts by body and level.
struct MixedTable {
  struct Cell {
    int cases = 0, filled = 0, failedWithSurface = 0, refused = 0, crashes = 0, timeouts = 0,
        stale = 0, nonFinite = 0;
    std::array<int, 3> understated{};
    std::array<double, 3> worst{};
    double worstSeconds = 0.0;
  };
  std::array<std::array<Cell, kLevels>, kBodies> cells{};

  void Add(const MixedCase& c, const MixedOutcome& o) {
    Cell& cell = cells[static_cast<int>(c.body)][c.level];
    ++cell.cases;
    cell.worstSeconds = std::max(cell.worstSeconds, o.seconds);
    if (o.fate == Fate::kTimedOut) {
      ++cell.timeouts;
      return;
    }
    if (o.fate != Fate::kRan) {
      ++cell.crashes;
      return;
    }
    if (!o.surface) {
      ++cell.refused;
      cell.stale += !o.noSurfaceReadsNone;
      return;
    }
    ++(o.code == 0 ? cell.filled : cell.failedWithSurface);
    cell.nonFinite += o.nonFinite;
    const std::array<double, 3> u = o.Understatement(c);
    for (int g = 0; g < 3; ++g) {
      cell.understated[g] += u[g] > Outcome::kReportSlack;
      cell.worst[g] = std::max(cell.worst[g], u[g]);
    }
  }

  void Print(std::ostream& os) const {
    os << "body      level  cases  filled  failed+surface  no surface  crashes  timeouts  "
          "stale  NaN  understated G0/G1/G2  sampled/reported G0/G1/G2  worst s\n";
    Cell all;
    for (int b = 0; b < kBodies; ++b)
      for (int level = 0; level < kLevels; ++level) {
        const Cell& c = cells[b][level];
        if (!c.cases) continue;
        os << std::left << std::setw(9) << kBodyNames[b] << std::right << std::setw(6)
           << (level == kLevels - 1 ? "6+" : std::to_string(level)) << std::setw(7) << c.cases
           << std::setw(8) << c.filled << std::setw(16) << c.failedWithSurface << std::setw(12)
           << c.refused << std::setw(9) << c.crashes << std::setw(10) << c.timeouts << std::setw(7)
           << c.stale << std::setw(5) << c.nonFinite << std::setw(12) << c.understated[0] << "/"
           << c.understated[1] << "/" << c.understated[2] << std::setprecision(3) << std::setw(14)
           << c.worst[0] << "/" << c.worst[1] << "/" << c.worst[2] << std::fixed
           << std::setprecision(2) << std::setw(9) << c.worstSeconds << std::defaultfloat << "\n";
        all.cases += c.cases, all.filled += c.filled, all.failedWithSurface += c.failedWithSurface;
        all.refused += c.refused, all.crashes += c.crashes, all.timeouts += c.timeouts;
        all.stale += c.stale, all.nonFinite += c.nonFinite;
        for (int g = 0; g < 3; ++g) {
          all.understated[g] += c.understated[g];
          all.worst[g] = std::max(all.worst[g], c.worst[g]);
        }
        all.worstSeconds = std::max(all.worstSeconds, c.worstSeconds);
      }
    os << std::left << std::setw(9) << "all" << std::right << std::setw(13) << all.cases
       << std::setw(8) << all.filled << std::setw(16) << all.failedWithSurface << std::setw(12)
       << all.refused << std::setw(9) << all.crashes << std::setw(10) << all.timeouts
       << std::setw(7) << all.stale << std::setw(5) << all.nonFinite << std::setw(12)
       << all.understated[0] << "/" << all.understated[1] << "/" << all.understated[2]
       << std::setprecision(3) << std::setw(14) << all.worst[0] << "/" << all.worst[1] << "/"
       << all.worst[2] << std::fixed << std::setprecision(2) << std::setw(9) << all.worstSeconds
       << std::defaultfloat << "\n";
  }

  bool Holds() const {
    for (const auto& row : cells)
      for (const Cell& c : row)
        if (c.crashes + c.timeouts + c.stale + c.nonFinite + c.understated[0] + c.understated[1] +
                c.understated[2] >
            0)
          return false;
    return true;
  }
};

constexpr unsigned kSliceSeconds = qortest::ChildSeconds(60);

class MixedSlice : public ::testing::TestWithParam<int> {};

TEST_P(MixedSlice, ReportsWhatItHandsOut) {
  const MixedCase c = MakeMixedCase(static_cast<std::uint64_t>(GetParam()));
  const MixedOutcome o = RunMixedIsolated(c, kSliceSeconds);
  std::ostringstream line;
  PrintMixedCase(line, c, o);
  SCOPED_TRACE(line.str());
  ASSERT_EQ(o.fate, Fate::kRan);
  EXPECT_TRUE(o.Holds(c));
  const std::array<double, 3> u = o.Understatement(c);
  for (int g = 0; g < 3; ++g) {
    EXPECT_LE(u[g], Outcome::kReportSlack) << "G" << g;
  }
}

// Every tenth seed of the family's first 300, through every level, body and order, with
// and without a support, but for the four that take more than five seconds (50, 90, 100,
// 230: the fill's own time at tight tolerances); and 367, whose result lies tens of units
// from two sides of wide tolerances and passes them elsewhere at 88 and 72 degrees.
std::vector<int> SliceSeeds() {
  std::vector<int> seeds;
  for (int seed = 0; seed < 300; seed += 10)
    if (seed != 50 && seed != 90 && seed != 100 && seed != 230) seeds.push_back(seed);
  seeds.push_back(367);
  return seeds;
}

INSTANTIATE_TEST_SUITE_P(Seeds, MixedSlice, ::testing::ValuesIn(SliceSeeds()));

// A side that cannot be projected on the surface the initial-surface phases made ends the
// run with 2 and no surface: nothing is handed out, so nothing is measured, and every order
// a side asked reads 1e123, for the side and overall. (These runs used to report what the
// phases' own check had read on that initial surface: 3.92 and 5.58 degrees overall on
// the cylinder at level 2, 0.585 and 19.1 degrees on the torus at level 5.)
TEST(MixedFamily, ARunThatHandsOutNoSurfaceReadsNothingMeasured) {
  for (const std::uint64_t seed : {23u, 30u, 136u, 145u}) {
    const MixedCase c = MakeMixedCase(seed);
    const MixedOutcome o = RunMixed(c);
    std::ostringstream line;
    PrintMixedCase(line, c, o);
    SCOPED_TRACE(line.str());
    EXPECT_EQ(o.code, 2);
    ASSERT_FALSE(o.surface);
    EXPECT_TRUE(o.noSurfaceReadsNone);
  }
}

}  // namespace

int RunMixedSweep(int iCases, std::uint64_t iFirst, unsigned iSeconds, bool iAll) {
  const auto start = std::chrono::steady_clock::now();
  MixedTable table;
  for (int k = 0; k < iCases; ++k) {
    const MixedCase c = MakeMixedCase(iFirst + static_cast<std::uint64_t>(k));
    const MixedOutcome o = RunMixedIsolated(c, iSeconds);
    table.Add(c, o);
    if (iAll || !o.Holds(c) || o.Understates(c)) PrintMixedCase(std::cout, c, o);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "\n";
  table.Print(std::cout);
  std::cout << iCases << " mixed cases in " << std::fixed << std::setprecision(1) << seconds
            << " s\n"
            << std::defaultfloat;
  const bool holds = table.Holds();
  std::cout << (holds ? "the mixed family holds\n" : "the mixed family FAILS\n");
  return holds ? 0 : 1;
}

}  // namespace qorsweep
