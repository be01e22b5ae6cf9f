// The filling of a sphere cap at level 4: a regular polygon of n sides in the sphere's
// parameters, met in position, tangency or curvature. Counters: the largest G0 deviation
// the run reports and the number of spans of the result.
#include <benchmark/benchmark.h>

#include <cmath>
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

// S = R (cos v cos u, cos v sin u, sin v).
class BenchSphere final : public QORSurface {
 public:
  BenchSphere() : QORSurface(QORSurLimits({-M_PI, -1.5}, {M_PI, 1.5})) {}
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

void Fill(benchmark::State& state, short iOrder) {
  const int sides = static_cast<int>(state.range(0));
  auto sphere = QORHolder<BenchSphere>::Adopt(new BenchSphere());
  double maxDev = 0.0, spans = 0.0;
  for (auto _ : state) {
    QORGeoFactory factory;
    std::vector<QORPLine*> lines;
    for (int k = 0; k < sides; ++k) {
      const double a0 = M_PI / sides + 2.0 * M_PI * k / sides, a1 = a0 + 2.0 * M_PI / sides;
      lines.push_back(factory.CreatePLine(sphere.get(),
                                          {kHalfAngle * std::cos(a0), kHalfAngle * std::sin(a0)},
                                          {kHalfAngle * std::cos(a1), kHalfAngle * std::sin(a1)}));
    }
    std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
    for (QORPLine* line : lines)
      fill->AddConstraint(line, line->GetLimits(), iOrder, 1, 0.01, 0.5, 0.05);
    fill->SetLevel(kLevel);
    if (fill->Run() != 0) state.SkipWithError("the fill failed");
    maxDev = fill->GetG0MaxDeviation();
    if (const QORNurbsSurface* result = fill->GetSurface())
      spans =
          result->GetKnotVectorU()->GetNumberOfArcs() * result->GetKnotVectorV()->GetNumberOfArcs();
  }
  state.counters["max_dev"] = maxDev;
  state.counters["spans"] = spans;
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

}  // namespace
