// The analytic plate: a solve of n value pinpoints spread over a parameter box, at the
// builder's plate degree, from the loaded arrays to the displacement function.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engines/QORMathPlateFunction.h"
#include "engines/QORMathPlatePPCArray.h"
#include "engines/QORMathPlateSolver.h"

namespace {

constexpr int kBuilderDegree = 3;

QORHolder<QORIMathPlatePPCArray> SpreadPinpoints(int iCount) {
  auto array = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(iCount));
  for (int k = 0; k < iCount; ++k) {
    // A low-discrepancy walk over [0, 10] × [0, 5]; the displacement of a gentle bump.
    const double u = 10.0 * std::fmod(0.5 + 0.7548776662466927 * k, 1.0);
    const double v = 5.0 * std::fmod(0.5 + 0.5698402909980532 * k, 1.0);
    const QORMathVector target(0.1 * std::sin(u), 0.1 * std::cos(v), std::sin(0.3 * u + 0.5 * v));
    array->SetPinpointConstraint(k, QORMathPlatePinpointConstraint({u, v}, target, 0, 0));
  }
  return array;
}

void AnalyticPlate(benchmark::State& state) {
  const auto array = SpreadPinpoints(static_cast<int>(state.range(0)));
  QORMathPlateSolver solver;
  solver.AddPinpointArray(array.get());
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    const int code = solver.Solve(kBuilderDegree, 1.0);
    benchmark::DoNotOptimize(code);
    if (code != 0) state.SkipWithError("the plate was not solved");
  }
}
BENCHMARK(AnalyticPlate)->Arg(500)->Unit(benchmark::kMillisecond);

// A re-solve after new targets reuses the factorisation.
void AnalyticPlateResolve(benchmark::State& state) {
  const auto array = SpreadPinpoints(static_cast<int>(state.range(0)));
  QORMathPlateSolver solver;
  solver.AddPinpointArray(array.get());
  solver.Solve(kBuilderDegree, 1.0);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    array->SetTarget(0, QORMathVector(0.0, 0.0, static_cast<double>(state.iterations() % 7)));
    benchmark::DoNotOptimize(solver.Resolve());
  }
}
BENCHMARK(AnalyticPlateResolve)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
