// The plate variants against the linear plate on the same data: the non-linear plate on a
// wavy fit that its span budget cannot meet, the parameter-optimising plate on points of a
// known surface given at disturbed parameters. Traces are off (nothing connected).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "QORMathPlateFE.h"
#include "QORPlateFEOptimUVOption.h"
#include "engines/QORMathPlatePPCArray.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORBaseUnknown.h"

namespace {

enum class Solver { kLinear, kNonLinear, kOptimUV };

std::unique_ptr<QORMathPlateFE> Create(Solver iSolver) {
  switch (iSolver) {
    case Solver::kNonLinear:
      return std::unique_ptr<QORMathPlateFE>(CreatePlateFENonLin(3, 3, 2));
    case Solver::kOptimUV:
      return std::unique_ptr<QORMathPlateFE>(CreatePlateFEOptimUV(3, 3, 2));
    default:
      return std::unique_ptr<QORMathPlateFE>(CreatePlateFE(3, 3, 2));
  }
}

std::unique_ptr<QORDmxNurbsBipar> Bilinear(double iSize, double iSaddle) {
  const QORKnotVector k(1, 0, 1, 0.0, iSize);
  const QORMathPoint poles[4] = {
      {0, 0, 0}, {0, iSize, 0}, {iSize, 0, 0}, {iSize, iSize, iSaddle * iSize * iSize}};
  return std::make_unique<QORDmxNurbsBipar>(k, k, poles, nullptr);
}

struct Problem {
  std::unique_ptr<QORDmxNurbsBipar> surface;
  QORHolder<QORIMathPlatePPCArray> array;
  std::vector<double> tolerances;
  int spans = 0;  // total budget, or per direction when negative
};

// 8 × 8 pinpoints of a wavy field over [0, 12]², tolerance 1e-3, at most 36 spans.
Problem WavyFit() {
  Problem p{
      Bilinear(12.0, 0.1), QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(64)), {}, 36};
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      const double u = 12.0 * (i + 0.5) / 8, v = 12.0 * (j + 0.5) / 8;
      const QORMathVector d(0.2 * std::sin(u) * std::cos(0.5 * v), 0.1 * u * v,
                            0.3 * std::exp(-(u + v) / 3.0));
      p.array->SetPinpointConstraint(8 * i + j, QORMathPlatePinpointConstraint({u, v}, d, 0, 0));
      p.tolerances.push_back(1e-3);
    }
  return p;
}

// 6 × 6 points of a height field over [0, 1]², given at parameters moved by up to 0.04,
// 3 × 3 spans.
Problem DisturbedPoints() {
  Problem p{
      Bilinear(1.0, 0.0), QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(36)), {}, -3};
  std::uint64_t state = 11;
  auto shift = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return 0.04 * (2.0 * static_cast<double>(state >> 11) * 0x1.0p-53 - 1.0);
  };
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      const double u = (i + 0.5) / 6, v = (j + 0.5) / 6, gu = u + shift(), gv = v + shift();
      const double h = 0.15 * std::sin(2.0 * u + 0.5) * std::cos(2.5 * v) + 0.1 * u * v;
      p.array->SetPinpointConstraint(
          6 * i + j, QORMathPlatePinpointConstraint({gu, gv}, {u - gu, v - gv, h}, 0, 0));
      p.tolerances.push_back(1e-3);
    }
  return p;
}

void Solve(benchmark::State& ioState, Problem (*iMake)(), Solver iSolver) {
  for (auto _ : ioState) {
    ioState.PauseTiming();
    Problem p = iMake();  // the sliding solver moves the points of its array
    std::unique_ptr<QORMathPlateFE> plate = Create(iSolver);
    if (p.spans > 0)
      plate->SetMaxNumberOfSpans(p.spans);
    else
      plate->SetMaxNumberOfSpansUV(-p.spans, -p.spans);
    plate->SetSurface(p.surface.get(), 1.0, 50.0);
    plate->AddPinpointConstraints(p.array.get(), p.tolerances.data(), 0);
    if (iSolver == Solver::kOptimUV) plate->GetOptimUVOption()->SetSlideUV(p.array.get(), 1);
    ioState.ResumeTiming();
    benchmark::DoNotOptimize(plate->Run());
  }
}

void BM_WavyFitLinear(benchmark::State& s) {
  Solve(s, WavyFit, Solver::kLinear);
}
void BM_WavyFitNonLinear(benchmark::State& s) {
  Solve(s, WavyFit, Solver::kNonLinear);
}
void BM_DisturbedPointsLinear(benchmark::State& s) {
  Solve(s, DisturbedPoints, Solver::kLinear);
}
void BM_DisturbedPointsOptimUV(benchmark::State& s) {
  Solve(s, DisturbedPoints, Solver::kOptimUV);
}

BENCHMARK(BM_WavyFitLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WavyFitNonLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisturbedPointsLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisturbedPointsOptimUV)->Unit(benchmark::kMillisecond);

}  // namespace
