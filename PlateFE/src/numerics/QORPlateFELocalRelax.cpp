#include "PlateFE/src/numerics/QORPlateFELocalRelax.h"

QORPlateFELocalRelax::QORPlateFELocalRelax(QORSingleVarBB* iU, QORSingleVarBB* iV, int iSize)
    : _Ubb(iU), _Vbb(iV), _ListU(iSize), _ListV(iSize) {}

int QORPlateFELocalRelax::AddUV(const double iUV[2]) {
  _ListU.Append(iUV[0]);
  _ListV.Append(iUV[1]);
  return 0;
}
