/*
 * Measures how well the current surface meets the active pinpoints, those of level 0 arrays, and
 * how strict their tolerances are. Measure supplies each pinpoint's squared residual, which is
 * then weighted or divided by the tolerance and summed, spread over knot arcs or put into the
 * cuttings. The least-squares sum and the tolerance statistics both write _SumSqCache, which an
 * unforced statistics call returns once a full pass has marked it valid.
 */
#include <algorithm>
#include <cmath>

#include "PlateFE/src/containers/QORAllPinpointConstraints.h"
#include "PlateFE/src/containers/QORFEArcSplit.h"
#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORPlateFECutting.h"
#include "PlateFE/src/numerics/QORPlateFELocalRelax.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORTolerance.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORSourcePath.h"
#include "system/QORStatus.h"

namespace {

// A tolerance used as a divisor is never below this.
constexpr double kToleranceFloor = 1e-25;
// A parameter nearer than this (times the parameter scale) to a knot lies on it.
constexpr double kOnKnot = 1e-8;
// The minimum tolerance reported before any active pinpoint is met.
constexpr double kNoMinimum = 1.234e101;

// Keeps divisions finite for a zero tolerance; even the square of the floor, 1e-50, is well within
// the range of a double.
double Floored(double iTolerance) {
  return std::max(kToleranceFloor, iTolerance);
}

}  // namespace

// Besides the residual sum, refreshes the cached sum of squared targets without touching its
// validity flag, so a later unforced ComputeToleranceStats returns the sum made with these weights
// if the flag was already set.
int QORAllPinpointConstraints::ComputeLeastSquares(double& oValue, QORChangementVariables* iCV,
                                                   const QORMathFunctionXY* iFx,
                                                   const QORMathFunctionXY* iFy,
                                                   const QORMathFunctionXY* iFz, bool) {
  oValue = 0.0;
  if (!IsLoaded()) return kFailure;
  if (_CurrentWeights.empty() || !iCV) return staticErrorPtrNULL(QOR_HERE, kFailure);
  _SumSqCache = 0.0;
  for (int i = 1; i <= _NbArrays; ++i) {
    if (_Levels[i] != 0) continue;
    const double* w = _CurrentWeights.data() + WeightOffset(i);
    for (int j = 0; j < _PPCArrays[i - 1].count; ++j) {
      const Residual r = Measure(i, j, iCV, iFx, iFy, iFz, 0);
      const double f = iCV->DerivativeFactor(r.ppc.GetOrderU(), r.ppc.GetOrderV());
      oValue += r.squared * w[j];
      _SumSqCache += r.ppc.GetTarget().SquareNorm() * f * w[j] * f;
    }
  }
  return kSuccess;
}

// The cuttings work in user parameters, so the pinpoint is read straight from its array and not in
// converted form. Either cutting may be null.
bool QORAllPinpointConstraints::AddToCuttingsAt(const Array& iArray, int j, double iValue,
                                                QORPlateFECutting* ioCutU,
                                                QORPlateFECutting* ioCutV) {
  const QORMathPlatePinpointConstraint* user = nullptr;
  iArray.array->GetPinpointConstraint(j, user);
  if (!user) return false;
  if (ioCutU) ioCutU->AddWeight(user->GetUV().GetX(), iValue);
  if (ioCutV) ioCutV->AddWeight(user->GetUV().GetY(), iValue);
  return true;
}

double QORAllPinpointConstraints::AddErrorsToCuttings(
    QORChangementVariables* iCV, const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy,
    const QORMathFunctionXY* iFz, QORPlateFECutting* ioCutU, QORPlateFECutting* ioCutV,
    double& oMaxRatio, bool iSquaredRatio, QORPlateFELocalRelax* iRelax, short iDivideValues) {
  oMaxRatio = 0.0;
  if (!IsLoaded()) return 0.0;
  double sum = 0.0;
  for (int i = 1; i <= _NbArrays; ++i) {
    if (_Levels[i] != 0) continue;
    const Array& a = _PPCArrays[i - 1];
    for (int j = 0; j < a.count; ++j) {
      const Residual r = Measure(i, j, iCV, iFx, iFy, iFz, iDivideValues);
      double t = a.tolerances[j];
      // Brings the tolerance into the units of the residual before the two are compared.
      if (_CodeLevel > 3 && iDivideValues == 0 && iCV)
        t = iCV->ScaleDerivative(r.ppc.GetOrderU(), r.ppc.GetOrderV(), t);
      t = Floored(t);
      if (iRelax && r.squared > t * t) RegisterUV(iRelax, r.ppc);
      double ratio = 0.0, value = 0.0;
      // For a residual of 0.02 and a tolerance of 0.01, the squared form gives ratio 4 and value
      // 16, the plain one ratio 2 and value 4. oMaxRatio therefore has a different meaning in each
      // mode. The two plain formulas for the value differ only in rounding.
      if (iSquaredRatio) {
        ratio = r.squared / (t * t);
        value = ratio * ratio;
      } else {
        ratio = std::sqrt(r.squared) / t;
        value = _CodeLevel >= 2 ? r.squared / (t * t) : ratio * ratio;
      }
      oMaxRatio = std::max(oMaxRatio, ratio);
      sum += value;
      if (!AddToCuttingsAt(a, j, value, ioCutU, ioCutV)) staticWarningPtrNULL(QOR_HERE);
    }
  }
  return sum;
}

// Missing input gives −1, an unloaded container 0. The arc arrays are not cleared here, so the
// caller must zero them first: whatever they held enters the returned sum.
double QORAllPinpointConstraints::EvalErrorPerArc(
    QORChangementVariables* iCV, const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy,
    const QORMathFunctionXY* iFz, const QORKnotVector* iKnotsU, const QORKnotVector* iKnotsV,
    double* ioErrU, double* ioErrV, double* ioMaxU, double* ioMaxV, QORPlateFECutting* ioCutU,
    QORPlateFECutting* ioCutV, double& oMaxRatio) {
  oMaxRatio = 0.0;
  if (!IsLoaded()) return 0.0;
  if (!iCV || !iFx || !iFy || !iFz) return PrintCode(-1, "Pb Ptr NULL !");
  if (_CurrentWeights.empty()) return staticErrorPtrNULL(QOR_HERE, -1);
  // A knot vector needs two knot values to hold an arc.
  if (!iKnotsU || !iKnotsV || iKnotsU->GetNumberOfKnots() < 2 || iKnotsV->GetNumberOfKnots() < 2)
    return PrintCode(-1, "Pb Ptr NULL !");
  const double h = kOnKnot * _ParamScale;
  int arcU = 1, arcV = 1;
  for (int i = 1; i <= _NbArrays; ++i) {
    if (_Levels[i] != 0) continue;
    const Array& a = _PPCArrays[i - 1];
    const double* w = _CurrentWeights.data() + WeightOffset(i);
    for (int j = 0; j < a.count; ++j) {
      const QORMathPlatePinpointConstraint* user = nullptr;
      a.array->GetPinpointConstraint(j, user);
      if (!user) return staticErrorPtrNULL(QOR_HERE, -1);
      const Residual r = Measure(i, j, iCV, iFx, iFy, iFz, 0);
      const double f = iCV->DerivativeFactor(r.ppc.GetOrderU(), r.ppc.GetOrderV());
      const double t = Floored(a.tolerances[j]);
      // The tolerance is scaled by f to match the residual: 0.06 with f = 3 and t = 0.01 gives q =
      // 2.
      const double q = std::sqrt(r.squared) / (f * t);
      // The same factor as in Assemble, so the arc errors carry the weighting of the solved
      // system.
      const double s = _ScaledTolerances ? 1.0 : 1.0 / (f * f);
      const double term = r.squared * w[j] * s;
      oMaxRatio = std::max(oMaxRatio, q);
      const QORMathPoint2D uv = user->GetUV();
      if (ioErrU) QORFEAddToArcs(*iKnotsU, uv.GetX(), h, term, q, arcU, ioErrU, ioMaxU);
      if (ioErrV) QORFEAddToArcs(*iKnotsV, uv.GetY(), h, term, q, arcV, ioErrV, ioMaxV);
      if (ioCutU || ioCutV) {
        const double value = _CodeLevel >= 2 ? r.squared / (f * f * t * t) : q * q;
        if (ioCutU) ioCutU->AddWeight(uv.GetX(), value);
        if (ioCutV) ioCutV->AddWeight(uv.GetY(), value);
      }
    }
  }
  auto total = [](const QORKnotVector& iKnots, const double* iErr) {
    double sum = 0.0;
    for (int k = 0; k < iKnots.GetNumberOfKnots() - 1; ++k) sum += iErr[k];
    return sum;
  };
  // Each term goes to both directions, so one direction already holds the whole sum; adding both
  // would count it twice.
  if (ioErrV) return total(*iKnotsV, ioErrV);
  if (ioErrU) return total(*iKnotsU, ioErrU);
  return 0.0;
}

// An unforced call with a valid cache fills only the squared sum and the number above tolerance.
// The count and mean stay 0 and the minimum is a placeholder, so a caller that needs them must
// force the pass.
int QORAllPinpointConstraints::ComputeToleranceStats(double& oSumSq, double& oTolerance,
                                                     double& oTolMin, int& oCount,
                                                     QORChangementVariables* iCV, int& oNbAbove,
                                                     bool iForce) {
  oSumSq = 0.0;
  oTolerance = 0.0;
  oTolMin = 1.234e11;
  oCount = 0;
  oNbAbove = 0;
  if (!IsLoaded()) return kSuccess;
  if (!iForce && _SumSqCacheValid) {
    oSumSq = _SumSqCache;
    oTolMin = kNoMinimum;
    oNbAbove = _NbAboveTolerance;
    return kSuccess;
  }
  oTolMin = kNoMinimum;
  _NbAboveTolerance = 0;
  if (_CurrentWeights.empty()) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (!iCV) ThrowError("Pb Ptr NULL !");
  const double epsilon = QORGetDefaultTolerance()->GetEpsilon();
  for (int i = 1; i <= _NbArrays; ++i) {
    if (_Levels[i] != 0) continue;
    const Array& a = _PPCArrays[i - 1];
    const double* w = _CurrentWeights.data() + WeightOffset(i);
    oCount += a.count;
    for (int j = 0; j < a.count; ++j) {
      QORMathPlatePinpointConstraint ppc;
      GetPPC(a.array.get(), iCV, j, ppc);
      double t = a.tolerances[j];
      // Level 0 accumulates for an arithmetic mean, the other levels for a harmonic one, which
      // leans towards the strict tolerances: 0.01 and 0.04 give 0.025 in the first case and 2 /
      // (100 + 25) = 0.016 in the second.
      if (_CodeLevel == 0) {
        oTolerance += t;
        t = Floored(t);
      } else {
        if (_ScaledTolerances) t = iCV->ScaleDerivative(ppc.GetOrderU(), ppc.GetOrderV(), t);
        t = std::max(t, epsilon);
        oTolerance += 1.0 / t;
      }
      oTolMin = std::min(oTolMin, t);
      const double g =
          _ScaledTolerances ? iCV->DerivativeFactor(ppc.GetOrderU(), ppc.GetOrderV()) : 1.0;
      const double target2 = ppc.GetTarget().SquareNorm();
      double term = target2 * g * g * w[j];
      // Level 2 rounds each term to single precision, while the sum itself stays in double.
      if (_CodeLevel == 2) term = static_cast<float>(term);
      oSumSq += term;
      // Compares the target, not the residual: a target of length 0.03 with tolerance 0.01 gives 9
      // and is counted.
      if (target2 / (t * t) > 1.0) ++_NbAboveTolerance;
    }
  }
  _SumSqCache = oSumSq;
  _SumSqCacheValid = 1;
  // With no active pinpoint both forms give 0, the second because epsilon keeps the divisor above
  // zero.
  if (_CodeLevel == 0)
    oTolerance = oCount > 0 ? oTolerance / oCount : 0.0;
  else
    oTolerance = oCount / std::max(oTolerance, epsilon);
  oNbAbove = _NbAboveTolerance;
  return kSuccess;
}
