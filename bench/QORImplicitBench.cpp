// Fitting and meshing an implicit sphere: the data of the peers' implicit case (1,000
// points on a sphere of radius 10 with value 0, 500 at radius 11 with 1 and 500 at
// radius 9 with -1), r^3 with a linear polynomial, meshed on 64^3 nodes over [-12, 12]^3.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engines/QORMathIsoMeshExtractor.h"
#include "math/QORMathBox.h"

namespace {

struct SphereData {
  std::vector<QORMathPoint> points;
  std::vector<double> values;
};

SphereData PeerSphere(int surfacePoints) {
  SphereData d;
  std::vector<QORMathVector> normals;
  // The golden angle, about 2.4 radians: turning by it at each step keeps successive points from
  // lining up in columns.
  const double golden = 3.14159265358979323846 * (3.0 - std::sqrt(5.0));
  for (int i = 0; i < surfacePoints; ++i) {
    // Heights are the middles of equal slices of [-1, 1], which cut equal areas from a sphere.
    // With 1000 points z runs from 0.999 to -0.999, so ring never reaches zero.
    const double z = 1.0 - (2.0 * i + 1.0) / surfacePoints, ring = std::sqrt(1.0 - z * z);
    normals.emplace_back(ring * std::cos(golden * i), ring * std::sin(golden * i), z);
  }
  for (const auto& n : normals)
    d.points.push_back(QORMathPoint() + 10.0 * n), d.values.push_back(0.0);
  // Even normals go outwards and odd ones inwards, so each surface point gets one offset partner
  // and the total is twice surfacePoints.
  for (int i = 0; i < surfacePoints; i += 2)
    d.points.push_back(QORMathPoint() + 11.0 * normals[i]), d.values.push_back(1.0);
  for (int i = 1; i < surfacePoints; i += 2)
    d.points.push_back(QORMathPoint() + 9.0 * normals[i]), d.values.push_back(-1.0);
  return d;
}

void IsoSphere(benchmark::State& state) {
  const SphereData data = PeerSphere(static_cast<int>(state.range(0)) / 2);
  double maxDev = 0.0;
  int triangles = 0;
  for (auto _ : state) {
    std::unique_ptr<QORMathIsoMeshExtractor> x(QORMathIsoMeshExtractor::MathIsoMeshExtractor(
        data.points.data(), data.values.data(), static_cast<int>(data.points.size())));
    x->SetKernelOrder(3);
    x->SetBox(QORMathBox({-12, -12, -12}, {12, 12, 12}));
    // 64 nodes leave 63 intervals across the box's side of 24, a step of about 0.381.
    x->SetOptionA(24.0 / 63.0);  // 64 nodes a side
    // Extract is reached only when Run has returned 0; a failure of either leaves before the
    // counters are set.
    if (x->Run() != 0 || x->Extract(0.0) != 0) {
      state.SkipWithError("the fit or the mesh failed");
      return;
    }
    QORListValQORMathPoint vertices;
    QORRawCollint indices;
    x->GetOutput(vertices, indices, 0);
    // Reset on each pass so that the counter describes the last mesh alone. The sphere is centred
    // at the origin, so a vertex's norm less 10 is its error.
    maxDev = 0.0;
    for (const QORMathPoint& v : vertices)
      maxDev = std::max(maxDev, std::abs(QORMathVector(v).Norm() - 10.0));
    triangles = indices.Size() / 3;
  }
  state.counters["max_dev"] = maxDev;
  state.counters["triangles"] = triangles;
}
BENCHMARK(IsoSphere)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
