// Writes the seed records of the fuzz targets with the library's own writers:
//   fuzz_seeds DIR  ->  DIR/smooth_record/*, DIR/plate_surface/*, DIR/iso_extractor/*
// The smoothing seeds start with the byte that chooses their record (0 input, 1 output).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GeoPlate/src/surface/QORPlateSurfaceData.h"
#include "QORGeoIsoMeshExtractor.h"
#include "QORPowerCurveSmooth.h"
#include "engines/QORMathPlatePPCArray.h"
#include "engines/QORMathPlateSolver.h"
#include "geometry/QORForeignSurface.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORPlane.h"
#include "math/QORMathBox.h"
#include "math/QORMathSetOfPointsND.h"
#include "system/QORHYXStream.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Creates missing parent directories too, and replaces a file of the same name, so the program can
// be run again on the same DIR.
void Save(const fs::path& iDir, const std::string& iName, const Bytes& iBytes) {
  fs::create_directories(iDir);
  std::ofstream(iDir / iName, std::ios::binary)
      .write(reinterpret_cast<const char*>(iBytes.data()),
             static_cast<std::streamsize>(iBytes.size()));
}

Bytes Prefixed(std::uint8_t iChoice, const Bytes& iRecord) {
  // The braces make a vector holding one byte, iChoice; parentheses would make iChoice zero bytes
  // instead.
  Bytes bytes{iChoice};
  bytes.insert(bytes.end(), iRecord.begin(), iRecord.end());
  return bytes;
}

// ---- Curve smoothing: a helix, with and without end tangents ----------------------------

void SmoothSeeds(const fs::path& iDir) {
  constexpr int kPoints = 24;
  // Variant 0 has no tangents, variant 1 only the first, variant 2 both.
  for (int variant = 0; variant < 3; ++variant) {
    std::unique_ptr<QORMathSetOfPointsND> points;
    if (variant == 0) {
      points = std::make_unique<QORMathSetOfPointsND>(3, kPoints);
    } else {
      auto two = std::make_unique<QORMathSetOfPointsNDTwoTangents>(3, kPoints);
      two->SetFirstTangent({0.0, 1.0, 0.2});
      if (variant == 2) two->SetLastTangent({-0.5, 0.8, 0.3});
      points = std::move(two);
    }
    for (int i = 0; i < kPoints; ++i) {
      // The parameter goes from 0 to 4.6 radians, about three quarters of a turn, and the last
      // term adds a ripple of at most 0.01 in height.
      const double t = 0.2 * i;
      points->SetPoint(
          i, {10.0 * std::cos(t), 10.0 * std::sin(t), 1.5 * t + 0.01 * std::sin(3.0 * i)});
    }
    // The operator receives raw pointers to the factory and the points; both are declared before
    // it, so they are destroyed after it.
    QORGeoFactory factory;
    std::unique_ptr<QORPowerCurveSmooth> smooth(
        CreatePowerCurveSmoothOp(&factory, points.get(), 0.01, 3 + variant, 20, nullptr));
    smooth->SetFreeExtremities(variant == 1, 0);
    QORHYXStream input, output;
    // Written before Run, so that the record holds the operator's state as a replay would load it.
    smooth->WriteInput(input);
    if (smooth->Run() != 0) std::fprintf(stderr, "smoothing seed %d: run failed\n", variant);
    smooth->WriteOutput(output);
    Save(iDir, "input" + std::to_string(variant), Prefixed(0, input.GetBytes()));
    Save(iDir, "output" + std::to_string(variant), Prefixed(1, output.GetBytes()));
  }
}

// ---- Plate-surface attribute: a plate of degree 4 met at pinpoints of orders 0 to 1 ------

void PlateSeeds(const fs::path& iDir) {
  QORGeoFactory factory;
  QORPlane* plane = factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                                        QORSurLimits({-10.0, -10.0}, {10.0, 10.0}));
  constexpr int kGrid = 3;
  // Ten slots: nine for the grid and one for the extra pinpoint added after the loops.
  auto pins = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(kGrid * kGrid + 1));
  int k = 0;
  for (int i = 0; i < kGrid; ++i)
    for (int j = 0; j < kGrid; ++j) {
      // Indices 0, 1, 2 give -8, 0, 8, which keeps the pins inside the plane's limits of -10 to
      // 10.
      const double u = -8.0 + 8.0 * i, v = -8.0 + 8.0 * j;
      // At (8, 8) the second triple is (0.4, -0.24, -0.88). The counter k fills slots 0 to 8 in
      // turn.
      pins->SetPinpointConstraint(
          k++, {{u, v}, {0.05 * v, -0.03 * u, 0.4 - 0.01 * (u * u + v * v)}, 0, 0});
    }
  // Fills the last slot, 9, with the one pinpoint whose third member is 1 instead of 0.
  pins->SetPinpointConstraint(k++, {{1.0, 2.0}, {0, 0, 0.1}, 1, 0});
  QORMathPlateSolver solver;
  solver.AddPinpointArray(pins.get());
  if (solver.Solve(4, 1.0) != 0) std::fprintf(stderr, "plate seed: solve failed\n");
  // One solve serves both records, which differ only in the tolerance given.
  for (double tolerance : {0.0, 1e-5}) {
    QORPlateSurfaceData data(-10.0, -10.0, 10.0, 10.0, plane, solver.GetPlateFunction(), tolerance);
    QORHYXStream stream;
    data.Stream(stream);
    Save(iDir, tolerance > 0.0 ? "tolerance" : "exact", stream.GetBytes());
  }
  // A default-constructed attribute, with neither plane nor plate function given, covers the
  // smallest case.
  QORHYXStream empty;
  QORPlateSurfaceData().Stream(empty);
  Save(iDir, "empty", empty.GetBytes());
}

// ---- Iso-mesh extractor: a small sphere of samples, each kind of kernel -----------------

void IsoSeeds(const fs::path& iDir) {
  constexpr int kDirections = 12;
  std::vector<QORMathPoint> points;
  std::vector<double> values;
  for (int i = 0; i < kDirections; ++i) {
    // The half step keeps z off the poles: it runs from 0.917 down to -0.917, so r stays above
    // zero and each direction is distinct.
    const double z = 1.0 - 2.0 * (i + 0.5) / kDirections, r = std::sqrt(1.0 - z * z);
    const double a = 2.399963229728653 * i;  // the golden angle
    const QORMathVector d(r * std::cos(a), r * std::sin(a), z);
    // Each direction gives two samples: value 0 at radius 5, then 1 at radius 4 for even i or -1
    // at radius 6 for odd i. The 24 samples thus describe a sphere of radius 5, positive inside.
    points.push_back(QORMathPoint(0, 0, 0) + 5.0 * d), values.push_back(0.0);
    points.push_back(QORMathPoint(0, 0, 0) + (i % 2 ? 6.0 : 4.0) * d);
    values.push_back(i % 2 ? -1.0 : 1.0);
  }
  const int n = static_cast<int>(points.size());
  for (int variant = 0; variant < 4; ++variant) {
    std::unique_ptr<QORGeoIsoMeshExtractor> x(
        QORGeoIsoMeshExtractor::GeoIsoMeshExtractor(points.data(), values.data(), n, nullptr));
    // The box reaches 7 on each side, so it encloses the outer samples at radius 6.
    x->SetBox(QORMathBox({-7, -7, -7}, {7, 7, 7}));
    x->SetDefaultOptions(2.0, 0.0, 0.0);
    if (variant == 1) x->SetKernelOrder(3);
    if (variant == 2) x->SetMixedKernel(3.0);
    if (variant == 3) x->SetAsymptoticKernel(3.0, 0.5);
    // Variant 0 skips Run through the short circuit, so its record is that of an extractor that
    // has not run; the others are written after a run.
    if (variant > 0 && x->Run() != 0) std::fprintf(stderr, "iso seed %d: run failed\n", variant);
    QORMathStream stream;
    x->Stream(stream, 0);
    Save(iDir, "extractor" + std::to_string(variant), stream.GetBytes());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const fs::path dir = argv[1];
  SmoothSeeds(dir / "smooth_record");
  PlateSeeds(dir / "plate_surface");
  IsoSeeds(dir / "iso_extractor");
  return 0;
}
