/*
 * Joins two curves that run side by side into one edge curve and maps parameters between them. The
 * computation samples curve 1, finds the foot of each sample on curve 2, and makes an edge only
 * when the distances, the advance of the feet and the ends agree. The edge evaluates as curve 1
 * alone and asks its foot map for the matching parameter on curve 2. The map finds a foot by a
 * global search followed by Newton steps, reusing one stored distance operator per curve, so even
 * its const calls change that operator's state.
 */
#include "operators/QOREdgeCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/QORGeoFactory.h"
#include "operators/QORDistanceMin.h"
#include "system/QORError.h"
#include "system/QORStatus.h"

namespace {

constexpr int kEdgeInputError = 0x30060;
constexpr int kPolishSteps = 40;

// Newton's method on (C(s) − P)·C'(s) = 0 from iStart, on the curve's own extension.
double Polish(const QORCurve& iCurve, const QORMathPoint& iPoint, double iStart) {
  double s = iStart;
  for (int k = 0; k < kPolishSteps; ++k) {
    QORMathPoint c;
    QORMathVector d1, d2;
    iCurve.EvalAt(s, 2, c, &d1, &d2);
    const double g = (c - iPoint).Dot(d1), h = d1.SquareNorm() + (c - iPoint).Dot(d2);
    // h is half the second derivative of the squared distance, so a value that is not positive
    // means s is not near a minimum and a step could run towards a farthest point. On a circle of
    // radius 2 run by angle, a point 3 from the centre gives h = 6 at its foot, and the centre
    // itself gives 0, which keeps s. The negated test also stops on NaN.
    if (!(h > 0.0)) break;
    const double next = s - g / h;
    // The stopping step is relative for large parameters and absolute below 1; s still takes the
    // last step before the loop ends.
    const bool done = std::abs(next - s) <=
                      4.0 * std::numeric_limits<double>::epsilon() * std::max(1.0, std::abs(s));
    s = next;
    if (done) break;
  }
  return s;
}

// The map from its first curve to its second, seen as a function s(t); each value costs a full
// foot search.
class FootFunction final : public QORMathFunctionX {
 public:
  FootFunction(const QORFootMapX& iMap) : _Map(iMap) {}
  double Eval(const double& t) const override {
    QORCrvParam s;
    _Map.GetEquivalentParam(_Map.GetFirstCurve(), QORCrvParam(t), s);
    return s.GetParam();
  }
  double EvalFirstDeriv(const double& t) const override { return Slope(t, Eval(t)); }
  double EvalSecondDeriv(const double& t) const override {
    // The step grows with t, for instance 0.01 at t = 1000, so that t + h and t - h stay distinct.
    // Each of the two slopes searches its own foot.
    const double h = 1e-5 * std::max(1.0, std::abs(t));
    return (EvalFirstDeriv(t + h) - EvalFirstDeriv(t - h)) / (2.0 * h);
  }
  double EvalThirdDeriv(const double&) const override { return 0.0; }

 private:
  // Differentiating (C2(s) - C1(t))·C2'(s) = 0 along t gives s'·h = C1'·C2', so s must already be
  // the foot of t. For C1 = (t, 0) and C2 = (2s, 1) the slope is 2 / 4 = 0.5. Where h vanishes the
  // quotient does not exist and 0 is returned.
  double Slope(double t, double s) const {
    QORMathPoint c1, c2;
    QORMathVector a1, b1, b2;
    _Map.GetFirstCurve()->EvalAt(t, 1, c1, &a1, nullptr);
    _Map.GetSecondCurve()->EvalAt(s, 2, c2, &b1, &b2);
    const double h = b1.SquareNorm() + (c2 - c1).Dot(b2);
    return h != 0.0 ? a1.Dot(b1) / h : 0.0;
  }
  const QORFootMapX& _Map;
};

}  // namespace

QORFootMapX::QORFootMapX(QORCurve* iFirst, QORCurve* iSecond)
    : QORMapX(iFirst, iSecond),
      _Holders{QORHolder<QORCurve>::Share(iFirst), QORHolder<QORCurve>::Share(iSecond)} {
  // Operator k searches curve k, the target; its point is a placeholder until Foot sets the real
  // one.
  for (int k = 0; k < 2; ++k)
    _Distances[k] =
        std::make_unique<QORDistanceMinPtCrv>(nullptr, nullptr, QORMathPoint(), _Holders[k].get());
}

QORFootMapX::~QORFootMapX() = default;

// The global search chooses the branch, which Newton's method alone could miss; the polish then
// works without limits, so the parameter may lie beyond the curve's ends.
double QORFootMapX::Foot(int iTo, const QORMathPoint& iPoint, double) const {
  QORDistanceMinPtCrv& op = *_Distances[iTo];
  op.SetPoint(iPoint);
  op.Run();
  return Polish(*_Holders[iTo], iPoint, op.GetParam().GetParam());
}

int QORFootMapX::GetEquivalentParam(const QORCurve* iFrom, const QORCrvParam& iParam,
                                    QORCrvParam& oParam, int) const {
  // The curve is recognised by its address, so an equal copy is refused, with oParam left
  // untouched.
  const int from = iFrom == GetFirstCurve() ? 0 : (iFrom == GetSecondCurve() ? 1 : -1);
  if (from < 0) return kFailure;
  const QORMathPoint p = _Holders[from]->EvalPoint(iParam.GetParam());
  oParam = QORCrvParam(Foot(1 - from, p, 0.0));
  return kSuccess;
}

// The function refers to this map and must not be used after the map is deleted.
QORMathFunctionX* QORFootMapX::CreateFunctionX(int, int, void*) const {
  return new FootFunction(*this);
}

QOREdgeCurve::QOREdgeCurve(QORCurve* iFirst, QORCurve* iSecond, const QORCrvLimits& iFirstLimits,
                           const QORCrvLimits& iSecondLimits, int iSecondOrientation)
    : QORCurve(iFirstLimits),
      _Curves{QORHolder<QORCurve>::Share(iFirst), QORHolder<QORCurve>::Share(iSecond)},
      _SecondLimits(iSecondLimits),
      _Orientation(iSecondOrientation),
      _Map(std::make_unique<QORFootMapX>(iFirst, iSecond)) {}

QORCurve* QOREdgeCurve::GetCurve(int iIndex) const {
  QOR_REQUIRE(iIndex == 1 || iIndex == 2);
  return _Curves[iIndex - 1].get();
}

int QOREdgeCurve::GetOrientation(int iIndex) const {
  QOR_REQUIRE(iIndex == 1 || iIndex == 2);
  return iIndex == 1 ? 1 : _Orientation;
}

// Curve 1 shares the edge's parameter, so the map is needed for curve 2 alone; its foot is not cut
// to _SecondLimits.
double QOREdgeCurve::GetCurveParam(int iIndex, double iT) const {
  if (iIndex == 1) return iT;
  QORCrvParam s;
  _Map->GetEquivalentParam(_Curves[0].get(), QORCrvParam(iT), s);
  return s.GetParam();
}

// The new map has iFrom as its first curve, so the function it creates also runs from iFrom to
// iTo.
QORMapX* QOREdgeCurve::CreateMapX(int iFrom, int iTo) const {
  QOR_REQUIRE((iFrom == 1 || iFrom == 2) && (iTo == 1 || iTo == 2) && iFrom != iTo);
  return new QORFootMapX(_Curves[iFrom - 1].get(), _Curves[iTo - 1].get());
}

void QOREdgeCurve::EvalAt(double iT, int iOrder, QORMathPoint& oPoint, QORMathVector* oFirst,
                          QORMathVector* oSecond) const {
  _Curves[0]->EvalAt(iT, iOrder, oPoint, oFirst, oSecond);
}

QOREdgeCurveComputation::QOREdgeCurveComputation(QORGeoFactory* iFactory,
                                                 QORSoftwareConfiguration* iConfiguration,
                                                 QORCurve* iFirst, QORCurve* iSecond)
    : QORHYXOperator(iFactory, iConfiguration), _Curves{iFirst, iSecond} {
  // This test must come before the limits are read, since that dereferences both curves.
  if (!iFirst || !iSecond)
    QORMathInputError(kEdgeInputError, "edge of a null curve").Throw(QOR_HERE);
  _Limits[0] = iFirst->GetLimits(), _Limits[1] = iSecond->GetLimits();
}

QOREdgeCurveComputation::~QOREdgeCurveComputation() = default;

// New limits count from the next Run; until then the edge and the gap are those of the earlier
// one.
void QOREdgeCurveComputation::SetLimits(const QORCrvLimits& iFirst, const QORCrvLimits& iSecond) {
  _Limits[0] = QORCrvLimits(iFirst.GetLow(), iFirst.GetHigh());
  _Limits[1] = QORCrvLimits(iSecond.GetLow(), iSecond.GetHigh());
  QORCheckCurveLimits(_Limits[0]);
  QORCheckCurveLimits(_Limits[1]);
}

// Curve 1 sampled along its limits, each sample with its foot on curve 2 within its limits.
struct QOREdgeCurveComputation::Samples {
  double feet[kMatchSamples + 1] = {};
  double gap = 0.0;     // the largest distance of a sample to its foot
  double length = 0.0;  // the length of curve 1's polygon through the samples
};

QOREdgeCurveComputation::Samples QOREdgeCurveComputation::Sample() const {
  Samples samples;
  QORDistanceMinPtCrv toSecond(nullptr, nullptr, QORMathPoint(), _Curves[1]);
  // With these limits, samples running past an end of curve 2 share that end as their foot, and
  // the repeated parameter makes FeetAdvance refuse the pair.
  toSecond.SetLimits(_Limits[1]);
  const double lo = _Limits[0].GetLow().GetParam(), hi = _Limits[0].GetHigh().GetParam();
  QORMathPoint before;
  for (int k = 0; k <= kMatchSamples; ++k) {
    // The last sample takes hi itself, as the rounded formula might miss it. Limits 0 and 8 give
    // steps of 0.25.
    const double t = k == kMatchSamples ? hi : lo + (hi - lo) * k / kMatchSamples;
    const QORMathPoint p = _Curves[0]->EvalPoint(t);
    toSecond.SetPoint(p);
    toSecond.Run();
    samples.gap = std::max(samples.gap, toSecond.GetDistance());
    samples.feet[k] = toSecond.GetParam().GetParam();
    if (k > 0) samples.length += p.DistanceTo(before);
    before = p;
  }
  return samples;
}

// The feet advance strictly one way: curve 2 is met once, without folds or stalls at its ends.
bool QOREdgeCurveComputation::FeetAdvance(const Samples& iSamples) {
  // The first step sets the direction: feet 5, 4, 3 pass, while 5, 4, 4 fail on a zero product. A
  // zero first step fails at once.
  const double first = iSamples.feet[1] - iSamples.feet[0];
  for (int k = 0; k < kMatchSamples; ++k)
    if (!((iSamples.feet[k + 1] - iSamples.feet[k]) * first > 0.0)) return false;
  return true;
}

int QOREdgeCurveComputation::RunOperator() {
  // Clearing first means a failed run leaves no edge and a zero gap. It also drops the operator's
  // hold on an edge made without a factory.
  _Edge = nullptr;
  _Owned.reset();
  _Gap = 0.0;
  const Samples samples = Sample();
  // Curves that touch are one edge; curves that have parted are one edge as long as their
  // gap stays small at the edge's own scale, so that the map joins the points that face
  // each other.
  const double tolerance =
      std::max(QORResolutionOf(_Factory), kLargestGapToLength * samples.length);
  // A sampled length of 50 allows a gap of 0.5, unless the resolution is larger.
  if (samples.gap > tolerance || !FeetAdvance(samples)) return kFailure;
  // The ends of curve 1 face the ends of curve 2, in one order or the other.
  const double lo = _Limits[0].GetLow().GetParam(), hi = _Limits[0].GetHigh().GetParam();
  const double lo2 = _Limits[1].GetLow().GetParam(), hi2 = _Limits[1].GetHigh().GetParam();
  const QORMathPoint e1 = _Curves[1]->EvalPoint(lo2), e2 = _Curves[1]->EvalPoint(hi2);
  const QORMathPoint a = _Curves[0]->EvalPoint(lo), b = _Curves[0]->EvalPoint(hi);
  // Small gaps and advancing feet do not show that curve 2 ends where curve 1 does: a line from 0
  // to 10 beside one from 0 to 20 passes both tests but fails here.
  const bool same = a.DistanceTo(e1) <= tolerance && b.DistanceTo(e2) <= tolerance;
  const bool reversed = a.DistanceTo(e2) <= tolerance && b.DistanceTo(e1) <= tolerance;
  if (!same && !reversed) return kFailure;
  // Both flags hold when the ends of curve 2 coincide, so the direction comes from the feet, which
  // are known to differ here.
  const int orientation = samples.feet[kMatchSamples] - samples.feet[0] >= 0.0 ? 1 : -1;
  auto* edge = new QOREdgeCurve(_Curves[0], _Curves[1], _Limits[0], _Limits[1], orientation);
  // Without a factory the operator holds the edge itself, until its next run or its deletion.
  if (_Factory) {
    _Factory->Adopt(edge);
  } else {
    _Owned = QORHolder<QOREdgeCurve>::Adopt(edge);
  }
  _Edge = edge;
  _Gap = samples.gap;
  return kSuccess;
}

QOREdgeCurveComputation* QORCreateEdgeCurveComputation(QORGeoFactory* iFactory,
                                                       QORSoftwareConfiguration* iConfiguration,
                                                       QORCurve* iFirst, QORCurve* iSecond) {
  return new QOREdgeCurveComputation(iFactory, iConfiguration, iFirst, iSecond);
}
