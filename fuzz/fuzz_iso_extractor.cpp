// The iso-mesh extractor's record, read back (which fits again when the record says the
// extractor had run), then meshed at the level 0. The mesh is made on the automatic grid
// (16 to 96 cells a side): a cell size read from the record may ask for the 256 cells a
// side that the extractor allows a caller, whose memory no longer follows the record's.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "QORGeoIsoMeshExtractor.h"
#include "system/QORMathStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* iData, std::size_t iSize) {
  QORMathStream stream(std::vector<std::uint8_t>(iData, iData + iSize));
  std::unique_ptr<QORGeoIsoMeshExtractor> extractor(
      QORGeoIsoMeshExtractor::CreateGeoIsoMeshExtractor(stream));
  if (!extractor || extractor->SetDefaultOptions(0.0) != 0 || extractor->Extract(0.0) != 0)
    return 0;
  QORListValQORMathPoint vertices;
  QORRawCollint triangles;
  extractor->GetOutput(vertices, triangles);
  return 0;
}
