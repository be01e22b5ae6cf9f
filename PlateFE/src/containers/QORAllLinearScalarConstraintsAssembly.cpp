/*
 * Turns the loaded scalar constraints of a surface solve into weighted normal equations and
 * measures how far a given surface is from meeting them. Both fills run through Assemble and
 * differ in the sink that takes the products and in whether a constraint is cut down to its first
 * pinpoint and row. The measures instead call Fetch to load one constraint into _Term and
 * RowValues to leave its residuals in _RowValues, then sum the squares. The weight vectors must be
 * filled beforehand, as they are indexed by array offset plus constraint number. _Term, _Psi and
 * _Row are shared scratch, so calls on one object must not overlap.
 */
#include <algorithm>
#include <cmath>

#include "PlateFE/src/containers/QORAllLinearScalarConstraints.h"
#include "PlateFE/src/containers/QORFEArcSplit.h"
#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORFEAssert.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORPlateFECutting.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORMathNxNBandSymMatrix.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORSourcePath.h"
#include "system/QORStatus.h"

namespace {

// The band assembly skips a term whose squared weight is not above this.
constexpr double kSquaredWeightChange = 1e-18;
// A tolerance used as a divisor is never below this.
constexpr double kToleranceFloor = 1e-25;
// A parameter nearer than this to a knot lies on it.
constexpr double kOnKnot = 1e-8;
// The measures' failure values.
constexpr double kMissingInput = -100.0;
// A sum of squares cannot be negative, so callers can tell both failure values from a real error
// total.
constexpr double kMeasureFailed = -1.0;
// Up to this code level only the even constraints of an array feed the cuttings.
constexpr int kEveryConstraintLevel = 5;

}  // namespace

// Adds the constraints to a band matrix, using all pinpoints and rows of each one. With nothing
// loaded, matrix and second member stay untouched and the call succeeds.
int QORAllLinearScalarConstraints::FillBandMatrix(QORMathNxNBandSymMatrix* ioM,
                                                  double* ioSecondMember, QORSingleVarBB* iUBB,
                                                  QORSingleVarBB* iVBB,
                                                  QORChangementVariables* iCV) {
  if (!IsLoaded()) return kSuccess;
  if (!ioM || !ioSecondMember || !iUBB || !iVBB || !iCV)
    return PrintCode(kNotAvailable, "Pb Ptr NULL!");
  // The layout is taken from this matrix first, because the sink below is built from _BandOfMatrix
  // and _BandIndexOffset.
  SetBandLayout(ioM->GetBandOfMatrix());
  double* coefficients = ioM->GetBandSymCoef();
  if (!coefficients) return PrintCode(kNotAvailable, "Pb Ptr NULL");
  const int nu = iUBB->GetNumberOfVertices();
  const QORFEBandSink sink(coefficients, _BandOfMatrix, _BandIndexOffset, nu, 3);
  const QORFERhs rhs(ioSecondMember, nu, nu * iVBB->GetNumberOfVertices(), true);
  return Assemble(sink, rhs, false, iUBB, iVBB, iCV);
}

// Adds only the first pinpoint and first row of each constraint, the form used for compacted
// pairs.
int QORAllLinearScalarConstraints::FillSparseLSCMatrix(QORFEMatrix* ioM, double* ioSecondMember,
                                                       QORSingleVarBB* iUBB, QORSingleVarBB* iVBB,
                                                       QORChangementVariables* iCV) {
  if (!IsLoaded()) return kSuccess;
  if (!ioM || !ioSecondMember || !iUBB || !iVBB || !iCV)
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  // The cast is unchecked: the caller must pass a QORFESparseLSCMatrix.
  auto& matrix = static_cast<QORFESparseLSCMatrix&>(*ioM);
  if (!matrix.GetCoefficients() || !matrix.IsCoupledXYZ())
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  // All arrays are checked before anything is written, so a refusal here leaves the matrix and
  // second member as they were.
  for (const Loaded& a : _LSCArrays)
    if (a.count != 2) return SurfGeoErrorMessg(" wrong call ", kFailure, QOR_HERE);
  const int nu = iUBB->GetNumberOfVertices();
  // The matrix counts three coordinates per vertex, so a size of 300 means 100 vertices.
  const QORFERhs rhs(ioSecondMember, nu, matrix.GetSizeOfMatrix() / 3, true);
  return Assemble(QORFELSCComponentSink(matrix), rhs, true, iUBB, iVBB, iCV);
}

void QORAllLinearScalarConstraints::ComputeBasisTables(QORSingleVarBB* iUBB, QORSingleVarBB* iVBB) {
  QOR_REQUIRE_AS(nullptr != iUBB, "NULL!=iUBB");
  QOR_REQUIRE_AS(nullptr != iVBB, "NULL!=iVBB");
  BuildBasisTables(*iUBB, *iVBB);
}

// The term w Σ_r (Σ_a Γ(r, a)·(∂_a F − D_a T_a))² is w Σ_r (φ_r·x − τ_r)² over the coupled
// unknowns, with φ_r = Σ_a Σ_c Γ(r, a)_c ψ_a in coordinate c and τ_r = Σ_a D_a Γ(r, a)·T_a:
// each row adds w φ_r φ_rᵀ and w τ_r φ_r. iFirstOnly takes one pinpoint and one row per
// constraint (compacted pairs).
template <class Sink>
int QORAllLinearScalarConstraints::Assemble(const Sink& iSink, const QORFERhs& iRhs,
                                            bool iFirstOnly, QORSingleVarBB* iUBB,
                                            QORSingleVarBB* iVBB, QORChangementVariables* iCV) {
  // Tables already built for these two bases are reused; otherwise EvalPsi would have nothing
  // valid to read.
  if (!HasBasisTables(iUBB, iVBB)) ComputeBasisTables(iUBB, iVBB);
  const int nu = iUBB->GetNumberOfVertices(), nv = iVBB->GetNumberOfVertices();
  _Combination.Reset(nu, nu * nv, 3);
  for (const Loaded& a : _LSCArrays) {
    for (int k = 0; k < a.count; ++k) {
      // When accumulating, the matrix already holds the previous weight, so only the change is
      // added: with 4 before and 10 now, w is 6 and the total becomes 10. A lowered weight gives a
      // negative w.
      const double now = _CurrentWeights[a.offset + k], before = _PreventWeights[a.offset + k];
      const double w = _AccumulateInMatrix ? now - before : now;
      // The band fill drops terms with |w| up to 1e-9. The compacted fill drops a term only when
      // it accumulates and the weight is exactly unchanged, so a zero weight still passes through
      // when not accumulating.
      if (iFirstOnly ? (_AccumulateInMatrix && now == before) : w * w <= kSquaredWeightChange)
        continue;
      Term& t = _Term;
      if (Fetch(a.array.get(), k, iCV, t, kFailure) != kSuccess) return kFailure;
      const int m = iFirstOnly ? 1 : t.m, rowCount = iFirstOnly ? 1 : t.rows;
      EvalPsi(t.ppcs, m, *iUBB, *iVBB);
      for (int r = 0; r < rowCount; ++r) {
        double tau = 0.0;
        for (int p = 0; p < m; ++p) {
          // The stride is the full pinpoint count t.m, even when only the first pinpoint is used.
          const QORMathPoint& g = t.gammas[r * t.m + p];
          for (int c = 0; c < 3; ++c)
            if (g[c] != 0.0) _Combination.Add(_Psi[p], g[c], c);
          double target[3];
          t.ppcs[p].GetTarget().GetCoord(target);
          // The target is multiplied by the derivative factor to match the converted derivatives:
          // a factor of 0.5, g = (1, 0, 0) and a target of (2, 5, 7) add 1 to tau.
          tau += t.factors[p] * QORFEDot(g, target);
        }
        // Reset runs once, ahead of the loops, so each row relies on Extract leaving the
        // combination empty for the next one.
        _Combination.Extract(_Row);
        QORFEAddOuterProduct(iSink, _Row, w);
        iRhs.AddComponents(_Row, w * tau);
      }
    }
  }
  // Reached only when every constraint has been added. An earlier failure keeps the old status,
  // though the matrix may already hold some terms.
  _Status = 0;
  return kSuccess;
}

// Returns the number of coefficients per band row: three coordinates for nu vertices over bandV +
// 1 steps in v. With nu = 10 and bandV = 3 that is 120. Failures give -1.
int QORAllLinearScalarConstraints::GetBandWidth(QORSingleVarBB* iUBB, QORSingleVarBB* iVBB,
                                                QORChangementVariables* iCV) {
  if (!IsLoaded()) return SurfGeoErrorMessg(" Attention contraintes nnon chargees ", -1, QOR_HERE);
  if (!iUBB || !iVBB || !iCV) return staticErrorPtrNULL(QOR_HERE, -1);
  const int degV = iVBB->GetDegree();
  // The degree is the least band, as a single pinpoint already couples degV + 1 vertices in v.
  // Constraints whose pinpoints lie far apart in v widen it.
  int bandV = degV;
  for (const Loaded& a : _LSCArrays) {
    for (int k = 0; k < a.count; ++k) {
      QORIMathPlatePPCArray* ppcs = nullptr;
      const QORMathGridOfPoints* gammas = nullptr;
      a.array->GetPPCArray(k, ppcs);
      a.array->GetGammas(k, gammas);
      if (!ppcs || !gammas) return staticErrorPtrNULL(QOR_HERE, -1);
      int m = 0;
      ppcs->GetNumberOfPinpointConstraints(m);
      QORFESpan span(degV);
      for (int p = 0; p < m; ++p) {
        QORMathPlatePinpointConstraint ppc;
        GetPPC(ppcs, iCV, p, ppc);
        span.Add(QORFEFirstVertexOf(iVBB->GetKnotVector(), ppc.GetUV().GetY()));
      }
      bandV = span.Band(bandV);
    }
  }
  return 3 * iUBB->GetNumberOfVertices() * (bandV + 1);
}

// Sums weight times squared row residuals: a weight of 2 with rows 3 and 4 adds 2 * (9 + 16) = 50.
// If a Fetch fails, oLeastSquares keeps the partial sum.
int QORAllLinearScalarConstraints::ComputeLeastSquares(
    double& oLeastSquares, QORChangementVariables* iCV, const QORMathFunctionXY* iFx,
    const QORMathFunctionXY* iFy, const QORMathFunctionXY* iFz, bool iDivideValues) {
  oLeastSquares = 0.0;
  if (!IsLoaded()) return kSuccess;
  if (!iCV || !iFx || !iFy || !iFz) return staticErrorPtrNULL(QOR_HERE, kFailure);
  for (const Loaded& a : _LSCArrays) {
    for (int k = 0; k < a.count; ++k) {
      Term& t = _Term;
      if (Fetch(a.array.get(), k, iCV, t, kFailure) != kSuccess) return kFailure;
      RowValues(t, t.rows, t.m, iCV, iFx, iFy, iFz, iDivideValues);
      double sum = 0.0;
      for (const double r : _RowValues) sum += r * r;
      oLeastSquares += _CurrentWeights[a.offset + k] * sum;
    }
  }
  return kSuccess;
}

// Unlike ComputeLeastSquares, the returned sum leaves the weights out, and below the full code
// level it covers only the constraints visited. Either cutting may be null.
double QORAllLinearScalarConstraints::AddErrorsToCuttings(
    QORChangementVariables* iCV, const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy,
    const QORMathFunctionXY* iFz, QORPlateFECutting* ioCutU, QORPlateFECutting* ioCutV,
    bool iDivideValues) {
  if (!IsLoaded()) return 0.0;
  if (_Compacted)
    return CompactedErrorsToCuttings(iCV, iFx, iFy, iFz, ioCutU, ioCutV, iDivideValues);
  if (!iCV || !iFx || !iFy || !iFz)
    return staticErrorPtrNULL(QOR_HERE, static_cast<int>(kMissingInput));
  const int step = _CodeLevel >= kEveryConstraintLevel ? 1 : 2;
  double sum = 0.0;
  for (const Loaded& a : _LSCArrays) {
    for (int k = 0; k < a.count; k += step) {
      Term& t = _Term;
      QOR_REQUIRE_AS(Fetch(a.array.get(), k, iCV, t, kFailure) == kSuccess, "NULL!=PPCs");
      RowValues(t, t.rows, t.m, iCV, iFx, iFy, iFz, iDivideValues);
      double e = 0.0;
      for (const double r : _RowValues) e += r * r;
      sum += e;
      for (int p = 0; p < t.m; ++p) {
        const QORMathPoint2D& uv = t.stored[p]->GetUV();
        // The error is split evenly, so one constraint hands each cutting e in total: e = 6 over
        // three pinpoints gives 2 at each. The stored parameters are used, not the converted ones.
        if (ioCutU) ioCutU->AddWeight(uv.GetX(), e / t.m);
        if (ioCutV) ioCutV->AddWeight(uv.GetY(), e / t.m);
      }
    }
  }
  return sum;
}

// Works on the first pinpoint and row only, and returns squared ratios to the tolerance instead of
// raw squared residuals. Cuttings may already have received weights when a later constraint fails.
double QORAllLinearScalarConstraints::CompactedErrorsToCuttings(
    QORChangementVariables* iCV, const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy,
    const QORMathFunctionXY* iFz, QORPlateFECutting* ioCutU, QORPlateFECutting* ioCutV,
    bool iDivideValues) {
  if (!iCV || !iFx || !iFy || !iFz)
    return staticErrorPtrNULL(QOR_HERE, static_cast<int>(kMissingInput));
  double sum = 0.0;
  for (const Loaded& a : _LSCArrays) {
    // The comma drops the report's integer result, so the caller receives kMeasureFailed.
    if (a.count != 2) return SurfGeoErrorMessg(" wrong call ", kFailure, QOR_HERE), kMeasureFailed;
    for (int k = 0; k < 2; ++k) {
      Term& t = _Term;
      if (Fetch(a.array.get(), k, iCV, t, -100) != kSuccess) return kMissingInput;
      RowValues(t, 1, 1, iCV, iFx, iFy, iFz, iDivideValues);
      const QORMathPlatePinpointConstraint& ppc = t.ppcs[0];
      // Divided values are compared with the stored tolerance, undivided ones with the tolerance
      // scaled by the derivative orders, so both sides share one unit. A residual of 0.02 against
      // 0.01 gives q = 2 and e = 4.
      const double tol = std::max(
          kToleranceFloor,
          iDivideValues ? a.tolerances[k]
                        : iCV->ScaleDerivative(ppc.GetOrderU(), ppc.GetOrderV(), a.tolerances[k]));
      const double q = _RowValues[0] / tol, e = q * q;
      sum += e;
      const QORMathPoint2D& uv = t.stored[0]->GetUV();
      if (ioCutU) ioCutU->AddWeight(uv.GetX(), e);
      if (ioCutV) ioCutV->AddWeight(uv.GetY(), e);
    }
  }
  return sum;
}

// Spreads the compacted constraints' weighted errors over the knot arcs of one direction, 1 for u
// and 2 for v; iKnots must belong to that direction. Containers that are not compacted give 0.
// oMaxRatio stays 0 on a failure.
double QORAllLinearScalarConstraints::EvalErrorPerArc(
    QORChangementVariables* iCV, const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy,
    const QORMathFunctionXY* iFz, int iDir, const QORKnotVector* iKnots, double* ioErrorPerArc,
    double* ioRatioPerArc, QORPlateFECutting* ioCut, double& oMaxRatio) {
  oMaxRatio = 0.0;
  if (!IsLoaded() || !_Compacted) return 0.0;
  if (iDir != 1 && iDir != 2)
    return SurfGeoErrorMessg("  iDir>2 || iDir<1 ", kFailure, QOR_HERE), kMeasureFailed;
  if (!iCV || !iFx || !iFy || !iFz || !ioErrorPerArc || !iKnots)
    return staticErrorPtrNULL(QOR_HERE, -1);
  const int arcs = iKnots->GetNumberOfArcs();
  if (arcs < 1) return staticErrorPtrNULL(QOR_HERE, -1);
  double running = -1.0;
  for (const Loaded& a : _LSCArrays) {
    if (a.count != 2) return SurfGeoErrorMessg(" wrong call ", kFailure, QOR_HERE), kMeasureFailed;
    for (int k = 0; k < 2; ++k) {
      Term& t = _Term;
      if (Fetch(a.array.get(), k, iCV, t, -100) != kSuccess) return kMissingInput;
      RowValues(t, 1, 1, iCV, iFx, iFy, iFz, 0);
      const QORMathPlatePinpointConstraint& ppc = t.ppcs[0];
      const double e = std::fabs(_RowValues[0]);
      const double rho =
          e / std::max(kToleranceFloor,
                       iCV->ScaleDerivative(ppc.GetOrderU(), ppc.GetOrderV(), a.tolerances[k]));
      running = std::max(running, rho);
      // The arc total takes the weighted square, while the cutting takes the unweighted squared
      // ratio. With e = 0.02, a tolerance of 0.01 and a weight of 50, the arc gains 0.02 and the
      // cutting 4.
      const double term = e * e * _CurrentWeights[a.offset + k];
      const double p = iDir == 1 ? t.stored[0]->GetUV().GetX() : t.stored[0]->GetUV().GetY();
      if (arcs == 1) {
        ioErrorPerArc[0] += term;
        if (ioRatioPerArc) ioRatioPerArc[0] = std::max(ioRatioPerArc[0], rho);
      } else {
        int arc = 1;  // each constraint searches from the first arc
        QORFEAddToArcs(*iKnots, p, kOnKnot, term, rho, arc, ioErrorPerArc, ioRatioPerArc);
      }
      if (ioCut) ioCut->AddWeight(p, rho * rho);
    }
  }
  oMaxRatio = std::max(0.0, running);
  double sum = 0.0;
  // The arc errors are added to and never cleared here, so the sum includes whatever the caller
  // left in them.
  for (int i = 0; i < arcs; ++i) sum += ioErrorPerArc[i];
  return sum;
}
