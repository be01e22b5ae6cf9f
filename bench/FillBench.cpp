// The filling of a sphere cap at level 4: a regular polygon of n sides in the sphere's
// parameters, met in position, tangency or curvature. Every run must answer 0. Counters,
// on the last result: max_dev, the largest distance from 200 points of each side, taken
// from the sphere's formula, to the fill (feet found by a search of the bench's own);
// reported_dev, the G0 deviation the run reports; spans, the number of spans.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "QORGeoFilling.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "nurbs/QORKnotVector.h"

namespace {

constexpr double kRadius = 100.0;
constexpr double kHalfAngle = M_PI / 6.0;
constexpr int kLevel = 4;

// S = R (cos v cos u, cos v sin u, sin v), u in [u0, u0 + 2π], v in [-vMax, vMax].
class BenchSphere final : public QORSurface {
 public:
  explicit BenchSphere(double iRadius = kRadius, double iU0 = -M_PI, double iVMax = 1.5)
      : QORSurface(QORSurLimits({iU0, -iVMax}, {iU0 + 2.0 * M_PI, iVMax})), R(iRadius) {}
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override {
    const double cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v);
    f = QORSurfaceFrame();
    f.S = QORMathPoint(R * cv * cu, R * cv * su, R * sv);
    if (order < 1) return;
    f.Su = {-R * cv * su, R * cv * cu, 0.0};
    f.Sv = {-R * sv * cu, -R * sv * su, R * cv};
    if (order < 2) return;
    f.Suu = {-R * cv * cu, -R * cv * su, 0.0};
    f.Suv = {R * sv * su, -R * sv * cu, 0.0};
    f.Svv = {-R * cv * cu, -R * cv * su, -R * sv};
  }

 private:
  double R;
};

// The foot of iPoint on iSurf by Newton steps on (S - P)·Su = (S - P)·Sv = 0 from ioUV, kept
// inside the limits; ioUV becomes the foot.
void FootFrom(const QORSurface& iSurf, const QORMathPoint& iPoint, double ioUV[2]) {
  const QORUVBox& box = iSurf.GetLimits().GetBox();
  for (int it = 0; it < 30; ++it) {
    const QORSurParam p(ioUV[0], ioUV[1]);
    QORMathVector su, sv, suu, suv, svv;
    iSurf.EvalFirstDeriv(p, su, sv);
    iSurf.EvalSecondDeriv(p, suu, suv, svv);
    const QORMathVector r = iSurf.EvalPoint(p) - iPoint;
    const double f = r.Dot(su), g = r.Dot(sv);
    const double a = su.Dot(su) + r.Dot(suu), b = su.Dot(sv) + r.Dot(suv);
    const double c = sv.Dot(sv) + r.Dot(svv), det = a * c - b * b;
    if (std::fabs(det) < 1e-300) return;
    const double du = (c * f - b * g) / det, dv = (a * g - b * f) / det;
    ioUV[0] = std::clamp(ioUV[0] - du, box.uMin, box.uMax);
    ioUV[1] = std::clamp(ioUV[1] - dv, box.vMin, box.vMax);
    if (std::fabs(du) + std::fabs(dv) < 1e-13) return;
  }
}

// The nearest node of a grid over the limits of iSurf.
void NearestNode(const QORSurface& iSurf, const QORMathPoint& iPoint, double oUV[2]) {
  const QORUVBox& box = iSurf.GetLimits().GetBox();
  constexpr int kGrid = 40;
  double best = std::numeric_limits<double>::max();
  for (int i = 0; i <= kGrid; ++i)
    for (int j = 0; j <= kGrid; ++j) {
      const double u = box.uMin + box.Width() * i / kGrid, v = box.vMin + box.Height() * j / kGrid;
      const double d = iSurf.EvalPoint({u, v}).DistanceTo(iPoint);
      if (d < best) best = d, oUV[0] = u, oUV[1] = v;
    }
}

// The largest distance from iSamples points inside each side, on the sphere, to the fill;
// along a side each search starts from the previous foot.
double BoundaryGap(const QORSurface& iFill, const BenchSphere& iSphere,
                   const std::vector<QORPLine*>& iSides, int iSamples = 200) {
  double gap = 0.0;
  for (const QORPLine* side : iSides) {
    const QORCrvLimits& lim = side->GetLimits();
    double uv[2] = {0.0, 0.0};
    for (int k = 0; k < iSamples; ++k) {
      const double t = lim.GetLow().GetParam() + lim.GetLength() * (k + 0.5) / iSamples;
      const QORMathPoint p = iSphere.EvalPoint(side->GetSurParam(QORCrvParam(t)));
      if (k == 0) NearestNode(iFill, p, uv);
      FootFrom(iFill, p, uv);
      gap = std::max(gap, iFill.EvalPoint({uv[0], uv[1]}).DistanceTo(p));
    }
  }
  return gap;
}

void Fill(benchmark::State& state, short iOrder) {
  const int sides = static_cast<int>(state.range(0));
  auto sphere = QORHolder<BenchSphere>::Adopt(new BenchSphere());
  // The last run's fill outlives the loop to be measured; each run begins by dropping the
  // previous one, as a loop-scoped fill would end it.
  std::unique_ptr<QORGeoFactory> factory;
  std::unique_ptr<QORGeoFilling> fill;
  std::vector<QORPLine*> lines;
  for (auto _ : state) {
    fill.reset();
    factory = std::make_unique<QORGeoFactory>();
    lines.clear();
    for (int k = 0; k < sides; ++k) {
      const double a0 = M_PI / sides + 2.0 * M_PI * k / sides, a1 = a0 + 2.0 * M_PI / sides;
      lines.push_back(factory->CreatePLine(sphere.get(),
                                           {kHalfAngle * std::cos(a0), kHalfAngle * std::sin(a0)},
                                           {kHalfAngle * std::cos(a1), kHalfAngle * std::sin(a1)}));
    }
    fill.reset(QORCreateGeoFilling(factory.get(), nullptr));
    for (QORPLine* line : lines)
      fill->AddConstraint(line, line->GetLimits(), iOrder, 1, 0.01, 0.5, 0.05);
    fill->SetLevel(kLevel);
    if (fill->Run() != 0) {
      state.SkipWithError("the fill failed");
      return;
    }
  }
  const QORNurbsSurface* result = fill ? fill->GetSurface() : nullptr;
  if (!result) {
    state.SkipWithError("the fill made no surface");
    return;
  }
  state.counters["max_dev"] = BoundaryGap(*result, *sphere, lines);
  state.counters["reported_dev"] = fill->GetG0MaxDeviation();
  state.counters["spans"] =
      result->GetKnotVectorU()->GetNumberOfArcs() * result->GetKnotVectorV()->GetNumberOfArcs();
  fill.reset();
}

void FillG0(benchmark::State& state) {
  Fill(state, 0);
}
void FillG1(benchmark::State& state) {
  Fill(state, 1);
}
void FillG2(benchmark::State& state) {
  Fill(state, 2);
}

BENCHMARK(FillG0)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(FillG1)->Arg(4)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(FillG2)->Arg(4)->Unit(benchmark::kMillisecond);

// A hole one of whose sides is the pole of its sphere: the parameter lines through
// (0, 1.2), (π/2, 1.2), (π/2, π/2) and (0, π/2), the third of them a single point in space.
// Arguments: the order, the level. Every run must answer 0. Counters, on the last result:
// the G0 and G1 deviations reported.
constexpr double kPoleRadius = 50.0;

void FillToThePole(benchmark::State& state) {
  const auto order = static_cast<short>(state.range(0));
  const auto level = static_cast<int>(state.range(1));
  auto sphere = QORHolder<BenchSphere>::Adopt(new BenchSphere(kPoleRadius, 0.0, M_PI / 2));
  const QORSurParam corners[4] = {
      {0.0, 1.2}, {M_PI / 2, 1.2}, {M_PI / 2, M_PI / 2}, {0.0, M_PI / 2}};
  double reported[2] = {0.0, 0.0};
  for (auto _ : state) {
    QORGeoFactory factory;
    std::vector<QORPLine*> lines;
    lines.reserve(4);
    for (int k = 0; k < 4; ++k)
      lines.push_back(factory.CreatePLine(sphere.get(), corners[k], corners[(k + 1) % 4]));
    std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
    for (QORPLine* line : lines)
      fill->AddConstraint(line, line->GetLimits(), order, 1, 0.01, 0.5, 0.05);
    fill->SetLevel(level);
    if (fill->Run() != 0 || !fill->GetSurface()) {
      state.SkipWithError("the fill failed");
      return;
    }
    reported[0] = fill->GetG0MaxDeviation(), reported[1] = fill->GetG1MaxDeviation();
  }
  state.counters["reported_g0"] = reported[0];
  state.counters["reported_g1"] = reported[1];
}

BENCHMARK(FillToThePole)
    ->Args({1, 0})
    ->Args({1, 4})
    ->Args({2, 0})
    ->Args({2, 4})
    ->Unit(benchmark::kMillisecond);

}  // namespace
