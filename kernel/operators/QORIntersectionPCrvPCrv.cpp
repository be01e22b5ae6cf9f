#include "operators/QORIntersectionPCrvPCrv.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/QORGeoBoxTree.h"
#include "geometry/QORGeoFactory.h"
#include "operators/QORDistanceMin.h"
#include "operators/QORLocalMinimum.h"
#include "system/QORError.h"
#include "system/QORStatus.h"

namespace {

constexpr int kIntersectionInputError = 0x30050;
// Ends closer than this many resolutions meet.
constexpr double kEndGapFactor = 10.0;
// Samples per arc of the search for stretches where the curves run together.
constexpr int kConfusionSamplesPerArc = 4;
constexpr int kBisections = 60;
// A run of close samples that spans no more than this many resolutions in space is a
// contact at a point: curves running together do so over a length.
constexpr double kPointStretch = 2.0;
// A point this close (relative) to a confusion in the first curve's parameter is in it.
constexpr double kParameterSlack = 1e-12;

}  // namespace

// The shared state of one run.
struct QORIntersectionPCrvPCrv::Search {
  const QORCurve& a;
  const QORCurve& b;
  double lo[2], hi[2];
  double resolution;
  bool self;
  QORCurveBoxTree treeA, treeB;
  std::unique_ptr<QORDistanceMinPtCrv> toB;

  Search(const QORCurve& iA, const QORCurve& iB, const QORCrvLimits iLimits[2], double iResolution)
      : a(iA),
        b(iB),
        lo{iLimits[0].GetLow().GetParam(), iLimits[1].GetLow().GetParam()},
        hi{iLimits[0].GetHigh().GetParam(), iLimits[1].GetHigh().GetParam()},
        resolution(iResolution),
        self(&iA == &iB && iLimits[0] == iLimits[1]),
        treeA(iA, lo[0], hi[0], 0, QORNegligibleExtent(iResolution)),
        treeB(iB, lo[1], hi[1], 0, QORNegligibleExtent(iResolution)) {
    toB = std::make_unique<QORDistanceMinPtCrv>(nullptr, nullptr, iA.EvalPoint(lo[0]), &iB);
    toB->SetLimits(iLimits[1]);
  }

  // The distance from the first curve at s to the second curve within its limits.
  double DistanceToB(double s, double* oT = nullptr) {
    toB->SetPoint(a.EvalPoint(s));
    toB->Run();
    if (oT) *oT = toB->GetParam().GetParam();
    return toB->GetDistance();
  }

  // The leaf pairs whose boxes come within the end gap.
  std::vector<std::pair<int, int>> CandidatePairs() const {
    std::vector<std::pair<int, int>> out;
    const double reach = kEndGapFactor * resolution;
    std::vector<std::pair<int, int>> stack = {{0, 0}};
    const auto& na = treeA.GetNodes();
    const auto& nb = treeB.GetNodes();
    while (!stack.empty()) {
      const auto [i, j] = stack.back();
      stack.pop_back();
      if (na[i].box.SquareDistanceTo(nb[j].box) > reach * reach) continue;
      const bool leafA = na[i].left < 0, leafB = nb[j].left < 0;
      if (leafA && leafB) {
        if (!self || na[i].first <= nb[j].first) out.emplace_back(na[i].first, nb[j].first);
        continue;
      }
      if (!leafA && (leafB || na[i].last - na[i].first >= nb[j].last - nb[j].first)) {
        stack.emplace_back(na[i].left, j), stack.emplace_back(na[i].right, j);
      } else {
        stack.emplace_back(i, nb[j].left), stack.emplace_back(i, nb[j].right);
      }
    }
    return out;
  }
};

QORIntersectionPCrvPCrv::QORIntersectionPCrvPCrv(
    QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfiguration, const QORPCurve* iFirst,
    const QORCrvLimits& iFirstLimits, const QORPCurve* iSecond, const QORCrvLimits& iSecondLimits)
    : QORHYXOperator(iFactory, iConfiguration), _Curves{iFirst, iSecond} {
  if (!iFirst || !iSecond)
    QORMathInputError(kIntersectionInputError, "intersection with nothing").Throw(QOR_HERE);
  const QORCrvLimits given[2] = {iFirstLimits.IsEmpty() ? iFirst->GetLimits() : iFirstLimits,
                                 iSecondLimits.IsEmpty() ? iSecond->GetLimits() : iSecondLimits};
  for (int k = 0; k < 2; ++k) {
    _Limits[k] = QORCrvLimits(given[k].GetLow(), given[k].GetHigh());
    QORCheckCurveLimits(_Limits[k]);
  }
}

QORIntersectionPCrvPCrv::~QORIntersectionPCrvPCrv() = default;

int QORIntersectionPCrvPCrv::RunOperator() {
  _Points.clear();
  _Confusions.clear();
  Search search(*_Curves[0], *_Curves[1], _Limits, QORResolutionOf(_Factory));
  if (!search.self) FindConfusions(search);
  KeepPoints(search, FindPoints(search));
  return kSuccess;
}

namespace {

// Whether the samples iFirst to iLast of the curve lie within iReach of the first of them:
// a curve that stands still there (a side collapsed onto a pole) meets the other at a
// point, not along a stretch.
bool IsPointInSpace(const QORCurve& iCurve, const std::vector<double>& iSamples, std::size_t iFirst,
                    std::size_t iLast, double iReach) {
  const QORMathPoint start = iCurve.EvalPoint(iSamples[iFirst]);
  for (std::size_t k = iFirst + 1; k <= iLast; ++k)
    if (iCurve.EvalPoint(iSamples[k]).DistanceTo(start) > iReach) return false;
  return true;
}

}  // namespace

// Stretches of the first curve that lie on the second, each one confusion. The first
// curve is sampled along its arcs; the ends of a run of close samples are bisected.
void QORIntersectionPCrvPCrv::FindConfusions(Search& ioSearch) {
  const double res = ioSearch.resolution;
  std::vector<double> ss;
  for (const auto& arc : ioSearch.treeA.GetArcs())
    for (int k = 0; k < kConfusionSamplesPerArc; ++k)
      ss.push_back(arc.t0 + (arc.t1 - arc.t0) * k / kConfusionSamplesPerArc);
  ss.push_back(ioSearch.hi[0]);
  std::vector<char> close(ss.size());
  for (std::size_t k = 0; k < ss.size(); ++k) close[k] = ioSearch.DistanceToB(ss[k]) <= res;
  auto edge = [&](double in, double out) {
    for (int it = 0; it < kBisections; ++it) {
      const double m = 0.5 * (in + out);
      (ioSearch.DistanceToB(m) <= res ? in : out) = m;
    }
    return in;
  };
  for (std::size_t k = 0; k < ss.size();) {
    // Three samples in a row: a tangent contact stays within the resolution over a
    // shorter stretch than that.
    if (!close[k] || k + 2 >= ss.size() || !close[k + 1] || !close[k + 2]) {
      ++k;
      continue;
    }
    std::size_t e = k + 1;
    while (e + 1 < ss.size() && close[e + 1]) ++e;
    if (IsPointInSpace(ioSearch.a, ss, k, e, kPointStretch * res)) {
      k = e + 1;
      continue;
    }
    Confusion c;
    c.s[0] = k == 0 ? ioSearch.lo[0] : edge(ss[k], ss[k - 1]);
    c.s[1] = e + 1 == ss.size() ? ioSearch.hi[0] : edge(ss[e], ss[e + 1]);
    const bool atLimitOfA[2] = {k == 0, e + 1 == ss.size()};
    for (int end = 0; end < 2; ++end)
      SettleConfusionEnd(ioSearch, atLimitOfA[end], c.s[end], c.t[end]);
    _Confusions.push_back(c);
    k = e + 1;
  }
}

// The end of a confusion at ioS on the first curve, and its foot oT on the second. Where
// it reaches a limit of the second curve, it is that limit, and on the first curve the
// foot of that limit's point (unless it is at a limit of the first curve already).
void QORIntersectionPCrvPCrv::SettleConfusionEnd(Search& ioSearch, bool iAtLimitOfA, double& ioS,
                                                 double& oT) const {
  const QORCurve& a = ioSearch.a;
  const QORCurve& b = ioSearch.b;
  ioSearch.DistanceToB(ioS, &oT);
  for (const double limit : {ioSearch.lo[1], ioSearch.hi[1]}) {
    if (b.EvalPoint(limit).DistanceTo(b.EvalPoint(oT)) > ioSearch.resolution) continue;
    oT = limit;
    if (iAtLimitOfA) continue;
    QORDistanceMinPtCrv onA(nullptr, nullptr, b.EvalPoint(limit), &a);
    onA.SetLimits(QORCrvLimits(ioSearch.lo[0], ioSearch.hi[0]));
    onA.Run();
    ioS = onA.GetParam().GetParam();
  }
}

// The local minima of the distance over the pairs of arcs that come close, polished, that
// are contacts: closer than the resolution, or than the end gap at an end.
std::vector<QORIntersectionPCrvPCrv::Point> QORIntersectionPCrvPCrv::FindPoints(
    Search& ioSearch) const {
  const QORCurve& a = ioSearch.a;
  const double res = ioSearch.resolution;
  const QORResidual2DFunction residual = QORCurveCurveResidual(a, ioSearch.b);
  const auto& arcsA = ioSearch.treeA.GetArcs();
  const auto& arcsB = ioSearch.treeB.GetArcs();
  std::vector<Point> found;
  for (const auto& [i, j] : ioSearch.CandidatePairs()) {
    const QORUVBox rect{
        std::max(arcsA[i].t0, ioSearch.lo[0]), std::min(arcsA[i].t1, ioSearch.hi[0]),
        std::max(arcsB[j].t0, ioSearch.lo[1]), std::min(arcsB[j].t1, ioSearch.hi[1])};
    double s = 0.0, t = 0.0;
    const double d = std::sqrt(QORMinimizeFromSamples(residual, rect, s, t));
    const bool atEnd =
        s == ioSearch.lo[0] || s == ioSearch.hi[0] || t == ioSearch.lo[1] || t == ioSearch.hi[1];
    if (d > res && !(atEnd && d <= kEndGapFactor * res)) continue;
    // A gap accepted at an end must be the least distance of the curves, not of the
    // cell: on an edge of the cell inside the limits the distance still falls into the
    // next arcs, which hold the true meeting.
    const bool onInnerEdge =
        (s == rect.uMin && s != ioSearch.lo[0]) || (s == rect.uMax && s != ioSearch.hi[0]) ||
        (t == rect.vMin && t != ioSearch.lo[1]) || (t == rect.vMax && t != ioSearch.hi[1]);
    if (d > res && onInnerEdge) continue;
    if (ioSearch.self) {
      // Neighbours along the curve are no crossing, nor the two ends of a closed curve.
      const double speed = std::max(a.EvalFirstDeriv(s).Norm(), a.EvalFirstDeriv(t).Norm());
      if (std::abs(t - s) * speed <= kEndGapFactor * res) continue;
      if ((s == ioSearch.lo[0] && t == ioSearch.hi[1]) ||
          (t == ioSearch.lo[0] && s == ioSearch.hi[1]))
        continue;
      if (s > t) std::swap(s, t);
    }
    found.push_back({s, t});
  }
  return found;
}

// The points snapped to the ends, merged where they are one point, dropped inside a
// confusion, in the order of the first curve. The nearer limit in parameter wins the
// snap, so that both ends of a closed curve stay apart.
void QORIntersectionPCrvPCrv::KeepPoints(const Search& iSearch, std::vector<Point> ioFound) {
  const QORCurve& a = iSearch.a;
  const QORCurve& b = iSearch.b;
  const double res = iSearch.resolution;
  auto snap = [res](const QORCurve& c, double& x, double lo, double hi) {
    const double first = std::abs(x - lo) <= std::abs(x - hi) ? lo : hi,
                 second = first == lo ? hi : lo;
    for (const double limit : {first, second})
      if (c.EvalPoint(limit).DistanceTo(c.EvalPoint(x)) <= res) {
        x = limit;
        return;
      }
  };
  for (Point& p : ioFound) {
    snap(a, p.s, iSearch.lo[0], iSearch.hi[0]);
    snap(b, p.t, iSearch.lo[1], iSearch.hi[1]);
  }
  std::sort(ioFound.begin(), ioFound.end(),
            [](const Point& x, const Point& y) { return x.s < y.s; });
  for (const Point& p : ioFound) {
    if (InConfusion(p.s)) continue;
    const bool known = std::any_of(_Points.begin(), _Points.end(), [&](const Point& q) {
      return a.EvalPoint(q.s).DistanceTo(a.EvalPoint(p.s)) <= res &&
             b.EvalPoint(q.t).DistanceTo(b.EvalPoint(p.t)) <= res;
    });
    if (!known) _Points.push_back(p);
  }
}

bool QORIntersectionPCrvPCrv::InConfusion(double iS) const {
  const double slack = kParameterSlack * std::max(1.0, std::abs(iS));
  return std::any_of(_Confusions.begin(), _Confusions.end(), [&](const Confusion& c) {
    return iS >= c.s[0] - slack && iS <= c.s[1] + slack;
  });
}

bool QORIntersectionPCrvPCrv::BeginningPoint() noexcept {
  _PointCursor = 0;
  return !_Points.empty();
}

bool QORIntersectionPCrvPCrv::NextPoint() noexcept {
  if (_PointCursor + 1 >= GetNumberOfPoints()) return false;
  ++_PointCursor;
  return true;
}

QORCrvParam QORIntersectionPCrvPCrv::GetCurveParam(int iCurve) const {
  QOR_REQUIRE(_PointCursor >= 0 && _PointCursor < GetNumberOfPoints() &&
              (iCurve == 1 || iCurve == 2));
  return QORCrvParam(iCurve == 1 ? _Points[_PointCursor].s : _Points[_PointCursor].t);
}

bool QORIntersectionPCrvPCrv::BeginningConfusion() noexcept {
  _ConfusionCursor = 0;
  return !_Confusions.empty();
}

bool QORIntersectionPCrvPCrv::NextConfusion() noexcept {
  if (_ConfusionCursor + 1 >= GetNumberOfConfusions()) return false;
  ++_ConfusionCursor;
  return true;
}

QORCrvParam QORIntersectionPCrvPCrv::GetCurrentConfusionExtremityParam(int iEnd, int iCurve) const {
  QOR_REQUIRE(_ConfusionCursor >= 0 && _ConfusionCursor < GetNumberOfConfusions() &&
              (iEnd == 0 || iEnd == 1) && (iCurve == 1 || iCurve == 2));
  const Confusion& c = _Confusions[_ConfusionCursor];
  return QORCrvParam(iCurve == 1 ? c.s[iEnd] : c.t[iEnd]);
}

QORIntersectionPCrvPCrv* QORCreateIntersection(
    QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfiguration, const QORPCurve* iFirst,
    const QORCrvLimits& iFirstLimits, const QORPCurve* iSecond, const QORCrvLimits& iSecondLimits,
    QORSkillValue iSkill) {
  auto op = std::make_unique<QORIntersectionPCrvPCrv>(iFactory, iConfiguration, iFirst,
                                                      iFirstLimits, iSecond, iSecondLimits);
  if (iSkill == QORSkillRunAtCreation) op->Run();
  return op.release();
}
