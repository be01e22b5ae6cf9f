/*
 * Turns a Case into a hole on NURBS neighbours, runs the filling on it, and holds the deviations
 * it reports against the gaps sampled by the oracle. RunCase does this in the calling process, and
 * RunIsolated wraps it in a child so that a crash or an endless loop becomes a Fate. KeptShares
 * trims the ends of sides the filling reports as incompatible, so the judgements in Outcome rest
 * on samples outside those zones. Table gathers the judgements by level and order. Sides, lines
 * and kept shares are parallel lists, and side i is number i + 1 in calls to the filling.
 */
#include "QORSweepRun.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iomanip>
#include <memory>
#include <ostream>
#include <string>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/operators/QORGeoFillingImp.h"
#include "QORGeoFilling.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORKnotVector.h"
#include "support/QORTestChild.h"

namespace qorsweep {
namespace {

// With midpoint placement the first and last samples lie 0.5 / 200 = 1/400 of the side from its
// ends; with the ends included the step is 1/199.
constexpr int kSamplesPerSide = 200;
// A relaxed zone reaches at most this share of its side from the meeting point.
constexpr double kZoneShare = 0.25;
// Sampled gaps below this share of their tolerance are not held against a report.
constexpr double kFloorShare = 0.1;

// Collapses runs of equal knots: {0, 0, 0, 0, 1, 1, 1, 1} gives the values {0, 1} with
// multiplicities {4, 4}. The list must be in order, since each knot is compared with the last
// value kept and no other. The comparison is exact, so knots that differ by rounding stay
// distinct.
QORKnotVector ToKnotVector(int iDegree, const std::vector<double>& iFlat) {
  std::vector<double> values;
  std::vector<int> multiplicities;
  for (double t : iFlat) {
    if (!values.empty() && values.back() == t) {
      ++multiplicities.back();
    } else {
      values.push_back(t);
      multiplicities.push_back(1);
    }
  }
  return QORKnotVector(iDegree, 0, static_cast<int>(values.size()), values.data(),
                       multiplicities.data());
}

}  // namespace

// The poles keep the order of iData, V running fastest, and the weights must follow the same
// order. An empty weight list is passed on as a null pointer.
QORNurbsSurface* MakeNeighbour(QORGeoFactory& ioFactory, const NurbsData& iData) {
  std::vector<QORMathPoint> poles;
  for (const Vec3& p : iData.poles) poles.emplace_back(p[0], p[1], p[2]);
  return ioFactory.Create<QORNurbsSurface>(QORDmxNurbsBipar(
      ToKnotVector(iData.degreeU, iData.knotsU), ToKnotVector(iData.degreeV, iData.knotsV),
      poles.data(), iData.weights.empty() ? nullptr : iData.weights.data()));
}

// Copies the surface into the oracle's own form. Poles are appended and weights are set just for a
// rational surface, so oData must come in empty. False means a pole that is not finite, a weight
// that is not finite and positive, or limits without extent; oData is filled even then.
bool ReadResult(const QORNurbsSurface& iSurface, NurbsData& oData) {
  const auto flatU = iSurface.GetKnotVectorU()->GetFlatKnots();
  const auto flatV = iSurface.GetKnotVectorV()->GetFlatKnots();
  oData.degreeU = iSurface.GetDegreeU();
  oData.degreeV = iSurface.GetDegreeV();
  oData.knotsU.assign(flatU.begin(), flatU.end());
  oData.knotsV.assign(flatV.begin(), flatV.end());
  const int count = iSurface.GetNumberOfCPsU() * iSurface.GetNumberOfCPsV();
  const QORMathPoint* poles = iSurface.GetForm().GetControlPoints();
  bool finite = true;
  for (int k = 0; k < count; ++k) {
    oData.poles.push_back({poles[k].GetX(), poles[k].GetY(), poles[k].GetZ()});
    finite = finite && std::isfinite(poles[k].GetX()) && std::isfinite(poles[k].GetY()) &&
             std::isfinite(poles[k].GetZ());
  }
  if (iSurface.IsRational()) {
    oData.weights.assign(iSurface.GetWeights(), iSurface.GetWeights() + count);
    for (double w : oData.weights) finite = finite && std::isfinite(w) && w > 0.0;
  }
  // The oracle evaluates within the surface's limits, which need not be the whole range of the
  // knots.
  const QORUVBox& box = iSurface.GetLimits().GetBox();
  oData.uMin = box.uMin, oData.uMax = box.uMax, oData.vMin = box.vMin, oData.vMax = box.vMax;
  return finite && std::isfinite(box.uMin) && std::isfinite(box.uMax) && std::isfinite(box.vMin) &&
         std::isfinite(box.vMax) && box.uMax > box.uMin && box.vMax > box.vMin;
}

std::array<double, 3> Outcome::Understatement(const Case& c) const {
  std::array<double, 3> worst{};
  if (fate != Fate::kRan || !surface || nonFinite || !outside.finite) return worst;
  const double got[3] = {outside.distance, outside.angleDegrees, Curvature(outside)};
  const double tol[3] = {c.tolG0, c.tolG1, c.tolG2};
  for (int g = 0; g <= std::min<int>(c.order, kOrders - 1); ++g) {
    const double floor = kFloorShare * tol[g];
    // The floor in the divisor also keeps a reported 0 from dividing by zero.
    if (got[g] > floor) worst[g] = got[g] / std::max(reported[g], floor);
  }
  return worst;
}

// One order beyond the slack is enough; orders above the one asked have ratio 0 and cannot trigger
// it.
bool Outcome::Understates(const Case& c) const {
  for (double r : Understatement(c))
    if (r > kSweepSlack) return true;
  return false;
}

// The test is written as a negated <= so that a NaN report counts as outside its tolerance.
bool Outcome::ReportsWithin(const Case& c) const {
  const double tol[3] = {c.tolG0, c.tolG1, c.tolG2};
  for (int g = 0; g <= std::min<int>(c.order, kOrders - 1); ++g)
    if (!(reported[g] <= tol[g])) return false;
  return true;
}

// Samples get twice the tolerance: with 0.01 asked, 0.018 passes and 0.021 does not. The gaps are
// those outside the relaxed zones.
bool Outcome::SampledWithin(const Case& c) const {
  if (!outside.finite) return false;
  const double got[3] = {outside.distance, outside.angleDegrees, Curvature(outside)};
  const double tol[3] = {c.tolG0, c.tolG1, c.tolG2};
  for (int g = 0; g <= std::min<int>(c.order, kOrders - 1); ++g)
    if (!(got[g] <= 2.0 * tol[g])) return false;
  return true;
}

// The nonFinite test is needed beside SampledWithin: a surface that could not be read is not
// sampled, and its gaps keep their initial zeros, which would pass.
bool Outcome::Met(const Case& c) const {
  return fate == Fate::kRan && code == 0 && surface && !nonFinite && ReportsWithin(c) &&
         SampledWithin(c);
}

// The return code plays no part here: reports within tolerance are a claim of success whatever Run
// returned.
bool Outcome::FalseSuccess(const Case& c) const {
  return fate == Fate::kRan && surface && ReportsWithin(c) && !SampledWithin(c);
}

namespace {

// The figures of each side: what the filling reports for it, what the sampling finds, on
// the whole side and outside the relaxed zones.
void PrintSides(std::ostream& os, const Case& iCase, QORGeoFilling& iFill, const NurbsData* iResult,
                const std::vector<Kept>& iKept, Placement iPlacement) {
  os << "result " << (iResult ? "" : "none ") << "incompatibilities "
     << iFill.GetNumberOfIncompatibilities() << "\n";
  // KeptShares has already walked the records of this fill, so the walk must be restarted before
  // reading them again.
  iFill.BeginningIncompatibility();
  int first = 0, second = 0;
  double at1 = 0.0, at2 = 0.0, value = 0.0;
  FillingIncompatibilityType type{};
  while (iFill.GetNextIncompatibility(first, second, at1, at2, type, value))
    os << "incompatibility " << static_cast<int>(type) << " between " << first << " at " << at1
       << " and " << second << " at " << at2 << ": " << value << "\n";
  for (std::size_t i = 0; i < iCase.sides.size(); ++i) {
    const Side& side = iCase.sides[i];
    const int index = static_cast<int>(i) + 1;
    os << "side " << index << " (" << side.a[0] << ", " << side.a[1] << ") to (" << side.b[0]
       << ", " << side.b[1] << ") reported " << iFill.GetG0MaxDeviation(index) << " "
       << iFill.GetG1MaxDeviation(index) << " " << iFill.GetG2MaxDeviation(index);
    if (iResult) {
      const Gaps g = SampleSide(*iResult, iCase.NeighbourOf(side), side, kSamplesPerSide, 0.0, 1.0,
                                iPlacement);
      const Kept& k = iKept[i];
      // The same sample points as above, less those outside the kept shares. From 0.25 to 1 with
      // midpoints, samples 0 to 49 drop out and 150 remain, so these gaps cannot exceed the ones
      // of the whole side.
      const Gaps out = SampleSide(*iResult, iCase.NeighbourOf(side), side, kSamplesPerSide, k.from,
                                  k.to, iPlacement);
      os << " sampled " << g.distance << " " << g.angleDegrees << " " << g.curvature << " "
         << g.meanGaussian << " outside [" << k.from << ", " << k.to << "] " << out.distance << " "
         << out.angleDegrees << " " << out.curvature << " " << out.meanGaussian;
    }
    os << "\n";
  }
}

}  // namespace

// Where on each side the incompatibilities relax, one per side, from the reported records
// (positions in the chain) mapped back to the sides.
std::vector<Kept> KeptShares(QORGeoFilling& iFill, const std::vector<QORPLine*>& iSides,
                             int& oCount) {
  // A side that no record touches keeps its initial range.
  std::vector<Kept> kept(iSides.size());
  // The casts are not checked at run time: the fill must be a QORGeoFillingImp whose builder is a
  // QORBuildPlateDeformImp, and it must still be alive.
  const auto* builder =
      static_cast<QORBuildPlateDeformImp*>(static_cast<QORGeoFillingImp&>(iFill).GetBuilder());
  // The inverse of PositionOfCurve, found by search, because a position in the chain need not be
  // the order in which the sides were added. It gives a 0-based side, or -1 for a position that no
  // side holds, which relax ignores.
  const auto sideAt = [&](int iPosition) {
    for (std::size_t i = 0; i < iSides.size(); ++i)
      if (builder->PositionOfCurve(static_cast<int>(i) + 1) == iPosition)
        return static_cast<int>(i);
    return -1;
  };
  // Cuts a quarter off the end nearer to the parameter. On limits 0 to 1, a record at 0.1 raises
  // from to 0.25 and one at 0.9 lowers to to 0.75; a tie goes to the start. Through max and min, a
  // second record at the same end changes nothing.
  const auto relax = [&](int iPosition, double iParam) {
    const int i = sideAt(iPosition);
    if (i < 0) return;
    const QORCrvLimits& limits = iSides[static_cast<std::size_t>(i)]->GetLimits();
    const double start = limits.GetStartParam().GetParam(), end = limits.GetEndParam().GetParam();
    Kept& k = kept[static_cast<std::size_t>(i)];
    if (std::fabs(iParam - start) <= std::fabs(iParam - end))
      k.from = std::max(k.from, kZoneShare);
    else
      k.to = std::min(k.to, 1.0 - kZoneShare);
  };
  oCount = ForEachIncompatibility(iFill, [&](int iFirst, double iAt1, int iSecond, double iAt2) {
    relax(iFirst, iAt1);
    // A record that names the same position twice is relaxed at its first parameter alone.
    if (iSecond != iFirst) relax(iSecond, iAt2);
  });
  return kept;
}

// Restarts the fill's own walk over its records, so iEach must not start another walk on the same
// fill. Returns the number of records visited.
int ForEachIncompatibility(QORGeoFilling& iFill,
                           const std::function<void(int, double, int, double)>& iEach) {
  iFill.BeginningIncompatibility();
  int first = 0, second = 0, count = 0;
  double at1 = 0.0, at2 = 0.0, value = 0.0;
  FillingIncompatibilityType type{};
  while (iFill.GetNextIncompatibility(first, second, at1, at2, type, value)) {
    ++count;
    iEach(first, at1, second, at2);
  }
  return count;
}

namespace {

// Takes the larger of each gap. std::max keeps a when b is NaN, so a failed sampling shows through
// the finite flag and not through the figures.
Gaps Raise(Gaps a, const Gaps& b) {
  a.distance = std::max(a.distance, b.distance);
  a.angleDegrees = std::max(a.angleDegrees, b.angleDegrees);
  a.curvature = std::max(a.curvature, b.curvature);
  a.meanGaussian = std::max(a.meanGaussian, b.meanGaussian);
  a.finite = a.finite && b.finite;
  return a;
}

}  // namespace

// Filling and reading happen while the fill lives, counting and sampling after it is destroyed. A
// non-null iDetail also gets the figures of each side.
Outcome RunCase(const Case& iCase, std::ostream* iDetail, Placement iPlacement) {
  const auto start = std::chrono::steady_clock::now();
  Outcome o;
  QORGeoFactory factory;
  QORNurbsSurface* neighbour = MakeNeighbour(factory, iCase.neighbour);
  std::vector<QORNurbsSurface*> patches;
  for (const NurbsData& patch : iCase.patches) patches.push_back(MakeNeighbour(factory, patch));
  std::vector<QORPLine*> sides;
  // A negative patch means the case's own neighbour; otherwise it is an index into patches and
  // must be in range.
  for (const Side& side : iCase.sides)
    sides.push_back(factory.CreatePLine(side.patch < 0 ? neighbour : patches[side.patch],
                                        {side.a[0], side.a[1]}, {side.b[0], side.b[1]}));
  // Taken once the neighbours and lines exist and before the filling is created, so that later
  // growth is due to the filling.
  const int inputs = factory.GetNumberOfObjects();
  // Declared outside the block because the sampling reads them after the fill is gone.
  NurbsData result;
  std::vector<Kept> kept(sides.size());
  {
    std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
    for (QORPLine* side : sides)
      fill->AddConstraint(side, side->GetLimits(), iCase.order, 1, iCase.tolG0, iCase.tolG1,
                          iCase.tolG2);
    fill->SetLevel(iCase.level);
    o.code = fill->Run();
    const QORNurbsSurface* surface = fill->GetSurface();
    o.surface = surface != nullptr;
    // Asked without a side number: these figures are held against the worst gap sampled over the
    // sides.
    o.reported = {fill->GetG0MaxDeviation(), fill->GetG1MaxDeviation(), fill->GetG2MaxDeviation()};
    for (double d : o.reported) o.nonFinite = o.nonFinite || !std::isfinite(d);
    if (surface && !ReadResult(*surface, result)) o.nonFinite = true;
    // Must run inside the block, since it asks the fill's builder for the positions of the curves.
    kept = KeptShares(*fill, sides, o.incompatibilities);
    // From level 4 on, G2 is measured across the sides, loaded or dropped (the check keeps
    // the sense asked); below, by the mean and Gaussian curvatures.
    o.g2Loaded = fill->G2ConstraintsLoaded();
    o.acrossMeasure = iCase.level >= 4 && iCase.order == 2 && o.g2Loaded >= 0;
    if (iDetail)
      PrintSides(*iDetail, iCase, *fill, o.surface && !o.nonFinite ? &result : nullptr, kept,
                 iPlacement);
  }
  // Counted after the fill's destructor has run, so that what it releases is not taken for a
  // leftover.
  o.extraObjects = factory.GetNumberOfObjects() - inputs;
  // Live objects beyond those the factory counts as its own.
  o.strayObjects = factory.GetNumberOfLiveObjects() - factory.GetNumberOfObjects();
  // Without a readable surface both sets of gaps stay at their initial values, so code that judges
  // them must look at surface and nonFinite too.
  if (o.surface && !o.nonFinite)
    for (std::size_t i = 0; i < iCase.sides.size(); ++i) {
      const Side& side = iCase.sides[i];
      const NurbsData& on = iCase.NeighbourOf(side);
      o.sampled =
          Raise(o.sampled, SampleSide(result, on, side, kSamplesPerSide, 0.0, 1.0, iPlacement));
      o.outside = Raise(o.outside, SampleSide(result, on, side, kSamplesPerSide, kept[i].from,
                                              kept[i].to, iPlacement));
    }
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return o;
}

// An exception is caught inside the child and comes back as an ordinary outcome with fate kThrew.
// A child that does not finish sends no outcome, so one is built here from its signal alone.
Outcome RunIsolated(const Case& iCase, unsigned iSeconds, Placement iPlacement) {
  const auto child = qortest::RunInChild<Outcome>(
      [&iCase, iPlacement] {
        Outcome mine;
        try {
          mine = RunCase(iCase, nullptr, iPlacement);
        } catch (...) {
          mine.fate = Fate::kThrew;
        }
        return mine;
      },
      iSeconds);  // SIGALRM ends an endless loop
  if (child.finished) return child.value;
  Outcome o;
  // An ending by a signal other than SIGALRM, or by none, counts as a crash.
  o.fate = child.signal == SIGALRM ? Fate::kTimedOut : Fate::kCrashed;
  o.signal = child.signal;
  return o;
}

// Level and order index the table directly and must lie within kLevels and kOrders. A case that
// did not run counts in cases and perhaps wellPosed, but neither as met nor as missed; the other
// tallies of a case that ran may overlap.
void Table::Add(const Case& c, const Outcome& o) {
  Cell& cell = cells[c.level][c.order];
  ++cell.cases;
  const bool wellPosed = c.WellPosed();
  // A bool adds 0 or 1, here and in the tallies below.
  cell.wellPosed += wellPosed;
  switch (o.fate) {
    case Fate::kCrashed:
    case Fate::kThrew:
      ++cell.crashes;
      return;
    case Fate::kTimedOut:
      ++cell.timeouts;
      return;
    case Fate::kRan:
      break;
  }
  cell.nonFinite += o.nonFinite;
  cell.leaks += o.Leaks();
  cell.falseSuccess += o.FalseSuccess(c);
  cell.understated += o.Understates(c);
  const std::array<double, 3> ratio = o.Understatement(c);
  for (int g = 0; g < kOrders; ++g) worstRatio[g] = std::max(worstRatio[g], ratio[g]);
  if (o.Met(c)) {
    ++cell.met;
    cell.wellPosedMet += wellPosed;
  } else {
    ++cell.missed;
  }
}

void Table::Print(std::ostream& os) const {
  static const char* kOrderNames[kOrders] = {"G0", "G1", "G2"};
  os << "level order  cases  well-posed  met  (well-posed met)  missed  within-but-outside  "
        "crashes  timeouts  NaN  leaks  understated\n";
  Cell total;
  for (int level = 0; level < kLevels; ++level)
    for (int order = 0; order < kOrders; ++order) {
      const Cell& c = cells[level][order];
      // The share of well-posed cases met is an integer percentage rounded down, so 2 of 3 shows
      // 66, and a cell without such cases shows 0 instead of dividing by zero.
      os << std::setw(5) << (level == kLevels - 1 ? "6+" : std::to_string(level)) << std::setw(6)
         << kOrderNames[order] << std::setw(7) << c.cases << std::setw(12) << c.wellPosed
         << std::setw(5) << c.met << std::setw(10) << c.wellPosedMet << " (" << std::setw(3)
         << (c.wellPosed ? 100 * c.wellPosedMet / c.wellPosed : 0) << "%)" << std::setw(8)
         << c.missed << std::setw(20) << c.falseSuccess << std::setw(9) << c.crashes
         << std::setw(10) << c.timeouts << std::setw(5) << c.nonFinite << std::setw(7) << c.leaks
         << std::setw(13) << c.understated << "\n";
      total.cases += c.cases, total.wellPosed += c.wellPosed, total.met += c.met;
      total.wellPosedMet += c.wellPosedMet, total.missed += c.missed;
      total.falseSuccess += c.falseSuccess, total.crashes += c.crashes;
      total.timeouts += c.timeouts, total.nonFinite += c.nonFinite, total.leaks += c.leaks;
      total.understated += c.understated;
    }
  os << "  all" << std::setw(13) << total.cases << std::setw(12) << total.wellPosed << std::setw(5)
     << total.met << std::setw(10) << total.wellPosedMet << std::setw(15) << total.missed
     << std::setw(20) << total.falseSuccess << std::setw(9) << total.crashes << std::setw(10)
     << total.timeouts << std::setw(5) << total.nonFinite << std::setw(7) << total.leaks
     << std::setw(13) << total.understated << "\n";
  // The precision stays set on the stream after this call.
  os << std::setprecision(4) << "largest sampled (outside the zones) / reported: G0 "
     << worstRatio[0] << "  G1 " << worstRatio[1] << "  G2 " << worstRatio[2] << "\n";
}

// A single crash, timeout, NaN, leak, false success or understatement at whatever level fails the
// table; a missed case does not. The share is judged on a narrower set: with 0.75 asked and 40
// well-posed cases, 30 met pass and 29 do not. With no well-posed case the share holds.
bool Table::Holds(double iShare, std::ostream& os) const {
  bool holds = true;
  int wellPosed = 0, met = 0;
  for (int level = 0; level < kLevels; ++level)
    for (int order = 0; order < kOrders; ++order) {
      const Cell& c = cells[level][order];
      if (c.crashes + c.timeouts + c.nonFinite + c.leaks + c.falseSuccess + c.understated > 0)
        holds = false;
      // The comma joins both sums into one statement, so the condition governs the two together.
      if (level >= 3 && level <= 5 && order < 2) wellPosed += c.wellPosed, met += c.wellPosedMet;
    }
  os << "levels 3 to 5, well-posed G0 and G1: " << met << " of " << wellPosed << " met\n";
  return holds && met >= iShare * wellPosed;
}

void PrintCase(std::ostream& os, const Case& c, const Outcome& o) {
  // Indexed by the value of Fate, so the names must follow the order of that enum.
  static const char* kFates[] = {"ran", "threw", "crashed", "timed out"};
  os << "seed " << c.seed << " level " << c.level << " G" << c.order << " sides " << c.sides.size()
     << " size " << std::setprecision(4) << c.size << (c.rational ? " rational" : "")
     << (c.gap ? " gap" : "") << (c.sliver ? " sliver" : "") << " corner " << std::setprecision(3)
     << c.sharpestCornerDegrees << " | " << kFates[static_cast<int>(o.fate)];
  // A case that did not run has no figures worth printing, so the line ends with its signal, if
  // there was one.
  if (o.fate != Fate::kRan) {
    os << (o.signal ? " signal " + std::to_string(o.signal) : std::string()) << "\n";
    return;
  }
  // Gaps are printed as multiples of their tolerance: 0.005 against 0.01 shows 0.5, and values
  // above 1 are outside it. A leak shows as extra/stray objects.
  os << " code " << o.code << (o.surface ? "" : " no surface") << (o.nonFinite ? " NaN" : "")
     << (o.Leaks()
             ? " leak " + std::to_string(o.extraObjects) + "/" + std::to_string(o.strayObjects)
             : std::string())
     << std::setprecision(3) << " reported/tol " << o.reported[0] / c.tolG0 << " "
     << o.reported[1] / c.tolG1 << " " << o.reported[2] / c.tolG2 << " sampled/tol "
     << o.sampled.distance / c.tolG0 << " " << o.sampled.angleDegrees / c.tolG1 << " "
     << o.Curvature(o.sampled) / c.tolG2 << " outside/tol " << o.outside.distance / c.tolG0 << " "
     << o.outside.angleDegrees / c.tolG1 << " " << o.Curvature(o.outside) / c.tolG2
     << (o.acrossMeasure ? " across" : "") << (c.patchwork ? " patchwork" : "");
  const std::array<double, 3> ratio = o.Understatement(c);
  os << std::setprecision(4) << " sampled/reported " << ratio[0] << " " << ratio[1] << " "
     << ratio[2] << std::setprecision(3) << " incompatibilities " << o.incompatibilities
     << (o.FalseSuccess(c) ? " FALSE SUCCESS" : "") << (o.Understates(c) ? " UNDERSTATED" : "")
     << " " << std::setprecision(2) << o.seconds << " s\n";
}

}  // namespace qorsweep
