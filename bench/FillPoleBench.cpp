// The filling of a hole one of whose sides is the pole of its sphere: the parameter lines
// of S = R (cos v cos u, cos v sin u, sin v) through (0, 1.2), (π/2, 1.2), (π/2, π/2) and
// (0, π/2), the third of them a single point in space. Arguments: the order, the level.
// Every run must answer 0. Counters, on the last result: the G0 and G1 deviations reported.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "QORGeoFilling.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORPCurve.h"

namespace {

constexpr double kRadius = 50.0;

class PoleSphere final : public QORSurface {
 public:
  PoleSphere() : QORSurface(QORSurLimits({0.0, -M_PI / 2}, {2.0 * M_PI, M_PI / 2})) {}
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override {
    const double cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v);
    const double R = kRadius;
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
};

void FillToThePole(benchmark::State& state) {
  const auto order = static_cast<short>(state.range(0));
  const auto level = static_cast<int>(state.range(1));
  auto sphere = QORHolder<PoleSphere>::Adopt(new PoleSphere());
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
