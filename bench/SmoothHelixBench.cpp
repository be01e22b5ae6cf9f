// The curve smoothing of a noisy helix, the whole Run: points of radius 50 and pitch 10
// over three turns, perturbed by 0.002 per coordinate, smoothed to 0.01 with degree 5 and
// at most 100 arcs. The peer fits the same points by searching for the smoothing factor
// that meets the same maximum deviation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "QORPowerCurveSmooth.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsCurve.h"
#include "math/QORMathSetOfPointsND.h"
#include "tests/smoothing/QORSmoothingFixtures.h"

namespace {

constexpr double kTolerance = 0.01;
constexpr int kDegree = 5;
constexpr int kMaxArcs = 100;

QORMathSetOfPointsND NoisyHelix(int iCount) {
  QORMathSetOfPointsND points(3, iCount);
  for (int i = 0; i < iCount; ++i) {
    const double t = 6.0 * std::numbers::pi * i / (iCount - 1);
    points.SetPoint(i, {50.0 * std::cos(t) + 0.002 * std::sin(1.7 * i),
                        50.0 * std::sin(t) + 0.002 * std::sin(2.3 * i + 1.0),
                        5.0 * t + 0.002 * std::sin(2.9 * i + 2.0)});
  }
  return points;
}

// The largest distance from a point to the curve, measured apart from the operator: the
// nearest of dense samples along the curve (the points are in the curve's order, so the
// search moves forward), polished by Newton steps.
double MaxDistance(const QORCurve& iCurve, const QORMathSetOfPointsND& iPoints) {
  const double low = iCurve.GetLimits().GetLow().GetParam();
  const double high = iCurve.GetLimits().GetHigh().GetParam();
  const int samples = 20 * iPoints.GetNumberOfPoints();
  const double step = (high - low) / samples;
  int k = 0;
  double worst = 0.0;
  for (int i = 0; i < iPoints.GetNumberOfPoints(); ++i) {
    const QORMathPoint p = iPoints.GetPoint(i);
    auto distance = [&](int j) { return iCurve.EvalPoint(low + j * step).DistanceTo(p); };
    while (k < samples && distance(k + 1) <= distance(k)) ++k;
    const double t = qortest::PolishNearest(iCurve, p, low + k * step);
    worst = std::max(worst, iCurve.EvalPoint(t).DistanceTo(p));
  }
  return worst;
}

void SmoothHelix(benchmark::State& state) {
  const QORMathSetOfPointsND points = NoisyHelix(static_cast<int>(state.range(0)));
  QORGeoFactory factory;
  QORNurbsCurve* curve = nullptr;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    std::unique_ptr<QORPowerCurveSmooth> smooth(
        CreatePowerCurveSmoothOp(&factory, const_cast<QORMathSetOfPointsND*>(&points), kTolerance,
                                 kDegree, kMaxArcs, nullptr));
    if (smooth->Run() != 0) state.SkipWithError("the smoothing failed");
    state.PauseTiming();
    if (curve) factory.Remove(curve);
    curve = smooth->GetResult();
    smooth.reset();
    state.ResumeTiming();
  }
  if (!curve) return;
  state.counters["max_dev"] = MaxDistance(*curve, points);
  state.counters["arcs"] = curve->GetKnotVector()->GetNumberOfKnots() - 1;
}

}  // namespace

BENCHMARK(SmoothHelix)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
