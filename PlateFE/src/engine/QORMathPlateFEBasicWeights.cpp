/*
 * Looks for the constraint weight at which the least-squares error EQ and the plate energy EE
 * balance, the ratio EQ / (F·EE) being 1 there. A search prepares unit-weight statistics and
 * partial systems, tries a start weight, then that weight times its ratio, then secant or
 * extrapolated weights, and finally goes back to the best one. The stages share one state struct,
 * whose references write straight into the caller's variables. They also share members such as the
 * matrix, the second member and the reference energy, so the order is fixed: weight the
 * constraints, build the system, solve, then read energy and errors.
 */
#include <algorithm>
#include <cmath>
#include <new>

#include "PlateFE/src/engine/QORMathPlateFEBasic.h"
#include "PlateFE/src/engine/QORMathPlateFEBasicInternal.h"
#include "PlateFE/src/engine/QORRoundToGrid.h"
#include "PlateFE/src/numerics/QOREnergy.h"
#include "PlateFE/src/numerics/QORFEMatrix.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "QORSurfGeoErrorMessg.h"

using namespace QORPlateFEEngine;

namespace {
constexpr double kNoEQ = 1e-12;        // a least-squares value below is 0
constexpr double kVanishedEQ = 1e-20;  // nothing left to fit
constexpr double kNoEnergy = 1e-12;    // times the scale: no energy
constexpr double kMaxStep = 200.0;     // largest weight factor and rounded ratio
constexpr double kBalanced = 1.1;      // distance from balance that ends the search
constexpr double kTolSpread = 100.0;   // TolMean / TolMin above which the smallest rules
// Highest ratio of new to accepted least squares that still counts as a fall: 0.9999 above code
// level 2, 0.99 up to it. A trial at 0.995 is thus progress in the first case and not in the
// second.
constexpr double kRelativeDecrease = 0.9999;
constexpr double kRelativeDecreaseLow = 0.99;
// The weight-on-energy start: a trial is kept while the error sum falls by 1.1 %, the energy
// stays below 100 times that of the first trial, and the out fraction (or the largest ratio,
// by 1 %) falls; the next weight grows by the distance of the error measure, at most 400.
constexpr int kStartTrials = 6;
constexpr double kStartSumFalls = 0.989;
constexpr double kStartEnergyGrowth = 100.0;
constexpr double kStartRatioFalls = 0.99;
constexpr double kStartMaxStep = 400.0;
constexpr double kStartRatioLeft = 0.9;

}  // namespace

// Constraints go into the matrix and second member first, then BuildSystem(3) completes the system
// and SolveStep solves it. A nonzero code from either assembly step comes back at once, before any
// solve.
int QORMathPlateFEBasic::BuildAndSolve(int iForce) {
  if (!_Energy || !_Matrix) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  // A half-assembled system is not solved.
  if (const int r =
          _Func->UpdateMatrix(_Matrix.get(), _SecondMember.data(), _BasisU, _BasisV, iForce)) {
    return r;
  }
  if (const int r = BuildSystem(3)) return r;
  return SolveStep();
}

int QORMathPlateFEBasic::RebuildAndSolve() {
  if (!_Energy) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  BuildSystem(1);
  const int r = BuildAndSolve(1);
  // The stored energy changes after a successful solve only; on failure _EE keeps the value of an
  // earlier solution.
  if (r == kSuccess) _EE = GetEnergyValue(nullptr);
  return r;
}

// Two routes to the same end: with combined systems the partial systems are merged at weight iW,
// otherwise the weights are reset and the constraints assembled again from the cutting. Neither
// solves, so a caller must still build and solve.
int QORMathPlateFEBasic::ReweightConstraints(double iW, bool iUniform, QORFEMatrix* iM1,
                                             double* iRhs1, QORFEMatrix* iM2, double* iRhs2,
                                             QORFEMatrix* iM3, double* iRhs3) {
  if (_CombinedSystems) return CombineSystems(iW, iM1, iRhs1, iM2, iRhs2, iM3, iRhs3);
  _AccumulateInMatrix = false;
  if (const int r = _Func->InitWeights(iW, iUniform)) return r;
  if (!_Energy || !_Matrix) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  return _Func->UpdateMatrix(_Matrix.get(), _SecondMember.data(), _BasisU, _BasisV, 1);
}

// One trial of the search: reweight, build, solve, then measure energy and least squares. When the
// solve fails, oEQ and oEE stay at kNoValue. A weight of 0 or less skips the reweighting, so the
// constraints assembled before stay in use.
int QORMathPlateFEBasic::SolveWithWeight(double iW, double& oEQ, double& oEE, double iSum,
                                         QORFEMatrix* iM1, double* iRhs1, QORFEMatrix* iM2,
                                         double* iRhs2, QORFEMatrix* iM3, double* iRhs3) {
  if (!_Energy) return staticErrorPtrNULL(QOR_HERE, kFailure);
  oEQ = oEE = kNoValue;
  _AccumulateInMatrix = _Func->SetAccumulateInMatrix(false);
  if (_UniformWeights) {
    const int r = _Func->SolveNL(oEE, oEQ);
    // SolveNL's value carries the weight, so it is divided out to make trials at different weights
    // comparable. The guard, relative to the squared scale, avoids dividing by a vanishing weight,
    // and the floor kEpsS below keeps the root's argument positive.
    if (iW > 1e-24 * _Scale * _Scale) oEQ /= iW;
    oEQ = std::sqrt(std::max(kEpsS, oEQ));
    _EE = oEE;
    return r;
  }
  if (iW > 0.0) {
    if (const int r = ReweightConstraints(iW, false, iM1, iRhs1, iM2, iRhs2, iM3, iRhs3)) return r;
  }
  if (const int r = BuildSystem(3)) return r;
  const int r = SolveStep();
  if (r == kInterrupted) return InterruptWarning(QOR_HERE);
  if (r > 0) return r;
  oEE = GetEnergyValue(nullptr);
  oEQ = EvalLeastSquares(iM1, iRhs1, iSum / 2.0, iM2, iRhs2, iM3, iRhs3);
  // A negative least-squares value is reported as a failure with oEQ at 0, and _EE keeps its
  // former value.
  if (oEQ < 0.0) {
    oEQ = 0.0;
    return kFailure;
  }
  _EE = oEE;
  return kSuccess;
}

// Reads the fourth ratio statistic; without statistics the fraction counts as 0.
double QORMathPlateFEBasic::OutFraction() {
  const double* stats = _Func->GetRatioStatistics(false);
  return stats ? stats[3] : 0.0;
}

// Like SolveWithWeight, but it measures the error sum, the largest ratio and the out fraction
// instead of the least squares, and it can first try a system without the energy part.
int QORMathPlateFEBasic::SolveForWeightSearch(double iW, double& oErrorSum, double& oEE,
                                              double& oRatioMax, double& oOutFraction,
                                              bool& ioWithEnergy, QORFEMatrix* iM1, double* iRhs1,
                                              QORFEMatrix* iM2, double* iRhs2, QORFEMatrix* iM3,
                                              double* iRhs3) {
  if (!_Energy) return staticErrorPtrNULL(QOR_HERE, kFailure);
  oEE = oErrorSum = kNoValue;
  oRatioMax = oOutFraction = 0.0;
  _AccumulateInMatrix = _Func->SetAccumulateInMatrix(false);
  if (iW > 0.0) {
    if (const int r =
            ReweightConstraints(iW, _UniformWeights, iM1, iRhs1, iM2, iRhs2, iM3, iRhs3)) {
      return r;
    }
  }
  if (ioWithEnergy) {
    if (const int r = BuildSystem(3)) return r;
  }
  int r = SolveStep();
  if (r == kInterrupted) return InterruptWarning(QOR_HERE);
  // A constraints-only system that cannot be solved is completed with BuildSystem(3) and solved
  // once more. The flag stays true for the caller, so later trials given the same flag include
  // that step from the start.
  if (r > 0 && !ioWithEnergy) {
    BuildSystem(3);
    ioWithEnergy = true;
    r = SolveStep();
    if (r == kInterrupted) return InterruptWarning(QOR_HERE);
  }
  if (r > 0) return r;
  oEE = GetEnergyValue(nullptr);
  if (_Func->AddErrorsToCuttings(nullptr, nullptr, oErrorSum, false, &oRatioMax)) return -666;
  if (const double* stats = _Func->GetRatioStatistics(false)) oOutFraction = stats[3];
  _EE = oEE;
  return kSuccess;
}

// Tells whether the last change of weight paid off, from the ratios and differences of the new
// trial against the accepted one. A false result ends the further trials and, unless another
// condition allows it, keeps the trial from being accepted.
bool QORMathPlateFEBasic::KeepSearching(double iEQRatio, double iWRatio, double iEERatio,
                                        double iDeltaEQ, double iDeltaEE) const {
  // A trade-off: the least squares fell by more than a tenth of the rise of the energy.
  bool tradeOff = false;
  if (_CodeLevel > 3 && iDeltaEQ * iDeltaEE < -kEpsP) {
    tradeOff = iDeltaEQ < -0.1 * iDeltaEE / _Scale;
  }
  // After a weight rise above tenfold, a least-squares ratio over 2/3 must still pass a limit.
  // With a weight ratio of 100, s is 10 and the limit 0.99, so 0.8 goes on and 0.995 stops. An
  // energy ratio of 40 halves the limit to 0.495, which no ratio in this branch can meet.
  if (iWRatio > 10 && 1.5 * iEQRatio > 1 && !tradeOff) {
    const double s = std::sqrt(iWRatio);
    double limit = 1 - s / 1000;
    if (iEERatio > s) limit /= std::sqrt(iEERatio / s);
    return iEQRatio <= limit;
  }
  // In the other cases the search stops if the weight fell below a tenth while the energy kept
  // more than 80 % of its value: lowering the weight further gains little.
  return !(iWRatio < 0.1 && iEERatio > 0.8);
}

// Weights scale as squared tolerances. A mean of 0.01 with a minimum of 0.001 gives 1e-4; with a
// minimum of 1e-5 the spread is 1000, so the minimum rules and gives 1e-6 above code level 0, 1e-8
// otherwise. Above level 0 both formulas agree at a spread of exactly 100.
double QORMathPlateFEBasic::StartWeight(double iTolMean, double iTolMin, bool iAlwaysWarn) const {
  if (iTolMean <= kTolSpread * iTolMin) return iTolMean * iTolMean;
  if (iAlwaysWarn || _Verbose) {
    Trace() << " ### Warning TolMin/ TolMoy = " << iTolMean / iTolMin << QORendl;
  }
  return (_CodeLevel > 0 ? 10000.0 : 100.0) * iTolMin * iTolMin;
}

void QORMathPlateFEBasic::SetEQTargetForSearch(int iNOut, bool iLeastSquaresOnly) {
  if (_EQTarget > 0.0) return;  // holds for the whole run
  _EQTarget = 1.0;
  if (_CodeLevel > 3 && _IterationsStep2 + _IterationsStep3 > 0) {
    double cap = _ProgressiveLoad ? 5.0 : 10.0;
    if (iLeastSquaresOnly) cap = 2.0;
    // The target grows with half the root of the constraint count, between 1 and the cap: 100
    // constraints give 5, 1600 give 20, cut to 10, or to 5 under progressive load. Above code
    // level 7 the count iNOut replaces it.
    double target =
        std::min(cap, std::max(1.0, std::sqrt(static_cast<double>(_NbConstraints)) / 2.0));
    if (_CodeLevel > 7) target = RoundToGrid(std::sqrt(iNOut / 2.0), 1.0, cap, kGridSteps);
    _EQTarget = std::min(target, cap);
  }
}

// Above 1 the least squares are too large and the weight should rise; below 1 it should fall. With
// a target of 2 and a reference energy of 4, F is 0.5, so EQ 3 with EE 4 gives 1.5. Rounding to
// the grid applies below kMaxStep only.
double QORMathPlateFEBasic::BalanceRatio(double iEQ, double iEE, double iFactor,
                                         bool iLeastSquaresOnly) const {
  double r = iLeastSquaresOnly ? iEQ / _EQTarget : iEQ / (iFactor * iEE);
  if (_CodeLevel >= 2 && r < kMaxStep) r = RoundToGrid(r, 0.0, kMaxStep, kGridSteps);
  return r;
}

// Raises the start weight in up to six trials, judged by the error sum and the cutting's ratios
// rather than by balance. On return ioW is the last weight kept and oEQ, oEE belong to the last
// solve.
int QORMathPlateFEBasic::WeightOnEnergyFirstTrials(double& ioW, double& oEQ, double& oEE,
                                                   double iSum, QORFEMatrix* iM1, double* iRhs1,
                                                   QORFEMatrix* iM2, double* iRhs2,
                                                   QORFEMatrix* iM3, double* iRhs3) {
  const double percent = _Func->GetPercent();
  double qc = 0.01 * _NbConstraints * percent * (_CodeLevel > 6 ? 0.1 : 1.0);
  // The floor keeps qc positive, since the error sum is divided by it to give the measure q.
  if (qc < kEpsG) {
    Trace() << "********BUG QC< 1e-12" << QORendl;
    qc = kEpsG;
  }
  // The share of constraints allowed out of tolerance: a percent value of 0.95 gives 0.0005.
  const double allowance = 0.01 * (1.0 - percent);
  auto solve = [&](double w) {
    return SolveWithWeight(w, oEQ, oEE, iSum, iM1, iRhs1, iM2, iRhs2, iM3, iRhs3);
  };
  double w = ioW, sPrev = -1.0, mPrev = -1.0, oPrev = 1.0, e1 = -1.0;
  int code = kSuccess;
  for (int trial = 1; trial <= kStartTrials; ++trial) {
    int r = solve(w);
    if (r == kInterrupted) return InterruptWarning(QOR_HERE);
    bool ok = r == kSuccess;
    double s = 0.0, m = 0.0;
    code = _Func->AddErrorsToCuttings(nullptr, nullptr, s, false, &m);
    const double q = _CodeLevel > 6 ? std::sqrt(s / qc) : s / qc;
    const double* stats = _Func->GetRatioStatistics(false);
    const double o = stats ? stats[3] : 0.0;
    // The energy of the first trial is the fixed reference for the growth test, so slow growth
    // over several trials is caught too.
    if (e1 < 0.0) e1 = _EE;
    if (trial > 1 && sPrev > 0.0 && e1 > kEpsG) {
      ok = s / sPrev < kStartSumFalls && _EE / e1 < kStartEnergyGrowth &&
           (stats ? o < oPrev : m < kStartRatioFalls * mPrev);
    }
    if (!ok) {
      // The rejected trial has overwritten the solution, so the last kept weight is solved again.
      // If that fails, one more solve is made at a tenth of it, and ioW keeps the reduced value.
      r = solve(ioW);
      if (r == kInterrupted) return InterruptWarning(QOR_HERE);
      if (r != kSuccess) {
        ioW /= 10.0;
        r = solve(ioW);
        if (r == kInterrupted) return InterruptWarning(QOR_HERE);
      }
      return r;
    }
    ioW = w;
    // A further trial needs too many constraints out (or no statistics), a largest ratio above 0.9
    // and a measurable error; otherwise the weight just kept is good enough.
    if (!((!stats || o > allowance) && m > kStartRatioLeft && q > kEpsG)) break;
    w *= std::min(kStartMaxStep, Distance(q));
    sPrev = s;
    mPrev = m;
    if (stats) oPrev = o;
  }
  return code;
}

// The state of one weight search: its inputs, the partial systems it assembles once, the
// balance factor and the two trials that bracket balance.
struct QORMathPlateFEBasic::WeightSearch {
  int maxTrials = 0;
  int forceAccept = 0;
  bool leastSquaresOnly = false;
  double& ioEQ;
  double& ioEE;
  double& ioW;
  double& oRatio;
  QORFEMatrix*& m1;
  double*& rhs1;
  QORFEMatrix*& m2;
  double*& rhs2;
  QORFEMatrix*& m3;
  double*& rhs3;
  double scale = 0.0;
  double sum = 1e15, tolMean = 0.0, tolMin = 0.0;
  int nOut = 0;
  double eq = 0.0, ee = 0.0;
  double factor = 0.0;
  bool noEnergyRef = false;
  double w0 = 0.0, ratio = 0.0;
  // The accepted trial (wa, ra), the other one (wo, ro), and the best weight.
  double wa = 0.0, ra = 0.0, wo = 0.0, ro = 0.0, wBest = 0.0, lastW = 0.0;
  double d = 0.0;
  bool keep = false, lastRejected = false;
  int lastCode = kSuccess;

  // A trial at weight w with ratio r: accepted, it becomes the best and the one before it the
  // other; rejected, it is the other, and a ratio that did not move ends the search.
  void Record(double w, double r, bool iAccepted) {
    if (iAccepted) {
      // The old accepted pair moves to (wo, ro) before being overwritten; the other order would
      // make both points equal and leave the secant without a slope.
      wo = wa, ro = ra, wa = w, ra = r, wBest = w;
      ioEQ = eq, ioEE = ee, d = Distance(r);
    } else {
      // Two weights with the same ratio give a secant of slope zero, by which NextTrialWeight
      // would divide.
      if (std::fabs(r - ra) < kEpsG) keep = false;
      wo = w, ro = r;
    }
    lastRejected = !iAccepted;
  }
};

int QORMathPlateFEBasic::SolveAt(WeightSearch& ioS, double iW) {
  return SolveWithWeight(iW, ioS.eq, ioS.ee, ioS.sum, ioS.m1, ioS.rhs1, ioS.m2, ioS.rhs2, ioS.m3,
                         ioS.rhs3);
}

// Under progressive load the ratio becomes a marker that the search got stuck; otherwise oRatio is
// left as it was.
void QORMathPlateFEBasic::MarkStalled(WeightSearch& ioS) const {
  if (_ProgressiveLoad) ioS.oRatio = kStalledRatio;
}

// The ratio that steers the trials. Without a reference energy it depends on EQ alone, so EQ 3e-9
// gives 3 whatever the energy.
double QORMathPlateFEBasic::RatioOf(const WeightSearch& iS, double iEQ, double iEE) const {
  if (iS.noEnergyRef && !iS.leastSquaresOnly) {
    const double r0 = 1e9 * iEQ;
    return (_CodeLevel >= 2 && r0 < kMaxStep) ? RoundToGrid(r0, 0.0, kMaxStep, kGridSteps) : r0;
  }
  return BalanceRatio(iEQ, iEE, iS.factor, iS.leastSquaresOnly);
}

int QORMathPlateFEBasic::PrepareWeightSearch(WeightSearch& ioS) {
  // A curve's reference energy: the solve with uniform unit weights.
  if (!_BasisV && _CodeLevel > 3 && _EEReference == 0.0) {
    _AccumulateInMatrix = false;
    _Func->InitWeights(1.0, true);
    const int r = RebuildAndSolve();
    if (r == kInterrupted) return InterruptWarning(QOR_HERE);
    if (r == kSuccess) _EEReference = _EE;
  }

  return StatisticsAndPartialSystems(ioS.tolMean, ioS.tolMin, ioS.sum, ioS.nOut, ioS.m1, ioS.rhs1,
                                     ioS.m2, ioS.rhs2, ioS.m3, ioS.rhs3);
}

int QORMathPlateFEBasic::StatisticsAndPartialSystems(double& oTolMean, double& oTolMin,
                                                     double& oSum, int& oNOut, QORFEMatrix*& oM1,
                                                     double*& oRhs1, QORFEMatrix*& oM2,
                                                     double*& oRhs2, QORFEMatrix*& oM3,
                                                     double*& oRhs3) {
  // At unit weights, once for a whole search.
  _NbConstraints = 0;
  _AccumulateInMatrix = false;
  // Unit weights come first because both the statistics and the partial systems are taken from the
  // cutting as it stands; later trials bring in their own weight through ReweightConstraints.
  _Func->InitWeights(1.0, _UniformWeights);
  if (_Func->GetToleranceStats(oTolMean, oTolMin, _NbConstraints, oSum, _RelativeWeights[0],
                               _RelativeWeights[1], _RelativeWeights[2], oNOut)) {
    return kFailure;
  }
  BuildSystem(1);
  return _Func->FillMatrix(_Matrix.get(), &oM1, &oRhs1, &oM2, &oRhs2, &oM3, &oRhs3, _BasisU,
                           _BasisV);
}

int QORMathPlateFEBasic::FirstWeightTrial(WeightSearch& ioS, bool& oDone) {
  // Set before any work so that each early return ends the search with its code; it turns false
  // only once the state is ready for a second trial.
  oDone = true;
  const double scale = ioS.scale;
  // A weight of 0 from the caller means none is proposed, and one is derived from the tolerances.
  ioS.w0 = ioS.ioW == 0.0 ? StartWeight(ioS.tolMean, ioS.tolMin, true) : ioS.ioW;
  int r = kSuccess;
  if (EnergyTrialsStartTheSearch()) {
    r = WeightOnEnergyFirstTrials(ioS.w0, ioS.eq, ioS.ee, ioS.sum, ioS.m1, ioS.rhs1, ioS.m2,
                                  ioS.rhs2, ioS.m3, ioS.rhs3);
  } else {
    r = SolveAt(ioS, ioS.w0);
  }
  if (r == kInterrupted) return InterruptWarning(QOR_HERE);
  if (ioS.eq < kNoEQ) ioS.eq = 0.0;
  if (r != kSuccess) {
    Trace() << "Error in First Solve ! " << QORendl;
    MarkStalled(ioS);
    return kFailure;
  }
  if (_EEReference == 0.0) _EEReference = ioS.ee;
  SetEQTargetForSearch(ioS.nOut, ioS.leastSquaresOnly);

  // The balance factor F, fixed for the whole search.
  if (!ioS.leastSquaresOnly) {
    if (_EEReference > 1e-9 * scale && ioS.ee > kNoEnergy * scale) {
      // The factor makes the ratio 1 when EQ equals the target and EE equals the reference energy.
      ioS.factor = _EQTarget / _EEReference;
    } else {
      // No energy to balance against: the trials steer on 1e9·EQ alone, which only asks
      // the constraints to shrink, while the ratio handed back at the end stays the
      // balance EQ / (F·EE) of the weight kept, the measure its callers compare with 1.
      ioS.noEnergyRef = true;
      ioS.factor = 1e9 * _EQTarget;
    }
  }
  ioS.ratio = RatioOf(ioS, ioS.eq, ioS.ee);

  // Nothing is left to balance: the start weight is handed back with ratio 0. An EQ below 1e-12
  // was already set to 0 above, so it meets the second test whatever the energy.
  if ((ioS.ee < kNoEnergy * scale && ioS.eq < kNoEQ) || ioS.eq < kVanishedEQ) {
    ioS.ioW = ioS.w0;
    ioS.oRatio = 0.0;
    return kSuccess;
  }
  if (ioS.ee < kNoEnergy * scale) {
    // A positive floor, because later trials divide by the accepted energy.
    ioS.ee = kNoEnergy * scale;
    if (_Verbose) Trace() << " wqf attention Energie nulle " << QORendl;
  }

  // The first trial is the accepted one.
  ioS.wa = ioS.wBest = ioS.lastW = ioS.w0;
  ioS.ra = ioS.ratio;
  ioS.wo = ioS.ro = 0.0;
  ioS.ioEQ = ioS.eq;
  ioS.ioEE = ioS.ee;
  ioS.d = Distance(ioS.ratio);
  ioS.keep = ioS.lastRejected = false;
  ioS.lastCode = kSuccess;
  oDone = false;
  return kSuccess;
}

// The second trial: the weight times the ratio.
int QORMathPlateFEBasic::SecondWeightTrial(WeightSearch& ioS, bool& oDone) {
  oDone = true;
  const double scale = ioS.scale;
  // A ratio of 3 triples the weight and 0.2 cuts it to a fifth; the cap of 200 holds back a step
  // from a far-off start.
  const double w = ioS.w0 * std::min(ioS.ratio, kMaxStep);
  const int r = SolveAt(ioS, w);
  ioS.lastW = w;
  ioS.lastCode = r;
  if (r == kInterrupted) return InterruptWarning(QOR_HERE);
  if (ioS.eq < kNoEQ) ioS.eq = 0.0;
  if (r > 0) {
    MarkStalled(ioS);
    return 2;
  }
  if (ioS.ee < kNoEnergy * scale || ioS.eq < kVanishedEQ) {
    MarkStalled(ioS);
    return kToleranceMissed;
  }
  const double eq = ioS.eq, ee = ioS.ee;
  const double r2 = RatioOf(ioS, eq, ee);
  // Must come before Record, which overwrites the accepted ioEQ and ioEE that the new trial is
  // compared with.
  ioS.keep = KeepSearching(eq / ioS.ioEQ, w / ioS.w0, ee / ioS.ioEE, eq - ioS.ioEQ, ee - ioS.ioEE);
  const double decrease = _CodeLevel <= 2 ? kRelativeDecreaseLow : kRelativeDecrease;
  const bool better = ioS.keep ||
                      (_IterationsStep2 + _IterationsStep3 != 0 && eq / ioS.ioEQ < decrease) ||
                      ioS.forceAccept != 0;
  // Being nearer to balance is required in all cases; forceAccept replaces the progress tests, not
  // this one.
  ioS.Record(w, r2, Distance(r2) < ioS.d && better);
  oDone = false;
  return kSuccess;
}

// The next weight: a secant step across balance, else extrapolation from the accepted one.
// Gives false where no sound step exists.
bool QORMathPlateFEBasic::NextTrialWeight(const WeightSearch& iS, double& oW) const {
  const double wa = iS.wa, ra = iS.ra, wo = iS.wo, ro = iS.ro, scale = iS.scale;
  double w2 = 0.0;
  // The secant needs either a rejected trial or two points on opposite sides of 1. Ratio 1.5 at
  // weight 1 and 0.5 at weight 3 give slope -0.5 and the next weight 2.
  if (iS.lastRejected || (ra - 1.0) * (ro - 1.0) < 0.0) {
    if (std::fabs(wa - wo) < std::max(kEpsG, kEpsG * std::max(wa, wo))) return false;
    const double slope = (ra - ro) / (wa - wo);
    w2 = (1.0 - (ro - slope * wo)) / slope;
    if (_CodeLevel >= 2) {
      const double s2 = scale * scale;
      // Rounding is done in units of the squared scale, the unit of a weight, so the grid between
      // the two weights does not depend on the size of the model.
      w2 = s2 * RoundToGrid(w2 / s2, std::min(wa, wo) / s2, std::max(wa, wo) / s2, kGridSteps);
    }
    // Written as a negation so that NaN is refused as well.
    if (!(w2 > 0.0)) return false;  // a secant beyond zero weight would drop the constraints
  } else {
    // Close to balance the step is widened, to have a visible effect or to cross balance: 0.95
    // becomes 0.8 and 1.1 becomes 1.5. With least squares only, 2 is added, so 1.1 leads to 3.5
    // times the weight. From a ratio of 200 on, the step is exactly 200.
    double f = ra;
    if (ra > 0.8 && ra < 1.0) f = 0.8;
    if (ra > 1.0 && ra < 1.5) f = 1.5;
    if (iS.leastSquaresOnly) f += 2.0;
    w2 = ra >= kMaxStep ? kMaxStep * wa : f * wa;
  }
  oW = w2;
  return true;
}

int QORMathPlateFEBasic::FurtherWeightTrials(WeightSearch& ioS) {
  const double scale = ioS.scale;
  // The count starts at 1 because the second trial has used one of maxTrials: with 5, up to four
  // more follow.
  for (int trial = 1; trial < ioS.maxTrials && ioS.d > kBalanced && ioS.keep; ++trial) {
    double w2 = 0.0;
    if (!NextTrialWeight(ioS, w2)) break;
    const int r = SolveAt(ioS, w2);
    ioS.lastW = w2;
    ioS.lastCode = r;
    if (r == kInterrupted) return InterruptWarning(QOR_HERE);
    if (ioS.eq < kNoEQ) ioS.eq = 0.0;
    // A failed or vanished trial is not recorded; the loop ends and the best weight so far stands.
    // As lastW then normally differs from wBest, FinishWeightSearch solves again there.
    if (r != kSuccess || ioS.ee < kNoEnergy * scale || ioS.eq < kVanishedEQ) break;
    const double eq = ioS.eq, ee = ioS.ee;
    double rt = RatioOf(ioS, eq, ee);
    if (ioS.leastSquaresOnly) {
      double s = 0.0, ratioMax = 0.0;
      _Func->AddErrorsToCuttings(nullptr, nullptr, s, false, &ratioMax);
      if (_Verbose) Trace() << "OnlyQ_inPhase1 :: RatioMax =" << ratioMax << QORendl;
      if (ratioMax < 1.0 && rt > 1.0) rt = 1.0;  // every constraint within its tolerance
    }
    ioS.keep =
        KeepSearching(eq / ioS.ioEQ, w2 / ioS.wa, ee / ioS.ioEE, eq - ioS.ioEQ, ee - ioS.ioEE);
    // Here progressive load is enough, in place of the progress test, to accept a trial nearer to
    // balance.
    ioS.Record(w2, rt,
               Distance(rt) < ioS.d && (ioS.keep || _ProgressiveLoad || ioS.forceAccept != 0));
  }
  return kSuccess;
}

// Back to the best weight, with the least squares of the whole system.
int QORMathPlateFEBasic::FinishWeightSearch(WeightSearch& ioS) {
  const double wBest = ioS.wBest;
  double& ioEQ = ioS.ioEQ;
  _AccumulateInMatrix = false;
  _Func->InitWeights(wBest, _UniformWeights);
  int reSolve = kSuccess;
  // The solution in hand belongs to lastW. If the best weight is another one, its system has to be
  // solved again, or shape and weight would not match.
  if (wBest != ioS.lastW) {
    reSolve = SolveWithWeight(wBest, ioEQ, ioS.ioEE, ioS.sum, ioS.m1, ioS.rhs1, ioS.m2, ioS.rhs2,
                              ioS.m3, ioS.rhs3);
    if (reSolve == kInterrupted) return InterruptWarning(QOR_HERE);
    ioS.lastCode = reSolve;
  }
  // Computed while ioEQ is still the unweighted value used by the trials; the lines below replace
  // it by the weighted one.
  ioS.oRatio = ioS.leastSquaresOnly ? ioEQ / _EQTarget : ioEQ / (ioS.factor * ioS.ioEE);

  int result = ioS.lastCode;
  int kinds = 0;
  // Counts the kinds of constraint present. With exactly one, or at code level 0, the weighted
  // value is just sqrt(w) times EQ: weight 1e-4 and EQ 5 give 0.05. Otherwise the constraints are
  // assembled again at the best weight, the sum is refreshed, and the least squares are evaluated
  // on the whole.
  for (double rw : _RelativeWeights) kinds += rw > kEpsS ? 1 : 0;
  if (_CodeLevel > 0 && kinds != 1) {
    const int r1 =
        _CombinedSystems
            ? CombineSystems(wBest, ioS.m1, ioS.rhs1, ioS.m2, ioS.rhs2, ioS.m3, ioS.rhs3)
            : _Func->UpdateMatrix(_Matrix.get(), _SecondMember.data(), _BasisU, _BasisV, 1);
    const int r2 = _Func->ComputeLeastSquares(ioS.sum);
    ioEQ = EvalLeastSquares(_Matrix.get(), _SecondMember.data(), ioS.sum / 2.0, nullptr, nullptr,
                            nullptr, nullptr);
    result = r1 + r2;
    if (ioEQ < 0.0) {
      ioEQ = 0.0;
      result = kFailure;
    }
    // A failed re-solve outranks the codes of the evaluation, which says nothing about the
    // solution.
    if (reSolve > 0) result = reSolve;
  } else {
    ioEQ = std::sqrt(wBest) * ioEQ;
  }
  ioS.ioW = wBest;
  if (_ProgressiveLoad && !ioS.keep) ioS.oRatio = kStalledRatio;
  return result;
}

int QORMathPlateFEBasic::SearchWeight(int iMaxTrials, double& ioEQ, double& ioEE, double& ioW,
                                      double& oRatio, QORFEMatrix*& oM1, double*& oRhs1,
                                      QORFEMatrix*& oM2, double*& oRhs2, QORFEMatrix*& oM3,
                                      double*& oRhs3, int iForceAccept, bool iLeastSquaresOnly) {
  if (SearchesToTarget()) {
    return SearchWeightToTarget(iMaxTrials, ioEQ, ioEE, ioW, oRatio, oM1, oRhs1, oM2, oRhs2, oM3,
                                oRhs3, iForceAccept, iLeastSquaresOnly);
  }
  ioEQ = ioEE = oRatio = kUnset;
  if (_SecondMember.empty() || !_BasisU || !_Matrix) return staticErrorPtrNULL(QOR_HERE, kFailure);
  CombinedMode combined(_CombinedSystems, !(IsBand() && _CoupledXYZ));
  // The reference members need an initializer here, and the designators must follow the order of
  // declaration in the struct.
  WeightSearch s{.maxTrials = iMaxTrials,
                 .forceAccept = iForceAccept,
                 .leastSquaresOnly = iLeastSquaresOnly,
                 .ioEQ = ioEQ,
                 .ioEE = ioEE,
                 .ioW = ioW,
                 .oRatio = oRatio,
                 .m1 = oM1,
                 .rhs1 = oRhs1,
                 .m2 = oM2,
                 .rhs2 = oRhs2,
                 .m3 = oM3,
                 .rhs3 = oRhs3,
                 .scale = _Scale};
  if (const int r = PrepareWeightSearch(s)) return r;
  bool done = false;
  if (const int r = FirstWeightTrial(s, done); done) return r;
  // With no trials allowed, the start weight is kept and goes straight to the finish.
  if (iMaxTrials > 0) {
    if (const int r = SecondWeightTrial(s, done); done) return r;
    // Other outcomes need no test, since the finish works from the best weight recorded.
    if (FurtherWeightTrials(s) == kInterrupted) return kInterrupted;
  }
  return FinishWeightSearch(s);
}

// Makes a single solve at a weight derived from iEnergy instead of searching. On return ioW and
// _Phase1Weight hold that weight, and the cutting is weighted with it for the steps that follow.
int QORMathPlateFEBasic::Oracle(double iEnergy, double& ioEQ, double& ioEE, double& ioW,
                                double& oRatio, int iPass) {
  if (!_BasisU || !_Matrix) return staticErrorPtrNULL(QOR_HERE, kFailure);
  oRatio = 1.0;
  EnergyWeight() = 1.0;
  double sum = 1e15, tolMean = 0.0, tolMin = 0.0;
  int n = 1, nOut = 0;
  _AccumulateInMatrix = false;
  _Func->InitWeights(1.0, _UniformWeights);
  if (_Func->GetToleranceStats(tolMean, tolMin, n, sum, _RelativeWeights[0], _RelativeWeights[1],
                               _RelativeWeights[2], nOut)) {
    return kFailure;
  }
  _Phase2Budget = _IterationsStep3;
  CombinedMode combined(_CombinedSystems, true);
  _Func->UpdateMatrix(_Matrix.get(), _SecondMember.data(), _BasisU, _BasisV, 1);

  // One copy of the assembled constraints: the system is their weighted copy.
  std::vector<double> rhs(_SecondMember);
  std::unique_ptr<QORFEMatrix> copy(_Matrix->Clone());
  if (!copy) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (copy->GetMatrixType() == 2 && _CoupledXYZ) _CombinedSystems = false;

  // The weight is the square of iEnergy: 0.02 gives 4e-4. At code level 2 or below, without
  // progressive load, 100 constraints divide it by 10, to 4e-5.
  double w = iEnergy * iEnergy;
  if (!_ProgressiveLoad && _CodeLevel <= 2) {
    if (n < 1) {
      if (_Verbose) Trace() << " ** warning NbConstraint == 0 " << QORendl;
      n = 1;
    }
    w /= std::sqrt(static_cast<double>(n));
  }
  if (iPass > 1 && _CodeLevel > 2) {
    // A later pass may not jump far from the previous weight: for w 10, a last ratio of 3 and a
    // previous weight of 0.5, c is 6 and the weight becomes 3. For w up to 1 the factor is 100.
    const double c = w > 1.0 ? std::min(100.0, 2.0 * _LastRatio) : 100.0;
    w = std::min(c * ioW, w);
  }
  ioW = w;
  _Phase1Weight = w;
  int r = SolveWithWeight(w, ioEQ, ioEE, sum, copy.get(), rhs.data(), nullptr, nullptr, nullptr,
                          nullptr);
  if (r == kInterrupted) return InterruptWarning(QOR_HERE);
  if (ioEQ < kNoEQ) ioEQ = 0.0;
  // Turns EQ into its weighted form, as the end of a search does, but not after a failed solve.
  if (r <= 0) ioEQ = std::sqrt(w) * ioEQ;
  _AccumulateInMatrix = false;
  _CombinedSystems = false;
  r += _Func->InitWeights(w, _UniformWeights);
  return r;
}
