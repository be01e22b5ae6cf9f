#include "QORCContactDerivative.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "math/QORMathPoint.h"
#include "system/QORStatus.h"

namespace {
// Steps relative to the length of the range: the first derivative's error is of order
// h²·|C'''| for the central formula (h² /3 one-sided), far below 1e-6 at 1e-4.
constexpr double kFirstStep = 1e-4;
constexpr double kSecondStep = 1e-3;
constexpr int kLengthPieces = 64;
// Five-point Gauss-Legendre rule on [-1, 1].
constexpr double kGaussNodes[5] = {-0.9061798459386640, -0.5384693101056831, 0.0,
                                   0.5384693101056831, 0.9061798459386640};
constexpr double kGaussWeights[5] = {0.2369268850561891, 0.4786286704993665,
                                     0.5688888888888889, 0.4786286704993665,
                                     0.2369268850561891};

struct Range {
  double low = 0.0, high = 0.0;
  double Length() const { return high - low; }
};
}  // namespace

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
  // Three samples t0, t0 + dir h, t0 + 2 dir h at an end; t − h, t, t + h inside.
  const bool atLow = iParam - h < range.low, atHigh = iParam + h > range.high;
  QORMathVector a, b, c;
  int code = kSuccess;
  if (atLow == atHigh) {
    code |= point(iParam - h, a) | point(iParam, b) | point(iParam + h, c);
    if (code != kSuccess) return kFailure;
    *oVector = iOrder == 1 ? (c - a) / (2.0 * h) : (a - 2.0 * b + c) / (h * h);
    return kSuccess;
  }
  const double dir = atLow ? 1.0 : -1.0;
  code |= point(iParam, a) | point(iParam + dir * h, b) | point(iParam + 2.0 * dir * h, c);
  if (code != kSuccess) return kFailure;
  if (iOrder == 1) {
    *oVector = dir * (-3.0 * a + 4.0 * b - c) / (2.0 * h);
  } else {
    QORMathVector d;
    if (point(iParam + 3.0 * dir * h, d) != kSuccess) return kFailure;
    *oVector = (2.0 * a - 5.0 * b + 4.0 * c - d) / (h * h);
  }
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
      QORCContactDerivative::D0Derivative(1, mid + 0.5 * piece * kGaussNodes[g], &tangent);
      length += 0.5 * piece * kGaussWeights[g] * tangent.Norm();
    }
  }
  return length;
}
