/*
 * Measures how far a deformed plate lies from its pinpoint targets and builds the Newton system of
 * a cost that grows as a power of the normalised error. The three public operations share
 * Deviation, which gives d and h for one pinpoint, so they agree on sign and tolerance. Arrays are
 * numbered from 1 and pinpoints from 0, hence the i - 1 on the array storage. FillMatrixNonLinear
 * also needs the current weights, which must be filled beforehand; the two error measures use
 * none.
 */
#include "PlateFE/src/containers/QORAllPinpointConstraintsNL.h"

#include <algorithm>
#include <cmath>

#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORFEAssert.h"
#include "PlateFE/src/numerics/QORFESparsePPMatrix.h"
#include "PlateFE/src/numerics/QORPlateFECutting.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "QORSurfGeoErrorMessg.h"
#include "system/QORSourcePath.h"

namespace {

// The failure value of every operation here.
constexpr int kNullInput = -100;
// A tolerance used as a divisor is never below this.
constexpr double kToleranceFloor = 1e-25;
// The quadratic share of the term: kLargeShare / h from a half tolerance of
// kLargeHalfTolerance on, else kSmallShare.
constexpr double kLargeShare = 0.001;
constexpr double kSmallShare = 0.01;
constexpr double kLargeHalfTolerance = 1.0;

double Failed(const char* iMsg = "Erreur Ptr NULL!") {
  return QORFEAllConstraints::PrintCode(kNullInput, iMsg);
}

}  // namespace

QORAllPinpointConstraintsNL::QORAllPinpointConstraintsNL(int iCodeLevel)
    : QORAllPinpointConstraints(iCodeLevel) {}

QORAllPinpointConstraintsNL::~QORAllPinpointConstraintsNL() = default;

void QORAllPinpointConstraintsNL::Deviation(int i, int j, QORChangementVariables* iCV,
                                            const QORMathFunctionXY* iFx,
                                            const QORMathFunctionXY* iFy,
                                            const QORMathFunctionXY* iFz,
                                            QORMathPlatePinpointConstraint& oPPC, double oD[3],
                                            double& oH) const {
  // The pinpoint is converted first, because the residual is taken on the converted copy, which
  // the caller also gets back for its orders.
  GetPPC(_PPCArrays[i - 1].array.get(), iCV, j, oPPC);
  EvalResidualXYZ(iCV, iFx, iFy, iFz, &oPPC, &oD[0], &oD[1], &oD[2], 1);
  for (int c = 0; c < 3; ++c) oD[c] = -oD[c];
  // The floor is applied before halving, so h stays positive even for a zero or negative tolerance
  // and can be divided by. A tolerance of 0.2 gives half = 0.1 and h = 0.01; a tolerance of 0
  // gives h = 2.5e-51.
  const double half = std::max(kToleranceFloor, _PPCArrays[i - 1].tolerances[j]) / 2.0;
  oH = half * half;
}

double QORAllPinpointConstraintsNL::AddErrorsToCuttingsNL(QORChangementVariables* iCV,
                                                          const QORMathFunctionXY* iFx,
                                                          const QORMathFunctionXY* iFy,
                                                          const QORMathFunctionXY* iFz,
                                                          QORPlateFECutting* ioCutU,
                                                          QORPlateFECutting* ioCutV, int iPower) {
  if (!iCV || !iFx || !iFy || !iFz) return Failed();
  if (!IsLoaded()) return 0.0;
  double sum = 0.0;
  for (int i = 1; i <= _NbArrays; ++i) {
    // Arrays at another level are left out of the sum here, whereas FillMatrixNonLinear and
    // EvalErrorNL take them in.
    if (_Levels[i] != 0) continue;
    const Array& a = _PPCArrays[i - 1];
    for (int j = 0; j < a.count; ++j) {
      QORMathPlatePinpointConstraint ppc;
      double d[3], h = 0.0;
      Deviation(i, j, iCV, iFx, iFy, iFz, ppc, d, h);
      // The power applies to the error of the whole vector, not to each coordinate as in
      // FillMatrixNonLinear. With d = (0.1, 0, 0.2) and h = 0.01, e is 5, and a power of 2 gives v
      // = 25. With a power of 0 or less the sum is the number of active pinpoints.
      const double e = (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / h;
      const double v = iPower <= 0 ? 1.0 : std::pow(e, iPower);
      sum += v;
      // The value is already in the sum at this point: a failed addition raises a warning and the
      // loop goes on.
      if (!AddToCuttingsAt(a, j, v, ioCutU, ioCutV)) staticWarningPtrNULL(QOR_HERE);
    }
  }
  return sum;
}

// For a pinpoint of weight w with φ = 1/f (f its derivative factor), ψ the derivative of
// its orders of the basis: ∂d_c/∂x_c = −φψ, so −∂(J/2)/∂x_c = w φ (p E_c + s) d_c ψ / h and
// the Hessian is w φ² (p (2p − 1) E_c + s) ψψᵀ / h, with E_c = e_c^(p−1).
double QORAllPinpointConstraintsNL::FillMatrixNonLinear(
    int iPower, double* ioRhsX, double* ioRhsY, double* ioRhsZ, const QORMathFunctionXY* iFx,
    const QORMathFunctionXY* iFy, const QORMathFunctionXY* iFz, QORSingleVarBB* iUBasis,
    QORSingleVarBB* iVBasis, QORChangementVariables* iCV, QORFEMatrix* ioMX, QORFEMatrix* ioMY,
    QORFEMatrix* ioMZ) {
  if (!ioRhsX || !ioRhsY || !ioRhsZ || !iFx || !iFy || !iFz || _CurrentWeights.empty())
    return Failed();
  if (!iUBasis || !iVBasis || !iCV) return Failed();
  const int nu = iUBasis->GetNumberOfVertices(), n = nu * iVBasis->GetNumberOfVertices();
  double* rhs[3] = {ioRhsX, ioRhsY, ioRhsZ};
  for (double* r : rhs) std::fill(r, r + n, 0.0);
  if (!HasBasisTables(iUBasis, iVBasis)) ComputeBasisTables(iUBasis, iVBasis);
  QORFEMatrix* matrices[3] = {ioMX, ioMY, ioMZ};
  // One missing matrix is enough to skip all three; the second members and the returned value are
  // still computed.
  const bool withMatrices = ioMX && ioMY && ioMZ;
  // All three matrices are checked before a term is added, so this failure leaves none of them
  // partly filled, though the second members are already zero.
  if (withMatrices)
    for (QORFEMatrix* m : matrices)
      if (!m->GetCoefficients()) return Failed();
  const double p = iPower;
  double J = 0.0;
  for (int i = 1; i <= _NbArrays; ++i) {
    const Array& a = _PPCArrays[i - 1];
    const double* w = _CurrentWeights.data() + WeightOffset(i);
    int j = 0;
    while (j < a.count) {
      // The run [j, end) of pinpoints at one converted (u, v), evaluated once.
      QORMathPlatePinpointConstraint first, next;
      GetPPC(a.array.get(), iCV, j, first);
      int end = j + 1, ou = first.GetOrderU(), ov = first.GetOrderV();
      for (; end < a.count; ++end) {
        GetPPC(a.array.get(), iCV, end, next);
        // Only neighbours are grouped. A pinpoint that returns to the same (u, v) after a
        // different one starts a new run, which costs another evaluation but changes no result.
        if (!(next.GetUV() == first.GetUV())) break;
        ou = std::max(ou, next.GetOrderU());
        ov = std::max(ov, next.GetOrderV());
      }
      // The highest orders of the run are requested so that Derivative can serve each of its
      // pinpoints from this one evaluation.
      _TabUV.Eval(*iUBasis, *iVBasis, ou, ov, first.GetUV().GetX(), first.GetUV().GetY());
      for (int k = j; k < end; ++k) {
        QORMathPlatePinpointConstraint ppc;
        double d[3], h = 0.0;
        Deviation(i, k, iCV, iFx, iFy, iFz, ppc, d, h);
        const double phi = 1.0 / iCV->DerivativeFactor(ppc.GetOrderU(), ppc.GetOrderV());
        // A half tolerance of 2 has h = 4 and gives s = 0.00025; one of 0.1 gives s = 0.01.
        const double s = std::sqrt(h) >= kLargeHalfTolerance ? kLargeShare / h : kSmallShare;
        _TabUV.Derivative(ppc.GetOrderU(), ppc.GetOrderV(), _ValUV);
        double sum = 0.0;
        for (int c = 0; c < 3; ++c) {
          const double e = d[c] * d[c] / h;
          // Powers of 1 or less skip pow, whose negative exponent would give infinity at e = 0 for
          // a power of 0.
          const double E = iPower <= 1 ? 1.0 : std::pow(e, iPower - 1);
          sum += E * e;
          // Example with w = phi = 1, p = 2, d_c = 0.2 and h = 0.01: e = E = 4 and s = 0.01, so
          // the second member gets 100 · 8.01 · 0.2 = 160.2 times ψ and the matrix 100 · 24.01 =
          // 2401 times ψψᵀ.
          const double g = w[k] * phi / h;
          for (const QORFEEntry& entry : _ValUV.entries)
            rhs[c][entry.b * nu + entry.a] += (g * p * E + g * s) * d[c] * entry.value;
          if (withMatrices)
            QORFEAddOuterProduct(QORFEPPSink(static_cast<QORFESparsePPMatrix&>(*matrices[c])),
                                 _ValUV, g * phi * ((2.0 * p - 1.0) * p * E + s));
        }
        J += w[k] * (s * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / h + sum);
      }
      j = end;
    }
  }
  _Status = 0;
  return J / 2.0;
}

double QORAllPinpointConstraintsNL::EvalErrorNL(QORSingleVarBB* iUBasis, QORSingleVarBB* iVBasis,
                                                QORChangementVariables* iCV,
                                                const QORMathFunctionXY* iFx,
                                                const QORMathFunctionXY* iFy,
                                                const QORMathFunctionXY* iFz) {
  if (!iUBasis || !iVBasis || !iCV || !iFx || !iFy || !iFz) return Failed();
  if (!HasBasisTables(iUBasis, iVBasis)) ComputeBasisTables(iUBasis, iVBasis);
  double largest = 0.0;
  for (int i = 1; i <= _NbArrays; ++i)
    for (int j = 0; j < _PPCArrays[i - 1].count; ++j) {
      QORMathPlatePinpointConstraint ppc;
      double d[3], h = 0.0;
      Deviation(i, j, iCV, iFx, iFy, iFz, ppc, d, h);
      // This is a maximum over coordinates, not a vector length: d = (0.3, 0.4, 0) with a half
      // tolerance of 0.1 gives 4, not 5.
      for (const double c : d) largest = std::max(largest, std::fabs(c) / std::sqrt(h));
    }
  return largest;
}
