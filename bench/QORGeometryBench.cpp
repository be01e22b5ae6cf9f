// The cost of one nearest-point query on a reused operator: the work of smoothing and
// projection, which ask thousands of points of one curve or surface.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "geometry/QORCurve.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORSurface.h"
#include "operators/QORDistanceMin.h"

namespace {

// A torus: the distance from a point has several local minima.
class BenchTorus final : public QORSurface {
 public:
  BenchTorus()
      : QORSurface(QORSurLimits({0.0, 0.0}, {2 * std::numbers::pi, 2 * std::numbers::pi})) {}
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override {
    const double cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v),
                 w = 10.0 + 3.0 * cv;
    f = QORSurfaceFrame();
    f.S = {w * cu, w * su, 3.0 * sv};
    if (order < 1) return;
    f.Su = {-w * su, w * cu, 0.0};
    f.Sv = {-3.0 * sv * cu, -3.0 * sv * su, 3.0 * cv};
    if (order < 2) return;
    f.Suu = {-w * cu, -w * su, 0.0};
    f.Suv = {3.0 * sv * su, -3.0 * sv * cu, 0.0};
    f.Svv = {-3.0 * cv * cu, -3.0 * cv * su, -3.0 * sv};
  }
};

std::vector<QORMathPoint> Points(double iHalf) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> d(-iHalf, iHalf);
  std::vector<QORMathPoint> points(1024);
  for (auto& p : points) p = {d(random), d(random), d(random)};
  return points;
}

// One distance a turn, from the points round the torus in turn.
template <class DistanceMin>
void MeasureFromPoints(benchmark::State& state, DistanceMin& ioOp) {
  const std::vector<QORMathPoint> points = Points(14.0);
  std::size_t k = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    ioOp.SetPoint(points[k++ % points.size()]);
    ioOp.Run();
    benchmark::DoNotOptimize(ioOp.GetDistance());
  }
}

void DistanceToCurve(benchmark::State& state) {
  QORGeoFactory factory;
  auto* torus = factory.Adopt(new BenchTorus());
  // A curve that winds five times round the ring.
  QORPCurve* curve =
      factory.CreatePLine(torus, {0.0, 0.0}, {2 * std::numbers::pi, 10 * std::numbers::pi});
  std::unique_ptr<QORDistanceMinPtCrv> op(
      QORCreateDistanceMin(&factory, nullptr, QORMathPoint(), curve, QORSkillRunByCaller));
  MeasureFromPoints(state, *op);
}
BENCHMARK(DistanceToCurve)->Unit(benchmark::kMicrosecond);

void DistanceToSurface(benchmark::State& state) {
  QORGeoFactory factory;
  auto* torus = factory.Adopt(new BenchTorus());
  std::unique_ptr<QORDistanceMinPtSur> op(
      QORCreateDistanceMin(&factory, nullptr, QORMathPoint(), torus, 0, QORSkillRunByCaller));
  MeasureFromPoints(state, *op);
}
BENCHMARK(DistanceToSurface)->Unit(benchmark::kMicrosecond);

}  // namespace
