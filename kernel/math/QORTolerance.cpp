#include "math/QORTolerance.h"

#include <cmath>

#include "system/QORHYXOutput.h"

QORTolerance::QORTolerance(double iScaleFactor) : _Scale(iScaleFactor) {
  if (!(std::isfinite(iScaleFactor) && iScaleFactor > 0.0)) _Scale = 1.0, _ErrorState = 1;
}

// Scales are grouped by powers of ten around the millimetre model: category 0 is the
// scale 1, category k the scales within a factor 10 of 10^k.
int QORTolerance::ConvertScaleToScaleCategory(double iScale) {
  if (!(std::isfinite(iScale) && iScale > 0.0)) return -1000;
  return static_cast<int>(std::lround(std::log10(iScale)));
}

bool IsQORHYXScaleCategoryAllowed(int iCategory) {
  return iCategory >= -3 && iCategory <= 3;
}

const QORTolerance* QORGetDefaultTolerance() {
  static const QORTolerance tolerance;
  return &tolerance;
}

int QORToleranceError(const QORTolerance* iTolerance) {
  const int state = iTolerance ? iTolerance->GetErrorState() : 1;
  if (state != 0)
    QORHYXOutput::GetOut() << "*** ERROR : tolerance in error state " << state << QORendl;
  return state;
}
