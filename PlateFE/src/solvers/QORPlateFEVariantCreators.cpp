/*
 * Builds one of two plate solvers on the heap and returns it through the QORMathPlateFE base, with
 * null for exhausted memory.
 */
#include <new>

#include "PlateFE/src/solvers/QORPlateFENoLinear.h"
#include "PlateFE/src/solvers/QORPlateFEOptimUVImp.h"
#include "QORMathPlateFE.h"

QORMathPlateFE* CreatePlateFENonLin(int iDegreeU, int iDegreeV, int iEnergyOrder) {
  try {
    return new QORPlateFENoLinear(iDegreeU, iDegreeV, iEnergyOrder);
  } catch (const std::bad_alloc&) {
    // Other exceptions from the constructor still reach the caller.
    return nullptr;
  }
}

QORMathPlateFE* CreatePlateFEOptimUV(int iDegreeU, int iDegreeV, int iEnergyOrder) {
  try {
    // A bad_alloc thrown inside the constructor also gives null, after new frees the object's
    // storage.
    return new QORPlateFEOptimUVImp(iDegreeU, iDegreeV, iEnergyOrder);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
