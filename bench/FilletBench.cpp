// The improvement of a fillet of radius 10 and length 40 between a floor and a wall, which
// it misses by 0.05 and 2 degrees: alone, and chained to a previous fillet and its own far
// border, with contacts on the supports' curves and with contacts that map the fillet's
// borders onto them. Counter: the result's largest distance to the floor along its floor
// border.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "QORDmxFSImproveConnections.h"
#include "geometry/QORPCurve.h"
#include "system/QORSoftwareConfiguration.h"
#include "tests/fillet/QORFilletScene.h"

namespace {

using namespace qorfillet;

void Improve(benchmark::State& state, bool iChained, int iMode) {
  QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
  double gap = 0.0;
  for (auto _ : state) {
    QORGeoFactory factory;
    QORPlane* floor = MakeFloor(factory);
    QORPlane* wall = MakeWall(factory);
    QORNurbsSurface* fillet = MakeFillet(factory, 0.0, iChained ? kBump : kUniform, true);
    QORNurbsSurface* previous = iChained ? MakeFillet(factory, -kLength, kExact, true) : nullptr;
    QORPCurve* next = iChained ? factory.CreatePLine(fillet, {1.0, 0.0}, {1.0, 1.0}) : nullptr;
    std::unique_ptr<QORDmxImproveFilletSurfaces> op(
        QORCreateDmxFSImproveFilletSurfaces(&factory, config));
    op->SetInputs(floor, wall, fillet, 2, previous, -1, next, iChained ? 1 : -1);
    op->SetMode(iMode);
    if (op->Run() != 1) state.SkipWithError("the improvement failed");
    QORSurface* result = nullptr;
    if (op->GetResult(result))
      gap = BorderToPlane(*result, {false, false}, {0.0, 0.0, 1.0}).distance;
  }
  state.counters["floor_gap"] = gap;
  QORSoftwareConfigurationRelease(config);
}

void BM_ImproveFillet(benchmark::State& state) {
  Improve(state, false, 0);
}
void BM_ImproveChainedFillet(benchmark::State& state) {
  Improve(state, true, 0);
}
void BM_ImproveFilletMapped(benchmark::State& state) {
  Improve(state, false, 1);
}
void BM_ImproveChainedFilletMapped(benchmark::State& state) {
  Improve(state, true, 1);
}

}  // namespace

BENCHMARK(BM_ImproveFillet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImproveChainedFillet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImproveFilletMapped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImproveChainedFilletMapped)->Unit(benchmark::kMillisecond);
