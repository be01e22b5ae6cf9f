// The seeded sweep of random holes. Without arguments, a slice of it as tests: one case
// per level and order, run in this process so that the sanitizers see every fault and
// leak. With --sweep, the whole sweep, each case in a child of its own, and its table.
//
//   test_sweep --sweep [--cases N] [--first SEED] [--seconds LIMIT] [--all] [--ends]
//   test_sweep --case SEED [--level LEVEL]
//   test_sweep --degenerate [--cases N] [--first SEED] [--seconds LIMIT] [--all]
//   test_sweep --corners [--cases N] [--first SEED] [--ends]
//   test_sweep --mixed [--cases N] [--first SEED] [--seconds LIMIT] [--all]
//   test_sweep --mixed-case SEED
//
// With --ends the oracle's 200 samples a side stand at k / 199, the ends included, instead
// of (k + 0.5) / 200.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>

#include "QORSweepCorners.h"
#include "QORSweepDegenerate.h"
#include "QORSweepMixed.h"
#include "QORSweepRun.h"
#include "support/QORTestChild.h"

namespace {
using qorsweep::Case;
using qorsweep::Outcome;

// One case per level and order: seeds 0 to 20 run through all of them.
constexpr int kSliceCases = qorsweep::kLevels * qorsweep::kOrders;
constexpr int kDefaultCases = 1050;
constexpr unsigned kDefaultSeconds = 60;
constexpr double kWellPosedShare = 0.95;
constexpr int kCornerCases = 100;

// The oracle's own evaluation against a formula: poles at the Greville abscissae ξ of
// clamped cubic knots reproduce S(u, v) = (u, v, uv) exactly (Σ ξi Ni(u) = u), whatever
// the inner knots, and equal weights change nothing.
TEST(SweepOracle, EvaluatesTheBilinearSurfaceItRepresents) {
  qorsweep::NurbsData s;
  s.knotsU = {-2.0, -2.0, -2.0, -2.0, -1.3, 0.4, 1.0, 1.0, 1.0, 1.0};
  s.knotsV = {5.0, 5.0, 5.0, 5.0, 5.7, 7.0, 7.0, 7.0, 7.0};
  s.uMin = -2.0, s.uMax = 1.0, s.vMin = 5.0, s.vMax = 7.0;
  auto greville = [](const std::vector<double>& k, int i) {
    return (k[i + 1] + k[i + 2] + k[i + 3]) / 3.0;
  };
  for (int i = 0; i < s.CountU(); ++i)
    for (int j = 0; j < s.CountV(); ++j) {
      const double x = greville(s.knotsU, i), y = greville(s.knotsV, j);
      s.poles.push_back({x, y, x * y});
    }
  for (bool rational : {false, true}) {
    s.weights.assign(rational ? s.poles.size() : 0, 2.0);
    for (double u : {-2.0, -1.3, -0.2, 0.9999, 1.0})
      for (double v : {5.0, 5.3, 5.7, 6.5, 7.0}) {
        const qorsweep::Frame f = s.Eval(u, v);
        const qorsweep::Vec3 expected[] = {{u, v, u * v}, {1, 0, v}, {0, 1, u},
                                           {0, 0, 0},     {0, 0, 1}, {0, 0, 0}};
        const qorsweep::Vec3* got[] = {&f.s, &f.su, &f.sv, &f.suu, &f.suv, &f.svv};
        for (int k = 0; k < 6; ++k)
          for (int c = 0; c < 3; ++c)
            EXPECT_NEAR((*got[k])[c], expected[k][c], 1e-12) << k << " " << u << " " << v;
      }
  }
}

// The foot search against distances known in closed form: a flat sliver in z = 0 whose
// parametrisation nearly folds (Su and Sv almost parallel, as at the tip of a thin fill),
// sampled from the plane z = h. Above the sliver the distance is h; beside its straight
// edge v = 0 (the x axis), sqrt(e² + h²) with the foot on that edge. A single Newton
// descent from the nearest grid node stalls here at up to five times the distance.
TEST(SweepOracle, FindsTheFootOnANearlyFoldedSliver) {
  constexpr double kHeight = 1e-3;
  struct Row {
    double width, bend;  // of the sliver's wide end; where its far corner leans in
    double beside;       // 0: the line runs inside the sliver; e: at y = −e beside it
  };
  const Row rows[] = {{0.05, 0.98, 0.0},   {0.01, 0.995, 0.0},   {0.002, 0.9, 0.0},
                      {0.05, 0.98, 0.002}, {0.002, 0.98, 0.002}, {0.002, 0.98, 0.02}};
  for (const Row& row : rows) {
    qorsweep::NurbsData sliver;
    sliver.degreeU = sliver.degreeV = 1;
    sliver.knotsU = sliver.knotsV = {0.0, 0.0, 1.0, 1.0};
    sliver.poles = {{0, 0, 0}, {row.bend, row.width, 0}, {1, 0, 0}, {1, row.width, 0}};
    qorsweep::NurbsData plane;  // S(u, v) = (u, v, h) on [0, 1] × [−1, 1]
    plane.degreeU = plane.degreeV = 1;
    plane.knotsU = {0.0, 0.0, 1.0, 1.0};
    plane.knotsV = {-1.0, -1.0, 1.0, 1.0};
    plane.vMin = -1.0;
    plane.poles = {{0, -1, kHeight}, {0, 1, kHeight}, {1, -1, kHeight}, {1, 1, kHeight}};
    // From near the tip to the wide end: along the middle of the sliver, or beside it.
    const double y0 = row.beside > 0.0 ? -row.beside : 0.5 * row.width * 0.05;
    const double y1 = row.beside > 0.0 ? -row.beside : 0.5 * row.width;
    const qorsweep::Gaps g =
        qorsweep::SampleBoundary(sliver, plane, {{{0.05, y0}, {0.99, y1}}}, 200);
    EXPECT_NEAR(g.distance, std::hypot(row.beside, kHeight), 1e-12)
        << row.width << " " << row.bend << " " << row.beside;
    EXPECT_NEAR(g.angleDegrees, 0.0, 1e-5);
    EXPECT_TRUE(g.finite);
  }
}

// Both G2 measures of the oracle against the saddle S = (u, v, uv), which the bilinear
// poles above represent, beside the plane z = 0 (curvatures 0). With W² = 1 + u² + v²:
// K = −1 / W⁴, H = −uv / W³, and across the line v = v0 the normal curvature is
// −2uv / W³ (the direction (−F, E) of the parameters, normal to Su).
TEST(SweepOracle, MeasuresCurvatureGapsAgainstTheSaddle) {
  qorsweep::NurbsData saddle, plane;
  saddle.degreeU = saddle.degreeV = plane.degreeU = plane.degreeV = 1;
  saddle.knotsU = saddle.knotsV = plane.knotsU = plane.knotsV = {-2.0, -2.0, 2.0, 2.0};
  saddle.uMin = saddle.vMin = plane.uMin = plane.vMin = -2.0;
  saddle.uMax = saddle.vMax = plane.uMax = plane.vMax = 2.0;
  saddle.poles = {{-2, -2, 4}, {-2, 2, -4}, {2, -2, -4}, {2, 2, 4}};
  plane.poles = {{-3, -3, 0}, {-3, 3, 0}, {3, -3, 0}, {3, 3, 0}};
  plane.uMin = plane.vMin = -3.0, plane.uMax = plane.vMax = 3.0;
  plane.knotsU = plane.knotsV = {-3.0, -3.0, 3.0, 3.0};
  for (const auto& [u, v] : {std::pair{0.3, 0.5}, std::pair{-0.7, 0.2}, std::pair{1.1, -0.9}}) {
    const double w2 = 1.0 + u * u + v * v, w3 = std::pow(w2, 1.5);
    // One sample, halfway along a short piece of the line v = v0 through (u, v).
    const qorsweep::Side side{{u - 0.01, v}, {u + 0.01, v}};
    const qorsweep::Gaps g = qorsweep::SampleSide(plane, saddle, side, 1);
    EXPECT_NEAR(g.curvature, 2.0 * std::fabs(u * v) / w3, 1e-9) << u << " " << v;
    EXPECT_NEAR(g.meanGaussian, std::max(1.0 / w2, std::fabs(u * v) / w3), 1e-9) << u << " " << v;
  }
}

// A patch passes through its side with the neighbour's tangent plane and bends away from
// it across the side only: halfway along, the oracle finds no gap in position or angle,
// and a gap of normal curvature across of at most the bend's bound, 8 G2 tolerances.
// (The neighbours lie up to 4e5 away from the origin: positions are as exact as that.)
TEST(SweepCase, PatchesBendTheNeighbourAcrossTheirSideOnly) {
  int patchworks = 0;
  for (std::uint64_t seed = 0; seed < 60; ++seed) {
    const Case c = qorsweep::MakeCase(seed);
    if (!c.patchwork) continue;
    ++patchworks;
    for (const qorsweep::Side& side : c.sides) {
      const qorsweep::Gaps g = qorsweep::SampleSide(c.NeighbourOf(side), c.neighbour, side, 1);
      EXPECT_LE(g.distance, 1e-3 * c.tolG0) << seed;
      EXPECT_LE(g.angleDegrees, 1e-4) << seed;
      EXPECT_LE(g.curvature, 8.0 * c.tolG2 * (1.0 + 1e-6)) << seed;
    }
  }
  EXPECT_GT(patchworks, 5);
}

// G2 holes whose sides lie on patches of their own, the curvature jumping at every corner:
// each corner is a G2G2 incompatibility whose relaxed zone reaches a quarter of the sides
// that meet there. Outside those quarters the gap sampled on the result stays within the
// reported one; the gap falls steeply from each corner, and the even samples of the check
// used to start a step inside a zone's end (reported 0.21, 0.19 and 0.18 tolerances where
// the sampling finds 0.37, 0.26 and 0.32).
TEST(SweepG2, ReportsTheGapUpToWhereTheRelaxedZonesEnd) {
  for (const std::uint64_t seed : {39u, 291u, 1971u}) {
    const Case c = qorsweep::MakeCase(seed);
    ASSERT_TRUE(c.patchwork);
    ASSERT_EQ(c.order, 2);
    const Outcome o = qorsweep::RunCase(c);
    std::ostringstream line;
    qorsweep::PrintCase(line, c, o);
    SCOPED_TRACE(line.str());
    ASSERT_TRUE(o.surface);
    EXPECT_TRUE(o.acrossMeasure);
    EXPECT_EQ(o.incompatibilities, static_cast<int>(c.sides.size()));
    EXPECT_LE(o.outside.curvature, o.reported[2]);
    // Inside the zones the gap is many times larger: the exclusion is what holds.
    EXPECT_GT(o.sampled.curvature, 5.0 * o.reported[2]);
  }
}

// G2 holes with a gap between two sides: the G0G0 incompatibility drops G2 from the
// loading (G2ConstraintsLoaded 2), and the check still measures it in the sense asked,
// across the sides. The report is the largest gap across that the sampling finds; the mean
// and Gaussian measure reads far more on these fills (0.80 and 0.47 tolerances where the
// gap across is 0.47 and 0.33), so read in that measure the report would look understated.
TEST(SweepG2, MeasuresAcrossTheSidesWhenAnIncompatibilityDropsG2) {
  for (const std::uint64_t seed : {333u, 1048u}) {
    const Case c = qorsweep::MakeCase(seed);
    ASSERT_EQ(c.order, 2);
    ASSERT_GE(c.level, 4);
    const Outcome o = qorsweep::RunCase(c);
    std::ostringstream line;
    qorsweep::PrintCase(line, c, o);
    SCOPED_TRACE(line.str());
    ASSERT_TRUE(o.surface);
    ASSERT_EQ(o.g2Loaded, 2);
    EXPECT_TRUE(o.acrossMeasure);
    EXPECT_FALSE(o.Understates(c));
    EXPECT_LE(o.outside.curvature, Outcome::kReportSlack * o.reported[2]);
    EXPECT_LE(o.reported[2], 1.02 * o.sampled.curvature);
    EXPECT_GT(o.outside.meanGaussian, Outcome::kReportSlack * o.reported[2]);
  }
}

class SweepSlice : public ::testing::TestWithParam<int> {};

TEST_P(SweepSlice, HoldsTheHardRules) {
  const Case c = qorsweep::MakeCase(static_cast<std::uint64_t>(GetParam()));
  const Outcome o = qorsweep::RunCase(c);
  std::ostringstream line;
  qorsweep::PrintCase(line, c, o);
  SCOPED_TRACE(line.str());
  EXPECT_FALSE(o.nonFinite);
  EXPECT_FALSE(o.Leaks());
  EXPECT_FALSE(o.FalseSuccess(c));
  EXPECT_FALSE(o.Understates(c));
  if (o.surface) {
    EXPECT_TRUE(o.sampled.finite);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SweepSlice, ::testing::Range(0, kSliceCases));
// Cases that once left surfaces in the factory: a gap, a sliver and a corner under 7
// degrees, where the plane is refused and the surface to deform recomputed (2527, level 0),
// or the approximation of the plate fails (2045, level 1).
INSTANTIATE_TEST_SUITE_P(Leaked, SweepSlice, ::testing::Values(2045, 2527));

// A case run in a child of its own hands back what it does here, to the bit.
TEST(SweepIsolation, ChildHandsBackTheOutcome) {
  const Case c = qorsweep::MakeCase(8);  // level 1, G1
  const Outcome here = qorsweep::RunCase(c);
  const Outcome there = qorsweep::RunIsolated(c, qortest::ChildSeconds(kDefaultSeconds));
  ASSERT_EQ(there.fate, qorsweep::Fate::kRan);
  EXPECT_EQ(there.code, here.code);
  EXPECT_EQ(there.surface, here.surface);
  EXPECT_EQ(there.reported, here.reported);
  EXPECT_EQ(there.sampled.distance, here.sampled.distance);
  EXPECT_EQ(there.sampled.angleDegrees, here.sampled.angleDegrees);
  EXPECT_EQ(there.extraObjects, here.extraObjects);
}

struct Options {
  int cases = kDefaultCases;
  std::uint64_t first = 0;
  unsigned seconds = kDefaultSeconds;
  bool all = false;  // print every case, not only the misses
  qorsweep::Placement placement = qorsweep::Placement::kMidpoints;  // of the oracle's samples
};

int RunSweep(const Options& iOptions) {
  const auto start = std::chrono::steady_clock::now();
  qorsweep::Table table;
  for (int k = 0; k < iOptions.cases; ++k) {
    const Case c = qorsweep::MakeCase(iOptions.first + static_cast<std::uint64_t>(k));
    const Outcome o = qorsweep::RunIsolated(c, iOptions.seconds, iOptions.placement);
    table.Add(c, o);
    if (iOptions.all || !o.Met(c) || o.Understates(c)) qorsweep::PrintCase(std::cout, c, o);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "\n";
  table.Print(std::cout);
  std::cout << iOptions.cases << " cases in " << std::fixed << std::setprecision(1) << seconds
            << " s\n";
  const bool holds = table.Holds(kWellPosedShare, std::cout);
  std::cout << (holds ? "the sweep holds\n" : "the sweep FAILS\n");
  return holds ? 0 : 1;
}

// The family of holes among bicubic patches, each case with the figures of each side.
int RunCorners(int iCases, std::uint64_t iFirst, qorsweep::Placement iPlacement) {
  double worst = 0.0;
  for (int k = 0; k < iCases; ++k) {
    const std::uint64_t seed = iFirst + static_cast<std::uint64_t>(k);
    const qorsweep::CornerCase c = qorsweep::RandomCornerCase(seed);
    std::cout << "corners " << seed << ": ";
    qorsweep::PrintCorners(std::cout, c);
    const qorsweep::CornerOutcome o = qorsweep::RunCorners(c, &std::cout, iPlacement);
    std::cout << "reported " << o.reported << ", largest sampled outside the zones / reported "
              << o.Understatement() << "\n";
    worst = std::max(worst, o.Understatement());
  }
  std::cout << "largest sampled outside the zones / reported: " << worst << "\n";
  return 0;
}

// One case of the mixed family, with the figures of each side.
int RunOneMixed(std::uint64_t iSeed) {
  const qorsweep::MixedCase c = qorsweep::MakeMixedCase(iSeed);
  qorsweep::PrintMixedCase(std::cout, c, qorsweep::RunMixed(c, &std::cout));
  return 0;
}

int RunOne(std::uint64_t iSeed, int iLevel) {
  Case c = qorsweep::MakeCase(iSeed);
  if (iLevel >= 0) c.level = iLevel;
  qorsweep::PrintCase(std::cout, c, qorsweep::RunCase(c, &std::cout));
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  Options options;
  bool sweep = false, degenerate = false, corners = false, mixed = false, casesGiven = false;
  long long one = -1, oneMixed = -1;
  int level = -1;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    const bool hasValue = k + 1 < argc;
    if (arg == "--sweep") {
      sweep = true;
    } else if (arg == "--degenerate") {
      degenerate = true;
    } else if (arg == "--cases" && hasValue) {
      options.cases = std::atoi(argv[++k]);
      casesGiven = true;
    } else if (arg == "--first" && hasValue) {
      options.first = std::strtoull(argv[++k], nullptr, 10);
    } else if (arg == "--seconds" && hasValue) {
      options.seconds = static_cast<unsigned>(std::atoi(argv[++k]));
    } else if (arg == "--mixed") {
      mixed = true;
    } else if (arg == "--mixed-case" && hasValue) {
      oneMixed = std::strtoll(argv[++k], nullptr, 10);
    } else if (arg == "--corners") {
      corners = true;
    } else if (arg == "--all") {
      options.all = true;
    } else if (arg == "--ends") {
      options.placement = qorsweep::Placement::kWithEnds;
    } else if (arg == "--case" && hasValue) {
      one = std::strtoll(argv[++k], nullptr, 10);
    } else if (arg == "--level" && hasValue) {
      level = std::atoi(argv[++k]);
    }
  }
  if (one >= 0) return RunOne(static_cast<std::uint64_t>(one), level);
  if (oneMixed >= 0) return RunOneMixed(static_cast<std::uint64_t>(oneMixed));
  if (mixed)
    return qorsweep::RunMixedSweep(casesGiven ? options.cases : qorsweep::kMixedCases,
                                   options.first, options.seconds, options.all);
  if (corners)
    return RunCorners(casesGiven ? options.cases : kCornerCases, options.first, options.placement);
  if (degenerate)
    return qorsweep::RunDegenerateSweep(casesGiven ? options.cases : qorsweep::kDegenerateCases,
                                        options.first, options.seconds, options.all);
  if (sweep) return RunSweep(options);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
