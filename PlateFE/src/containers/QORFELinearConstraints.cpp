/*
 * Turns the highest pinpoint orders into solver parameters, prepares the basis tables and the ψ
 * vectors of a constraint, and sends an assembly to the fill method of the matrix storage. The
 * tables must fit the current orders, degrees and constraint size before EvalPsi writes into
 * _TabUV and _Psi; HasBasisTables tells whether they do, and BuildBasisTables makes them.
 * FillMatrix does no assembly itself: the derived containers supply it.
 */
#include "PlateFE/src/containers/QORFELinearConstraints.h"

#include <algorithm>
#include <cstddef>

#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "QORSurfGeoErrorMessg.h"
#include "engines/QORMathPlatePPCArray.h"
#include "system/QORSourcePath.h"
#include "system/QORStatus.h"

int QORFELinearConstraints::GetMaxTotalOrder(QORChangementVariables* iCV) const {
  if (!iCV) return -2;
  int u = 0, v = 0;
  iCV->ExchangeOrders(_MaxOrderU, _MaxOrderV, u, v);
  return u + v;
}

int QORFELinearConstraints::GetMaxOrderU(QORChangementVariables* iCV) const {
  if (!iCV) ThrowError(_MissingMessage);
  int u = 0, v = 0;
  iCV->ExchangeOrders(_MaxOrderU, _MaxOrderV, u, v);
  return u;
}

int QORFELinearConstraints::GetMaxOrderV(QORChangementVariables* iCV) const {
  if (!iCV) ThrowError(_MissingMessage);
  int u = 0, v = 0;
  iCV->ExchangeOrders(_MaxOrderU, _MaxOrderV, u, v);
  return v;
}

bool QORFELinearConstraints::HasBasisTables(QORSingleVarBB* iUBB,
                                            QORSingleVarBB* iVBB) const noexcept {
  // Both directions are sized by the larger order, so orders swapped between u and v still fit:
  // orders 2 and 1 need three rows either way.
  return _TabUV.Covers(std::max(_MaxOrderU, _MaxOrderV), *iUBB, *iVBB) &&
         _Psi.size() >= static_cast<std::size_t>(_MaxPPCPerLSC);
}

void QORFELinearConstraints::BuildBasisTables(QORSingleVarBB& iUBB, QORSingleVarBB& iVBB) {
  _TabUV.Build(std::max(_MaxOrderU, _MaxOrderV), iUBB, iVBB);
  _Psi.resize(std::max(_MaxPPCPerLSC, 1));
  for (QORFESparseVector& psi : _Psi)
    psi.entries.reserve(static_cast<std::size_t>(iUBB.GetDegree() + 1) * (iVBB.GetDegree() + 1));
}

void QORFELinearConstraints::EvalPsi(const std::vector<QORMathPlatePinpointConstraint>& iPPCs,
                                     int iM, QORSingleVarBB& iUBB, QORSingleVarBB& iVBB) {
  for (int p = 0; p < iM; ++p) {
    const QORMathPlatePinpointConstraint& ppc = iPPCs[p];
    // Eval must come first, since Derivative reads the rows and first vertices that the last
    // evaluation left in _TabUV. The caller keeps iM within both iPPCs and _Psi.
    _TabUV.Eval(iUBB, iVBB, ppc.GetOrderU(), ppc.GetOrderV(), ppc.GetUV().GetX(),
                ppc.GetUV().GetY());
    _TabUV.Derivative(ppc.GetOrderU(), ppc.GetOrderV(), _Psi[p]);
  }
}

int QORFELinearConstraints::FillMatrix(QORFEMatrix* ioM, double* ioSecondMember,
                                       QORSingleVarBB* iUBB, QORSingleVarBB* iVBB,
                                       QORChangementVariables* iCV) {
  if (!IsLoaded())
    return SurfGeoErrorMessg(" Attention contraintes nnon chargees ", kFailure, QOR_HERE);
  if (!ioM) return staticErrorPtrNULL(QOR_HERE, kFailure);
  switch (ioM->GetMatrixType()) {
    case 1:
      return FillSparseLSCMatrix(ioM, ioSecondMember, iUBB, iVBB, iCV);
    case 2:
      // The cast has no run-time check: it relies on type 2 being reported by band matrices alone.
      return FillBandMatrix(static_cast<QORFEBandSymMatrix*>(ioM)->GetBandSymMatrix(),
                            ioSecondMember, iUBB, iVBB, iCV);
    default:
      return SurfGeoErrorMessg(_UnknownStorage, kFailure, QOR_HERE);
  }
}
