/*
 * Holds constraints that combine the residual vectors of several pinpoints through a coefficient
 * matrix, and steers the weight of each one. Arrays are added first, then InitWeights sets the
 * weights and their bounds, and UpdateWeights moves them after each solve. For a measurement,
 * Fetch fills _Term, ReadCoefficients fills _Kappa and RowErrors combines both into squared row
 * errors, in that order. These buffers are shared by the methods and hold one constraint at a
 * time. Changing the weights also drops the cached tolerance statistics.
 */
#include "PlateFE/src/containers/QORAllLinearXYZConstraints.h"

#include <algorithm>
#include <cmath>

#include "PlateFE/src/containers/QORFEAllConstraints1D.h"
#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORPlateFELocalRelax.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORTolerance.h"
#include "system/QORHYXOutput.h"
#include "system/QORSourcePath.h"
#include "system/QORStatus.h"

namespace {

// UpdateWeights: nothing could be computed.
constexpr int kWeightsNotUpdated = 100;
// SetRatio refuses ratios above this and raises those below the floor.
constexpr double kMaxRatio = 0.9;
constexpr double kMinRatio = 0.1;
// The bounds of the weights lie this far beyond the initial extremes (twice from the
// normalising code level on).
constexpr double kBoundWidening = 10000.0;
constexpr double kBoundNarrowing = 0.0001;
// The minimum tolerance reported before any statistics are computed.
constexpr double kNoStatistics = 1.234e11;

// Serves below as the lower limit for tolerances and factors that are about to divide something.
double Epsilon() {
  return QORGetDefaultTolerance()->GetEpsilon();
}

}  // namespace

QORAllLinearXYZConstraints::QORAllLinearXYZConstraints(int iCodeLevel)
    : QORFELinearConstraints(iCodeLevel, nullptr, " Type de Matrix inconnu ") {}

QORAllLinearXYZConstraints::~QORAllLinearXYZConstraints() = default;

// Every check is made before anything is kept: a refused array leaves no trace but the
// status.
int QORAllLinearXYZConstraints::AddLXYZArray(QORIMathPlateLXYZCArray* iArray,
                                             const double* iTolerances) {
  if (!iArray || !iTolerances) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // Set ahead of the checks on the array's content, so even a refused array changes the status.
  // Null arguments return before this.
  _Status = 1;
  int n = 0;
  iArray->GetNumberOfConstraints(n);
  if (n < 1) return staticErrorPtrNULL(QOR_HERE, kFailure);
  Loaded added;
  added.tolerances.assign(iTolerances, iTolerances + n);
  added.valueStamps.resize(n);
  added.structureStamps.resize(n);
  added.count = n;
  // The offset is the place of this array's first weight. Arrays of 3 and 2 constraints get
  // offsets 0 and 3, so constraint 1 of the second array uses weight 4.
  added.offset = _NbLXYZ;
  iArray->GetStamp(added.stamp);
  // The maxima are gathered in local copies and stored only once the whole array has passed.
  int orderU = _MaxOrderU, orderV = _MaxOrderV, maxM = _MaxPPCPerLSC, maxR = _MaxRowsPerLXYZ;
  int rows = 0;
  bool samePoint = _SamePoint;
  const double squaredEpsilon = QORGetDefaultTolerance()->GetSquareEpsilon();
  for (int k = 0; k < n; ++k) {
    QORIMathPlatePPCArray* ppcs = nullptr;
    const QORMathMxNMatrix* lambda = nullptr;
    iArray->GetPPCArray(k, ppcs);
    iArray->GetCoefficientMatrix(k, lambda);
    if (!ppcs || !lambda) return staticErrorPtrNULL(QOR_HERE, kFailure);
    int m = 0;
    ppcs->GetNumberOfPinpointConstraints(m);
    if (lambda->GetNumberOfColumns() != m) return staticErrorPtrNULL(QOR_HERE, kFailure);
    ppcs->GetValueStamp(added.valueStamps[k]);
    ppcs->GetStructureStamp(added.structureStamps[k]);
    if (m < 1) return staticErrorPtrNULL(QOR_HERE, kFailure);
    const QORMathPlatePinpointConstraint* first = nullptr;
    ppcs->GetPinpointConstraint(0, first);
    if (!first) return staticErrorPtrNULL(QOR_HERE, kFailure);
    for (int a = 0; a < m; ++a) {
      const QORMathPlatePinpointConstraint* ppc = nullptr;
      ppcs->GetPinpointConstraint(a, ppc);
      if (!ppc) return staticErrorPtrNULL(QOR_HERE, kFailure);
      orderU = std::max(orderU, ppc->GetOrderU());
      orderV = std::max(orderV, ppc->GetOrderV());
      // The flag holds only while the pinpoints of each constraint coincide with that constraint's
      // first one. Once false, it stays false for later arrays as well.
      if (samePoint && ppc->GetUV().SquareDistanceTo(first->GetUV()) > squaredEpsilon)
        samePoint = false;
    }
    rows += lambda->GetNumberOfRows();
    maxM = std::max(maxM, m);
    maxR = std::max(maxR, lambda->GetNumberOfRows());
  }
  added.array = QORHolder<QORIMathPlateLXYZCArray>::Share(iArray);
  _LXYZArrays.push_back(std::move(added));
  _MaxOrderU = orderU, _MaxOrderV = orderV, _MaxPPCPerLSC = maxM, _MaxRowsPerLXYZ = maxR;
  _SamePoint = samePoint;
  _NbRows += rows;
  _NbLXYZ += n;
  // Weights already allocated keep their values; the new constraints start at 0.
  if (!_CurrentWeights.empty()) {
    _CurrentWeights.resize(_NbLXYZ, 0.0);
    _PreventWeights.resize(_NbLXYZ, 0.0);
  }
  return kSuccess;
}

// A missing pinpoint array takes precedence over the status found by the scan.
int QORAllLinearXYZConstraints::GetUpdateStatus() {
  bool missing = false;
  const int s = QORFEScanStamps<QORIMathPlateLXYZCArray, QORIMathPlatePPCArray>(_LXYZArrays,
                                                                                _Status, missing);
  if (missing) return staticErrorPtrNULL(QOR_HERE, kFailure);
  return s;
}

// A refused ratio leaves _Ratio unchanged: 0.95 fails, 0.5 is kept and 0.05 becomes 0.1.
// UpdateWeights lowers the weight of a constraint only when its error ratio is below this value.
int QORAllLinearXYZConstraints::SetRatio(const double& iRatio) {
  if (iRatio > kMaxRatio) return kFailure;
  _Ratio = std::max(kMinRatio, iRatio);
  return kSuccess;
}

// Loads constraint k into ioTerm: the coefficients row by row, the pinpoints both converted and as
// stored, and one derivative factor per pinpoint. The coefficient and stored pointers refer to the
// array's own data, so they last no longer than that data does.
int QORAllLinearXYZConstraints::Fetch(QORIMathPlateLXYZCArray* iArray, int k,
                                      QORChangementVariables* iCV, Term& ioTerm) {
  QORIMathPlatePPCArray* ppcs = nullptr;
  const QORMathMxNMatrix* lambda = nullptr;
  iArray->GetPPCArray(k, ppcs);
  iArray->GetCoefficientMatrix(k, lambda);
  if (!ppcs || !lambda) return staticErrorPtrNULL(QOR_HERE, kFailure);
  ioTerm.lambda = lambda->GetValues();
  if (!ioTerm.lambda) return staticErrorPtrNULL(QOR_HERE, kFailure);
  ioTerm.rows = lambda->GetNumberOfRows();
  ppcs->GetNumberOfPinpointConstraints(ioTerm.m);
  // The pinpoint count must still fit the maximum recorded at loading and match the matrix
  // columns, since every coefficient is read at r * m + a.
  if (ioTerm.m > _MaxPPCPerLSC || ioTerm.m != lambda->GetNumberOfColumns())
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  ioTerm.ppcs.resize(ioTerm.m);
  ioTerm.stored.resize(ioTerm.m);
  ioTerm.factors.resize(ioTerm.m);
  for (int a = 0; a < ioTerm.m; ++a) {
    ppcs->GetPinpointConstraint(a, ioTerm.stored[a]);
    if (!ioTerm.stored[a]) return staticErrorPtrNULL(QOR_HERE, kFailure);
    GetPPC(ppcs, iCV, a, ioTerm.ppcs[a]);
    ioTerm.factors[a] =
        iCV->DerivativeFactor(ioTerm.ppcs[a].GetOrderU(), ioTerm.ppcs[a].GetOrderV());
  }
  return kSuccess;
}

// Divides each coefficient by its pinpoint's factor, then by S, the sum of the inverse factors.
// Factors 2 and 4 give S = 0.75, so a row (1, 1) becomes (0.667, 0.333). The result is left in
// _ScaledCoeffs.
int QORAllLinearXYZConstraints::NormalizeCoefficients(QORIMathPlateLXYZCArray* iArray, int k,
                                                      QORChangementVariables* iCV) {
  if (!iArray || !iCV) return staticErrorPtrNULL(QOR_HERE, kFailure);
  Term& t = _Term;
  // This refills _Term, which callers may already be using; it is harmless to them only because
  // they ask for the same constraint.
  if (Fetch(iArray, k, iCV, t) != kSuccess) return kFailure;
  const double epsilon = Epsilon();
  _ScaledCoeffs.resize(static_cast<size_t>(t.rows) * t.m);
  double S = 0.0;
  for (int a = 0; a < t.m; ++a) {
    const double d = std::max(t.factors[a], epsilon);
    for (int r = 0; r < t.rows; ++r) _ScaledCoeffs[r * t.m + a] = t.lambda[r * t.m + a] / d;
    S += 1.0 / d;
  }
  // A sum too small to invert is used as the scale itself, which keeps the coefficients finite.
  const double scale = S > QORGetDefaultTolerance()->GetSquareEpsilon() ? 1.0 / S : S;
  for (double& c : _ScaledCoeffs) c *= scale;
  return kSuccess;
}

// Divides the tolerance by the same sum of inverse factors that normalises the coefficients, so
// that error and tolerance stay comparable: 0.03 with factors 2 and 4 becomes 0.04. Without
// normalisation the tolerance is left alone and the call succeeds.
int QORAllLinearXYZConstraints::ScaleTolerance(QORIMathPlateLXYZCArray* iArray, int k,
                                               QORChangementVariables* iCV, double& ioTolerance) {
  if (!IsNormalised()) return kSuccess;
  if (!iArray || !iCV) return staticErrorPtrNULL(QOR_HERE, kFailure);
  QORIMathPlatePPCArray* ppcs = nullptr;
  const QORMathMxNMatrix* lambda = nullptr;
  iArray->GetPPCArray(k, ppcs);
  iArray->GetCoefficientMatrix(k, lambda);
  if (!ppcs || !lambda || !lambda->GetValues()) return staticErrorPtrNULL(QOR_HERE, kFailure);
  double S = 0.0;
  for (int a = 0; a < lambda->GetNumberOfColumns(); ++a) {
    QORMathPlatePinpointConstraint ppc;
    GetPPC(ppcs, iCV, a, ppc);
    S += 1.0 / iCV->DerivativeFactor(ppc.GetOrderU(), ppc.GetOrderV());
  }
  ioTolerance /= S;
  return kSuccess;
}

// Copies the coefficients of the fetched constraint into _Kappa in the requested form, leaving the
// array's own matrix unchanged. The next call overwrites them.
int QORAllLinearXYZConstraints::ReadCoefficients(QORIMathPlateLXYZCArray* iArray, int k,
                                                 QORChangementVariables* iCV, const Term& iTerm,
                                                 Coefficients iHow) {
  const size_t size = static_cast<size_t>(iTerm.rows) * iTerm.m;
  if (iHow == Coefficients::kNormalised) {
    if (NormalizeCoefficients(iArray, k, iCV) != kSuccess) return kFailure;
    _Kappa.assign(_ScaledCoeffs.begin(), _ScaledCoeffs.end());
    return kSuccess;
  }
  _Kappa.assign(iTerm.lambda, iTerm.lambda + size);
  // Each column is divided by its own pinpoint's factor: a coefficient of 6 with a factor of 2
  // becomes 3.
  if (iHow == Coefficients::kOverFactor)
    for (int r = 0; r < iTerm.rows; ++r)
      for (int a = 0; a < iTerm.m; ++a) _Kappa[r * iTerm.m + a] /= iTerm.factors[a];
  return kSuccess;
}

// Needs _Kappa filled for this same term. The residual vectors are combined before the norm is
// taken, so opposite errors can cancel. Coefficients (1, -1) on residuals (3, 0, 0) and (0, 4, 0)
// give (3, -4, 0) and a row error of 25, which is a squared length.
void QORAllLinearXYZConstraints::RowErrors(const Term& iTerm, QORChangementVariables* iCV,
                                           const QORMathFunctionXY* iFx,
                                           const QORMathFunctionXY* iFy,
                                           const QORMathFunctionXY* iFz, short iDivideValues) {
  _Residuals.resize(iTerm.m);
  for (int a = 0; a < iTerm.m; ++a) {
    double r[3];
    EvalResidual(iCV, iFx, iFy, iFz, &iTerm.ppcs[a], r, iDivideValues);
    _Residuals[a] = QORMathVector(r[0], r[1], r[2]);
  }
  _RowErrors.assign(iTerm.rows, 0.0);
  for (int r = 0; r < iTerm.rows; ++r) {
    QORMathVector sum;
    for (int a = 0; a < iTerm.m; ++a) sum += _Kappa[r * iTerm.m + a] * _Residuals[a];
    _RowErrors[r] = sum.SquareNorm();
  }
}

// Sizes the weights and work buffers from the totals gathered while loading, so at least one array
// must have been added. Weights held before are reset to 0.
int QORAllLinearXYZConstraints::AllocateWeights() {
  if (_NbLXYZ < 1 || _MaxPPCPerLSC < 1) return staticErrorPtrNULL(QOR_HERE, kFailure);
  _CurrentWeights.assign(_NbLXYZ, 0.0);
  _PreventWeights.assign(_NbLXYZ, 0.0);
  _Residuals.assign(_MaxPPCPerLSC, QORMathVector());
  _ScaledCoeffs.assign(static_cast<size_t>(_MaxRowsPerLXYZ) * _MaxPPCPerLSC, 0.0);
  return kSuccess;
}

// Gives every constraint iW, or iW divided by its squared tolerance, so tighter constraints weigh
// more: iW = 1 with a tolerance of 0.01 gives 10000.
int QORAllLinearXYZConstraints::InitWeights(double iW, QORChangementVariables* iCV, bool iUniform) {
  if (!IsLoaded()) return kSuccess;
  if (!iCV) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (_CurrentWeights.empty() && AllocateWeights() != kSuccess) return kFailure;
  if (iUniform) {
    _MaxWeight = _MinWeight = iW;
  } else {
    // Starting extremes that the first computed weight is meant to replace.
    _MinWeight = 1e99;
    _MaxWeight = -1e10;
  }
  // Accumulation and the cached statistics refer to the old weights, so both are dropped.
  _AccumulateInMatrix = 0;
  _CachedLeastSquares = 0.0;
  _StatsCached = 0;
  const double epsilon = Epsilon();
  for (const Loaded& a : _LXYZArrays) {
    for (int k = 0; k < a.count; ++k) {
      double w = iW;
      if (!iUniform) {
        double t = a.tolerances[k];
        if (ScaleTolerance(a.array.get(), k, iCV, t) != kSuccess)
          return staticErrorPtrNULL(QOR_HERE, kFailure);
        // The floor keeps a zero tolerance from causing a division by zero.
        const double floor = std::max(t, epsilon);
        w = iW / (floor * floor);
        _MaxWeight = std::max(_MaxWeight, w);
        _MinWeight = std::min(_MinWeight, w);
      }
      _CurrentWeights[a.offset + k] = w;
    }
  }
  // A uniform weight of 1 gets the bounds 0.0001 and 10000, or 1e-8 and 1e8 when normalised.
  // UpdateWeights keeps its changes within them.
  const int widenings = IsNormalised() ? 2 : 1;
  for (int n = 0; n < widenings; ++n) {
    _MaxWeight *= kBoundWidening;
    _MinWeight *= kBoundNarrowing;
  }
  _Status = 1;
  return kSuccess;
}

// Raises the weights of violated constraints and lowers those met with a wide margin. Returns 2 if
// a violated weight is already at its upper bound, else 1 if any constraint is violated, -1 if
// weights were only lowered, 0 if nothing moved, and 100 on missing input. The unnamed integer is
// ignored.
int QORAllLinearXYZConstraints::UpdateWeights(const QORMathFunctionXY* iFx,
                                              const QORMathFunctionXY* iFy,
                                              const QORMathFunctionXY* iFz,
                                              QORChangementVariables* iCV, int& oMinViolatedOrder,
                                              double& oMaxRatio, int,
                                              QORPlateFELocalRelax* iRelax) {
  // Stays at 100 when no constraint is violated.
  oMinViolatedOrder = 100;
  oMaxRatio = 0.0;
  if (!IsLoaded()) return kSuccess;
  if (!iFx || !iFy || !iFz || !iCV) return staticErrorPtrNULL(QOR_HERE, kWeightsNotUpdated);
  if (_CurrentWeights.empty()) return staticErrorPtrNULL(QOR_HERE, kWeightsNotUpdated);
  const QORFEDecreaseLaw decrease(_Ratio);
  // After the swap _PreventWeights holds the weights of the last step, and each current entry is
  // rewritten from it in the loop.
  std::swap(_CurrentWeights, _PreventWeights);
  _StatsCached = 0;
  int s = 0;
  const double epsilon = Epsilon();
  auto registerAll = [&](const Term& t) {
    if (!iRelax) return;
    for (const QORMathPlatePinpointConstraint& p : t.ppcs) {
      const double uv[2] = {p.GetUV().GetX(), p.GetUV().GetY()};
      iRelax->AddUV(uv);
    }
  };
  for (const Loaded& a : _LXYZArrays) {
    for (int k = 0; k < a.count; ++k) {
      Term& t = _Term;
      if (Fetch(a.array.get(), k, iCV, t) != kSuccess)
        return staticErrorPtrNULL(QOR_HERE, kWeightsNotUpdated);
      // Stored coefficients and divided residuals go with the stored tolerance, so ScaleTolerance
      // is not needed here.
      ReadCoefficients(a.array.get(), k, iCV, t, Coefficients::kStored);
      RowErrors(t, iCV, iFx, iFy, iFz, 1);
      int order = 0;
      for (const QORMathPlatePinpointConstraint& p : t.ppcs)
        order = std::max(order, p.GetTotalOrder());
      // The worst row decides for the whole constraint; the root turns the squared error into a
      // length comparable with the tolerance.
      const double e = std::sqrt(*std::max_element(_RowErrors.begin(), _RowErrors.end()));
      const double tol = std::max(a.tolerances[k], epsilon), q = e / tol;
      oMaxRatio = std::max(oMaxRatio, q);
      double& w = _CurrentWeights[a.offset + k];
      w = _PreventWeights[a.offset + k];
      if (e > tol) {
        _Status = 1;
        if (w >= _MaxWeight) {
          s = 2;
        } else {
          // The raised weight is cut at the bound: 9000 times a factor of 2 would be 18000, but a
          // maximum of 10000 holds it there. The maximum on s keeps an earlier 2 and replaces an
          // earlier -1.
          w = std::min(QORFEAllConstraints1D::UpdateWeightRatio(q) * w, _MaxWeight);
          s = std::max(s, 1);
        }
        registerAll(t);
        // Within a constraint the highest derivative order counts; among the violated constraints
        // the lowest of these is reported.
        oMinViolatedOrder = std::min(oMinViolatedOrder, order);
      } else if (q < _Ratio && w > _MinWeight) {
        _Status = 1;
        // Lowering a weight never hides a violation already recorded as 1 or 2.
        if (s <= 0) s = -1;
        registerAll(t);
        w = std::max(decrease.Factor(q) * w, _MinWeight);
      }
    }
  }
  return s;
}

// Prints one line of weights per array; the previous weights follow only while accumulation is on.
int QORAllLinearXYZConstraints::DumpWeights() const {
  if (_CurrentWeights.empty()) return staticErrorPtrNULL(QOR_HERE, kFailure);
  QORHYXOutput& out = QORHYXOutput::GetOut();
  auto dump = [&](const char* iTitle, const std::vector<double>& iW) {
    out << iTitle << QORendl;
    for (const Loaded& a : _LXYZArrays) {
      for (int k = 0; k < a.count; ++k) out << iW[a.offset + k] << " ";
      out << QORendl;
    }
  };
  dump(" LXYZ W Current: ", _CurrentWeights);
  if (_AccumulateInMatrix && !_PreventWeights.empty()) dump(" LXYZ W Prec: ", _PreventWeights);
  return kSuccess;
}

// Measures the combined targets of the converted pinpoints against the tolerances; no surface
// function is evaluated. Results are cached until the weights change. With nothing loaded, the
// minimum tolerance is kNoStatistics and the other results are 0.
int QORAllLinearXYZConstraints::ComputeToleranceStats(double& oLeastSquares, double& oMeanTolerance,
                                                      double& oMinTolerance, int& oNbRows,
                                                      QORChangementVariables* iCV,
                                                      int& oNbViolated) {
  oLeastSquares = 0.0, oMeanTolerance = 0.0, oMinTolerance = kNoStatistics, oNbRows = 0;
  oNbViolated = 0;
  if (!IsLoaded()) return kSuccess;
  if (_StatsCached) {
    oLeastSquares = _CachedLeastSquares;
    oMeanTolerance = _CachedMeanTolerance;
    oMinTolerance = _CachedMinTolerance;
    oNbRows = _NbRows;
    oNbViolated = _NbViolated;
    return kSuccess;
  }
  oMinTolerance = 1e25;
  if (_CurrentWeights.empty() || !iCV) return staticErrorPtrNULL(QOR_HERE, kFailure);
  _NbViolated = 0;
  const double epsilon = Epsilon();
  double S = 0.0;
  for (const Loaded& a : _LXYZArrays) {
    for (int k = 0; k < a.count; ++k) {
      Term& t = _Term;
      if (Fetch(a.array.get(), k, iCV, t) != kSuccess) return kFailure;
      const Coefficients how = IsNormalised() ? Coefficients::kNormalised : Coefficients::kStored;
      if (ReadCoefficients(a.array.get(), k, iCV, t, how) != kSuccess)
        return staticErrorPtrNULL(QOR_HERE, kFailure);
      double tol = a.tolerances[k];
      if (ScaleTolerance(a.array.get(), k, iCV, tol) != kSuccess)
        return staticErrorPtrNULL(QOR_HERE, kFailure);
      tol = std::max(tol, epsilon);
      oNbRows += t.rows;
      oMinTolerance = std::min(oMinTolerance, tol);
      // Gathers the inverse tolerances by row for a harmonic mean. One row at 0.1 and one at 0.3
      // give S = 13.33 and a mean of 2 / 13.33 = 0.15, so tight tolerances dominate.
      S += t.rows / tol;
      double L = 0.0;
      for (int r = 0; r < t.rows; ++r) {
        QORMathVector sum;
        for (int p = 0; p < t.m; ++p) {
          // Normalised coefficients were already divided by the factor, so multiplying by it
          // leaves only the common 1/S. With factors 2 and 4, both 0.667 * 2 and 0.333 * 4 give
          // 1.333. The tolerance carries the same 1/S.
          const double f = IsNormalised() ? t.factors[p] : 1.0;
          sum += (_Kappa[r * t.m + p] * f) * t.ppcs[p].GetTarget();
        }
        L += sum.SquareNorm();
      }
      // L adds up all rows, so a constraint counts at most once, and the squared tolerance matches
      // the squared lengths.
      if (L > tol * tol) ++_NbViolated;
      oLeastSquares += _CurrentWeights[a.offset + k] * L;
    }
  }
  // The cached path reports _NbRows, so a count that differs from the one taken at loading is
  // worth a warning.
  if (oNbRows != _NbRows) staticWarningPtrNULL(QOR_HERE);
  S = std::max(S, epsilon);
  oMeanTolerance = oNbRows / S;
  // Set only after the full pass, so a failure midway never leaves partial figures marked as
  // cached.
  _StatsCached = 1;
  _CachedLeastSquares = oLeastSquares;
  _CachedMeanTolerance = oMeanTolerance;
  _CachedMinTolerance = oMinTolerance;
  oNbViolated = _NbViolated;
  return kSuccess;
}
