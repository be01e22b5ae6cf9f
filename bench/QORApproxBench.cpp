// Approximation of a full circle and of a quarter torus through the kernel's engines, with
// the settings of the approximation operators: what a caller pays for a compact NURBS.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "engines/QORMathApproxCutting.h"
#include "engines/QORMathApproxFunction.h"
#include "engines/QORMathApproxX.h"
#include "engines/QORMathApproxXY.h"
#include "math/QORMathInterval.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The k-th derivative of cos and sin at t.
double Cos(double t, int k) {
  // Differentiating a cosine repeats with period four, so k modulo 4 picks the entry: k = 5 gives
  // c[1], which is -sin t. k must not be negative.
  const double c[4] = {std::cos(t), -std::sin(t), -std::cos(t), std::sin(t)};
  return c[k % 4];
}
double Sin(double t, int k) {
  // sin t = cos(t - π/2), and a constant shift leaves the derivatives' order unchanged: for k = 1
  // this gives -sin(t - π/2) = cos t.
  return Cos(t - kPi / 2, k);
}

class Circle final : public QORMathApproxFunctionX {
 public:
  // Checks the whole batch against the range before writing, so a refused call (1) leaves o
  // untouched. On success o holds three consecutive values per parameter.
  int Eval(const double* iRange, int n, const double* t, int k, double* o) override {
    for (int i = 0; i < n; ++i)
      if (t[i] < iRange[0] || t[i] > iRange[1]) return 1;
    for (int i = 0; i < n; ++i) {
      o[3 * i] = 100.0 * Cos(t[i], k);
      o[3 * i + 1] = 100.0 * Sin(t[i], k);
      o[3 * i + 2] = 0.0;
    }
    return 0;
  }
  int GetDimension() override { return 3; }
  bool IsDimensionValid(int d) override { return d == 3; }
};

class Torus final : public QORMathApproxFunctionXY {
 public:
  int GetEvaluationKind() override { return 1; }
  int Eval(const double* iU, const double* iV, int iDir, double iIso, int n, const double* t,
           int ku, int kv, double* o) override {
    return EvalWithCopy(0, iU, iV, iDir, iIso, n, t, ku, kv, o);
  }
  int EvalWithCopy(int, const double*, const double*, int iDir, double iIso, int n, const double* t,
                   int ku, int kv, double* o) override {
    for (int i = 0; i < n; ++i) {
      // One parameter is held at iIso while t runs along the other: v when iDir is 1, u otherwise.
      const double u = iDir == 1 ? iIso : t[i], v = iDir == 1 ? t[i] : iIso;
      // x and y are a function of u times a function of v, so a mixed derivative is the product of
      // the two derivatives. The constant 100 drops out once kv > 0: ku = kv = 1 gives x = (-sin
      // u)(-30 sin v).
      const double ring = (kv == 0 ? 100.0 : 0.0) + 30.0 * Cos(v, kv);
      o[3 * i] = Cos(u, ku) * ring;
      o[3 * i + 1] = Sin(u, ku) * ring;
      // z depends on v alone, so any derivative in u is zero.
      o[3 * i + 2] = ku == 0 ? 30.0 * Sin(v, kv) : 0.0;
    }
    return 0;
  }
  int GetDimension() override { return 3; }
  bool IsDimensionValid(int d) override { return d == 3; }
  // The evaluation keeps no state between calls, so the copy index can be ignored and no copies
  // need setting up.
  bool HasEvaluationCopies() override { return true; }
  int SetNumberOfEvaluationCopies(int) override { return 0; }
};

void ApproxCircle(benchmark::State& state) {
  Circle circle;
  // Declared outside the loop because each engine receives only the raw pointer; it must outlive
  // them all.
  std::unique_ptr<QORMathApproxCutting> halves(CreateDichoCutting());
  double deviation = 0.0;
  int arcs = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    QORMathApproxX* engine = CreateQORMathApproxX(QORMathInterval(0.0, 2 * kPi), &circle);
    engine->SetTolerance(3, 1, 1e-3);
    engine->SetContinuity(2);
    engine->SetCutting(halves.get());
    engine->SetDegree(5, 16, 1);
    benchmark::DoNotOptimize(engine->Run());
    engine->GetMaxDeviation(3, 1, deviation);
    // Deviation and arc count have to be read before the engine is removed below.
    arcs = engine->GetNumberOfArcs();
    RemoveQORMathApproxX(engine);
  }
  state.counters["max_dev"] = deviation;
  state.counters["arcs"] = arcs;
}
BENCHMARK(ApproxCircle)->Unit(benchmark::kMillisecond);

void ApproxTorus(benchmark::State& state) {
  Torus torus;
  std::unique_ptr<QORMathApproxCutting> halvesU(CreateDichoCutting());
  std::unique_ptr<QORMathApproxCutting> halvesV(CreateDichoCutting());
  double deviation = 0.0;
  int arcsU = 0, arcsV = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    // The same interval serves u and v, so the patch spans a quarter turn in both directions.
    const QORMathInterval quarter(0.0, kPi / 2);
    std::unique_ptr<QORMathApproxXY> engine(
        CreateQORMathApproxXY(nullptr, quarter, quarter, &torus));
    engine->SetTolerance(3, 1, 1e-3);
    engine->SetCuttings(halvesU.get(), halvesV.get());
    engine->SetContinuity(2, 2);
    engine->SetDegree(8, 8, 64, 1, 2, 1);  // the surface operator's defaults
    benchmark::DoNotOptimize(engine->Run());
    engine->GetMaxDeviation(3, 1, deviation);
    engine->GetNumberOfArcs(arcsU, arcsV);
  }
  state.counters["max_dev"] = deviation;
  // The product counts the patches of the grid, not the cuts in one direction.
  state.counters["arcs"] = arcsU * arcsV;
}
BENCHMARK(ApproxTorus)->Unit(benchmark::kMillisecond);

}  // namespace
