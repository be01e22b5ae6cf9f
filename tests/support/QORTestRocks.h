#pragma once
// A layered ground for the rock extractor: boreholes on a 4 x 4 grid, 20 apart about the
// origin, through sand down to z = 5, granite down to z = -5, then clay down to z = -40.
#include <memory>
#include <vector>

#include "QORGeoRockMeshExtractor.h"
#include "math/QORMathPoint.h"

namespace qortest {

/// The ground above; the borehole at (-10, 10) meets the granite at z = iOddTop instead.
/// oCode is the first code of AddBorehole that was not 0 (0 when every borehole was taken).
inline std::unique_ptr<QORGeoRockMeshExtractor> GraniteSlab(int& oCode, double iOddTop = 5.0) {
  std::unique_ptr<QORGeoRockMeshExtractor> x(
      QORGeoRockMeshExtractor::GeoRockMeshExtractor(nullptr));
  oCode = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const double px = -30.0 + 20.0 * i, py = -30.0 + 20.0 * j;
      std::vector<QORMathPoint> p = {{px, py, 40.0},
                                     {px, py, i == 1 && j == 2 ? iOddTop : 5.0},
                                     {px, py, -5.0},
                                     {px, py, -40.0}};
      std::vector<QORUnicodeString> rocks = {"sand", "granite", "clay", "clay"};
      const int code = x->AddBorehole(p.data(), rocks.data(), 4, 1, 1, true);
      if (oCode == 0) oCode = code;
    }
  return x;
}

}  // namespace qortest
