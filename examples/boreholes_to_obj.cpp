// From boreholes to an OBJ mesh: a lens of granite between sand and clay, met by a grid
// of vertical boreholes, meshed as a closed surface. A borehole meets each rock in one
// run of points. The OBJ goes to standard output:
//   ./boreholes_to_obj > lens.obj
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "QORGeoRockMeshExtractor.h"
#include "engines/QORMathImplicit3DFunc.h"

int main() {
  std::unique_ptr<QORGeoRockMeshExtractor> extractor(
      QORGeoRockMeshExtractor::GeoRockMeshExtractor(nullptr));
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j) {
      const double x = -30.0 + 10.0 * i, y = -30.0 + 10.0 * j;
      const double rho2 = (x * x + y * y) / 400.0,
                   half = rho2 < 1.0 ? 6.0 * std::sqrt(1.0 - rho2) : 0.0;
      // Each point carries the rock met from it on, going down.
      std::vector<QORMathPoint> points{{x, y, 40.0}};
      std::vector<QORUnicodeString> rocks{"sand"};
      if (half > 0.0) points.emplace_back(x, y, half), rocks.emplace_back("granite");
      points.emplace_back(x, y, -half), rocks.emplace_back("clay");
      points.emplace_back(x, y, -40.0), rocks.emplace_back("clay");
      extractor->AddBorehole(points.data(), rocks.data(), static_cast<int>(points.size()), 1, 1,
                             true);
    }
  QORUnicodeString granite = "granite";
  extractor->SetRocksToExtract(&granite, 1);
  extractor->SetClosureMode(1);
  // The default kernel order 2 keeps the lens whole: the boreholes are 10 apart and meet it
  // 8.5 to 12 thick. Boreholes more than about three times as far apart as the rock is
  // thick need SetKernelOrder(3).
  if (const int code = extractor->Run(); code != 0)
    return std::fprintf(stderr, "Run: %d\n", code), 1;
  if (const int code = extractor->Extract(); code != 0)
    return std::fprintf(stderr, "Extract: %d\n", code), 1;

  QORListValQORMathPoint vertices;
  QORRawCollint triangles;  // three 1-based vertex indices per triangle, as OBJ wants them
  extractor->GetImplicitFunction()->GetMesh(vertices, triangles);
  for (const QORMathPoint& v : vertices)
    std::printf("v %.6f %.6f %.6f\n", v.GetX(), v.GetY(), v.GetZ());
  for (int t = 1; t + 2 <= triangles.Size(); t += 3)
    std::printf("f %d %d %d\n", triangles[t], triangles[t + 1], triangles[t + 2]);
  std::fprintf(stderr, "%d vertices, %d triangles\n", vertices.Size(), triangles.Size() / 3);
  return 0;
}
