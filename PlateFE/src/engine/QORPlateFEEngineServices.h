#pragma once

#include "PlateFE/src/numerics/QORPlateFECutting.h"

// Weight-cutting calls shared by the solvers' error call-backs.
namespace QORPlateFEEngine {

inline double GetTotalWeight(QORPlateFECutting* iCut) {
  return iCut->GetTotalWeight();
}

inline void AddUniformWeight(QORPlateFECutting* ioCut, double iWeight) {
  ioCut->AddUniformWeight(iWeight);
}

}  // namespace QORPlateFEEngine
