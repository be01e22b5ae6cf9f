// Direct solvers: the skyline Cholesky on the banded systems of the peer baselines (case
// c: order n, half-band b, off-diagonal entries uniform in (−1, 1), diagonal 2b + 1), and
// the dense LU of the radial-basis and analytic-plate fits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "math/QORMathDenseLU.h"
#include "math/QORRudSkyLine.h"

namespace {

// A small deterministic generator (splitmix64): the same systems on every machine.
class Uniform {
 public:
  explicit Uniform(std::uint64_t iSeed) : _State(iSeed) {}
  double operator()() {  // in (−1, 1)
    std::uint64_t z = (_State += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return 2.0 * (static_cast<double>(z >> 11) * 0x1.0p-53) - 1.0;
  }

 private:
  std::uint64_t _State;
};

// The lower triangle by rows, row starts from 0 and columns from 1.
struct Compressed {
  int n = 0;
  std::vector<int> rowStart, columns;
  std::vector<double> values;
};

Compressed BandedSystem(int iOrder, int iHalfBand) {
  Compressed a;
  a.n = iOrder;
  Uniform uniform(1);
  a.rowStart.push_back(0);
  for (int i = 0; i < iOrder; ++i) {
    for (int j = std::max(0, i - iHalfBand); j <= i; ++j) {
      a.columns.push_back(j + 1);
      a.values.push_back(j == i ? 2.0 * iHalfBand + 1.0 : uniform());
    }
    a.rowStart.push_back(static_cast<int>(a.columns.size()));
  }
  return a;
}

// b = A·1, from the lower triangle and its mirror.
std::vector<double> RowSums(const Compressed& iA) {
  std::vector<double> b(iA.n, 0.0);
  for (int i = 0; i < iA.n; ++i)
    for (int e = iA.rowStart[i]; e < iA.rowStart[i + 1]; ++e) {
      const int j = iA.columns[e] - 1;
      b[i] += iA.values[e];
      if (j != i) b[j] += iA.values[e];
    }
  return b;
}

double MaxDistanceToOne(const std::vector<double>& iX) {
  double error = 0.0;
  for (double x : iX) error = std::max(error, std::abs(x - 1.0));
  return error;
}

// The flops of the band itself, as the peer counts them: Σ_j (column height)².
double BandFlops(int iOrder, int iHalfBand) {
  double flops = 0.0;
  for (int j = 0; j < iOrder; ++j) {
    const double h = std::min(iHalfBand + 1, iOrder - j);
    flops += h * h;
  }
  return flops;
}

void SkyLine(benchmark::State& state, int n, int iHalfBand) {
  const Compressed a = BandedSystem(n, iHalfBand);
  QORRudSkyLine solver;
  for (auto _ : state) {
    const int code = solver.Factorize(n, static_cast<int>(a.values.size()), a.rowStart.data(),
                                      a.columns.data(), a.values.data());
    benchmark::DoNotOptimize(code);
    if (code != 0) state.SkipWithError("factorisation refused");
  }
  std::vector<double> x = RowSums(a);
  if (solver.Solve(n, x.data()) != 0) state.SkipWithError("solve refused");
  state.counters["gflops"] = benchmark::Counter(BandFlops(n, iHalfBand) * 1e-9,
                                                benchmark::Counter::kIsIterationInvariantRate);
  state.counters["solve_err"] = MaxDistanceToOne(x);
}

void DenseLU(benchmark::State& state, int n) {
  Uniform uniform(7);
  std::vector<double> a(static_cast<std::size_t>(n) * n);
  for (double& v : a) v = uniform();
  std::vector<double> b(n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) b[i] += a[static_cast<std::size_t>(i) * n + j];
  QORMathDenseLU lu;
  for (auto _ : state) {
    const int code = lu.Factorize(n, a.data());
    benchmark::DoNotOptimize(code);
    if (code != 0) state.SkipWithError("factorisation refused");
  }
  if (lu.Solve(b.data()) != 0) state.SkipWithError("solve refused");
  state.counters["gflops"] = benchmark::Counter(2.0 / 3.0 * n * n * double(n) * 1e-9,
                                                benchmark::Counter::kIsIterationInvariantRate);
  state.counters["solve_err"] = MaxDistanceToOne(b);
}

}  // namespace

// The peer reports the best of three runs: with --benchmark_repetitions, so does "min".
double Fastest(const std::vector<double>& iTimes) {
  return *std::min_element(iTimes.begin(), iTimes.end());
}

// Registered by hand so that the names are those of the peer's cases.
[[maybe_unused]] const auto* const kSkyLine441 =
    benchmark::RegisterBenchmark("Skyline/441", SkyLine, 441, 110) -> Unit(benchmark::kMillisecond)
        -> ComputeStatistics("min", Fastest);
[[maybe_unused]] const auto* const kSkyLine1323 =
    benchmark::RegisterBenchmark("Skyline/1323", SkyLine, 1323, 332)
        -> Unit(benchmark::kMillisecond) -> ComputeStatistics("min", Fastest);
[[maybe_unused]] const auto* const kSkyLine4107 =
    benchmark::RegisterBenchmark("Skyline/4107", SkyLine, 4107, 572)
        -> Unit(benchmark::kMillisecond) -> ComputeStatistics("min", Fastest);
[[maybe_unused]] const auto* const kDenseLU2000 =
    benchmark::RegisterBenchmark("DenseLU/2000", DenseLU, 2000) -> Unit(benchmark::kMillisecond)
        -> ComputeStatistics("min", Fastest);
