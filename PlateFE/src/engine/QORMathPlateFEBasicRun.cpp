/*
 * Drives a whole solve: a first phase that finds the weight, then passes of refinement and second
 * phase, then the result. Between passes the target may be moved or the oracle may choose a new
 * weight, and both restart from a fresh function. Two saved surfaces back this up: slot 5 holds
 * the last pass that was not degraded, slot 6 the state before a risky step. Codes above zero are
 * failures and negative ones a missed tolerance, which still leads to a result. RunUpdate solves
 * again without the passes.
 */
#include <algorithm>
#include <cmath>

#include "PlateFE/src/engine/QORMathPlateFEBasic.h"
#include "PlateFE/src/engine/QORMathPlateFEBasicInternal.h"
#include "PlateFE/src/engine/QORPlateProgressHolder.h"
#include "PlateFE/src/engine/QORRoundToGrid.h"
#include "PlateFE/src/numerics/QOREnergy.h"
#include "PlateFE/src/numerics/QORPlateFELocalRelax.h"
#include "QORFillingDebugOptions.h"
#include "QORSurfGeoErrorMessg.h"

using namespace QORPlateFEEngine;

namespace {
constexpr int kLocalRelaxPlateMode = 3;
constexpr double kTargetTestRatio = 5.0;
constexpr double kRunawayEnergy = 10000.0;
constexpr double kSmallestTarget = 0.001;
constexpr double kTargetCap = 10.0;
constexpr int kRefineCuts = 100;
constexpr int kSecondTryCycles = 4;

// The caller's step-1 iterations come back on every exit of a run.
struct KeepIterations {
  // Refers to the member itself, which RestoreSavedSolution sets to 0 in the middle of a run.
  int& value;
  int saved;
  explicit KeepIterations(int& ioValue) : value(ioValue), saved(ioValue) {}
  ~KeepIterations() { value = saved; }
  KeepIterations(const KeepIterations&) = delete;
  KeepIterations& operator=(const KeepIterations&) = delete;
};
}  // namespace

// A solution kept by the target test, to fall back on when moving the target went wrong.
struct QORMathPlateFEBasic::SavedSolution {
  // Holds for one target test: the next one either falls back on the solution or drops it, and may
  // then save a new one.
  bool has = false;
  double weight = 0.0;
  double eeReference = 0.0;
  double eq = 1e25;
};

// Slot 6 is what SaveCurrentDeltaSurface filled. The member is rebuilt from it before phase 1 runs
// with the saved weight.
int QORMathPlateFEBasic::RestoreSavedSolution(double& ioEQ, double& ioEE, double& ioW, double& ioR,
                                              const SavedSolution& iSaved) {
  _Func->SelectDeltaSurface(6);
  InitMember(2);
  _IterationsStep1 = 0;  // for the rest of this run
  ioW = iSaved.weight;
  const int r = Phase1(ioEQ, ioEE, ioW, ioR, 1);
  if (_Verbose) Trace() << " \t - recup solution Savegardee,  EE : " << ioEE << QORendl;
  return r;
}

// Checks how far the constraints are from their target after a refinement. If they are too far, it
// saves the solution, moves the target and runs phase 1 again from a fresh function. If the
// previous move made things worse, it returns to the solution saved then.
int QORMathPlateFEBasic::TargetTest(double& ioEQ, double& ioEE, double& ioW, double& ioR, int& ioN,
                                    int& ioGood, SavedSolution& ioSaved, bool& oPassEnds) {
  oPassEnds = false;
  double valEQ = 0.0, ratioMax = 25.0;
  // An evaluation that fails counts as no error, so the target is not moved on its account.
  if (_Func->AddErrorsToCuttings(nullptr, nullptr, valEQ, true, &ratioMax)) valEQ = 0.0;
  // Whole division: 100 constraints give 33.
  const int third = _NbConstraints / 3;
  if (_Verbose) {
    Trace() << "Fin Phase2 : ValEQ = " << valEQ << " ,\tEQTarget = " << _EQTarget
            << " \tet N/3 = " << third << QORendl;
    Trace() << " ===> RatioMax : " << ratioMax << QORendl;
    QORHYXOutput::GetStatistics() << "Phase2_ValEQ:" << valEQ << QORendl;
  }
  bool more = valEQ > third;
  if (_CodeLevel > 7) more = more && ratioMax > 1.0;
  int r = kSuccess;
  // The last move did harm: the error grew, or the energy rose beyond 10000 times its saved value.
  if (ioSaved.has && (valEQ > ioSaved.eq || ioEE > kRunawayEnergy * ioSaved.eeReference)) {
    more = false;
    r = RestoreSavedSolution(ioEQ, ioEE, ioW, ioR, ioSaved);
    if (r == kInterrupted) return InterruptWarning(QOR_HERE);
  }
  ioSaved.has = false;
  if (more) {
    if (_Verbose) Trace() << " \t- Savegarde  de  la solution  EE : " << ioEE << QORendl;
    ioSaved.eq = valEQ;
    ioSaved.weight = _Phase1Weight;
    ioSaved.eeReference = ioEE;
    // Saved before the function is initialised again below, which starts the solution over.
    _Func->SelectDeltaSurface(1);
    _Func->SaveCurrentDeltaSurface();
    ioSaved.has = true;
  }
  if (!more) return r;

  // The target moves towards what the constraints reached.
  const double oldReference = _EEReference, oldTarget = _EQTarget;
  _EEReference = std::max(_EEReference, ioEE);
  // With 300 constraints and valEQ at 150 the target is multiplied by 300 / 600 = 0.5. valEQ is
  // above zero here, since it had to exceed a third of the count.
  _EQTarget = _NbConstraints / (4.0 * valEQ) * _EQTarget;
  if (_ProgressiveLoad && ioN == 1 && _EQTarget < 1.0) _EQTarget = 1.0, _EEReference = 0.0;
  if (_CodeLevel > 7) _EQTarget = RoundToGrid(_EQTarget, 0.0, kTargetCap, kGridSteps);
  // Comes after the rounding, which could otherwise bring a very small target down to 0.
  if (_EQTarget < kSmallestTarget) _EQTarget = kSmallestTarget;
  if (_Verbose) {
    Trace() << " New EQTarget = " << _EQTarget << QORendl;
    Trace() << " New EEReference = " << _EEReference << QORendl;
  }
  const double w = ioW;
  int r1 = _Func->InitFunction(_DegreeU, _DegreeV, _Energy->GetMaxOrder(), _KnotMultiplicity[0],
                               _KnotMultiplicity[1]);
  r1 += InitMember(1);
  const int p = Phase1(ioEQ, ioEE, ioW, ioR, 1);
  if (p == kInterrupted) return InterruptWarning(QOR_HERE);
  r = r1 + p;
  // The move is accepted only if phase 1 succeeded with a larger weight than before. Both counters
  // then advance together, which keeps the target test open for the next pass.
  if (r == kSuccess && ioW > w) {
    ioGood = ++ioN;
  } else {
    // The move is rejected: the old target comes back and phase 1 runs once more from a zero
    // weight. Lowering ioGood below ioN closes the target test for the rest of the run.
    _EQTarget = oldTarget;
    _EEReference = oldReference;
    ioW = 0.0;
    r = Phase1(ioEQ, ioEE, ioW, ioR, 1);
    if (r == kInterrupted) return InterruptWarning(QOR_HERE);
    --ioGood;
  }
  oPassEnds = true;
  return r;
}

// Refines once more and repeats phase 2 when the first try missed its tolerance. Anything short of
// full success, a second miss included, returns to the first solution with its code, energy and
// ratio.
int QORMathPlateFEBasic::SecondPhase2Try(int iFirst, double& ioEQ, double& ioEE, double& ioW,
                                         double& ioR, double iGrowth) {
  if (_LocalRelaxOn) _LocalRelax.reset();
  const double firstEE = ioEE, firstRatio = _LastRatio;
  _Func->SelectDeltaSurface(1);
  _Func->SaveCurrentDeltaSurface();
  ioEQ = kUnset;
  int r = _Func->ComputeLinearLeastSquares(ioEQ, false);
  if (r == kSuccess) {
    // Half the least squares value under the root: 8 gives 2. The floor at 0 keeps the root
    // defined.
    ioEQ = std::sqrt(std::max(0.0, ioEQ / 2.0));
    r = RefineLoop(ioEQ, ioEE, ioW, ioR, kSecondTryCycles, iGrowth, true, kRefineCuts);
    if (r == kInterrupted) return InterruptWarning(QOR_HERE);
    if (r == kSuccess) {
      _Func->SetGlobalPPCWeight(-999.0);
      r = Perform2();
      if (r == kInterrupted) return InterruptWarning(QOR_HERE);
      if (r == kSuccess) {
        ioEE = _EE;
        return kSuccess;
      }
    }
  }
  _Func->SelectDeltaSurface(6);
  InitMember(2);
  ioEE = firstEE;
  _LastRatio = firstRatio;
  return iFirst;
}

// Resets the state of the previous run, finds a first weight with phase 1, then runs the passes
// and builds the result. Failures leave before ComputeResult, while a missed tolerance goes on to
// it.
int QORMathPlateFEBasic::Run() {
  if (!_Energy) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  KeepIterations keep(_IterationsStep1);
  _EE = kUnset;
  _KeptEnergy = kNoValue;
  _ImprovementRatio[0] = _ImprovementRatio[1] = 1.0;
  _EQTarget = 0.0;
  _EEReference = 0.0;
  double eq = kUnset, ee = kUnset, w = 1.0, ratio = kUnset;

  if (_FixedBorderCount != 0) DeleteLocalRelax();
  if (QORFillingDebugOptions::PlateMode == kLocalRelaxPlateMode) _LocalRelaxOn = true;
  _LocalRelax.reset();
  _UniformWeights = false;
  _Func->InitFunction(_DegreeU, _DegreeV, _Energy->GetMaxOrder(), _KnotMultiplicity[0],
                      _KnotMultiplicity[1]);
  int r = InitMember(1);
  // Negative codes go on.
  if (r > 0) return r;
  std::fill(std::begin(_RelativeWeights), std::end(_RelativeWeights), 1.0);
  _LastRatio = 0.0;
  _Phase2Budget = _ProgressiveLoad ? 5 : _IterationsStep3;
  EnergyWeight() = 1.0;
  _OracleEnergy = -1.0;
  if (_WeightOnEnergy) {
    // The weight-on-energy mode works without local relaxation, even if the plate mode has just
    // switched it on.
    DeleteLocalRelax();
    _FilterOfCuttingByRatio = true;
  }
  r = Phase1(eq, ee, w, ratio, 0);
  if (r == kInterrupted) return InterruptWarning(QOR_HERE);
  // Kept before OptimUV, which receives w too; the refinement scales its errors with this weight.
  _Phase1Weight = w;
  _Func->SetGlobalPPCWeight(w);
  if (r == kFailure) return kFailure;
  r = _Func->OptimUV(1, eq, ee, w, ratio);
  if (r != kSuccess) return r;
  if (!_BasisU) return staticErrorPtrNULL(QOR_HERE, kFailure);

  if (_IterationsStep2 > 0 || _IterationsStep3 > 0) {
    bool abandoned = false;
    r = RunPasses(eq, ee, w, ratio, r, abandoned);
    // An abandoned run has nothing to build a result from, so it returns before ComputeResult.
    if (r == kInterrupted || abandoned) return r;
  }
  // A failure to build the result replaces a success or a missed tolerance, but not a code that
  // already says more.
  if (const int c = _Func->ComputeResult();
      c != kSuccess && (r == kSuccess || r == kToleranceMissed)) {
    r = c;  // no result was built
  }
  if (_Progress && !_Progress->EndProgress()) return InterruptWarning(QOR_HERE);
  return r;
}

// What the passes of a run share: the budget of oracle calls, the pass count and the last
// good pass, and what the previous pass reached.
struct QORMathPlateFEBasic::RunState {
  double growth = 2.0;
  int oracleLimit = 4;
  SavedSolution saved;
  int n = 1;     // the pass, from 1
  int good = 1;  // the last pass whose target test succeeded
  int r = kSuccess;
  // Energy of the last pass that was not degraded; it is reported again when a later pass falls
  // back.
  double previousEE = 0.0;
  double previousRatio = 0.0;
  bool stopped = false;
};

// What one pass decided.
struct QORMathPlateFEBasic::PassOutcome {
  bool degraded = false;  // fell back, or will, to an earlier solution
  bool toPhase2 = true;
  bool ends = false;  // the target test ran phase 1 again: the next pass starts
};

namespace {
// A code of a step that ends the run at once.
bool EndsTheRun(int iCode) {
  return iCode == kInterrupted || iCode == kFailure;
}
}  // namespace

// Returns a code that ends the run, or success to go on. The result of the refinement itself stays
// in ioS.r, so a missed tolerance does not end the run here.
int QORMathPlateFEBasic::RefinePass(RunState& ioS, PassOutcome& ioPass, double& ioEQ, double& ioEE,
                                    double& ioW, double& ioR) {
  // Left by a pass whose fallback failed.
  if (ioS.r == kFailure) return kFailure;
  ioS.r = RefineLoop(ioEQ, ioEE, ioW, ioR, _IterationsStep2, ioS.growth, true, kRefineCuts);
  if (ioS.r == kInterrupted) return InterruptWarning(QOR_HERE);
  if (ioS.r > 0) {
    // A failed refinement: the first pass fails; a later one is degraded.
    if (ioS.n == 1) return kFailure;
    if (_Verbose) {
      Trace() << " ********** Cas de Plantage dans RUN FE : debugger pr voir si on recupere le "
                 "bon resultat"
              << QORendl;
    }
    ioS.r = kToleranceMissed;
    ioPass.degraded = true;
    // With a saved solution the pass recovers and still goes to phase 2; without one it is skipped
    // and RunPasses goes back to slot 5.
    if (_CodeLevel > 7 && ioS.saved.has) {
      const int rr = RestoreSavedSolution(ioEQ, ioEE, ioW, ioR, ioS.saved);
      if (rr == kInterrupted) return InterruptWarning(QOR_HERE);
      ioPass.degraded = false;
    } else {
      ioPass.toPhase2 = false;
    }
  } else if (!_WeightOnEnergy && _CodeLevel > 2 && ioS.n == ioS.good && ioS.n < ioS.oracleLimit &&
             ioR < kTargetTestRatio) {
    // Reached only while n equals good: a rejected target or a call to the oracle separates the
    // two, and the test does not run again.
    ioS.r = TargetTest(ioEQ, ioEE, ioW, ioR, ioS.n, ioS.good, ioS.saved, ioPass.ends);
    if (ioS.r == kInterrupted) return kInterrupted;
  }
  return kSuccess;
}

int QORMathPlateFEBasic::Phase2Pass(RunState& ioS, double& ioEQ, double& ioEE, double& ioW,
                                    double& ioR) {
  ioS.r = Perform2();
  if (ioS.r == kInterrupted) return InterruptWarning(QOR_HERE);
  ioEE = _EE;
  // A second try needs iterations for it, a ratio still above 1 and a missed tolerance; a success
  // or a failure is left as it is.
  if (_IterationsStep4 > 0 && _LastRatio > 1.0 && ioS.r < 0) {
    ioS.r = SecondPhase2Try(ioS.r, ioEQ, ioEE, ioW, ioR, ioS.growth);
    if (ioS.r == kInterrupted) return kInterrupted;
  }
  return kSuccess;
}

// Compares the energy with that of the last good pass, allowing for what the ratio gained.
bool QORMathPlateFEBasic::IsDegradedPass(const RunState& iS, double iEE) const {
  if (_ProgressiveLoad)
    return iS.n > 1 && _LastRatio > 1.1 * iS.previousRatio && iEE > 6.0 * iS.previousEE;
  // The energy may grow by the factor f, more when the ratio fell, less when it rose.
  double f = 6.0;
  if (_CodeLevel > 2) {
    f = 15.0;
    // With the ratio going from 4 to 2 the factor is 4 / 2 + 5 = 7, and above level 3 it gains (4
    // - 2) * 5 to reach 17. A fall to 0.3 keeps 15. A rise to 5 gives 0.999, so the energy must
    // then fall.
    if (_LastRatio > 0.1 * iS.previousRatio) {
      f = iS.previousRatio / _LastRatio + 5.0;
      if (_CodeLevel > 3) f += (iS.previousRatio - _LastRatio) * 5.0;
    }
    if (_LastRatio > iS.previousRatio) f = 0.999;
  }
  const bool degraded = iS.n > iS.good && iEE > f * iS.previousEE;
  // At high levels a ratio below 1 is good enough whatever the energy.
  return degraded && !(_CodeLevel > 7 && _LastRatio < 1.0);
}

// Starts the function over and lets the oracle find a new weight from the energy reached. On
// success the next pass refines from there.
int QORMathPlateFEBasic::OraclePass(RunState& ioS, double& ioEQ, double& ioEE, double& ioW,
                                    double& ioR) {
  _LocalRelax.reset();
  _BasisU = _BasisV = nullptr;
  _Func->InitFunction(_DegreeU, _DegreeV, _Energy->GetMaxOrder(), _KnotMultiplicity[0],
                      _KnotMultiplicity[1]);
  InitMember(1);
  BuildSystem(1);
  // With progressive levels the energy of the first call is kept for the later ones; otherwise the
  // latest energy is used.
  if (_ProgressiveLevels == 0 || _OracleEnergy < 0.0) _OracleEnergy = ioEE;
  ioS.r = Oracle(_OracleEnergy, ioEQ, ioEE, ioW, ioR, ioS.n);
  if (ioS.r == kInterrupted) return InterruptWarning(QOR_HERE);
  if (_Verbose) {
    Trace() << " ========================================== " << QORendl;
    Trace() << " PlateFE : Appel " << ioS.n << " a l'oracle ! " << QORendl;
    Trace() << " L'oracle donne un poid de " << ioW << QORendl;
    Trace() << " ### PlateFE oracle :" << ioS.n << QORendl << QORendl;
  }
  // Counted after the call, since the oracle and the traces use the number of the pass that has
  // just ended.
  ++ioS.n;
  if (ioS.r != kSuccess) {
    // The oracle failed: back to the best solution of the passes.
    _Func->SelectDeltaSurface(5);
    ioS.r = kToleranceMissed;
    ioEE = ioS.previousEE;
    ioS.stopped = true;
  }
  return kSuccess;
}

// Only a pass that is not degraded may overwrite slot 5 and the previous values, so the check
// comes first; RunPasses then has a good solution to return to.
int QORMathPlateFEBasic::AfterPhase2(RunState& ioS, PassOutcome& ioPass, double& ioEQ, double& ioEE,
                                     double& ioW, double& ioR) {
  ioPass.degraded = IsDegradedPass(ioS, ioEE);
  if (ioPass.degraded) {
    if (_Verbose) Trace() << " ### Degradation de l'energie :" << ioS.n << QORendl;
    ioS.stopped = true;
    return kSuccess;
  }
  ioS.previousEE = ioEE;
  _Func->SelectDeltaSurface(1);
  _Func->SaveDeltaSurface();
  ioS.previousRatio = _LastRatio;
  // The oracle re-weights the constraints from the energy reached.
  if (!_CoupledXYZ && ioS.r < 0 && ioS.n < ioS.oracleLimit)
    return OraclePass(ioS, ioEQ, ioEE, ioW, ioR);
  ioS.stopped = true;
  return kSuccess;
}

// Repeats refinement and phase 2 until a pass stops the run or the pass limit is exceeded.
// oAbandoned separates a failure with nothing left to build from one the caller may still go on
// with.
int QORMathPlateFEBasic::RunPasses(double& ioEQ, double& ioEE, double& ioW, double& ioR, int iFirst,
                                   bool& oAbandoned) {
  oAbandoned = false;
  RunState s;
  s.growth = _CodeLevel > 99 ? 1.5 : 2.0;
  s.oracleLimit = _WeightOnEnergy ? 1 : (_CodeLevel <= 2 ? 2 : 4);
  if (_PercentPinpoints) _IterationsStep4 = 0;
  s.saved.weight = _Phase1Weight;
  s.saved.eeReference = _EEReference;
  s.r = iFirst;
  while (!s.stopped && s.n <= s.oracleLimit) {
    PassOutcome pass;
    // A missed tolerance from the steps before goes straight to phase 2.
    if (_IterationsStep2 > 0 && s.r >= 0) {
      if (const int code = RefinePass(s, pass, ioEQ, ioEE, ioW, ioR); EndsTheRun(code)) {
        oAbandoned = code == kFailure;
        return code;
      }
    }
    // A rejected target ends the pass without advancing n, but it also lowers good, so the next
    // pass skips the test and the loop cannot turn here forever.
    if (pass.ends) continue;
    if (!pass.toPhase2 || _IterationsStep3 <= 0) {
      s.stopped = true;  // without phase 2 nothing would end the passes
    } else {
      if (const int code = Phase2Pass(s, ioEQ, ioEE, ioW, ioR); code == kInterrupted) return code;
      if (const int code = AfterPhase2(s, pass, ioEQ, ioEE, ioW, ioR); code == kInterrupted)
        return code;
    }
    // A degraded pass falls back to the best solution saved.
    if (pass.degraded) {
      if (_Func->SelectDeltaSurface(5) != kSuccess) s.r = kFailure;
      // Without a good pass so far there is no earlier energy to report.
      if (s.previousEE > kEpsG) ioEE = s.previousEE;
      // A failed refinement whose fallback failed too leaves nothing to build a result
      // from: the next pass would end the run with 1 before anything else, so it ends now.
      if (s.r == kFailure && !pass.toPhase2) {
        oAbandoned = true;
        return kFailure;
      }
    }
  }
  return s.r;
}

// Solves again with the knots and weights at hand, without refinement or oracle. The energy is
// kept at the first update and put back at the later ones, so repeated updates start from the same
// value; Run clears it.
int QORMathPlateFEBasic::RunUpdate(bool iReInit) {
  if (!_Energy) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (_KeptEnergy > 0.0) {
    _EE = _KeptEnergy;
  } else {
    _KeptEnergy = _EE;
  }
  if (iReInit) {
    _Func->InitFunction(_DegreeU, _DegreeV, _Energy->GetMaxOrder(), _KnotMultiplicity[0],
                        _KnotMultiplicity[1]);
    InitMember(0);
  }
  _AccumulateInMatrix = _Func->SetAccumulateInMatrix(false);
  _LocalRelax.reset();
  int r = BuildAndSolve(1);
  if (r == kInterrupted) return InterruptWarning(QOR_HERE);
  if (_IterationsStep3 > 0) {
    r = Perform2();
    if (r == kInterrupted) return InterruptWarning(QOR_HERE);
  }
  // Other codes leave without a result; the missed tolerance is still returned at the end, once
  // the result is built.
  if (r != kSuccess && r != kToleranceMissed) return r;
  // A missed tolerance still builds its result.
  if (const int c = _Func->ComputeResult(); c != kSuccess) return c;
  return r;
}
