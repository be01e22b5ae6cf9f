// The linear plate solver fitting scattered data: a flat square [0, 100]² deformed to the
// points (x, y, 20·Franke(x/100, y/100)) at the first points of the Halton sequence of
// bases 2 and 3 (the peer baselines' case b), degree 5 in both directions, energy order 3,
// tolerance 0.01, at most 256 spans. max_dev is measured on the result surface, at the
// data, by evaluating it; spans is the product of its spans in U and V.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "QORMathPlateFE.h"
#include "engines/QORMathPlatePPCArray.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORBaseUnknown.h"

namespace {

constexpr double kSide = 100.0;
constexpr double kTolerance = 0.01;
constexpr int kMaxSpans = 256;

// The radical inverse of i in base b: the Halton coordinate.
double RadicalInverse(int i, int b) {
  double f = 1.0, r = 0.0;
  while (i > 0) {
    f /= b;
    r += f * (i % b);
    i /= b;
  }
  return r;
}

// 20 × Franke(x / 100, y / 100), Franke's function on [0, 9]².
double Franke(double x, double y) {
  x *= 0.09;
  y *= 0.09;
  return 20.0 * (0.75 * std::exp(-((x - 2) * (x - 2) + (y - 2) * (y - 2)) / 4) +
                 0.75 * std::exp(-(x + 1) * (x + 1) / 49 - (y + 1) / 10) +
                 0.5 * std::exp(-((x - 7) * (x - 7) + (y - 3) * (y - 3)) / 4) -
                 0.2 * std::exp(-(x - 4) * (x - 4) - (y - 7) * (y - 7)));
}

struct Data {
  std::vector<double> x, y, z;
};

// Points 1 to iCount of the sequence (the point 0 at the origin is skipped).
Data Points(int iCount) {
  Data d;
  for (int i = 1; i <= iCount; ++i) {
    d.x.push_back(kSide * RadicalInverse(i, 2));
    d.y.push_back(kSide * RadicalInverse(i, 3));
    d.z.push_back(Franke(d.x.back(), d.y.back()));
  }
  return d;
}

std::unique_ptr<QORDmxNurbsBipar> FlatSquare() {
  const QORKnotVector k(1, 0, 1, 0.0, kSide);
  const QORMathPoint poles[4] = {{0, 0, 0}, {0, kSide, 0}, {kSide, 0, 0}, {kSide, kSide, 0}};
  return std::make_unique<QORDmxNurbsBipar>(k, k, poles, nullptr);
}

// The largest distance from the result to the data points.
double MaxDeviation(const QORMathNurbsBipar& iResult, const Data& iData) {
  double worst = 0.0, p[3];
  for (size_t i = 0; i < iData.x.size(); ++i) {
    iResult.Eval(iData.x[i], iData.y[i], 0, p);
    const double dx = p[0] - iData.x[i], dy = p[1] - iData.y[i], dz = p[2] - iData.z[i];
    worst = std::max(worst, std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  return worst;
}

void PlateFit(benchmark::State& state) {
  const Data data = Points(static_cast<int>(state.range(0)));
  const auto square = FlatSquare();
  const int n = static_cast<int>(data.x.size());
  auto array = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(n));
  for (int i = 0; i < n; ++i) {
    array->SetPinpointConstraint(
        i, QORMathPlatePinpointConstraint({data.x[i], data.y[i]}, {0.0, 0.0, data.z[i]}, 0, 0));
  }
  const std::vector<double> tolerances(n, kTolerance);
  double deviation = 0.0;
  int spans = 0, code = 0;
  for (auto _ : state) {
    std::unique_ptr<QORMathPlateFE> plate(CreatePlateFE(5, 5, 3));
    plate->SetMaxNumberOfSpans(kMaxSpans);
    plate->SetIterationsOfSteps(5, 8, 9, 0);
    plate->SetSurface(square.get(), 1.0, 50.0);
    plate->AddPinpointConstraints(array.get(), tolerances.data(), 0);
    code = plate->Run();
    QORMathNurbsBipar* result = nullptr;
    plate->GetResultSurface(result);
    const std::unique_ptr<QORMathNurbsBipar> owned(result);
    state.PauseTiming();
    if (owned) {
      deviation = MaxDeviation(*owned, data);
      spans =
          owned->GetKnotVectorU()->GetNumberOfArcs() * owned->GetKnotVectorV()->GetNumberOfArcs();
    }
    state.ResumeTiming();
  }
  state.counters["max_dev"] = deviation;
  state.counters["spans"] = spans;
  state.counters["code"] = code;
}

}  // namespace

BENCHMARK(PlateFit)->Name("PlateFit")->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
