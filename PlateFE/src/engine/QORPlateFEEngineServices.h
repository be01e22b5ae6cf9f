#pragma once

#include <memory>
#include <new>
#include <type_traits>

#include "PlateFE/src/numerics/QORPlateFECutting.h"
#include "PlateFE/src/numerics/QORPlateFELocalRelax.h"

class QORFESolver;
class QORMathApproxCutting;

// The engine reaches the placement side of the weight cutting and the marking side of the
// local relaxation through these calls. Each one forwards to the operation of the class
// when the class offers it; a class that offers only the containers' side answers as an
// empty object would: no cutting is made, no weight is held, no value is placed, no pole
// is marked. So the engine's decisions stay those of its own procedures in both cases.
namespace QORPlateFEEngine {

template <class C = QORPlateFECutting>
std::unique_ptr<C> NewWeightCutting(int iNbCells, double iStart, double iEnd, double iRatio,
                                    int iType) {
  if constexpr (std::is_constructible_v<C, int, double, double, double, int>) {
    return std::unique_ptr<C>(new (std::nothrow) C(iNbCells, iStart, iEnd, iRatio, iType));
  } else {
    return nullptr;
  }
}

template <class C = QORPlateFECutting>
void SetScale(C* ioCut, double iScale) {
  if constexpr (requires { ioCut->SetScale(iScale); }) ioCut->SetScale(iScale);
}

template <class C = QORPlateFECutting>
double GetTotalWeight(C* iCut) {
  if constexpr (requires { iCut->GetTotalWeight(); }) {
    return iCut->GetTotalWeight();
  } else {
    return 0.0;
  }
}

template <class C = QORPlateFECutting>
void AddUniformWeight(C* ioCut, double iWeight) {
  if constexpr (requires { ioCut->AddUniformWeight(iWeight); }) ioCut->AddUniformWeight(iWeight);
}

template <class C = QORPlateFECutting>
double IntegrateWeight(C* iCut, double iA, double iB) {
  if constexpr (requires { iCut->IntegrateWeight(iA, iB); }) {
    return iCut->IntegrateWeight(iA, iB);
  } else {
    return 0.0;
  }
}

template <class C = QORPlateFECutting>
void SetMinimalRatio(C* ioCut, double iRatio) {
  if constexpr (requires { ioCut->SetMinimalRatio(iRatio); }) ioCut->SetMinimalRatio(iRatio);
}

template <class C = QORPlateFECutting>
bool Values(C* iCut, double iA, double iB, int iNb, double* oKnots) {
  if constexpr (requires { iCut->Values(iA, iB, iNb, oKnots); }) {
    return iCut->Values(iA, iB, iNb, oKnots);
  } else {
    return false;
  }
}

template <class C = QORPlateFECutting>
void SetPreferredCutting(C* ioCut, QORMathApproxCutting* iPref) {
  if constexpr (requires { ioCut->SetPreferredCutting(iPref); }) ioCut->SetPreferredCutting(iPref);
}

template <class C = QORPlateFECutting>
void SetSecondPreferredCutting(C* ioCut, QORMathApproxCutting* iPref) {
  if constexpr (requires { ioCut->SetSecondPreferredCutting(iPref); }) {
    ioCut->SetSecondPreferredCutting(iPref);
  }
}

template <class C = QORPlateFECutting>
void SetPreferredValues(C* ioCut, int iNb, const double* iValues) {
  if constexpr (requires { ioCut->SetPreferredValues(iNb, iValues); }) {
    ioCut->SetPreferredValues(iNb, iValues);
  }
}

/// 0 after the marking; 1 when nothing can be marked.
template <class R = QORPlateFELocalRelax>
int MarkPoles(R* ioRelax, double iThreshold) {
  if constexpr (requires { ioRelax->MarkPoles(iThreshold); }) {
    return ioRelax->MarkPoles(iThreshold);
  } else {
    return 1;
  }
}

template <class R = QORPlateFELocalRelax>
int LocalRelax(R* ioRelax, QORFESolver* iSolver, const double* iRhsX, double* ioSolX,
               const double* iRhsY, double* ioSolY, const double* iRhsZ, double* ioSolZ) {
  if constexpr (requires {
                  ioRelax->localRelax(iSolver, iRhsX, ioSolX, iRhsY, ioSolY, iRhsZ, ioSolZ);
                }) {
    return ioRelax->localRelax(iSolver, iRhsX, ioSolX, iRhsY, ioSolY, iRhsZ, ioSolZ);
  } else {
    return 1;
  }
}

}  // namespace QORPlateFEEngine
