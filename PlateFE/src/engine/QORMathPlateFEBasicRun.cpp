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
  bool has = false;
  double weight = 0.0;
  double eeReference = 0.0;
  double eq = 1e25;
};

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

int QORMathPlateFEBasic::TargetTest(double& ioEQ, double& ioEE, double& ioW, double& ioR, int& ioN,
                                    int& ioGood, SavedSolution& ioSaved, bool& oPassEnds) {
  oPassEnds = false;
  double valEQ = 0.0, ratioMax = 25.0;
  if (_Func->AddErrorsToCuttings(nullptr, nullptr, valEQ, true, &ratioMax)) valEQ = 0.0;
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
    _Func->SelectDeltaSurface(1);
    _Func->SaveCurrentDeltaSurface();
    ioSaved.has = true;
  }
  if (!more) return r;

  // The target moves towards what the constraints reached.
  const double oldReference = _EEReference, oldTarget = _EQTarget;
  _EEReference = std::max(_EEReference, ioEE);
  _EQTarget = _NbConstraints / (4.0 * valEQ) * _EQTarget;
  if (_ProgressiveLoad && ioN == 1 && _EQTarget < 1.0) _EQTarget = 1.0, _EEReference = 0.0;
  if (_CodeLevel > 7) _EQTarget = RoundToGrid(_EQTarget, 0.0, kTargetCap, kGridSteps);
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
  if (r == kSuccess && ioW > w) {
    ioGood = ++ioN;
  } else {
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

int QORMathPlateFEBasic::SecondPhase2Try(int iFirst, double& ioEQ, double& ioEE, double& ioW,
                                         double& ioR, double iGrowth) {
  if (_LocalRelaxOn) _LocalRelax.reset();
  const double firstEE = ioEE, firstRatio = _LastRatio;
  _Func->SelectDeltaSurface(1);
  _Func->SaveCurrentDeltaSurface();
  ioEQ = kUnset;
  int r = _Func->ComputeLinearLeastSquares(ioEQ, false);
  if (r == kSuccess) {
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
  if (r > 0) return r;
  std::fill(std::begin(_RelativeWeights), std::end(_RelativeWeights), 1.0);
  _LastRatio = 0.0;
  _Phase2Budget = _ProgressiveLoad ? 5 : _IterationsStep3;
  EnergyWeight() = 1.0;
  _OracleEnergy = -1.0;
  if (_WeightOnEnergy) {
    DeleteLocalRelax();
    _FilterOfCuttingByRatio = true;
  }
  r = Phase1(eq, ee, w, ratio, 0);
  if (r == kInterrupted) return InterruptWarning(QOR_HERE);
  _Phase1Weight = w;
  _Func->SetGlobalPPCWeight(w);
  if (r == kFailure) return kFailure;
  r = _Func->OptimUV(1, eq, ee, w, ratio);
  if (r != kSuccess) return r;
  if (!_BasisU) return staticErrorPtrNULL(QOR_HERE, kFailure);

  if (_IterationsStep2 > 0 || _IterationsStep3 > 0) {
    r = RunPasses(eq, ee, w, ratio, r);
    if (r == kInterrupted) return kInterrupted;
  }
  if (const int c = _Func->ComputeResult();
      c != kSuccess && (r == kSuccess || r == kToleranceMissed)) {
    r = c;  // no result was built
  }
  if (_Progress && !_Progress->EndProgress()) return InterruptWarning(QOR_HERE);
  return r;
}

int QORMathPlateFEBasic::RunPasses(double& ioEQ, double& ioEE, double& ioW, double& ioR,
                                   int iFirst) {
  const double growth = _CodeLevel > 99 ? 1.5 : 2.0;
  int oracleLimit = _CodeLevel <= 2 ? 2 : 4;
  if (_WeightOnEnergy) oracleLimit = 1;
  if (_PercentPinpoints) _IterationsStep4 = 0;
  SavedSolution saved;
  saved.weight = _Phase1Weight;
  saved.eeReference = _EEReference;
  int n = 1, good = 1, r = iFirst;
  double previousEE = 0.0, previousRatio = 0.0;
  bool stopped = false;
  while (!stopped && n <= oracleLimit) {
    bool degraded = false, toPhase2 = true, passEnds = false;
    // a. Refinement.
    if (_IterationsStep2 > 0 && r >= 0) {
      if (r == kFailure) return kFailure;
      r = RefineLoop(ioEQ, ioEE, ioW, ioR, _IterationsStep2, growth, true, kRefineCuts);
      if (r == kInterrupted) return InterruptWarning(QOR_HERE);
      if (r > 0) {
        if (n == 1) return kFailure;
        if (_Verbose) {
          Trace() << " ********** Cas de Plantage dans RUN FE : debugger pr voir si on recupere le "
                     "bon resultat"
                  << QORendl;
        }
        r = kToleranceMissed;
        degraded = true;
        if (_CodeLevel > 7 && saved.has) {
          const int rr = RestoreSavedSolution(ioEQ, ioEE, ioW, ioR, saved);
          if (rr == kInterrupted) return InterruptWarning(QOR_HERE);
          degraded = false;
        } else {
          toPhase2 = false;
        }
      } else if (!_WeightOnEnergy && _CodeLevel > 2 && n == good && n < oracleLimit &&
                 ioR < kTargetTestRatio) {
        r = TargetTest(ioEQ, ioEE, ioW, ioR, n, good, saved, passEnds);
        if (r == kInterrupted) return kInterrupted;
      }
    }
    if (passEnds) continue;

    // b. Phase 2.
    bool phase2 = false;
    if (toPhase2 && _IterationsStep3 > 0) {
      phase2 = true;
      r = Perform2();
      if (r == kInterrupted) return InterruptWarning(QOR_HERE);
      ioEE = _EE;
      if (_IterationsStep4 > 0 && _LastRatio > 1.0 && r < 0) {
        r = SecondPhase2Try(r, ioEQ, ioEE, ioW, ioR, growth);
        if (r == kInterrupted) return kInterrupted;
      }
    }
    if (phase2) {
      // c. Degradation of the energy.
      if (_ProgressiveLoad) {
        degraded = n > 1 && _LastRatio > 1.1 * previousRatio && ioEE > 6.0 * previousEE;
      } else {
        double f = 6.0;
        if (_CodeLevel > 2) {
          f = 15.0;
          if (_LastRatio > 0.1 * previousRatio) {
            f = previousRatio / _LastRatio + 5.0;
            if (_CodeLevel > 3) f += (previousRatio - _LastRatio) * 5.0;
          }
          if (_LastRatio > previousRatio) f = 0.999;
        }
        degraded = n > good && ioEE > f * previousEE;
        if (_CodeLevel > 7 && _LastRatio < 1.0) degraded = false;
      }
      if (degraded) {
        if (_Verbose) Trace() << " ### Degradation de l'energie :" << n << QORendl;
        stopped = true;
      } else {
        previousEE = ioEE;
        _Func->SelectDeltaSurface(1);
        _Func->SaveDeltaSurface();
        previousRatio = _LastRatio;
        // d. The oracle re-weights the constraints from the energy reached.
        if (!_CoupledXYZ && r < 0 && n < oracleLimit) {
          _LocalRelax.reset();
          _BasisU = _BasisV = nullptr;
          _Func->InitFunction(_DegreeU, _DegreeV, _Energy->GetMaxOrder(), _KnotMultiplicity[0],
                              _KnotMultiplicity[1]);
          InitMember(1);
          BuildSystem(1);
          if (_ProgressiveLevels == 0 || _OracleEnergy < 0.0) _OracleEnergy = ioEE;
          r = Oracle(_OracleEnergy, ioEQ, ioEE, ioW, ioR, n);
          if (r == kInterrupted) return InterruptWarning(QOR_HERE);
          if (_Verbose) {
            Trace() << " ========================================== " << QORendl;
            Trace() << " PlateFE : Appel " << n << " a l'oracle ! " << QORendl;
            Trace() << " L'oracle donne un poid de " << ioW << QORendl;
            Trace() << " ### PlateFE oracle :" << n << QORendl << QORendl;
          }
          ++n;
          if (r != kSuccess) {
            _Func->SelectDeltaSurface(5);
            r = kToleranceMissed;
            ioEE = previousEE;
            stopped = true;
          }
        } else {
          stopped = true;
        }
      }
    } else {
      stopped = true;  // without phase 2 nothing would end the passes
    }
    // e. A degraded pass falls back to the best solution saved.
    if (degraded) {
      if (_Func->SelectDeltaSurface(5) != kSuccess) r = kFailure;
      if (previousEE > kEpsG) ioEE = previousEE;
    }
  }
  return r;
}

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
  if (r != kSuccess && r != kToleranceMissed) return r;
  // A missed tolerance still builds its result.
  if (const int c = _Func->ComputeResult(); c != kSuccess) return c;
  return r;
}
