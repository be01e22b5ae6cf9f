/*
 * Converts parameters between two matched curves, either by a straight line or by another map plus
 * a linear correction. The address of the curve passed in selects the direction; if both stored
 * curves are one object, the forward direction wins. The adjusted map computes its correction
 * once, at construction, but consults the raw map on every call. Its inverse and its derivatives
 * have no closed form, so both are built from repeated forward evaluations.
 */
#include "operators/QORMapX.h"

#include <cmath>
#include <limits>

#include "math/QORMathPolynomX.h"
#include "system/QORError.h"
#include "system/QORStatus.h"

namespace {
constexpr int kMapInputError = 0x30030;
constexpr int kMaxInverseSteps = 60;
// Step of the differences that give the derivatives of a map, relative to the range.
constexpr double kDifferenceStep = 1e-5;
}  // namespace

QORMapX::~QORMapX() = default;

QORAffineMapX::QORAffineMapX(const QORCurve* iFirst, const QORCurve* iSecond, double iScale,
                             double iOffset)
    : QORMapX(iFirst, iSecond), _Scale(iScale), _Offset(iOffset) {
  // The inverse divides by the scale, hence no zero. A NaN scale passes the first test and is
  // stopped by isfinite.
  if (!(iScale != 0.0) || !std::isfinite(iScale) || !std::isfinite(iOffset))
    QORMathInputError(kMapInputError, "affine map that does not invert").Throw(QOR_HERE);
}

int QORAffineMapX::GetEquivalentParam(const QORCurve* iFrom, const QORCrvParam& iParam,
                                      QORCrvParam& oParam, int) const {
  if (iFrom == GetFirstCurve()) {
    oParam = QORCrvParam(_Scale * iParam.GetParam() + _Offset);
  } else if (iFrom == GetSecondCurve()) {
    oParam = QORCrvParam((iParam.GetParam() - _Offset) / _Scale);
  } else {
    return kFailure;
  }
  return kSuccess;
}

QORMathFunctionX* QORAffineMapX::CreateFunctionX(int, int, void*) const {
  const double coefficients[2] = {_Offset, _Scale};
  return new QORMathPolynomX(1, coefficients);
}

// The base is initialised before the body can reject a null map, so the initialisers test iMap
// themselves.
QORAdjustedMapX::QORAdjustedMapX(const QORMapX* iMap, double iStart1, double iEnd1, double iStart2,
                                 double iEnd2)
    : QORMapX(iMap ? iMap->GetFirstCurve() : nullptr, iMap ? iMap->GetSecondCurve() : nullptr),
      _Map(iMap) {
  if (!iMap || iStart1 == iEnd1)
    QORMathInputError(kMapInputError, "adjusted map without a range").Throw(QOR_HERE);
  QORCrvParam m0, m1;
  iMap->GetEquivalentParam(GetFirstCurve(), QORCrvParam(iStart1), m0);
  iMap->GetEquivalentParam(GetFirstCurve(), QORCrvParam(iEnd1), m1);
  // c(start 1) = start 2 − m(start 1), c(end 1) = end 2 − m(end 1).
  const double c0 = iStart2 - m0.GetParam(), c1 = iEnd2 - m1.GetParam();
  // With m(t) = 2t, taking 2 to 5 and 12 to 35: c0 = 1, c1 = 11, so _C1 = 1 and _C0 = −1. Then
  // s(12) = 24 − 1 + 12 = 35.
  _C1 = (c1 - c0) / (iEnd1 - iStart1);
  _C0 = c0 - _C1 * iStart1;
}

double QORAdjustedMapX::Forward(double iT) const {
  QORCrvParam m;
  _Map->GetEquivalentParam(GetFirstCurve(), QORCrvParam(iT), m);
  return m.GetParam() + _C0 + _C1 * iT;
}

int QORAdjustedMapX::GetEquivalentParam(const QORCurve* iFrom, const QORCrvParam& iParam,
                                        QORCrvParam& oParam, int) const {
  if (iFrom == GetFirstCurve()) {
    oParam = QORCrvParam(Forward(iParam.GetParam()));
    return kSuccess;
  }
  if (iFrom != GetSecondCurve()) return kFailure;
  // The inverse: Newton on s(t) − s*, started from the raw map's inverse.
  const double target = iParam.GetParam();
  QORCrvParam start;
  _Map->GetEquivalentParam(GetSecondCurve(), iParam, start);
  double t = start.GetParam();
  for (int k = 0; k < kMaxInverseSteps; ++k) {
    const double h = kDifferenceStep * std::max(1.0, std::abs(t));
    const double f = Forward(t) - target, slope = (Forward(t + h) - Forward(t - h)) / (2.0 * h);
    // On an exact hit or an unusable slope t keeps its last value, and the division below is never
    // by zero.
    if (f == 0.0 || slope == 0.0 || !std::isfinite(slope)) break;
    const double next = t - f / slope;
    const bool done = std::abs(next - t) <=
                      4.0 * std::numeric_limits<double>::epsilon() * std::max(1.0, std::abs(t));
    // The last step is applied before leaving, so its gain is kept.
    t = next;
    if (done) break;
  }
  oParam = QORCrvParam(t);
  return kSuccess;
}

namespace {

// s(t) of a map, its derivatives by central differences of the map itself.
class MapFunction final : public QORMathFunctionX {
 public:
  explicit MapFunction(const QORMapX& iMap) : _Map(iMap) {}
  double Eval(const double& t) const override {
    QORCrvParam s;
    _Map.GetEquivalentParam(_Map.GetFirstCurve(), QORCrvParam(t), s);
    return s.GetParam();
  }
  double EvalFirstDeriv(const double& t) const override {
    const double h = Step(t);
    // At an end of the range one sample lies outside it, which relies on maps extending beyond
    // their ends instead of clamping.
    return (Eval(t + h) - Eval(t - h)) / (2.0 * h);
  }
  double EvalSecondDeriv(const double& t) const override {
    // Rounding is divided by h², so the step is wider: near t = 0, an error of 1e-16 becomes about
    // 1e-10 with h = 1e-3, against 1e-6 with h = 1e-5.
    const double h = 100.0 * Step(t);
    return (Eval(t + h) - 2.0 * Eval(t) + Eval(t - h)) / (h * h);
  }
  double EvalThirdDeriv(const double&) const override { return 0.0; }

 private:
  static double Step(double t) { return kDifferenceStep * std::max(1.0, std::abs(t)); }
  const QORMapX& _Map;
};

}  // namespace

QORMathFunctionX* QORAdjustedMapX::CreateFunctionX(int, int, void*) const {
  // The function refers to this map without copying it: this map and the raw map it borrows must
  // outlive the function.
  return new MapFunction(*this);
}
