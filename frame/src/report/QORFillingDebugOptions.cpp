/*
 * Holds the filling's debug switches as static members, one value for the whole process, with
 * setters that store the value without a range check. A change therefore affects whatever reads
 * the switch afterwards.
 */
#include "QORFillingDebugOptions.h"

// These initial values are constants, so they are in place before any load-time code runs and
// cannot overwrite a switch set by such code.
int QORFillingDebugOptions::PlateMode = 0;
int QORFillingDebugOptions::CombMode = 0;
int QORFillingDebugOptions::CleanCurve = 0;
// Only an address is held; the text must outlive its readers.
const char* QORFillingDebugOptions::HYXReplay = nullptr;
int QORFillingDebugOptions::HigherExponent = 0;
int QORFillingDebugOptions::CompareEnergy = 0;
int QORFillingDebugOptions::ForceGeoFillLevel4 = 0;
int QORFillingDebugOptions::ImposedCuttingToFE = 0;
unsigned char QORFillingDebugOptions::_WithInteriorTol = 0;
double QORFillingDebugOptions::E1Coeff = 1.0;
double QORFillingDebugOptions::NormalizationCoef = 0.0;

void QORFillingDebugOptions::SetPlateMode(int iValue) {
  PlateMode = iValue;
}
void QORFillingDebugOptions::SetCombMode(int iValue) {
  CombMode = iValue;
}
void QORFillingDebugOptions::SetCleanCurve(int iValue) {
  CleanCurve = iValue;
}
void QORFillingDebugOptions::SetHigherExponent(int iValue) {
  HigherExponent = iValue;
}
void QORFillingDebugOptions::SetCompareEnergy(int iValue) {
  CompareEnergy = iValue;
}
void QORFillingDebugOptions::SetForceGeoFillLevel4(int iValue) {
  ForceGeoFillLevel4 = iValue;
}
void QORFillingDebugOptions::SetImposedCutting(int iValue) {
  ImposedCuttingToFE = iValue;
}
void QORFillingDebugOptions::SetWithInteriorTol(unsigned char) {
  _WithInteriorTol = 1;
}

// The switches are read from the environment while the library is loaded, among its
// other load-time steps (see the registration of the library).
