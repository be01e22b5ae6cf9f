/*
 * Does for curves what the surface container does: it stores arrays of scalar constraints, weights
 * them, adds them to a band or sparse system and measures their errors. Arrays are added first,
 * InitWeights then gives the weights, FillMatrix assembles, and UpdateWeights adjusts the weights
 * from the solution for the next assembly. Weights sit in two flat tables at an array's offset
 * plus k, and with accumulation on, Assemble adds only the difference between them. Fetch and
 * RowValues share the work buffers _Term and _RowValues, so each constraint must be finished with
 * before the next is read.
 */
#include "PlateFE/src/containers/QORAllLinearScalarConstraints1D.h"

#include <algorithm>
#include <cmath>

#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORFESparseLSCMatrix.h"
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
// A scaled tolerance below this cannot give an initial weight.
constexpr double kSmallestTolerance = 1e-15;
// Ratios and statistics use tolerances not below this.
constexpr double kRatioToleranceFloor = 1e-14;
// A violated constraint is above its tolerance; a satisfied one below this share of it.
constexpr double kSatisfied = 0.7;
// The assemblies skip a term whose squared weight is not above this.
constexpr double kSquaredWeightChange = 1e-15;
// A residual row below this squared length is reported as null.
constexpr double kNullResidual = 1e-10;
// Applied to the largest initial weight, this gives the upper bound; the next factor, applied to
// the smallest, gives the lower one.
constexpr double kBoundWidening = 10000.0;
constexpr double kBoundNarrowing = 0.0001;
// Stays in oMinTolerance when there is no constraint to look at.
constexpr double kNoMinimum = 1.234e101;

}  // namespace

QORAllLinearScalarConstraints1D::QORAllLinearScalarConstraints1D(int iCodeLevel)
    : _CodeLevel(iCodeLevel) {}

QORAllLinearScalarConstraints1D::~QORAllLinearScalarConstraints1D() = default;

// Reads every pinpoint once to validate it and to find the largest pinpoint count and derivative
// order, which size the basis tables. An array without constraints is accepted here. Tolerances
// are not copied: Fetch reads them from the array each time.
int QORAllLinearScalarConstraints1D::AddCurvLSCArray(QORIMathPlateCurvLSCArray* iArray) {
  if (!iArray) return staticErrorPtrNULL(QOR_HERE, kFailure);
  _Status = 1;
  Loaded added;
  iArray->GetNumberOfConstraints(added.count);
  iArray->GetStamp(added.stamp);
  added.offset = _NbLSC;
  added.valueStamps.resize(added.count);
  added.structureStamps.resize(added.count);
  // Local maxima, so that a return from inside the loop leaves the members that size the tables
  // unchanged.
  int maxM = _MaxPPCPerLSC, order = _MaxOrder;
  for (int k = 0; k < added.count; ++k) {
    QORIMathPlateCurvPPCArray* ppcs = nullptr;
    iArray->GetPPCArray(k, ppcs);
    if (!ppcs) return staticErrorPtrNULL(QOR_HERE, kFailure);
    int m = 0;
    ppcs->GetNumberOfPinpointConstraints(m);
    maxM = std::max(maxM, m);
    ppcs->GetValueStamp(added.valueStamps[k]);
    ppcs->GetStructureStamp(added.structureStamps[k]);
    for (int a = 0; a < m; ++a) {
      const QORMathPlateCurvPinpointConstraint* ppc = nullptr;
      if (ppcs->GetPinpointConstraint(a, ppc) != 0 || !ppc)
        return staticErrorPtrNULL(QOR_HERE, kFailure);
      order = std::max(order, ppc->GetOrder());
    }
  }
  // All checks have passed: the array is shared and the counts, maxima and weight tables grow
  // together, so offsets and table sizes stay consistent.
  added.array = QORHolder<QORIMathPlateCurvLSCArray>::Share(iArray);
  _NbLSC += added.count;
  _MaxPPCPerLSC = maxM;
  _MaxOrder = order;
  _LSCArrays.push_back(std::move(added));
  _CurrentWeights.resize(_NbLSC, 0.0);
  _PreventWeights.resize(_NbLSC, 0.0);
  return kSuccess;
}

int QORAllLinearScalarConstraints1D::GetUpdateStatus() {
  bool missing = false;
  const int s = QORFEScanStamps<QORIMathPlateCurvLSCArray, QORIMathPlateCurvPPCArray>(
      _LSCArrays, _Status, missing);
  return missing ? staticErrorPtrNULL(QOR_HERE, kNotAvailable) : s;
}

// Loads constraint k into ioTerm. The coefficients and stored pinpoints point into the array,
// while ppcs holds pinpoints converted by ConvertCurvPPC. Both sets are kept because the solver
// works with the converted ones and AddErrorsToCutting needs the original parameters.
int QORAllLinearScalarConstraints1D::Fetch(const Loaded& iArray, int k, QORChangementVariables* iCV,
                                           Term& ioTerm) const {
  QORMathPlateCurvLSCRecord record;
  if (iArray.array->GetConstraint(k, record) != 0 || !record.pinpoints || !record.gammas)
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  ioTerm.gammas = record.gammas->GetPoints();
  if (!ioTerm.gammas) return staticErrorPtrNULL(QOR_HERE, kFailure);
  ioTerm.tolerance = record.tolerance;
  ioTerm.rows = record.gammas->GetNumberOfRow();
  record.pinpoints->GetNumberOfPinpointConstraints(ioTerm.m);
  // _Psi has room for _MaxPPCPerLSC pinpoints, so a constraint that has grown since it was loaded
  // is refused rather than written past the end in Assemble.
  if (ioTerm.m > _MaxPPCPerLSC) return staticErrorPtrNULL(QOR_HERE, kFailure);
  ioTerm.ppcs.resize(ioTerm.m);
  ioTerm.stored.resize(ioTerm.m);
  for (int a = 0; a < ioTerm.m; ++a) {
    if (record.pinpoints->GetPinpointConstraint(a, ioTerm.stored[a]) != 0 || !ioTerm.stored[a])
      return staticErrorPtrNULL(QOR_HERE, kFailure);
    ioTerm.ppcs[a] = ConvertCurvPPC(record.pinpoints, iCV, a);
  }
  return kSuccess;
}

// Computes Σ_a Γ(r, a)·δ_a for each row r, evaluating every pinpoint's residual δ_a once. The
// result stays in _RowValues until the next call.
int QORAllLinearScalarConstraints1D::RowValues(const Term& iTerm, QORChangementVariables* iCV,
                                               const QORMathFunctionX* iFx,
                                               const QORMathFunctionX* iFy,
                                               const QORMathFunctionX* iFz, bool iDivideValues) {
  _RowValues.assign(iTerm.rows, 0.0);
  for (int a = 0; a < iTerm.m; ++a) {
    double d[3] = {0.0, 0.0, 0.0};
    if (EvalResidual1D(iCV, iFx, iFy, iFz, &iTerm.ppcs[a], d, iDivideValues) != 0) return kFailure;
    // The limit is on the squared length, so a residual shorter than 1e-5 is reported. It is a
    // message only; the residual still counts in the rows.
    if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < kNullResidual)
      QORHYXOutput::GetOut() << " \t WARNING : LSC trouve un vecteur NULL " << QORendl;
    for (int r = 0; r < iTerm.rows; ++r)
      _RowValues[r] += QORFEDot(iTerm.gammas[r * iTerm.m + a], d);
  }
  return kSuccess;
}

// Gives each constraint iW, or iW / t² where t is the scaled tolerance of its first pinpoint, not
// the constraint's own tolerance. Bounds and status are written only after the loop, so a failure
// leaves them as they were.
int QORAllLinearScalarConstraints1D::InitWeights(double iW, QORChangementVariables* iCV,
                                                 bool iUniform) {
  if (!IsLoaded()) return kSuccess;
  if (!iCV) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // The next assembly must take whole weights, since there is no earlier contribution to correct.
  _AccumulateInMatrix = 0;
  // Opposite extremes, so that the first computed weight replaces both.
  double highest = iUniform ? iW : -1e10, lowest = iUniform ? iW : 1e99;
  for (const Loaded& a : _LSCArrays) {
    for (int k = 0; k < a.count; ++k) {
      double w = iW;
      if (!iUniform) {
        QORIMathPlateCurvPPCArray* ppcs = nullptr;
        a.array->GetPPCArray(k, ppcs);
        if (!ppcs) return staticErrorPtrNULL(QOR_HERE, kFailure);
        const QORMathPlateCurvPinpointConstraint first = ConvertCurvPPC(ppcs, iCV, 0);
        const double t = iCV->ScaleDerivative1D(first.GetOrder(), first.GetTolerance());
        // Zero and negative tolerances are caught here too, before the division by t².
        if (t < kSmallestTolerance) return staticErrorPtrNULL(QOR_HERE, kFailure);
        w = iW / (t * t);
        highest = std::max(highest, w);
        lowest = std::min(lowest, w);
      }
      _CurrentWeights[a.offset + k] = w;
    }
  }
  // Tolerances 0.1 and 0.01 with iW = 1 give weights 100 and 10000, hence bounds of 0.01 and 1e8.
  _MaxWeight = highest * kBoundWidening;
  _MinWeight = lowest * kBoundNarrowing;
  _Status = 1;
  return kSuccess;
}

int QORAllLinearScalarConstraints1D::SwapWeights() {
  std::swap(_CurrentWeights, _PreventWeights);
  return kSuccess;
}

// Measures the largest absolute row of each constraint relative to its tolerance and multiplies
// the weight by UpdateWeightRatio of that ratio, within the bounds. The last argument is ignored.
// Null functions return 3, whereas an empty container returns 0 before they are looked at.
int QORAllLinearScalarConstraints1D::UpdateWeights(const QORMathFunctionX* iFx,
                                                   const QORMathFunctionX* iFy,
                                                   const QORMathFunctionX* iFz,
                                                   QORChangementVariables* iCV,
                                                   int& oMinViolatedOrder, double& oMaxRatio, int) {
  oMaxRatio = 0.0;
  oMinViolatedOrder = 0;
  if (!IsLoaded()) return kSuccess;
  if (!iFx || !iFy || !iFz || !iCV) return staticErrorPtrNULL(QOR_HERE, kWeightsNotUpdated);
  oMinViolatedOrder = 100;
  // After the swap the previous table holds the weights of the last assembly; the loop copies each
  // one back before changing it, so that Assemble can add now minus before.
  SwapWeights();
  int result = 0;
  for (const Loaded& a : _LSCArrays) {
    for (int k = 0; k < a.count; ++k) {
      double& w = _CurrentWeights[a.offset + k];
      w = _PreventWeights[a.offset + k];
      Term& t = _Term;
      if (Fetch(a, k, iCV, t) != kSuccess || RowValues(t, iCV, iFx, iFy, iFz, true) != kSuccess)
        return staticErrorPtrNULL(QOR_HERE, kWeightsNotUpdated);
      double e = 0.0;
      for (const double r : _RowValues) e = std::max(e, std::fabs(r));
      const double q = e / std::max(kRatioToleranceFloor, t.tolerance);
      oMaxRatio = std::max(oMaxRatio, q);
      if (q > 1.0) {
        // Tested before the weight is changed: 2 means it had already reached the bound when the
        // violation was found. A later 1 or -1 cannot replace it.
        if (w >= _MaxWeight)
          result = 2;
        else if (result < 1)
          result = 1;
      }
      // A ratio between 0.7 and 1 counts neither as violated nor as well satisfied and leaves the
      // result alone.
      if (q < kSatisfied && result == 0) result = -1;
      // Every weight passes through here, satisfied or not, and the clamp keeps it between
      // _MinWeight and _MaxWeight.
      w = std::min(std::max(UpdateWeightRatio(q) * w, _MinWeight), _MaxWeight);
    }
  }
  QORHYXOutput::GetOut() << "LinearScalar : RatioMax = " << oMaxRatio << QORendl;
  // If all ratios are below 1 the answer is -1 even when none fell below 0.7: a largest ratio of
  // 0.8 leaves result at 0 but returns -1.
  return oMaxRatio < 1.0 ? -1 : result;
}

int QORAllLinearScalarConstraints1D::DumpWeights() const {
  QORFEDumpScalarWeights(_LSCArrays, _CurrentWeights, _PreventWeights, _AccumulateInMatrix != 0);
  return kSuccess;
}

// Counts one term per constraint, whatever its number of rows. The least-squares value uses the
// pinpoint values alone, that is, the weighted error of a zero curve.
int QORAllLinearScalarConstraints1D::ComputeToleranceStats(double& oLeastSquares,
                                                           double& oMeanTolerance,
                                                           double& oMinTolerance, int& oNbTerms,
                                                           QORChangementVariables* iCV) {
  oMinTolerance = kNoMinimum, oLeastSquares = 0.0, oMeanTolerance = 0.0, oNbTerms = 0;
  if (!iCV) return staticErrorPtrNULL(QOR_HERE, kFailure);
  double S = 0.0;
  for (const Loaded& a : _LSCArrays) {
    oNbTerms += a.count;
    for (int k = 0; k < a.count; ++k) {
      Term& t = _Term;
      if (Fetch(a, k, iCV, t) != kSuccess) return kFailure;
      int highest = 0;
      double L = 0.0;
      for (int r = 0; r < t.rows; ++r) {
        double row = 0.0;
        for (int p = 0; p < t.m; ++p) {
          double v[3] = {0.0, 0.0, 0.0};
          if (t.ppcs[p].GetValue(v) != 0) return staticErrorPtrNULL(QOR_HERE, kFailure);
          row += iCV->DerivativeFactor1D(t.ppcs[p].GetOrder()) * QORFEDot(t.gammas[r * t.m + p], v);
        }
        L += row * row;
      }
      for (const auto& p : t.ppcs) highest = std::max(highest, p.GetOrder());
      oLeastSquares += _CurrentWeights[a.offset + k] * L;
      // The constraint has one tolerance for pinpoints of possibly different orders; the highest
      // order decides how it is scaled. The floor keeps the reciprocal finite.
      const double tol =
          std::max(kRatioToleranceFloor, iCV->ScaleDerivative1D(highest, t.tolerance));
      S += 1.0 / tol;
      oMinTolerance = std::min(oMinTolerance, tol);
    }
  }
  // Harmonic mean: 0.01 and 0.03 give 2 / (100 + 33.3) = 0.015.
  if (oNbTerms > 0) oMeanTolerance = oNbTerms / S;
  return kSuccess;
}

// Chooses the assembly by the matrix's own type number. The casts are static, so that number must
// agree with the real class.
int QORAllLinearScalarConstraints1D::FillMatrix(QORFEMatrix* ioM, double* ioSecondMember,
                                                QORSingleVarBB* iBB, QORChangementVariables* iCV) {
  if (!IsLoaded()) return kSuccess;
  if (!ioM) return staticErrorPtrNULL(QOR_HERE, kFailure);
  switch (ioM->GetMatrixType()) {
    case 1:
      return FillSparseLSCMatrix(ioM, ioSecondMember, iBB, iCV);
    case 2:
      return FillBandMatrix(static_cast<QORFEBandSymMatrix*>(ioM)->GetBandSymMatrix(),
                            ioSecondMember, iBB, iCV);
    default: {
      static const char* const path = QORReportPath(__FILE__);
      QORHYXOutput::GetOut() << " ** Type de Matrix inconnu ds " << path << " line : " << __LINE__
                             << QORendl;
      return kFailure;
    }
  }
}

int QORAllLinearScalarConstraints1D::FillBandMatrix(QORMathNxNBandSymMatrix* ioM,
                                                    double* ioSecondMember, QORSingleVarBB* iBB,
                                                    QORChangementVariables* iCV) {
  if (!IsLoaded()) return kSuccess;
  if (!ioM || !ioSecondMember || !iBB || !iCV) return staticErrorPtrNULL(QOR_HERE, kFailure);
  double* coefficients = ioM->GetBandSymCoef();
  if (!coefficients) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // The layout is set first because the sink below is built from _BandOfMatrix and
  // _BandIndexOffset.
  SetBandLayout(ioM->GetBandOfMatrix());
  const int n = iBB->GetNumberOfVertices();
  const QORFEBandSink sink(coefficients, _BandOfMatrix, _BandIndexOffset, n, 3);
  // The false lets the pinpoints of one constraint lie on different arcs, provided the band was
  // sized for them with GetBandWidth.
  return Assemble(sink, QORFERhs(ioSecondMember, n, n, true), false, iBB, iCV);
}

int QORAllLinearScalarConstraints1D::FillSparseLSCMatrix(QORFEMatrix* ioM, double* ioSecondMember,
                                                         QORSingleVarBB* iBB,
                                                         QORChangementVariables* iCV) {
  if (!IsLoaded()) return kSuccess;
  // The coupled flag is checked before the downcast: a row mixes x, y and z, so a storage without
  // coupling between coordinates cannot take it.
  if (!ioM || !ioSecondMember || !iBB || !iCV || !ioM->GetCoefficients() || !ioM->IsCoupledXYZ())
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  auto& matrix = static_cast<QORFESparseLSCMatrix&>(*ioM);
  const int n = iBB->GetNumberOfVertices();
  // Here the true makes Assemble refuse a constraint whose pinpoints do not all start at the same
  // basis function.
  return Assemble(QORFELSCComponentSink(matrix), QORFERhs(ioSecondMember, n, n, true), true, iBB,
                  iCV);
}

// Allocates one row of degree + 1 values for each derivative order from 0 to _MaxOrder; a cubic
// with _MaxOrder 2 gets 3 rows of 4.
int QORAllLinearScalarConstraints1D::ComputeBasisTables(QORSingleVarBB* iBB) {
  if (!iBB) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (_MaxPPCPerLSC < 0) return staticErrorPtrNULL(QOR_HERE, kFailure);
  _TabB.assign(_MaxOrder + 1, std::vector<double>(iBB->GetDegree() + 1, 0.0));
  _TabBRows.resize(_MaxOrder + 1);
  // EvalBasis takes row pointers. They point into _TabB, so they must be rebuilt whenever _TabB is
  // reassigned.
  for (int d = 0; d <= _MaxOrder; ++d) _TabBRows[d] = _TabB[d].data();
  _Psi.resize(std::max(_MaxPPCPerLSC, 1));
  return kSuccess;
}

// As for surfaces: each row adds w φ_r φ_rᵀ and w τ_r φ_r, φ_r = Σ_a Σ_c Γ(r, a)_c ψ_a in
// coordinate c and τ_r = Σ_a D_a Γ(r, a)·V_a. iOneArc asks that the pinpoints of a
// constraint share their first basis function (the sparse storage's pattern).
template <class Sink>
int QORAllLinearScalarConstraints1D::Assemble(const Sink& iSink, const QORFERhs& iRhs, bool iOneArc,
                                              QORSingleVarBB* iBB, QORChangementVariables* iCV) {
  // Tables are rebuilt only when too small for the order, degree or pinpoint count, which can grow
  // as arrays are added. The order test comes first so that _TabB[0] is not read from a table
  // still too short.
  if ((_TabB.size() < static_cast<size_t>(_MaxOrder) + 1 ||
       _TabB[0].size() < static_cast<size_t>(iBB->GetDegree() + 1) ||
       _Psi.size() < static_cast<size_t>(_MaxPPCPerLSC)) &&
      ComputeBasisTables(iBB) != kSuccess)
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  const int n = iBB->GetNumberOfVertices(), count = iBB->GetDegree() + 1;
  // A curve is treated as a tensor product whose second direction has the single value 1, which
  // lets it use the surface's row tools.
  const double one = 1.0;
  _Combination.Reset(n, n, 3);
  for (const Loaded& a : _LSCArrays) {
    for (int k = 0; k < a.count; ++k) {
      const double now = _CurrentWeights[a.offset + k], before = _PreventWeights[a.offset + k];
      // When accumulating, the matrix already contains the previous weight's share. A weight going
      // from 10 to 4 therefore adds -6, so w can be negative.
      const double w = _AccumulateInMatrix ? now - before : now;
      // Squaring handles both signs; about 3.2e-8 is the largest size of w that is skipped, before
      // any basis evaluation is spent on it.
      if (w * w <= kSquaredWeightChange) continue;
      Term& t = _Term;
      if (Fetch(a, k, iCV, t) != kSuccess) return kFailure;
      int firstOfAll = 0;
      for (int p = 0; p < t.m; ++p) {
        const QORMathPlateCurvPinpointConstraint& ppc = t.ppcs[p];
        int first = 0;
        iBB->EvalBasis(ppc.GetOrder(), ppc.GetParameter(), first, _TabBRows.data());
        if (p == 0) firstOfAll = first;
        if (iOneArc && first != firstOfAll) return staticErrorPtrNULL(QOR_HERE, kFailure);
        // first counts from 1 and the row from 0. Each pinpoint's basis functions are prepared
        // once here and reused by all rows below.
        _Psi[p].SetTensorProduct(first - 1, count, _TabBRows[ppc.GetOrder()], 0, 1, &one);
      }
      for (int r = 0; r < t.rows; ++r) {
        double tau = 0.0;
        for (int p = 0; p < t.m; ++p) {
          const QORMathPoint& g = t.gammas[r * t.m + p];
          // Zero components are left out, so a coefficient (0, 0, 1) puts only z unknowns in the
          // row and the outer product stays smaller.
          for (int c = 0; c < 3; ++c)
            if (g[c] != 0.0) _Combination.Add(_Psi[p], g[c], c);
          double v[3] = {0.0, 0.0, 0.0};
          if (t.ppcs[p].GetValue(v) != 0) return staticErrorPtrNULL(QOR_HERE, kFailure);
          // With factor 1, coefficient (0, 0, 2) and value (5, 1, 3) this adds 6.
          tau += iCV->DerivativeFactor1D(t.ppcs[p].GetOrder()) * QORFEDot(g, v);
        }
        // Reset ran once, before the loops, so the next row relies on Extract leaving the
        // combination empty.
        _Combination.Extract(_Row);
        QORFEAddOuterProduct(iSink, _Row, w);
        iRhs.AddComponents(_Row, w * tau);
      }
    }
  }
  // Reached only when every constraint has gone in; after an early return the system still counts
  // as not up to date.
  _Status = 0;
  return kSuccess;
}

// All pinpoints of a constraint are coupled with one another, so pinpoints on distant arcs widen
// the band beyond the degree. The widest constraint decides.
int QORAllLinearScalarConstraints1D::GetBandWidth(QORSingleVarBB* iBB,
                                                  QORChangementVariables* iCV) {
  if (!iBB || !iCV) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const int degree = iBB->GetDegree();
  int band = degree;
  for (const Loaded& a : _LSCArrays) {
    for (int k = 0; k < a.count; ++k) {
      QORIMathPlateCurvPPCArray* ppcs = nullptr;
      a.array->GetPPCArray(k, ppcs);
      if (!ppcs) return staticErrorPtrNULL(QOR_HERE, kFailure);
      int m = 0;
      ppcs->GetNumberOfPinpointConstraints(m);
      QORFESpan span(degree);
      for (int p = 0; p < m; ++p)
        span.Add(
            QORFEFirstVertexOf(iBB->GetKnotVector(), ConvertCurvPPC(ppcs, iCV, p).GetParameter()));
      band = span.Band(band);
    }
  }
  // Three unknowns per vertex put the farthest coupled pair 3 band + 2 apart, and the diagonal
  // adds one. A cubic with nothing wider than its degree gives 12.
  return 3 * (band + 1);
}

// Sums the squared rows of each constraint and multiplies by its current weight: rows 3 and 4 with
// weight 2 add 50. An empty container gives 0 without looking at the pointers.
int QORAllLinearScalarConstraints1D::ComputeLeastSquares(
    double& oLeastSquares, QORChangementVariables* iCV, const QORMathFunctionX* iFx,
    const QORMathFunctionX* iFy, const QORMathFunctionX* iFz, bool iDivideValues) {
  oLeastSquares = 0.0;
  if (!IsLoaded()) return kSuccess;
  if (!iCV || !iFx || !iFy || !iFz) return staticErrorPtrNULL(QOR_HERE, kFailure);
  for (const Loaded& a : _LSCArrays)
    for (int k = 0; k < a.count; ++k) {
      Term& t = _Term;
      if (Fetch(a, k, iCV, t) != kSuccess ||
          RowValues(t, iCV, iFx, iFy, iFz, iDivideValues) != kSuccess)
        return staticErrorPtrNULL(QOR_HERE, kFailure);
      double sum = 0.0;
      for (const double r : _RowValues) sum += r * r;
      oLeastSquares += _CurrentWeights[a.offset + k] * sum;
    }
  return kSuccess;
}

// Returns the unweighted sum of squared rows and, if ioCut is given, spreads each constraint's
// share over its pinpoints. A sum of squares cannot be negative, so -1.0 is free to signal
// failure.
double QORAllLinearScalarConstraints1D::AddErrorsToCutting(
    QORChangementVariables* iCV, const QORMathFunctionX* iFx, const QORMathFunctionX* iFy,
    const QORMathFunctionX* iFz, QORPlateFECutting* ioCut, bool iDivideValues) {
  if (!IsLoaded()) return 0.0;
  if (!iCV || !iFx || !iFy || !iFz) return staticErrorPtrNULL(QOR_HERE, -1), -1.0;
  double sum = 0.0;
  for (const Loaded& a : _LSCArrays)
    for (int k = 0; k < a.count; ++k) {
      Term& t = _Term;
      if (Fetch(a, k, iCV, t) != kSuccess ||
          RowValues(t, iCV, iFx, iFy, iFz, iDivideValues) != kSuccess)
        return staticErrorPtrNULL(QOR_HERE, -1), -1.0;
      double e = 0.0;
      for (const double r : _RowValues) e += r * r;
      sum += e;
      // An error of 0.6 on 3 pinpoints adds 0.2 at each. The parameter comes from the stored
      // pinpoint, not the converted one, so the cutting must use the array's own parametrization.
      if (ioCut)
        for (int p = 0; p < t.m; ++p) ioCut->AddWeight(t.stored[p]->GetParameter(), e / t.m);
    }
  return sum;
}
