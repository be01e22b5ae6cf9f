// The stream readers allocate in proportion to the record: a count that the record
// cannot hold is refused before anything is allocated for it. The largest single
// allocation made while a corrupt record is read is watched through the program's
// operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "PlateFE/src/smoothing/QORPowerCurveSmoothOutput.h"
#include "QORGeoIsoMeshExtractor.h"
#include "QORPowerCurveSmooth.h"
#include "geometry/QORGeoFactory.h"
#include "math/QORMathSetOfPointsND.h"
#include "system/QORHYXStream.h"
#include "system/QORMathStream.h"

namespace {
std::atomic<bool> gWatching{false};
std::atomic<std::size_t> gLargest{0};
}  // namespace

// AddressSanitizer keeps its own operator new, and the fuzz targets' allocation limit
// watches the same property there: the watch is for the other builds.
#if defined(__SANITIZE_ADDRESS__)
#define QOR_WATCH_ALLOCATIONS 0
#else
#define QOR_WATCH_ALLOCATIONS 1
void* operator new(std::size_t iSize) {
  if (gWatching && iSize > gLargest) gLargest = iSize;
  if (void* p = std::malloc(iSize ? iSize : 1)) return p;
  throw std::bad_alloc();
}
// The new above allocates with malloc, so free is its match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* iPointer) noexcept {
  std::free(iPointer);
}
void operator delete(void* iPointer, std::size_t) noexcept {
  std::free(iPointer);
}
#pragma GCC diagnostic pop
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

// The largest allocation that iRead makes.
template <class F>
std::size_t LargestAllocation(F&& iRead) {
  if (!QOR_WATCH_ALLOCATIONS) {
    iRead();
    return 0;
  }
  gLargest = 0;
  gWatching = true;
  iRead();
  gWatching = false;
  return gLargest;
}

void Patch(Bytes& ioBytes, std::size_t iAt, std::int32_t iValue) {
  std::memcpy(&ioBytes[iAt], &iValue, sizeof iValue);
}

// The output record of a smoothing of a helix.
Bytes SmoothingOutput() {
  constexpr int kCount = 30;
  QORMathSetOfPointsND points(3, kCount);
  for (int i = 0; i < kCount; ++i)
    points.SetPoint(i, {10.0 * std::cos(0.2 * i), 10.0 * std::sin(0.2 * i), 0.5 * i});
  QORGeoFactory factory;
  std::unique_ptr<QORPowerCurveSmooth> smooth(
      CreatePowerCurveSmoothOp(&factory, &points, 0.01, 5, 20, nullptr));
  EXPECT_EQ(smooth->Run(), 0);
  QORHYXStream out;
  smooth->WriteOutput(out);
  return out.GetBytes();
}

// Output record: short version, then the curve: long kind, degree, periodic, knot count,
// the knots (doubles), their multiplicities (longs), rational, pole count, ...
constexpr std::size_t kKnotCountAt = 2 + 3 * 4;

TEST(RecordMemory, ACurveCountBeyondTheRecordAllocatesNothingForIt) {
  const Bytes whole = SmoothingOutput();
  std::int32_t knots = 0;
  std::memcpy(&knots, &whole[kKnotCountAt], sizeof knots);
  const std::size_t poleCountAt = kKnotCountAt + 4 + 12 * static_cast<std::size_t>(knots) + 4;
  for (auto [at, what] : {std::pair{kKnotCountAt, "knots"}, std::pair{poleCountAt, "poles"}}) {
    Bytes bytes = whole;
    Patch(bytes, at, 1 << 24);  // the most a record may announce, far beyond this one
    QORGeoFactory factory;
    QORHYXStream stream(bytes);
    stream.SetFactory(&factory);
    QORPowerCurveSmoothOutput record;
    const std::size_t largest =
        LargestAllocation([&] { record = QORPowerCurveSmoothOutput::Read(stream); });
    EXPECT_EQ(record.curve, nullptr) << what;
    EXPECT_LT(largest, 8 * whole.size()) << what;
  }
}

TEST(RecordMemory, AnIsoRecordOfTooManyPointsAllocatesNothingForThem) {
  std::vector<QORMathPoint> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  std::vector<double> values = {1, -1, -1, -1};
  std::unique_ptr<QORGeoIsoMeshExtractor> x(
      QORGeoIsoMeshExtractor::GeoIsoMeshExtractor(points.data(), values.data(), 4, nullptr));
  QORMathStream stream;
  ASSERT_EQ(x->Stream(stream, 0), 0);
  Bytes bytes = stream.GetBytes();
  // Two tags (4-byte length and text) and their versions, then the count of points.
  const std::size_t outer = 4 + std::strlen("QORGeoIsoMeshExtractorImp") + 2;
  const std::size_t countAt = outer + 4 + std::strlen("QORMathIsoMeshExtractor") + 2;
  std::int32_t count = 0;
  std::memcpy(&count, &bytes[countAt], sizeof count);
  ASSERT_EQ(count, 4);
  Patch(bytes, countAt, 1 << 26);
  QORMathStream corrupt(bytes);
  std::unique_ptr<QORGeoIsoMeshExtractor> y;
  const std::size_t largest = LargestAllocation(
      [&] { y.reset(QORGeoIsoMeshExtractor::CreateGeoIsoMeshExtractor(corrupt)); });
  EXPECT_LT(largest, 8 * bytes.size());
  if (y) {
    EXPECT_NE(y->Run(), 0);  // its kernel extractor could not be read
  }
}

}  // namespace
