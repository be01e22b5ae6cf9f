#pragma once
// The sweep's family of degenerate holes, all from a seed: a side collapsed to one point
// in space (the pole of a NURBS sphere, the apex of a NURBS cone), a neighbour that
// answers NaN or infinity near a point between the samples the adders take (the ends and
// the middle of a side), an open boundary, a single side. There is no surface to expect:
// a case holds when the filling ends in its child, with a code, without an exception that
// leaves it, and with finite deviations wherever it answers 0 with a surface.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "QORSweepRun.h"

namespace qorsweep {

/// Every pole of iSurface scaled by iScale about the origin, then moved by iOffset.
void Place(NurbsData& ioSurface, double iScale, const Vec3& iOffset);
/// An octant of the unit sphere over [0, 1]²: the row of poles at v = 1 is the pole.
NurbsData SphereOctant();
/// A quarter of a cone of base radius 1 at z = 0 and its apex at z = iHeight, at v = 1.
NurbsData ConeQuarter(double iHeight);

enum class Degeneracy { kPole, kApex, kNaN, kInfinity, kOpen, kSingleSide };
inline constexpr int kDegeneracies = 6;

struct DegenerateCase {
  std::uint64_t seed = 0;
  Degeneracy kind = Degeneracy::kPole;
  int level = 0;
  short order = 0;
  double tolG0 = 0.0, tolG1 = 0.5, tolG2 = 0.0;
  /// The scale of the factory's tolerances; the model and its tolerances are scaled with
  /// it (lengths by it, curvatures by its inverse).
  double factoryScale = 1.0;
  NurbsData neighbour;
  std::vector<Side> sides;
  /// For kNaN and kInfinity: the neighbour answers so within poisonRadius (in its
  /// parameters) of poisonAt, a point a quarter along a side.
  std::array<double, 2> poisonAt{};
  double poisonRadius = 0.0;
};

/// The case of iSeed: consecutive seeds run through every level, then every order, then
/// every kind, then the factory scales 1, 1e-3 and 1e3.
DegenerateCase MakeDegenerateCase(std::uint64_t iSeed);

/// How a degenerate case ended.
struct DegenerateOutcome {
  Fate fate = Fate::kRan;
  int signal = 0;
  int code = -1;
  bool surface = false;
  bool nonFinite = false;  ///< with a surface: a deviation, pole, weight or limit not finite
  std::array<double, 3> reported{};
  double seconds = 0.0;
  long peakKilobytes = 0;  ///< the child's largest resident size
  /// A pole or an apex with a surface: by order, the largest ratio over the sides of the
  /// gap sampled outside the relaxed zones to the one reported for that side; 0 where
  /// neither is above its floor.
  std::array<double, 3> understatement{};
  /// A pole or an apex with a surface blown up far beyond one of the sides measured: the
  /// oracle's distance there may exceed the nearest one (see BlownUp).
  bool blownUp = false;

  /// No crash, exception, time out, and finite figures wherever it answered 0.
  bool Holds() const;
};

/// Fills iCase here; exceptions reach the caller.
DegenerateOutcome RunDegenerate(const DegenerateCase& iCase);
/// Fills iCase in a child of its own that is killed after iSeconds.
DegenerateOutcome RunDegenerateIsolated(const DegenerateCase& iCase, unsigned iSeconds);

/// The family's counts by kind and level, the orders together.
struct DegenerateTable {
  struct Cell {
    int cases = 0, filled = 0, refused = 0, crashes = 0, escapes = 0, timeouts = 0, nonFinite = 0;
    double worstSeconds = 0.0;
  };
  std::array<std::array<Cell, kLevels>, kDegeneracies> cells{};
  double worstSeconds = 0.0;
  std::uint64_t worstSeed = 0;
  long peakKilobytes = 0;
  std::uint64_t peakSeed = 0;

  void Add(const DegenerateCase& iCase, const DegenerateOutcome& iOutcome);
  void Print(std::ostream& os) const;
  bool Holds() const;
};

void PrintDegenerateCase(std::ostream& os, const DegenerateCase& iCase,
                         const DegenerateOutcome& iOutcome);

/// Every level, order and kind four times over.
inline constexpr int kDegenerateCases = 4 * kLevels * kOrders * kDegeneracies;

/// The family from seed iFirst, iCases of it, each case in a child killed after
/// iSeconds; prints the table, and with iAll every case. @return 0 when it holds, else 1.
int RunDegenerateSweep(int iCases, std::uint64_t iFirst, unsigned iSeconds, bool iAll);

}  // namespace qorsweep
