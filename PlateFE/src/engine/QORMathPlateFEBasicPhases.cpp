#include <algorithm>
#include <cmath>
#include <memory>

#include "PlateFE/src/engine/QORMathPlateFEBasic.h"
#include "PlateFE/src/engine/QORMathPlateFEBasicInternal.h"
#include "PlateFE/src/numerics/QORFEMatrix.h"
#include "PlateFE/src/numerics/QORPlateFECutting.h"
#include "PlateFE/src/numerics/QORPlateFELocalRelax.h"
#include "QORSurfGeoErrorMessg.h"
#include "engines/QORMathApproxCutting.h"
#include "system/QORHYXOutput.h"

using namespace QORPlateFEEngine;

namespace {
// The three partial systems of a weight search, released with the phase.
struct PartialSystems {
  QORFEMatrix* m[3] = {nullptr, nullptr, nullptr};
  double* rhs[3] = {nullptr, nullptr, nullptr};
  PartialSystems() = default;
  PartialSystems(const PartialSystems&) = delete;
  PartialSystems& operator=(const PartialSystems&) = delete;
  ~PartialSystems() {
    for (int k = 0; k < 3; ++k) {
      delete m[k];
      delete[] rhs[k];
    }
  }
};

// When phase 1 refines its knots: a balance ratio above T, at most K cutting passes.
struct CuttingLimits {
  double ratio;
  int passes;
};

CuttingLimits Phase1Limits(int iLevel, bool iWeightOnEnergy, int iDegree) {
  if (iLevel > 10 && iWeightOnEnergy) return {10.0, 5};
  if (iLevel <= 0) return {10.0, 2};
  const int k = iDegree < 8 ? 3 : (iDegree <= 12 ? 2 : 1);
  if (iLevel <= 3) return {5.0, k};
  return {1.61, k + 1};
}

constexpr double kLevelConverged = 0.95;
}  // namespace

// The state of phase 1: the measures it returns (least squares, energy, weight, balance
// ratio), the weight it started from, the partial systems of its weight searches and the
// cuttings of its passes, released with it.
struct QORMathPlateFEBasic::Phase1Run {
  Phase1Run(double& ioEQ, double& ioEE, double& ioW, double& ioR, int iRestart, bool iLSOnly)
      : eq(ioEQ),
        ee(ioEE),
        w(ioW),
        ratio(ioR),
        w0(ioW),
        restart(iRestart),
        leastSquaresOnly(iLSOnly) {}
  double& eq;
  double& ee;
  double& w;
  double& ratio;
  double w0;
  int restart;
  bool leastSquaresOnly;
  CuttingLimits limits{0.0, 0};
  PartialSystems ps;
  PassCuttings cuts;
};

int QORMathPlateFEBasic::Phase1(double& ioEQ, double& ioEE, double& ioW, double& ioR,
                                int iRestart) {
  Phase1Run s(ioEQ, ioEE, ioW, ioR, iRestart, _TargetMode);
  if (s.leastSquaresOnly && _Verbose)
    Trace() << "Phase1 Objectif moindre carre uniquement !" << QORendl;
  ioW = iRestart != 0 ? s.w0 : 0.0;
  ioR = 0.0;
  ioEQ = ioEE = kUnset;
  int r = SearchInPhase1(s, _WeightOnEnergy ? 0 : _IterationsStep1, iRestart, s.leastSquaresOnly);
  _Phase1Weight = ioW;
  if (r != kInterrupted) r += InitWeights(ioW, _UniformWeights);
  s.limits = Phase1Limits(_CodeLevel, _WeightOnEnergy, std::max(_DegreeU, _DegreeV));
  r = CutInPhase1(s, r);
  if (r == kInterrupted) return InterruptWarning(QOR_HERE);
  if (r < 0) {
    bool done = false;
    r = ReweightAfterPhase1(ioW, done);
    if (done) return kSuccess;
  }
  ReportPhase1(s);
  ioR = 1.0;
  return r;
}

int QORMathPlateFEBasic::SearchInPhase1(Phase1Run& ioS, int iTrials, int iForce, bool iOnly) {
  PartialSystems& ps = ioS.ps;
  return SearchWeight(iTrials, ioS.eq, ioS.ee, ioS.w, ioS.ratio, ps.m[0], ps.rhs[0], ps.m[1],
                      ps.rhs[1], ps.m[2], ps.rhs[2], iForce, iOnly);
}

// While the balance ratio stays above the level's limit, each pass refines the knots and
// searches the weight again, up to the level's number of passes; a failed pass ends them.
int QORMathPlateFEBasic::CutInPhase1(Phase1Run& ioS, int iStatus) {
  int r = iStatus;
  int c = r == kSuccess ? 1 : ioS.limits.passes;
  const bool cutting = !EnergyTrialsStartTheSearch();
  while (cutting && r != kInterrupted && _IterationsStep1 > 2 && ioS.ratio > ioS.limits.ratio &&
         c < ioS.limits.passes && !ioS.leastSquaresOnly) {
    if (_Verbose) Trace() << "Phase 1 On decoupe ! " << c << QORendl;
    if (_CodeLevel > 0) {
      bool failed = false;
      r = RefineInPhase1(ioS, c, failed);
      if (failed) break;
    } else {
      r = CutOnceInPhase1(ioS, c);
    }
    if (r == kInterrupted) break;
    if (r > 0) c = ioS.limits.passes;
    ++c;
  }
  return r;
}

// A pass of the refinement loop with at most iPass new knots a direction (twice as many
// with the weight on the energy), then a new weight search unless the refined solution
// stands. oFailed when measuring its errors failed.
int QORMathPlateFEBasic::RefineInPhase1(Phase1Run& ioS, int iPass, bool& oFailed) {
  double growth = 2.0;
  int maxCuts = iPass;
  if (_CodeLevel > 99) growth = 1.3, maxCuts = 100;
  if (_WeightOnEnergy) maxCuts *= 2;
  int r = RefineLoop(ioS.eq, ioS.ee, ioS.w, ioS.ratio, 2, growth, false, maxCuts);
  if (r == kInterrupted) return r;
  if (r == kSuccess) {
    bool stands = false;
    if (_WeightOnEnergy && _CodeLevel > 14) {
      r = RefinedSolutionStands(ioS, stands);
      if (r != kSuccess) {
        oFailed = true;
        return r;
      }
    }
    if (!stands) {
      ioS.w = 0.0;
      ioS.ratio = 0.0;
      if (ioS.restart == 0) {
        _EEReference = 0.0;
      } else {
        ioS.w = ioS.w0;
      }
      r = SearchInPhase1(ioS, _IterationsStep1, ioS.restart, false);
    }
  }
  _Phase1Weight = ioS.w;
  if (r == kToleranceMissed) r = kSuccess;
  return r;
}

// A refined solution within its tolerances whose energy did not more than double is kept
// as it is, with no new weight search.
int QORMathPlateFEBasic::RefinedSolutionStands(Phase1Run& ioS, bool& oStands) {
  ioS.ratio = 0.0;
  double s = 0.0;
  const int r = _Func->AddErrorsToCuttings(nullptr, nullptr, s, false, &ioS.ratio);
  if (r != kSuccess) {
    SurfGeoErrorMessg(" Error in ", r, QOR_HERE);
    return r;
  }
  if (!_BeginWithOne && ioS.ratio <= 1.0 && _EE / std::max(1e-12 * _Scale, ioS.ee) <= 2.0) {
    ioS.eq = std::sqrt(0.5 * s * ioS.w);
    ioS.ee = _EE;
    oStands = true;
  }
  return kSuccess;
}

// At level 0 a pass inserts at most iPass knots a direction where the cuttings place them.
int QORMathPlateFEBasic::CutOnceInPhase1(Phase1Run& ioS, int iPass) {
  PassCuttings& cuts = ioS.cuts;
  double ratio = 2.0;
  ComputeCutting(&cuts.cut[0], &cuts.cut[1], &cuts.pref[0], &cuts.pref[1], &cuts.knots[0],
                 &cuts.knots[1], &ratio);
  Insert(1, _KnotMultiplicity[0], cuts.cut[0], iPass, 2.0);
  Insert(0, _KnotMultiplicity[1], cuts.cut[1], iPass, 2.0);
  return SearchInPhase1(ioS, _IterationsStep1 - 1, 0, false);
}

// A phase that ends short of its targets re-weights the constraints once: when none is
// left out, the result is final (oFinal).
int QORMathPlateFEBasic::ReweightAfterPhase1(double& ioW, bool& oFinal) {
  double ratioMax = 0.0;
  int status[3] = {1, 1, 1};
  int order = 100;
  int r = _Func->UpdateWeights(ratioMax, status[0], status[1], status[2], order, nullptr);
  if (r == kSuccess && std::none_of(status, status + 3, [](int c) { return c > 0; })) {
    _Func->ComputeResult();  // nothing is left to re-weight
    oFinal = true;
    return kSuccess;
  }
  if (r == kSuccess) {
    InitWeights(ioW, _UniformWeights);
    r = kToleranceMissed;
  }
  return r;
}

void QORMathPlateFEBasic::ReportPhase1(const Phase1Run& iS) {
  if (!_Verbose) return;
  if (!_WeightOnEnergy && iS.ratio > iS.limits.ratio)
    Trace() << "Non convergence de la Phase1" << QORendl;
  Trace() << "Phase1 : TheW = " << iS.w << QORendl;
  QORHYXOutput& stats = QORHYXOutput::GetStatistics();
  stats << "Phase1_TheW: " << iS.w << QORendl;
  stats << "NbConstraints: " << _NbConstraints << QORendl;
}

int QORMathPlateFEBasic::Perform2() {
  int order = _Func->GetMaxTotalOrder();
  if (order < 0) return staticErrorPtrNULL(QOR_HERE, kFailure);  // no constraint loaded
  double rMax = 0.0, rLevel = 0.0, ratioMax = 0.0;
  int level = 1, cycleStatus = 2;
  if (_LocalRelaxOn) _LocalRelax = std::make_unique<QORPlateFELocalRelax>(_BasisU, _BasisV, 200);
  bool solveFirst = _WeightOnEnergy;
  for (;;) {
    if (solveFirst) {
      const int r = BuildAndSolve(1);
      if (r == kInterrupted) return InterruptWarning(QOR_HERE);
      if (r > 0) {
        Trace() << " ******* QORMathPlateFEBasic::Perform2() echec Perform " << QORendl;
        break;
      }
    }
    _Func->SetRatio(_WeightOnEnergy ? 0.4 : 0.1);
    int status[3] = {0, 0, 0};
    if (_Func->UpdateWeights(ratioMax, status[0], status[1], status[2], order, _LocalRelax.get()))
      break;
    rMax = std::max(rMax, ratioMax);
    if (_Func->EvalLevelRatios(rLevel)) break;
    if (std::all_of(status, status + 3, [](int s) { return s == 2; })) {
      cycleStatus = 2;  // every violated constraint is at its largest weight
    } else {
      const bool reweighted = std::any_of(status, status + 3, [](int s) { return s == 1; });
      const int mode = (reweighted || (_CodeLevel > 4 && rMax > 1.0)) ? 1 : -1;
      cycleStatus = RelaxationIterations(&order, &rMax, mode, &rLevel, _Phase2Budget);
      if (cycleStatus == kInterrupted) return InterruptWarning(QOR_HERE);
      if (cycleStatus <= 0 && rLevel < kLevelConverged) {
        _LastRatio = std::max(_LastRatio, rLevel);
        break;
      }
    }
    // The next loading level of the pinpoints.
    if (!_Func->ActivateNextLevel()) break;
    _LastRatio = rLevel;
    if (level == _ProgressiveLevels) {
      _Phase2Budget = _IterationsStep3;
      if (_ProgressiveLevels > 1) {
        _OracleEnergy = _EE;
        if (_Verbose) Trace() << "\t _EnergyForOracle : " << _EE << QORendl;
      }
    }
    ++level;
    const int r = _Func->ActivateViolatedArrays(order, _LocalRelax.get());
    rMax = std::max({rMax, rLevel, 1.0});
    cycleStatus = 1;
    solveFirst = true;
    if (r != kSuccess) return kToleranceMissed;
  }
  return cycleStatus >= 1 ? kToleranceMissed : kSuccess;
}
