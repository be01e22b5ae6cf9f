/*
 * Turns the loaded linear constraints into terms of the plate system and measures how far a
 * solution misses them. The band and sparse entry points mainly choose a sink and where the bases
 * are taken; both then run Assemble, which fetches a constraint, reads its coefficients into
 * _Kappa, evaluates _Psi and adds one outer product per row. The measures share the fetch and
 * coefficient steps, then take per-row squares from RowErrors. _Term, _Kappa and _RowErrors are
 * overwritten for each constraint, so these steps must keep their order. Weights must be allocated
 * before assembling or measuring.
 */
#include <algorithm>
#include <cmath>

#include "PlateFE/src/containers/QORAllLinearXYZConstraints.h"
#include "PlateFE/src/containers/QORFEArcSplit.h"
#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORPlateFECutting.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORMathNxNBandSymMatrix.h"
#include "math/QORTolerance.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORHYXOutput.h"
#include "system/QORSourcePath.h"
#include "system/QORStatus.h"

namespace {

// The measures' failure values.
constexpr double kMeasureFailed = -999.0;
constexpr double kMeasureMissing = -1.0;
// A parameter nearer than this to a knot lies on it.
constexpr double kOnKnot = 1e-8;

// Floor for tolerances and threshold below which a weight change counts as none.
double Epsilon() {
  return QORGetDefaultTolerance()->GetEpsilon();
}

}  // namespace

int QORAllLinearXYZConstraints::FillBandMatrix(QORMathNxNBandSymMatrix* ioM, double* ioSecondMember,
                                               QORSingleVarBB* iUBB, QORSingleVarBB* iVBB,
                                               QORChangementVariables* iCV) {
  // Tested before the pointers, so with nothing loaded even null arguments give success and the
  // system stays untouched.
  if (!IsLoaded()) return kSuccess;
  if (!ioM || !ioSecondMember || !iUBB || !iVBB || !iCV)
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  // Must precede the sink, which is built from _BandOfMatrix and _BandIndexOffset. The matrix
  // needs at least the band that GetBandWidth returns, or products between distant pinpoints have
  // no diagonal to go to.
  SetBandLayout(ioM->GetBandOfMatrix());
  double* coefficients = ioM->GetBandSymCoef();
  if (!coefficients) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const int nu = iUBB->GetNumberOfVertices();
  const QORFEBandSink sink(coefficients, _BandOfMatrix, _BandIndexOffset, nu);
  const QORFERhs rhs(ioSecondMember, nu, nu * iVBB->GetNumberOfVertices(), false);
  return Assemble(sink, rhs, iUBB, iVBB, iCV, false);
}

int QORAllLinearXYZConstraints::FillSparseLSCMatrix(QORFEMatrix* ioM, double* ioSecondMember,
                                                    QORSingleVarBB* iUBB, QORSingleVarBB* iVBB,
                                                    QORChangementVariables* iCV) {
  if (!IsLoaded()) return kSuccess;
  if (!ioM || !ioSecondMember || !iUBB || !iVBB || !iCV)
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  // A single constraint with its pinpoints apart clears _SamePoint, which closes this storage to
  // the whole container.
  if (!_SamePoint)
    return SurfGeoErrorMessg(
        " les lxyz ne sont pas formes d'un meme point 2D => pas de compactage ", kFailure,
        QOR_HERE);
  // The cast is unchecked, so the caller must pass a QORFESparseLSCMatrix. A coupled matrix is
  // refused because these terms form one scalar matrix shared by x, y and z.
  auto& matrix = static_cast<QORFESparseLSCMatrix&>(*ioM);
  if (!matrix.GetCoefficients() || matrix.IsCoupledXYZ())
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  const int nu = iUBB->GetNumberOfVertices();
  const QORFERhs rhs(ioSecondMember, nu, matrix.GetSizeOfMatrix(), false);
  return Assemble(QORFELSCSink(matrix), rhs, iUBB, iVBB, iCV, true);
}

int QORAllLinearXYZConstraints::ComputeBasisTables(QORSingleVarBB* iUBB, QORSingleVarBB* iVBB) {
  if (!iUBB || !iVBB) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // Assemble calls this itself when HasBasisTables finds none that fit the two bases, so a prior
  // call is optional.
  if (_MaxPPCPerLSC < 1) return staticErrorPtrNULL(QOR_HERE, kFailure);
  BuildBasisTables(*iUBB, *iVBB);
  return kSuccess;
}

// The term w Σ_r (Σ_a κ(r, a) (∂_a F − D_a T_a))² is w Σ_r (φ_r·x − τ_r)² with
// φ_r = Σ_a κ(r, a) ψ_a, ψ_a the derivative of pinpoint a of the tensor-product basis, and
// τ_r = Σ_a κ(r, a) D_a T_a: each row adds w φ_r φ_rᵀ and w φ_r τ_r, the sum over the
// pinpoint pairs of s_ab ψ_a ψ_bᵀ and s_ab ψ_a D_b T_b.
template <class Sink>
int QORAllLinearXYZConstraints::Assemble(const Sink& iSink, const QORFERhs& iRhs,
                                         QORSingleVarBB* iUBB, QORSingleVarBB* iVBB,
                                         QORChangementVariables* iCV, bool iAtFirstPoint) {
  if (_CurrentWeights.empty()) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (!HasBasisTables(iUBB, iVBB) && ComputeBasisTables(iUBB, iVBB) != kSuccess)
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  const double epsilon = Epsilon();
  const int nu = iUBB->GetNumberOfVertices(), nv = iVBB->GetNumberOfVertices();
  _Combination.Reset(nu, nu * nv, 1);
  // The normalised coefficients keep the user's row up to one factor. With D = (2, 4) and λ = (1,
  // 1), S is 0.75 and λ' is (0.667, 0.333), so τ becomes 1.333 (T_0 + T_1). ScaleTolerance divides
  // by the same 0.75, which leaves the error-to-tolerance ratio unchanged.
  const Coefficients how = IsNormalised() ? Coefficients::kNormalised : Coefficients::kOverFactor;
  for (const Loaded& a : _LXYZArrays) {
    for (int k = 0; k < a.count; ++k) {
      const double now = _CurrentWeights[a.offset + k], before = _PreventWeights[a.offset + k];
      // In accumulating mode the matrix already holds the term at its previous weight, so just the
      // difference goes in: from 4 to 10 adds 6, from 10 to 4 adds −6. An unchanged weight is
      // skipped before the costly fetch and basis evaluation.
      if (_AccumulateInMatrix && std::fabs(now - before) < epsilon) continue;
      const double w = _AccumulateInMatrix ? now - before : now;
      Term& t = _Term;
      if (Fetch(a.array.get(), k, iCV, t) != kSuccess) return kFailure;
      if (ReadCoefficients(a.array.get(), k, iCV, t, how) != kSuccess)
        return staticErrorPtrNULL(QOR_HERE, kFailure);
      // Moves the converted pinpoints onto the first one's parameters, so that EvalPsi gives each
      // of them the same non-zero basis functions. It has to happen before EvalPsi; targets and
      // factors are not altered.
      if (iAtFirstPoint)
        for (int p = 1; p < t.m; ++p) t.ppcs[p].SetUV(t.ppcs[0].GetUV());
      EvalPsi(t.ppcs, t.m, *iUBB, *iVBB);
      for (int r = 0; r < t.rows; ++r) {
        double tau[3] = {0.0, 0.0, 0.0};
        for (int p = 0; p < t.m; ++p) {
          const double kappa = _Kappa[r * t.m + p];
          // An exact zero contributes nothing to φ or τ, and skipping it keeps needless entries
          // out of the row.
          if (kappa == 0.0) continue;
          _Combination.Add(_Psi[p], kappa);
          for (int c = 0; c < 3; ++c) tau[c] += kappa * t.factors[p] * t.ppcs[p].GetTarget()[c];
        }
        // _Combination is reset once, before the loops, so each row relies on Extract to hand over
        // its sum and leave the accumulator empty for the next one.
        _Combination.Extract(_Row);
        QORFEAddOuterProduct(iSink, _Row, w);
        iRhs.Add(_Row, w, tau);
      }
    }
  }
  // Reached when all constraints went in; an earlier failure return leaves _Status as it was.
  _Status = 0;
  return kSuccess;
}

int QORAllLinearXYZConstraints::GetBandWidth(QORSingleVarBB* iUBB, QORSingleVarBB* iVBB,
                                             QORChangementVariables* iCV) {
  if (!IsLoaded()) return SurfGeoErrorMessg(" Attention contraintes nnon chargees ", -1, QOR_HERE);
  if (!iUBB || !iVBB || !iCV) return staticErrorPtrNULL(QOR_HERE, -1);
  const int degU = iUBB->GetDegree(), degV = iVBB->GetDegree();
  int bandU = degU, bandV = degV;
  for (const Loaded& a : _LXYZArrays) {
    for (int k = 0; k < a.count; ++k) {
      QORIMathPlatePPCArray* ppcs = nullptr;
      a.array->GetPPCArray(k, ppcs);
      if (!ppcs) return staticErrorPtrNULL(QOR_HERE, -1);
      int m = 0;
      ppcs->GetNumberOfPinpointConstraints(m);
      // The spans are restarted for each constraint, because only pinpoints of the same constraint
      // are multiplied together. For degree 5 and first vertices 2 and 4, the supports run from 2
      // to 9, a band of 7 instead of 5.
      QORFESpan spanU(degU), spanV(degV);
      for (int p = 0; p < m; ++p) {
        QORMathPlatePinpointConstraint ppc;
        GetPPC(ppcs, iCV, p, ppc);
        spanU.Add(QORFEFirstVertexOf(iUBB->GetKnotVector(), ppc.GetUV().GetX()));
        spanV.Add(QORFEFirstVertexOf(iVBB->GetKnotVector(), ppc.GetUV().GetY()));
      }
      bandU = spanU.Band(bandU);
      bandV = spanV.Band(bandV);
    }
  }
  // Unknowns are counted along u first, so a step of one vertex in v costs NU diagonals. With NU =
  // 10 and bandV = 7 the result is 80, against 60 for a constraint within one support of degree 5.
  const int width = (bandV + 1) * iUBB->GetNumberOfVertices();
  QORHYXOutput& out = QORHYXOutput::GetOut();
  if (bandV > degV) out << "Warning LXYZ a cheval d'une Iso-V" << QORendl;
  // Only a hint that counting along v first would be narrower, as with NU = 20, NV = 10 and both
  // bands 5: 120 against 60. The returned width still follows the numbering in use.
  if (width > (bandU + 1) * iVBB->GetNumberOfVertices())
    out << "Warning Band non Optimale pour LXYZ !" << QORendl;
  return width;
}

int QORAllLinearXYZConstraints::ComputeLeastSquares(
    double& oLeastSquares, QORChangementVariables* iCV, const QORMathFunctionXY* iFx,
    const QORMathFunctionXY* iFy, const QORMathFunctionXY* iFz, bool iDivideValues) {
  oLeastSquares = 0.0;
  if (!IsLoaded()) return kSuccess;
  if (!iCV || !iFx || !iFy || !iFz || _CurrentWeights.empty())
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  // Normalised coefficients go with residuals in solver units; once the values are divided, the
  // stored λ apply directly.
  const Coefficients how =
      IsNormalised() && !iDivideValues ? Coefficients::kNormalised : Coefficients::kStored;
  for (const Loaded& a : _LXYZArrays) {
    for (int k = 0; k < a.count; ++k) {
      Term& t = _Term;
      if (Fetch(a.array.get(), k, iCV, t) != kSuccess) return kFailure;
      if (ReadCoefficients(a.array.get(), k, iCV, t, how) != kSuccess)
        return SurfGeoErrorMessg(" echec conversion", kFailure, QOR_HERE);
      RowErrors(t, iCV, iFx, iFy, iFz, iDivideValues);
      double sum = 0.0;
      for (const double e : _RowErrors) sum += e;
      // Uses the full current weight even in accumulating mode, since this is the value of the
      // whole sum and not an increment.
      oLeastSquares += _CurrentWeights[a.offset + k] * sum;
    }
  }
  return kSuccess;
}

double QORAllLinearXYZConstraints::AddErrorsToCuttings(
    QORChangementVariables* iCV, const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy,
    const QORMathFunctionXY* iFz, QORPlateFECutting* ioCutU, QORPlateFECutting* ioCutV,
    bool iDivideValues, double& oMaxError) {
  oMaxError = 0.0;
  if (!IsLoaded()) return 0.0;
  // A sum of squares cannot be negative, so a caller can tell −999 from a result.
  if (!iCV || !iFx || !iFy || !iFz || _CurrentWeights.empty())
    return staticErrorPtrNULL(QOR_HERE, static_cast<int>(kMeasureFailed));
  const double epsilon = Epsilon();
  double sum = 0.0;
  for (const Loaded& a : _LXYZArrays) {
    for (int k = 0; k < a.count; ++k) {
      Term& t = _Term;
      if (Fetch(a.array.get(), k, iCV, t) != kSuccess) return kMeasureFailed;
      double tol = a.tolerances[k];
      Coefficients how = Coefficients::kStored;
      if (!iDivideValues)
        how = IsNormalised() ? Coefficients::kNormalised : Coefficients::kOverFactor;
      // The tolerance is scaled only along with the coefficients; scaling one without the other
      // would distort the ratio. The comma drops the message's own return value and gives back
      // kMeasureFailed.
      if (ReadCoefficients(a.array.get(), k, iCV, t, how) != kSuccess ||
          (!iDivideValues && ScaleTolerance(a.array.get(), k, iCV, tol) != kSuccess))
        return SurfGeoErrorMessg(" echec conversion", kFailure, QOR_HERE), kMeasureFailed;
      RowErrors(t, iCV, iFx, iFy, iFz, iDivideValues);
      // Keeps the division finite for a zero tolerance. With a tolerance of 0.01 and row squares
      // of 1e-4 and 3e-4, e is 4: a squared ratio summed over the rows, and oMaxError is its
      // maximum.
      const double floor = std::max(tol, epsilon);
      double e = 0.0;
      for (const double r : _RowErrors) e += r;
      e /= floor * floor;
      sum += e;
      oMaxError = std::max(oMaxError, e);
      // Coincident pinpoints put the whole error at the first one; otherwise each gets an equal
      // share, so the total added stays e. The stored pinpoints are used because the cuttings are
      // in user parameters.
      const int n = _SamePoint ? 1 : t.m;
      for (int p = 0; p < n; ++p) {
        const QORMathPoint2D& uv = t.stored[p]->GetUV();
        if (ioCutU) ioCutU->AddWeight(uv.GetX(), e / n);
        if (ioCutV) ioCutV->AddWeight(uv.GetY(), e / n);
      }
    }
  }
  return sum;
}

double QORAllLinearXYZConstraints::EvalErrorPerArc(
    QORChangementVariables* iCV, const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy,
    const QORMathFunctionXY* iFz, const QORKnotVector* iKnotsU, const QORKnotVector* iKnotsV,
    double* ioErrorPerArcU, double* ioErrorPerArcV, double* ioRatioPerArcU, double* ioRatioPerArcV,
    QORPlateFECutting* ioCutU, QORPlateFECutting* ioCutV, double& oMaxRatio) {
  oMaxRatio = 0.0;
  if (!IsLoaded()) return 0.0;
  if (!iCV || !iFx || !iFy || !iFz)
    return staticErrorPtrNULL(QOR_HERE, static_cast<int>(kMeasureFailed));
  if (_CurrentWeights.empty() || !iKnotsU || !iKnotsV)
    return staticErrorPtrNULL(QOR_HERE, static_cast<int>(kMeasureMissing));
  const double epsilon = Epsilon();
  // Without an error array the ratios of that direction are not written either.
  const bool withU = ioErrorPerArcU && iKnotsU->GetNumberOfKnots() > 1;
  const bool withV = ioErrorPerArcV && iKnotsV->GetNumberOfKnots() > 1;
  int arcU = 1, arcV = 1;
  const Coefficients how = IsNormalised() ? Coefficients::kNormalised : Coefficients::kOverFactor;
  for (const Loaded& a : _LXYZArrays) {
    for (int k = 0; k < a.count; ++k) {
      Term& t = _Term;
      if (Fetch(a.array.get(), k, iCV, t) != kSuccess) return kMeasureFailed;
      double tol = std::max(a.tolerances[k], epsilon);
      if (ReadCoefficients(a.array.get(), k, iCV, t, how) != kSuccess ||
          ScaleTolerance(a.array.get(), k, iCV, tol) != kSuccess)
        return SurfGeoErrorMessg(" echec conversion", static_cast<int>(kMeasureFailed), QOR_HERE);
      RowErrors(t, iCV, iFx, iFy, iFz, 0);
      double E = 0.0, largest = 0.0;
      for (const double r : _RowErrors) E += r, largest = std::max(largest, r);
      // Unlike the squared sum in AddErrorsToCuttings, this is a plain ratio of the worst row:
      // squares of 1e-4 and 3e-4 at tolerance 0.01 give 1.73.
      const double rho = std::sqrt(largest / (tol * tol));
      oMaxRatio = std::max(oMaxRatio, rho);
      const int n = _SamePoint ? 1 : t.m;
      // The arcs receive the weighted term, as in the least squares, while the cuttings receive
      // the unweighted squared ratio.
      const double onArc = E * _CurrentWeights[a.offset + k] / n, onCut = E / (tol * tol) / n;
      for (int p = 0; p < n; ++p) {
        const QORMathPoint2D& uv = t.stored[p]->GetUV();
        if (withU)
          QORFEAddToArcs(*iKnotsU, uv.GetX(), kOnKnot, onArc, rho, arcU, ioErrorPerArcU,
                         ioRatioPerArcU);
        if (withV)
          QORFEAddToArcs(*iKnotsV, uv.GetY(), kOnKnot, onArc, rho, arcV, ioErrorPerArcV,
                         ioRatioPerArcV);
        if (ioCutU) ioCutU->AddWeight(uv.GetX(), onCut);
        if (ioCutV) ioCutV->AddWeight(uv.GetY(), onCut);
      }
    }
  }
  // Sums the caller's arrays as they stand, so values present on entry count too. With both arrays
  // given, a constraint enters once per direction.
  double result = 0.0;
  if (ioErrorPerArcU)
    for (int i = 0; i < iKnotsU->GetNumberOfArcs(); ++i) result += ioErrorPerArcU[i];
  if (ioErrorPerArcV)
    for (int i = 0; i < iKnotsV->GetNumberOfArcs(); ++i) result += ioErrorPerArcV[i];
  return result;
}
