/*
 * Loads arrays of pinpoint constraints and answers what a solve asks about them, such as the
 * highest orders, the band width and whether anything changed. AddPPCArray keeps arrays,
 * tolerances, levels and weight offsets in step, since the other methods find them by array
 * number. Measure is the common step from a pinpoint's indices to its residual against a solution.
 */
#include "PlateFE/src/containers/QORAllPinpointConstraints.h"

#include <algorithm>
#include <cstring>

#include "PlateFE/src/containers/QORFELinearConstraintSet.h"
#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "QORSurfGeoErrorMessg.h"
#include "system/QORSourcePath.h"
#include "system/QORStatus.h"

QORAllPinpointConstraints::QORAllPinpointConstraints(int iCodeLevel)
    : QORFEPinpointWeighting(iCodeLevel) {}

QORAllPinpointConstraints::~QORAllPinpointConstraints() {
  // Runs in the body because the arrays it writes are released once the body ends.
  DumpConstraintsFile();
}

int QORAllPinpointConstraints::AddPPCArray(QORIMathPlatePPCArray* iArray, const double* iTolerances,
                                           int iLevel, double) {
  if (!iArray || !iTolerances) return PrintCode(kNotAvailable, "Pb Ptr NULL !");
  int n = 0;
  iArray->GetNumberOfPinpointConstraints(n);
  if (n < 1) return SurfGeoErrorMessg(" ==> tableau de pcc  de taille <1 ", kFailure, QOR_HERE);
  _Status = 1;
  // The tolerances are copied, so iTolerances must hold n values but may be freed after the call.
  Array added{QORHolder<QORIMathPlatePPCArray>::Share(iArray),
              std::vector<double>(iTolerances, iTolerances + n), 0, 0, n};
  // The basis tables are sized by the orders and the array sizes: the next assembly
  // rebuilds them.
  _TabUV.Clear();
  _IsChange.clear();
  _MaxArraySize = std::max(_MaxArraySize, n);
  // Taken before _NbPPC grows, so it is the index of the new array's first weight: arrays of 3 and
  // 5 pinpoints get offsets 0 and 3, and _NbPPC ends at 8.
  _WeightOffsets.push_back(_NbPPC);
  _NbPPC += n;
  if (_WeightsAllocated) {
    _CurrentWeights.resize(_NbPPC, 0.0);
    _PreventWeights.resize(_NbPPC, 0.0);
  }
  for (int j = 0; j < n; ++j) {
    const QORMathPlatePinpointConstraint* ppc = nullptr;
    iArray->GetPinpointConstraint(j, ppc);
    // A missing pinpoint costs a warning but keeps its slot, so that index j still matches its
    // tolerance and weight.
    if (!ppc) {
      staticWarningPtrNULL(QOR_HERE);
      continue;
    }
    _MaxTotalOrder = std::max(_MaxTotalOrder, ppc->GetTotalOrder());
    _MaxOrderU = std::max(_MaxOrderU, ppc->GetOrderU());
    _MaxOrderV = std::max(_MaxOrderV, ppc->GetOrderV());
  }
  iArray->GetValueStamp(added.valueStamp);
  iArray->GetStructureStamp(added.structureStamp);
  _PPCArrays.push_back(std::move(added));
  ++_NbArrays;
  _Levels.Append(iLevel);
  if (iLevel == 0) ++_NbActiveArrays;
  // Called last, so an override finds the new array, its level and the counts already in place.
  OnArrayAdded();
  return kSuccess;
}

int QORAllPinpointConstraints::GetUpdateStatus() {
  return QORFEScanPinpointStamps(_PPCArrays);
}

int QORAllPinpointConstraints::GetLevels(QORRawCollint& oLevels) const {
  oLevels = _Levels;
  return kSuccess;
}

int QORAllPinpointConstraints::SetLevels(const QORRawCollint& iLevels) {
  _Levels = iLevels;
  return kSuccess;
}

double* QORAllPinpointConstraints::GetTolerances(int i) {
  // Arrays count from 1 and i is not checked; the pointer gives direct access to the stored copy.
  return _PPCArrays[i - 1].tolerances.data();
}

int QORAllPinpointConstraints::GetMaxTotalOrder(const QORChangementVariables* iCV) const {
  if (!iCV) return -2;
  int u = 0, v = 0;
  iCV->ExchangeOrders(_MaxOrderU, _MaxOrderV, u, v);
  // An upper bound, as the two maxima may come from different pinpoints: orders (2, 1) and (0, 3)
  // give 2 + 3 = 5, although neither exceeds 3 in total.
  return u + v;
}

int QORAllPinpointConstraints::GetMaxOrderU(const QORChangementVariables* iCV) const {
  if (!iCV) ThrowError("Pb Ptr NULL !");
  int u = 0, v = 0;
  iCV->ExchangeOrders(_MaxOrderU, _MaxOrderV, u, v);
  return u;
}

int QORAllPinpointConstraints::GetMaxOrderV(const QORChangementVariables* iCV) const {
  if (!iCV) ThrowError("Pb Ptr NULL !");
  int u = 0, v = 0;
  iCV->ExchangeOrders(_MaxOrderU, _MaxOrderV, u, v);
  return v;
}

int QORAllPinpointConstraints::GetBandWidth(QORSingleVarBB* iUBB, QORSingleVarBB* iVBB) const {
  if (!IsLoaded()) return SurfGeoErrorMessg(" Attention contraintes nnon chargees ", -1, QOR_HERE);
  if (!iUBB || !iVBB) return staticErrorPtrNULL(QOR_HERE, -1);
  // A pinpoint touches degree + 1 consecutive vertices in v, each worth NU unknowns: 10 vertices
  // in u and degree 5 give 60.
  return iUBB->GetNumberOfVertices() * (iVBB->GetDegree() + 1);
}

bool QORAllPinpointConstraints::IsAKindOf(const char* iClassName) const {
  return iClassName && std::strcmp(iClassName, "QORAllPinpointConstraints") == 0;
}

double* QORAllPinpointConstraints::GetRatioStatistics(bool) {
  return nullptr;
}

QORAllPinpointConstraints::Residual QORAllPinpointConstraints::Measure(
    int i, int j, QORChangementVariables* iCV, const QORMathFunctionXY* iFx,
    const QORMathFunctionXY* iFy, const QORMathFunctionXY* iFz, short iDivideValues) const {
  Residual r;
  // i counts from 1 and j from 0. The converted pinpoint is returned with the residual, sparing
  // callers a second conversion.
  GetPPC(_PPCArrays[i - 1].array.get(), iCV, j, r.ppc);
  double e[3];
  if (_CodeLevel > 5)
    EvalResidualXYZ(iCV, iFx, iFy, iFz, &r.ppc, &e[0], &e[1], &e[2], iDivideValues);
  else
    EvalResidual(iCV, iFx, iFy, iFz, &r.ppc, e, iDivideValues);
  // Left squared: components (3, 4, 0) give 25, to be compared with a squared tolerance.
  r.squared = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
  return r;
}
