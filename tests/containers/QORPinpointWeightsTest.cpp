// Weight laws, statistics, cuttings and refusals of the pinpoint container, on small
// fixtures whose residuals are set by constant solutions.
#include <gtest/gtest.h>

#include <cmath>

#include "PlateFE/src/containers/QORAllPinpointConstraints.h"
#include "PlateFE/src/containers/QORFEAllConstraints1D.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORPlateFELocalRelax.h"
#include "QORContainerFixtures.h"
#include "support/QORTestSupport.h"

namespace {

using qortest::ConstantFunction;
using qortest::Pin;

// One position pinpoint of target (1, 0, 0) and tolerance t: a solution of constant value c
// leaves the residual |c − 1|.
struct OnePin {
  // Members are destroyed in reverse order of declaration, so the container goes before the array
  // and the plate whose raw pointers it was given. Keep it declared last.
  qortest::Plate plate{{"Plain", 1.0, 1.0, 0}};
  QORHolder<QORIMathPlatePPCArray> array;
  QORAllPinpointConstraints container;

  // The pinpoint sits at (0.4, 0.2) with derivative orders 0, 0. The true passed to InitWeights
  // makes the weight start at 1 instead of 1/t², so after one step the weight read back is
  // directly the factor that the law applied.
  OnePin(int iCodeLevel, int iLevels, double iTolerance) : container(iCodeLevel) {
    array = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(1));
    array->SetPinpointConstraint(0, {{0.4, 0.2}, {1.0, 0.0, 0.0}, 0, 0});
    container.AddPPCArray(array.get(), &iTolerance, 0);
    container._NbLevels = iLevels;
    container.InitWeights(1.0, &plate.cv, true);  // weight 1, bounds 1e-4 .. 1e4
  }
  // GetWeightArray frees the array it receives and hands back a new one. The pointer must
  // therefore start null, and the caller has to release the result with delete[].
  double Weight() const {
    double* w = nullptr;
    container.GetWeightArray(w, false);
    const double value = w[0];
    delete[] w;
    return value;
  }
  // Runs one weight update for the solution (iValue, 0, 0) and returns its status; oRatio receives
  // q, the residual divided by the tolerance. With t = 0.01, iValue = 1.02 gives q = 2. The null
  // last argument means that no solver parameters are collected.
  int Step(double iValue, double& oRatio) {
    const ConstantFunction f(iValue, 0.0), zero(0.0, 0.0);
    int order = 0;
    return container.UpdateWeights(&f, &zero, &zero, &plate.cv, order, oRatio, 3, nullptr);
  }
};

// ratio is the q to produce, and factor is the expected weight, since OnePin starts from 1. status
// is what UpdateWeights must return.
struct LawCase {
  int codeLevel, levels;
  double ratio, factor;
  int status;
};

// Residual q·t for t = 0.01: raised by the law of the case, or lowered when well within.
class WeightLaw : public testing::TestWithParam<LawCase> {};

// The solution value 1 + q·t is built from the wanted ratio, so the ratio reported back must be
// the q of the case.
TEST_P(WeightLaw, OneStepMultipliesTheWeight) {
  const LawCase c = GetParam();
  OnePin pin(c.codeLevel, c.levels, 0.01);
  double ratio = 0.0;
  EXPECT_EQ(pin.Step(1.0 + c.ratio * 0.01, ratio), c.status);
  EXPECT_NEAR(ratio, c.ratio, 1e-9);
  EXPECT_NEAR(pin.Weight(), c.factor, 1e-9);
}

// Status follows q, not the direction of the weight: q = 0.95 with two levels raises the weight to
// 1.2 yet returns -1. With levels, 8q - 6.6 applies close to 1 and q + 1.1 further out; the two
// lines meet at q = 1.1, where both give 2.2. The value 9.1 for q = 20 is what q + 1.1 gives at 8,
// so large ratios are capped. At code level 4 the factor 2.2 is q + 0.2, applied twice.
INSTANTIATE_TEST_SUITE_P(
    Table, WeightLaw,
    testing::Values(LawCase{3, 2, 1.05, 8 * 1.05 - 6.6, 1}, LawCase{3, 2, 0.95, 1.2, -1},
                    LawCase{3, 2, 2.0, 3.1, 1}, LawCase{3, 2, 20.0, 9.1, 1},
                    LawCase{3, 0, 2.0, 3.1, 1},        // q + 1.1 without levels
                    LawCase{4, 0, 2.0, 2.2 * 2.2, 1},  // the law, then once more
                    LawCase{3, 0, 0.05, 0.35, -1},     // lowered: 5q + 0.1
                    LawCase{4, 0, 0.5, 1.0, -1}));     // between: unchanged

// Each q lies below its r, so the weight is lowered. For r = 0.1 and q = 0.05 the factor is 0.35,
// the same as the table above expects without any call of SetRatio.
TEST(PinpointWeights, DecreaseLawFollowsTheRatio) {
  for (const auto& [r, q, factor] :
       {std::tuple{0.1, 0.05, 0.35}, std::tuple{0.3, 0.2, 0.7}, std::tuple{0.6, 0.3, 0.7}}) {
    // A new pin for each case brings the weight back to 1; steps on a shared one would multiply
    // together.
    OnePin pin(3, 0, 0.01);
    EXPECT_EQ(pin.container.SetRatio(r), 0);
    double ratio = 0.0;
    pin.Step(1.0 + q * 0.01, ratio);
    EXPECT_NEAR(pin.Weight(), factor, 1e-12) << r;
  }
  OnePin pin(3, 0, 0.01);
  // The two calls bracket the largest ratio accepted: 0.9 is taken and returns 0, while 0.95 is
  // refused and returns 1.
  EXPECT_EQ(pin.container.SetRatio(0.95), 1);
  EXPECT_EQ(pin.container.SetRatio(0.9), 0);
}

TEST(PinpointWeights, AWeightAtTheUpperBoundStaysAndSaysSo) {
  OnePin pin(3, 0, 0.01);
  // The bounds follow the starting weight, 1e-4 and 1e4 times its value, so starting again from 5
  // moves both of them.
  pin.container.InitWeights(5.0, &pin.plate.cv, true);  // bounds 5e-4 .. 5e4
  double ratio = 0.0;
  int steps = 0;
  // A value of 1.5 leaves a residual of 0.5, so q = 50 and the factor is the capped 9.1. The
  // weight goes 5, 45.5, 414, 3768, 34288, and the fifth step would reach about 312000 but stops
  // at 5e4. The limit of 10 steps ends the loop if the bound is never reached.
  while (pin.Weight() < 5e4 && steps < 10) {
    EXPECT_EQ(pin.Step(1.5, ratio), 1);  // ×9.1 each step, capped at the bound
    ++steps;
  }
  EXPECT_EQ(steps, 5);
  EXPECT_EQ(pin.Weight(), 5e4);
  // The pinpoint is still violated but its weight can't grow further. Status 2 tells this apart
  // from status 1, which the step that reached the bound still returned.
  EXPECT_EQ(pin.Step(1.5, ratio), 2);
  EXPECT_EQ(pin.Weight(), 5e4);
}

TEST(PinpointWeights, InitialWeightsFromTolerancesAndTheirFloor) {
  // The factors for u and v differ, so a mix-up would show: a first derivative in u scales t to
  // 0.01/2 and 1/t² to 4e4, while the factor of v would give 16e4.
  qortest::Plate plate({"Plain", 2.0, 4.0, 0});
  // The columns are code level, tolerance, order in u and expected weight. The extra 1.085 is
  // expected at level 0 for the derivative but not for the position. A tolerance of 0 is replaced
  // by 1e-25, hence 1e50 instead of a division by zero.
  for (const auto& [level, tolerance, orderU, expected] :
       {std::tuple{3, 0.01, 0, 1e4}, std::tuple{0, 0.01, 0, 1e4},
        std::tuple{0, 0.01, 1, 1.085 * 4e4}, std::tuple{3, 0.0, 0, 1e50}}) {
    QORAllPinpointConstraints container(level == 0 ? 0 : 3);
    auto array = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(1));
    array->SetPinpointConstraint(0, {{0.1, 0.1}, {1, 1, 1}, orderU, 0});
    container.AddPPCArray(array.get(), &tolerance, 0);
    container.InitWeights(1.0, &plate.cv, false);
    double* w = nullptr;
    container.GetWeightArray(w, false);
    EXPECT_DOUBLE_EQ(w[0], expected);  // 1/t², t scaled by 1/Lu for a first derivative
    EXPECT_TRUE(std::isfinite(w[0]));
    delete[] w;
  }
}

// An array loaded with a level waits until the level is reached and a pinpoint is violated.
TEST(PinpointWeights, ProgressiveLevelsActivateViolatedArrays) {
  qortest::Plate plate({"Plain", 1.0, 1.0, 0});
  QORAllPinpointConstraints container(3);
  auto first = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(1));
  auto second = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(1));
  // The solution used below is the constant 1. It meets the first target exactly and misses the
  // second by 1, so the array waiting at level 1 is the violated one.
  first->SetPinpointConstraint(0, {{0.4, 0.2}, {1, 0, 0}, 0, 0});
  second->SetPinpointConstraint(0, {{0.8, 0.2}, {2, 0, 0}, 0, 0});
  const double tolerance = 0.0;
  container.AddPPCArray(first.get(), &tolerance, 0);
  container.AddPPCArray(second.get(), &tolerance, 1);
  EXPECT_EQ(container._NbActiveArrays, 1);
  // With a single level to go through, ActivateNextLevel succeeds once and then returns false.
  container._NbLevels = 1;
  container.InitWeights(1.0, &plate.cv, false);
  const ConstantFunction one(1.0, 0.0), zero(0.0, 0.0);
  qortest::TraceCapture trace;
  const double ratio = container.EvalLevelRatios(&one, &zero, &zero, &plate.cv);
  EXPECT_TRUE(std::isfinite(ratio));  // a tolerance of 0 is floored
  EXPECT_NE(trace.Text().find("== _RatioLevel1 : "), std::string::npos);
  EXPECT_TRUE(container.ActivateNextLevel());
  EXPECT_NE(trace.Text().find("-Niveau 1 a activer "), std::string::npos);
  EXPECT_FALSE(container.ActivateNextLevel());
  // Reaching the level is not enough to make the second array active; this call measures it
  // against the solution and raises the active count from 1 to 2.
  EXPECT_EQ(container.ActivateViolatedArrays(&one, &zero, &zero, &plate.cv, 3, nullptr), 0);
  EXPECT_EQ(container._NbActiveArrays, 2);
  double* w = nullptr;
  container.GetWeightArray(w, false);
  // The second array became active after InitWeights had run, so activation has to leave it with a
  // usable weight, finite despite its zero tolerance.
  EXPECT_TRUE(std::isfinite(w[1]));
  EXPECT_GT(w[1], 1.0);
  delete[] w;
  // The second pinpoint still has a residual of 1, yet the ratio is 0: only arrays that are still
  // waiting count here.
  EXPECT_EQ(container.EvalLevelRatios(&one, &zero, &zero, &plate.cv), 0.0);
}

TEST(PinpointWeights, ViolatedPinpointsRegisterTheirSolverParameters) {
  OnePin pin(3, 0, 0.01);
  QORPlateFELocalRelax relax(pin.plate.U.get(), pin.plate.V.get(), 4);
  // A value of 2 leaves a residual of 1, or q = 100, well beyond the tolerance.
  const ConstantFunction far(2.0, 0.0), zero(0.0, 0.0);
  int order = 0;
  double ratio = 0.0;
  pin.container.UpdateWeights(&far, &zero, &zero, &pin.plate.cv, order, ratio, 3, &relax);
  // The size is asserted first because the next line reads entry 1, the first of this 1-based
  // list. The parameter comes back as 0.4 unchanged since the plate has unit factors and no
  // exchange.
  ASSERT_EQ(relax.GetListU().Size(), 1);
  EXPECT_EQ(relax.GetListU()[1], 0.4);
  EXPECT_EQ(order, 0);
}

TEST(PinpointStatistics, HarmonicMeanCacheAndEmptyLevels) {
  qortest::Plate plate({"Plain", 1.0, 1.0, 0});
  QORAllPinpointConstraints container(3);
  container.SetScaledTolerances(0);
  auto array = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(2));
  array->SetPinpointConstraint(0, {{0.1, 0.1}, {2, 0, 0}, 0, 0});
  array->SetPinpointConstraint(1, {{0.2, 0.1}, {0, 0, 0.5}, 0, 0});
  const double tolerances[2] = {1.0, 3.0};
  container.AddPPCArray(array.get(), tolerances, 0);
  container.InitWeights(1.0, &plate.cv, false);
  double sum = 0.0, mean = 0.0, min = 0.0;
  int count = 0, above = 0;
  // The harmonic mean of the tolerances 1 and 3 is 2/(1 + 1/3) = 1.5. The sum adds each squared
  // target length over its squared tolerance: 4/1 + 0.25/9.
  container.ComputeToleranceStats(sum, mean, min, count, &plate.cv, above, true);
  EXPECT_DOUBLE_EQ(mean, 2.0 / (1.0 + 1.0 / 3.0));
  EXPECT_EQ(min, 1.0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(above, 1);
  EXPECT_DOUBLE_EQ(sum, 4.0 * 1.0 + 0.25 / 9.0);
  // With false as last argument the sum is still delivered, but count comes back as 0 and min as a
  // huge start value. Only a call with true makes those two meaningful.
  container.ComputeToleranceStats(sum, mean, min, count, &plate.cv, above, false);
  EXPECT_DOUBLE_EQ(sum, 4.0 + 0.25 / 9.0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(min, 1.234e101);
  // At code level 0, with no active array: no division by a zero count.
  QORAllPinpointConstraints waiting(0);
  // Loaded at level 1, this array is not active, so no pinpoint enters the statistics and the mean
  // has to come out as 0.
  waiting.AddPPCArray(array.get(), tolerances, 1);
  waiting.InitWeights(1.0, &plate.cv, false);
  waiting.ComputeToleranceStats(sum, mean, min, count, &plate.cv, above, true);
  EXPECT_EQ(mean, 0.0);
  EXPECT_EQ(count, 0);
}

TEST(PinpointErrors, CuttingsReceiveTheSquaredRatios) {
  // The flag squares the ratio before the sum squares it again: a residual of 2t gives ratio 2 and
  // sum 4, or ratio 4 and sum 16.
  for (bool squared : {false, true}) {
    OnePin pin(3, 0, 0.01);
    qortest::RecordingCutting cutU, cutV;
    const ConstantFunction twice(1.02, 0.0), zero(0.0, 0.0);  // residual 2t
    double ratio = 0.0;
    const double sum = pin.container.AddErrorsToCuttings(&pin.plate.cv, &twice, &zero, &zero, &cutU,
                                                         &cutV, ratio, squared, nullptr, 1);
    EXPECT_NEAR(sum, squared ? 16.0 : 4.0, 1e-9);
    EXPECT_NEAR(ratio, squared ? 4.0 : 2.0, 1e-9);
    // Each recorded entry pairs a parameter with a weight. The U cutting gets the u of the
    // pinpoint and the V cutting its v, and the U cutting receives the whole sum.
    ASSERT_EQ(cutU.weights.size(), 1u);
    EXPECT_EQ(cutU.weights[0].first, 0.4);
    EXPECT_EQ(cutV.weights[0].first, 0.2);
    EXPECT_NEAR(cutU.Total(), sum, 1e-12);
  }
  // A tolerance of 0 gives large but finite weights.
  OnePin zeroTolerance(3, 0, 0.0);
  qortest::RecordingCutting cut;
  const ConstantFunction off(1.5, 0.0), zero(0.0, 0.0);
  double ratio = 0.0;
  // The V cutting is null here, so errors can be sent to one direction alone. With the floor of
  // 1e-25 a residual of 0.5 gives a ratio of 5e24, whose square still fits in a double.
  const double sum = zeroTolerance.container.AddErrorsToCuttings(
      &zeroTolerance.plate.cv, &off, &zero, &zero, &cut, nullptr, ratio, false, nullptr, 1);
  EXPECT_TRUE(std::isfinite(sum));
  EXPECT_TRUE(std::isfinite(cut.Total()));
}

TEST(PinpointErrors, APinpointOnAKnotSplitsItsTermBetweenTwoArcs) {
  qortest::Plate plate({"Plain", 1.0, 1.0, 0});
  QORAllPinpointConstraints container(3);
  auto array = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(2));
  array->SetPinpointConstraint(0, {{1.2, -1.0}, {1, 0, 0}, 0, 0});  // on the inner u knot
  array->SetPinpointConstraint(1, {{2.0, 1.0}, {1, 0, 0}, 0, 0});   // on the last knots
  const double tolerances[2] = {1.0, 1.0};
  container.AddPPCArray(array.get(), tolerances, 0);
  container.InitWeights(1.0, &plate.cv, false);
  const ConstantFunction zero(0.0, 0.0);
  // One entry per arc: the plate has three arcs in u and four in v.
  std::vector<double> errU(3, 0.0), errV(4, 0.0);
  double ratio = 0.0;
  container.EvalErrorPerArc(&plate.cv, &zero, &zero, &zero, &plate.userU, &plate.userV, errU.data(),
                            errV.data(), nullptr, nullptr, nullptr, nullptr, ratio);
  // Both terms are 1, from residual 1 and tolerance 1. The first is shared by the two arcs that
  // meet at u = 1.2, 0.5 each; the second lies at the end of the range and goes whole to the last
  // arc, giving 0.5 + 1 = 1.5. In v both pinpoints are on end knots, so nothing is split.
  EXPECT_EQ(errU, (std::vector<double>{0.0, 0.5, 1.5}));
  EXPECT_EQ(errV, (std::vector<double>{1.0, 0.0, 0.0, 1.0}));
}

// Adding an array after a run keeps the weights, gives the new pinpoints weight 0, and
// rebuilds the basis tables for the higher orders.
TEST(PinpointLoading, AddRunAddRun) {
  qortest::Plate plate({"Exchanged", 2.0, 0.5, 1});
  QORAllPinpointConstraints container(7);
  std::vector<double> tolerances;
  auto first = QORHolder<QORIMathPlatePPCArray>::Adopt(
      qortest::MakeArray({{0.3, 0.2, 0, 0, 0.01}}, 1, tolerances));
  container.AddPPCArray(first.get(), tolerances.data(), 0);
  container.InitWeights(1.0, &plate.cv, false);
  const int n = plate.N();
  std::vector<double> rhs(3 * static_cast<size_t>(n), 0.0);
  QORFESparsePPMatrix pp(plate.U.get(), plate.V.get(), n, 3);
  EXPECT_EQ(container.FillMatrix(&pp, rhs.data(), plate.U.get(), plate.V.get(), &plate.cv, 0), 0);
  auto second = QORHolder<QORIMathPlatePPCArray>::Adopt(qortest::MakeArray(
      {{0.5, 0.1, 2, 1, 0.1}, {0.5, 0.1, 0, 3, 0.1}, {1.0, 0.4, 1, 2, 0.1}}, 2, tolerances));
  EXPECT_EQ(container.AddPPCArray(second.get(), tolerances.data(), 0), 0);
  double* w = nullptr;
  container.GetWeightArray(w, false);
  // 1e4 is 1/0.01² from the first InitWeights, which is not called again after the second array is
  // added.
  EXPECT_DOUBLE_EQ(w[0], 1e4);
  EXPECT_EQ(w[1], 0.0);
  EXPECT_EQ(w[3], 0.0);
  delete[] w;
  EXPECT_EQ(container.FillMatrix(&pp, rhs.data(), plate.U.get(), plate.V.get(), &plate.cv, 0), 0);
  // The result adds the highest u order, 2, and the highest v order, 3, even though they come from
  // different pinpoints and each new pinpoint totals only 3.
  EXPECT_EQ(container.GetMaxTotalOrder(&plate.cv), 5);
}

TEST(PinpointLoading, RefusalsLeaveTheContainerUsable) {
  qortest::Plate plate({"Plain", 1.0, 1.0, 0});
  qortest::TraceCapture trace;
  QORAllPinpointConstraints container(3);
  EXPECT_EQ(container.GetUpdateStatus(), 0);
  // Without any array there is no band width to give, and -1 says so. Callers that size a matrix
  // from it must load the container first.
  EXPECT_EQ(container.GetBandWidth(plate.U.get(), plate.V.get()), -1);
  std::vector<double> rhs(3 * static_cast<size_t>(plate.N()), 0.0);
  QORFEBandSymMatrix band(plate.N(), plate.nu * 3);
  EXPECT_EQ(container.FillMatrix(&band, rhs.data(), plate.U.get(), plate.V.get(), &plate.cv, 0), 1);
  EXPECT_NE(trace.Text().find(" Attention contraintes nnon chargees "), std::string::npos);
  auto empty = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(0));
  const double tolerance = 0.01;
  EXPECT_EQ(container.AddPPCArray(empty.get(), &tolerance, 0), 1);
  EXPECT_NE(trace.Text().find(" ==> tableau de pcc  de taille <1 "), std::string::npos);
  // A null array has its own code, 666, apart from the 1 returned for an empty one. Neither is
  // counted in _NbArrays.
  EXPECT_EQ(container.AddPPCArray(nullptr, &tolerance, 0), 666);
  EXPECT_NE(trace.Text().find("QORFEAllConstraints: Pb Ptr NULL ! Code = 666"), std::string::npos);
  EXPECT_EQ(container._NbArrays, 0);
  double ls = 0.0;
  EXPECT_EQ(container.ComputeLeastSquares(ls, &plate.cv, nullptr, nullptr, nullptr, false), 1);
  // Stamps: structure alone, then values.
  auto array = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(1));
  array->SetPinpointConstraint(0, {{0.4, 0.2}, {1.0, 0.0, 0.0}, 2, 0});
  auto other = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(1));
  other->SetPinpointConstraint(0, {{0.4, 0.2}, {1.0, 0.0, 0.0}, 0, 2});
  EXPECT_EQ(container.AddPPCArray(array.get(), &tolerance, 0), 0);
  // Level 3 keeps this array inactive, yet its v order of 2 still counts in the total order of 4
  // checked below.
  EXPECT_EQ(container.AddPPCArray(other.get(), &tolerance, 3), 0);
  EXPECT_EQ(container._NbActiveArrays, 1);
  EXPECT_EQ(container.GetMaxTotalOrder(&plate.cv), 4);
  EXPECT_EQ(container.GetBandWidth(plate.U.get(), plate.V.get()), plate.nu * 3);
  EXPECT_EQ(container.GetUpdateStatus(), 0);
  // A new target changes values only, which gives status 2. Moving a pinpoint or changing its
  // orders, as done next, gives 1, and this prevails over the pending change of values.
  array->SetTarget(0, {2, 0, 0});
  EXPECT_EQ(container.GetUpdateStatus(), 2);
  other->SetPinpointConstraint(0, {{0.5, 0.2}, {1.0, 0.0, 0.0}, 0, 0});
  EXPECT_EQ(container.GetUpdateStatus(), 1);
  EXPECT_FALSE(container.IsAKindOf("QORAllPinpointConstraintsUV"));
  EXPECT_TRUE(container.IsAKindOf("QORAllPinpointConstraints"));
  // The band fields are set by FillMatrix, not by loading: -3 stands until the first successful
  // fill.
  EXPECT_EQ(container._BandOfMatrix, -3);
  container.InitWeights(1.0, &plate.cv, false);
  EXPECT_EQ(container.FillMatrix(&band, rhs.data(), plate.U.get(), plate.V.get(), &plate.cv, 0), 0);
  EXPECT_EQ(container._BandOfMatrix, plate.nu * 3);
  EXPECT_EQ(container._BandIndexOffset, ((3 - plate.nu * 3) * plate.nu * 3) / 2 - 1);
}

TEST(ContainerBases, WeightRatioLawAndResiduals) {
  // Above 0.8 the law is q + 0.2, capped at 8.2; from 0.7 to 0.8 it stays at 1, and small ratios
  // stop at 0.1. A NaN must also end at 0.1 so that it can't spread into the weights.
  for (const auto& [q, g] : {std::pair{9.0, 8.2}, std::pair{1.5, 1.7}, std::pair{1.0, 1.2},
                             std::pair{0.8, 1.0}, std::pair{0.7, 1.0}, std::pair{0.3, 0.4},
                             std::pair{0.05, 0.1}, std::pair{std::nan(""), 0.1}})
    EXPECT_NEAR(QORFEAllConstraints1D::UpdateWeightRatio(q), g, 1e-15) << q;
  // A first derivative of factor 1/2: target 2 against a derivative 1.
  QORAllPinpointConstraints c(3);
  const QORChangementVariables cv(2.0, 1.0, 0);
  const ConstantFunction one(0.0, 1.0), zero(0.0, 0.0);
  // The target is scaled by 1/2 before the comparison: 2 becomes 1 and matches the derivative,
  // while 1 becomes 0.5 and leaves 0.5. With divide set, that residual is divided by the same
  // factor, 0.5/0.5 = 1.
  for (const auto& [target, divide, expected] :
       {std::tuple{2.0, 0, 0.0}, std::tuple{2.0, 1, 0.0}, std::tuple{1.0, 0, 0.5},
        std::tuple{1.0, 1, 1.0}}) {
    const QORMathPlatePinpointConstraint ppc({0.1, 0.1}, {target, 0, 0}, 1, 0);
    double r[3];
    c.EvalResidual(&cv, &one, &zero, &zero, &ppc, r, static_cast<short>(divide));
    EXPECT_DOUBLE_EQ(r[0], expected);
  }
  qortest::TraceCapture trace;
  const QORMathPlatePinpointConstraint bad({0.1, 0.1}, {0, 0, 0}, 2, 2);
  // The outputs start at 1, so the zero sum checked after the catch shows that they were reset
  // before the throw.
  double x = 1, y = 1, z = 1;
  try {
    c.EvalResidualXYZ(&cv, &one, &zero, &zero, &bad, &x, &y, &z, 1);
    FAIL();
  } catch (const QORMathInputError& e) {
    EXPECT_EQ(e.GetIdentifier(), 0x20007);
  }
  EXPECT_EQ(x + y + z, 0.0);
  EXPECT_NE(trace.Text().find("QORFEAllConstraints: Ordre d'evaluation Incorrecte !! => Throw !!"),
            std::string::npos);
}

}  // namespace

namespace {

// A tolerance of 0 stays a finite divisor everywhere the errors are measured.
TEST(PinpointErrors, AZeroToleranceGivesFiniteMeasures) {
  OnePin pin(0, 0, 0.0);
  const ConstantFunction off(1.5, 0.0), zero(0.0, 0.0);
  std::vector<double> errU(3, 0.0), errV(4, 0.0), maxU(3, 0.0), maxV(4, 0.0);
  qortest::RecordingCutting cut;
  double ratio = 0.0;
  // The same cutting serves both directions, so its total covers the u and the v weights together.
  const double sum = pin.container.EvalErrorPerArc(
      &pin.plate.cv, &off, &zero, &zero, &pin.plate.userU, &pin.plate.userV, errU.data(),
      errV.data(), maxU.data(), maxV.data(), &cut, &cut, ratio);
  EXPECT_TRUE(std::isfinite(sum));
  EXPECT_TRUE(std::isfinite(ratio));
  EXPECT_TRUE(std::isfinite(cut.Total()));
  double squares = 0.0, mean = 0.0, min = 0.0;
  int count = 0, above = 0;
  pin.container.ComputeToleranceStats(squares, mean, min, count, &pin.plate.cv, above, true);
  EXPECT_EQ(min, 1e-25);  // the floor, at code level 0 too
  EXPECT_EQ(mean, 0.0);   // the mean of the raw tolerances
  EXPECT_EQ(above, 1);
}

TEST(PinpointWeights, WeightArraysLevelsAndDump) {
  OnePin pin(3, 0, 0.01);
  // The array has to come from new[], because GetWeightArray releases it before handing back
  // another.
  double* w = new double[1]{7.0};
  EXPECT_EQ(pin.container.GetWeightArray(w, false), 0);  // frees the incoming array
  EXPECT_EQ(w[0], 1.0);
  w[0] = 3.0;
  // The flag selects the previous weights and leaves the current ones alone, so the dump below
  // shows 1 and then 3. As w is deleted right after, the 3 read back comes from storage of the
  // container.
  EXPECT_EQ(pin.container.SetWeightArray(w, true), 0);
  delete[] w;
  w = nullptr;
  pin.container.GetWeightArray(w, true);
  EXPECT_EQ(w[0], 3.0);
  delete[] w;
  QORRawCollint levels;
  pin.container.GetLevels(levels);
  // Level lists count from 1, as does the array number given to GetTolerances, while the
  // tolerances inside one array count from 0.
  ASSERT_EQ(levels.Size(), 1);
  levels[1] = 4;
  pin.container.SetLevels(levels);
  pin.container.GetLevels(levels);
  EXPECT_EQ(levels[1], 4);
  EXPECT_EQ(pin.container.GetTolerances(1)[0], 0.01);
  qortest::TraceCapture trace;
  pin.container._AccumulateInMatrix = 1;
  EXPECT_EQ(pin.container.DumpWeights(), 0);
  EXPECT_EQ(trace.Text(), " PPC W Current: \n1  \n PPC W Prec: \n3  \n");
}

}  // namespace
