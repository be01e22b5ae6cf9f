// The plate-surface attribute's record, read into an attribute linked to a plane, then
// evaluated to the third order over its limits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "GeoPlate/src/surface/QORPlateSurfaceData.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORPlane.h"
#include "system/QORError.h"
#include "system/QORHYXStream.h"

namespace {

// Must stay at least 2, because Sample divides by kSamples - 1.
constexpr int kSamples = 5;

QORPlane* InitialSurface() {
  // Both statics are built on the first input and reused by later ones, so the plane's factory
  // lives as long as the process.
  static QORGeoFactory factory;
  static QORPlane* plane = factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                                               QORSurLimits({-10.0, -10.0}, {10.0, 10.0}));
  return plane;
}

void Sample(const QORPlateSurfaceData& iData) {
  QORSurLimits limits;
  iData.GetLimits(limits);
  const QORUVBox& box = limits.GetBox();
  for (int i = 0; i < kSamples; ++i)
    for (int j = 0; j < kSamples; ++j) {
      // Dividing by 4 puts samples on both borders: limits of -10 to 10 give -10, -5, 0, 5, 10.
      const QORSurParam uv(box.uMin + box.Width() * i / (kSamples - 1),
                           box.vMin + box.Height() * j / (kSamples - 1));
      QORMathPoint p;
      // Two first, three second and four third derivatives make the nine slots.
      QORMathVector d[9];
      iData.EvalPoint(uv, p);
      iData.EvalFirstDeriv(uv, d[0], d[1]);
      iData.EvalSecondDeriv(uv, d[2], d[3], d[4]);
      iData.EvalThirdDeriv(uv, d[5], d[6], d[7], d[8]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* iData, std::size_t iSize) {
  QORHYXStream stream(std::vector<std::uint8_t>(iData, iData + iSize));
  QORPlateSurfaceData data;
  data.AddLink(InitialSurface());
  // Only QORError counts as a refusal; another exception leaves the function and the fuzzer
  // reports it as a crash.
  try {
    data.UnStream(stream);
  } catch (const QORError&) {
    return 0;  // refused: the attribute is as it was
  }
  Sample(data);
  return 0;
}
