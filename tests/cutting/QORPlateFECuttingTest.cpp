// The weight cutting: integrals against a direct sum over the cells, knots that share the
// weight equally, the minimal ratio, rounding, preferred values and cuttings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

#include "PlateFE/src/numerics/QORPlateFECutting.h"
#include "engines/QORMathApproxCutting.h"
#include "support/QORTestSupport.h"

namespace {

// The solve engine reaches every placement operation of the cutting.
static_assert(std::is_constructible_v<QORPlateFECutting, int, double, double, double, int>);
static_assert(requires(QORPlateFECutting * c, QORMathApproxCutting* p, double* v) {
  c->SetScale(1.0);
  c->GetTotalWeight();
  c->AddUniformWeight(1.0);
  c->IntegrateWeight(0.0, 1.0);
  c->SetMinimalRatio(2.0);
  { c->Values(0.0, 1.0, 1, v) } -> std::same_as<bool>;
  c->SetPreferredCutting(p);
  c->SetSnapCutting(p);
  c->SetPreferredValues(1, v);
});

// A reproducible generator in [0, 1).
struct Lcg {
  unsigned long long s;
  double operator()() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(s >> 11) * 0x1.0p-53;
  }
};

// The weights added to a cutting, kept to integrate them independently: the weight of a
// cell is a uniform density over it.
struct Distribution {
  int cells;
  double start, end;
  std::vector<double> perCell;
  Distribution(int iCells, double iStart, double iEnd)
      : cells(iCells), start(iStart), end(iEnd), perCell(iCells, 0.0) {}
  double Width() const { return (end - start) / cells; }
  void Add(QORPlateFECutting& ioCut, double t, double w) {
    ioCut.AddWeight(t, w);
    const int c = std::clamp(static_cast<int>(std::floor((t - start) / Width())), 0, cells - 1);
    perCell[c] += w;
  }
  double Integral(double a, double b) const {
    double sum = 0.0;
    for (int c = 0; c < cells; ++c) {
      const double lo = std::max(a, start + c * Width());
      const double hi = std::min(b, start + (c + 1) * Width());
      if (hi > lo) sum += perCell[c] * (hi - lo) / Width();
    }
    return sum;
  }
  double MaxDensity() const { return *std::max_element(perCell.begin(), perCell.end()) / Width(); }
};

Distribution RandomWeights(QORPlateFECutting& ioCut, int iCells, double iStart, double iEnd,
                           unsigned long long iSeed) {
  Distribution d(iCells, iStart, iEnd);
  Lcg r{iSeed};
  for (int k = 0; k < 400; ++k) d.Add(ioCut, iStart + (iEnd - iStart) * r(), 0.1 + r());
  return d;
}

class CuttingKinds : public ::testing::TestWithParam<int> {};

TEST_P(CuttingKinds, IntegratesTheWeightsAsTheirCellsHoldThem) {
  const int kind = GetParam();
  QORPlateFECutting cut(37, -1.0, 2.5, 5.0, kind);
  const Distribution d = RandomWeights(cut, 37, -1.0, 2.5, 11);
  double total = 0.0;
  for (const double w : d.perCell) total += w;
  EXPECT_NEAR(cut.GetTotalWeight(), total, 1e-12 * total);
  Lcg r{5};
  for (int k = 0; k < 50; ++k) {
    double a = -1.0 + 3.5 * r();
    double b = -1.0 + 3.5 * r();
    if (a > b) std::swap(a, b);
    EXPECT_NEAR(cut.IntegrateWeight(a, b), d.Integral(a, b), 1e-10 * total) << a << " " << b;
  }
  EXPECT_NEAR(cut.IntegrateWeight(-1.0, 2.5), total, 1e-10 * total);
}

struct ShareCase {
  int kind;
  double a, b;
};
class CuttingShares : public ::testing::TestWithParam<ShareCase> {};

// Every knot sits where the weight of [a, b] reaches its share. The cells of width 0.1
// taken are those of the kind: kind 1 counts the cells from the one of a up to the one
// before that of b, whole; kind 3 too, weighing the last of them by the fraction of the
// cell of b below b; kind 6 takes both end cells by their fractions. From kind 2 on the
// knots are rounded to thousandths of [a, b]: each end of an interval moves by at most half
// a thousandth, its share by at most the density times a thousandth.
TEST_P(CuttingShares, KnotsShareTheWeightEqually) {
  const auto [kind, a, b] = GetParam();
  QORPlateFECutting cut(40, 0.0, 4.0, 0.0, kind);  // no minimal ratio: no blending
  Distribution d = RandomWeights(cut, 40, 0.0, 4.0, 3);
  if (kind < 6) {
    const int ia = cut.FindCell(a);
    const int ib = cut.FindCell(b);
    const double fb = kind >= 3 ? (b - ib * 4.0 / 40) / 0.1 : 1.0;
    for (int c = 0; c < 40; ++c)
      if (c < ia || c >= ib) d.perCell[c] = 0.0;
    d.perCell[ib - 1] *= fb;
  }
  const int n = 4;
  double knots[n];
  ASSERT_TRUE(cut.Values(a, b, n, knots));
  const double total = d.Integral(a, b);
  const double slack = kind >= 2 ? d.MaxDensity() * 1e-3 * (b - a) + 1e-9 : 1e-9 * total;
  double previous = a;
  for (int k = 0; k <= n; ++k) {
    const double next = k < n ? knots[k] : b;
    EXPECT_NEAR(d.Integral(previous, next), total / (n + 1), slack) << "interval " << k;
    previous = next;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CuttingShares,
                         ::testing::Values(ShareCase{1, 0.5, 3.2}, ShareCase{3, 0.5, 3.25},
                                           ShareCase{6, 0.537, 3.2291}));

INSTANTIATE_TEST_SUITE_P(Kinds, CuttingKinds, ::testing::Values(1, 3, 6));

TEST(Cutting, UniformWeightsOfKindZeroLeaveOutTheCellOfTheEnd) {
  QORPlateFECutting cut(10, 0.0, 1.0, 2.0, 0);
  for (int c = 0; c < 10; ++c) cut.AddWeight(0.05 + 0.1 * c, 1.0);
  double v[3];
  ASSERT_TRUE(cut.Values(0.0, 1.0, 3, v));
  EXPECT_NEAR(v[0], 0.225, 1e-15);
  EXPECT_NEAR(v[1], 0.45, 1e-15);
  EXPECT_NEAR(v[2], 0.675, 1e-15);
}

TEST(Cutting, BlendsWithUniformKnotsUpToTheMinimalRatio) {
  const double ratio = 1.5;
  QORPlateFECutting cut(100, 0.0, 1.0, ratio, 0);
  cut.AddUniformWeight(1.0);
  cut.AddWeight(0.21, 200.0);  // nearly all the weight in one cell
  const int n = 5;
  double v[n];
  ASSERT_TRUE(cut.Values(0.0, 1.0, n, v));
  std::vector<double> iv{v[0]};
  for (int k = 1; k < n; ++k) iv.push_back(v[k] - v[k - 1]);
  iv.push_back(1.0 - v[n - 1]);
  double worst = 1.0;
  for (int k = 0; k < n; ++k)
    worst = std::min(worst, std::min(iv[k], iv[k + 1]) / std::max(iv[k], iv[k + 1]));
  EXPECT_NEAR(worst, 1.0 / ratio, 1e-12);  // the worst pair is brought exactly to the ratio
  for (int k = 1; k < n; ++k) EXPECT_GT(v[k], v[k - 1]);
}

struct RoundingCase {
  int kind;
  bool rounds;
};
class CuttingRounding : public ::testing::TestWithParam<RoundingCase> {};

// One cell: the knots are uniform, 1/3 and 2/3, then rounded in single precision.
TEST_P(CuttingRounding, RoundsToThousandthsInSinglePrecision) {
  QORPlateFECutting cut(1, 0.0, 1.0, 5.0, GetParam().kind);
  double v[2];
  ASSERT_TRUE(cut.Values(0.0, 1.0, 2, v));
  if (GetParam().rounds) {
    EXPECT_EQ(v[0], static_cast<double>(0.333f));
    EXPECT_EQ(v[1], static_cast<double>(0.667f));
    EXPECT_NE(v[0], 0.333);
  } else {
    EXPECT_DOUBLE_EQ(v[0], 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(v[1], 2.0 / 3.0);
  }
  // Rounding is relative to the interval.
  double w[2];
  ASSERT_TRUE(cut.Values(0.25, 0.75, 2, w));
  if (GetParam().rounds) {
    EXPECT_EQ(w[0], 0.25 + static_cast<double>(0.333f) * 0.5);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CuttingRounding,
                         ::testing::Values(RoundingCase{0, false}, RoundingCase{1, false},
                                           RoundingCase{2, true}, RoundingCase{3, true},
                                           RoundingCase{6, true}));

// Uniform weights give 0.225, 0.45, 0.675. The preferred value 0.44 takes the knot 0.45;
// the preferred cutting then moves 0.675 to 0.7 inside its window, and the snap cutting
// takes 0.225, that the preferred cutting left in place, to 0.2.
TEST(Cutting, HonoursPreferredValuesThenThePreferredAndSnapCuttings) {
  QORPlateFECutting cut(10, 0.0, 1.0, 2.0, 0);
  cut.AddUniformWeight(10.0);
  const double preferred[] = {0.44};
  ASSERT_EQ(cut.SetPreferredValues(1, preferred), 0);
  const double prefKnots[] = {0.7};
  const double snapKnots[] = {0.2};
  std::unique_ptr<QORMathApproxCutting> pref(CreatePrefCutting(nullptr, 1, prefKnots, true));
  std::unique_ptr<QORMathApproxCutting> snap(CreatePrefCutting(nullptr, 1, snapKnots, true));
  cut.SetPreferredCutting(pref.get());
  cut.SetSnapCutting(snap.get());
  double v[3];
  ASSERT_TRUE(cut.Values(0.0, 1.0, 3, v));
  EXPECT_EQ(v[0], 0.2);
  EXPECT_NEAR(v[1], 0.44, 1e-15);  // then the centre of windows that hold no value
  EXPECT_EQ(v[2], 0.7);

  // Without a preferred cutting only the snap cutting is asked, in windows around the
  // knots as they were placed.
  cut.SetPreferredCutting(nullptr);
  ASSERT_TRUE(cut.Values(0.0, 1.0, 3, v));
  EXPECT_EQ(v[0], 0.2);
  EXPECT_NEAR(v[1], 0.45, 1e-15);
  EXPECT_NEAR(v[2], 0.675, 1e-15);
}

TEST(Cutting, KeepsPreferredValuesSortedWithoutNearDuplicates) {
  QORPlateFECutting cut(10, 0.0, 1.0, 2.0, 0);
  {
    qortest::TraceCapture trace;
    const double two[] = {0.5, 0.5000000001};
    EXPECT_EQ(cut.SetPreferredValues(2, two), 0);
    EXPECT_EQ(cut.GetPreferredValues(), std::vector<double>{0.5});
    EXPECT_NE(trace.Text().find(" ---- NumberOfPrefValues = 2 ---> 1  : EspConfusion "),
              std::string::npos);
  }
  const double two[] = {0.7, 0.2};
  EXPECT_EQ(cut.SetPreferredValues(2, two), 0);
  EXPECT_EQ(cut.GetPreferredValues(), (std::vector<double>{0.2, 0.7}));
  const double many[] = {0.9, 0.1, 0.3, 0.1000001, 0.3000000001, 0.6};
  EXPECT_EQ(cut.SetPreferredValues(6, many), 0);
  EXPECT_EQ(cut.GetPreferredValues(), (std::vector<double>{0.1, 0.3, 0.6, 0.9}));
  qortest::TraceCapture quiet;
  EXPECT_EQ(cut.SetPreferredValues(0, many), 1);
  EXPECT_EQ(cut.SetPreferredValues(2, nullptr), 1);
}

TEST(Cutting, CreatorRefusesFewerThanOneCell) {
  for (const int cells : {0, -1, -100})
    EXPECT_EQ(CreateCuttingByWeight(cells, 0.0, 1.0, 5.0), nullptr) << cells;
  std::unique_ptr<QORMathApproxCuttingByWeightDistribution> one(
      CreateCuttingByWeight(1, 0.0, 1.0, 5.0));
  ASSERT_NE(one, nullptr);
  one->AddUniformWeight(5.0);  // a single cell takes no uniform share
  EXPECT_EQ(one->GetTotalWeight(), 0.0);
  double v = 0.0;
  one->ValuesAll(0.0, 1.0, &v);
  EXPECT_EQ(v, 0.5);
}

TEST(Cutting, FindsTheCellOfEveryParameter) {
  for (const int kind : {0, 6}) {
    QORPlateFECutting cut(8, 1.0, 3.0, 5.0, kind);
    EXPECT_EQ(cut.FindCell(0.0), 0);
    EXPECT_EQ(cut.FindCell(1.0), 0);
    EXPECT_EQ(cut.FindCell(1.26), 1);
    EXPECT_EQ(cut.FindCell(2.5), 6);
    EXPECT_EQ(cut.FindCell(2.9), 7);
    EXPECT_EQ(cut.FindCell(3.0), 7);
    EXPECT_EQ(cut.FindCell(9.0), 7);
    cut.AddWeight(7.0, 2.0);  // beyond the end: the last cell
    EXPECT_DOUBLE_EQ(cut.IntegrateWeight(2.75, 3.0), 2.0);
  }
}

TEST(Cutting, RefusesAScaleTheKernelDoesNotAllow) {
  QORPlateFECutting cut(10, 0.0, 1.0, 2.0, 0);
  EXPECT_EQ(cut.SetScale(1.0), 0);
  qortest::TraceCapture trace;
  EXPECT_EQ(cut.SetScale(-3.0), 1);
  EXPECT_NE(trace.Text().find(" Invalid scale, scale is set to 1. "), std::string::npos);
}

}  // namespace
