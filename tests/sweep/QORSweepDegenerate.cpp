#include "QORSweepDegenerate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <limits>
#include <memory>
#include <numbers>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "QORGeoFilling.h"
#include "QORSweepRun.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "math/QORTolerance.h"
#include "support/QORTestChild.h"

namespace qorsweep {

// The rational quadratic quarter circle from (1, 0) to (0, 1): its three poles and weights.
constexpr double kQuarterX[3] = {1.0, 1.0, 0.0}, kQuarterY[3] = {0.0, 1.0, 1.0};
constexpr double kQuarterW[3] = {1.0, std::numbers::sqrt2 / 2.0, 1.0};

void Place(NurbsData& ioSurface, double iScale, const Vec3& iOffset) {
  for (Vec3& p : ioSurface.poles)
    for (int k = 0; k < 3; ++k) p[k] = iScale * p[k] + iOffset[k];
}

// An octant of the unit sphere over [0, 1]²: the row of poles at v = 1 is the pole.
NurbsData SphereOctant() {
  NurbsData s;
  s.degreeU = s.degreeV = 2;
  s.knotsU = s.knotsV = {0.0, 0.0, 0.0, 1.0, 1.0, 1.0};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      s.poles.push_back({kQuarterX[j] * kQuarterX[i], kQuarterX[j] * kQuarterY[i], kQuarterY[j]});
      s.weights.push_back(kQuarterW[i] * kQuarterW[j]);
    }
  return s;
}

// A quarter of a cone of base radius 1 at z = 0 and its apex at z = iHeight, at v = 1.
NurbsData ConeQuarter(double iHeight) {
  NurbsData s;
  s.degreeU = 2, s.degreeV = 1;
  s.knotsU = {0.0, 0.0, 0.0, 1.0, 1.0, 1.0};
  s.knotsV = {0.0, 0.0, 1.0, 1.0};
  for (int i = 0; i < 3; ++i) {
    s.poles.push_back({kQuarterX[i], kQuarterY[i], 0.0});
    s.poles.push_back({0.0, 0.0, iHeight});
    s.weights.push_back(kQuarterW[i]);
    s.weights.push_back(kQuarterW[i]);
  }
  return s;
}

namespace {

using UV = std::array<double, 2>;

constexpr double kReversedShare = 0.4;
// The neighbour is poisoned this far about a point a quarter along a side, as a share of
// the side's length in parameters: well inside the samples at the ends and the middle.
constexpr double kPoisonShare = 0.03;
// The oracle's samples a side, and the share of a tolerance below which a sampled gap is
// not held against a report: those of the sweep.
constexpr int kSamplesPerSide = 200;
constexpr double kFloorShare = 0.1;

const char* const kKindNames[kDegeneracies] = {"pole",     "apex", "NaN",
                                               "infinity", "open", "single side"};

// A polygon that reaches the row v = 1: a side along it (a quadrangle or a pentagon), or
// only a corner on it (a triangle).
std::vector<UV> CornersToTheTop(Random& ioRandom) {
  const double u0 = ioRandom.Uniform(0.05, 0.4), u1 = ioRandom.Uniform(0.6, 0.95);
  const double v0 = ioRandom.Uniform(0.3, 0.8), um = 0.5 * (u0 + u1);
  switch (ioRandom.Integer(0, 2)) {
    case 0:
      return {{u0, v0}, {u1, v0}, {u1, 1.0}, {u0, 1.0}};
    case 1:
      return {{u0, v0}, {um, v0 - ioRandom.Uniform(0.1, 0.25)}, {u1, v0}, {u1, 1.0}, {u0, 1.0}};
    default:
      return {{u0, v0}, {u1, v0}, {um, 1.0}};
  }
}

void ShuffleAndReverse(Random& ioRandom, std::vector<Side>& ioSides) {
  for (int k = static_cast<int>(ioSides.size()) - 1; k > 0; --k)
    std::swap(ioSides[k], ioSides[ioRandom.Integer(0, k)]);
  for (Side& side : ioSides)
    if (ioRandom.Chance(kReversedShare)) std::swap(side.a, side.b);
}

// A pole or an apex: the size sets the tolerances as in the random sweep.
void MakeCollapsed(Random& ioRandom, DegenerateCase& ioCase) {
  const double size = std::pow(10.0, ioRandom.Uniform(0.0, 3.0));
  ioCase.tolG0 = std::max(1e-4 * size, 1e-3);
  ioCase.tolG1 = 0.5;
  ioCase.tolG2 = 0.05 * 100.0 / size;
  ioCase.neighbour =
      ioCase.kind == Degeneracy::kPole ? SphereOctant() : ConeQuarter(ioRandom.Uniform(0.5, 2.0));
  const Vec3 offset = {ioRandom.Uniform(-1e3, 1e3), ioRandom.Uniform(-1e3, 1e3),
                       ioRandom.Uniform(-1e3, 1e3)};
  Place(ioCase.neighbour, size, offset);
  const std::vector<UV> corners = CornersToTheTop(ioRandom);
  for (std::size_t k = 0; k < corners.size(); ++k)
    ioCase.sides.push_back({corners[k], corners[(k + 1) % corners.size()]});
  ShuffleAndReverse(ioRandom, ioCase.sides);
}

// A hole of the random sweep, poisoned, opened or cut down to one side.
void MakeFromRandomHole(Random& ioRandom, DegenerateCase& ioCase) {
  const Case base = MakeCase(ioCase.seed);
  ioCase.tolG0 = base.tolG0, ioCase.tolG1 = base.tolG1, ioCase.tolG2 = base.tolG2;
  ioCase.neighbour = base.neighbour;
  ioCase.sides = base.sides;
  const int n = static_cast<int>(ioCase.sides.size());
  switch (ioCase.kind) {
    case Degeneracy::kNaN:
    case Degeneracy::kInfinity: {
      const Side& side = ioCase.sides[ioRandom.Integer(0, n - 1)];
      const double fraction = ioRandom.Chance(0.5) ? 0.25 : 0.75;
      ioCase.poisonAt = {side.a[0] + fraction * (side.b[0] - side.a[0]),
                         side.a[1] + fraction * (side.b[1] - side.a[1])};
      ioCase.poisonRadius = kPoisonShare * std::hypot(side.b[0] - side.a[0], side.b[1] - side.a[1]);
      break;
    }
    case Degeneracy::kOpen:
      for (int k = ioRandom.Integer(1, std::min(2, n - 2)); k > 0; --k)
        ioCase.sides.erase(ioCase.sides.begin() +
                           ioRandom.Integer(0, static_cast<int>(ioCase.sides.size()) - 1));
      break;
    default:
      ioCase.sides.resize(1);
      break;
  }
}

// The neighbour, answering NaN or infinity in a small disc of its parameters.
class PoisonedSurface final : public QORSurface {
 public:
  PoisonedSurface(const QORSurface& iInner, const UV& iAt, double iRadius, double iValue)
      : QORSurface(iInner.GetLimits()),
        _Inner(iInner),
        _At(iAt),
        _Radius(iRadius),
        _Value(iValue) {}
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override {
    if (std::hypot(u - _At[0], v - _At[1]) >= _Radius) return _Inner.EvalFrame(u, v, order, f);
    const QORMathVector bad(_Value, _Value, _Value);
    f = QORSurfaceFrame();
    f.S = QORMathPoint(_Value, _Value, _Value);
    f.Su = f.Sv = f.Suu = f.Suv = f.Svv = f.Suuu = f.Suuv = f.Suvv = f.Svvv = bad;
  }

 private:
  const QORSurface& _Inner;
  UV _At;
  double _Radius, _Value;
};

// Whether iSide is a single point in space (the pole row, the apex): its ends and middle
// coincide to rounding.
bool IsOnePoint(const NurbsData& iNeighbour, const Side& iSide) {
  const Vec3 a = iNeighbour.Eval(iSide.a[0], iSide.a[1]).s;
  const Vec3 b = iNeighbour.Eval(iSide.b[0], iSide.b[1]).s;
  const Vec3 m =
      iNeighbour.Eval(0.5 * (iSide.a[0] + iSide.b[0]), 0.5 * (iSide.a[1] + iSide.b[1])).s;
  const double size = 1.0 + std::hypot(a[0], a[1], a[2]);
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]) < 1e-9 * size &&
         std::hypot(a[0] - m[0], a[1] - m[1], a[2] - m[2]) < 1e-9 * size;
}

// By order, the largest ratio over the sides of the gap the oracle samples outside the
// relaxed zones to the one iFill reports for that side. G2 is the gap across the sides
// from level 4 on, by the mean and Gaussian curvatures below. oBlownUp: the result is
// blown up far beyond a side measured.
std::array<double, 3> Understatement(const DegenerateCase& iCase, QORGeoFilling& iFill,
                                     const std::vector<QORPLine*>& iSides, const NurbsData& iResult,
                                     bool& oBlownUp) {
  std::array<double, 3> worst{};
  int count = 0;
  const std::vector<Kept> kept = KeptShares(iFill, iSides, count);
  const bool across = iCase.level >= 4 && iCase.order == 2;
  const double tol[3] = {iCase.tolG0, iCase.tolG1, iCase.tolG2};
  for (std::size_t i = 0; i < iSides.size(); ++i) {
    if (IsOnePoint(iCase.neighbour, iCase.sides[i])) continue;  // no normal to measure against
    const Gaps g = SampleSide(iResult, iCase.neighbour, iCase.sides[i], kSamplesPerSide,
                              kept[i].from, kept[i].to);
    if (!g.finite) continue;
    oBlownUp = oBlownUp || BlownUp(iResult, iCase.neighbour, iCase.sides[i]);
    const int index = static_cast<int>(i) + 1;
    const double got[3] = {g.distance, g.angleDegrees, across ? g.curvature : g.meanGaussian};
    const double reported[3] = {iFill.GetG0MaxDeviation(index), iFill.GetG1MaxDeviation(index),
                                iFill.GetG2MaxDeviation(index)};
    for (int k = 0; k <= std::min<int>(iCase.order, 2); ++k) {
      const double floor = kFloorShare * tol[k];
      if (got[k] > floor) worst[k] = std::max(worst[k], got[k] / std::max(reported[k], floor));
    }
  }
  return worst;
}

}  // namespace

DegenerateCase MakeDegenerateCase(std::uint64_t iSeed) {
  DegenerateCase c;
  c.seed = iSeed;
  c.level = static_cast<int>(iSeed % kLevels);
  c.order = static_cast<short>((iSeed / kLevels) % kOrders);
  c.kind = static_cast<Degeneracy>((iSeed / (kLevels * kOrders)) % kDegeneracies);
  Random random(iSeed * 0x9e3779b97f4a7c15ULL + 7);
  if (c.kind == Degeneracy::kPole || c.kind == Degeneracy::kApex)
    MakeCollapsed(random, c);
  else
    MakeFromRandomHole(random, c);
  constexpr double kScales[] = {1.0, 1e-3, 1e3};
  c.factoryScale = kScales[(iSeed / (kLevels * kOrders * kDegeneracies)) % 3];
  if (c.factoryScale != 1.0) {
    Place(c.neighbour, c.factoryScale, {0.0, 0.0, 0.0});
    c.tolG0 *= c.factoryScale;
    c.tolG2 /= c.factoryScale;
  }
  return c;
}

bool DegenerateOutcome::Holds() const {
  return fate == Fate::kRan && !(code == 0 && surface && nonFinite);
}

DegenerateOutcome RunDegenerate(const DegenerateCase& iCase) {
  const auto start = std::chrono::steady_clock::now();
  DegenerateOutcome o;
  QORGeoFactory factory{QORTolerance(iCase.factoryScale)};
  QORSurface* support = MakeNeighbour(factory, iCase.neighbour);
  if (iCase.kind == Degeneracy::kNaN || iCase.kind == Degeneracy::kInfinity) {
    const double value =
        iCase.kind == Degeneracy::kNaN ? std::nan("") : std::numeric_limits<double>::infinity();
    support =
        factory.Adopt(new PoisonedSurface(*support, iCase.poisonAt, iCase.poisonRadius, value));
  }
  std::vector<QORPLine*> sides;
  for (const Side& side : iCase.sides)
    sides.push_back(factory.CreatePLine(support, {side.a[0], side.a[1]}, {side.b[0], side.b[1]}));
  {
    std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
    for (QORPLine* side : sides)
      fill->AddConstraint(side, side->GetLimits(), iCase.order, 1, iCase.tolG0, iCase.tolG1,
                          iCase.tolG2);
    fill->SetLevel(iCase.level);
    o.code = fill->Run();
    const QORNurbsSurface* surface = fill->GetSurface();
    o.surface = surface != nullptr;
    if (surface) {
      o.reported = {fill->GetG0MaxDeviation(), fill->GetG1MaxDeviation(),
                    fill->GetG2MaxDeviation()};
      for (int g = 0; g <= iCase.order; ++g)
        o.nonFinite = o.nonFinite || !std::isfinite(o.reported[g]);
      NurbsData result;
      if (!ReadResult(*surface, result))
        o.nonFinite = true;
      else if (iCase.kind == Degeneracy::kPole || iCase.kind == Degeneracy::kApex)
        o.understatement = Understatement(iCase, *fill, sides, result, o.blownUp);
    }
  }
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return o;
}

DegenerateOutcome RunDegenerateIsolated(const DegenerateCase& iCase, unsigned iSeconds) {
  const auto child = qortest::RunInChild<DegenerateOutcome>(
      [&iCase] {
        DegenerateOutcome o;
        try {
          o = RunDegenerate(iCase);
        } catch (...) {
          o.fate = Fate::kThrew;
        }
        return o;
      },
      iSeconds);
  DegenerateOutcome o = child.value;
  if (!child.finished) {
    o = DegenerateOutcome();
    o.fate = child.signal == SIGALRM ? Fate::kTimedOut : Fate::kCrashed;
    o.signal = child.signal;
  }
  o.peakKilobytes = child.peakKilobytes;
  return o;
}

void DegenerateTable::Add(const DegenerateCase& iCase, const DegenerateOutcome& iOutcome) {
  Cell& cell = cells[static_cast<int>(iCase.kind)][iCase.level];
  ++cell.cases;
  switch (iOutcome.fate) {
    case Fate::kCrashed:
      ++cell.crashes;
      break;
    case Fate::kThrew:
      ++cell.escapes;
      break;
    case Fate::kTimedOut:
      ++cell.timeouts;
      break;
    case Fate::kRan:
      if (iOutcome.code == 0 && iOutcome.surface) {
        ++cell.filled;
        cell.nonFinite += iOutcome.nonFinite;
      } else {
        ++cell.refused;
      }
      break;
  }
  cell.worstSeconds = std::max(cell.worstSeconds, iOutcome.seconds);
  if (iOutcome.fate == Fate::kRan && iOutcome.seconds > worstSeconds)
    worstSeconds = iOutcome.seconds, worstSeed = iCase.seed;
  if (iOutcome.peakKilobytes > peakKilobytes)
    peakKilobytes = iOutcome.peakKilobytes, peakSeed = iCase.seed;
}

void DegenerateTable::Print(std::ostream& os) const {
  os << "kind         level  cases  filled  refused  crashes  escapes  timeouts  NaN  worst s\n";
  Cell total;
  for (int kind = 0; kind < kDegeneracies; ++kind)
    for (int level = 0; level < kLevels; ++level) {
      const Cell& c = cells[kind][level];
      if (!c.cases) continue;
      os << std::left << std::setw(12) << kKindNames[kind] << std::right << std::setw(6)
         << (level == kLevels - 1 ? "6+" : std::to_string(level)) << std::setw(7) << c.cases
         << std::setw(8) << c.filled << std::setw(9) << c.refused << std::setw(9) << c.crashes
         << std::setw(9) << c.escapes << std::setw(10) << c.timeouts << std::setw(5) << c.nonFinite
         << std::setw(9) << std::fixed << std::setprecision(2) << c.worstSeconds
         << std::defaultfloat << "\n";
      total.cases += c.cases, total.filled += c.filled, total.refused += c.refused;
      total.crashes += c.crashes, total.escapes += c.escapes, total.timeouts += c.timeouts;
      total.nonFinite += c.nonFinite;
    }
  os << std::left << std::setw(12) << "all" << std::right << std::setw(13) << total.cases
     << std::setw(8) << total.filled << std::setw(9) << total.refused << std::setw(9)
     << total.crashes << std::setw(9) << total.escapes << std::setw(10) << total.timeouts
     << std::setw(5) << total.nonFinite << "\n";
  os << "slowest case: seed " << worstSeed << ", " << std::fixed << std::setprecision(2)
     << worstSeconds << " s; largest child: seed " << peakSeed << ", " << peakKilobytes / 1024
     << " MB (peak resident size, the pages shared with the sweep included)\n"
     << std::defaultfloat;
}

bool DegenerateTable::Holds() const {
  for (const auto& row : cells)
    for (const Cell& c : row)
      if (c.crashes + c.escapes + c.timeouts + c.nonFinite > 0) return false;
  return true;
}

void PrintDegenerateCase(std::ostream& os, const DegenerateCase& c, const DegenerateOutcome& o) {
  static const char* kFates[] = {"ran", "threw", "crashed", "timed out"};
  os << "degenerate seed " << c.seed << " " << kKindNames[static_cast<int>(c.kind)] << " level "
     << c.level << " G" << c.order << " sides " << c.sides.size() << " scale " << c.factoryScale
     << " | " << kFates[static_cast<int>(o.fate)];
  if (o.fate == Fate::kRan)
    os << " code " << o.code << (o.surface ? "" : " no surface") << (o.nonFinite ? " NaN" : "")
       << std::setprecision(3) << " reported " << o.reported[0] << " " << o.reported[1] << " "
       << o.reported[2] << " understated " << o.understatement[0] << " " << o.understatement[1]
       << " " << o.understatement[2] << (o.blownUp ? " blown up" : "");
  else if (o.signal)
    os << " signal " << o.signal;
  os << " " << std::setprecision(2) << o.seconds << " s " << o.peakKilobytes / 1024 << " MB\n";
}

namespace {

// The slice that runs with the tests: every order of the kinds below at levels 0 and 4,
// and the pole at the highest level and with a scaled factory,
// each in a child of its own, since a hang or an abort is what the family looks for.
constexpr unsigned kSliceSeconds = qortest::ChildSeconds(60);
constexpr Degeneracy kSliceKinds[] = {Degeneracy::kPole, Degeneracy::kApex,
                                      Degeneracy::kNaN,  Degeneracy::kInfinity,
                                      Degeneracy::kOpen, Degeneracy::kSingleSide};

std::vector<int> SliceSeeds() {
  std::vector<int> seeds;
  for (Degeneracy kind : kSliceKinds)
    for (int order = 0; order < kOrders; ++order)
      for (int level : {0, 4})
        seeds.push_back(level + kLevels * (order + kOrders * static_cast<int>(kind)));
  // The highest level, and a factory a thousand times larger, on the pole in tangency.
  const int pole = kLevels * (1 + kOrders * static_cast<int>(Degeneracy::kPole));
  seeds.push_back(pole + kLevels - 1);
  seeds.push_back(pole + 2 * kLevels * kOrders * kDegeneracies);
  return seeds;
}

class DegenerateSlice : public ::testing::TestWithParam<int> {};

TEST_P(DegenerateSlice, EndsWithACodeAndFiniteFigures) {
  const DegenerateCase c = MakeDegenerateCase(static_cast<std::uint64_t>(GetParam()));
  const DegenerateOutcome o = RunDegenerateIsolated(c, kSliceSeconds);
  std::ostringstream line;
  PrintDegenerateCase(line, c, o);
  SCOPED_TRACE(line.str());
  EXPECT_EQ(o.fate, Fate::kRan);
  EXPECT_TRUE(o.Holds());
  // A fill whose corner or side lies on the pole or the apex reports, side by side, at
  // least what the oracle samples outside the relaxed zones, up to the sweep's slack. The
  // distance is held below level 4 only where the fill is not blown up far beyond its
  // sides (the apex in curvature at level 0 is): such a fill passes near them along strips
  // narrower than the oracle is sure to find, and the distance it finds bounds the nearest
  // one from above only.
  for (int g = 0; g < 3; ++g) {
    if (g == 0 && c.level < 4 && o.blownUp) continue;
    EXPECT_LE(o.understatement[g], Outcome::kReportSlack) << "G" << g;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, DegenerateSlice, ::testing::ValuesIn(SliceSeeds()));

// The collapsed sides are what they claim: the row v = 1 of the sphere and of the cone is
// one point, by the oracle's own evaluation.
TEST(DegenerateFamily, TopRowIsOnePoint) {
  for (std::uint64_t seed : {0ULL, 21ULL}) {
    const DegenerateCase c = MakeDegenerateCase(seed);
    ASSERT_TRUE(c.kind == Degeneracy::kPole || c.kind == Degeneracy::kApex);
    const Vec3 top = c.neighbour.Eval(0.0, 1.0).s;
    for (double u : {0.2, 0.5, 1.0}) {
      const Vec3 p = c.neighbour.Eval(u, 1.0).s;
      EXPECT_LT(std::hypot(p[0] - top[0], p[1] - top[1], p[2] - top[2]),
                1e-9 * (1.0 + std::hypot(top[0], top[1], top[2])));
    }
  }
}

}  // namespace

int RunDegenerateSweep(int iCases, std::uint64_t iFirst, unsigned iSeconds, bool iAll) {
  const auto start = std::chrono::steady_clock::now();
  DegenerateTable table;
  for (int k = 0; k < iCases; ++k) {
    const DegenerateCase c = MakeDegenerateCase(iFirst + static_cast<std::uint64_t>(k));
    const DegenerateOutcome o = RunDegenerateIsolated(c, iSeconds);
    table.Add(c, o);
    if (iAll || !o.Holds()) PrintDegenerateCase(std::cout, c, o);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "\n";
  table.Print(std::cout);
  std::cout << iCases << " degenerate cases in " << std::fixed << std::setprecision(1) << seconds
            << " s\n"
            << std::defaultfloat;
  const bool holds = table.Holds();
  std::cout << (holds ? "the degenerate family holds\n" : "the degenerate family FAILS\n");
  return holds ? 0 : 1;
}

}  // namespace qorsweep
