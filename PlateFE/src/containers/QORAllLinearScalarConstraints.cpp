/*
 * Holds the loaded arrays of scalar constraints on a surface, with one weight per constraint, and
 * runs the loop that adapts those weights to the errors of a solution. Weights lie in two flat
 * tables, current and previous, where constraint k of an array sits at the array's offset plus k.
 * AddLSCArray comes first, then InitWeights, which sets the weights and their bounds, and then
 * UpdateWeights after a solve. UpdateWeights and the statistics read a constraint through Fetch
 * into the shared _Term, so its content lasts only until the next Fetch.
 */
#include "PlateFE/src/containers/QORAllLinearScalarConstraints.h"

#include <algorithm>
#include <cmath>

#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORFEAssert.h"
#include "QORSurfGeoErrorMessg.h"
#include "system/QORHYXOutput.h"
#include "system/QORSourcePath.h"
#include "system/QORStatus.h"

namespace {

// UpdateWeights: nothing could be computed.
constexpr int kWeightsNotUpdated = 100;
// A tolerance used as a divisor is never below this.
constexpr double kToleranceFloor = 1e-25;
// The re-weighting compares errors with tolerances not below this.
constexpr double kRatioToleranceFloor = 1e-14;
// A violated weight is multiplied by min(q, kMaxRaisedRatio) + kRaiseOffset.
constexpr double kMaxRaisedRatio = 8.0;
// With the cap above, q just over 1 multiplies a weight by about 3.2, and any q from 8 up
// multiplies it by 10.2.
constexpr double kRaiseOffset = 2.2;
// A weight is lowered, by 5 q, when the error is below this share of the tolerance.
constexpr double kWellSatisfied = 0.1;
// Lowering happens only for q below 0.1, so the factor 5 q stays below 0.5.
constexpr double kLowering = 5.0;
// The bounds of the weights lie this far beyond the initial extremes.
constexpr double kBoundWidening = 10000.0;
// A uniform initial weight of 1 may therefore move between 0.0001 and 10000.
constexpr double kBoundNarrowing = 0.0001;
// The minimum tolerance reported before any is met.
constexpr double kNoMinimum = 1.234e101;

}  // namespace

QORAllLinearScalarConstraints::QORAllLinearScalarConstraints(int iCodeLevel)
    : QORFELinearConstraints(iCodeLevel, "Pb Ptr NULL", " Type de Matrix inconnu ds ") {}

QORAllLinearScalarConstraints::~QORAllLinearScalarConstraints() = default;

// Checks the whole array while filling a local record and local maxima, and changes the members
// only once nothing can be refused any more. iTolerances must hold one value per constraint of
// iArray; the values are copied.
int QORAllLinearScalarConstraints::AddLSCArray(QORIMathPlateLScalarCArray* iArray,
                                               const double* iTolerances) {
  if (!iArray || !iTolerances) return PrintCode(kNotAvailable, "Pb Ptr NULL");
  _Status = 1;
  int n = 0;
  iArray->GetNumberOfConstraints(n);
  if (n < 1) return SurfGeoErrorMessg(" ==> allocation de taille <1 ", kFailure, QOR_HERE);
  Loaded added;
  added.tolerances.assign(iTolerances, iTolerances + n);
  added.valueStamps.resize(n);
  added.structureStamps.resize(n);
  added.count = n;
  // The constraints loaded so far give the offset: after an array of 3, the next one starts at 3
  // and its constraint 1 uses weight 4.
  added.offset = _NbLSC;
  iArray->GetStamp(added.stamp);
  int orderU = _MaxOrderU, orderV = _MaxOrderV, maxM = _MaxPPCPerLSC;
  for (int k = 0; k < n; ++k) {
    QORIMathPlatePPCArray* ppcs = nullptr;
    iArray->GetPPCArray(k, ppcs);
    if (!ppcs) return PrintCode(kNotAvailable, "Pb Ptr NULL");
    int m = 0;
    ppcs->GetNumberOfPinpointConstraints(m);
    ppcs->GetValueStamp(added.valueStamps[k]);
    ppcs->GetStructureStamp(added.structureStamps[k]);
    if (m < 1) return SurfGeoErrorMessg(" ==> allocation de taille <1 ", kFailure, QOR_HERE);
    maxM = std::max(maxM, m);
    for (int a = 0; a < m; ++a) {
      const QORMathPlatePinpointConstraint* ppc = nullptr;
      ppcs->GetPinpointConstraint(a, ppc);
      if (!ppc) return PrintCode(kNotAvailable, "Pb Ptr NULL");
      orderU = std::max(orderU, ppc->GetOrderU());
      orderV = std::max(orderV, ppc->GetOrderV());
    }
  }
  added.array = QORHolder<QORIMathPlateLScalarCArray>::Share(iArray);
  _LSCArrays.push_back(std::move(added));
  _MaxOrderU = orderU, _MaxOrderV = orderV, _MaxPPCPerLSC = maxM;
  _NbLSC += n;
  // Resizing keeps the weights of the arrays already loaded; the new constraints weigh 0 until
  // InitWeights runs.
  _CurrentWeights.resize(_NbLSC, 0.0);
  _PreventWeights.resize(_NbLSC, 0.0);
  return kSuccess;
}

// The scan gets the stamps recorded at loading together with _Status. Its missing flag takes
// precedence over the status it returns.
int QORAllLinearScalarConstraints::GetUpdateStatus() {
  bool missing = false;
  const int s = QORFEScanStamps<QORIMathPlateLScalarCArray, QORIMathPlatePPCArray>(
      _LSCArrays, _Status, missing);
  return missing ? PrintCode(kNotAvailable, "Pb Ptr NULL") : s;
}

// Fills ioTerm with pointers into the array (gammas, stored) and with pinpoints converted by
// GetPPC, plus one derivative factor for each. The pointers are borrowed, so the term must not
// outlive the array's data. The coefficients are read as gammas[r * m + a], one row of m vectors
// after another.
int QORAllLinearScalarConstraints::Fetch(QORIMathPlateLScalarCArray* iArray, int k,
                                         QORChangementVariables* iCV, Term& ioTerm, int iCode) {
  QORIMathPlatePPCArray* ppcs = nullptr;
  const QORMathGridOfPoints* gammas = nullptr;
  iArray->GetPPCArray(k, ppcs);
  iArray->GetGammas(k, gammas);
  if (!ppcs || !gammas) return staticErrorPtrNULL(QOR_HERE, iCode);
  ioTerm.gammas = gammas->GetPoints();
  if (!ioTerm.gammas) return staticErrorPtrNULL(QOR_HERE, iCode);
  ioTerm.rows = gammas->GetNumberOfRow();
  ppcs->GetNumberOfPinpointConstraints(ioTerm.m);
  // A shorter constraint shrinks the vectors without giving up their capacity, which is what makes
  // a reused term cheap.
  ioTerm.ppcs.resize(ioTerm.m);
  ioTerm.stored.resize(ioTerm.m);
  ioTerm.factors.resize(ioTerm.m);
  for (int a = 0; a < ioTerm.m; ++a) {
    ppcs->GetPinpointConstraint(a, ioTerm.stored[a]);
    if (!ioTerm.stored[a]) return staticErrorPtrNULL(QOR_HERE, iCode);
    GetPPC(ppcs, iCV, a, ioTerm.ppcs[a]);
    ioTerm.factors[a] =
        iCV->DerivativeFactor(ioTerm.ppcs[a].GetOrderU(), ioTerm.ppcs[a].GetOrderV());
  }
  return kSuccess;
}

// Evaluates each pinpoint's residual once and spreads it over the rows, hence the pinpoint loop on
// the outside. With coefficients (1,0,0) and (-1,0,0) and x residuals 0.3 and 0.1, the row is 0.2.
// The stride stays iTerm.m even when iM is smaller.
void QORAllLinearScalarConstraints::RowValues(const Term& iTerm, int iRows, int iM,
                                              QORChangementVariables* iCV,
                                              const QORMathFunctionXY* iFx,
                                              const QORMathFunctionXY* iFy,
                                              const QORMathFunctionXY* iFz, short iDivideValues) {
  _RowValues.assign(iRows, 0.0);
  for (int a = 0; a < iM; ++a) {
    double d[3];
    EvalResidual(iCV, iFx, iFy, iFz, &iTerm.ppcs[a], d, iDivideValues);
    for (int r = 0; r < iRows; ++r) _RowValues[r] += QORFEDot(iTerm.gammas[r * iTerm.m + a], d);
  }
}

int QORAllLinearScalarConstraints::InitWeights(double iW, QORChangementVariables* iCV,
                                               bool iUniform) {
  if (!IsLoaded()) return kSuccess;
  if (!iCV) return PrintCode(kNotAvailable, "Pb Ptr NULL");
  _AccumulateInMatrix = 0;
  if (iUniform) {
    // The extremes are collected before widening; a uniform weight is both of them at once.
    _MaxWeight = _MinWeight = iW;
  } else {
    _MinWeight = 1e99;
    _MaxWeight = -1e10;
  }
  for (const Loaded& a : _LSCArrays) {
    for (int k = 0; k < a.count; ++k) {
      double w = iW;
      if (!iUniform && iW < 0.0) {
        w = 1.0;
      } else if (!iUniform) {
        QORIMathPlatePPCArray* ppcs = nullptr;
        a.array->GetPPCArray(k, ppcs);
        QOR_REQUIRE_AS(nullptr != ppcs, "NULL!=LSCi");
        QORMathPlatePinpointConstraint first;
        // Pinpoint 0 exists because AddLSCArray refuses a constraint without pinpoints.
        GetPPC(ppcs, iCV, 0, first);
        // The floor keeps the division below finite for a zero tolerance. With iW = 1 and a scaled
        // tolerance of 0.01 the weight is 10000.
        const double t =
            std::max(kToleranceFloor,
                     iCV->ScaleDerivative(first.GetOrderU(), first.GetOrderV(), a.tolerances[k]));
        w = iW / (t * t);
        _MaxWeight = std::max(_MaxWeight, w);
        _MinWeight = std::min(_MinWeight, w);
      }
      _CurrentWeights[a.offset + k] = w;
    }
  }
  // New weights make an assembled matrix out of date.
  _Status = 1;
  _MaxWeight *= kBoundWidening;
  _MinWeight *= kBoundNarrowing;
  return kSuccess;
}

// Exchanges the two tables without copying. The older weights thereby become the current ones, so
// a caller must overwrite them, as UpdateWeights does.
int QORAllLinearScalarConstraints::SwapWeights() {
  std::swap(_CurrentWeights, _PreventWeights);
  return kSuccess;
}

// Compares the largest absolute row of each constraint with its tolerance and scales its weight.
// Errors between 0.1 and 1 times the tolerance leave the weight alone. The result keeps the most
// serious case met: 2 over 1, 1 over -1, -1 over 0. oMinViolatedOrder stays 100 when no constraint
// is violated and becomes 0 otherwise.
int QORAllLinearScalarConstraints::UpdateWeights(
    const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy, const QORMathFunctionXY* iFz,
    QORChangementVariables* iCV, int& oMinViolatedOrder, double& oMaxRatio, int iMaxOrder) {
  if (!IsLoaded()) {
    oMaxRatio = 0.0;
    oMinViolatedOrder = 0;
    return kSuccess;
  }
  if (!iFx || !iFy || !iFz || !iCV) return staticErrorPtrNULL(QOR_HERE, kWeightsNotUpdated);
  oMinViolatedOrder = 100;
  oMaxRatio = 0.0;
  // Swapping after the input check means that a call refused for a null pointer leaves both tables
  // untouched.
  SwapWeights();
  int result = 0;
  QORHYXOutput& out = QORHYXOutput::GetOut();
  // Arrays are numbered from 1 in the trace, constraints from 0.
  auto trace = [&](int i, int k, const char* iWhat, double e, double t) {
    if (_Verbose <= 1) return;
    out << "Contrainte LScalar : " << i << "," << k << " : " << QORendl << iWhat << QORendl
        << "   erreur, objectif :" << e << ", " << t << QORendl;
  };
  for (size_t i = 0; i < _LSCArrays.size(); ++i) {
    const Loaded& a = _LSCArrays[i];
    for (int k = 0; k < a.count; ++k) {
      double& w = _CurrentWeights[a.offset + k];
      // Both tables now hold the weight from before this step, so their difference afterwards is
      // exactly what the step changed.
      w = _PreventWeights[a.offset + k];
      Term& t = _Term;
      if (Fetch(a.array.get(), k, iCV, t, kWeightsNotUpdated) != kSuccess)
        return kWeightsNotUpdated;
      RowValues(t, t.rows, t.m, iCV, iFx, iFy, iFz, 1);
      double e = 0.0;
      for (const double r : _RowValues) e = std::max(e, std::fabs(r));
      // A negative iMaxOrder carries the weights over but judges nothing: the ratio stays 0 and
      // the result 0.
      if (iMaxOrder < 0) continue;
      // The tolerance is taken as it was loaded, not scaled as in InitWeights.
      const double tol = std::max(kRatioToleranceFloor, a.tolerances[k]), q = e / tol;
      oMaxRatio = std::max(oMaxRatio, q);
      if (e > tol) {
        _Status = 1;
        // A weight already at its bound cannot grow, which is reported as 2 and is not overwritten
        // by later constraints.
        if (w >= _MaxWeight) {
          result = 2;
        } else {
          // For w = 2 and q = 3 the factor is 5.2 and the new weight 10.4, unless _MaxWeight is
          // smaller.
          w = std::min((std::min(kMaxRaisedRatio, q) + kRaiseOffset) * w, _MaxWeight);
          if (result != 1 && result != 2) result = 1;
        }
        oMinViolatedOrder = std::min(oMinViolatedOrder, 0);
        trace(static_cast<int>(i + 1), k, "tolerance depassee ", e, tol);
      }
      if (e < kWellSatisfied * tol && w > _MinWeight) {
        _Status = 1;
        if (result <= 0) result = -1;
        // For w = 10 and q = 0.04 the new weight is 2. A zero error gives 0 and so lands on
        // _MinWeight.
        w = std::max(kLowering * q * w, _MinWeight);
        trace(static_cast<int>(i + 1), k, "tolerance tenue a mieux que 0.1 ", e, tol);
      }
    }
  }
  if (_Verbose) out << "LinearScalar : RatioMax = " << oMaxRatio << QORendl;
  return result;
}

int QORAllLinearScalarConstraints::DumpWeights() const {
  QORFEDumpScalarWeights(_LSCArrays, _CurrentWeights, _PreventWeights, _AccumulateInMatrix != 0);
  return kSuccess;
}

int QORAllLinearScalarConstraints::ComputeToleranceStats(double& oLeastSquares,
                                                         double& oMeanTolerance,
                                                         double& oMinTolerance, int& oNbRows,
                                                         QORChangementVariables* iCV,
                                                         int& oNbTerms) {
  if (_Compacted)
    return CompactedToleranceStats(oLeastSquares, oMeanTolerance, oMinTolerance, oNbRows, iCV,
                                   oNbTerms);
  if (!iCV) return PrintCode(kNotAvailable, "Pb Ptr NULL");
  oMinTolerance = kNoMinimum, oLeastSquares = 0.0, oMeanTolerance = 0.0;
  oNbRows = 0, oNbTerms = 0, _NbTerms = 0;
  double S = 0.0;
  for (const Loaded& a : _LSCArrays) {
    for (int k = 0; k < a.count; ++k) {
      Term& t = _Term;
      if (Fetch(a.array.get(), k, iCV, t, kNotAvailable) != kSuccess) return kNotAvailable;
      oNbRows += t.rows;
      for (int p = 0; p < t.m; ++p) {
        const QORMathPlatePinpointConstraint& ppc = t.ppcs[p];
        const double ta =
            std::max(kToleranceFloor,
                     iCV->ScaleDerivative(ppc.GetOrderU(), ppc.GetOrderV(), a.tolerances[k]));
        S += 1.0 / ta;
        oMinTolerance = std::min(oMinTolerance, ta);
      }
      // Only the targets enter here, so L is the constraint's squared error for a zero solution.
      double L = 0.0;
      for (int r = 0; r < t.rows; ++r) {
        double row = 0.0;
        for (int p = 0; p < t.m; ++p) {
          double target[3];
          t.ppcs[p].GetTarget().GetCoord(target);
          row += t.factors[p] * QORFEDot(t.gammas[r * t.m + p], target);
        }
        L += row * row;
      }
      oLeastSquares += _CurrentWeights[a.offset + k] * L;
    }
  }
  oMeanTolerance = oNbRows >= 1 ? oNbRows / S : S;
  _NbTerms = oNbTerms = oNbRows;
  return kSuccess;
}

// Takes one row and one pinpoint from each constraint, which is why only index 0 is read. An array
// that does not hold exactly two constraints stops the computation.
int QORAllLinearScalarConstraints::CompactedToleranceStats(double& oLeastSquares,
                                                           double& oMeanTolerance,
                                                           double& oMinTolerance, int& oNbRows,
                                                           QORChangementVariables* iCV,
                                                           int& oNbTerms) {
  if (!iCV) return staticErrorPtrNULL(QOR_HERE, kFailure);
  oMinTolerance = kNoMinimum, oLeastSquares = 0.0, oMeanTolerance = 0.0;
  oNbRows = 0, oNbTerms = 0, _NbTerms = 0;
  double S = 0.0;
  for (const Loaded& a : _LSCArrays) {
    if (a.count != 2) return SurfGeoErrorMessg(" wrong call ", kFailure, QOR_HERE);
    for (int k = 0; k < 2; ++k) {
      Term& t = _Term;
      if (Fetch(a.array.get(), k, iCV, t, -100) != kSuccess) return -100;
      double target[3];
      t.ppcs[0].GetTarget().GetCoord(target);
      const double g = t.factors[0] * QORFEDot(t.gammas[0], target);
      oLeastSquares += _CurrentWeights[a.offset + k] * g * g;
      const double tol = std::max(
          kToleranceFloor,
          iCV->ScaleDerivative(t.ppcs[0].GetOrderU(), t.ppcs[0].GetOrderV(), a.tolerances[k]));
      S += 1.0 / tol;
      oMinTolerance = std::min(oMinTolerance, tol);
    }
  }
  const int c = 2 * static_cast<int>(_LSCArrays.size());
  // Harmonic mean: tolerances 0.1 and 0.3 give 2 / (10 + 3.33) = 0.15. With no array the mean
  // stays 0 instead of becoming 0 / 0.
  if (c >= 1) oMeanTolerance = c / S;
  _NbTerms = oNbTerms = oNbRows = c;
  return kSuccess;
}
