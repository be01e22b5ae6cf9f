#include "GeoApprox/src/QORApproxSurfFunc.h"

#include "QORSurfGeoErrorMessg.h"
#include "geometry/QORGeoParams.h"
#include "geometry/QORSurface.h"
#include "operators/QORDmxApproxSurface.h"

QORApproxSurfFunc::QORApproxSurfFunc(QORSoftwareConfiguration* iConfiguration, QORSurface* iSurface)
    : _Configuration(iConfiguration), _Surface(iSurface) {
  if (_Surface != nullptr) _Surface->MarkInUse();
  SetNumberOfEvaluationCopies(1);
}

QORApproxSurfFunc::~QORApproxSurfFunc() {
  for (QORSurface* copy : _Copies) copy->UnmarkInUse();
  if (_Surface != nullptr) _Surface->UnmarkInUse();
}

int QORApproxSurfFunc::SetNumberOfEvaluationCopies(int iNb) {
  if (iNb < 0) return SurfGeoErrorMessg("Invalid number of thread", 1, QOR_HERE);
  if (iNb <= static_cast<int>(_Copies.size())) return 0;
  if (_Surface == nullptr) return staticErrorPtrNULL(QOR_HERE, 1);
  for (QORSurface* copy : _Copies) copy->UnmarkInUse();
  _Copies.assign(static_cast<std::size_t>(iNb), _Surface);
  for (QORSurface* copy : _Copies) copy->MarkInUse();
  return 0;
}

int QORApproxSurfFunc::Eval(const double* iIntervalU, const double* iIntervalV, int iDirection,
                            double iIso, int iNbParams, const double* iParams, int iOrderU,
                            int iOrderV, double* oValues) {
  return EvalWithCopy(static_cast<int>(_Copies.size()) - 1, iIntervalU, iIntervalV, iDirection,
                      iIso, iNbParams, iParams, iOrderU, iOrderV, oValues);
}

int QORApproxSurfFunc::EvalWithCopy(int iCopy, const double* iIntervalU, const double* iIntervalV,
                                    int iDirection, double iIso, int iNbParams,
                                    const double* iParams, int iOrderU, int iOrderV,
                                    double* oValues) {
  if (iParams == nullptr || oValues == nullptr || _Copies.empty() || iCopy < 0 ||
      iCopy >= static_cast<int>(_Copies.size()) || _Copies[iCopy] == nullptr)
    return staticErrorPtrNULL(QOR_HERE, 1);
  const QORSurface& surface = *_Copies[iCopy];
  const double* isoRange = iDirection == 1 ? iIntervalU : iIntervalV;
  const double* range = iDirection == 1 ? iIntervalV : iIntervalU;
  if (iIso < isoRange[0] || iIso > isoRange[1]) return 1;
  for (int i = 0; i < iNbParams; ++i)
    if (iParams[i] < range[0] || iParams[i] > range[1]) return 1;
  // Derivatives above 2 in one direction, and so splits of 4 other than (2, 2), are not given.
  if (iOrderU < 0 || iOrderV < 0 || iOrderU > 2 || iOrderV > 2) return 1;
  for (int i = 0; i < iNbParams; ++i) {
    const double u = iDirection == 1 ? iIso : iParams[i];
    const double v = iDirection == 1 ? iParams[i] : iIso;
    QORMathVector value;
    QOREvalApproxDerivative(_Configuration, surface, u, v, iOrderU, iOrderV, value);
    oValues[3 * i] = value.GetX();
    oValues[3 * i + 1] = value.GetY();
    oValues[3 * i + 2] = value.GetZ();
  }
  return 0;
}
