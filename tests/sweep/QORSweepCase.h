#pragma once
// A random hole, all from its seed: a smooth NURBS neighbour (bicubic, a few spans,
// sometimes rational) of a size from 1 to 10,000, turned and placed far from the
// origin; a polygon of 3 to 12 straight sides in its parameters, shuffled and partly
// reversed; sometimes a gap between two sides, a sliver or a sharp corner. Sometimes each
// side lies on a patch of its own, the neighbour bent across that side by its own amount:
// the patches meet tangentially at the corners, but their curvature jumps there.

#include <cstdint>
#include <vector>

#include "QORSweepOracle.h"

namespace qorsweep {

/// A corner sharper than this (degrees, in space) makes the hole ill-posed.
inline constexpr double kSharpCornerDegrees = 30.0;
/// Filling levels swept: 0 to 5, and 6 for the levels above, which keep the settings of
/// the level before but not its gates.
inline constexpr int kLevels = 7;
inline constexpr int kOrders = 3;

/// A portable generator (splitmix64): the same seed gives the same case everywhere.
class Random {
 public:
  explicit Random(std::uint64_t iSeed) : _State(iSeed) {}
  std::uint64_t Next();
  /// Uniform in [a, b).
  double Uniform(double a, double b);
  /// Uniform integer in [a, b].
  int Integer(int a, int b);
  bool Chance(double p) { return Uniform(0.0, 1.0) < p; }

 private:
  std::uint64_t _State;
};

struct Case {
  std::uint64_t seed = 0;
  int level = 0;
  short order = 0;
  double size = 1.0;  ///< the width of the neighbour
  double tolG0 = 0.0, tolG1 = 0.5, tolG2 = 0.0;
  bool rational = false;
  bool gap = false, sliver = false;
  bool patchwork = false;  ///< each side on a patch of its own
  std::vector<NurbsData> patches;
  double sharpestCornerDegrees = 180.0;
  NurbsData neighbour;
  std::vector<Side> sides;  ///< as handed to the filling: shuffled, some reversed

  /// The surface iSide lies on.
  const NurbsData& NeighbourOf(const Side& iSide) const {
    return iSide.patch < 0 ? neighbour : patches[static_cast<std::size_t>(iSide.patch)];
  }

  /// No gap, no sliver, no corner sharper than kSharpCornerDegrees, and not G2.
  bool WellPosed() const {
    return !gap && !sliver && sharpestCornerDegrees >= kSharpCornerDegrees && order < 2;
  }
};

/// The case of iSeed. Its level and order come from the seed too: consecutive seeds run
/// through every level, then every order.
Case MakeCase(std::uint64_t iSeed);

/// The blossom of (t − t0)^k (k from 0 to 3) at the three knots after vertex i of a
/// clamped cubic with knots iKnots: the B-spline coefficient of (t − t0)^k.
double Blossom(const std::vector<double>& iKnots, int i, int k, double t0);

}  // namespace qorsweep
