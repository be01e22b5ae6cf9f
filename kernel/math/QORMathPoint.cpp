#include "math/QORMathPoint.h"

#include <type_traits>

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

// Points and vectors travel as plain arrays of three doubles.
static_assert(std::is_trivially_copyable_v<QORMathPoint> &&
              sizeof(QORMathPoint) == 3 * sizeof(double));
static_assert(std::is_trivially_copyable_v<QORMathVector> &&
              sizeof(QORMathVector) == 3 * sizeof(double));
static_assert(std::is_standard_layout_v<QORMathPoint> && std::is_standard_layout_v<QORMathVector>);
