#include <algorithm>
#include <cmath>
#include <memory>

#include "PlateFE/src/engine/QORMathPlateFEBasic.h"
#include "PlateFE/src/engine/QORMathPlateFEBasicInternal.h"
#include "PlateFE/src/engine/QORRoundToGrid.h"
#include "PlateFE/src/numerics/QOREnergy.h"
#include "PlateFE/src/numerics/QORFEMatrix.h"
#include "PlateFE/src/numerics/QORFESparsePPMatrix.h"
#include "PlateFE/src/numerics/QORPlateFELocalRelax.h"
#include "QORSurfGeoErrorMessg.h"

using namespace QORPlateFEEngine;

namespace {
constexpr int kTargetTrials = 5;
constexpr double kBalanced = 1.1;
constexpr double kMinFactor = 0.01;
constexpr double kMaxFactor = 400.0;
// A trial weight of the energy is kept while the energy falls at least this much.
constexpr double kEnergyFalls = 0.999999;
constexpr double kEnergyFallsHigh = 0.99998;
constexpr double kEnergyFallsClearly = 0.6669;
constexpr double kFractionGrowth = 1.5;
constexpr double kEnergyRatioStill = 0.0001;

}  // namespace

// The state of a search of the weight that brings the error sum to its target: the trial
// weight w, the last accepted wa and what each measured, the step factor f towards the
// target and its distance d from balance.
struct QORMathPlateFEBasic::TargetSearch {
  QORFEMatrix*& m1;
  double*& rhs1;
  QORFEMatrix*& m2;
  double*& rhs2;
  QORFEMatrix*& m3;
  double*& rhs3;
  double& eq;  // the accepted error sum, then the least squares
  double& ee;  // the accepted energy
  double w = 0.0, wa = 0.0, lastW = 0.0;
  double q = 0.0, e = 0.0, m = 0.0, o = 0.0;  // error sum, energy, ratio, out fraction
  bool withEnergy = true;
  double k = 1.0;  // 1 / the target
  double f = 1.0, d = 1.0, oPrev = 0.0;
  double allowance = 0.0;  // the out fraction the percentages allow
  bool high = false;       // the variant of the levels above 11
  bool lastRejected = false;
  int accepted = 0;
  int budget = kTargetTrials;
  int result = kSuccess;
};

int QORMathPlateFEBasic::SolveTarget(TargetSearch& ioS, double iW) {
  return SolveForWeightSearch(iW, ioS.q, ioS.e, ioS.m, ioS.o, ioS.withEnergy, ioS.m1, ioS.rhs1,
                              ioS.m2, ioS.rhs2, ioS.m3, ioS.rhs3);
}

double QORMathPlateFEBasic::TargetStep(const TargetSearch& iS) const {
  // Square-root steps of the weight towards the target error sum.
  return RoundToGrid(std::sqrt(iS.k * iS.q), kMinFactor, kMaxFactor, kGridSteps);
}

int QORMathPlateFEBasic::PrepareTargetSearch(TargetSearch& ioS, double iW) {
  double sum = 1e15, tolMean = 0.0, tolMin = 0.0;
  int nOut = 0;
  if (const int r = StatisticsAndPartialSystems(tolMean, tolMin, sum, nOut, ioS.m1, ioS.rhs1,
                                                ioS.m2, ioS.rhs2, ioS.m3, ioS.rhs3)) {
    return r;
  }
  ioS.w = iW;
  if (iW == 0.0) {
    ioS.w = StartWeight(tolMean, tolMin, false);  // warns of a wide spread of tolerances
    if (_BeginWithOne) ioS.w = 1.0;
  }
  ioS.allowance = 1.0 - _Func->GetPercent();
  ioS.high = _CodeLevel > 11;
  if (!(_EQTarget > 0.0)) {
    double t = ioS.high ? nOut / 100.0 : 0.1 * _NbConstraints;
    const double lo = ioS.high ? 0.01 : 1.0;
    t = std::max(lo, t);
    const double hi = ioS.high ? _NbConstraints : std::floor(10.0 * t);
    _EQTarget = std::min(hi, RoundToGrid(t, lo, hi, kGridSteps));
  }
  return kSuccess;
}

int QORMathPlateFEBasic::FirstTargetTrial(TargetSearch& ioS, double& ioW, double& oRatio,
                                          bool& oDone) {
  oDone = true;
  const int r = SolveTarget(ioS, ioS.w);
  if (r == kInterrupted) return InterruptWarning(QOR_HERE);
  if (_Verbose) Trace() << " w0 " << ioS.w << "    EE: " << ioS.e << QORendl;
  if (r != kSuccess) {
    Trace() << "Error in First Solve ! " << QORendl;
    if (_ProgressiveLoad) oRatio = kStalledRatio;
    return kFailure;
  }
  if (ioS.high && _EEReference == 0.0) _EEReference = 100.0 * ioS.e;
  if (_CodeLevel == 11) _EEReference = ioS.e;
  if (ioS.q < kEpsS) {
    ioW = ioS.w;
    oRatio = 0.0;
    return kSuccess;
  }
  oDone = false;
  ioS.k = 1.0 / _EQTarget;
  ioS.f = TargetStep(ioS);
  ioS.d = Distance(ioS.f);
  ioS.wa = ioS.lastW = ioS.w;
  ioS.oPrev = _CodeLevel > 12 ? 1.0 : ioS.o;
  ioS.eq = ioS.q;
  ioS.ee = ioS.e;
  return kSuccess;
}

bool QORMathPlateFEBasic::IsTargetTrialAccepted(const TargetSearch& iS) const {
  const double qr = iS.q / iS.eq;
  const double er =
      _EEReference > kEpsG ? iS.e / _EEReference : (iS.ee > kEpsG ? iS.e / iS.ee : iS.e);
  const double orr = iS.oPrev > kEpsG ? iS.o / iS.oPrev : iS.o / kEpsG;
  // A smaller weight must not raise the energy nor the out fraction; a larger one must
  // lower the errors, clearly, or without too much energy.
  if (iS.w / iS.wa <= 1.0) return !(er > 1.0 || orr > 1.0);
  if (_CodeLevel == 11) return qr < 0.998;
  if (qr > 1.0 || orr > 1.0) return false;
  if (orr * qr < 0.98 * 0.98) return true;
  return !((_CodeLevel > 15 && er > 1.0) || er > 20.0);
}

int QORMathPlateFEBasic::FurtherTargetTrials(TargetSearch& ioS) {
  bool keep = true;
  for (int trial = 1; trial <= ioS.budget && ioS.d > kBalanced && keep; ++trial) {
    ioS.w *= ioS.f;
    const int r = SolveTarget(ioS, ioS.w);
    ioS.lastW = ioS.w;
    if (r == kInterrupted) return InterruptWarning(QOR_HERE);
    if (r != kSuccess) break;
    if (ioS.q < kEpsS) {
      ioS.wa = ioS.w, ioS.eq = ioS.q, ioS.ee = ioS.e;
      ioS.result = kToleranceMissed;
      break;
    }
    const bool ok = IsTargetTrialAccepted(ioS);
    ioS.lastRejected = !ok;
    if (ok) {
      ioS.wa = ioS.w, ioS.eq = ioS.q, ioS.ee = ioS.e, ioS.oPrev = ioS.o;
      ++ioS.accepted;
      if (ioS.o <= ioS.allowance) {
        if (_Verbose) Trace() << " wqf EQ Target trop trop petit : " << QORendl;
        ioS.budget = trial;
        ioS.accepted = -kTargetTrials;
        if (ioS.high) ioS.k = 1.0 / ioS.q;
      }
    } else {
      keep = false;
    }
    ioS.f = TargetStep(ioS);
    if (ioS.high && ioS.f <= kBalanced && ioS.o > ioS.allowance) {
      if (_Verbose) Trace() << " ---------> WQF : EQ target to grand  -- > * 0.1 " << QORendl;
      ioS.k *= 100.0;
      ioS.f = TargetStep(ioS);
      if (trial == kTargetTrials) ++ioS.budget;
    }
    if (ok && Distance(ioS.f) < ioS.d) ioS.d = Distance(ioS.f);
  }
  return kSuccess;
}

int QORMathPlateFEBasic::FinishTargetSearch(TargetSearch& ioS, double& ioW, double& oRatio) {
  // Back to the accepted weight.
  _AccumulateInMatrix = false;
  _Func->InitWeights(ioS.wa, _UniformWeights);
  if (ioS.wa != ioS.lastW) {
    const int r = SolveTarget(ioS, ioS.wa);
    if (r == kInterrupted) return InterruptWarning(QOR_HERE);
    if (ioS.result != kToleranceMissed) ioS.result = r;
  }
  oRatio = ioS.high ? std::sqrt(ioS.k * ioS.eq) : ioS.k * ioS.eq;
  if (_CodeLevel < 12 && ioS.accepted == kTargetTrials) {
    if (_Verbose) Trace() << " ---->w max  atteint " << QORendl;
    oRatio = 1.0;
  }
  ioS.eq = std::sqrt(0.5 * ioS.wa * ioS.eq);
  ioW = ioS.wa;
  if (_ProgressiveLoad && ioS.lastRejected) oRatio = kStalledRatio;
  return ioS.result;
}

int QORMathPlateFEBasic::SearchWeightToTarget(int, double& ioEQ, double& ioEE, double& ioW,
                                              double& oRatio, QORFEMatrix*& oM1, double*& oRhs1,
                                              QORFEMatrix*& oM2, double*& oRhs2, QORFEMatrix*& oM3,
                                              double*& oRhs3, int, bool) {
  ioEQ = ioEE = oRatio = kUnset;
  if (_SecondMember.empty() || !_BasisU || !_Matrix) return staticErrorPtrNULL(QOR_HERE, kFailure);
  CombinedMode combined(_CombinedSystems, !(IsBand() && _CoupledXYZ));
  TargetSearch s{oM1, oRhs1, oM2, oRhs2, oM3, oRhs3, ioEQ, ioEE};
  if (const int r = PrepareTargetSearch(s, ioW)) return r;
  bool done = false;
  if (const int r = FirstTargetTrial(s, ioW, oRatio, done); done || r != kSuccess) return r;
  if (const int r = FurtherTargetTrials(s); r == kInterrupted) return r;
  return FinishTargetSearch(s, ioW, oRatio);
}

int QORMathPlateFEBasic::SearchEnergyWeight(double& oEE, double& oEQ, int iMaxTrials) {
  oEE = oEQ = kUnset;
  if (!_Energy || !_Matrix) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (_CodeLevel > 6) _AccumulateInMatrix = _Func->SetAccumulateInMatrix(false);
  if (const int r = BuildSystem(1)) return r;
  if (const int r = _Func->UpdateMatrix(_Matrix.get(), _SecondMember.data(), _BasisU, _BasisV, 1))
    return r;

  // The constraint terms alone and the energy alone, to weigh the energy trial by trial.
  // A band system holds the energy in its own band storage.
  std::unique_ptr<QORFEMatrix> eCopy;
  if (IsBand()) {
    eCopy.reset(_Matrix->Clone());
    if (eCopy && (eCopy->Reset() != kSuccess || AddBandEnergy(eCopy.get()) != kSuccess))
      eCopy.reset();
  } else if (QORFEMatrix* energy = _Energy->_EnergySparsePP.get()) {
    eCopy.reset(energy->Clone());
  }
  std::unique_ptr<QORFEMatrix> kCopy(_Matrix->Clone());
  if (!eCopy || !kCopy) return staticErrorPtrNULL(QOR_HERE, kFailure);

  int r = BuildSystem(3);
  if (r == kSuccess) r = SolveStep();
  if (r) return r;
  double s = 0.0, m0 = 0.0;
  r = _Func->AddErrorsToCuttings(nullptr, nullptr, s, false, &m0);
  const double firstRatio = OutFraction();
  const double allowance = 1.0 - _Func->GetPercent();
  if (r) return r;
  double e0 = GetEnergyValue(nullptr);
  oEE = e0;
  s /= 2.0;
  oEQ = std::sqrt(s * _Phase1Weight);
  _Func->SaveInitSurface();

  double t = EnergyWeight() > 1.0 ? 10.0 * EnergyWeight() : 10.0;
  double o0 = firstRatio, previous = 100.0;
  bool halving = false, keep = true;
  r = kSuccess;
  if (!(e0 * e0 < kEpsS)) {
    for (int trial = 0; trial < iMaxTrials && keep; ++trial) {
      kCopy->Multiply(_Matrix.get(), 1.0);
      _Matrix->Add(eCopy.get(), t);
      r = SolveStep();
      if (r == kInterrupted) break;
      double m = 0.0;
      r += _Func->AddErrorsToCuttings(nullptr, nullptr, s, false, &m);
      if (r != kSuccess) {
        t /= 10.0;
        continue;
      }
      s = std::max(s, kEpsS);
      const double e = GetEnergyValue(nullptr);
      s /= 2.0;
      const double er = e * e / (e0 * e0);
      const double o = OutFraction();
      bool ok = false;
      if (_CodeLevel <= 10) {
        ok = !(er > kEnergyFalls || (o0 < allowance && o > allowance) ||
               (o0 > allowance && (o > kFractionGrowth * o0 || m > kFractionGrowth * m0)));
      } else if (er > kEnergyFallsHigh) {
        ok = false;
      } else if (o0 <= 0.0) {
        ok = o <= 0.0 || (er < kEnergyFallsClearly && o <= allowance);
      } else if (o <= allowance) {
        ok = true;
      } else if (o0 > allowance) {
        // Still out of the allowance: a bounded rise of the fraction is borne.
        ok = o <= kFractionGrowth * o0 && o <= 2.0 * firstRatio;
      }
      if (ok && _CodeLevel > 15 && o > firstRatio) {
        ok = false;
        if (_Verbose) {
          Trace() << " impact == > ok energie mais refuse car percent(" << o << ") > FirstRatio("
                  << firstRatio << ")" << QORendl;
        }
      }
      if (!ok) {
        if (halving) {
          keep = false;
        } else {
          t = 2.0 * EnergyWeight();
          halving = true;
          previous = 1000000.0;
        }
        continue;
      }
      EnergyWeight() = t;
      oEQ = std::sqrt(s * _Phase1Weight);
      oEE = e;
      o0 = o;
      e0 = e;
      _EE = e;
      _Func->SaveInitSurface();
      t = halving ? 2.0 * t : 10.0 * t;
      if (std::fabs(previous - er) < kEnergyRatioStill * er) {
        keep = false;
      } else {
        previous = er;
      }
      if (e * e < kEpsS) break;
    }
  }
  _Func->RestoreInitSurface(true);
  _EE = oEE;
  _AccumulateInMatrix = _Func->SetAccumulateInMatrix(false);
  if (r == kInterrupted) return InterruptWarning(QOR_HERE);
  return r;
}

int QORMathPlateFEBasic::RelaxationIterations(int* ioCount, double* ioR, int iPrevState,
                                              double* ioLevelRatio, int iNbIter) {
  if (!_Energy) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  double lambda = _WeightOnEnergy ? 0.9899 : (_CodeLevel > 3 ? 1.01 : 0.9);
  double rPrev = *ioR;
  _LastRatio = *ioR;
  double eeKept = _EE;
  double eeRef = std::max(eeKept, kEpsG);
  double levelKept = *ioLevelRatio;
  bool below1 = levelKept < 1.0;
  _Func->SaveInitSurface();
  *ioLevelRatio = 0.0;

  const int budget = _ProgressiveLoad ? iNbIter : _IterationsStep3;
  int status[3] = {1, 1, 1};
  int prevState = iPrevState, nWorse = 0, nWorse15 = 0;
  bool worsened = false;
  auto stop = [&](int iCode) {
    _Func->RestoreInitSurface(true);
    if (eeKept > -100.0) _EE = eeKept;
    return iCode;
  };
  for (int k = 1; k <= budget; ++k) {
    int r = BuildAndSolve(1);
    if (r == kInterrupted) return InterruptWarning(QOR_HERE);
    if (r > 0) break;
    if (_LocalRelaxOn) _LocalRelax = std::make_unique<QORPlateFELocalRelax>(_BasisU, _BasisV, 200);
    if (_CodeLevel > 3 && prevState <= 0) _Func->SetRatio(0.4);
    double ratioNew = 0.0;
    if (_Func->UpdateWeights(ratioNew, status[0], status[1], status[2], *ioCount,
                             _LocalRelax.get()))
      break;

    int state = 0;
    const bool anyAbove = std::any_of(status, status + 3, [](int s) { return s > 0; });
    if (!anyAbove) {
      state = std::any_of(status, status + 3, [](int s) { return s == -1; }) ? -1 : 0;
    } else {
      state = std::any_of(status, status + 3, [](int s) { return s == 2; }) ? 2 : 1;
    }
    const double ee = GetEnergyValue(nullptr);

    if (state <= 0 || *ioR > ratioNew) {  // a kept iteration
      double level = 0.0;
      if (_Func->EvalLevelRatios(level)) break;
      if (prevState <= 0 && below1 && level > 1.0) {
        *ioLevelRatio = levelKept;
        return stop(prevState);
      }
      *ioLevelRatio = level;
      levelKept = level;
      below1 = level < 1.0;
      _Func->SaveInitSurface();
      eeKept = ee;
      _LastRatio = ratioNew;
      if (_ProgressiveLoad) worsened = nWorse != 0;
      nWorse = nWorse15 = 0;
    }
    if (state > 0) {
      if (ratioNew > 1.5 * *ioR) ++nWorse15;
      if (ratioNew > *ioR) ++nWorse;
    }
    if (_ProgressiveLoad && *ioR < 1.0 && state != 0) return stop(prevState);
    *ioR = std::min(*ioR, ratioNew);
    if (ee < 1e-20 && state < 1) return stop(state);
    if (!_BasisV && prevState == -1 && (ratioNew > 0.9 || std::fabs(rPrev - ratioNew) < 0.001)) {
      return stop(-1);
    }
    if (_CodeLevel > 4 && prevState == -1 && state > 0) return stop(-1);
    if (state == 2 || state == 0) return stop(state);
    if (state == -1 && _BasisV &&
        (*ioLevelRatio > 1.0 || worsened || (prevState == -1 && ee / eeRef > lambda))) {
      return stop(-1);
    }
    if (nWorse15 >= 2 || nWorse >= 4) return stop(2);
    prevState = state;
    eeRef = std::max(ee, kEpsG);
    rPrev = ratioNew;
    if (_CodeLevel > 3) lambda = 0.97;
    if (_WeightOnEnergy) lambda = 0.989;
  }
  const bool anyAbove = std::any_of(status, status + 3, [](int s) { return s > 0; });
  return stop(anyAbove ? 2 : 0);
}
