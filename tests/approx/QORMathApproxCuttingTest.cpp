/*
 * Pins down where the cutting strategies place a cut inside an interval: equal division, one list
 * of preferred values, and two lists with a ratio limit. Each test builds a cutting through its
 * factory, takes ownership of the raw pointer, and asks for one cut through One or for several
 * through Values. Listed values must come back unchanged to the last bit, so many checks use
 * SameBits instead of a tolerance.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "engines/QORMathApproxCutting.h"
#include "math/QORMathInterval.h"

namespace {

using Cutting = std::unique_ptr<QORMathApproxCutting>;

// Stricter than EXPECT_DOUBLE_EQ, which accepts neighbouring doubles: 0.3 and 0.1 + 0.2 differ
// here.
bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The start value lies far outside every tested interval, so a cutting that writes nothing fails
// the comparison that follows.
double One(QORMathApproxCutting& c, double a, double b) {
  double v = -1e300;
  c.ValuesAll(a, b, &v);
  return v;
}

TEST(ApproxCutting, DichoCutsInEqualParts) {
  Cutting c(CreateDichoCutting());
  ASSERT_TRUE(c);
  EXPECT_DOUBLE_EQ(One(*c, 2.0, 6.0), 4.0);
  // Three cuts make four parts of [0, 4], each (4 - 0) / (3 + 1) = 1 long. An interval of zero
  // length and a request for zero cuts are both refused below.
  double v[3];
  ASSERT_TRUE(c->Values(0.0, 4.0, 3, v));
  EXPECT_DOUBLE_EQ(v[0], 1.0);
  EXPECT_DOUBLE_EQ(v[1], 2.0);
  EXPECT_DOUBLE_EQ(v[2], 3.0);
  EXPECT_FALSE(c->Values(1.0, 1.0, 1, v));
  EXPECT_FALSE(c->Values(0.0, 1.0, 0, v));
}

TEST(ApproxCutting, PreferredCopiesItsListAndReturnsValuesBitForBit) {
  std::vector<double> list = {1.0 / 3.0, 0.0, 0.7, 1.0, 0.1 + 0.2};
  Cutting c(CreatePrefCutting(nullptr, static_cast<int>(list.size()), list.data(), true));
  ASSERT_TRUE(c);
  // The expected values are taken before the caller's buffer is overwritten. A cutting that kept
  // the pointer would see only 0.5 from here on.
  const std::vector<double> kept = list;
  list.assign(list.size(), 0.5);  // the caller reuses its buffer
  // Nearest to the centre 0.5: 1/3 (distance 0.1667) beats 0.7 (0.2).
  EXPECT_TRUE(SameBits(One(*c, 0.0, 1.0), kept[0]));
  // The end knots are not strictly inside; no value: the centre.
  EXPECT_DOUBLE_EQ(One(*c, 0.7, 1.0), 0.85);
  // A window centred on a knot gives the knot itself.
  EXPECT_TRUE(SameBits(One(*c, 0.3 - 1e-3, 0.3 + 1e-3), kept[4]));
  // An empty list yields no cutting at all, so callers must test the pointer.
  EXPECT_EQ(CreatePrefCutting(nullptr, 0, kept.data(), true), nullptr);
}

TEST(ApproxCutting, PreferredTiesAndSeveralValues) {
  const double list[] = {0.6, 0.4, 0.9};
  Cutting c(CreatePrefCutting(nullptr, 3, list, false));
  EXPECT_DOUBLE_EQ(One(*c, 0.0, 1.0), 0.4);  // 0.4 and 0.6 equally near: the lower
  // Equal parts would cut at 0.25, 0.5 and 0.75. The test asks for increasing values with 0.4 and
  // 0.6 in the last two places, so 0.9 is not among them; the first is only required to lie below
  // 0.4.
  double v[3];
  ASSERT_TRUE(c->Values(0.0, 1.0, 3, v));
  EXPECT_LT(v[0], v[1]);
  EXPECT_LT(v[1], v[2]);
  EXPECT_DOUBLE_EQ(v[1], 0.4);
  EXPECT_DOUBLE_EQ(v[2], 0.6);
}

TEST(ApproxCutting, PreferredAwayFromEndsIgnoresValuesOnTheEndsByRounding) {
  // The value is strictly above 1.0, but by a rounding-sized amount. With the last argument true
  // it counts as lying on the end and the centre 2.0 is returned; with false it is used as it
  // stands.
  const double list[] = {1.0 + 1e-14};
  Cutting strict(CreatePrefCutting(nullptr, 1, list, true));
  Cutting plain(CreatePrefCutting(nullptr, 1, list, false));
  EXPECT_DOUBLE_EQ(One(*strict, 1.0, 3.0), 2.0);
  EXPECT_TRUE(SameBits(One(*plain, 1.0, 3.0), list[0]));
}

// The rule of two lists, as a table: first a value in both lists, then the second list,
// then the first; within the ratio; the nearest to the centre; else the centre.
struct PrefAndRecCase {
  const char* what;
  std::vector<double> first, second;
  double ratio, tolerance, a, b, expected;
};

class PrefAndRec : public ::testing::TestWithParam<PrefAndRecCase> {};

TEST_P(PrefAndRec, ChoosesByTheRule) {
  const auto& p = GetParam();
  Cutting c(CreatePrefAndRecCutting(nullptr, static_cast<int>(p.first.size()), p.first.data(),
                                    static_cast<int>(p.second.size()), p.second.data(), p.ratio,
                                    nullptr, p.tolerance));
  ASSERT_TRUE(c);
  EXPECT_TRUE(SameBits(One(*c, p.a, p.b), p.expected)) << p.what << ": " << One(*c, p.a, p.b);
}

// The ratio is the longer part over the shorter one. A cut at 0.1 in [0, 1] gives 0.9 / 0.1 = 9,
// above 5, so the centre is taken; 0.25 gives exactly 3 and passes a limit of 3. When the
// tolerance joins 0.3004 with 0.3, the value returned is the one of the second list.
INSTANTIATE_TEST_SUITE_P(
    Table, PrefAndRec,
    ::testing::Values(
        PrefAndRecCase{"in both beats nearer", {0.3, 0.45}, {0.3, 0.55}, 5.0, 0.0, 0, 1, 0.3},
        PrefAndRecCase{"second beats first", {0.5}, {0.3}, 5.0, 0.0, 0, 1, 0.3},
        PrefAndRecCase{"first when second empty inside", {0.45}, {1.5}, 5.0, 0.0, 0, 1, 0.45},
        PrefAndRecCase{"ratio refuses", {0.1}, {0.05}, 5.0, 0.0, 0, 1, 0.5},
        PrefAndRecCase{"ratio bound is inclusive", {}, {0.25}, 3.0, 0.0, 0, 1, 0.25},
        PrefAndRecCase{"ratio 0 sets no bound", {}, {0.01}, 0.0, 0.0, 0, 1, 0.01},
        PrefAndRecCase{"tolerance joins the lists", {0.3004}, {0.3, 0.5}, 5.0, 1e-3, 0, 1, 0.3},
        PrefAndRecCase{"no tolerance, no join", {0.3004}, {0.3, 0.5}, 5.0, 0.0, 0, 1, 0.5},
        PrefAndRecCase{"ends are not inside", {0.0, 1.0}, {0.0, 1.0}, 5.0, 0.0, 0, 1, 0.5},
        PrefAndRecCase{"centre window on a knot", {}, {0.1 + 0.2}, 5.0, 0.0, 0.29, 0.31, 0.1 + 0.2},
        PrefAndRecCase{"nearest of the second", {}, {0.2, 0.6, 0.7}, 5.0, 0.0, 0, 1, 0.6}));

TEST(ApproxCutting, PrefAndRecCopiesAndKeepsToItsInterval) {
  std::vector<double> first = {0.5, 0.25};
  std::vector<double> second = {0.75};
  // Were 0.75 kept, it would win: the second list goes before the first, and its ratio 0.75 / 0.25
  // = 3 is within 5.
  const QORMathInterval range(0.0, 0.6);
  Cutting c(CreatePrefAndRecCutting(nullptr, 2, first.data(), 1, second.data(), 5.0, &range, 0.0));
  first.assign(2, 0.0);
  second.assign(1, 0.0);
  // 0.75 lies outside the interval of the cutting and is dropped: 0.5 of the first list.
  EXPECT_DOUBLE_EQ(One(*c, 0.0, 1.0), 0.5);
  EXPECT_EQ(c->SetScale(-1.0), 1);
  EXPECT_EQ(c->SetScale(10.0), 0);
}

}  // namespace
