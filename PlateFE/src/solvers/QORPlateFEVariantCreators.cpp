#include "QORMathPlateFE.h"

// The non-linear and parameter-optimising plate solvers are not part of this build yet:
// their creators answer null, as they do when memory runs out.

QORMathPlateFE* CreatePlateFENonLin(int, int, int) {
  return nullptr;
}

QORMathPlateFE* CreatePlateFEOptimUV(int, int, int) {
  return nullptr;
}
