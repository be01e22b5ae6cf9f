/*
 * Checks QORGeoBorehole on small vertical holes whose answers can be worked out by hand. Hole
 * turns a list of rock codes into points at z = 0, -1, -2 and so on, and Make passes both arrays
 * to a borehole. The tests then ask for validity, the boundary points of clay, samples outside
 * clay, segment lengths and a text dump. In the sampling and dump tests a segment has the rock of
 * its upper point.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "PlateFE/src/implicit/QORGeoBorehole.h"
#include "system/QORHYXOutput.h"

namespace {

enum Rock { kSand = 1, kClay = 2, kChalk = 3 };

// A vertical borehole with one point per metre, going down.
struct Hole {
  std::vector<QORMathPoint> points;
  std::vector<int> rocks;
  // The body reads the member rocks because iRocks has already been moved from.
  explicit Hole(std::vector<int> iRocks) : rocks(std::move(iRocks)) {
    // The index becomes an int before it is negated, since negating a size_t would wrap to a huge
    // value.
    for (std::size_t i = 0; i < rocks.size(); ++i)
      points.emplace_back(0.0, 0.0, static_cast<double>(-static_cast<int>(i)));
  }
  QORGeoBorehole Make(unsigned short first = 1, unsigned short last = 1) const {
    return QORGeoBorehole(points.data(), rocks.data(), static_cast<short>(rocks.size()), first,
                          last);
  }
};

TEST(GeoBorehole, EachRockMustBeOneRun) {
  struct Case {
    std::vector<int> rocks;
    bool valid;
  };
  // Sand above and below clay makes two runs of sand, hence the invalid first case.
  const Case cases[] = {{{kSand, kSand, kClay, kSand}, false},
                        {{kSand, kSand, kClay, kClay, kChalk}, true},
                        {{kClay}, true},
                        {{kSand, kClay, kSand, kClay}, false}};
  for (const Case& c : cases) {
    // The temporary Hole dies with this statement, so the checks below run after its arrays are
    // gone.
    QORGeoBorehole hole = Hole(c.rocks).Make();
    EXPECT_EQ(hole.IsValid(), c.valid);
    EXPECT_EQ(hole.IsValid(), c.valid);  // computed once, the same afterwards
  }
}

TEST(GeoBorehole, BoundaryPointsAlternateEntryAndExit) {
  struct Case {
    std::vector<int> rocks;
    unsigned short first, last;
    std::vector<double> depths;  // of the points found
    bool firstClosed, lastClosed;
  };
  // The exit is the first point past the clay, not the last clay point: clay at -1 and -2 gives -1
  // and -3.
  const Case cases[] = {
      {{kSand, kClay, kClay, kChalk}, 1, 1, {-1, -3}, true, true},
      {{kSand, kClay, kClay}, 1, 0, {-1}, true, true},  // clay to the end: no exit point
      {{kClay, kClay, kSand}, 0, 1, {0, -2}, false, true},
      {{kClay, kClay, kSand}, 1, 1, {0, -2}, true, true},
      {{kClay, kSand}, 1, 0, {0, -1}, true, false},  // the exit is the open last point
  };
  const int clay[] = {kClay};
  for (const Case& c : cases) {
    const QORGeoBorehole hole = Hole(c.rocks).Make(c.first, c.last);
    QORListValQORMathPoint found;
    bool first = false, last = false;
    EXPECT_EQ(hole.GetBoundaryPoints(clay, 1, found, &first, &last), 0);
    ASSERT_EQ(found.Size(), static_cast<int>(c.depths.size()));
    // The list counts from 1, depths from 0.
    for (int i = 1; i <= found.Size(); ++i) EXPECT_EQ(found[i].GetZ(), c.depths[i - 1]);
    EXPECT_EQ(first, c.firstClosed);
    EXPECT_EQ(last, c.lastClosed);
  }
}

TEST(GeoBorehole, SamplesTheOtherRocksSegments) {
  // sand 0..35, clay 35..45, chalk 45..145
  const QORMathPoint points[] = {{0, 0, 0}, {0, 0, -35}, {0, 0, -45}, {0, 0, -145}};
  const int rocks[] = {kSand, kClay, kChalk, kChalk};
  const QORGeoBorehole hole(points, rocks, 4, 1, 1);
  const int clay[] = {kClay};
  struct Case {
    double step;
    short perSegment;
    int expected;
  };
  // With step 10 the 35 of sand gets 5 samples, while the 100 of chalk gets the 7 of perSegment.
  // Step 0 gives perSegment samples to each, and at least one.
  const Case cases[] = {{10.0, 7, 5 + 7}, {0.0, 7, 7 + 7}, {0.0, 0, 1 + 1}};
  for (const Case& c : cases) {
    QORListValQORMathPoint samples;
    EXPECT_EQ(hole.SampleSegments(clay, 1, 1e-6, c.perSegment, samples, c.step), 0);
    EXPECT_EQ(samples.Size(), c.expected);
    for (const QORMathPoint& p : samples) EXPECT_TRUE(p.GetZ() > -35 || p.GetZ() < -45);
  }
  QORListValQORMathPoint five;
  hole.SampleSegments(clay, 1, 1e-6, 7, five, 10.0);
  EXPECT_DOUBLE_EQ(five[1].GetZ(), -35.0 * 5.0 / 6.0);  // from near the segment's end
  EXPECT_DOUBLE_EQ(hole.GetMinSegmentLength(), 10.0);
  EXPECT_DOUBLE_EQ(hole.GetHalfMaxSegmentLength(), 50.0);
}

TEST(GeoBorehole, SinglePointHasNoSegment) {
  const QORGeoBorehole hole = Hole({kSand}).Make();
  EXPECT_EQ(hole.GetMinSegmentLength(), 1e301);
  EXPECT_EQ(hole.GetHalfMaxSegmentLength(), 0.0);
  QORListValQORMathPoint samples;
  const int clay[] = {kClay};
  EXPECT_EQ(hole.SampleSegments(clay, 1, 0.0, 3, samples, 0.0), 0);
  EXPECT_EQ(samples.Size(), 0);
}

TEST(GeoBorehole, DumpsEachSegmentWithItsRock) {
  const QORGeoBorehole hole = Hole({kSand, kClay, kClay}).Make();
  QORListValQORUnicodeString names;
  for (const char* n : {"sand", "clay"}) names.Append(n);
  std::ostringstream text;
  QORHYXOutput out;
  out.Connect(&text);
  EXPECT_EQ(hole.DumpSegments(out, "BoreId_1", names), 0);
  // Three points make two segments of two lines each, so z = -1 appears under both rocks.
  EXPECT_EQ(
      text.str(),
      "BoreId_1 0 0 0 sand\nBoreId_1 0 0 -1 sand\nBoreId_1 0 0 -1 clay\nBoreId_1 0 0 -2 clay\n");
}

}  // namespace
