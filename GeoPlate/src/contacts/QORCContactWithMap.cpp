/*
 * Turns a parameter on one curve of an edge into the matching parameter on the edge's other curve,
 * or on its reference curve when no second curve is given. BuildMap takes a raw map from the edge,
 * may wrap it in an adjusted map between given limits, and depending on the mode replaces it by a
 * cubic function through sampled pairs. EvalMap and FirstDerivativeMap then read the function or
 * the map, so building has to come first. The sampling steps fill two tables, which become a
 * function only if both are strictly monotone.
 */
#include "QORCContactWithMap.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "GeoPlate/src/utilities/QORPrecondition.h"
#include "geometry/QORPCurve.h"
#include "math/QORMathFunctionX.h"
#include "math/QORTolerance.h"
#include "operators/QOREdgeCurve.h"
#include "operators/QORMapX.h"
#include "operators/QORMassProperties1D.h"
#include "system/QORError.h"
#include "system/QORHYXOutput.h"

namespace {
// The loops use i / 100.0 as the ratio, so 101 samples give 0, 0.01 and so on up to exactly 1.
// Changing this count means changing that divisor too.
constexpr int kSamples = 101;
// A map derivative below this is taken for a failed difference: the step grows.
constexpr double kFlatDerivative = 1e-6;
// Four attempts therefore use 1, 64, 4096 and 262144 times the first step.
constexpr double kStepGrowth = 64.0;
constexpr int kDifferenceAttempts = 4;
constexpr double kStepOfTolerance = 0.01;  // the difference step, in the tolerance's step
using Table = std::array<double, kSamples>;

// The first difference fixes the direction, so 3, 2, 1 can pass as well as 1, 2, 3. Equal
// neighbours give a product of 0 and fail, and the negated test makes NaN fail too.
bool IsStrictlyMonotone(const double* iTab) {
  const double first = iTab[1] - iTab[0];
  for (int i = 0; i + 1 < kSamples; ++i)
    if (!((iTab[i + 1] - iTab[i]) * first > 0.0)) return false;
  return true;
}

// The index (1 or 2) of iCurve in the edge, 0 when it is neither of its curves.
int EdgeIndex(const QOREdgeCurve& iECurve, const QORCurve* iCurve) {
  for (int k = 1; k <= 2; ++k)
    if (iECurve.GetCurve(k) == iCurve) return k;
  return 0;
}
}  // namespace

// The tolerance is kept by address, so it must outlive this object and its copies.
QORCContactWithMap::QORCContactWithMap(QORPCurve* iPCurve1, QORPCurve* iPCurve2,
                                       const QORTolerance& iTol)
    : _PCurve1(iPCurve1), _PCurve2(iPCurve2), _Tolerance(&iTol) {}

// The maps and the interpolated function are not copied. Until BuildMap runs on the copy, EvalMap
// returns its argument unchanged and FirstDerivativeMap stops at its preconditions.
QORCContactWithMap::QORCContactWithMap(const QORCContactWithMap& iOther)
    : QORCContactDerivative(iOther),
      _PCurve1(iOther._PCurve1),
      _PCurve2(iOther._PCurve2),
      _RefCurve(iOther._RefCurve),
      _ExactMap(iOther._ExactMap),
      _Tolerance(iOther._Tolerance) {}

// An adjusted map is built on a plain pointer to the raw map, so it is released before the raw
// map.
QORCContactWithMap::~QORCContactWithMap() {
  _MapX.reset();
  _RawMapX.reset();
  _FunctionX.reset();
}

void QORCContactWithMap::VerifDeriv(int, double*, double*) const {}

bool QORCContactWithMap::InterpolateIfMonotone(const double* iFrom, const double* iTo) {
  if (!IsStrictlyMonotone(iFrom) || !IsStrictlyMonotone(iTo)) return false;
  _FunctionX.reset(QORMathFunctionX::CreateCubicInterpolation(kSamples, iFrom, iTo, *_Tolerance));
  if (_FunctionX) VerifDeriv(kSamples, const_cast<double*>(iFrom), const_cast<double*>(iTo));
  return _FunctionX != nullptr;
}

void QORCContactWithMap::SampleMap(const QORCrvParam& iStart1, const QORCrvParam& iEnd1,
                                   double* oFrom, double* oTo) const {
  for (int i = 0; i < kSamples; ++i) {
    QORCrvParam p1, p2;
    p1.SetParam(i / 100.0, iStart1, iEnd1);
    _MapX->GetEquivalentParam(_PCurve1, p1, p2, 1);
    oFrom[i] = p1.GetParam();
    oTo[i] = p2.GetParam();
  }
}

// Pairs points lying at the same fraction of their curve's length. With lengths 10 and 20, a
// sample 2.5 along the first curve is matched with the point 5 along the second.
void QORCContactWithMap::SampleArcLength(const QORCrvParam& iStart1, const QORCrvParam& iEnd1,
                                         const QORCrvParam& iStart2, const QORCrvParam& iEnd2,
                                         QORSoftwareConfiguration* iConfig, double* oFrom,
                                         double* oTo) const {
  const QORMassProperties1D first(iConfig, _PCurve1), second(iConfig, _PCurve2);
  const double length1 = first.GetLengthFromParams(iStart1, iEnd1);
  const double length2 = second.GetLengthFromParams(iStart2, iEnd2);
  for (int i = 0; i < kSamples; ++i) {
    QORCrvParam p1;
    p1.SetParam(i / 100.0, iStart1, iEnd1);
    const double l = first.GetLengthFromParams(iStart1, p1);
    oFrom[i] = p1.GetParam();
    // A curve without length gives a non-finite ratio, which fails the monotony test.
    try {
      oTo[i] = second.GetParamFromLength(iStart2, l * length2 / length1).GetParam();
    } catch (const QORError&) {
      // At i = 0 the start is the right value. At a later sample it repeats the start, which
      // breaks strict monotony, so the table is rejected instead of giving a wrong function.
      oTo[i] = iStart2.GetParam();
    }
  }
}

void QORCContactWithMap::BuildMap(QOREdgeCurve* iECurve, const QORCrvParam& iStart1,
                                  const QORCrvParam& iEnd1, const QORCrvParam& iStart2,
                                  const QORCrvParam& iEnd2, unsigned char iAdjusted, int iMode,
                                  unsigned char iExact, QORSoftwareConfiguration* iConfig) {
  QOR_REQUIRE_NAMED(iECurve != nullptr, "NULL !=iECurve");
  BuildMapFrom(RawMap(*iECurve), iStart1, iEnd1, iStart2, iEnd2, iAdjusted, iMode, iExact, iConfig);
}

// Sets _RefCurve as a side effect, but only when there is no second curve. Both curves must belong
// to the edge and be different ones.
std::unique_ptr<QORMapX> QORCContactWithMap::RawMap(const QOREdgeCurve& iECurve) {
  const int from = EdgeIndex(iECurve, _PCurve1);
  QOR_REQUIRE_NAMED(from > 0, "NULL!=_MapX");
  if (_PCurve2) {
    const int to = EdgeIndex(iECurve, _PCurve2);
    QOR_REQUIRE_NAMED(to > 0 && to != from, "NULL!=_MapX");
    return std::unique_ptr<QORMapX>(iECurve.CreateMapX(from, to));
  }
  // The reference curve is the edge's first curve.
  _RefCurve = iECurve.GetReferenceCurve();
  // Index 1 is also the target here, so the edge is not asked for a map from a curve to itself.
  if (from == 1) return std::make_unique<QORAffineMapX>(_PCurve1, _RefCurve);
  return std::unique_ptr<QORMapX>(iECurve.CreateMapX(from, 1));
}

// Mode 0 keeps the map alone. Mode 1 samples the map and turns to arc length if the result is
// refused; other modes go straight to arc length, which needs a second curve. Without a function,
// evaluation still works through the map.
void QORCContactWithMap::BuildMapFrom(std::unique_ptr<QORMapX> iRawMap, const QORCrvParam& iStart1,
                                      const QORCrvParam& iEnd1, const QORCrvParam& iStart2,
                                      const QORCrvParam& iEnd2, unsigned char iAdjusted, int iMode,
                                      unsigned char iExact, QORSoftwareConfiguration* iConfig) {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  if (!iConfig) out << "attention pas de configuration" << QORendl;
  QOR_REQUIRE_NAMED(iRawMap != nullptr, "NULL!=_MapX");
  _ExactMap = iExact;
  if (iAdjusted) {
    _RawMapX = std::move(iRawMap);
    _MapX = std::make_unique<QORAdjustedMapX>(_RawMapX.get(), iStart1.GetParam(), iEnd1.GetParam(),
                                              iStart2.GetParam(), iEnd2.GetParam());
  } else {
    _MapX = std::move(iRawMap);
  }
  QOR_REQUIRE_NOT_NULL(_MapX);
  if (iMode == 0) {
    _FunctionX.reset();
    return;
  }
  Table from{}, to{};
  if (iMode == 1) {
    SampleMap(iStart1, iEnd1, from.data(), to.data());
    if (InterpolateIfMonotone(from.data(), to.data())) return;
  }
  out << "_FunctionX par ACR" << QORendl;
  if (_PCurve2) {
    SampleArcLength(iStart1, iEnd1, iStart2, iEnd2, iConfig, from.data(), to.data());
    InterpolateIfMonotone(from.data(), to.data());
  }
  if (!_FunctionX) out << "echec du blindage" << QORendl;
}

// The exact flag bypasses the function in favour of the map. With neither available, the parameter
// is returned as it came.
double QORCContactWithMap::EvalMap(double iParam) const {
  if (_FunctionX && !_ExactMap) return _FunctionX->Eval(iParam);
  if (_MapX && _PCurve1) {
    QORCrvParam to;
    _MapX->GetEquivalentParam(_PCurve1, _PCurve1->GetParam(iParam), to, 1);
    return to.GetParam();
  }
  return iParam;
}

// Uses the function's derivative if there is one, otherwise a one-sided difference on the map
// whose step grows while the result looks flat.
double QORCContactWithMap::FirstDerivativeMap(double iParam) const {
  if (_FunctionX) return _FunctionX->EvalFirstDeriv(iParam);
  QOR_REQUIRE_NOT_NULL(_PCurve1);
  QOR_REQUIRE_NOT_NULL(_MapX);
  double h = kStepOfTolerance * _Tolerance->GetParameterStep();
  const double closeness = _Tolerance->GetParametricEpsilon();
  double start = 0.0, end = 0.0;
  const_cast<QORCContactWithMap*>(this)->GetParamLimits(&start, &end);
  auto map = [this](double t) {
    QORCrvParam to;
    _MapX->GetEquivalentParam(_PCurve1, _PCurve1->GetParam(t), to, 1);
    return to.GetParam();
  };
  double d = 0.0, previous = 0.0;
  for (int k = 0; k < kDifferenceAttempts; ++k) {
    // Near the upper limit the interval moves back. With limits 0 and 1, h = 0.01 and iParam =
    // 0.995, the map is read at 0.985 and 0.995. The larger limit is used because the limits may
    // come reversed.
    const double t0 = iParam + h >= std::max(start, end) ? iParam - h : iParam;
    const double m0 = map(t0), m1 = map(t0 + h);
    // Adding h to t0 rounds, so the quotient uses the distance really stepped, not h.
    const double step = (t0 + h) - t0;
    d = (m1 - m0) / step;
    // A small value is accepted only once two successive steps agree, as for a map that is truly
    // flat; otherwise the last attempt's value is returned.
    if (std::fabs(d) >= kFlatDerivative) break;
    if (k > 0 &&
        (std::fabs(d - previous) < 0.001 * std::fabs(d) || std::fabs(d - previous) < closeness))
      break;
    previous = d;
    h *= kStepGrowth;
  }
  return d;
}
