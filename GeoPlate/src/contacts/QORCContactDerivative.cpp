/*
 * Supplies numerical derivatives and a length for a contact from its points and its parameter
 * limits alone. D0Derivative samples the virtual D0 around the parameter and combines the samples
 * in finite differences, and GetLength integrates the norm of the first derivative over the range.
 * Both sort the limits first, so limits reported in decreasing order serve as well. When D0 fails,
 * the derivative stops with kFailure and leaves the output vector as it was.
 */
#include "QORCContactDerivative.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "math/QORMathPoint.h"
#include "system/QORStatus.h"

namespace {
// Steps relative to the length of the range. The first derivative uses five points,
// central inside and one-sided at the ends: its error is of order h^4 |C^(5)| plus the
// rounding of D0 over h, both near 1e-12 of the curve's size at 1e-3.
constexpr double kFirstStep = 1e-3;
constexpr double kSecondStep = 1e-3;
constexpr int kLengthPieces = 64;
// Five-point Gauss-Legendre rule on [-1, 1].
constexpr double kGaussNodes[5] = {-0.9061798459386640, -0.5384693101056831, 0.0,
                                   0.5384693101056831, 0.9061798459386640};
// The weights sum to 2, the length of [-1, 1], hence the factor 0.5 * piece in GetLength.
constexpr double kGaussWeights[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                                     0.4786286704993665, 0.2369268850561891};

struct Range {
  double low = 0.0, high = 0.0;
  double Length() const { return high - low; }
};
}  // namespace

// The copy starts from a default-constructed base and takes nothing from its source.
QORCContactDerivative::QORCContactDerivative(const QORCContactDerivative&) : QORICContact() {}

unsigned char QORCContactDerivative::IsAKindOf(const char* iClassName) const {
  if (!iClassName) return 0;
  if (!std::strcmp(iClassName, "QORCContactDerivative") || !std::strcmp(iClassName, "QORICContact"))
    return 1;
  return QORICContact::IsAKindOf(iClassName);
}

int QORCContactDerivative::D0Derivative(int iOrder, double iParam, QORMathVector* oVector) {
  if (!oVector) return kFailure;
  if (iOrder < 0 || iOrder > 2) return kSuccess;
  double start = 0.0, end = 0.0;
  GetParamLimits(&start, &end);
  Range range{std::min(start, end), std::max(start, end)};
  const double scale = range.Length() > 0.0 ? range.Length() : 1.0;
  auto point = [this](double t, QORMathVector& p) {
    double xyz[3] = {};
    const int code = D0(t, xyz);
    p.SetCoord(xyz);
    return code;
  };
  if (iOrder == 0) {
    QORMathVector p;
    if (point(iParam, p) != kSuccess) return kFailure;
    *oVector = p;
    return kSuccess;
  }
  const double h = (iOrder == 1 ? kFirstStep : kSecondStep) * scale;
  const int reach = iOrder == 1 ? 2 : 1;  // samples on each side of a central formula
  // Tells whether a central formula would sample outside the range. On [0, 10] the step is 0.01
  // and order 1 reaches 0.02, so at 0.01 atLow holds and the samples run from 0.01 to 0.05.
  const bool atLow = iParam - reach * h<range.low, atHigh = iParam + reach * h> range.high;
  QORMathVector f[5];
  // Both flags can hold together only when the range has no length; the central formula then
  // serves, with the step of a unit range.
  if (atLow == atHigh) {
    for (int k = -reach; k <= reach; ++k)
      if (point(iParam + k * h, f[k + reach]) != kSuccess) return kFailure;
    if (iOrder == 1)
      *oVector = (f[0] - 8.0 * f[1] + 8.0 * f[3] - f[4]) / (12.0 * h);
    else
      *oVector = (f[0] - 2.0 * f[1] + f[2]) / (h * h);
    return kSuccess;
  }
  // One-sided, towards the inside of the range.
  const double dir = atLow ? 1.0 : -1.0;
  const int count = iOrder == 1 ? 5 : 4;
  for (int k = 0; k < count; ++k)
    if (point(iParam + dir * k * h, f[k]) != kSuccess) return kFailure;
  // Stepping backwards changes the sign of an odd derivative, so dir multiplies order 1; the
  // second derivative needs no such factor.
  if (iOrder == 1)
    *oVector =
        dir * (-25.0 * f[0] + 48.0 * f[1] - 36.0 * f[2] + 16.0 * f[3] - 3.0 * f[4]) / (12.0 * h);
  else
    *oVector = (2.0 * f[0] - 5.0 * f[1] + 4.0 * f[2] - f[3]) / (h * h);
  return kSuccess;
}

double QORCContactDerivative::GetLength() {
  double start = 0.0, end = 0.0;
  if (GetParamLimits(&start, &end) != kSuccess) return 0.0;
  const Range range{std::min(start, end), std::max(start, end)};
  if (!(range.Length() > 0.0)) return 0.0;
  const double piece = range.Length() / kLengthPieces;
  double length = 0.0;
  for (int k = 0; k < kLengthPieces; ++k) {
    const double mid = range.low + (k + 0.5) * piece;
    for (int g = 0; g < 5; ++g) {
      QORMathVector tangent;
      // The qualified call bypasses overrides, so the length rests on D0 and GetParamLimits alone.
      QORCContactDerivative::D0Derivative(1, mid + 0.5 * piece * kGaussNodes[g], &tangent);
      length += 0.5 * piece * kGaussWeights[g] * tangent.Norm();
    }
  }
  return length;
}
