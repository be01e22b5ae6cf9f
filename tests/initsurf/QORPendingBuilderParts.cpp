// The approximation of the analytic plate's result is built elsewhere; until it is in the
// library this weak stand-in lets the program link (plate mode 1 then fails with 4). The
// library's own definition replaces it as soon as it exists.
#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"

__attribute__((weak)) int QORBuildPlateDeformImp::ApproximatePlateResult(int, int, int, int, int,
                                                                         int, int, int) {
  return 4;
}
