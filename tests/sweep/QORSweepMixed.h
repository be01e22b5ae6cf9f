#pragma once
// The sweep's family of mixed holes, all from a seed: a closed body (a cylinder, a sphere,
// a torus) split into rational patches as a model splits it, a quarter of a turn each way,
// and a hole over a stretch of it whose sides lie on two rows of neighbouring patches, cut
// where the patches meet. Each side asks its own order (G0, G1 or G2) and its own
// tolerances, from a ten-millionth of the hole to 1e6; sometimes the surface to deform is
// given at creation: the whole body as one surface, its seam inside the hole or not.
// Whatever Run answers, a case holds when the filling ends in its child with a code, and
// either hands out no surface and reads 1e123 for every order asked, or hands out one
// whose reported deviations, side by side, are at least what the oracle samples on it
// outside the relaxed zones, up to the sweep's slack.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "QORSweepRun.h"

namespace qorsweep {

enum class Body { kCylinder, kSphere, kTorus };
inline constexpr int kBodies = 3;
/// The most sides a mixed hole has: four patches along each long edge, two across.
inline constexpr int kMaxMixedSides = 12;

struct MixedSide {
  Side side;  ///< on its patch, whose parameters run over [0, 1]²
  short order = 0;
  double tolG0 = 0.0, tolG1 = 0.0, tolG2 = 0.0;
};

struct MixedCase {
  std::uint64_t seed = 0;
  Body body = Body::kCylinder;
  int level = 0;
  double size = 1.0;               ///< the body's radius (the torus's tube is a third of it)
  bool support = false;            ///< the whole body given at creation as the surface to deform
  bool acrossTheSeam = false;      ///< the hole runs over the body's seam
  std::vector<NurbsData> patches;  ///< row by row, four a row
  NurbsData whole;                 ///< the whole body, one surface
  std::vector<MixedSide> sides;    ///< as handed to the filling: some reversed
  /// The hole's box in the body's parameters, where a patch is 1 × 1.
  double u0 = 0.0, u1 = 0.0, v0 = 0.0, v1 = 0.0;
};

/// The case of iSeed: consecutive seeds run through every level, then every body.
MixedCase MakeMixedCase(std::uint64_t iSeed);

/// What the filling reports of each side and what the oracle samples there: plain data,
/// so that a child can hand it back.
struct MixedOutcome {
  Fate fate = Fate::kRan;
  int signal = 0;
  int code = -1;
  bool surface = false;
  bool nonFinite = false;  ///< with a surface: a deviation, pole, weight or limit not finite
  int g2Loaded = -1;
  int incompatibilities = 0;
  int sides = 0;
  std::array<double, 3> reported{};  ///< over every curve
  std::array<std::array<double, 3>, kMaxMixedSides> reportedSide{};
  /// The largest gaps the oracle samples, in the measure reported for the side's order: G0
  /// and G1 at every sample, G2 across the sides outside the relaxed zones; 0 for an order
  /// the side did not ask.
  std::array<std::array<double, 3>, kMaxMixedSides> sampledSide{};
  /// Without a surface: every order a side asked reads 1e123, for the side and overall.
  bool noSurfaceReadsNone = true;
  bool acrossMeasure = false;  ///< G2 is reported as the gap across the sides
  double g2Floor = 0.0;        ///< the largest floor the check may take off a G2 gap
  double seconds = 0.0;

  /// By order, the largest ratio over the sides of the gap sampled outside the zones to the
  /// one reported; 0 where no sampled gap is above its floor.
  std::array<double, 3> Understatement(const MixedCase& iCase) const;
  /// A ratio above Outcome::kReportSlack.
  bool Understates(const MixedCase& iCase) const;
  /// No crash, exception or timeout; no surface ⇒ 1e123; a surface ⇒ finite figures.
  bool Holds(const MixedCase& iCase) const;
};

/// Fills iCase here; exceptions reach the caller. With iDetail, each side's figures.
MixedOutcome RunMixed(const MixedCase& iCase, std::ostream* iDetail = nullptr);
/// Fills iCase in a child of its own that is killed after iSeconds.
MixedOutcome RunMixedIsolated(const MixedCase& iCase, unsigned iSeconds);

void PrintMixedCase(std::ostream& os, const MixedCase& iCase, const MixedOutcome& iOutcome);

/// Every level on every body, with and without a support, many times over.
inline constexpr int kMixedCases = 300;

/// The family from seed iFirst, iCases of it, each case in a child killed after iSeconds;
/// prints its table, and with iAll every case. @return 0 when it holds, else 1.
int RunMixedSweep(int iCases, std::uint64_t iFirst, unsigned iSeconds, bool iAll);

}  // namespace qorsweep
