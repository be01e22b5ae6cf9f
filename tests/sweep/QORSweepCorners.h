#pragma once
// A hole in a model of bicubic patches: four sides, each on a patch of its own that leaves
// the hole with the tangent plane of a common base and bends away from it across the side
// by its own amount, which may change along the side. The patches meet tangentially at the
// corners, but the curvature across each side differs there from the curvature along the
// next: the four corners are G2G2 incompatibilities.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "QORSweepCase.h"
#include "QORSweepRun.h"

namespace qorsweep {

struct CornerCase {
  double side = 10.0;  ///< of the square hole, centred on the origin
  /// The curvature each patch adds across its side, at the side's start and at its end.
  std::array<std::array<double, 2>, 4> bends{};
  /// The base every patch follows along its side: z = base[0] x² + base[1] y² + base[2] x²y.
  std::array<double, 3> base{};
  double aspect = 1.0;             ///< the hole's height over its width (side)
  bool flush = false;              ///< each patch ends at its side, as a model's face does
  std::array<bool, 4> reversed{};  ///< sides handed over from their end to their start
  int spans = 1;                   ///< of each patch, in each direction
  int level = 4;
  double tolG0 = 1e-3, tolG1 = 0.5, tolG2 = 0.05;
};

/// A case of the family from its seed: a hole 1 to 100 across, a rectangle or a square,
/// bends of up to 6 over its side, one to three spans a patch, levels 4 and 5, G0 1e-3 or
/// 1e-4, patches that end at their side or run into the hole, sides reversed.
CornerCase RandomCornerCase(std::uint64_t iSeed);
void PrintCorners(std::ostream& os, const CornerCase& iCorners);

/// The case as the sweep runs it: its patches and sides, and its level and tolerances.
Case MakeCornerCase(const CornerCase& iCorners);

/// What the filling reports of each side and what the sampling finds there.
struct CornerSide {
  double reported = 0.0;  ///< GetG2MaxDeviation(i)
  /// The relaxed zones at the side's start and end (in the sense it was handed over) as
  /// shares of the side, as the guide sets them from the G2G2 incompatibilities reported.
  double zoneStart = 0.0, zoneEnd = 0.0;
  /// The largest gap across sampled outside those zones, and where (share of the side).
  double outside = 0.0, outsideAt = 0.0;
  /// Within the middle half and within the middle 90 % of the side.
  double middleHalf = 0.0, middle90 = 0.0;
};

struct CornerOutcome {
  int code = -1;
  bool surface = false;
  int incompatibilities = 0, g2g2 = 0;
  int g2Loaded = -1;
  double reported = 0.0;  ///< GetG2MaxDeviation()
  std::vector<CornerSide> sides;
  /// The largest ratio of the gap sampled outside the zones to the one reported, by side.
  double Understatement() const;
};

/// Fills the case and samples each side at kSamplesPerSide points, placed as iPlacement
/// says, against its nearest point on the result. With iDetail, the gap along each side
/// goes there.
CornerOutcome RunCorners(const CornerCase& iCorners, std::ostream* iDetail = nullptr,
                         Placement iPlacement = Placement::kMidpoints);

}  // namespace qorsweep
