/*
 * Turns pinpoint constraints on a curve into weighted least-squares terms, adds them to a matrix
 * and second member, and measures how well a solution meets them. Arrays come in with a level:
 * level 0 is active, higher levels wait with a negligible weight. After InitWeights and a
 * FillMatrix, UpdateWeights compares the solution with the tolerances, adjusts the weights and may
 * activate waiting arrays, and the matrix is filled again. Each array keeps its current and
 * previous weights, so that with _AccumulateInMatrix the assembly adds just the difference.
 */
#include "PlateFE/src/containers/QORAllPinpointConstraints1D.h"

#include <algorithm>
#include <cmath>

#include "PlateFE/src/containers/QORFEArcSplit.h"
#include "PlateFE/src/containers/QORFELinearConstraintSet.h"
#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORFESparseLSCMatrix.h"
#include "PlateFE/src/numerics/QORFESparsePPMatrix.h"
#include "PlateFE/src/numerics/QORPlateFECutting.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORMathNxNBandSymMatrix.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORHYXOutput.h"
#include "system/QORSourcePath.h"
#include "system/QORStatus.h"

namespace {

// UpdateWeights: nothing could be computed.
constexpr int kWeightsNotUpdated = 3;
// A tolerance used as a divisor is never below this; the initial weights floor s² instead.
constexpr double kToleranceFloor = 1e-25;
// Also the smallest tolerance that ComputeToleranceStats and EvalErrorPerArc accept before they
// divide by it.
constexpr double kSquaredScaleFloor = 1e-15;
// The weight of a pinpoint whose array is not active yet.
constexpr double kInactiveWeight = 1e-25;
// The bounds of the weights lie this far beyond the initial extremes.
constexpr double kBoundWidening = 10000.0;
// Must stay the inverse of kBoundWidening: InitArrayWeights multiplies a bound by one factor to
// get back the extreme weight that the other was applied to.
constexpr double kBoundNarrowing = 0.0001;
// Re-weighting: violated above this share of the tolerance, lowered below kLowered.
constexpr double kViolation = 0.95;
// Between kLowered and kViolation lies a band where a weight is left alone: with a tolerance of
// 0.01, a residual of 0.008 changes nothing, 0.0096 raises the weight and 0.006 lowers it.
constexpr double kLowered = 0.7;
// Pinpoints nearer than this share one basis evaluation; with accumulation, a weight has
// changed when its squared change exceeds kSquaredWeightChange.
constexpr double kSameParameter = 1e-15;
// Being squared, this stands for a weight change of about 3.2e-8, in absolute terms and not
// relative to the weight.
constexpr double kSquaredWeightChange = 1e-15;
// A residual below this counts as 0; a parameter nearer than kOnKnot to a knot lies on it.
constexpr double kNullResidual = 1e-20;
constexpr double kOnKnot = 1e-8;
// The per-order statistics cover these orders.
constexpr int kMaxStatisticsOrder = 7;
// The minimum tolerance reported before any is met.
constexpr double kNoMinimum = 1.234e101;

}  // namespace

QORAllPinpointConstraints1D::QORAllPinpointConstraints1D(int iCodeLevel)
    : QORFEPinpointWeighting(iCodeLevel) {}

QORAllPinpointConstraints1D::~QORAllPinpointConstraints1D() = default;

// Every pinpoint is fetched before anything is kept: a refused array leaves no trace but
// the status.
int QORAllPinpointConstraints1D::AddCurvPPCArray(QORIMathPlateCurvPPCArray* iArray, int iLevel) {
  if (!iArray) return staticErrorPtrNULL(QOR_HERE, kFailure);
  _Status = 1;
  Array added;
  iArray->GetNumberOfPinpointConstraints(added.count);
  int order = _MaxOrder;
  // The highest order is gathered in a local variable, so that _MaxOrder moves only once the whole
  // array has been accepted.
  for (int j = 0; j < added.count; ++j) {
    const QORMathPlateCurvPinpointConstraint* ppc = nullptr;
    if (iArray->GetPinpointConstraint(j, ppc) != 0 || !ppc)
      return staticErrorPtrNULL(QOR_HERE, kFailure);
    order = std::max(order, ppc->GetOrder());
  }
  // Both vectors must hold one entry for each pinpoint, since the other methods index them up to
  // count without a check. Equal zeros also mean a zero change, so an accumulating assembly adds
  // nothing for this array until its weights are set.
  added.current.assign(added.count, 0.0);
  added.previous.assign(added.count, 0.0);
  iArray->GetValueStamp(added.valueStamp);
  iArray->GetStructureStamp(added.structureStamp);
  added.array = QORHolder<QORIMathPlateCurvPPCArray>::Share(iArray);
  _MaxArraySize = std::max(_MaxArraySize, added.count);
  _MaxOrder = order;
  _PPCArrays.push_back(std::move(added));
  ++_NbArrays;
  _Levels.Append(iLevel);
  if (iLevel == 0) ++_NbActiveArrays;
  OnArrayAdded();
  // The ratios belong to the former set of arrays, and _MaxOrder may just have grown past their
  // size. InitWeights indexes them by any order up to _MaxOrder, so they must be emptied here; it
  // then does without them until ComputeToleranceStats has rebuilt them.
  _OrderTolRatios.clear();
  return kSuccess;
}

int QORAllPinpointConstraints1D::GetUpdateStatus() {
  return QORFEScanPinpointStamps(_PPCArrays);
}

// A pinpoint touches the degree + 1 basis functions that are nonzero at its parameter, so two
// coupled vertices are at most degree apart. A cubic basis gives 4, diagonal included; a null
// basis gives -1.
int QORAllPinpointConstraints1D::GetBandWidth(QORSingleVarBB* iBasis) const {
  if (!iBasis) return staticErrorPtrNULL(QOR_HERE, -1);
  return iBasis->GetDegree() + 1;
}

// Converts pinpoint j of array i and returns the squared length of its residual; callers take the
// root themselves. i counts from 1, as _Levels does, hence the i - 1 on _PPCArrays, while j counts
// from 0. oSquared is left untouched on failure.
int QORAllPinpointConstraints1D::Measure(int i, int j, QORChangementVariables* iCV,
                                         const QORMathFunctionX* iFx, const QORMathFunctionX* iFy,
                                         const QORMathFunctionX* iFz, bool iDivideValues,
                                         QORMathPlateCurvPinpointConstraint& oPPC,
                                         double& oSquared) const {
  oPPC = ConvertCurvPPC(_PPCArrays[i - 1].array.get(), iCV, j);
  double r[3] = {0.0, 0.0, 0.0};
  if (EvalResidual1D(iCV, iFx, iFy, iFz, &oPPC, r, iDivideValues) != 0) return kFailure;
  oSquared = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
  return kSuccess;
}

// Gives each active pinpoint the weight iW / s², s being its tolerance scaled for its derivative
// order, so that tight tolerances weigh more: iW = 1 and s = 0.01 give 10000. With iUniform the
// weight is iW itself. The ratios of ComputeToleranceStats, when present, then correct the weight
// by order.
int QORAllPinpointConstraints1D::InitWeights(double iW, QORChangementVariables* iCV,
                                             bool iUniform) {
  if (!IsLoaded()) return kSuccess;
  if (!iCV) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // Must come before the loop, which compares its weights with the _MaxWeight and _MinWeight
  // already in place. With iUniform the loop leaves both as they are and only the widening below
  // alters them.
  StartWeights(iW, iUniform);
  for (int i = 1; i <= _NbArrays; ++i) {
    Array& a = _PPCArrays[i - 1];
    for (int j = 0; j < a.count; ++j) {
      // Waiting arrays skip the extremes too: their tiny weight would otherwise pull _MinWeight
      // down for the active ones.
      if (_Levels[i] != 0) {
        a.current[j] = kInactiveWeight;
        continue;
      }
      double w = iW;
      if (!iUniform) {
        const QORMathPlateCurvPinpointConstraint ppc = ConvertCurvPPC(a.array.get(), iCV, j);
        const int k = ppc.GetOrder();
        const double s = iCV->ScaleDerivative1D(k, ppc.GetTolerance());
        w = iW / std::max(kSquaredScaleFloor, s * s);
        if (!_OrderTolRatios.empty() && k <= _MaxOrder) w *= _OrderTolRatios[k];
        _MaxWeight = std::max(_MaxWeight, w);
        _MinWeight = std::min(_MinWeight, w);
      }
      a.current[j] = w;
    }
  }
  _Status = 1;
  // The extremes become limits for UpdateWeights: initial weights from 1 to 100 may later move
  // between 0.0001 and 1000000. Doing this after the loop matters, as the loop needs the bare
  // extremes.
  _MaxWeight *= kBoundWidening;
  _MinWeight *= kBoundNarrowing;
  return kSuccess;
}

// Computes starting weights for one array that becomes active later, from _GlobalWeight and
// without the ratios by order. ioWeights must have room for each pinpoint of iArray. The floor
// applies to s here, before squaring, so weights can grow far larger than those of InitWeights for
// a vanishing tolerance.
int QORAllPinpointConstraints1D::InitArrayWeights(QORIMathPlateCurvPPCArray* iArray,
                                                  double* ioWeights, QORChangementVariables* iCV) {
  if (!iArray || !ioWeights || !iCV) return staticErrorPtrNULL(QOR_HERE, kFailure);
  int n = 0;
  iArray->GetNumberOfPinpointConstraints(n);
  for (int j = 0; j < n; ++j) {
    const QORMathPlateCurvPinpointConstraint ppc = ConvertCurvPPC(iArray, iCV, j);
    const double s =
        std::max(kToleranceFloor, iCV->ScaleDerivative1D(ppc.GetOrder(), ppc.GetTolerance()));
    const double w = _GlobalWeight / (s * s);
    // Widens the bounds only if w lies outside the initial extremes. If the highest initial weight
    // was 1, _MaxWeight is 10000; w = 5 exceeds 0.0001 * 10000 = 1, so the bound moves to 50000.
    // The next line does the same downwards.
    if (w > kBoundNarrowing * _MaxWeight) _MaxWeight = kBoundWidening * w;
    if (w < kBoundWidening * _MinWeight) _MinWeight = kBoundNarrowing * w;
    ioWeights[j] = w;
  }
  return kSuccess;
}

// Returns 1 if the array was activated, 0 if it meets its tolerances and -1 on failure. The scan
// stops at the first violated pinpoint, so ioRatio and ioMinOrder take in that one and not
// necessarily the worst of the array. The caller must pass a waiting array, since _NbActiveArrays
// is incremented without looking at the old level.
int QORAllPinpointConstraints1D::ActivateIfViolated(int i, QORChangementVariables* iCV,
                                                    const QORMathFunctionX* iFx,
                                                    const QORMathFunctionX* iFy,
                                                    const QORMathFunctionX* iFz, int iMaxOrder,
                                                    double& ioRatio, int& ioMinOrder) {
  Array& a = _PPCArrays[i - 1];
  for (int j = 0; j < a.count; ++j) {
    QORMathPlateCurvPinpointConstraint ppc;
    double squared = 0.0;
    if (Measure(i, j, iCV, iFx, iFy, iFz, true, ppc, squared) != kSuccess) return -1;
    // Orders above iMaxOrder cannot trigger the activation, but once another pinpoint does, the
    // whole array gets weights, these orders included.
    if (ppc.GetOrder() > iMaxOrder) continue;
    const double t = std::max(kToleranceFloor, ppc.GetTolerance()), e = std::sqrt(squared);
    if (e <= _ViolationFactor * t) continue;
    ioRatio = std::max(ioRatio, e / t);
    ioMinOrder = std::min(ioMinOrder, ppc.GetOrder());
    _Levels[i] = 0;
    ++_NbActiveArrays;
    return InitArrayWeights(a.array.get(), a.current.data(), iCV) == kSuccess ? 1 : -1;
  }
  return 0;
}

// One re-weighting pass over a solution. The result is -1 when the largest ratio is below 1, so
// that the tolerances examined are met, 1 when a weight was raised or an array activated, 2 when a
// violated pinpoint already has the largest weight, and kWeightsNotUpdated on failure. Orders
// above iMaxOrder keep their weights and do not enter the ratio.
int QORAllPinpointConstraints1D::UpdateWeights(const QORMathFunctionX* iFx,
                                               const QORMathFunctionX* iFy,
                                               const QORMathFunctionX* iFz,
                                               QORChangementVariables* iCV, int& oMinOrder,
                                               double& oMaxRatio, int iMaxOrder,
                                               QORPlateFELocalRelax*) {
  // The start values are crossed over so that the weights met below replace them. Arrays activated
  // during this pass are not counted in these two extremes.
  _HighestWeight = 1e-9;
  _LowestWeight = 1e9;
  if (!IsLoaded()) return kSuccess;
  oMaxRatio = 0.0;
  oMinOrder = 100;
  _ViolationFactor = kViolation;
  if (!iFx || !iFy || !iFz || !iCV) return staticErrorPtrNULL(QOR_HERE, kWeightsNotUpdated);
  _SumSqCacheValid = 0;  // the weights change: so does the constant of the least squares
  // The swap turns the weights in force into the previous ones without copying. What lands in
  // current is two passes old, which is why the loop below first restores each active weight from
  // previous before it adjusts it.
  for (Array& a : _PPCArrays) std::swap(a.current, a.previous);
  int c = 0;
  double R = 0.0;
  for (int i = 1; i <= _NbArrays; ++i) {
    const int level = _Levels[i];
    // Only levels up to _CurrentLevel may wake up. A newly activated array gets its starting
    // weights and is adjusted from the next pass on.
    if (level > 0 && level <= _CurrentLevel) {
      const int activated = ActivateIfViolated(i, iCV, iFx, iFy, iFz, iMaxOrder, R, oMinOrder);
      if (activated < 0) return staticErrorPtrNULL(QOR_HERE, kWeightsNotUpdated);
      if (activated) c = std::max(c, 1);
      continue;
    }
    if (level != 0) continue;
    Array& a = _PPCArrays[i - 1];
    for (int j = 0; j < a.count; ++j) {
      QORMathPlateCurvPinpointConstraint ppc;
      double squared = 0.0;
      if (Measure(i, j, iCV, iFx, iFy, iFz, true, ppc, squared) != kSuccess)
        return staticErrorPtrNULL(QOR_HERE, kWeightsNotUpdated);
      double& w = a.current[j];
      w = a.previous[j];
      if (ppc.GetOrder() <= iMaxOrder) {
        const double t = std::max(kToleranceFloor, ppc.GetTolerance()), e = std::sqrt(squared);
        const double q = e / t;
        R = std::max(R, q);
        if (e > _ViolationFactor * t) {
          _Status = 1;
          // Result 2 tells the caller that more weight cannot help this pinpoint. It needs a real
          // violation: with q between 0.95 and 1 the weight is just held at the bound and counts
          // as an ordinary raise.
          if (q > 1.0 && w >= _MaxWeight) {
            c = 2;
          } else {
            w = std::min(_MaxWeight, w * UpdateWeightRatio(q));
            c = std::max(c, 1);
          }
          oMinOrder = std::min(oMinOrder, ppc.GetOrder());
        } else if (e < kLowered * t && w > _MinWeight) {
          _Status = 1;
          // A lowering shows only if nothing was raised or activated before it, and a later raise
          // overrides it through the max.
          if (c == 0) c = -1;
          w = std::max(_MinWeight, w * UpdateWeightRatio(q));
        }
      }
      _HighestWeight = std::max(_HighestWeight, w);
      _LowestWeight = std::min(_LowestWeight, w);
    }
  }
  oMaxRatio = R;
  // The ratio has the last word: if the worst pinpoint stands at q = 0.97, its weight has been
  // raised and c is 1, yet the result is -1 because the tolerance is met.
  return R < 1.0 ? -1 : c;
}

// Lets UpdateWeights consider one more level; no array changes state here. False means that
// nothing is loaded or that the last level was already reached.
bool QORAllPinpointConstraints1D::ActivateNextLevel() {
  if (!IsLoaded() || _CurrentLevel >= _NbLevels) return false;
  ++_CurrentLevel;
  return true;
}

// Activates the violated arrays of exactly the current level, without touching the weights of
// those already active. The threshold is _ViolationFactor as it stands, which UpdateWeights sets.
// The worst ratio and lowest order are collected only because ActivateIfViolated asks for them.
int QORAllPinpointConstraints1D::ActivateViolatedArrays(const QORMathFunctionX* iFx,
                                                        const QORMathFunctionX* iFy,
                                                        const QORMathFunctionX* iFz,
                                                        QORChangementVariables* iCV, int iMaxOrder,
                                                        QORPlateFELocalRelax*) {
  if (!IsLoaded()) return kSuccess;
  if (!iFx || !iFy || !iFz || !iCV) return staticErrorPtrNULL(QOR_HERE, kFailure);
  double ratio = 0.0;
  int order = 100;
  for (int i = 1; i <= _NbArrays; ++i)
    if (_Levels[i] == _CurrentLevel &&
        ActivateIfViolated(i, iCV, iFx, iFy, iFz, iMaxOrder, ratio, order) < 0)
      return staticErrorPtrNULL(QOR_HERE, kFailure);
  return kSuccess;
}

// Returns the worst residual-to-tolerance ratio among waiting arrays of levels 1 and 2, or -1 on
// failure. Ratios are compared squared and the root is taken once at the end: squared maxima of 9
// and 4 give 3, while _RatioLevel1 and _RatioLevel2 keep the squares.
double QORAllPinpointConstraints1D::EvalLevelRatios(const QORMathFunctionX* iFx,
                                                    const QORMathFunctionX* iFy,
                                                    const QORMathFunctionX* iFz,
                                                    QORChangementVariables* iCV) {
  if (!IsLoaded() || _NbActiveArrays == _Levels.Size()) return 0.0;
  _RatioLevel1 = _RatioLevel2 = 0.0;
  for (int i = 1; i <= _NbArrays; ++i) {
    const int level = _Levels[i];
    if (level <= 0) continue;
    for (int j = 0; j < _PPCArrays[i - 1].count; ++j) {
      QORMathPlateCurvPinpointConstraint ppc;
      double squared = 0.0;
      if (Measure(i, j, iCV, iFx, iFy, iFz, true, ppc, squared) != kSuccess)
        return staticErrorPtrNULL(QOR_HERE, -1), -1.0;
      const double t = std::max(kToleranceFloor, ppc.GetTolerance());
      const double ratio = squared / (t * t);
      if (level == 1) _RatioLevel1 = std::max(_RatioLevel1, ratio);
      if (level == 2) _RatioLevel2 = std::max(_RatioLevel2, ratio);
    }
  }
  return std::sqrt(std::max(_RatioLevel1, _RatioLevel2));
}

void QORAllPinpointConstraints1D::DumpWeights() const {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  auto dump = [&](const char* iTitle, bool iPrevious) {
    out << iTitle << QORendl;
    // Counted across arrays, so a line of ten weights can run from one array into the next.
    int count = 0;
    for (const Array& a : _PPCArrays)
      for (const double w : iPrevious ? a.previous : a.current) {
        out << w << " ";
        if (++count % 10 == 0) out << " " << QORendl;
      }
    out << " " << QORendl;
  };
  dump(" PPC W Current: ", false);
  if (_AccumulateInMatrix) dump(" PPC W Prec: ", true);
}

// Computes the constant term of the least squares, the sum of w |f V|² over the active pinpoints,
// together with tolerance means by order. The weights must be set beforehand, since the sum uses
// the current ones.
int QORAllPinpointConstraints1D::ComputeToleranceStats(double& oSumSq, double& oMeanTol,
                                                       double& oMinTol, int& oCount,
                                                       QORChangementVariables* iCV, bool iForce) {
  // The cache holds the sum alone: on this path the mean, the minimum and the count are
  // placeholders, and _OrderTolRatios stays as it was. A caller that needs the tolerances passes
  // iForce.
  if (!iForce && _SumSqCacheValid) {
    oSumSq = _SumSqCache, oMeanTol = 0.0, oMinTol = kNoMinimum, oCount = 0;
    return kSuccess;
  }
  oSumSq = 0.0, oMeanTol = 0.0, oMinTol = kNoMinimum, oCount = 0;
  _OrderTolRatios.assign(_MaxOrder + 1, 0.0);
  if (!iCV) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (_MaxOrder >= kMaxStatisticsOrder) return staticErrorPtrNULL(QOR_HERE, kFailure);
  std::vector<double> n(_MaxOrder + 1, 0.0), S(_MaxOrder + 1, 0.0), m(_MaxOrder + 1, 1e25);
  for (int i = 1; i <= _NbArrays; ++i) {
    if (_Levels[i] != 0) continue;
    const Array& a = _PPCArrays[i - 1];
    oCount += a.count;
    for (int j = 0; j < a.count; ++j) {
      const QORMathPlateCurvPinpointConstraint ppc = ConvertCurvPPC(a.array.get(), iCV, j);
      const int k = ppc.GetOrder();
      const double t = ppc.GetTolerance();
      if (t < kSquaredScaleFloor) return staticErrorPtrNULL(QOR_HERE, kFailure);
      // Summing 1/t yields a harmonic mean, which leans towards the tight tolerances: 0.1 and 0.01
      // give 2 / (10 + 100), about 0.018, where the plain mean would be 0.055.
      n[k] += 1.0, S[k] += 1.0 / t, m[k] = std::min(m[k], t);
      double v[3] = {0.0, 0.0, 0.0};
      if (ppc.GetValue(v) != 0) return staticErrorPtrNULL(QOR_HERE, kFailure);
      const double f = iCV->DerivativeFactor1D(k);
      oSumSq += (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) * f * f * a.current[j];
    }
  }
  _SumSqCache = oSumSq;
  _SumSqCacheValid = 1;
  if (oCount < 1) return kSuccess;
  // An order without an active pinpoint has no mean (0 here) and keeps the ratio 1, so
  // that it neither picks the reference nor turns the weights into 0/0.
  auto mean = [&](int k) { return n[k] > 0.0 ? n[k] / S[k] : 0.0; };
  oMeanTol = mean(0), oMinTol = m[0];
  if (_MaxOrder < 1) {
    _OrderTolRatios[0] = 1.0;
    return kSuccess;
  }
  // The reference is the looser mean of orders 0 and 1, and the minimum reported is that of the
  // same order. With means of 0.01 and 0.04 the reference is 0.04, so order 0 gets the ratio 0.25
  // and order 1 gets 1.
  if (mean(1) > mean(0)) oMeanTol = mean(1), oMinTol = m[1];
  for (int k = 0; k <= _MaxOrder; ++k)
    _OrderTolRatios[k] = n[k] > 0.0 && oMeanTol > 0.0 ? mean(k) / oMeanTol : 1.0;
  return kSuccess;
}

// A residual below kNullResidual counts as 0; the tolerance is scaled to solver units
// unless the values are divided, and floored.
int QORAllPinpointConstraints1D::MeasureAgainstTolerance(
    int i, int j, QORChangementVariables* iCV, const QORMathFunctionX* iFx,
    const QORMathFunctionX* iFy, const QORMathFunctionX* iFz, bool iDivideValues,
    QORMathPlateCurvPinpointConstraint& oPPC, double& oSquared, double& oTolerance) const {
  if (Measure(i, j, iCV, iFx, iFy, iFz, iDivideValues, oPPC, oSquared) != kSuccess) return kFailure;
  // The comparison is made on the square, so it is residual lengths under 1e-10 that vanish.
  if (oSquared < kNullResidual) oSquared = 0.0;
  oTolerance = oPPC.GetTolerance();
  if (!iDivideValues && iCV) oTolerance = iCV->ScaleDerivative1D(oPPC.GetOrder(), oTolerance);
  oTolerance = std::max(kToleranceFloor, oTolerance);
  return kSuccess;
}

int QORAllPinpointConstraints1D::ComputeLeastSquares(double& oValue, QORChangementVariables* iCV,
                                                     const QORMathFunctionX* iFx,
                                                     const QORMathFunctionX* iFy,
                                                     const QORMathFunctionX* iFz,
                                                     bool iDivideValues) {
  oValue = 0.0;
  if (!IsLoaded()) return kSuccess;
  for (int i = 1; i <= _NbArrays; ++i) {
    if (_Levels[i] != 0) continue;
    const Array& a = _PPCArrays[i - 1];
    for (int j = 0; j < a.count; ++j) {
      QORMathPlateCurvPinpointConstraint ppc;
      double e = 0.0, s = 0.0;
      if (MeasureAgainstTolerance(i, j, iCV, iFx, iFy, iFz, iDivideValues, ppc, e, s) != kSuccess)
        return staticErrorPtrNULL(QOR_HERE, kFailure);
      // The weight already holds 1/s²: the division is kept as the solver expects it.
      oValue += a.current[j] * e / (s * s);
    }
  }
  return kSuccess;
}

// Returns the sum of the squared ratios q² and, in oMaxRatio, the largest q; iSquaredRatio makes q
// itself the squared ratio. For a squared residual of 4 and s = 1, q is 2 and adds 4, or with
// iSquaredRatio q is 4 and adds 16. Failure gives -1, which no sum can be.
double QORAllPinpointConstraints1D::AddErrorsToCutting(
    QORChangementVariables* iCV, const QORMathFunctionX* iFx, const QORMathFunctionX* iFy,
    const QORMathFunctionX* iFz, QORPlateFECutting* ioCutting, double* oMaxRatio,
    bool iDivideValues, bool iSquaredRatio) {
  if (!IsLoaded()) return 0.0;
  double sum = 0.0, largest = 0.0;
  for (int i = 1; i <= _NbArrays; ++i) {
    if (_Levels[i] != 0) continue;
    const Array& a = _PPCArrays[i - 1];
    for (int j = 0; j < a.count; ++j) {
      QORMathPlateCurvPinpointConstraint ppc;
      double e = 0.0, s = 0.0;
      if (MeasureAgainstTolerance(i, j, iCV, iFx, iFy, iFz, iDivideValues, ppc, e, s) != kSuccess)
        return staticErrorPtrNULL(QOR_HERE, -1), -1.0;
      const double q = iSquaredRatio ? e / (s * s) : std::sqrt(e) / s;
      const double v = iSquaredRatio ? q * q : e / (s * s);
      sum += v;
      largest = std::max(largest, q);
      if (ioCutting) {
        // The cutting is addressed by the parameter the array itself gives, not by the converted
        // one, so the constraint is fetched again unconverted.
        const QORMathPlateCurvPinpointConstraint* user = nullptr;
        a.array->GetPinpointConstraint(j, user);
        if (!user) return staticErrorPtrNULL(QOR_HERE, -1), -1.0;
        ioCutting->AddWeight(user->GetParameter(), v);
      }
    }
  }
  if (oMaxRatio) *oMaxRatio = largest;
  return sum;
}

// Spreads the weighted squared residuals over the arcs of iKnots and returns their total.
// oMaxRatio is measured only when ioCutting is given and otherwise stays 0; without ioArcErrors
// the total is 0.
double QORAllPinpointConstraints1D::EvalErrorPerArc(
    QORChangementVariables* iCV, const QORMathFunctionX* iFx, const QORMathFunctionX* iFy,
    const QORMathFunctionX* iFz, const QORKnotVector* iKnots, double* ioArcErrors,
    QORPlateFECutting* ioCutting, double* oMaxRatio) {
  if (oMaxRatio) *oMaxRatio = 0.0;
  if (!IsLoaded()) return 0.0;
  if (!iFx || !iFy || !iFz || !iCV || !iKnots || iKnots->GetNumberOfKnots() < 2)
    return staticErrorPtrNULL(QOR_HERE, -1), -1.0;
  double largest = 0.0;
  int arc = 1;
  for (int i = 1; i <= _NbArrays; ++i) {
    if (_Levels[i] != 0) continue;
    const Array& a = _PPCArrays[i - 1];
    for (int j = 0; j < a.count; ++j) {
      const QORMathPlateCurvPinpointConstraint* user = nullptr;
      a.array->GetPinpointConstraint(j, user);
      QORMathPlateCurvPinpointConstraint ppc;
      double e = 0.0;
      if (!user || Measure(i, j, iCV, iFx, iFy, iFz, false, ppc, e) != kSuccess)
        return staticErrorPtrNULL(QOR_HERE, -1), -1.0;
      const double u = user->GetParameter();
      if (ioArcErrors)
        QORFEAddToArcs(*iKnots, u, kOnKnot, e * a.current[j], 0.0, arc, ioArcErrors, nullptr);
      if (ioCutting) {
        // The residual was measured undivided, so the tolerance takes the same derivative factor
        // before the two are compared.
        const double ft = iCV->DerivativeFactor1D(ppc.GetOrder()) * ppc.GetTolerance();
        if (ft < kSquaredScaleFloor) return staticErrorPtrNULL(QOR_HERE, -1), -1.0;
        const double g = e / (ft * ft);
        largest = std::max(largest, g);
        ioCutting->AddWeight(u, g);
      }
    }
  }
  if (oMaxRatio) *oMaxRatio = std::sqrt(largest);
  // The total is read back from the caller's array, which must therefore be initialised for each
  // arc, even those that hold no pinpoint.
  double sum = 0.0;
  if (ioArcErrors)
    for (int k = 0; k < iKnots->GetNumberOfArcs(); ++k) sum += ioArcErrors[k];
  return sum;
}

// Sizes the work tables for one row per derivative order and one column per nonzero basis
// function. The row pointers are taken after the rows are allocated and point into them, so _TabU
// must not be resized without renewing _TabURows.
int QORAllPinpointConstraints1D::ComputeBasisTables(QORSingleVarBB* iBasis) {
  if (!iBasis) return staticErrorPtrNULL(QOR_HERE, kFailure);
  _TabU.assign(_MaxOrder + 1, std::vector<double>(iBasis->GetDegree() + 1, 0.0));
  _TabURows.resize(_MaxOrder + 1);
  for (int d = 0; d <= _MaxOrder; ++d) _TabURows[d] = _TabU[d].data();
  _IsChange.assign(_MaxArraySize, 0);
  _Psi.entries.reserve(iBasis->GetDegree() + 1);
  return kSuccess;
}

// The tables are sized by the order, the degree and the largest array: any growth asks
// for new ones.
bool QORAllPinpointConstraints1D::HasBasisTables(QORSingleVarBB* iBasis) const noexcept {
  // The number of rows is tested first: it makes sure that _TabU[0] exists before its size is
  // read. Larger tables than needed are reused.
  return _TabU.size() >= static_cast<size_t>(_MaxOrder) + 1 &&
         _TabU[0].size() >= static_cast<size_t>(iBasis->GetDegree() + 1) &&
         _IsChange.size() >= static_cast<size_t>(_MaxArraySize);
}

// Chooses the assembly from the matrix type: 0 tensor-product sparse, 1 linear-constraint sparse,
// 2 band. The casts behind it are unchecked, so GetMatrixType must agree with the actual class.
int QORAllPinpointConstraints1D::FillMatrix(QORFEMatrix* ioMatrix, double* ioSecondMember,
                                            QORSingleVarBB* iBasis, QORChangementVariables* iCV,
                                            int iFromLast) {
  if (!IsLoaded()) return kSuccess;
  if (!ioMatrix) return staticErrorPtrNULL(QOR_HERE, kFailure);
  switch (ioMatrix->GetMatrixType()) {
    case 0:
      return FillSparsePPMatrix(ioMatrix, ioSecondMember, iBasis, iCV, iFromLast);
    case 1:
      return FillSparseLSCMatrix(ioMatrix, ioSecondMember, iBasis, iCV, iFromLast);
    case 2:
      return FillBandMatrix(static_cast<QORFEBandSymMatrix*>(ioMatrix)->GetBandSymMatrix(),
                            ioSecondMember, iBasis, iCV, iFromLast);
    default: {
      static const char* const path = QORReportPath(__FILE__);
      QORHYXOutput::GetOut() << " ** Type de Matrix inconnu ds " << path << " line : " << __LINE__
                             << QORendl;
      return kFailure;
    }
  }
}

int QORAllPinpointConstraints1D::FillBandMatrix(QORMathNxNBandSymMatrix* ioMatrix,
                                                double* ioSecondMember, QORSingleVarBB* iBasis,
                                                QORChangementVariables* iCV, int iFromLast) {
  if (!IsLoaded()) return kSuccess;
  if (!ioMatrix || !ioSecondMember || !iBasis || !iCV)
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  // The layout is set before the sink is built, because the sink takes _BandOfMatrix and
  // _BandIndexOffset in its constructor.
  SetBandLayout(ioMatrix->GetBandOfMatrix());
  const int n = iBasis->GetNumberOfVertices();
  const QORFEBandSink sink(ioMatrix->GetBandSymCoef(), _BandOfMatrix, _BandIndexOffset, n);
  // Waiting arrays are assembled too, with whatever weight they hold; after InitWeights that is
  // kInactiveWeight, which has practically no effect.
  return Assemble(sink, QORFERhs(ioSecondMember, n, n, false), false, iFromLast, iBasis, iCV);
}

// The sparse storages: the tensor-product one takes the active arrays only; the
// linear-constraint one interleaves its second member when it couples x, y and z.
template <class Matrix, class Sink>
int QORAllPinpointConstraints1D::FillSparse(QORFEMatrix* ioMatrix, double* ioSecondMember,
                                            QORSingleVarBB* iBasis, QORChangementVariables* iCV,
                                            int iFromLast, bool iActiveOnly) {
  if (!IsLoaded()) return kSuccess;
  if (!ioMatrix || !ioSecondMember || !iBasis || !iCV || !ioMatrix->GetCoefficients())
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  auto& matrix = static_cast<Matrix&>(*ioMatrix);
  const int n = iBasis->GetNumberOfVertices();
  return Assemble(Sink(matrix), QORFERhs(ioSecondMember, n, n, matrix.IsCoupledXYZ()), iActiveOnly,
                  iFromLast, iBasis, iCV);
}

int QORAllPinpointConstraints1D::FillSparseLSCMatrix(QORFEMatrix* ioMatrix, double* ioSecondMember,
                                                     QORSingleVarBB* iBasis,
                                                     QORChangementVariables* iCV, int iFromLast) {
  return FillSparse<QORFESparseLSCMatrix, QORFELSCSink>(ioMatrix, ioSecondMember, iBasis, iCV,
                                                        iFromLast, false);
}

int QORAllPinpointConstraints1D::FillSparsePPMatrix(QORFEMatrix* ioMatrix, double* ioSecondMember,
                                                    QORSingleVarBB* iBasis,
                                                    QORChangementVariables* iCV, int iFromLast) {
  return FillSparse<QORFESparsePPMatrix, QORFEPPSink>(ioMatrix, ioSecondMember, iBasis, iCV,
                                                      iFromLast, true);
}

// For each run of pinpoints within kSameParameter of the run's first, the basis is
// evaluated once; each pinpoint whose term is due adds c ψψᵀ and c f ψ V, ψ the
// derivative of its order of the basis (solver parameter), c its weight or its change.
template <class Sink>
int QORAllPinpointConstraints1D::Assemble(const Sink& iSink, const QORFERhs& iRhs, bool iActiveOnly,
                                          int iFromLast, QORSingleVarBB* iBasis,
                                          QORChangementVariables* iCV) {
  if (!HasBasisTables(iBasis) && ComputeBasisTables(iBasis) != kSuccess) return kFailure;
  const int count = iBasis->GetDegree() + 1;
  const double one = 1.0;
  for (int step = 0; step < _NbArrays; ++step) {
    // The order of the arrays is all that iFromLast changes: three arrays are taken as 3, 2, 1
    // instead of 1, 2, 3.
    const int i = iFromLast ? _NbArrays - step : step + 1;
    if (iActiveOnly && _Levels[i] != 0) continue;
    const Array& a = _PPCArrays[i - 1];
    int j = 0;
    while (j < a.count) {
      const QORMathPlateCurvPinpointConstraint first = ConvertCurvPPC(a.array.get(), iCV, j);
      int end = j, m = 0;
      bool any = false;
      for (; end < a.count; ++end) {
        const QORMathPlateCurvPinpointConstraint ppc = ConvertCurvPPC(a.array.get(), iCV, end);
        // Distances are taken from the first pinpoint of the run, not from the neighbour, so a
        // chain of tiny steps cannot drift away from the parameter where the basis is evaluated.
        // The test on end > j keeps at least one pinpoint in the run, so the outer loop always
        // advances.
        if (end > j && std::fabs(ppc.GetParameter() - first.GetParameter()) >= kSameParameter)
          break;
        const double delta = a.current[end] - a.previous[end];
        _IsChange[end] = !_AccumulateInMatrix || delta * delta > kSquaredWeightChange;
        any = any || _IsChange[end];
        // The highest order of the run decides how many derivatives are evaluated, so that each
        // pinpoint finds its row in _TabURows.
        m = std::max(m, ppc.GetOrder());
      }
      if (any) {
        int firstVertex = 0;
        iBasis->EvalBasis(m, first.GetParameter(), firstVertex, _TabURows.data());
        for (int k = j; k < end; ++k) {
          if (!_IsChange[k]) continue;
          const QORMathPlateCurvPinpointConstraint ppc = ConvertCurvPPC(a.array.get(), iCV, k);
          const int order = ppc.GetOrder();
          const double f = iCV->DerivativeFactor1D(order);
          // When accumulating, the matrix already holds the term for the previous weight: going
          // from 2 to 5 adds 3, and a lowered weight adds a negative term. This holds only if the
          // caller keeps the matrix and second member between fills.
          const double c = _AccumulateInMatrix ? a.current[k] - a.previous[k] : a.current[k];
          double v[3] = {0.0, 0.0, 0.0};
          if (ppc.GetValue(v) != 0) return staticErrorPtrNULL(QOR_HERE, kFailure);
          // EvalBasis numbers vertices from 1 and the entries of _Psi from 0. The second direction
          // is reduced to a single factor of 1, which makes the tensor product a plain curve
          // basis.
          _Psi.SetTensorProduct(firstVertex - 1, count, _TabURows[order], 0, 1, &one);
          QORFEAddOuterProduct(iSink, _Psi, c);
          // Only the imposed value needs f, which brings it to the solver parameter; the basis
          // derivatives in _Psi are already expressed there.
          iRhs.Add(_Psi, c * f, v);
        }
      }
      j = end;
    }
  }
  // Reached only after a complete assembly. A failure above returns earlier, leaving _Status as it
  // was and the terms already added in the matrix.
  _Status = 0;
  return kSuccess;
}
