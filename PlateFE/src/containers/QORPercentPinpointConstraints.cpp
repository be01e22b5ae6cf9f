/*
 * Lets a chosen share of the pinpoints of an array miss their tolerance without holding back the
 * solve. Full arrays come first and are left to the base class; filtered ones follow from the
 * 1-based index _FirstFilteredArray, which is 0 when there is none. The weight update and the
 * error measures first run the base method through OnFullArrays, then loop over the filtered
 * arrays. UpdateWeights and AddErrorsToCuttings rank the ratios of an array in _SortTable to set
 * its largest ones apart, while EvalErrorPerArc takes the pinpoints in loading order without
 * ranking.
 */
#include "PlateFE/src/containers/QORPercentPinpointConstraints.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "PlateFE/src/containers/QORFEAllConstraints1D.h"
#include "PlateFE/src/containers/QORFEArcSplit.h"
#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORFEAssert.h"
#include "PlateFE/src/numerics/QORPlateFECutting.h"
#include "PlateFE/src/numerics/QORPlateFELocalRelax.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORTolerance.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORHYXOutput.h"
#include "system/QORSourcePath.h"
#include "system/QORStatus.h"

namespace {

// UpdateWeights: nothing could be computed.
constexpr int kWeightsNotUpdated = 100;
// The error measures' failure value.
constexpr double kMeasureFailed = -666.0;
// SetRatio refuses ratios above this; the container's ratio is not below the floor.
constexpr double kMaxRatio = 0.9;
constexpr double kMinRatio = 0.1;
// A violated ratio is clamped to this before the raising law.
constexpr double kMaxRaisedRatio = 8.0;
// After a step that only lowered, well satisfied filtered weights below this ratio fall
// by q² instead of the decrease law.
constexpr double kSquaredDecrease = 0.3;
// A parameter nearer than this to a knot lies on it.
constexpr double kOnKnot = 1e-8;
// A tolerance used as a divisor is never below this.
constexpr double kToleranceFloor = 1e-25;

// Serves as the smallest free fraction that makes an array filtered and, carried by FilteredPass,
// as the floor of divisors in the weight update.
double FractionEpsilon() {
  return QORGetDefaultTolerance()->GetParametricEpsilon();
}
double SquaredEpsilon() {
  return QORGetDefaultTolerance()->GetSquareEpsilon();
}

// The refusal line of the loading, with this file and the refusing line.
void ErrorLine(int iLine) {
  // The path is worked out at the first refusal and kept. The line comes in as an argument because
  // __LINE__ must be expanded where the loading refuses, not here.
  static const char* const path = QORReportPath(__FILE__);
  QORHYXOutput::GetOut() << " **** Error " << path << " line : " << iLine << QORendl;
}

void Register(QORPlateFELocalRelax* iRelax, const QORMathPlatePinpointConstraint& iPPC) {
  if (!iRelax) return;
  const double uv[2] = {iPPC.GetUV().GetX(), iPPC.GetUV().GetY()};
  iRelax->AddUV(uv);
}

}  // namespace

QORPercentPinpointConstraints::QORPercentPinpointConstraints(int iCodeLevel)
    : QORAllPinpointConstraints(iCodeLevel) {}

QORPercentPinpointConstraints::~QORPercentPinpointConstraints() = default;

// Loads an array of which the share iPercent must hold its tolerances. The base class is called
// with 1.0 in place of iPercent, so the filtering is known to this class alone, through
// _FreeFractions and _Percent.
int QORPercentPinpointConstraints::AddPPCArray(QORIMathPlatePPCArray* iArray,
                                               const double* iTolerances, int, double iPercent) {
  if (!iArray || !iTolerances) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (iPercent < 0.0 || iPercent > 1.0) return ErrorLine(__LINE__), kFailure;
  const double free = 1.0 - iPercent;
  const bool filtered = free > FractionEpsilon();
  // A full array is refused once a filtered one is loaded. This keeps the full arrays in one block
  // at the front, on which the split at _FirstFilteredArray and the count _NbPPCBefore depend.
  if (!filtered && _FirstFilteredArray != 0) return ErrorLine(__LINE__), kFailure;
  const int code = QORAllPinpointConstraints::AddPPCArray(iArray, iTolerances, 0, 1.0);
  if (code != kSuccess) return ErrorLine(__LINE__), code;
  if (filtered) {
    // Pushed only after the base class has accepted the array, so that entry i −
    // _FirstFilteredArray stays the fraction of array i.
    _FreeFractions.push_back(free);
    _Percent = iPercent;
    if (_FirstFilteredArray == 0) {
      _FirstFilteredArray = _NbArrays;
      // The base class has already counted the new array, so its pinpoints are taken off again to
      // leave those of the full arrays.
      _NbPPCBefore = _NbPPC - _PPCArrays.back().count;
    }
  }
  return kSuccess;
}

// Keeps two values: _RawRatio, whose square is the level under which the error measures give a
// cutting no weight, and _Ratio, held at 0.1 or more, under which weights are lowered. A ratio of
// 0.05 gives 0.05 and 0.1; a negative one gives 0 and 0.1.
int QORPercentPinpointConstraints::SetRatio(double iRatio) {
  _RawRatio = std::max(0.0, iRatio);
  if (_RawRatio > kMaxRatio) return kFailure;
  _Ratio = std::max(kMinRatio, _RawRatio);
  return kSuccess;
}

bool QORPercentPinpointConstraints::IsAKindOf(const char* iClassName) const {
  return iClassName && (std::strcmp(iClassName, "QORPercentPinpointConstraints") == 0 ||
                        QORAllPinpointConstraints::IsAKindOf(iClassName));
}

int QORPercentPinpointConstraints::ComputeLeastSquares(double& oValue, QORChangementVariables*,
                                                       const QORMathFunctionXY*,
                                                       const QORMathFunctionXY*,
                                                       const QORMathFunctionXY*, bool) {
  // No value is computed here: the result is zero and a success whatever the arguments.
  oValue = 0.0;
  return kSuccess;
}

// The bin is the first whose threshold exceeds q, and the fourth takes the rest. A q equal to a
// threshold therefore goes one bin up, and a NaN, for which no comparison holds, ends in the last.
void QORPercentPinpointConstraints::CountRatio(double q) {
  int bin = 0;
  while (bin < 3 && !(q < _StatThresholds[bin])) ++bin;
  _RatioStats[bin] += 1.0;
}

// Empties the table but keeps its buffer, reserved for the largest array, so that ranking the
// arrays one after another does not reallocate.
int QORPercentPinpointConstraints::PrepareSortTable() {
  if (_MaxArraySize < 1) return SurfGeoErrorMessg(" donnees erronees ", kFailure, QOR_HERE);
  _SortTable.clear();
  _SortTable.reserve(_MaxArraySize);
  return kSuccess;
}

// Hands out the container's own array, which the next update or measure overwrites. The values are
// fractions of the filtered pinpoints after UpdateWeights, but of all pinpoints after the two
// error measures, which count the full arrays too.
double* QORPercentPinpointConstraints::GetRatioStatistics(bool iPrint) {
  const int n = _NbPPC - _NbPPCBefore;
  if (_FirstFilteredArray == 0 || n < 1) return nullptr;
  if (iPrint) {
    QORHYXOutput& out = QORHYXOutput::GetOut();
    out << "\t============= Stat Ratio ======================" << QORendl;
    out << "\t   - NunberOfPinPoints Filtres : " << n << QORendl;
    for (int k = 0; k < 3; ++k)
      out << "\t   - % Ratio < " << _StatThresholds[k] << " : " << _RatioStats[k] * 100.0
          << QORendl;
    out << "\t   - % Ratio > " << _StatThresholds[2] << " : " << _RatioStats[3] * 100.0 << QORendl;
    out << "\t===============================================" << QORendl;
  }
  return _RatioStats;
}

// Carries the inputs of one weight update together with the results that run on from array to
// array. UpdateWeights fills it by position, so the order of the fields matters.
struct QORPercentPinpointConstraints::FilteredPass : WeightInputs {
  int saturated = 0;
  double maxRatio = 0.0;
};

int QORPercentPinpointConstraints::UpdateWeights(const QORMathFunctionXY* iFx,
                                                 const QORMathFunctionXY* iFy,
                                                 const QORMathFunctionXY* iFz,
                                                 QORChangementVariables* iCV,
                                                 int& oMinViolatedOrder, double& oMaxRatio,
                                                 int iMaxOrder, QORPlateFELocalRelax* iRelax) {
  oMaxRatio = 0.0;
  oMinViolatedOrder = 100;
  if (!IsLoaded()) return kSuccess;
  if (!iFx || !iFy || !iFz || !iCV) return staticErrorPtrNULL(QOR_HERE, kWeightsNotUpdated);
  ResetWeightExtremes();
  // With the factor at 1, a filtered pinpoint is violated as soon as its error exceeds its
  // tolerance.
  _ViolationFactor = 1.0;
  int c = OnFullArrays([&] {
    return QORAllPinpointConstraints::UpdateWeights(iFx, iFy, iFz, iCV, oMinViolatedOrder,
                                                    oMaxRatio, iMaxOrder, iRelax);
  });
  if (c == kWeightsNotUpdated) return staticErrorPtrNULL(QOR_HERE, kWeightsNotUpdated);
  if (_FirstFilteredArray == 0) return c;
  // The extremes go on from those of the full arrays.
  const QORFEDecreaseLaw decrease(_Ratio);
  if (_CurrentWeights.empty()) return staticErrorPtrNULL(QOR_HERE, kWeightsNotUpdated);
  // UpdateFilteredArray reads _PreventWeights and writes _CurrentWeights. When the first array is
  // already filtered, the exchange is made here; without it the update would start again from the
  // same old weights instead of the last ones.
  if (_FirstFilteredArray == 1) std::swap(_CurrentWeights, _PreventWeights);
  std::fill(std::begin(_RatioStats), std::end(_RatioStats), 0.0);
  FilteredPass pass{
      {iFx, iFy, iFz, iCV, iRelax, iMaxOrder, decrease, FractionEpsilon()}, 0, oMaxRatio};
  for (int i = _FirstFilteredArray; i <= _NbArrays; ++i) {
    if (PrepareSortTable() != kSuccess)
      return SurfGeoErrorMessg("************ERROR", kWeightsNotUpdated, QOR_HERE);
    int local = 0;
    double allLargest = 0.0;
    const double metLargest = UpdateFilteredArray(i, pass, allLargest, local);
    c = ReleaseRanked(i, pass, c, local, allLargest, metLargest);
    oMaxRatio = pass.maxRatio;
  }
  const int filtered = _NbPPC - _NbPPCBefore;
  if (filtered > 0)
    for (double& s : _RatioStats) s /= filtered;
  // Below 1, the full arrays hold their tolerances and no filtered array has more violations than
  // it may release, so the step counts as met. The code is kept because a negative one allows the
  // faster q² decrease in the next update.
  if (oMaxRatio < 1.0) c = -1;
  _LastCode = c;
  return c;
}

// Computes the new weights of filtered array i from the previous ones and lists its violated
// pinpoints for ReleaseRanked. Returns the largest ratio among those not violated; ioAllLargest
// receives the largest of both kinds.
double QORPercentPinpointConstraints::UpdateFilteredArray(int i, FilteredPass& ioPass,
                                                          double& ioAllLargest, int& oLocal) {
  const Array& a = _PPCArrays[i - 1];
  double* w = _CurrentWeights.data() + WeightOffset(i);
  const double* previous = _PreventWeights.data() + WeightOffset(i);
  double metLargest = 0.0;
  for (int j = 0; j < a.count; ++j) {
    const Residual r = Measure(i, j, ioPass.cv, ioPass.fx, ioPass.fy, ioPass.fz, 1);
    // Copied before the order test, so that a pinpoint above maxOrder keeps its weight; it enters
    // neither the statistics nor the ranking.
    w[j] = previous[j];
    if (r.ppc.GetTotalOrder() <= ioPass.maxOrder) {
      const double q = std::sqrt(r.squared) / std::max(ioPass.epsilon, a.tolerances[j]);
      ioAllLargest = std::max(ioAllLargest, q);
      CountRatio(q);
      if (q > _ViolationFactor) {
        _Status = 1;
        // The table receives the raising factor or, for a weight already at its bound, the ratio
        // itself; ReleaseRanked sorts and rescales by this value.
        double recorded = q;
        if (w[j] >= _MaxWeight) {
          ++ioPass.saturated;
        } else {
          recorded = QORFEAllConstraints1D::UpdateWeightRatio(std::min(q, kMaxRaisedRatio));
          // The bound cuts the raise: with _MaxWeight at 100000, a weight of 60000 and a factor of
          // 2 end at 100000, and the next violation counts as saturated.
          w[j] = std::min(_MaxWeight, w[j] * recorded);
        }
        Register(ioPass.relax, r.ppc);
        _SortTable.push_back({recorded, j});
      } else {
        metLargest = std::max(metLargest, q);
        if (q < _Ratio) {
          Register(ioPass.relax, r.ppc);
          _Status = 1;
          oLocal = -1;
          // After a negative last code, q = 0.2 multiplies the weight by 0.04; a q from 0.3 up to
          // _Ratio takes the decrease law.
          w[j] *= _LastCode < 0 && q < kSquaredDecrease ? q * q : ioPass.decrease.Factor(q);
        }
      }
    }
    TrackWeight(w[j]);
  }
  return metLargest;
}

// Decides whether array i is met once its free share is released, and rescales the released
// weights. With 10 pinpoints and a free fraction of 0.25, K is 2: ratios 3 and 1.5 with the rest
// at most 0.8 report 0.8, while a third violation at 1.2 makes the array fail and report 3.
int QORPercentPinpointConstraints::ReleaseRanked(int i, FilteredPass& ioPass, int iCode, int iLocal,
                                                 double iAllLargest, double iMetLargest) {
  const Array& a = _PPCArrays[i - 1];
  double* w = _CurrentWeights.data() + WeightOffset(i);
  // Truncated, so the free share is never exceeded: 50 pinpoints at 0.25 give 12, and a small
  // array may have none to release.
  const int K = static_cast<int>(a.count * _FreeFractions[i - _FirstFilteredArray]);
  const int m = static_cast<int>(_SortTable.size());
  int c = iCode;
  double largest = 0.0;
  if (m > K) {
    std::sort(_SortTable.begin(), _SortTable.end(),
              [](const Ranked& x, const Ranked& y) { return x.value > y.value; });
    for (int k = 0; k < K; ++k) {
      const double g = 1.0 / QORFEAllConstraints1D::UpdateWeightRatio(_SortTable[k].value);
      w[_SortTable[k].index] *= g * g;
    }
    // Code 2 means that more than K violated pinpoints, counted over the arrays done so far,
    // already had the highest weight, which raising cannot change.
    c = ioPass.saturated > K ? 2 : 1;
    largest = iAllLargest;
  } else {
    c = std::max(c, iLocal);
    for (const Ranked& r : _SortTable) {
      const double g =
          1.0 / std::max(ioPass.epsilon, QORFEAllConstraints1D::UpdateWeightRatio(r.value));
      w[r.index] *= g * g;
    }
    // Released violations are left out of the reported ratio; otherwise they would keep the
    // maximum above 1 and the step would not count as met.
    largest = iMetLargest;
  }
  ioPass.maxRatio = std::max(ioPass.maxRatio, largest);
  return c;
}

// Adds the squared ratios of the pinpoints to the cuttings and returns their sum, with −666 for a
// failure. Released pinpoints still count in the cuttings and in the sum; up to code level 14 they
// are left out of oMaxRatio.
double QORPercentPinpointConstraints::AddErrorsToCuttings(
    QORChangementVariables* iCV, const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy,
    const QORMathFunctionXY* iFz, QORPlateFECutting* ioCutU, QORPlateFECutting* ioCutV,
    double& oMaxRatio, bool iSquaredRatio, QORPlateFELocalRelax* iRelax, short iDivideValues) {
  oMaxRatio = 0.0;
  if (!IsLoaded()) return 0.0;
  double sum = OnFullArrays([&] {
    return QORAllPinpointConstraints::AddErrorsToCuttings(
        iCV, iFx, iFy, iFz, ioCutU, ioCutV, oMaxRatio, iSquaredRatio, iRelax, iDivideValues);
  });
  if (sum < 0.0) return staticErrorPtrNULL(QOR_HERE, static_cast<int>(kMeasureFailed));
  if (_FirstFilteredArray == 0) return sum;
  std::fill(std::begin(_RatioStats), std::end(_RatioStats), 0.0);
  // The base call gives back one largest ratio, so the pinpoints of the full arrays all go into
  // its bin.
  for (int k = 0; k < _NbPPCBefore; ++k) CountRatio(oMaxRatio);
  const double dropped = _RawRatio * _RawRatio;
  for (int i = _FirstFilteredArray; i <= _NbArrays; ++i) {
    const Array& a = _PPCArrays[i - 1];
    if (PrepareSortTable() != kSuccess)
      return SurfGeoErrorMessg("************ERROR", kFailure, QOR_HERE), kMeasureFailed;
    double arrayLargest = 0.0;
    for (int j = 0; j < a.count; ++j) {
      const Residual r = Measure(i, j, iCV, iFx, iFy, iFz, iDivideValues);
      double s = a.tolerances[j];
      if (_CodeLevel > 3 && !iDivideValues && iCV)
        s = iCV->ScaleDerivative(r.ppc.GetOrderU(), r.ppc.GetOrderV(), s);
      s = std::max(kToleranceFloor, s);
      if (r.squared > s * s) Register(iRelax, r.ppc);
      const double q = iSquaredRatio ? r.squared / (s * s) : std::sqrt(r.squared) / s;
      // The square root of v is q in both modes, which the maximum taken after the sort relies on.
      // A residual of 3 with a tolerance of 2 gives q = 1.5 and v = 2.25, or 2.25 and 5.0625 with
      // iSquaredRatio.
      const double v = iSquaredRatio ? q * q : r.squared / (s * s);
      CountRatio(q);
      arrayLargest = std::max(arrayLargest, q);
      _SortTable.push_back({v, j});
    }
    std::sort(_SortTable.begin(), _SortTable.end(),
              [](const Ranked& x, const Ranked& y) { return x.value > y.value; });
    const int n = a.count;
    const int K = static_cast<int>(n * _FreeFractions[i - _FirstFilteredArray]);
    auto visit = [&](int iFrom, int iTo) {
      // From level 11 on, each range is taken from its smallest value up. The terms are the same,
      // but the order of a floating-point sum can change its last digits.
      const bool backwards = _CodeLevel >= 11;
      for (int k = 0; k < iTo - iFrom; ++k) {
        const Ranked& r = _SortTable[backwards ? iTo - 1 - k : iFrom + k];
        // A value under the square of the raw ratio gives the cuttings nothing but still enters
        // the sum: with a ratio of 0.5, 0.16 is below 0.25 and adds 0 there and 0.16 here.
        AddToCuttingsAt(a, r.index, r.value < dropped ? 0.0 : r.value, ioCutU, ioCutV);
        sum += r.value;
      }
    };
    visit(0, K);
    visit(K, n);
    if (_CodeLevel <= 14) {
      // The table is in decreasing order, so starting at K skips the released pinpoints.
      for (int k = K; k < n; ++k) oMaxRatio = std::max(oMaxRatio, std::sqrt(_SortTable[k].value));
    } else {
      oMaxRatio = std::max(oMaxRatio, arrayLargest);
    }
  }
  if (_NbPPC > 0)
    for (double& s : _RatioStats) s /= _NbPPC;
  return sum;
}

// Adds weighted squared errors and largest ratios to the arcs, and squared ratios to the cuttings.
// No share is released here: the filtered pinpoints all count in oMaxRatio.
double QORPercentPinpointConstraints::EvalErrorPerArc(
    QORChangementVariables* iCV, const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy,
    const QORMathFunctionXY* iFz, const QORKnotVector* iKnotsU, const QORKnotVector* iKnotsV,
    double* ioErrU, double* ioErrV, double* ioMaxU, double* ioMaxV, QORPlateFECutting* ioCutU,
    QORPlateFECutting* ioCutV, double& oMaxRatio) {
  oMaxRatio = 0.0;
  if (!IsLoaded()) return 0.0;
  if (!iFx || !iFy || !iFz || !iCV)
    return staticErrorPtrNULL(QOR_HERE, static_cast<int>(kMeasureFailed));
  const double before = OnFullArrays([&] {
    return QORAllPinpointConstraints::EvalErrorPerArc(iCV, iFx, iFy, iFz, iKnotsU, iKnotsV, ioErrU,
                                                      ioErrV, ioMaxU, ioMaxV, ioCutU, ioCutV,
                                                      oMaxRatio);
  });
  if (before < 0.0) return staticErrorPtrNULL(QOR_HERE, static_cast<int>(kMeasureFailed));
  if (_FirstFilteredArray == 0) return before;
  std::fill(std::begin(_RatioStats), std::end(_RatioStats), 0.0);
  for (int k = 0; k < _NbPPCBefore; ++k) CountRatio(oMaxRatio);
  if (_CurrentWeights.empty() || !iKnotsU || !iKnotsV || iKnotsU->GetNumberOfKnots() < 2 ||
      iKnotsV->GetNumberOfKnots() < 2)
    return staticErrorPtrNULL(QOR_HERE, static_cast<int>(kMeasureFailed));
  const double dropped = _RawRatio * _RawRatio;
  int arcU = 1, arcV = 1;
  for (int i = _FirstFilteredArray; i <= _NbArrays; ++i) {
    const Array& a = _PPCArrays[i - 1];
    const double* w = _CurrentWeights.data() + WeightOffset(i);
    for (int j = 0; j < a.count; ++j) {
      // The loaded pinpoint is fetched besides the measured one because its own (u, v) places the
      // error on the knots and cuttings, while the orders of the measured one give the derivative
      // factor.
      const QORMathPlatePinpointConstraint* user = nullptr;
      a.array->GetPinpointConstraint(j, user);
      if (!user) return staticErrorPtrNULL(QOR_HERE, static_cast<int>(kMeasureFailed));
      const Residual r = Measure(i, j, iCV, iFx, iFy, iFz, 0);
      const double F = iCV->DerivativeFactor(r.ppc.GetOrderU(), r.ppc.GetOrderV());
      // Unless the tolerances are scaled, the factor is taken out of the error so that both
      // compare in the same units: a residual of 6 with F = 3 gives e = 4, and a tolerance of 1
      // gives q = 2.
      const double e = _ScaledTolerances ? r.squared : r.squared / (F * F);
      const double t = a.tolerances[j];
      const double q = std::sqrt(e / std::max(SquaredEpsilon(), t * t));
      oMaxRatio = std::max(oMaxRatio, q);
      CountRatio(q);
      const QORMathPoint2D uv = user->GetUV();
      if (ioErrU) QORFEAddToArcs(*iKnotsU, uv.GetX(), kOnKnot, e * w[j], q, arcU, ioErrU, ioMaxU);
      if (ioErrV) QORFEAddToArcs(*iKnotsV, uv.GetY(), kOnKnot, e * w[j], q, arcV, ioErrV, ioMaxV);
      const double weight = q * q <= dropped ? 0.0 : q * q;
      if (ioCutU) ioCutU->AddWeight(uv.GetX(), weight);
      if (ioCutV) ioCutV->AddWeight(uv.GetY(), weight);
    }
  }
  if (_NbPPC > 0)
    for (double& s : _RatioStats) s /= _NbPPC;
  auto total = [](const QORKnotVector& iKnots, const double* iErr) {
    double sum = 0.0;
    for (int k = 0; k < iKnots.GetNumberOfArcs(); ++k) sum += iErr[k];
    return sum;
  };
  // A pinpoint's error goes into both arrays when both are given, so one is summed; adding the two
  // would count it twice. The sum includes what the array held on entry.
  if (ioErrV) return total(*iKnotsV, ioErrV);
  if (ioErrU) return total(*iKnotsU, ioErrU);
  return before;
}
