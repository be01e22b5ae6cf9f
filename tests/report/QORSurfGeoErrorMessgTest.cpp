/*
 * Pins the exact text and return value of the error and warning reporters. Each test captures the
 * trace, calls a reporter and compares everything written, spaces and line end included. The error
 * reporters hand back the code they are given even when they write nothing.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "QORSurfGeoErrorMessg.h"
#include "support/QORTestSupport.h"

namespace {

// The pieces are "****ERROR: ", the message, " in file :" with the file, and " (l N)" with the
// line. A null file or a line of 0 or less drops its piece, and a null message drops the whole
// report. Spaces in the message add to the fixed ones, hence the double spaces around "pas de
// surface".
struct ErrorCase {
  const char* message;
  int code;
  const char* file;
  int line;
  const char* expected;
};

// GoogleTest finds this through argument-dependent lookup and prints the expected text for a case
// instead of the raw bytes of the struct.
void PrintTo(const ErrorCase& iCase, std::ostream* oStream) {
  *oStream << '"' << iCase.expected << '"';
}

class SurfGeoErrorMessgLine : public testing::TestWithParam<ErrorCase> {};

TEST_P(SurfGeoErrorMessgLine, WritesItsPiecesAndReturnsTheCode) {
  const ErrorCase& c = GetParam();
  qortest::TraceCapture trace;
  EXPECT_EQ(SurfGeoErrorMessg(c.message, c.code, c.file, c.line), c.code);
  EXPECT_EQ(trace.Text(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, SurfGeoErrorMessgLine,
    testing::Values(
        ErrorCase{
            " pas de surface ", 1, "PlateFE/src/QORMathExtrapFromBandImp", 57,
            "****ERROR:  pas de surface  in file :PlateFE/src/QORMathExtrapFromBandImp (l 57)\n"},
        ErrorCase{"m", 666, nullptr, 5, "****ERROR: m (l 5)\n"},
        ErrorCase{"m", 0, "f", 0, "****ERROR: m in file :f\n"},
        ErrorCase{"m", -110, "f", -1, "****ERROR: m in file :f\n"},
        ErrorCase{" NbPoints<2", 1, nullptr, -1, "****ERROR:  NbPoints<2\n"},
        ErrorCase{"", -3, nullptr, 0, "****ERROR: \n"}, ErrorCase{nullptr, 7, "f", 3, ""},
        ErrorCase{nullptr, 0, nullptr, 0, ""}));

TEST(StaticErrorPtrNULL, NamesFileAndLineOrWritesNothing) {
  qortest::TraceCapture trace;
  EXPECT_EQ(staticErrorPtrNULL("GeoPlate/src/QORGeoFillingImp", 12, 666), 666);
  EXPECT_EQ(staticErrorPtrNULL("f", -1, 0), 0);
  EXPECT_EQ(trace.Text(),
            "*** ERROR : Ptr null found in GeoPlate/src/QORGeoFillingImp at line 12\n"
            "*** ERROR : Ptr null found in f at line -1\n");
  trace.Clear();
  EXPECT_EQ(staticErrorPtrNULL(nullptr, 5, -4), -4);
  EXPECT_EQ(trace.Text(), "");
}

TEST(StaticWarningPtrNULL, WritesEvenWithoutFile) {
  qortest::TraceCapture trace;
  staticWarningPtrNULL("PlateFE/src/QORFESolver", 3);
  staticWarningPtrNULL(nullptr, -1);
  EXPECT_EQ(trace.Text(),
            "*** WARNING : Ptr null found in PlateFE/src/QORFESolver at line 3\n"
            "*** WARNING : Ptr null found in  at line -1\n");
}

// A report made with QOR_HERE names the reporting file by its stem and its real line.
TEST(SurfGeoErrorMessg, HereGivesTheReportingLine) {
  qortest::TraceCapture trace;
  // Has to stay directly above the call, or the + 1 no longer gives the line QOR_HERE stands on.
  const int line = __LINE__ + 1;
  SurfGeoErrorMessg(" x ", 1, QOR_HERE);
  EXPECT_EQ(trace.Text(),
            "****ERROR:  x  in file :QORSurfGeoErrorMessgTest (l " + std::to_string(line) + ")\n");
}

}  // namespace
