// Snapping computed knots onto imposed values.
#include <gtest/gtest.h>

#include <vector>

#include "PlateFE/src/numerics/QORFEImposedCutting.h"

namespace {

// Runs ImposeCuts on small knot lists and checks both the moved knots and the returned count of
// knots left unchanged, twice on one object to exercise its reuse.
struct SnapCase {
  const char* name;
  std::vector<double> imposed, knots, expected;
  double a, b;
  int unchanged;
};

class ImposedCutting : public testing::TestWithParam<SnapCase> {};

TEST_P(ImposedCutting, SnapsOntoFreeValuesInside) {
  const SnapCase& c = GetParam();
  QORFEImposedCutting cutting(static_cast<int>(c.imposed.size()), c.imposed.data(), 0.001);
  for (int pass = 0; pass < 2; ++pass) {  // the marks never outlive a call
    std::vector<double> knots = c.knots;
    EXPECT_EQ(cutting.ImposeCuts(c.a, c.b, static_cast<int>(knots.size()), knots.data()),
              c.unchanged);
    EXPECT_EQ(knots, c.expected);
  }
}

// In the second case 0.5 moves to 0.45 and passes over 0.4. The next knot, 0.39, can then no
// longer take 0.4 although it is close, so it stays and the count is 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImposedCutting,
    testing::Values(
        SnapCase{"UsedValuesAreSkipped", {0.2, 0.5}, {0.21, 0.22}, {0.2, 0.5}, 0, 1, 0},
        SnapCase{"PassedOverValuesStayUsed", {0.4, 0.45}, {0.5, 0.39}, {0.45, 0.39}, 0, 1, 1},
        SnapCase{
            "ValuesAtTheEndsAreNeverUsed", {0.000005, 0.999995}, {0.1, 0.9}, {0.1, 0.9}, 0, 1, 2},
        SnapCase{"NoKnots", {0.3}, {}, {}, 0, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
