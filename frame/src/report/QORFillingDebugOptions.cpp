#include "QORFillingDebugOptions.h"

#include <string>

#include "system/QORDebug.h"

int QORFillingDebugOptions::PlateMode = 0;
int QORFillingDebugOptions::CombMode = 0;
int QORFillingDebugOptions::CleanCurve = 0;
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

namespace {

int IntegerSwitch(const char* iVariable) {
  return QORHYXDebugAvailable() ? QORMathDebug::_integerGetEnv(iVariable) : 0;
}

// The switch keeps its own copy of the text: the environment may change after the read.
const char* TextSwitch(const char* iVariable) {
  static std::string text;
  if (!QORHYXDebugAvailable() || !QORMathDebug::_isSetEnv(iVariable)) return nullptr;
  text = QORMathDebug::_stringGetEnv(iVariable);
  return text.c_str();
}

}  // namespace

void QORFillingDebugOptions::ReadEnvironment() {
  PlateMode = IntegerSwitch("QORFillingPlateMode");
  CombMode = IntegerSwitch("QORFillingCombMode");
  CleanCurve = IntegerSwitch("QORFillingCleanCurve");
  HYXReplay = TextSwitch("QORHYXReplay");
  HigherExponent = IntegerSwitch("QORFillingHigherExponent");
  CompareEnergy = IntegerSwitch("QORFillingCompareEnergy");
}

namespace {
// The switches take their environment values when the library is loaded. The members
// above are constant-initialised, so they hold their defaults before this runs.
[[maybe_unused]] const bool kReadAtLoad = (QORFillingDebugOptions::ReadEnvironment(), true);
}  // namespace
