// Holes among bicubic patches whose curvature across the sides jumps at every corner: the
// four G2G2 incompatibilities relax a zone at each corner, and outside those zones, as the
// guide sets them from the incompatibilities reported, the gap across sampled on the
// result (its poles evaluated by the oracle, 200 samples a side, each at its nearest point)
// stays within the gap reported for that side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "QORSweepCorners.h"

namespace {

using qorsweep::CornerCase;
using qorsweep::CornerOutcome;

// The check follows each peak of the gap by at most three parabolas, which reads it within
// a few thousandths of the top on these fills (0.3 % at worst over the family's first 200
// seeds), and the oracle's samples stand at most 1/400 of a side from the check's.
constexpr double kPeakSlack = 1.01;
// Gaps below this share of the G2 tolerance are not held against a report: there both
// curvatures come near the floor of the measure (1 / L), which the oracle does not apply.
constexpr double kFloorShare = 0.1;

struct CornerRow {
  std::uint64_t seed;
  const char* what;
};

void PrintTo(const CornerRow& iRow, std::ostream* os) {
  *os << "seed " << iRow.seed << ": " << iRow.what;
}

class CornerJumps : public ::testing::TestWithParam<CornerRow> {};

TEST_P(CornerJumps, ReportTheLargestGapOutsideTheRelaxedZones) {
  const CornerCase c = qorsweep::RandomCornerCase(GetParam().seed);
  std::ostringstream detail;
  qorsweep::PrintCorners(detail, c);
  const CornerOutcome o = qorsweep::RunCorners(c, &detail);
  SCOPED_TRACE(detail.str());
  ASSERT_TRUE(o.surface);
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.g2Loaded, 0);
  EXPECT_EQ(o.g2g2, 4);
  ASSERT_EQ(o.sides.size(), 4u);
  double largest = 0.0, inside = 0.0;
  for (std::size_t i = 0; i < o.sides.size(); ++i) {
    const qorsweep::CornerSide& s = o.sides[i];
    largest = std::max(largest, s.outside);
    inside = std::max(inside, s.middle90);
    if (s.outside > kFloorShare * c.tolG2) {
      EXPECT_GE(kPeakSlack * s.reported, s.outside) << "side " << i + 1;
    }
  }
  EXPECT_GE(kPeakSlack * o.reported, largest);
  // Within the zones the gap is many times the report: the zones are what holds.
  EXPECT_GT(inside, 2.0 * o.reported);
}

// Each seed's largest ratio of the gap sampled outside the zones to the reported one on a
// side, where the check read only its even samples and the zones' ends, then where it
// read neither the ends nor the peaks.
INSTANTIATE_TEST_SUITE_P(
    Seeds, CornerJumps,
    ::testing::Values(
        CornerRow{1,
                  "sides 1.08 long, two zones reaching 0.09 and 0.10 of theirs, all gaps "
                  "below a tenth of the tolerance: 1.00 / 2.22"},
        CornerRow{43,
                  "level 4, G0 1e-3, a rectangle, the patches ending at their sides: "
                  "1.03 / 1.03"},
        CornerRow{86, "level 5, G0 1e-4, three spans a patch: 1.12 / 4.16"},
        CornerRow{98, "level 4, a rectangle 100 across: 1.10 / 1.10"},
        CornerRow{153,
                  "level 4, G0 1e-3, one span, the patches ending at their sides: "
                  "1.03 / 1.63"},
        CornerRow{173, "level 4, G0 1e-4, a rectangle 10 across: 1.07 / 1.36"},
        CornerRow{194, "sides 1.6 long, a zone reaching 0.16 of its side: 1.03 / 1.16"}));

}  // namespace
