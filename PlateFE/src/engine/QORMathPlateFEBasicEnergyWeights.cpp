#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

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
// The relaxation stops with no energy left, or, on a curve, when a stalled iteration leaves
// the ratio near one or barely moves it.
constexpr double kNoEnergyLeft = 1e-20;
constexpr double kStallNearOne = 0.9;
constexpr double kStallStep = 0.001;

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

// The state of a search of the energy's weight by trials: the constraint terms and the
// energy kept apart, the trial weight, and what the last accepted trial measured.
struct QORMathPlateFEBasic::EnergyTrials {
  double& ee;
  double& eq;
  std::unique_ptr<QORFEMatrix> energy;
  std::unique_ptr<QORFEMatrix> constraints;
  double errorSum = 0.0;
  double firstRatio = 0.0;  // the fraction out of tolerance with no energy at all
  double allowance = 0.0;   // the fraction that may stay out
  double firstMax = 0.0;    // the largest error with no energy
  double energyKept = 0.0;
  double ratioKept = 0.0;
  double weight = 0.0;
  double previous = 100.0;  // the energy ratio of the last accepted trial
  bool halving = false;
  bool going = true;
};

int QORMathPlateFEBasic::SearchEnergyWeight(double& oEE, double& oEQ, int iMaxTrials) {
  oEE = oEQ = kUnset;
  if (!_Energy || !_Matrix) return staticErrorPtrNULL(QOR_HERE, kFailure);
  EnergyTrials s{oEE, oEQ, nullptr, nullptr};
  if (const int r = SeparateEnergy(s)) return r;
  if (const int r = MeasureWithoutEnergy(s)) return r;
  const int r = RunEnergyTrials(s, iMaxTrials);
  _Func->RestoreInitSurface(true);
  _EE = oEE;
  _AccumulateInMatrix = _Func->SetAccumulateInMatrix(false);
  if (r == kInterrupted) return InterruptWarning(QOR_HERE);
  return r;
}

// The constraint terms alone and the energy alone, to weigh the energy trial by trial.
// A band system holds the energy in its own band storage.
int QORMathPlateFEBasic::SeparateEnergy(EnergyTrials& ioS) {
  if (_CodeLevel > 6) _AccumulateInMatrix = _Func->SetAccumulateInMatrix(false);
  if (const int r = BuildSystem(1)) return r;
  if (const int r = _Func->UpdateMatrix(_Matrix.get(), _SecondMember.data(), _BasisU, _BasisV, 1))
    return r;
  if (IsBand()) {
    ioS.energy.reset(_Matrix->Clone());
    if (ioS.energy &&
        (ioS.energy->Reset() != kSuccess || AddBandEnergy(ioS.energy.get()) != kSuccess))
      ioS.energy.reset();
  } else if (QORFEMatrix* energy = _Energy->_EnergySparsePP.get()) {
    ioS.energy.reset(energy->Clone());
  }
  ioS.constraints.reset(_Matrix->Clone());
  if (!ioS.energy || !ioS.constraints) return staticErrorPtrNULL(QOR_HERE, kFailure);
  return kSuccess;
}

// The solution of the system as built, the reference of every trial: its energy, half its
// error sum, the fraction of constraints out of tolerance and the largest error.
int QORMathPlateFEBasic::MeasureWithoutEnergy(EnergyTrials& ioS) {
  int r = BuildSystem(3);
  if (r == kSuccess) r = SolveStep();
  if (r) return r;
  r = _Func->AddErrorsToCuttings(nullptr, nullptr, ioS.errorSum, false, &ioS.firstMax);
  ioS.firstRatio = OutFraction();
  ioS.allowance = 1.0 - _Func->GetPercent();
  if (r) return r;
  ioS.energyKept = GetEnergyValue(nullptr);
  ioS.ee = ioS.energyKept;
  ioS.errorSum /= 2.0;
  ioS.eq = std::sqrt(ioS.errorSum * _Phase1Weight);
  ioS.ratioKept = ioS.firstRatio;
  _Func->SaveInitSurface();
  return kSuccess;
}

// The system of each trial is the constraint terms plus the energy at the trial weight.
// The weight grows tenfold while the trials are accepted; at the first refusal it falls
// back to twice the last accepted weight and then only doubles, and a second refusal, or an
// energy ratio that no longer moves, ends the search.
int QORMathPlateFEBasic::RunEnergyTrials(EnergyTrials& ioS, int iMaxTrials) {
  ioS.weight = EnergyWeight() > 1.0 ? 10.0 * EnergyWeight() : 10.0;
  if (ioS.energyKept * ioS.energyKept < kEpsS) return kSuccess;
  int r = kSuccess;
  for (int trial = 0; trial < iMaxTrials && ioS.going; ++trial) {
    ioS.constraints->Multiply(_Matrix.get(), 1.0);
    _Matrix->Add(ioS.energy.get(), ioS.weight);
    r = SolveStep();
    if (r == kInterrupted) break;
    double m = 0.0;
    r += _Func->AddErrorsToCuttings(nullptr, nullptr, ioS.errorSum, false, &m);
    if (r != kSuccess) {
      ioS.weight /= 10.0;
      continue;
    }
    ioS.errorSum = std::max(ioS.errorSum, kEpsS);
    const double e = GetEnergyValue(nullptr);
    ioS.errorSum /= 2.0;
    const double er = e * e / (ioS.energyKept * ioS.energyKept);
    const double o = OutFraction();
    if (!IsEnergyTrialAccepted(ioS, er, o, m)) {
      if (ioS.halving) {
        ioS.going = false;
      } else {
        ioS.weight = 2.0 * EnergyWeight();
        ioS.halving = true;
        ioS.previous = 1000000.0;
      }
      continue;
    }
    KeepEnergyTrial(ioS, e, o, er);
    if (e * e < kEpsS) break;
  }
  return r;
}

// A trial is accepted when the squared energy falls by the ratio iEnergyRatio without
// letting the fraction out of tolerance, iRatio, or the largest error, iMax, grow beyond
// what the level allows.
bool QORMathPlateFEBasic::IsEnergyTrialAccepted(const EnergyTrials& iS, double iEnergyRatio,
                                                double iRatio, double iMax) {
  const double o0 = iS.ratioKept, allowance = iS.allowance;
  bool ok = false;
  if (_CodeLevel <= 10) {
    ok = !(iEnergyRatio > kEnergyFalls || (o0 < allowance && iRatio > allowance) ||
           (o0 > allowance &&
            (iRatio > kFractionGrowth * o0 || iMax > kFractionGrowth * iS.firstMax)));
  } else if (iEnergyRatio > kEnergyFallsHigh) {
    ok = false;
  } else if (o0 <= 0.0) {
    ok = iRatio <= 0.0 || (iEnergyRatio < kEnergyFallsClearly && iRatio <= allowance);
  } else if (iRatio <= allowance) {
    ok = true;
  } else if (o0 > allowance) {
    // Still out of the allowance: a bounded rise of the fraction is borne.
    ok = iRatio <= kFractionGrowth * o0 && iRatio <= 2.0 * iS.firstRatio;
  }
  if (ok && _CodeLevel > 15 && iRatio > iS.firstRatio) {
    ok = false;
    if (_Verbose) {
      Trace() << " impact == > ok energie mais refuse car percent(" << iRatio << ") > FirstRatio("
              << iS.firstRatio << ")" << QORendl;
    }
  }
  return ok;
}

void QORMathPlateFEBasic::KeepEnergyTrial(EnergyTrials& ioS, double iEnergy, double iRatio,
                                          double iEnergyRatio) {
  EnergyWeight() = ioS.weight;
  ioS.eq = std::sqrt(ioS.errorSum * _Phase1Weight);
  ioS.ee = iEnergy;
  ioS.ratioKept = iRatio;
  ioS.energyKept = iEnergy;
  _EE = iEnergy;
  _Func->SaveInitSurface();
  ioS.weight = ioS.halving ? 2.0 * ioS.weight : 10.0 * ioS.weight;
  if (std::fabs(ioS.previous - iEnergyRatio) < kEnergyRatioStill * iEnergyRatio) {
    ioS.going = false;
  } else {
    ioS.previous = iEnergyRatio;
  }
}

// The state of the relaxation: the last kept iteration (its energy, its level ratio and
// whether that ratio was below one), the energy and ratio of the last iteration as
// references of the next, the states the three kinds of constraint report, and the
// iterations that worsened the ratio since the last kept one.
struct QORMathPlateFEBasic::Relaxation {
  double lambda = 0.0;  // the energy may fall to this fraction of the last before it stops
  double rPrev = 0.0;
  double eeKept = 0.0;
  double eeRef = 0.0;
  double levelKept = 0.0;
  bool below1 = false;
  int status[3] = {1, 1, 1};
  int prevState = 0;
  int nWorse = 0;
  int nWorse15 = 0;
  bool worsened = false;
};

int QORMathPlateFEBasic::RelaxationIterations(int* ioCount, double* ioR, int iPrevState,
                                              double* ioLevelRatio, int iNbIter) {
  if (!_Energy) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  Relaxation s;
  s.lambda = _WeightOnEnergy ? 0.9899 : (_CodeLevel > 3 ? 1.01 : 0.9);
  s.rPrev = *ioR;
  _LastRatio = *ioR;
  s.eeKept = _EE;
  s.eeRef = std::max(s.eeKept, kEpsG);
  s.levelKept = *ioLevelRatio;
  s.below1 = s.levelKept < 1.0;
  s.prevState = iPrevState;
  _Func->SaveInitSurface();
  *ioLevelRatio = 0.0;

  const int budget = _ProgressiveLoad ? iNbIter : _IterationsStep3;
  for (int k = 1; k <= budget; ++k) {
    int r = BuildAndSolve(1);
    if (r == kInterrupted) return InterruptWarning(QOR_HERE);
    if (r > 0) break;
    if (_LocalRelaxOn) _LocalRelax = std::make_unique<QORPlateFELocalRelax>(_BasisU, _BasisV, 200);
    if (_CodeLevel > 3 && s.prevState <= 0) _Func->SetRatio(0.4);
    double ratioNew = 0.0;
    if (_Func->UpdateWeights(ratioNew, s.status[0], s.status[1], s.status[2], *ioCount,
                             _LocalRelax.get()))
      break;
    const int state = RelaxationState(s.status);
    const double ee = GetEnergyValue(nullptr);
    if (state <= 0 || *ioR > ratioNew) {  // a kept iteration
      double level = 0.0;
      if (_Func->EvalLevelRatios(level)) break;
      if (s.prevState <= 0 && s.below1 && level > 1.0) {
        *ioLevelRatio = s.levelKept;
        return EndRelaxation(s, s.prevState);
      }
      *ioLevelRatio = level;
      KeepRelaxedIteration(s, level, ee, ratioNew);
    }
    if (state > 0) {
      if (ratioNew > 1.5 * *ioR) ++s.nWorse15;
      if (ratioNew > *ioR) ++s.nWorse;
    }
    if (_ProgressiveLoad && *ioR < 1.0 && state != 0) return EndRelaxation(s, s.prevState);
    *ioR = std::min(*ioR, ratioNew);
    if (const std::optional<int> end = RelaxationEnd(s, state, ee, ratioNew, *ioLevelRatio))
      return EndRelaxation(s, *end);
    s.prevState = state;
    s.eeRef = std::max(ee, kEpsG);
    s.rPrev = ratioNew;
    if (_CodeLevel > 3) s.lambda = 0.97;
    if (_WeightOnEnergy) s.lambda = 0.989;
  }
  const bool anyAbove = std::any_of(s.status, s.status + 3, [](int c) { return c > 0; });
  return EndRelaxation(s, anyAbove ? 2 : 0);
}

// One state for the three kinds of constraint: 2 when one of them diverges, 1 when one is
// still out of tolerance, -1 when all are in and one has stalled, 0 when all are in.
int QORMathPlateFEBasic::RelaxationState(const int iStatus[3]) {
  const bool anyAbove = std::any_of(iStatus, iStatus + 3, [](int c) { return c > 0; });
  if (!anyAbove) return std::any_of(iStatus, iStatus + 3, [](int c) { return c == -1; }) ? -1 : 0;
  return std::any_of(iStatus, iStatus + 3, [](int c) { return c == 2; }) ? 2 : 1;
}

void QORMathPlateFEBasic::KeepRelaxedIteration(Relaxation& ioS, double iLevel, double iEE,
                                               double iRatio) {
  ioS.levelKept = iLevel;
  ioS.below1 = iLevel < 1.0;
  _Func->SaveInitSurface();
  ioS.eeKept = iEE;
  _LastRatio = iRatio;
  if (_ProgressiveLoad && ioS.nWorse != 0) ioS.worsened = true;
  ioS.nWorse = ioS.nWorse15 = 0;
}

// The state the relaxation ends in after an iteration of state iState, energy iEE and ratio
// iRatio, or none while it goes on: no energy left, a stall that does not move the ratio, a
// state reached for good, an energy that no longer falls enough, or repeated worsening.
std::optional<int> QORMathPlateFEBasic::RelaxationEnd(const Relaxation& iS, int iState, double iEE,
                                                      double iRatio, double iLevelRatio) const {
  if (iEE < kNoEnergyLeft && iState < 1) return iState;
  if (!_BasisV && iS.prevState == -1 &&
      (iRatio > kStallNearOne || std::fabs(iS.rPrev - iRatio) < kStallStep)) {
    return -1;
  }
  if (_CodeLevel > 4 && iS.prevState == -1 && iState > 0) return -1;
  if (iState == 2 || iState == 0) return iState;
  if (iState == -1 && _BasisV &&
      (iLevelRatio > 1.0 || iS.worsened || (iS.prevState == -1 && iEE / iS.eeRef > iS.lambda))) {
    return -1;
  }
  if (iS.nWorse15 >= 2 || iS.nWorse >= 4) return 2;
  return std::nullopt;
}

// The relaxation ends on the last kept iteration.
int QORMathPlateFEBasic::EndRelaxation(const Relaxation& iS, int iCode) {
  _Func->RestoreInitSurface(true);
  if (iS.eeKept > -100.0) _EE = iS.eeKept;
  return iCode;
}
