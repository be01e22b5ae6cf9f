/*
 * Maps a parameter of one curve to the matching parameter of another by projecting the point onto
 * the second curve. The constructor settles the relative direction and then measures the gap, and
 * the factory function at the end refuses a map whose gap is too large. Each query starts from a
 * linear guess, improves it by sampling and finishes with Newton steps. Nothing is cached, so each
 * evaluation repeats the projection.
 */
#include "QOREdgeMap.h"

#include <algorithm>
#include <cmath>

#include "math/QORMathPoint.h"
#include "system/QORStatus.h"

namespace {
constexpr int kStartSamples = 32;  // samples of the second curve that seed Newton
constexpr int kGapSamples = 16;    // samples of the first curve that measure the gap
constexpr int kNewtonIterations = 60;
constexpr double kNewtonStop = 1e-15;           // relative to the range of the second curve
constexpr double kSecondDerivativeStep = 1e-5;  // relative to the range of the first curve

// Keeps references to the map and the first curve, so both must outlive it.
class EdgeMapFunction final : public QORMathFunctionX {
 public:
  EdgeMapFunction(const QOREdgeMapX& iMap, const QORCurve& iFirst, double iStep)
      : _Map(iMap), _First(iFirst), _Step(iStep) {}
  double Eval(const double& iX) const override {
    QORCrvParam s;
    _Map.GetEquivalentParam(&_First, QORCrvParam(iX), s);
    return s.GetParam();
  }
  double EvalFirstDeriv(const double& iX) const override { return _Map.Derivative(iX); }
  double EvalSecondDeriv(const double& iX) const override {
    return (_Map.Derivative(iX + _Step) - _Map.Derivative(iX - _Step)) / (2.0 * _Step);
  }
  double EvalThirdDeriv(const double& iX) const override {
    // A difference of differences: it reaches two steps to either side of iX.
    return (EvalSecondDeriv(iX + _Step) - EvalSecondDeriv(iX - _Step)) / (2.0 * _Step);
  }

 private:
  const QOREdgeMapX& _Map;
  const QORCurve& _First;
  double _Step;
};
}  // namespace

QOREdgeMapX::QOREdgeMapX(const QORCurve* iFirst, const QORCrvLimits& iLimits1,
                         const QORCurve* iSecond, const QORCrvLimits& iLimits2)
    : QORMapX(iFirst, iSecond), _Limits{iLimits1, iLimits2} {
  const double t0 = iLimits1.GetStartParam().GetParam();
  const double t1 = iLimits1.GetEndParam().GetParam();
  // The ends of the first curve land near the ends of the second: the nearer pairing
  // gives the orientation.
  const QORMathPoint a = iFirst->EvalPoint(t0), b = iFirst->EvalPoint(t1);
  const QORMathPoint c = iSecond->EvalPoint(iLimits2.GetStartParam().GetParam());
  const QORMathPoint d = iSecond->EvalPoint(iLimits2.GetEndParam().GetParam());
  const double same = (c - a).Norm() + (d - b).Norm();
  const double back = (d - a).Norm() + (c - b).Norm();
  // If the second curve is the first one reversed, back is 0 and same is twice the distance
  // between the ends, giving -1. A tie, as on closed curves, gives 1. This must be set before the
  // loop below, because Forward reads it.
  _Orientation = back < same ? -1 : 1;
  for (int i = 0; i <= kGapSamples; ++i) {
    const double t = t0 + (t1 - t0) * i / kGapSamples;
    const double s = Forward(t);
    _Gap = std::max(_Gap, (iSecond->EvalPoint(s) - iFirst->EvalPoint(t)).Norm());
  }
}

double QOREdgeMapX::Project(const QORCurve& iOnto, const QORCrvLimits& iLimits,
                            const QORMathPoint& iPoint, double iGuess) const {
  const double low = iLimits.GetLow().GetParam(), high = iLimits.GetHigh().GetParam();
  const double span = high - low;
  double s = iGuess;
  double best = (iOnto.EvalPoint(s) - iPoint).SquareNorm();
  for (int i = 0; i <= kStartSamples; ++i) {
    const double si = low + span * i / kStartSamples;
    const double di = (iOnto.EvalPoint(si) - iPoint).SquareNorm();
    // The strict comparison keeps the caller's guess unless a sample is truly nearer, so ties
    // follow the linear guess.
    if (di < best) best = di, s = si;
  }
  for (int k = 0; k < kNewtonIterations; ++k) {
    QORMathPoint p;
    QORMathVector d1, d2;
    iOnto.EvalAt(s, 2, p, &d1, &d2);
    const QORMathVector gap = p - iPoint;
    // Half the derivative of the squared distance; it is zero where the gap is perpendicular to
    // the curve.
    const double f = gap.Dot(d1);
    double fp = d1.SquareNorm() + gap.Dot(d2);
    // Where the full second derivative is not positive, Newton could head for a farthest point.
    // Dropping the curvature term keeps the divisor positive and the step downhill; a zero tangent
    // ends the search.
    if (fp <= 0.0) fp = d1.SquareNorm();
    if (fp <= 0.0) break;
    // One step covers at most a quarter of the range: 2 for limits 0 to 8.
    const double step = std::clamp(-f / fp, -0.25 * span, 0.25 * span);
    s += step;
    if (std::fabs(step) <= kNewtonStop * std::max(1.0, span)) break;
  }
  return s;
}

double QOREdgeMapX::Forward(double iT) const {
  const double t0 = _Limits[0].GetStartParam().GetParam();
  const double t1 = _Limits[0].GetEndParam().GetParam();
  double s0 = _Limits[1].GetStartParam().GetParam(), s1 = _Limits[1].GetEndParam().GetParam();
  if (_Orientation < 0) std::swap(s0, s1);
  // For limits 0 to 2 and 10 to 14, t = 0.5 gives 10 + 0.25 * 4 = 11; with opposite directions the
  // swapped ends give 14 - 1 = 13.
  const double guess = t1 != t0 ? s0 + (iT - t0) / (t1 - t0) * (s1 - s0) : s0;
  return Project(*GetSecondCurve(), _Limits[1], GetFirstCurve()->EvalPoint(iT), guess);
}

int QOREdgeMapX::GetEquivalentParam(const QORCurve* iFrom, const QORCrvParam& iParam,
                                    QORCrvParam& oParam, int) const {
  // Curves are recognised by address, so an equal copy is refused and oParam stays unchanged.
  if (iFrom == GetFirstCurve()) {
    oParam.SetParam(Forward(iParam.GetParam()));
    return kSuccess;
  }
  if (iFrom != GetSecondCurve()) return kFailure;
  const double s0 = _Limits[1].GetStartParam().GetParam();
  const double s1 = _Limits[1].GetEndParam().GetParam();
  double t0 = _Limits[0].GetStartParam().GetParam(), t1 = _Limits[0].GetEndParam().GetParam();
  if (_Orientation < 0) std::swap(t0, t1);
  const double s = iParam.GetParam();
  const double guess = s1 != s0 ? t0 + (s - s0) / (s1 - s0) * (t1 - t0) : t0;
  oParam.SetParam(Project(*GetFirstCurve(), _Limits[0], GetSecondCurve()->EvalPoint(s), guess));
  return kSuccess;
}

double QOREdgeMapX::Derivative(double iT) const {
  const double s = Forward(iT);
  QORMathPoint p1, p2;
  QORMathVector c1, c2, c2s;
  GetFirstCurve()->EvalAt(iT, 1, p1, &c1, nullptr);
  GetSecondCurve()->EvalAt(s, 2, p2, &c2, &c2s);
  // Comes from differentiating the condition that the gap is perpendicular to the second tangent.
  // For coinciding curves the second term vanishes: parallel tangents of length 2 and 4 give 8 /
  // 16 = 0.5.
  const double denominator = c2.SquareNorm() + (p2 - p1).Dot(c2s);
  return denominator != 0.0 ? c1.Dot(c2) / denominator : 0.0;
}

QORMathFunctionX* QOREdgeMapX::CreateFunctionX(int, int, void*) const {
  // The floor keeps the step above zero for limits of no length, since the differences divide by
  // it. A length of 10 gives 1e-4.
  const double step = kSecondDerivativeStep * std::max(_Limits[0].GetLength(), 1e-300);
  return new EdgeMapFunction(*this, *GetFirstCurve(), step);
}

std::unique_ptr<QOREdgeMapX> QORMakeEdgeMap(const QORCurve* iFirst, const QORCrvLimits& iLimits1,
                                            const QORCurve* iSecond, const QORCrvLimits& iLimits2,
                                            double iGap) {
  if (!iFirst || !iSecond || iLimits1.IsEmpty() || iLimits2.IsEmpty()) return nullptr;
  auto map = std::make_unique<QOREdgeMapX>(iFirst, iLimits1, iSecond, iLimits2);
  // Written as a negation so that an iGap that is not a number also refuses the map.
  if (!(map->GetLargestGap() <= iGap)) return nullptr;
  return map;
}
