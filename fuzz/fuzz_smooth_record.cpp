// The curve smoothing's records, as its replay reads them. The first byte chooses the
// record: even, the input record, loaded into an operator and run as a replay runs it;
// odd, the output record, whose curve is evaluated along its limits.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "PlateFE/src/smoothing/QORPowerCurveSmoothOutput.h"
#include "QORPowerCurveSmooth.h"
#include "geometry/QORCurve.h"
#include "geometry/QORGeoFactory.h"
#include "system/QORHYXStream.h"

namespace {

constexpr int kSamples = 9;

void SampleCurve(const QORCurve& iCurve) {
  const QORCrvLimits& limits = iCurve.GetLimits();
  const double low = limits.GetLow().GetParam(), length = limits.GetLength();
  for (int i = 0; i < kSamples; ++i) {
    QORMathPoint p;
    QORMathVector d1, d2;
    iCurve.EvalAt(low + length * i / (kSamples - 1), 2, p, &d1, &d2);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* iData, std::size_t iSize) {
  if (iSize < 1) return 0;
  QORGeoFactory factory;
  QORHYXStream stream(std::vector<std::uint8_t>(iData + 1, iData + iSize));
  stream.SetFactory(&factory);
  if (iData[0] % 2 == 0) {
    std::unique_ptr<QORHYXOperator> replay(QORLoadQORPowerCurveSmooth(stream));
    if (replay) replay->Run();
    return 0;
  }
  const QORPowerCurveSmoothOutput record = QORPowerCurveSmoothOutput::Read(stream);
  if (record.curve && record.curve->GetKnotVector()) SampleCurve(*record.curve);
  return 0;
}
