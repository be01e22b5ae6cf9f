#include "math/QORMathPoint.h"

#include "math/QORMathConstants.h"

// atan2 of the cross and dot products keeps full accuracy near 0 and 180 degrees,
// where acos of a normalised dot product loses half the digits.
double QORMathVector::GetAngleTo(const QORMathVector& iOther) const noexcept {
  if (SquareNorm() == 0.0 || iOther.SquareNorm() == 0.0) return 0.0;
  return std::atan2(Cross(iOther).Norm(), Dot(iOther));
}

double QORMathVector::AngleTo(const QORMathVector& iOther) const noexcept {
  return GetAngleTo(iOther) * (180.0 / QORPI);
}
