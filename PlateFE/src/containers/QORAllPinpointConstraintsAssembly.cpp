/*
 * Adds the weighted least-squares terms of the surface pinpoints to a matrix and its second
 * member, whatever the storage. FillMatrix picks a fill from the matrix type; the fill checks its
 * pointers, wraps the storage in a sink and the second member in a QORFERhs, and hands both to
 * Assemble, which holds the one loop over arrays and pinpoints. Current and previous weights
 * decide what is added when accumulating. _TabUV, _ValUV and _IsChange are working storage kept
 * between calls, which Assemble has rebuilt when the tables no longer cover the orders, degrees or
 * largest array.
 */
#include <algorithm>

#include "PlateFE/src/containers/QORAllPinpointConstraints.h"
#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORFEAssert.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORMathNxNBandSymMatrix.h"
#include "math/QORTolerance.h"
#include "system/QORSourcePath.h"
#include "system/QORStatus.h"

namespace {

// With accumulation, a weight has changed when its squared change exceeds this (the
// scalar linear-constraint storage compares the change itself with the kernel epsilon).
constexpr double kSquaredWeightChange = 1e-18;

}  // namespace

// One table order, the larger of the two, serves both directions. _IsChange is indexed by pinpoint
// within an array, so the largest array sets its size. The reserve is for the products that can be
// nonzero at one point: a bicubic basis gives 4 × 4 = 16.
void QORAllPinpointConstraints::ComputeBasisTables(QORSingleVarBB* iUBB, QORSingleVarBB* iVBB) {
  QOR_REQUIRE_AS(nullptr != iUBB, "NULL!=iUBB");
  QOR_REQUIRE_AS(nullptr != iVBB, "NULL!=iVBB");
  _TabUV.Build(std::max(_MaxOrderU, _MaxOrderV), *iUBB, *iVBB);
  _IsChange.assign(_MaxArraySize, 0);
  _ValUV.entries.reserve(static_cast<size_t>(iUBB->GetDegree() + 1) * (iVBB->GetDegree() + 1));
}

// The tables are sized by the orders, the degrees and the largest array: any growth asks
// for new ones.
bool QORAllPinpointConstraints::HasBasisTables(QORSingleVarBB* iUBB,
                                               QORSingleVarBB* iVBB) const noexcept {
  return _TabUV.Covers(std::max(_MaxOrderU, _MaxOrderV), *iUBB, *iVBB) &&
         _IsChange.size() >= static_cast<size_t>(_MaxArraySize);
}

// An unloaded container is reported as an error here, while the fills called directly return
// success and add nothing. The matrix type also justifies the static_cast in each fill, so a
// direct caller must pass the matching storage. iFromLast has no effect on the result.
int QORAllPinpointConstraints::FillMatrix(QORFEMatrix* iM, double* ioSecondMember,
                                          QORSingleVarBB* iUBB, QORSingleVarBB* iVBB,
                                          QORChangementVariables* iCV, int iFromLast) {
  if (!IsLoaded())
    return SurfGeoErrorMessg(" Attention contraintes nnon chargees ", kFailure, QOR_HERE);
  if (!iM) return staticErrorPtrNULL(QOR_HERE, kFailure);
  switch (iM->GetMatrixType()) {
    case 0:
      return FillSparsePPMatrix(iM, ioSecondMember, iUBB, iVBB, iCV, iFromLast);
    case 1:
      if (iM->IsCoupledXYZ())
        return FillSparseLSCMatrixXYZ(iM, ioSecondMember, iUBB, iVBB, iCV, iFromLast);
      return FillSparseLSCMatrix(iM, ioSecondMember, iUBB, iVBB, iCV, iFromLast);
    case 2:
      return FillBandMatrix(static_cast<QORFEBandSymMatrix*>(iM)->GetBandSymMatrix(),
                            ioSecondMember, iUBB, iVBB, iCV, iFromLast);
    default:
      return SurfGeoErrorMessg(" Type de Matrix inconnu  ", kFailure, QOR_HERE);
  }
}

int QORAllPinpointConstraints::FillBandMatrix(QORMathNxNBandSymMatrix* ioM, double* ioSecondMember,
                                              QORSingleVarBB* iUBB, QORSingleVarBB* iVBB,
                                              QORChangementVariables* iCV, int) {
  if (!IsLoaded()) return kSuccess;
  if (!ioM || !ioSecondMember || !iUBB || !iVBB || !iCV)
    return PrintCode(kNotAvailable, "Pb Ptr NULL !");
  // Must come before the sink, which is built from the band members of this container.
  SetBandLayout(ioM->GetBandOfMatrix());
  double* coefficients = ioM->GetBandSymCoef();
  QOR_REQUIRE_AS(nullptr != coefficients, "NULL!=FM");
  const int nu = iUBB->GetNumberOfVertices();
  const QORFEBandSink sink(coefficients, _BandOfMatrix, _BandIndexOffset, nu);
  // The third argument is the number of unknowns per coordinate: 5 by 4 control points give 20.
  const QORFERhs rhs(ioSecondMember, nu, nu * iVBB->GetNumberOfVertices(), false);
  return Assemble(sink, rhs, false, false, iUBB, iVBB, iCV);
}

int QORAllPinpointConstraints::FillSparsePPMatrix(QORFEMatrix* ioM, double* ioSecondMember,
                                                  QORSingleVarBB* iUBB, QORSingleVarBB* iVBB,
                                                  QORChangementVariables* iCV, int) {
  if (!IsLoaded()) return kSuccess;
  if (!ioM || !ioSecondMember || !iUBB || !iVBB || !iCV)
    return PrintCode(kNotAvailable, "Pb Ptr NULL !");
  auto& matrix = static_cast<QORFESparsePPMatrix&>(*ioM);
  QOR_REQUIRE_AS(nullptr != matrix.GetCoefficients(), "NULL!=PtrFM");
  const int nu = iUBB->GetNumberOfVertices();
  const QORFERhs rhs(ioSecondMember, nu, matrix.GetSizeOfMatrix(), false);
  // The only fill that asks for active arrays alone; the others also assemble arrays whose level
  // is not 0.
  return Assemble(QORFEPPSink(matrix), rhs, true, false, iUBB, iVBB, iCV);
}

int QORAllPinpointConstraints::FillSparseLSCMatrix(QORFEMatrix* ioM, double* ioSecondMember,
                                                   QORSingleVarBB* iUBB, QORSingleVarBB* iVBB,
                                                   QORChangementVariables* iCV, int) {
  return FillLinearConstraintStorage(ioM, ioSecondMember, iUBB, iVBB, iCV, false);
}

int QORAllPinpointConstraints::FillSparseLSCMatrixXYZ(QORFEMatrix* ioM, double* ioSecondMember,
                                                      QORSingleVarBB* iUBB, QORSingleVarBB* iVBB,
                                                      QORChangementVariables* iCV, int) {
  return FillLinearConstraintStorage(ioM, ioSecondMember, iUBB, iVBB, iCV, true);
}

// The scalar storage has x, y, z second members one after the other and tests a weight
// change against the kernel epsilon; the three-component one interleaves them and tests
// the squared change, as the band does.
int QORAllPinpointConstraints::FillLinearConstraintStorage(QORFEMatrix* ioM, double* ioSecondMember,
                                                           QORSingleVarBB* iUBB,
                                                           QORSingleVarBB* iVBB,
                                                           QORChangementVariables* iCV,
                                                           bool iCoupled) {
  if (!IsLoaded()) return kSuccess;
  if (!ioM || !ioSecondMember || !iUBB || !iVBB || !iCV)
    return PrintCode(kNotAvailable, "Pb Ptr NULL !");
  auto& matrix = static_cast<QORFESparseLSCMatrix&>(*ioM);
  if (!matrix.GetCoefficients()) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const int nu = iUBB->GetNumberOfVertices();
  // The coupled matrix counts three unknowns per control point, so a size of 60 means 20 control
  // points.
  const int n = iCoupled ? matrix.GetSizeOfMatrix() / 3 : matrix.GetSizeOfMatrix();
  const QORFERhs rhs(ioSecondMember, nu, n, iCoupled);
  return Assemble(QORFELSCSink(matrix), rhs, false, !iCoupled, iUBB, iVBB, iCV);
}

// For each run of consecutive pinpoints of one converted parameter, the bases are
// evaluated once; each pinpoint whose term is due adds ω·s·φφᵀ and ω·s·f·φ·T, where φ is
// the derivative of its orders of the tensor-product basis (solver parameters), ω its
// weight (or its change, when accumulating) and s = 1/f² unless the tolerances are scaled.
template <class Sink>
int QORAllPinpointConstraints::Assemble(const Sink& iSink, const QORFERhs& iRhs, bool iActiveOnly,
                                        bool iAbsoluteChange, QORSingleVarBB* iUBB,
                                        QORSingleVarBB* iVBB, QORChangementVariables* iCV) {
  if (_CurrentWeights.empty()) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (!HasBasisTables(iUBB, iVBB)) ComputeBasisTables(iUBB, iVBB);
  const double epsilon = QORGetDefaultTolerance()->GetEpsilon();
  auto changed = [&](double iNow, double iBefore) {
    if (!_AccumulateInMatrix) return true;
    // The sign does not matter, as both tests look at the size of the change. Squared, the limit
    // amounts to a change of 1e-9: 2e-9 gives 4e-18 and is due, 5e-10 gives 2.5e-19 and is left
    // out.
    const double delta = iBefore - iNow;
    return iAbsoluteChange ? std::abs(delta) >= epsilon : delta * delta > kSquaredWeightChange;
  };
  for (int i = 1; i <= _NbArrays; ++i) {
    if (iActiveOnly && _Levels[i] != 0) continue;
    const Array& a = _PPCArrays[i - 1];
    const double* w = _CurrentWeights.data() + WeightOffset(i);
    // Read for each pinpoint even without accumulation, so _PreventWeights must be as long as
    // _CurrentWeights.
    const double* wb = _PreventWeights.data() + WeightOffset(i);
    QORMathPlatePinpointConstraint first, next;
    int j = 0;
    if (a.count > 0) GetPPC(a.array.get(), iCV, 0, first);
    while (j < a.count) {
      // The run [j, end) of pinpoints at the parameter of pinpoint j.
      int end = j, ou = 0, ov = 0;
      bool any = false;
      QORMathPlatePinpointConstraint ppc = first;
      // The highest orders are taken over the whole run, changed or not, so that one evaluation
      // serves all its pinpoints: orders (1,0) and (0,2) ask for 1 in u and 2 in v. Only
      // neighbours are grouped; a parameter that returns later in the array starts a new run.
      while (true) {
        _IsChange[end] = changed(w[end], wb[end]) ? 1 : 0;
        any = any || _IsChange[end];
        ou = std::max(ou, ppc.GetOrderU());
        ov = std::max(ov, ppc.GetOrderV());
        // Stops before fetching past the last pinpoint.
        if (++end >= a.count) break;
        GetPPC(a.array.get(), iCV, end, next);
        if (!(next.GetUV() == first.GetUV())) break;
        ppc = next;
      }
      // A run without any due term costs no basis evaluation.
      if (any) {
        _TabUV.Eval(*iUBB, *iVBB, ou, ov, first.GetUV().GetX(), first.GetUV().GetY());
        for (int k = j; k < end; ++k) {
          if (!_IsChange[k]) continue;
          QORMathPlatePinpointConstraint term;
          GetPPC(a.array.get(), iCV, k, term);
          const double f = iCV->DerivativeFactor(term.GetOrderU(), term.GetOrderV());
          // The factor f on the second member converts the target to solver parameters. With f = 2
          // and weight 8, unscaled tolerances give s = 0.25 and factors 2 and 4; scaled ones give
          // 8 and 16. Both pull the derivative towards 2T, the second four times as strongly.
          const double s = _ScaledTolerances ? 1.0 : 1.0 / (f * f);
          // The matrix already holds the share of the previous weight, so a rise from 3 to 5 adds
          // 2 and a fall adds a negative term. The previous weights are not updated here; a second
          // call before they are would add the same difference again.
          const double omega = _AccumulateInMatrix ? w[k] - wb[k] : w[k];
          _TabUV.Derivative(term.GetOrderU(), term.GetOrderV(), _ValUV);
          QORFEAddOuterProduct(iSink, _ValUV, omega * s);
          double target[3];
          term.GetTarget().GetCoord(target);
          iRhs.Add(_ValUV, omega * s * f, target);
        }
      }
      // The pinpoint that ended this run opens the next one, which saves fetching it twice.
      first = next;
      j = end;
    }
  }
  _Status = 0;
  return kSuccess;
}
