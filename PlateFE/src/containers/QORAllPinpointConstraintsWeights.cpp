/*
 * Gives each pinpoint a weight and moves it up or down with the ratio of its residual to its
 * tolerance. The weights lie in two flat arrays, current and previous, in which pinpoint array i
 * owns the slice starting at WeightOffset(i). InitWeights comes first, since it allocates the
 * arrays and sets the bounds; UpdateWeights then reads the previous slice and writes the current
 * one. An array waits on a positive level until that level is opened and one of its pinpoints is
 * violated; its level then becomes 0 and its weights are started.
 */
#include <algorithm>
#include <cmath>

#include "PlateFE/src/containers/QORAllPinpointConstraints.h"
#include "PlateFE/src/containers/QORFEAllConstraints1D.h"
#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORPlateFELocalRelax.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORTolerance.h"
#include "system/QORHYXOutput.h"
#include "system/QORSourcePath.h"
#include "system/QORStatus.h"

namespace {

// A tolerance used as a divisor is never below this.
constexpr double kToleranceFloor = 1e-25;
// The weight of a pinpoint whose array is not active yet.
constexpr double kInactiveWeight = 1e-25;
// The bounds of the weights lie this far beyond the initial extremes.
constexpr double kBoundWidening = 10000.0;
// Must stay the reciprocal of kBoundWidening: InitArrayWeights multiplies a widened bound by the
// opposite constant to get the unwidened extreme back.
constexpr double kBoundNarrowing = 0.0001;
// At code level 0, derivative pinpoints weigh this much more than positions.
constexpr double kDerivativeBonus = 1.085;
// UpdateWeights: nothing could be computed.
constexpr int kWeightsNotUpdated = 100;
// SetRatio refuses ratios above this.
constexpr double kMaxRatio = 0.9;
// SetRatio lifts smaller ratios to this instead of refusing them.
constexpr double kMinRatio = 0.1;
// A violated ratio is clamped to this before the raising law.
constexpr double kMaxRaisedRatio = 8.0;

// Array numbers run from 1, so _Levels is read at i but _PPCArrays at i - 1. Level 0 means active;
// a positive level means still waiting.
bool IsActiveLevel(int iLevel) {
  return iLevel == 0;
}

// The raising factor of a violated weight of ratio q (already clamped).
double RaiseFactor(double q, bool iWithLevels, int iCodeLevel) {
  // Without levels, q = 2 gives 3.1, or 2.2 above code level 3.
  if (!iWithLevels) return iCodeLevel > 3 ? QORFEAllConstraints1D::UpdateWeightRatio(q) : q + 1.1;
  // The three pieces join without a jump: both sides give 2.2 at q = 1.1 and 1.4 at q = 1. Ratios
  // of 1 or less get here when _ViolationFactor is below 1.
  if (q > 1.1) return q + 1.1;
  if (q > 1.0) return 8.0 * q - 6.6;
  return 4.0 * q - 2.6;
}

}  // namespace

// A null iRelax is allowed and records nothing, so callers pass theirs on untested.
void QORAllPinpointConstraints::RegisterUV(QORPlateFELocalRelax* iRelax,
                                           const QORMathPlatePinpointConstraint& iPPC) const {
  if (!iRelax) return;
  const double uv[2] = {iPPC.GetUV().GetX(), iPPC.GetUV().GetY()};
  iRelax->AddUV(uv);
}

// Both arrays get the same length, which the swap in UpdateWeights relies on. With no pinpoints it
// succeeds without allocating, even for a null iCV.
int QORAllPinpointConstraints::ResetWeights(QORChangementVariables* iCV) {
  if (!IsLoaded() || _NbPPC == 0) return kSuccess;
  if (!iCV) return staticErrorPtrNULL(QOR_HERE, kFailure);
  _CurrentWeights.assign(_NbPPC, 0.0);
  _PreventWeights.assign(_NbPPC, 0.0);
  _WeightsAllocated = 1;
  return kSuccess;
}

// The sign of iW picks the mode when iUniform is false: from 0 up it is divided by the squared
// tolerance, below 0 it rescales the weight already stored, so -2 doubles it. Calling this again
// recomputes the weights without reallocating.
int QORAllPinpointConstraints::InitWeights(double iW, QORChangementVariables* iCV, bool iUniform) {
  if (!IsLoaded()) return kSuccess;
  if (!iCV) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (!_WeightsAllocated) {
    const int rc = ResetWeights(iCV);
    if (rc != 0) return staticErrorPtrNULL(QOR_HERE, rc);
  }
  StartWeights(iW, iUniform);
  for (int i = 1; i <= _NbArrays; ++i) {
    const Array& a = _PPCArrays[i - 1];
    double* w = _CurrentWeights.data() + WeightOffset(i);
    if (!IsActiveLevel(_Levels[i])) {
      // Skipping the rest of the loop keeps this tiny value out of _MinWeight, which would
      // otherwise fall to 1e-25 and leave the lower bound without effect.
      std::fill(w, w + a.count, kInactiveWeight);
      continue;
    }
    if (iUniform) {
      std::fill(w, w + a.count, iW);
      continue;
    }
    for (int j = 0; j < a.count; ++j) {
      QORMathPlatePinpointConstraint ppc;
      GetPPC(a.array.get(), iCV, j, ppc);
      const double t = _ScaledTolerances
                           ? iCV->ScaleDerivative(ppc.GetOrderU(), ppc.GetOrderV(), a.tolerances[j])
                           : a.tolerances[j];
      // A zero tolerance becomes 1e-25, so iW = 1 gives a finite 1e50 instead of a division by
      // zero.
      const double floored = std::max(kToleranceFloor, t);
      const double v = iW >= 0.0 ? iW / (floored * floored) : w[j] * -iW;
      // The extremes below take v without the bonus: with iW = 1 and tolerance 0.01, a derivative
      // at code level 0 stores 10850 while the extremes see 10000. The widening leaves ample room
      // for the difference.
      w[j] = _CodeLevel == 0 && ppc.GetTotalOrder() > 0 ? v * kDerivativeBonus : v;
      _MaxWeight = std::max(_MaxWeight, v);
      _MinWeight = std::min(_MinWeight, v);
    }
  }
  _Status = 1;
  // Widened once, after the loop, because the loop compares plain weights with plain extremes.
  _MaxWeight *= kBoundWidening;
  _MinWeight *= kBoundNarrowing;
  return kSuccess;
}

// Starts the weights of one array that has just become active, leaving the other slices alone.
// Both callers set its level to 0 first. Each of its pinpoints is handed to iRelax, violated or
// not.
int QORAllPinpointConstraints::InitArrayWeights(int i, QORChangementVariables* iCV,
                                                QORPlateFELocalRelax* iRelax) {
  if (!iCV || _CurrentWeights.empty()) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const Array& a = _PPCArrays[i - 1];
  double* w = _CurrentWeights.data() + WeightOffset(i);
  for (int j = 0; j < a.count; ++j) {
    QORMathPlatePinpointConstraint ppc;
    GetPPC(a.array.get(), iCV, j, ppc);
    const double t = std::max(
        kToleranceFloor, iCV->ScaleDerivative(ppc.GetOrderU(), ppc.GetOrderV(), a.tolerances[j]));
    w[j] = _GlobalWeight / (t * t);
    RegisterUV(iRelax, ppc);
    // The bounds are already widened here, so they are narrowed for the comparison. With a largest
    // weight of 4 the bound is 40000; a new weight of 9 exceeds 40000 * 0.0001 = 4 and moves the
    // bound to 90000.
    if (w[j] > _MaxWeight * kBoundNarrowing) _MaxWeight = w[j] * kBoundWidening;
    if (w[j] < _MinWeight * kBoundWidening) _MinWeight = w[j] * kBoundNarrowing;
  }
  return kSuccess;
}

int QORAllPinpointConstraints::FirstViolated(int i, QORChangementVariables* iCV,
                                             const QORMathFunctionXY* iFx,
                                             const QORMathFunctionXY* iFy,
                                             const QORMathFunctionXY* iFz, int iMaxOrder,
                                             double& oRatio, int& oOrder) const {
  const Array& a = _PPCArrays[i - 1];
  for (int j = 0; j < a.count; ++j) {
    const Residual r = Measure(i, j, iCV, iFx, iFy, iFz, 1);
    if (r.ppc.GetTotalOrder() > iMaxOrder) continue;
    const double t = a.tolerances[j], e = std::sqrt(r.squared);
    if (e > t * _ViolationFactor) {
      oRatio = e / std::max(kToleranceFloor, t);
      oOrder = r.ppc.GetTotalOrder();
      return j;
    }
  }
  return -1;
}

// Carries the inputs of one UpdateWeights call and gathers its results over the arrays. The status
// is -1 when weights were only lowered, 0 for no change noted, 1 when a weight was raised or an
// array activated, and 2 when a violated weight already stood at its upper bound. An order of 100
// means nothing was violated.
struct QORAllPinpointConstraints::WeightPass : WeightInputs {
  int status = 0;
  double maxRatio = 0.0;
  int minViolatedOrder = 100;
};

int QORAllPinpointConstraints::UpdateWeights(const QORMathFunctionXY* iFx,
                                             const QORMathFunctionXY* iFy,
                                             const QORMathFunctionXY* iFz,
                                             QORChangementVariables* iCV, int& oMinViolatedOrder,
                                             double& oMaxRatio, int iMaxOrder,
                                             QORPlateFELocalRelax* iRelax) {
  oMaxRatio = 0.0;
  oMinViolatedOrder = 100;
  if (!IsLoaded() || _NbArrays == 0) return kSuccess;
  const QORFEDecreaseLaw decrease(_Ratio);
  ResetWeightExtremes();
  _SumSqCacheValid = 0;
  // Without levels, a residual is violated as soon as it exceeds the tolerance itself.
  if (_NbLevels == 0) _ViolationFactor = 1.0;
  if (!iFx || !iFy || !iFz || !iCV || !_WeightsAllocated)
    return staticErrorPtrNULL(QOR_HERE, kWeightsNotUpdated);
  // Comes after the argument tests, so a refused call leaves both weight arrays as they were. From
  // here on the last weights are the previous ones.
  std::swap(_CurrentWeights, _PreventWeights);
  // The inner braces fill the WeightInputs base; the results keep their default values.
  WeightPass pass{
      {iFx, iFy, iFz, iCV, iRelax, iMaxOrder, decrease, QORGetDefaultTolerance()->GetEpsilon()}};
  // An array activated in this pass returns true and so is not updated again on top of its
  // starting weights. One whose level is not open yet returns false, but its nonzero level keeps
  // it out too.
  for (int i = 1; i <= _NbArrays; ++i)
    if (!ActivateIfViolated(i, pass) && _Levels[i] == 0) UpdateActiveArray(i, pass);
  oMinViolatedOrder = pass.minViolatedOrder;
  oMaxRatio = pass.maxRatio;
  // A largest ratio below 1 overrides the status. With _ViolationFactor 0.5, a residual at 0.8 of
  // its tolerance is raised and sets status 1, yet the call returns -1.
  return pass.maxRatio < 1.0 ? -1 : pass.status;
}

// Returns true when the array needs no further work in this pass: either it waits and nothing is
// violated, or it has just been started. False means it is active already or its level is not
// open.
bool QORAllPinpointConstraints::ActivateIfViolated(int i, WeightPass& ioPass) {
  const int level = _Levels[i];
  if (level == 0 || level > _CurrentLevel) return false;
  double ratio = 0.0;
  int order = 0;
  if (FirstViolated(i, ioPass.cv, ioPass.fx, ioPass.fy, ioPass.fz, ioPass.maxOrder, ratio, order) <
      0)
    return true;
  ioPass.maxRatio = std::max(ioPass.maxRatio, ratio);
  ioPass.minViolatedOrder = std::min(ioPass.minViolatedOrder, order);
  ioPass.status = std::max(ioPass.status, 1);
  // Level and counter must change together, because EvalLevelRatios compares the counter with the
  // number of levels to see whether anything still waits.
  _Levels[i] = 0;
  ++_NbActiveArrays;
  InitArrayWeights(i, ioPass.cv, ioPass.relax);
  return true;
}

void QORAllPinpointConstraints::UpdateActiveArray(int i, WeightPass& ioPass) {
  const Array& a = _PPCArrays[i - 1];
  const double* previous = _PreventWeights.data() + WeightOffset(i);
  double* current = _CurrentWeights.data() + WeightOffset(i);
  for (int j = 0; j < a.count; ++j) {
    // After the swap the current slice holds older values, so each weight starts from the previous
    // one and is written back even when its order is skipped.
    double w = previous[j];
    const Residual r = Measure(i, j, ioPass.cv, ioPass.fx, ioPass.fy, ioPass.fz, 1);
    const int order = r.ppc.GetTotalOrder();
    if (order <= ioPass.maxOrder) {
      const double t = std::max(a.tolerances[j], ioPass.epsilon), e = std::sqrt(r.squared);
      const double q = e / t;
      ioPass.maxRatio = std::max(ioPass.maxRatio, q);
      bool lowered = false;
      if (e > t * _ViolationFactor) {
        _Status = 1;
        // A weight at the bound cannot grow; status 2 reports this and outlasts later raises,
        // which only take the maximum with 1.
        if (w >= _MaxWeight) {
          ioPass.status = 2;
        } else {
          // For example, q = 3 without levels at code level 0 turns a weight of 10 into 41. A
          // ratio of 20 is clamped to 8 and gives the factor 9.1.
          w = std::min(RaiseFactor(std::min(q, kMaxRaisedRatio), _NbLevels != 0, _CodeLevel) * w,
                       _MaxWeight);
          ioPass.status = std::max(ioPass.status, 1);
        }
        ioPass.minViolatedOrder = std::min(ioPass.minViolatedOrder, order);
        RegisterUV(ioPass.relax, r.ppc);
      } else if (e < t * _Ratio && w > _MinWeight) {
        RegisterUV(ioPass.relax, r.ppc);
        // With _Ratio 0.1 the law is 5q + 0.1, so q = 0.05 takes a weight of 10 to 3.5.
        w = std::max(ioPass.decrease.Factor(q) * w, _MinWeight);
        _Status = 1;
        if (ioPass.status == 0) ioPass.status = -1;
        lowered = true;
      }
      // Above code level 3 the law is applied again, also to a weight just raised.
      if (!lowered && _CodeLevel > 3) {
        const double g = QORFEAllConstraints1D::UpdateWeightRatio(q);
        if (g >= 1.0) {
          w *= g;
          RegisterUV(ioPass.relax, r.ppc);
        }
      }
    }
    current[j] = w;
    TrackWeight(w);
  }
}

// A ratio of 0.95 is refused and the old one kept, while 0.05 is stored as 0.1.
int QORAllPinpointConstraints::SetRatio(double iRatio) {
  if (iRatio > kMaxRatio) return kFailure;
  _Ratio = std::max(iRatio, kMinRatio);
  return kSuccess;
}

// Frees what oW points to, so it must be null or come from new[]. The caller owns the new array;
// without pinpoints or on failure oW is null.
int QORAllPinpointConstraints::GetWeightArray(double*& oW, bool iPrevious) const {
  delete[] oW;
  oW = nullptr;
  if (_NbPPC == 0) return kSuccess;
  const std::vector<double>& w = iPrevious ? _PreventWeights : _CurrentWeights;
  if (w.empty()) return staticErrorPtrNULL(QOR_HERE, kFailure);
  oW = new double[_NbPPC];
  std::copy(w.begin(), w.end(), oW);
  return kSuccess;
}

// iW must hold _NbPPC values. The weight bounds are not recomputed from them.
int QORAllPinpointConstraints::SetWeightArray(const double* iW, bool iPrevious) {
  std::vector<double>& w = iPrevious ? _PreventWeights : _CurrentWeights;
  if (!iW || w.empty()) return staticErrorPtrNULL(QOR_HERE, kFailure);
  std::copy(iW, iW + _NbPPC, w.begin());
  return kSuccess;
}

// Only opens the level; its arrays become active later, through ActivateViolatedArrays or
// UpdateWeights, if they are violated.
bool QORAllPinpointConstraints::ActivateNextLevel() {
  if (!IsLoaded() || _CurrentLevel >= _NbLevels) return false;
  ++_CurrentLevel;
  QORHYXOutput::GetOut() << QORendl << "-Niveau " << _CurrentLevel << " a activer " << QORendl
                         << QORendl;
  return true;
}

// Looks only at arrays of exactly the current level, whereas UpdateWeights also takes those left
// waiting on lower ones.
int QORAllPinpointConstraints::ActivateViolatedArrays(const QORMathFunctionXY* iFx,
                                                      const QORMathFunctionXY* iFy,
                                                      const QORMathFunctionXY* iFz,
                                                      QORChangementVariables* iCV, int iMaxOrder,
                                                      QORPlateFELocalRelax* iRelax) {
  if (!IsLoaded()) return kSuccess;
  if (!iFx || !iFy || !iFz || !iCV) return PrintCode(kNotAvailable, "Pb Ptr NULL !");
  if (_CurrentWeights.empty()) return staticErrorPtrNULL(QOR_HERE, kFailure);
  for (int i = 1; i <= _NbArrays; ++i) {
    if (_Levels[i] != _CurrentLevel) continue;
    double ratio = 0.0;
    int order = 0;
    if (FirstViolated(i, iCV, iFx, iFy, iFz, iMaxOrder, ratio, order) < 0) continue;
    _Levels[i] = 0;
    ++_NbActiveArrays;
    InitArrayWeights(i, iCV, iRelax);
  }
  return kSuccess;
}

// Returns the largest residual-to-tolerance ratio among waiting arrays of levels 1 and 2, with no
// limit on the order. It gives 0 when nothing waits or the last level is open.
double QORAllPinpointConstraints::EvalLevelRatios(const QORMathFunctionXY* iFx,
                                                  const QORMathFunctionXY* iFy,
                                                  const QORMathFunctionXY* iFz,
                                                  QORChangementVariables* iCV) {
  if (!IsLoaded() || _Levels.Size() == _NbActiveArrays || _CurrentLevel == _NbLevels) return 0.0;
  if (!iFx || !iFy || !iFz || !iCV) return PrintCode(kNotAvailable, "Pb Ptr NULL !");
  _RatioLevel1 = _RatioLevel2 = 0.0;
  for (int i = 1; i <= _NbArrays; ++i) {
    const int level = _Levels[i];
    if (level == 0) continue;
    const Array& a = _PPCArrays[i - 1];
    for (int j = 0; j < a.count; ++j) {
      const Residual r = Measure(i, j, iCV, iFx, iFy, iFz, 1);
      const double t = std::max(kToleranceFloor, a.tolerances[j]);
      // The members keep squared ratios, and the root is taken only at the end: residual 0.03 with
      // tolerance 0.01 stores 9 and returns 3.
      const double s = r.squared / (t * t);
      if (level == 1) _RatioLevel1 = std::max(_RatioLevel1, s);
      if (level == 2) _RatioLevel2 = std::max(_RatioLevel2, s);
    }
  }
  QORHYXOutput::GetOut() << "== _RatioLevel1 : " << std::sqrt(_RatioLevel1)
                         << " \t _RatioLevel2 : " << std::sqrt(_RatioLevel2) << QORendl;
  return std::sqrt(std::max(_RatioLevel1, _RatioLevel2));
}

// Needs both arrays, though the previous one is printed only while accumulating.
int QORAllPinpointConstraints::DumpWeights() const {
  if (!IsLoaded()) return kSuccess;
  if (_CurrentWeights.empty() || _PreventWeights.empty())
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  auto dump = [](const char* iTitle, const std::vector<double>& iW) {
    QORHYXOutput& out = QORHYXOutput::GetOut();
    out << iTitle << QORendl;
    for (size_t k = 0; k < iW.size(); ++k) {
      out << iW[k] << " ";
      if ((k + 1) % 10 == 0) out << " " << QORendl;
    }
    out << " " << QORendl;
  };
  dump(" PPC W Current: ", _CurrentWeights);
  if (_AccumulateInMatrix) dump(" PPC W Prec: ", _PreventWeights);
  return kSuccess;
}
