/*
 * Exercises a counter that turns reports of work done into calls of a plain function, one call for
 * each step reached since the last report. A table of cases feeds cumulative work values to one
 * bar and compares the running number of calls after each report, while separate tests cover
 * refused set-ups and copies. All of them count through the global gCalls, which each test sets to
 * zero before its first report.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QORGeoTopoSurfacicProgressBar.h"
#include "support/QORTestSupport.h"

namespace {

// The bar takes a bare function pointer and no user data, so the count has to live in a global.
int gCalls = 0;
void Tick() {
  ++gCalls;
}

struct CounterCase {
  const char* name;
  unsigned short nbCalls;
  unsigned short total;
  std::vector<unsigned short> reports;
  // For 4 calls over 10, a report of 65535 passes 2, 4 and 6, then the even steps from 10 to
  // 65534, which are 32763, so 32766 calls in all.
  std::vector<int> callsAfterEach;  // cumulative, counted by hand from the step rule
};

class ProgressCounter : public testing::TestWithParam<CounterCase> {};

TEST_P(ProgressCounter, CallsOncePerStepReached) {
  const CounterCase& c = GetParam();
  gCalls = 0;
  QORGeoTopoSurfacicProgressBar bar(&Tick, c.nbCalls, c.total);
  std::vector<int> calls;
  for (unsigned short work : c.reports) {
    EXPECT_EQ(bar.Increased(work), 0);
    calls.push_back(gCalls);
  }
  EXPECT_EQ(calls, c.callsAfterEach);
}

// Steps of 4 calls over 10: 2, 4, 6, then 10 once the remainder 2 is added, then every 2.
// The wrap cases end (a 16-bit threshold would come back below the work done and call
// without end or too often).
INSTANTIATE_TEST_SUITE_P(
    Steps, ProgressCounter,
    testing::Values(CounterCase{"AllAtOnce", 4, 10, {10}, {4}},
                    CounterCase{"Stepwise", 4, 10, {1, 2, 5, 5, 9, 10}, {0, 1, 2, 2, 3, 4}},
                    CounterCase{"BeyondTheTotal", 4, 10, {10, 12, 13, 16}, {4, 5, 5, 7}},
                    CounterCase{"OneCallOver32768", 1, 32768, {32767, 32768, 65535}, {0, 1, 1}},
                    CounterCase{"ReportOf65535", 4, 10, {65535}, {32766}},
                    CounterCase{"OneCallOver65535", 1, 65535, {65535, 65535}, {1, 1}},
                    CounterCase{"TwoCallsOver65535", 2, 65535, {65535}, {2}},
                    CounterCase{"TwoCallsOver60000", 2, 60000, {60000, 65535}, {2, 2}}),
    [](const testing::TestParamInfo<CounterCase>& info) { return std::string(info.param.name); });

// "<prefix><file> (l <line>)\n" with a positive line.
bool IsRefusalReport(const std::string& iText) {
  const std::string head =
      "****ERROR:  Impossible d'initialiser ProgressBar in file "
      ":GeoPlate/src/QORGeoTopoSurfacicProgressBar (l ";
  // The prefix ends in a space and cannot overlap the closing ")\n", so the length computed below
  // never drops under zero.
  if (iText.rfind(head, 0) != 0 || !iText.ends_with(")\n")) return false;
  const std::string line = iText.substr(head.size(), iText.size() - head.size() - 2);
  return !line.empty() && line[0] != '0' &&
         line.find_first_not_of("0123456789") == std::string::npos;
}

TEST(ProgressCounterSetUp, RefusalIsReportedAndCallsNothing) {
  struct Refused {
    QORGeoTopoSurfacicProgressBar::Function function;
    unsigned short nbCalls, total;
  };
  // No function, no calls, and more calls than units of work, where the whole-number step 4 / 5
  // would be 0.
  for (const Refused& r : {Refused{nullptr, 4, 10}, Refused{&Tick, 0, 10}, Refused{&Tick, 5, 4}}) {
    qortest::TraceCapture trace;
    gCalls = 0;
    QORGeoTopoSurfacicProgressBar bar(r.function, r.nbCalls, r.total);
    EXPECT_TRUE(IsRefusalReport(trace.Text())) << trace.Text();
    EXPECT_EQ(bar.GetFunction(), nullptr);
    EXPECT_EQ(bar.Increased(10), 1);
    EXPECT_EQ(gCalls, 0);
    // IsRefusalReport matches the whole text, so the constructor's report has to go before the one
    // from Set is checked.
    trace.Clear();
    EXPECT_EQ(bar.Set(r.function, r.nbCalls, r.total), 1);
    EXPECT_TRUE(IsRefusalReport(trace.Text()));
  }
  QORGeoTopoSurfacicProgressBar idle;
  EXPECT_EQ(idle.Increased(0), 1);
}

TEST(ProgressCounterSetUp, RefusedSetKeepsThePreviousSetUp) {
  qortest::TraceCapture trace;
  gCalls = 0;
  QORGeoTopoSurfacicProgressBar bar;
  EXPECT_EQ(bar.Set(&Tick, 4, 10), 0);
  EXPECT_EQ(trace.Text(), "");
  EXPECT_EQ(bar.Set(&Tick, 0, 10), 1);
  EXPECT_EQ(bar.GetFunction(), &Tick);
  bar.Increased(10);
  EXPECT_EQ(gCalls, 4);
}

TEST(ProgressCounterSetUp, CopyCarriesTheProgressMade) {
  gCalls = 0;
  QORGeoTopoSurfacicProgressBar bar(&Tick, 4, 10);
  bar.Increased(5);  // 2 calls; next step at 6
  // Each bar keeps its own next step: the copy's report of 6 makes the third call, and the
  // original, still waiting for 6, makes the fourth.
  QORGeoTopoSurfacicProgressBar copy = bar;
  copy.Increased(6);
  EXPECT_EQ(gCalls, 3);
  bar.Increased(6);
  EXPECT_EQ(gCalls, 4);
}

}  // namespace
