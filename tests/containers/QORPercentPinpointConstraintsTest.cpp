// The percentage pinpoint container: the outliers it gives up, its ratio statistics, the
// cuttings with a raw ratio, and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "PlateFE/src/containers/QORPercentPinpointConstraints.h"
#include "QORContainerFixtures.h"
#include "support/QORTestSupport.h"

namespace {

// a·u: the residual of a zero-target position pinpoint at u is a·u.
struct Slope final : QORMathFunctionXY {
  double a;
  explicit Slope(double iA) : a(iA) {}
  double Eval(const double& u, const double&) const override { return a * u; }
  double EvalFirstDerivX(const double&, const double&) const override { return a; }
  double EvalFirstDerivY(const double&, const double&) const override { return 0.0; }
  double EvalSecondDerivX2(const double&, const double&) const override { return 0.0; }
  double EvalSecondDerivXY(const double&, const double&) const override { return 0.0; }
  double EvalSecondDerivY2(const double&, const double&) const override { return 0.0; }
  double EvalThirdDerivX3(const double&, const double&) const override { return 0.0; }
  double EvalThirdDerivX2Y(const double&, const double&) const override { return 0.0; }
  double EvalThirdDerivXY2(const double&, const double&) const override { return 0.0; }
  double EvalThirdDerivY3(const double&, const double&) const override { return 0.0; }
  QORMathFunctionXY* Duplicate() const override { return new Slope(a); }
};

constexpr double kTolerance = 0.01;

// Zero-target position pinpoints at u = ratio: under Slope(kTolerance) each has that ratio.
QORHolder<QORIMathPlatePPCArray> RatioArray(const std::vector<double>& iRatios) {
  auto array =
      QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(static_cast<int>(iRatios.size())));
  for (size_t j = 0; j < iRatios.size(); ++j)
    array->SetPinpointConstraint(static_cast<int>(j), {{iRatios[j], 0.5}, {}, 0, 0});
  return array;
}

struct Percent {
  QORChangementVariables cv{1.0, 1.0, 0};
  QORPercentPinpointConstraints container{3};
  std::vector<QORHolder<QORIMathPlatePPCArray>> arrays;
  const Slope slope{kTolerance};
  const qortest::ConstantFunction zero{0.0, 0.0};

  void Add(const std::vector<double>& iRatios, double iPercent) {
    arrays.push_back(RatioArray(iRatios));
    const std::vector<double> tolerances(iRatios.size(), kTolerance);
    ASSERT_EQ(container.AddPPCArray(arrays.back().get(), tolerances.data(), 0, iPercent), 0);
  }
  std::vector<double> Weights() {
    double* w = nullptr;
    container.GetWeightArray(w, false);
    std::vector<double> copy(w, w + Count());
    delete[] w;
    return copy;
  }
  int Count() const {
    int n = 0;
    for (const auto& a : arrays) {
      int k = 0;
      a->GetNumberOfPinpointConstraints(k);
      n += k;
    }
    return n;
  }
  int Update(double& oMaxRatio) {
    int order = 0;
    return container.UpdateWeights(&slope, &zero, &zero, &cv, order, oMaxRatio, 3, nullptr);
  }
};

constexpr double Outlier(double f) {
  return f / ((f + 0.2) * (f + 0.2));
}

TEST(PercentPinpoints, TheWorstViolatedPinpointsAreGivenUp) {
  struct Case {
    std::vector<double> ratios;
    double percent;
    std::vector<double> factors;
    int result;
    double maxRatio;
  };
  // f = q + 0.2 raises a violated weight; the law is applied again to f for an outlier,
  // which keeps f / (f + 0.2)².
  const Case cases[] = {{{0.5, 0.5, 0.5, 2.0, 3.0, 4.0, 5.0, 6.0},
                         0.75,
                         {1.0, 1.0, 1.0, 2.2, 3.2, 4.2, Outlier(5.2), Outlier(6.2)},
                         1,
                         6.0},
                        {{0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 2.0, 3.0},
                         0.75,
                         {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, Outlier(2.2), Outlier(3.2)},
                         -1,
                         0.5},
                        // 10 × (1 − 0.8) is just below 2: one outlier.
                        {{0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 2.0, 3.0},
                         0.8,
                         {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 2.2, Outlier(3.2)},
                         1,
                         3.0}};
  for (const Case& c : cases) {
    Percent p;
    p.Add(c.ratios, c.percent);
    ASSERT_EQ(p.container.InitWeights(1.0, &p.cv, false), 0);
    const std::vector<double> before = p.Weights();
    double maxRatio = 0.0;
    EXPECT_EQ(p.Update(maxRatio), c.result);
    EXPECT_NEAR(maxRatio, c.maxRatio, 1e-12);
    const std::vector<double> after = p.Weights();
    for (size_t j = 0; j < c.factors.size(); ++j)
      EXPECT_NEAR(after[j] / before[j], c.factors[j], 1e-12) << c.percent << " " << j;
  }
}

// A full array first, then a filtered one; after a step that only lowered, well satisfied
// filtered weights below 0.3 fall by q².
TEST(PercentPinpoints, FullArraysFirstAndTheSquaredDecreaseAfterALoweringStep) {
  Percent p;
  p.Add({0.5, 0.5}, 1.0);
  p.Add({0.05, 0.5, 0.5, 0.5}, 0.5);
  EXPECT_EQ(p.container.GetPercent(), 0.5);
  ASSERT_EQ(p.container.InitWeights(1.0, &p.cv, false), 0);
  const std::vector<double> w0 = p.Weights();
  double maxRatio = 0.0;
  EXPECT_EQ(p.Update(maxRatio), -1);
  const std::vector<double> w1 = p.Weights();
  EXPECT_NEAR(w1[2] / w0[2], 5.0 * 0.05 + 0.1, 1e-12);
  EXPECT_EQ(p.Update(maxRatio), -1);
  EXPECT_NEAR(p.Weights()[2] / w1[2], 0.05 * 0.05, 1e-12);
  // An array imposed in full after a filtered one is refused and nothing is added.
  qortest::TraceCapture trace;
  auto late = RatioArray({0.5});
  const double t = kTolerance;
  EXPECT_EQ(p.container.AddPPCArray(late.get(), &t, 0, 1.0), 1);
  EXPECT_EQ(p.container.AddPPCArray(late.get(), &t, 0, 1.5), 1);
  EXPECT_EQ(p.container._NbArrays, 2);
  EXPECT_EQ(trace.Text().rfind(" **** Error PlateFE/src/QORPercentPinpointConstraints line : ", 0),
            0u);
}

TEST(PercentPinpoints, RatioStatisticsShareTheFilteredPinpoints) {
  Percent p;
  EXPECT_EQ(p.container.GetRatioStatistics(true), nullptr);
  p.Add({0.2, 0.5, 1.5}, 0.5);
  ASSERT_EQ(p.container.InitWeights(1.0, &p.cv, false), 0);
  double maxRatio = 0.0;
  p.Update(maxRatio);
  const double* shares = p.container.GetRatioStatistics(false);
  ASSERT_NE(shares, nullptr);
  const double expected[4] = {1.0 / 3, 1.0 / 3, 0.0, 1.0 / 3};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(shares[k], expected[k], 1e-15) << k;
  double ls = 1.0;
  EXPECT_EQ(p.container.ComputeLeastSquares(ls, &p.cv, &p.slope, &p.zero, &p.zero, false), 0);
  EXPECT_EQ(ls, 0.0);
  EXPECT_TRUE(p.container.IsAKindOf("QORPercentPinpointConstraints"));
  EXPECT_TRUE(p.container.IsAKindOf("QORAllPinpointConstraints"));
}

// A refused SetRatio still drops cutting weights below its square; the cuttings receive
// every filtered pinpoint's squared ratio otherwise.
TEST(PercentPinpoints, CuttingsDropWeightsBelowTheRawRatio) {
  Percent p;
  p.Add({0.5, 0.9, 2.0, 3.0}, 0.75);
  ASSERT_EQ(p.container.InitWeights(1.0, &p.cv, false), 0);
  EXPECT_EQ(p.container.SetRatio(0.95), 1);
  qortest::RecordingCutting cutU;
  double maxRatio = 0.0;
  const double sum = p.container.AddErrorsToCuttings(&p.cv, &p.slope, &p.zero, &p.zero, &cutU,
                                                     nullptr, maxRatio, false, nullptr, 1);
  EXPECT_NEAR(sum, 0.25 + 0.81 + 4.0 + 9.0, 1e-12);
  EXPECT_NEAR(cutU.Total(), 4.0 + 9.0, 1e-12);  // 0.25 and 0.81 are below 0.95²
  EXPECT_NEAR(maxRatio, 2.0, 1e-12);            // the given-up 3.0 does not count
  std::vector<double> errU(4, 0.0);
  QORKnotVector knots = qortest::Knots(1, {0.0, 1.0, 2.0, 3.0, 4.0});
  const double onArcs =
      p.container.EvalErrorPerArc(&p.cv, &p.slope, &p.zero, &p.zero, &knots, &knots, errU.data(),
                                  nullptr, nullptr, nullptr, nullptr, nullptr, maxRatio);
  EXPECT_NEAR(maxRatio, 3.0, 1e-12);
  double total = 0.0;
  for (double e : errU) total += e;
  EXPECT_NEAR(onArcs, total, 1e-12);
  EXPECT_NEAR(total, (0.25 + 0.81 + 4.0 + 9.0), 1e-9);  // e·w with w = 1/t²
}

}  // namespace

namespace {

// A tolerance of 0 is floored: the ranked values and the cuttings stay finite.
TEST(PercentPinpoints, ZeroTolerancesGiveFiniteCuttings) {
  QORChangementVariables cv(1.0, 1.0, 0);
  QORPercentPinpointConstraints container(3);
  auto array = RatioArray({0.5, 1.5});
  const double tolerances[2] = {0.0, 0.0};
  ASSERT_EQ(container.AddPPCArray(array.get(), tolerances, 0, 0.5), 0);
  ASSERT_EQ(container.InitWeights(1.0, &cv, false), 0);
  const Slope slope(kTolerance);
  const qortest::ConstantFunction zero(0.0, 0.0);
  qortest::RecordingCutting cut;
  double maxRatio = 0.0;
  const double sum = container.AddErrorsToCuttings(&cv, &slope, &zero, &zero, &cut, nullptr,
                                                   maxRatio, false, nullptr, 0);
  EXPECT_TRUE(std::isfinite(sum));
  for (const auto& w : cut.weights) EXPECT_TRUE(std::isfinite(w.second));
}

}  // namespace

namespace {

// The extremes that a re-weighting leaves for SetGlobalWeight cover every array.
struct ExtremesProbe : QORPercentPinpointConstraints {
  using QORPercentPinpointConstraints::QORPercentPinpointConstraints;
  double Highest() const { return _HighestWeight; }
  double Lowest() const { return _LowestWeight; }
};

TEST(PercentPinpoints, TheWeightExtremesIncludeTheFullArrays) {
  QORChangementVariables cv(1.0, 1.0, 0);
  ExtremesProbe container(3);
  // Under Slope(kTolerance) both arrays sit at ratio 0.5 (kept weights); the full array's
  // tenfold smaller tolerance gives it the hundredfold larger weight.
  auto full = RatioArray({0.05, 0.05});
  auto filtered = RatioArray({0.5, 0.5, 0.5});
  const double fullTolerances[2] = {kTolerance / 10, kTolerance / 10};
  const double filteredTolerances[3] = {kTolerance, kTolerance, kTolerance};
  ASSERT_EQ(container.AddPPCArray(full.get(), fullTolerances, 0, 1.0), 0);
  ASSERT_EQ(container.AddPPCArray(filtered.get(), filteredTolerances, 0, 0.5), 0);
  ASSERT_EQ(container.InitWeights(1.0, &cv, false), 0);
  const Slope slope(kTolerance);
  const qortest::ConstantFunction zero(0.0, 0.0);
  int order = 0;
  double maxRatio = 0.0;
  container.UpdateWeights(&slope, &zero, &zero, &cv, order, maxRatio, 3, nullptr);
  double* w = nullptr;
  container.GetWeightArray(w, false);
  const double highest = std::max(w[0], w[1]), lowest = std::min({w[2], w[3], w[4]});
  delete[] w;
  EXPECT_GT(highest, 50.0 * lowest);
  EXPECT_EQ(container.Highest(), highest);
  EXPECT_EQ(container.Lowest(), lowest);
}

}  // namespace
