#include "operators/QORMassProperties1D.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "system/QORError.h"

namespace {

constexpr int kLengthInputError = 0x30020;
constexpr int kTablePieces = 64;
constexpr int kMaxDepth = 30;
// Halvings one integral may make in all: the depth alone would allow 2^30 where the speed
// is rough everywhere (or not finite), and a smooth speed needs a few dozen.
constexpr int kMaxHalvings = 1 << 12;
constexpr int kMaxInverseSteps = 100;
// The speed of a curve far from the origin carries the rounding of its poles' coordinates,
// about 1e-16 of the distance over the length: asking the quadrature for less than that
// spends every halving of the budget on noise. 1e-10 of a length is still far below the
// resolution at the upper length bound.
constexpr double kRelativeAccuracy = 1e-10;
// Nor can it know a length better than the rounding of the points themselves, about 1e-16
// of their distance from the origin: on a curve that stands still (a side collapsed onto
// a pole) the speed is that rounding alone, and a length below this fraction of the size
// of the coordinates is taken as it comes.
constexpr double kCoordinateAccuracy = 1e-14;

// Gauss-Legendre nodes and weights of order 8 on [−1, 1].
constexpr double kNodes[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                              0.9602898564975363};
constexpr double kWeights[4] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745,
                                0.1012285362903763};

}  // namespace

QORMassProperties1D::QORMassProperties1D(QORSoftwareConfiguration*, const QORCurve* iCurve)
    : _Curve(iCurve) {
  if (!iCurve) QORMathInputError(kLengthInputError, "length of a null curve").Throw(QOR_HERE);
  _Low = iCurve->GetLimits().GetLow().GetParam();
  _High = iCurve->GetLimits().GetHigh().GetParam();
  _Breaks.resize(kTablePieces + 1);
  _Cumulative.resize(kTablePieces + 1);
  double size = 0.0;
  for (int i = 0; i <= kTablePieces; ++i) {
    _Breaks[i] = i == kTablePieces ? _High : _Low + (_High - _Low) * i / kTablePieces;
    size = std::max(size, QORMathVector(iCurve->EvalPoint(_Breaks[i])).Norm());
  }
  _Floor = kCoordinateAccuracy * size;
  _Cumulative[0] = 0.0;
  for (int i = 1; i <= kTablePieces; ++i)
    _Cumulative[i] = _Cumulative[i - 1] + Integrate(_Breaks[i - 1], _Breaks[i]);
}

QORMassProperties1D::~QORMassProperties1D() = default;

double QORMassProperties1D::Speed(double iT) const {
  return _Curve->EvalFirstDeriv(iT).Norm();
}

namespace {

template <class F>
double GaussLegendre8(const F& f, double a, double b) {
  const double m = 0.5 * (a + b), h = 0.5 * (b - a);
  double sum = 0.0;
  for (int k = 0; k < 4; ++k) sum += kWeights[k] * (f(m - h * kNodes[k]) + f(m + h * kNodes[k]));
  return sum * h;
}

// Halves [a, b] until the two halves' rules agree with the whole's within the tolerance,
// shared between the halves; ioBudget counts the halvings left.
template <class F>
double Adaptive(const F& f, double a, double b, double whole, double tolerance, int depth,
                int& ioBudget) {
  const double m = 0.5 * (a + b);
  const double left = GaussLegendre8(f, a, m), right = GaussLegendre8(f, m, b);
  if (depth >= kMaxDepth || ioBudget <= 0 || !(std::abs(left + right - whole) > tolerance))
    return left + right;
  --ioBudget;
  return Adaptive(f, a, m, left, 0.5 * tolerance, depth + 1, ioBudget) +
         Adaptive(f, m, b, right, 0.5 * tolerance, depth + 1, ioBudget);
}

}  // namespace

double QORMassProperties1D::Integrate(double iLow, double iHigh) const {
  if (iLow == iHigh) return 0.0;
  const auto speed = [this](double t) { return Speed(t); };
  const double whole = GaussLegendre8(speed, iLow, iHigh);
  const double tolerance = std::max({kRelativeAccuracy * std::abs(whole), _Floor, 1e-300});
  int budget = kMaxHalvings;
  return Adaptive(speed, iLow, iHigh, whole, tolerance, 0, budget);
}

double QORMassProperties1D::GetLength() const {
  return _Cumulative.back();
}

double QORMassProperties1D::GetLengthFromParams(const QORCrvParam& iFrom,
                                                const QORCrvParam& iTo) const {
  return GetLengthFromParams(iFrom.GetParam(), iTo.GetParam());
}

double QORMassProperties1D::GetLengthFromParams(double iFrom, double iTo) const {
  PartialPieces none;
  return Length(iFrom, iTo, none);
}

double QORMassProperties1D::Length(double iFrom, double iTo, PartialPieces& ioPieces) const {
  if (iTo < iFrom) return -Length(iTo, iFrom, ioPieces);
  // Whole pieces of the table between the two, partial pieces at the ends; beyond the
  // limits the extension is integrated directly.
  const double a = std::clamp(iFrom, _Low, _High), b = std::clamp(iTo, _Low, _High);
  double length = 0.0;
  if (iFrom < _Low) length += Integrate(iFrom, std::min(iTo, _Low));
  if (iTo > _High) length += Integrate(std::max(iFrom, _High), iTo);
  if (a < b) {
    const auto piece = [this](double t) {
      const auto it = std::upper_bound(_Breaks.begin(), _Breaks.end(), t);
      return std::clamp(static_cast<int>(it - _Breaks.begin()) - 1, 0, kTablePieces - 1);
    };
    const int i = piece(a), j = piece(b);
    if (i == j) {
      length += Integrate(a, b);
    } else {
      length += ioPieces.head.Get(a, i, [&] { return Integrate(a, _Breaks[i + 1]); }) +
                (_Cumulative[j] - _Cumulative[i + 1]) +
                ioPieces.tail.Get(b, j, [&] { return Integrate(_Breaks[j], b); });
    }
  }
  return length;
}

QORCrvParam QORMassProperties1D::GetParamFromLength(const QORCrvParam& iFrom,
                                                    double iLength) const {
  return QORCrvParam(GetParamFromLength(iFrom.GetParam(), iLength));
}

double QORMassProperties1D::GetParamFromLength(double iFrom, double iLength) const {
  if (iLength == 0.0) return iFrom;
  const double total = GetLength();
  if (!(total > 0.0))
    QORMathInputError(kLengthInputError, "parameter from a length on a curve of no length")
        .Throw(QOR_HERE);
  // Bracket the root of L(from, t) − length, stepping by the mean speed, then Newton
  // steps on L' = |C'| kept inside the bracket.
  const double direction = iLength > 0.0 ? 1.0 : -1.0;
  const double meanSpeed = total / (_High - _Low);
  double lo = iFrom, hi = iFrom + iLength / meanSpeed;
  // The partial piece at iFrom is the same for every trial: it is integrated once.
  PartialPieces pieces;
  double fHi = Length(iFrom, hi, pieces) - iLength;
  for (int k = 0; k < kMaxInverseSteps && fHi * direction < 0.0; ++k) {
    lo = hi;
    hi = iFrom + (hi - iFrom) * 2.0;
    fHi = Length(iFrom, hi, pieces) - iLength;
  }
  if (fHi * direction < 0.0)
    QORMathInputError(kLengthInputError, "length beyond the reach of the curve").Throw(QOR_HERE);
  double t = hi, ft = fHi;
  double a = std::min(lo, hi), b = std::max(lo, hi);
  for (int k = 0; k < kMaxInverseSteps && ft != 0.0; ++k) {
    // L increases with t: the root lies left of t when ft > 0.
    (ft > 0.0 ? b : a) = t;
    const double speed = Speed(t);
    const double step = 4.0 * std::numeric_limits<double>::epsilon() * std::max(std::abs(t), 1.0);
    double next = speed > 0.0 ? t - ft / speed : 0.5 * (a + b);
    if (!(next > a && next < b)) {
      // A Newton step below the rounding of t means t is the root, although the step
      // rounds onto the end of the bracket that t has just become: bisecting from there
      // would walk back to t in some fifty halvings.
      if (speed > 0.0 && std::abs(next - t) <= step) break;
      next = 0.5 * (a + b);
    }
    if (std::abs(next - t) <= step) {
      t = next;
      break;
    }
    t = next;
    ft = Length(iFrom, t, pieces) - iLength;
  }
  return t;
}
