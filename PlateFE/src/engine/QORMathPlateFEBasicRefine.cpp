/*
 * Refines the plate by inserting knots in passes and solving again after the insertions. A pass
 * copies the current delta surface for U and for V, works out where cuts may go, tries each open
 * direction on its own copy, then rebuilds the member from the copy of the better direction or
 * from the mean of both. RefineLoop drives this and hands over to RefineLoopWeightedEnergy when
 * weight steps are in use. The steps talk through members as much as through arguments: the
 * improvement ratios, the worst error ratios and the thresholds _TC, _TQ and _TE are rewritten
 * along the way, so the order of calls matters.
 */
#include <algorithm>
#include <cmath>
#include <memory>

#include "PlateFE/src/engine/QORMathPlateFEBasic.h"
#include "PlateFE/src/engine/QORMathPlateFEBasicInternal.h"
#include "PlateFE/src/engine/QORRoundToGrid.h"
#include "PlateFE/src/numerics/QORFEImposedCutting.h"
#include "PlateFE/src/numerics/QORPlateFECutting.h"
#include "QORSurfGeoErrorMessg.h"
#include "engines/QORMathApproxCutting.h"

using namespace QORPlateFEEngine;

namespace {
constexpr double kRatioAfterTrial = 25.0;
// Improvement ratios are better when smaller, so this huge value reads as no gain at all for a V
// direction that does not exist.
constexpr double kNoRatio = 1e25;
// A ratio under this still counts as a gain: 0.995 lets PlanNextCycle reopen a blocked direction,
// 0.998 does not.
constexpr double kStillImproving = 0.997;
}  // namespace

// One parameter direction of a refinement pass: whether it may still be cut, how the last
// accepted state measured, and its arc-by-arc measures.
struct QORMathPlateFEBasic::Direction {
  bool allowed = true;
  // Unlike a cleared allowed, this lasts for one cycle: PlanNextCycle works it out again on a
  // surface. Without a V basis it stays set on V.
  bool skip = false;
  bool inserted = false;
  // Start at the errors of the pass, so the first trial is measured against the state before any
  // insertion.
  double ec = 0.0, eq = 0.0, ee = 0.0;
  ArcMeasures measures;
  // Stays 0 until a trial succeeds; the choice between directions tests for 0 before it relies on
  // a trial.
  int spans = 0;
  int cuts = 0;
};

// The cuttings of one pass and its two directions.
struct QORMathPlateFEBasic::Pass {
  PassCuttings cuttings;
  Direction dir[2];
  int patches = 0;
  // Starts at 1 and is handed to the insertions; it bounds the cycles of the pass and is then
  // added to the loop's total.
  int count = 1;
};

// The cuttings belong to the pass. A Pass is local to one turn of a loop, so every early return
// releases them too, and an entry left null costs nothing.
QORPlateFEEngine::PassCuttings::~PassCuttings() {
  for (int d = 0; d < 2; ++d) {
    delete cut[d];
    delete pref[d];
    delete knots[d];
  }
}

// Slot 1 is selected before the copies are made, so both directions start from the same state.
// RebuildKeptDirections later picks slot 2 for U, 3 for V or 4 for both. A code other than zero
// stops at the step that gave it.
int QORMathPlateFEBasic::BeginPass(Pass& ioPass) {
  if (const int r = _Func->SelectDeltaSurface(1)) return r;
  if (const int r = _Func->SaveDeltaSurfaceForCutU()) return r;
  if (_BasisV) {
    if (const int r = _Func->SaveDeltaSurfaceForCutV()) return r;
  }
  return _Func->GetNumberOfPatches(ioPass.patches);
}

void QORMathPlateFEBasic::MeasurePerArc(Pass& ioPass, double iEQ, double iEE) {
  for (int d = 0; d < (_BasisV ? 2 : 1); ++d) {
    // The solver numbers directions from 1 while the arrays here start at 0, hence d + 1 in the
    // calls.
    Direction& dir = ioPass.dir[d];
    VerifMesure(iEE, iEQ, d + 1, &dir.measures.errors, &dir.measures.energies, &dir.measures.ratios,
                nullptr, &_WorstErrorRatio[d]);
  }
}

// One worst ratio is computed for the two directions and copied to U. This overwrites what
// MeasurePerArc wrote in _WorstErrorRatio; its arc arrays in the directions survive.
void QORMathPlateFEBasic::ComputePassCuttings(Pass& ioPass) {
  _WorstErrorRatio[0] = _WorstErrorRatio[1] = 2.0;
  PassCuttings& c = ioPass.cuttings;
  ComputeCutting(&c.cut[0], &c.cut[1], &c.pref[0], &c.pref[1], &c.knots[0], &c.knots[1],
                 &_WorstErrorRatio[1]);
  _WorstErrorRatio[0] = _WorstErrorRatio[1];
}

void QORMathPlateFEBasic::StartDirections(Pass& ioPass, double iEQ, double iEE) {
  for (Direction& d : ioPass.dir) {
    // Combined error: with 3 for the constraints and 4 for the energy it is 5.
    d.ec = std::sqrt(iEQ * iEQ + iEE * iEE);
    d.eq = iEQ;
    d.ee = iEE;
  }
  // Closes V on a curve. It has to come after the imposed cuttings are read, since an imposed V
  // cutting would otherwise leave V open without a basis.
  if (!_BasisV) {
    ioPass.dir[1].allowed = false;
    ioPass.dir[1].skip = true;
    _ImprovementRatio[1] = kNoRatio;
  }
  ioPass.count = 1;
}

int QORMathPlateFEBasic::TryDirection(Pass& ioPass, int iDir, bool iPrune, double iGrowth) {
  Direction& d = ioPass.dir[iDir];
  const int r = InsertAndSolve(iDir + 1, iPrune, iGrowth, d.cuts, ioPass.cuttings.cut[iDir],
                               &d.allowed, &_ImprovementRatio[iDir], &d.ec, &d.eq, &d.ee,
                               &ioPass.count, &d.inserted, &d.measures.errors, &d.measures.energies,
                               &d.measures.ratios, &_WorstErrorRatio[iDir]);
  // A failed or refused trial leaves the earlier span count. On success it is the knots less one:
  // 5 delta knots give 4 spans.
  if (r == kSuccess && d.allowed) {
    int n = 0;
    _Func->GetDeltaKnots(iDir + 1, n);
    d.spans = n - 1;
  }
  return r;
}

// The return value carries an interruption and nothing else. The outcome goes to oStatus: 0 when
// rebuilt, -1 when no direction was kept, 1 when the rebuild failed. Callers must look at both.
int QORMathPlateFEBasic::RebuildKeptDirections(bool iKeepU, bool iKeepV, bool iPrune,
                                               int& oStatus) {
  oStatus = (iKeepU || iKeepV) ? 0 : -1;
  if (iKeepU && iKeepV) {
    _Func->SelectDeltaSurface(4);  // the mean of the two copies
    int r = InitMember(2);
    if (r == kSuccess && iPrune) r = RebuildAndSolve();
    if (r == kInterrupted) return InterruptWarning(QOR_HERE);
    // A negative code from solving the mean is not a failure here; the status stays 0.
    if (r > 0) oStatus = 1;
    return kSuccess;
  }
  // With neither direction kept the member is still rebuilt, from the V copy, or from the U copy
  // when there is no V basis.
  _Func->SelectDeltaSurface((iKeepU || !_BasisV) ? 2 : 3);
  int r = InitMember(2);
  if (r != kSuccess) {
    oStatus = 1;
    return kSuccess;
  }
  BuildSystem(1);
  if (_CodeLevel > 3) {
    r = RebuildAndSolve();
    if (r == kInterrupted) return InterruptWarning(QOR_HERE);
    // Stricter than for the mean above: any code other than success fails the pass.
    if (r != kSuccess) oStatus = 1;
  }
  return kSuccess;
}

// oCode is the evaluation's: a failed one ends the weighted passes.
double QORMathPlateFEBasic::MeasureAfterPass(double& oEQ, double& oEE, double& ioS, bool& oHasStats,
                                             int& oCode) {
  // If the evaluation leaves this unset it stays far above the 0.9 the weighted loop tests, which
  // then reads as out of tolerance.
  double ratioMax = 100000.0;
  oCode = _Func->AddErrorsToCuttings(nullptr, nullptr, oEQ, false, &ratioMax);
  // Brings the raw sum to the scale of the loop's constraint error: a weight of 2 and a sum of 9
  // give sqrt(2 * 0.5 * 9) = 3.
  oEQ = std::sqrt(_Phase1Weight * 0.5 * oEQ);
  oEE = _EE;
  const double* stats = _Func->GetRatioStatistics(false);
  oHasStats = stats != nullptr;
  // Without statistics ioS keeps the caller's value. The callers start it at 1.0, so unknown
  // counts as everything out.
  if (stats) ioS = stats[3];
  return ratioMax;
}

// What a refinement loop carries from one pass to the next.
struct QORMathPlateFEBasic::RefineState {
  bool surface = false;
  bool prune = false;
  int maxCuts = 0;
  int extraSteps = 0;
  int extraDone = 0;
  double growth = 0.0;
  // Out fraction after the previous pass, compared with the new one to see whether the passes
  // still pay.
  double sPrev = 1.0;
  int cycles = 0;
  // Multiplies the cycles to give the ceiling on total.
  int passFactor = 1;
  double eq = 0.0, ee = 0.0;
  int status = 0;
  int r = kSuccess;
  int total = 1;
  // True only to enter the loop. Each pass clears it first and has to earn the next one.
  bool more = true;
};

// Sets the general values first, then lets the weight-on-energy mode replace many of them, so the
// block at the end has to stay last.
void QORMathPlateFEBasic::SetRefineThresholds(RefineState& ioS, double iW, int iNbCycles,
                                              double iGrowth, int iMaxCuts) {
  const bool prune = ioS.prune;
  _TC = 0.961;
  _TQ = 0.6;
  _FQ = _CodeLevel == 0 ? 0.1 * std::sqrt(iW) : std::sqrt(iW);
  if (!prune) _TQ = 0.8, _TC = 0.9801;
  _TE = 0.695;
  if (_CodeLevel > 3) _TQ = 0.8;
  ioS.maxCuts = _ProgressiveLoad ? 10 : iMaxCuts;
  // A curve asked for 100 cuts gets 11, one asked for 8 keeps 8.
  if (!ioS.surface && ioS.maxCuts > 10) ioS.maxCuts = 11;
  ioS.extraSteps = _CodeLevel >= 7 ? 2 : 0;
  ioS.extraDone = 0;
  ioS.growth = iGrowth, ioS.sPrev = 1.0;
  ioS.cycles = iNbCycles, ioS.passFactor = 1;
  if (_WeightOnEnergy) {
    ioS.growth = 2.0;
    ioS.cycles = 2;
    ioS.passFactor = prune ? 5 : 1;
    if (!prune) {
      // Undoes both limits set above, the one for progressive load and the one for curves.
      ioS.maxCuts = iMaxCuts;
    } else if (_CodeLevel > 6) {
      ioS.maxCuts = 10;
    }
    _TC = _TQ = 0.99;
    // Without statistics sPrev stays 1.0, which leads to the fast growth below just as a large out
    // fraction does.
    if (const double* stats = _Func->GetRatioStatistics(false)) ioS.sPrev = stats[3];
    if (_CodeLevel > 6) {
      _TC = _TQ = 0.999;
      _Func->SetRatio(0.9);
    } else if (ioS.sPrev > 0.5) {
      ioS.growth = 10.0;
    }
  }
}

// oEnd tells the caller to leave the loop at once with the returned code, without
// FinishRefineLoop. The code alone is not enough, since success is also a normal return.
int QORMathPlateFEBasic::OpenRefinePass(RefineState& ioS, Pass& ioPass, bool& oEnd) {
  oEnd = false;
  if (const int b = BeginPass(ioPass)) {
    oEnd = true;
    return b;
  }
  if (_WeightOnEnergy || (ioPass.patches > 1 && IsAccepted(ioS.prune)))
    MeasurePerArc(ioPass, ioS.eq, ioS.ee);
  ComputePassCuttings(ioPass);
  // Has to follow ComputePassCuttings, which writes these ratios itself.
  if (_WeightOnEnergy) {
    if (_CodeLevel < 11)
      _WorstErrorRatio[0] = _WorstErrorRatio[1] = kRatioAfterTrial;
    else if (_CodeLevel <= 12)
      _TE = 0.8;
  }
  Direction& u = ioPass.dir[0];
  Direction& v = ioPass.dir[1];
  if (_ImposedCutting) {
    // An imposed cutting opens just the directions it was given for; with neither given there is
    // nothing to insert and the refinement ends as a missed tolerance.
    u.allowed = _ImposedCuttingU != nullptr;
    v.allowed = _ImposedCuttingV != nullptr;
    if (!u.allowed && !v.allowed) {
      if (_Verbose) Trace() << "  : noDecoupe " << QORendl;
      oEnd = true;
      return kToleranceMissed;
    }
  }
  StartDirections(ioPass, ioS.eq, ioS.ee);
  return kSuccess;
}

// Asks how many cuts each open direction may receive and closes those that get none. Above level 2
// a direction sitting out is left out of the request, so its zero says nothing about its budget
// and must not close it.
void QORMathPlateFEBasic::AllowCuts(RefineState& ioS, Pass& ioPass, int& oNU, int& oNV) {
  Direction& u = ioPass.dir[0];
  Direction& v = ioPass.dir[1];
  const bool high = _CodeLevel > 2;
  int nU = 0, nV = 0;
  ioS.r = _Func->ComputeAllowedCuts(high ? u.allowed && !u.skip : u.allowed,
                                    high ? v.allowed && !v.skip : v.allowed, nU, nV, ioS.maxCuts);
  // Neither direction got a cut, so the one that gained less is given up and the other asks alone.
  // With ratios 0.90 and 0.95, V is closed and U asks again. With 0.950 and 0.955 the gap is under
  // 0.01, nothing is asked again and the zeros close the directions.
  if (ioS.surface && nU == 0 && nV == 0) {
    if (_ImprovementRatio[1] > _ImprovementRatio[0]) {
      v.allowed = false;
    } else {
      u.allowed = false;
    }
    if (std::fabs(_ImprovementRatio[0] - _ImprovementRatio[1]) > 0.01) {
      ioS.r = _Func->ComputeAllowedCuts(u.allowed, v.allowed, nU, nV, ioS.maxCuts);
    }
  }
  if (ioS.r != kSuccess) u.allowed = v.allowed = false;
  if (nU == 0 && (!high || !u.skip)) u.allowed = false;
  if (nV == 0 && (!high || !v.skip)) v.allowed = false;
  u.cuts = nU;
  v.cuts = nV;
  oNU = nU;
  oNV = nV;
}

// Returns true when the cycles must stop. An interruption stops at once. Another failure stops
// too, except in weight-on-energy mode, where it closes its own direction and lets the other be
// tried; ioS.r then holds the code of the last trial.
bool QORMathPlateFEBasic::TryAllowedDirections(RefineState& ioS, Pass& ioPass, bool& oTried) {
  bool tried = false, stop = false;
  for (int d = 0; d < 2 && !stop; ++d) {
    Direction& dir = ioPass.dir[d];
    if (!dir.allowed || dir.skip) continue;
    tried = true;
    ioS.r = TryDirection(ioPass, d, ioS.prune, ioS.growth);
    if (ioS.r == kInterrupted) {
      stop = true;
    } else if (ioS.r != kSuccess) {
      if (!_WeightOnEnergy) stop = true;
      dir.allowed = false;
    }
  }
  oTried = tried;
  return stop;
}

// Decides what stays open after the trials of a cycle. Weight-on-energy gets one cycle per pass,
// so both directions close.
void QORMathPlateFEBasic::PlanNextCycle(const RefineState& iS, Pass& ioPass, int iNU, int iNV) {
  Direction& u = ioPass.dir[0];
  Direction& v = ioPass.dir[1];
  if (_WeightOnEnergy) {
    u.allowed = v.allowed = false;
  } else if (!iS.prune && iS.cycles <= 2 && iS.surface) {
    // A direction that is still open has been accepted, and that is enough for a short run without
    // pruning. Only when both are blocked is one reopened below.
    if (u.allowed || v.allowed) {
      u.allowed = v.allowed = false;
    } else {
      if (_Verbose) {
        Trace() << "Blocage decoupe Ratios = " << _ImprovementRatio[0] << " "
                << _ImprovementRatio[1] << QORendl;
      }
      if (_ImprovementRatio[0] < kStillImproving || _ImprovementRatio[1] < kStillImproving) {
        // Reopens the direction with the smaller ratio, provided it had cuts to spend in this
        // cycle.
        if (_ImprovementRatio[1] > _ImprovementRatio[0]) {
          u.allowed = iNU != 0;
        } else {
          v.allowed = iNV != 0;
        }
        // The retry runs with raised thresholds, otherwise it would repeat the trial that was just
        // refused. They stay raised until the thresholds are next set.
        _TC = _TQ = 1.0;
        if (_CodeLevel > 7) {
          u.allowed = u.allowed && _WorstErrorRatio[0] > 1.0;
          v.allowed = v.allowed && _WorstErrorRatio[1] > 1.0;
        }
      }
    }
  }
  if (_CodeLevel > 0 && iS.surface && !_PercentPinpoints) {
    u.skip = v.skip = false;
    if (u.allowed && v.allowed) {
      // With ru = 0.7 and rv = 0.98, U gains 0.3 against 0.02, more than ten times as much, so V
      // sits out. When both ratios exceed 1, as with 1.2 and 1.3, both tests hold and both sit
      // out; RunCutCycles has to catch that case.
      const double ru = _ImprovementRatio[0], rv = _ImprovementRatio[1];
      // The direction that gains far less sits out the next cycle.
      v.skip = (0.5 * rv > ru) || (1 - ru > 10 * (1 - rv));
      u.skip = (0.5 * ru > rv) || (1 - rv > 10 * (1 - ru));
    }
  }
}

// Runs the cycle in a fixed order: share out the cuts, try the directions, plan the next cycle.
// The plan reads the improvement ratios the trials have just written.
void QORMathPlateFEBasic::RunCutCycles(RefineState& ioS, Pass& ioPass) {
  Direction& u = ioPass.dir[0];
  Direction& v = ioPass.dir[1];
  for (int cycle = 0; ioS.cycles >= 1; ++cycle) {
    if (!u.allowed && !v.allowed) break;
    int nU = 0, nV = 0;
    AllowCuts(ioS, ioPass, nU, nV);
    bool tried = false;
    if (TryAllowedDirections(ioS, ioPass, tried)) break;
    PlanNextCycle(ioS, ioPass, nU, nV);
    // A cycle without a trial (every allowed direction sitting out) changes neither the
    // ratios nor the count of insertions, so the next would be the same cycle again and
    // the cycles would never end: they end here.
    if (ioPass.count > ioS.cycles || !tried) break;
  }
}

// Outside the weight-on-energy mode whatever was inserted is kept. In that mode, when both trials
// succeeded, their errors are compared and one or both survive; keeping both means rebuilding from
// the mean.
void QORMathPlateFEBasic::ChooseKeptDirections(const RefineState& iS, const Pass& iPass,
                                               bool& oKeepU, bool& oKeepV) {
  const Direction& u = iPass.dir[0];
  const Direction& v = iPass.dir[1];
  const double eq = iS.eq, ee = iS.ee;
  bool keepU = u.inserted, keepV = v.inserted;
  if (_WeightOnEnergy && iS.r != kInterrupted && u.inserted && v.inserted && u.measures.ratios &&
      v.measures.ratios && u.spans != 0 && v.spans != 0) {
    // Errors after the trial over errors before it, so below 1 is a gain. The loop leaves on a
    // tiny eq and raises ee to at least kEpsG, so neither divisor is zero.
    const double qU = u.eq / eq, qV = v.eq / eq, eU = u.ee / ee, eV = v.ee / ee;
    keepU = keepV = false;
    const bool first = _CodeLevel > 10 || iS.growth < 3.0;
    // U wins on the constraints alone: with qU = 0.5 and qV = 0.8, 0.65 * 0.8 = 0.52 exceeds 0.5.
    // V then joins mainly when U raised the energy and V lowered it.
    if (first && 0.65 * qV > qU) {
      keepU = true;
      keepV = (eU > 1.0 && eV < 1.0) || 8e-18 * eU > eV;
      // At high levels V joins only if its energy is clearly lower: with eU = 1.1, eV = 0.95 is
      // dropped (1.14 > 1.1) and eV = 0.9 stays (1.08).
      if (_CodeLevel > 10 && keepV && 1.2001 * eV > eU) keepV = false;
    } else if (first && 0.65 * qU > qV) {
      keepV = true;
      keepU = (eV > 1.0 && eU < 1.0) || 8e-18 * eV > eU;
      if (_CodeLevel > 10 && keepU && 1.2001 * eU > eV) keepU = false;
    } else if (qV > qU && eV > eU) {
      keepU = true;
    } else if (qU > qV && eU > eV) {
      keepV = true;
    } else {
      // Neither direction is better on both errors, so both are kept.
      keepU = keepV = true;
    }
  }
  oKeepU = keepU;
  oKeepV = keepV;
}

// Grants one more pass when the tolerance test would end the loop, up to extraSteps times. It does
// nothing while more is already set.
bool QORMathPlateFEBasic::TakeExtraStep(RefineState& ioS) {
  if (_CodeLevel > 6 && !ioS.more && ioS.extraDone < ioS.extraSteps) {
    _Func->SetRatio(0.3);
    ++ioS.extraDone;
    if (_Verbose) Trace() << " wqf_cut4EE = TRUE" << QORendl;
    _WorstErrorRatio[0] = _WorstErrorRatio[1] = kRatioAfterTrial;
    ioS.more = true;
    return true;
  }
  return false;
}

// The weight-on-energy variant goes on while too many constraints are out of tolerance.
int QORMathPlateFEBasic::DecideNextWeightedPass(RefineState& ioS, double iSpansProduct) {
  _WorstErrorRatio[0] = _WorstErrorRatio[1] = kRatioAfterTrial;
  double s = 1.0;
  bool hasStats = false;
  // When this does not hold, more stays false and the loop ends after this pass.
  if (ioS.status == kSuccess && _PercentPinpoints) {
    const double p = _Func->GetPercent();
    double ratioMax = MeasureAfterPass(ioS.eq, ioS.ee, s, hasStats, ioS.r);
    // With 95 percent asked for, the limit is 0.05 * 0.01 = 0.0005 of the constraints still out.
    const double lim = (1 - p) * 0.01;
    bool faster = ioS.growth > 2.0;
    if (_CodeLevel > 6) faster = !hasStats || ioS.sPrev > 0.7 || s > 0.8 * ioS.sPrev;
    ioS.more = (!hasStats || s > lim) && ratioMax > 0.9;
    if (_CodeLevel > 11) ioS.more = (hasStats ? s : 1.0) > 1 - p;
    TakeExtraStep(ioS);
    // Phase 1 is run again to find a new weight, on small meshes only. The errors have to be
    // measured again afterwards, because the solution has changed.
    if (faster && ioS.more && iSpansProduct < 2956 && _CodeLevel <= 10) {
      double w = _Phase1Weight, rr = 1e25;
      ioS.r = Phase1(ioS.eq, ioS.ee, w, rr, _CodeLevel > 6 ? 1 : 0);
      if (ioS.r == kInterrupted) return InterruptWarning(QOR_HERE);
      if (ioS.r == kSuccess) {
        ratioMax = MeasureAfterPass(ioS.eq, ioS.ee, s, hasStats, ioS.r);
        ioS.more = (!hasStats || s > lim) && ratioMax > 0.9;
      }
      if (_CodeLevel < 7) ioS.growth = (hasStats && s > 0.5) ? 5.0 : 2.0;
    } else if (_CodeLevel < 7 && iSpansProduct > 400) {
      ioS.growth = 1.5;
    }
    if (_CodeLevel > 6) {
      if (TakeExtraStep(ioS) && ioS.extraDone > 1) _Func->SetRatio(0.3);
      // An out fraction of 0.7 gives growth 10, 0.4 gives 2 and 0.1 gives 1.5: the further from
      // the goal, the faster the cuts grow.
      ioS.growth = s > 0.6 ? 10.0 : (s < 0.2 ? 1.5 : 2.0);
      ioS.sPrev = s;
      if (_CodeLevel > 10 && s > 0.6) ioS.growth = 4.0;
    }
  }
  return kSuccess;
}

// After a failed pass this goes back to the surface saved at its start and rebuilds the member; if
// that works, the failure becomes a success.
int QORMathPlateFEBasic::FinishRefineLoop(RefineState& ioS) {
  if (SearchesToTarget()) {
    if (ioS.status == kFailure) {
      _Func->RestoreInitSurface(true);
      int rr = _Func->SelectDeltaSurface(1);
      if (rr == kSuccess) rr = InitMember(2);
      ioS.status = rr != kSuccess ? kFailure : kSuccess;
    } else {
      _Func->RestoreInitSurface(false);
    }
  }
  if (ioS.prune && _WeightOnEnergy) {
    double oEE = 0.0, oEQ = 0.0;
    // The two errors found are dropped; the search is run for its effect on the members.
    if (SearchEnergyWeight(oEE, oEQ, 5) == kInterrupted) return InterruptWarning(QOR_HERE);
    if (_CodeLevel > 6) _Func->SetRatio(0.1);
  }
  return ioS.status;
}

// Runs one pass in the normal mode and as many as DecideNextWeightedPass grants in the
// weight-on-energy mode.
int QORMathPlateFEBasic::RefineLoop(double iEQ, double iEE, double iW, double iR, int iNbCycles,
                                    double iGrowth, bool iPrune, int iMaxCuts) {
  if (RefinesWithWeightSteps()) {
    return RefineLoopWeightedEnergy(iEQ, iEE, iW, iR, iNbCycles, iGrowth, iPrune, iMaxCuts);
  }
  RefineState s;
  s.surface = _BasisV != nullptr;
  s.prune = iPrune;
  SetRefineThresholds(s, iW, iNbCycles, iGrowth, iMaxCuts);
  s.eq = iEQ, s.ee = iEE;
  while (s.more) {
    s.more = false;
    // The constraint error is already negligible, and it is used as a divisor later.
    if (kEpsG > s.eq) break;
    s.ee = std::max(s.ee, kEpsG);
    if (SearchesToTarget()) _Func->SaveInitSurface();
    Pass pass;
    bool end = false;
    if (const int b = OpenRefinePass(s, pass, end); end) return b;
    RunCutCycles(s, pass);
    bool keepU = false, keepV = false;
    ChooseKeptDirections(s, pass, keepU, keepV);
    const int passCount = pass.count;
    // On a curve V has no spans, so this is 0 and falls under every mesh size limit.
    const double spansProduct = static_cast<double>(pass.dir[0].spans) * pass.dir[1].spans;
    if (s.r == kInterrupted) return InterruptWarning(QOR_HERE);
    if (RebuildKeptDirections(keepU, keepV, iPrune, s.status) == kInterrupted) return kInterrupted;
    if (!_WeightOnEnergy) break;
    if (DecideNextWeightedPass(s, spansProduct) == kInterrupted) return kInterrupted;
    s.total += passCount;
    // With a factor of 5 and 2 cycles the ceiling is 10: passes counting 3 each bring the total to
    // 4, 7 and 10, which may go on, then 13, which stops.
    s.more =
        s.more && s.total <= s.passFactor * s.cycles && s.r == kSuccess && s.status == kSuccess;
  }
  return FinishRefineLoop(s);
}

// The refinement of the weight-on-energy mode: the state of RefineLoop and what this loop
// adds, the out fraction allowed, the last measured one and the weight steps.
struct QORMathPlateFEBasic::WeightedRefineState : RefineState {
  double rest = 0.0;  // the out fraction the percentages allow
  double s = 1.0;     // the last out fraction measured
  bool everInserted = false;
  // Prevents two weight steps in a row; a pass with insertions has to be tried in between.
  bool lastWeightStep = false;
};

void QORMathPlateFEBasic::SetWeightedThresholds(WeightedRefineState& ioS, double iW, bool iPrune,
                                                int iMaxCuts) {
  _FQ = std::sqrt(std::max(kEpsG, iW));
  ioS.prune = iPrune;
  ioS.extraSteps = _CoupledXYZ ? 1 : 2;
  ioS.growth = 2.0;
  ioS.maxCuts = 10;
  ioS.passFactor = 5;
  ioS.extraDone = 0;
  if (!iPrune) {
    ioS.maxCuts = iMaxCuts;
    ioS.passFactor = 1;
    _Func->SetRatio(0.9);
    if (_CodeLevel > 14) {
      ioS.extraSteps = 0;
      if (_Verbose) Trace() << " impact wqf_Max_cutsup = 0 " << QORendl;
    }
  } else {
    _Func->SetRatio(0.25);
    ioS.growth = 1.5;
  }
  // With 95 percent asked for, 0.05 of the constraints may stay out.
  ioS.rest = 1.0 - _Func->GetPercent();
  const double* stats0 = _Func->GetRatioStatistics(false);
  ioS.s = stats0 ? stats0[3] : 1.0;
  _TE = 0.695;
  _TC = _TQ = 0.999;
  // Practically nothing is out at the start, so the loop begins directly in its extra steps, with
  // one added to make up for the one marked as done.
  if (_CodeLevel > 14 && stats0 && ioS.rest * 1e-9 > ioS.s) {
    ++ioS.extraSteps;
    ioS.extraDone = 1;
  }
}

int QORMathPlateFEBasic::OpenWeightedPass(WeightedRefineState& ioS, Pass& ioPass, int& oNU,
                                          int& oNV) {
  if (const int b = BeginPass(ioPass)) return b;
  MeasurePerArc(ioPass, ioS.eq, ioS.ee);
  ComputePassCuttings(ioPass);
  // The extra steps use their own thresholds, which replace those set before the loop.
  if (ioS.extraDone != 0) {
    _TE = (_CodeLevel > 14 && ioS.rest * 1e-9 > ioS.s) ? 0.9 : 1.1;
    _TQ = 0.99;
    _Func->SetRatio(0.0);
  }
  StartDirections(ioPass, ioS.eq, ioS.ee);
  Direction& u = ioPass.dir[0];
  Direction& v = ioPass.dir[1];
  oNU = oNV = 0;
  if (_Func->ComputeAllowedCuts(true, true, oNU, oNV, ioS.maxCuts) != kSuccess) {
    u.allowed = v.allowed = false;
  } else {
    u.allowed = oNU != 0;
    // Cuts are requested for both directions whatever the basis, so a V count has to be ignored on
    // a curve.
    v.allowed = _BasisV && oNV != 0;
  }
  u.cuts = oNU;
  v.cuts = oNV;
  return kSuccess;
}

void QORMathPlateFEBasic::TryWeightedDirections(WeightedRefineState& ioS, Pass& ioPass,
                                                bool& oKeepU, bool& oKeepV, bool& oInserted) {
  ioS.r = kSuccess;
  for (int d = 0; d < 2 && ioS.r != kInterrupted; ++d) {
    Direction& dir = ioPass.dir[d];
    if (!dir.allowed) continue;
    ioS.r = TryDirection(ioPass, d, ioS.prune, ioS.growth);
    // A failed trial must not count as inserted, or its copy could be kept. The other direction is
    // still tried.
    if (ioS.r != kSuccess && ioS.r != kInterrupted) dir.inserted = false;
  }
  const Direction& u = ioPass.dir[0];
  const Direction& v = ioPass.dir[1];
  oKeepU = u.inserted;
  oKeepV = v.inserted;
  oInserted = u.inserted || v.inserted;  // even when the choice below keeps neither
  if (ioS.r != kInterrupted && u.inserted && v.inserted && u.spans != 0 && v.spans != 0) {
    const int np = std::max(1, ioPass.patches);
    // Floors for the divisions below; np is likewise at least 1.
    const double eq = std::max(kEpsG, ioS.eq), ee = std::max(kEpsG, ioS.ee);
    const int spansPerPatchU = u.spans / np, spansPerPatchV = v.spans / np;  // whole quotients
    // The constraint error goes in as a gain and the energy as a quotient: an error falling from
    // 10 to 6 gives 0.4.
    ChooseCutDirections(1 - u.eq / eq, u.ee / ee, 1 - v.eq / eq, v.ee / ee, spansPerPatchU,
                        spansPerPatchV, oKeepU, oKeepV);
  }
}

// Picks what follows a pass: another one while too much is out, an extra step once the goal is
// met, or a heavier constraint weight when cuts were allowed but nothing was inserted.
void QORMathPlateFEBasic::DecideNextWeightedStep(WeightedRefineState& ioS, bool iCutsAllowed) {
  _WorstErrorRatio[0] = _WorstErrorRatio[1] = kRatioAfterTrial;
  double sNow = 1.0;
  bool extraNow = false;
  if (ioS.status == kSuccess) {
    bool hasStats = false;
    MeasureAfterPass(ioS.eq, ioS.ee, sNow, hasStats, ioS.r);
    ioS.more = sNow > ioS.rest;
    if (!ioS.more && ioS.extraDone < ioS.extraSteps) {
      ++ioS.extraDone;
      if (_Verbose) Trace() << " wqf_cut4EE = TRUE" << QORendl;
      _WorstErrorRatio[0] = _WorstErrorRatio[1] = kRatioAfterTrial;
      ioS.more = true;
      extraNow = true;
    }
  }
  bool weightStep = ioS.prune && ioS.extraDone == 0 && _CodeLevel > 13 && !extraNow &&
                    iCutsAllowed && ioS.status == kToleranceMissed && !ioS.lastWeightStep;
  // ioS.s is still the fraction of the previous pass here; it is replaced at the very end.
  if (weightStep && _CodeLevel > 14) weightStep = ioS.s > 0.99 * ioS.rest;
  if (weightStep) {
    // The insertions stopped paying off: the constraints weigh more instead.
    double factor = std::sqrt(2 * ioS.eq * ioS.eq / (_Phase1Weight * ioS.rest * _NbConstraints));
    // With an error of 10, weight 2, rest 0.05 and 1000 constraints the factor is sqrt(200 / 100),
    // about 1.41. An error of 20 gives 2.83 and is capped at 2.
    factor = RoundToGrid(std::min(factor, 2.0), 1.1, 10.0, kGridSteps);
    const double old = _Phase1Weight;
    _Phase1Weight *= factor;
    // The reference error follows the new weight, so the next trials compare like with like.
    ioS.eq *= factor;
    InitWeights(_Phase1Weight, _UniformWeights);
    ioS.ee *= 10.0;
    if (_Verbose) Trace() << " WQF TheW (o/n ) : " << old << " / " << _Phase1Weight << QORendl;
    ioS.more = true;
    // The loop goes on only from a success, so the missed tolerance that led here has to be
    // cleared.
    ioS.status = kSuccess;
  } else if (ioS.extraDone != 0 && _CoupledXYZ && ioS.more && sNow <= 0.0) {
    if (_Verbose) Trace() << " wqf  percent<=0. =>> no wqf_cutsup " << QORendl;
    ioS.more = false;
  }
  ioS.lastWeightStep = weightStep;
  ioS.s = sNow;
}

// A failed pass falls back on the surface saved at its start, and the status stays a failure if
// that cannot be rebuilt.
int QORMathPlateFEBasic::FinishWeightedLoop(WeightedRefineState& ioS) {
  if (ioS.status == kFailure) {
    _Func->RestoreInitSurface(true);
    if (_Func->SelectDeltaSurface(1) == kSuccess && InitMember(2) == kSuccess)
      ioS.status = kSuccess;
  }
  if (ioS.prune && !_CoupledXYZ) {
    double oEE = 0.0, oEQ = 0.0;
    if (SearchEnergyWeight(oEE, oEQ, 5) == kInterrupted) return InterruptWarning(QOR_HERE);
  } else if (_CodeLevel > 14 && ioS.status == kToleranceMissed && ioS.everInserted) {
    ioS.status = kSuccess;
  }
  return ioS.status;
}

// Has the same signature as RefineLoop but ignores the ratio and the growth; SetWeightedThresholds
// chooses its own growth.
int QORMathPlateFEBasic::RefineLoopWeightedEnergy(double iEQ, double iEE, double iW, double,
                                                  int iNbCycles, double, bool iPrune,
                                                  int iMaxCuts) {
  WeightedRefineState s;
  SetWeightedThresholds(s, iW, iPrune, iMaxCuts);
  s.eq = iEQ, s.ee = iEE;
  s.status = 0;
  while (s.more) {
    s.more = false;
    if (kEpsG > s.eq) break;
    s.ee = std::max(s.ee, kEpsG);
    _Func->SaveInitSurface();  // a failed rebuild goes back to the start of the pass
    Pass pass;
    int nU = 0, nV = 0;
    if (const int b = OpenWeightedPass(s, pass, nU, nV)) return b;
    bool keepU = false, keepV = false, inserted = false;
    TryWeightedDirections(s, pass, keepU, keepV, inserted);
    if (s.r == kInterrupted) return InterruptWarning(QOR_HERE);
    if (inserted) s.everInserted = true;
    const int passCount = pass.count;
    if (RebuildKeptDirections(keepU, keepV, iPrune, s.status) == kInterrupted) return kInterrupted;
    // The pass counts as a refinement when something was inserted, kept or not.
    if (inserted && s.status == kToleranceMissed) s.status = kSuccess;
    DecideNextWeightedStep(s, nU != 0 || nV != 0);
    s.total += passCount;
    s.more =
        s.more && s.total <= s.passFactor * iNbCycles && s.r == kSuccess && s.status == kSuccess;
  }
  return FinishWeightedLoop(s);
}
