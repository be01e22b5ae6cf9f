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

struct Cuttings {
  QORPlateFECutting* cut[2] = {nullptr, nullptr};
  QORMathApproxCutting* pref[2] = {nullptr, nullptr};
  QORMathApproxCutting* knots[2] = {nullptr, nullptr};
  Cuttings() = default;
  Cuttings(const Cuttings&) = delete;
  Cuttings& operator=(const Cuttings&) = delete;
  ~Cuttings() {
    for (int d = 0; d < 2; ++d) {
      delete cut[d];
      delete pref[d];
      delete knots[d];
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

int QORMathPlateFEBasic::Phase1(double& ioEQ, double& ioEE, double& ioW, double& ioR,
                                int iRestart) {
  const bool leastSquaresOnly = _TargetMode;
  if (leastSquaresOnly && _Verbose)
    Trace() << "Phase1 Objectif moindre carre uniquement !" << QORendl;
  const double w0 = ioW;
  ioW = iRestart != 0 ? w0 : 0.0;
  ioR = 0.0;
  ioEQ = ioEE = kUnset;
  PartialSystems ps;
  auto search = [&](int iTrials, int iForce, bool iOnly) {
    return SearchWeight(iTrials, ioEQ, ioEE, ioW, ioR, ps.m[0], ps.rhs[0], ps.m[1], ps.rhs[1],
                        ps.m[2], ps.rhs[2], iForce, iOnly);
  };
  int r = search(_WeightOnEnergy ? 0 : _IterationsStep1, iRestart, leastSquaresOnly);
  _Phase1Weight = ioW;
  if (r != kInterrupted) r += InitWeights(ioW, _UniformWeights);

  const CuttingLimits limits =
      Phase1Limits(_CodeLevel, _WeightOnEnergy, std::max(_DegreeU, _DegreeV));
  int c = r == kSuccess ? 1 : limits.passes;
  Cuttings cuts;
  const bool cutting = !EnergyTrialsStartTheSearch();
  while (cutting && r != kInterrupted && _IterationsStep1 > 2 && ioR > limits.ratio &&
         c < limits.passes && !leastSquaresOnly) {
    if (_Verbose) Trace() << "Phase 1 On decoupe ! " << c << QORendl;
    if (_CodeLevel > 0) {
      double growth = 2.0;
      int maxCuts = c;
      if (_CodeLevel > 99) growth = 1.3, maxCuts = 100;
      if (_WeightOnEnergy) maxCuts *= 2;
      r = RefineLoop(ioEQ, ioEE, ioW, ioR, 2, growth, false, maxCuts);
      if (r == kInterrupted) break;
      if (r == kSuccess) {
        bool stands = false;
        if (_WeightOnEnergy && _CodeLevel > 14) {
          ioR = 0.0;
          double s = 0.0;
          r = _Func->AddErrorsToCuttings(nullptr, nullptr, s, false, &ioR);
          if (r != kSuccess) {
            SurfGeoErrorMessg(" Error in ", r, QOR_HERE);
            break;
          }
          if (!_BeginWithOne && ioR <= 1.0 && _EE / std::max(1e-12 * _Scale, ioEE) <= 2.0) {
            ioEQ = std::sqrt(0.5 * s * ioW);
            ioEE = _EE;
            stands = true;
          }
        }
        if (!stands) {
          ioW = 0.0;
          ioR = 0.0;
          if (iRestart == 0) {
            _EEReference = 0.0;
          } else {
            ioW = w0;
          }
          r = search(_IterationsStep1, iRestart, false);
        }
      }
      _Phase1Weight = ioW;
      if (r == kToleranceMissed) r = kSuccess;
    } else {
      double ratio = 2.0;
      ComputeCutting(&cuts.cut[0], &cuts.cut[1], &cuts.pref[0], &cuts.pref[1], &cuts.knots[0],
                     &cuts.knots[1], &ratio);
      Insert(1, _KnotMultiplicity[0], cuts.cut[0], c, 2.0);
      Insert(0, _KnotMultiplicity[1], cuts.cut[1], c, 2.0);
      r = search(_IterationsStep1 - 1, 0, false);
    }
    if (r == kInterrupted) break;
    if (r > 0) c = limits.passes;
    ++c;
  }
  if (r == kInterrupted) return InterruptWarning(QOR_HERE);

  if (r < 0) {
    double ratioMax = 0.0;
    int status[3] = {1, 1, 1};
    int order = 100;
    r = _Func->UpdateWeights(ratioMax, status[0], status[1], status[2], order, nullptr);
    if (r == kSuccess && std::none_of(status, status + 3, [](int s) { return s > 0; })) {
      _Func->ComputeResult();  // nothing is left to re-weight
      return kSuccess;
    }
    if (r == kSuccess) {
      InitWeights(ioW, _UniformWeights);
      r = kToleranceMissed;
    }
  }
  if (_Verbose) {
    if (!_WeightOnEnergy && ioR > limits.ratio)
      Trace() << "Non convergence de la Phase1" << QORendl;
    Trace() << "Phase1 : TheW = " << ioW << QORendl;
    QORHYXOutput& stats = QORHYXOutput::GetStatistics();
    stats << "Phase1_TheW: " << ioW << QORendl;
    stats << "NbConstraints: " << _NbConstraints << QORendl;
  }
  ioR = 1.0;
  return r;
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
