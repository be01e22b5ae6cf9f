// The joined pinpoint array goes to a curve constraint, so its making lives beside the
// constraints: the utilities below them know a curve constraint only by name.
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "QORGeoPlateUtilities.h"
#include "QORSurfGeoErrorMessg.h"
#include "engines/QORMathPlatePPCArray.h"
#include "system/QORStatus.h"

int QORGeoPlateUtilities::JoinPPCArrays(QORCurveConstraint* iConstraint, int iCount,
                                        QORIMathPlatePPCArray* iFirst,
                                        QORIMathPlatePPCArray* iSecond, const double* iTolerances,
                                        int iLevel) {
  if (!iConstraint || !iFirst || !iSecond) return staticErrorPtrNULL(QOR_HERE, kFailure);
  QORIMathPlatePPCArray* joined = CreatePPCArray(iCount);
  if (!joined) return staticErrorPtrNULL(QOR_HERE, kFailure);
  int missing = 0;
  auto take = [&](QORIMathPlatePPCArray* iFrom, int iFromIndex, int iTo) {
    const QORMathPlatePinpointConstraint* ppc = nullptr;
    iFrom->GetPinpointConstraint(iFromIndex, ppc);
    if (ppc)
      joined->SetPinpointConstraint(iTo, *ppc);
    else
      ++missing;
  };
  take(iFirst, 0, 0);
  for (int k = 0; k <= iCount - 2; ++k) take(iSecond, k, k + 1);
  iFirst->Release();
  iSecond->Release();
  if (missing > 0) {
    joined->Release();
    return missing;
  }
  if (iConstraint->AddPPCArray(joined, iTolerances, iLevel)) joined->Release();
  return kSuccess;
}
