#pragma once
// One case of the sweep through the exported filling, in this process or in a child of
// its own, and the verdict on it.

#include <array>
#include <functional>
#include <iosfwd>
#include <vector>

#include "QORSweepCase.h"

class QORGeoFactory;
class QORGeoFilling;
class QORNurbsSurface;
class QORPLine;

namespace qorsweep {

/// How a case ended.
enum class Fate { kRan, kThrew, kCrashed, kTimedOut };

/// What a case did: plain data, so that a child can hand it back through a pipe.
struct Outcome {
  Fate fate = Fate::kRan;
  int signal = 0;                    ///< the signal that ended the child, when it crashed
  int code = -1;                     ///< Run's answer
  bool surface = false;              ///< GetSurface gave one
  bool nonFinite = false;            ///< a pole, a weight or a reported deviation is not finite
  int extraObjects = 0;              ///< objects in the factory beyond the inputs, after the delete
  int strayObjects = 0;              ///< removed objects still alive after the delete
  std::array<double, 3> reported{};  ///< G0, G1, G2 as the filling reports them
  Gaps sampled;
  /// The sampled gaps outside the relaxed zones of the incompatibilities reported: at an
  /// incompatible corner a quarter of each side that meets there, the most a zone reaches.
  Gaps outside;
  int incompatibilities = 0;
  int g2Loaded = -1;           ///< G2ConstraintsLoaded: -1 not asked, 0 loaded, 1 or 2 dropped
  bool acrossMeasure = false;  ///< G2 is reported as the normal-curvature gap across the sides

  /// The G2 gap of iGaps in the measure the filling reports.
  double Curvature(const Gaps& iGaps) const {
    return acrossMeasure ? iGaps.curvature : iGaps.meanGaussian;
  }
  double seconds = 0.0;

  /// The reported deviations are within the tolerances of the orders asked.
  bool ReportsWithin(const Case& iCase) const;
  /// The sampled gaps, outside the relaxed zones, are within twice those tolerances.
  bool SampledWithin(const Case& iCase) const;
  /// Run gave 0 and a surface, reported and sampled within.
  bool Met(const Case& iCase) const;
  /// A surface that reports within while the sampling shows more than twice.
  bool FalseSuccess(const Case& iCase) const;
  /// The largest ratio of the gap sampled outside the zones to the one reported, by order,
  /// each over the orders asked; 0 where neither is above its floor.
  std::array<double, 3> Understatement(const Case& iCase) const;
  /// A surface whose report is below what the sampling finds outside the zones, by more
  /// than kSweepSlack.
  bool Understates(const Case& iCase) const;
  /// The factory keeps more than the inputs and what was handed out: the result and the
  /// initial surface that the checker's analyses take out.
  bool Leaks() const { return extraObjects > kHandedOut || extraObjects < 0 || strayObjects > 0; }

  static constexpr int kHandedOut = 2;
  /// The check samples a side at 50 even points where the oracle takes 200: a bump of
  /// the gap, parabolic, w wide, seen h/2 from its top by samples h apart, loses a share
  /// (h / w)² of it. A report may thus fall below the sampling by this factor for bumps at
  /// least two of the check's steps wide (a 24th of the side), which is all a fill of a
  /// few spans can make; below that, the report is taken as understated.
  static constexpr double kReportSlack = 1.3;
  /// The check of the surface handed out follows each peak of a deviation between its
  /// samples with parabolas: it reads a smooth peak within a thousandth, a corner of the
  /// mean and Gaussian measure (where its two terms cross) within about 1 %. What it cannot
  /// see is a spike narrower than its step, between two samples that both read far below
  /// it (2.4 % on the sweep's worst case, a gap a tenth of its tolerance). The reports of
  /// the sweep's holes are held to the sampling within this factor.
  static constexpr double kSweepSlack = 1.05;
};

/// The neighbour of iData as a surface of the factory.
QORNurbsSurface* MakeNeighbour(QORGeoFactory& ioFactory, const NurbsData& iData);
/// A result as plain data for the oracle; false when a pole, a weight or a limit is not
/// finite.
bool ReadResult(const QORNurbsSurface& iSurface, NurbsData& oData);

/// Where on a side the incompatibilities relax: the share [from, to] of it that stays
/// measured.
struct Kept {
  double from = 0.0, to = 1.0;
};

/// One per side: a quarter of the side (the most a relaxed zone reaches) left out from
/// each end where iFill reports an incompatibility; oCount the incompatibilities.
std::vector<Kept> KeptShares(QORGeoFilling& iFill, const std::vector<QORPLine*>& iSides,
                             int& oCount);

/// Calls iEach(first, at1, second, at2) for each incompatibility iFill reports: the chain
/// positions of the two curves that meet and their parameters there. @return how many.
int ForEachIncompatibility(QORGeoFilling& iFill,
                           const std::function<void(int, double, int, double)>& iEach);

/// Fills iCase here; exceptions reach the caller. With iDetail, the figures of each side
/// go there. iPlacement: where the oracle's samples stand on each side.
Outcome RunCase(const Case& iCase, std::ostream* iDetail = nullptr,
                Placement iPlacement = Placement::kMidpoints);

/// Fills iCase in a child process that is killed after iSeconds, so that a crash or an
/// endless loop is told rather than suffered.
Outcome RunIsolated(const Case& iCase, unsigned iSeconds,
                    Placement iPlacement = Placement::kMidpoints);

/// The sweep's counts, by level and order.
struct Table {
  struct Cell {
    int cases = 0, wellPosed = 0, met = 0, wellPosedMet = 0, missed = 0, falseSuccess = 0,
        crashes = 0, timeouts = 0, nonFinite = 0, leaks = 0, understated = 0;
  };
  std::array<std::array<Cell, kOrders>, kLevels> cells{};
  /// The largest ratio of sampled (outside the zones) to reported deviation, by order.
  std::array<double, kOrders> worstRatio{};

  void Add(const Case& iCase, const Outcome& iOutcome);
  void Print(std::ostream& os) const;
  /// No crash, timeout, non-finite value, leak, false success or understated report; and at levels
  /// 3 to 5 at least iShare of the well-posed G0 and G1 cases met.
  bool Holds(double iShare, std::ostream& os) const;
};

/// One line on a case, for the list of misses.
void PrintCase(std::ostream& os, const Case& iCase, const Outcome& iOutcome);

}  // namespace qorsweep
