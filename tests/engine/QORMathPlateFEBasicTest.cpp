#include <gtest/gtest.h>

#include <cstdio>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "PlateFE/src/engine/QORMathPlateFEBasic.h"
#include "PlateFE/src/engine/QORPlateProgressHolder.h"
#include "PlateFE/src/engine/QORRoundToGrid.h"
#include "PlateFE/src/numerics/QOREnergy.h"
#include "PlateFE/src/numerics/QORFEMatrix.h"
#include "PlateFE/src/numerics/QORPlateFECutting.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "QOREngineFitFunction.h"
#include "engines/QORMathApproxCutting.h"
#include "support/QORTestSupport.h"
#include "system/QORHYXProgressBar.h"
#include "system/QORStatus.h"

namespace {

constexpr double kU0 = 0.0, kU1 = 2.0, kV0 = 1.0, kV1 = 4.0;

// Pinpoints on a grid of the domain, targets of a vector function of (u, v).
template <class F>
std::vector<FitPinpoint> GridPoints(int iN, double iTol, F&& iTarget) {
  std::vector<FitPinpoint> points;
  for (int i = 0; i < iN; ++i) {
    for (int k = 0; k < iN; ++k) {
      FitPinpoint p;
      p.u = kU0 + (kU1 - kU0) * (i + 0.5) / iN;
      p.v = kV0 + (kV1 - kV0) * (k + 0.5) / iN;
      p.target = iTarget(p.u, p.v);
      p.tolerance = iTol;
      points.push_back(p);
    }
  }
  return points;
}

std::array<double, 3> Affine(double u, double v) {
  return {0.3 + 0.5 * u - 0.2 * v, -1.0 + 0.1 * u + 0.7 * v, 2.0 - 0.4 * u + 0.25 * v};
}

std::array<double, 3> Smooth(double u, double v) {
  return {0.2 * std::sin(u) * std::cos(0.5 * v), 0.1 * u * v, 0.3 * std::exp(-0.3 * (u + v))};
}

// Finer than a few knots can follow.
std::array<double, 3> Wavy(double u, double v) {
  return {0.2 * std::sin(6 * u) * std::cos(4 * v), 0.1 * u * v, 0.3 * std::exp(-0.3 * (u + v))};
}

double MaxResidualRatio(const QOREngineFitFunction& iF) {
  double worst = 0.0;
  for (const FitPinpoint& p : iF.Points()) {
    const auto d = iF.Evaluate(p.u, p.v);
    double e = 0.0;
    for (int c = 0; c < 3; ++c) e += (d[c] - p.target[c]) * (d[c] - p.target[c]);
    worst = std::max(worst, std::sqrt(e) / p.tolerance);
  }
  return worst;
}

QORHYXProgressBar* RefusingBar(int iRefuseAt, int& oReports) {
  return new QORHYXProgressBar([iRefuseAt, &oReports](double, const char*) {
    ++oReports;
    return iRefuseAt <= 0 || oReports < iRefuseAt;
  });
}

}  // namespace

// ---- Progress holder -----------------------------------------------------------------

TEST(PlateProgressHolder, ReportsEverySecondStepUpTo98ThenEveryStep) {
  std::vector<double> seen;
  QORHolder<QORHYXProgressBar> bar =
      QORHolder<QORHYXProgressBar>::Adopt(new QORHYXProgressBar([&seen](double f, const char*) {
        seen.push_back(f);
        return true;
      }));
  QORPlateProgressHolder holder(bar.get());
  for (int k = 1; k <= 200; ++k) EXPECT_TRUE(holder.StepProgress());
  ASSERT_EQ(seen.size(), 49u + 102u);
  for (int k = 0; k < 49; ++k) EXPECT_DOUBLE_EQ(seen[k], (2.0 * (k + 1)) / 100.0);
  for (size_t k = 49; k < seen.size(); ++k) EXPECT_DOUBLE_EQ(seen[k], 0.98);
  EXPECT_TRUE(holder.EndProgress());
  EXPECT_DOUBLE_EQ(seen.back(), 1.0);
  const size_t after = seen.size();
  EXPECT_TRUE(holder.StepProgress());
  EXPECT_EQ(seen.size(), after);  // after the end nothing is reported
}

TEST(PlateProgressHolder, SubBarOnceWithoutBarNeverInterrupts) {
  QORPlateProgressHolder none(nullptr);
  EXPECT_EQ(none.StartSubBar(), nullptr);
  EXPECT_TRUE(none.StepProgress());
  EXPECT_TRUE(none.EndProgress());
  EXPECT_TRUE(none.Finish());
  QORHolder<QORHYXProgressBar> bar = QORHolder<QORHYXProgressBar>::Adopt(new QORHYXProgressBar());
  QORPlateProgressHolder holder(bar.get());
  QORHolder<QORHYXProgressBar> sub = QORHolder<QORHYXProgressBar>::Adopt(holder.StartSubBar());
  EXPECT_NE(sub.get(), nullptr);
  EXPECT_EQ(holder.StartSubBar(), nullptr);
}

TEST(PlateProgressHolder, BarRefusingAt40PercentStopsTheFortiethStep) {
  int reports = 0;
  QORHolder<QORHYXProgressBar> bar = QORHolder<QORHYXProgressBar>::Adopt(RefusingBar(20, reports));
  QORPlateProgressHolder holder(bar.get());
  int step = 0;
  while (holder.StepProgress() && step < 100) ++step;
  EXPECT_EQ(step + 1, 40);
}

// ---- Small decisions -------------------------------------------------------------------

TEST(RoundToGrid, BoundsGridAndFloor) {
  struct Case {
    double value, low, high, steps, expected;
  };
  const Case cases[] = {
      {0.5, 0.0, 1.0, 0.0, 0.5},     // no grid
      {-1.0, 0.0, 1.0, 100.0, 0.0},  // at or below the low bound
      {2.0, 0.0, 1.0, 100.0, 1.0},   // at or above the high bound
      {0.123456, 0.0, 1.0, 100.0, static_cast<double>(static_cast<float>(0.12))},
      {0.001, 0.0, 1.0, 100.0, 0.01},  // the floor 1 / N
      {150.0, 0.0, 200.0, 100000.0, static_cast<double>(static_cast<float>(0.75)) * 200.0},
      {0.26, 0.0, 1.0, 4.0, 0.25},
      {0.1, 0.0, 1.0, 4.0, 0.25},                  // the floor, though the nearest grid point is 0
      {0.34, 0.0, 1.0, 3.0, 0.3333333432674408},   // the third in single precision
      {0.34, 0.0, 10.0, 3.0, 0.3333333333333333},  // the floor applies to the value itself
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundToGrid(c.value, c.low, c.high, c.steps), c.expected) << c.value;
  }
}

TEST(SolveEngine, RefusedSettingsKeepTheirValues) {
  QOREngineFitFunction f(3, 2, 2, kU0, kU1, kV0, kV1, GridPoints(3, 0.01, Affine));
  QORMathPlateFEBasic& e = f.Engine();
  struct Case {
    int order;
    int expected;
  };
  for (const Case c :
       {Case{-1, kFailure}, Case{10, kFailure}, Case{9, kSuccess}, Case{0, kSuccess}}) {
    qortest::TraceCapture trace;
    EXPECT_EQ(e.SetEnergyCoefficient(c.order, 1.0), c.expected) << c.order;
    EXPECT_EQ(trace.Text() == "Wrong energy order !!\n", c.expected == kFailure) << trace.Text();
  }
  EXPECT_DOUBLE_EQ(e.GetEnergy()->GetOrderWeight(2), 1.0);
  {
    qortest::TraceCapture trace;
    EXPECT_EQ(e.SetScale(1e-7), kFailure);
    EXPECT_NE(trace.Text().find(" Invalid scale "), std::string::npos);
  }
  EXPECT_EQ(e.SetScale(1e-6), kSuccess);
  const bool fixed[2] = {true, true};
  const double values[6] = {};
  EXPECT_EQ(e.SetFixedExtremities(2, true, fixed, values), kFailure);
}

TEST(SolveEngine, KeepSearchingDecidesStalls) {
  QOREngineFitFunction f(3, 2, 2, kU0, kU1, kV0, kV1, GridPoints(3, 0.01, Affine));
  QORMathPlateFEBasic& e = f.Engine();
  EXPECT_TRUE(e.KeepSearching(0.95, 20, 1.0, -1, 0));
  EXPECT_FALSE(e.KeepSearching(0.999, 20, 1.0, -1, 0));
  EXPECT_FALSE(e.KeepSearching(0.9, 0.05, 0.9, 1, -1));
  EXPECT_TRUE(e.KeepSearching(0.9, 0.5, 0.9, 1, -1));
}

TEST(SolveEngine, InsertionAcceptance) {
  QOREngineFitFunction f(3, 2, 2, kU0, kU1, kV0, kV1, GridPoints(3, 0.01, Affine));
  QORMathPlateFEBasic& e = f.Engine();
  const double rho = 2.0;
  auto ec = [](double q, double en) { return std::sqrt(q * q + en * en); };
  // EC just above tC·EC with a stagnating energy, but the least squares fell below tQ.
  EXPECT_TRUE(e.IsInsertionAccepted(10.0, ec(3.0, 9.2), 6.0, 3.0, 8.0, 9.2, &rho));
  EXPECT_FALSE(e.IsInsertionAccepted(10.0, ec(3.8, 9.1), 6.0, 3.8, 8.0, 9.1, &rho));
  EXPECT_FALSE(e.IsInsertionAccepted(10.0, 10.01, 6.0, 1.0, 8.0, 1.0, &rho));
  e.SetCodeLevel(8);
  EXPECT_FALSE(e.IsInsertionAccepted(10.0, 10.01, 6.0, 1.0, 8.0, 1.0, &rho));
}

TEST(SolveEngine, CompareListAndCutDirections) {
  const double knots[] = {0.0, 0.5, 1.0};
  const double e[] = {1.0, 2.0}, l[] = {3.0, 4.0};
  std::vector<int> removed;
  std::vector<double> listE, listL;
  EXPECT_EQ(QORMathPlateFEBasic::CompareList(3, 3, knots, knots, e, e, l, l, nullptr, nullptr,
                                             removed, 3.0, 7.0, listE, listL, 3),
            0);
  EXPECT_TRUE(removed.empty());
  EXPECT_EQ(listE, (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(listL, (std::vector<double>{3.0, 4.0}));
  // A knot inserted where nothing changes is useless.
  const double newKnots[] = {0.0, 0.25, 0.5, 1.0};
  const double ne[] = {0.5, 0.5, 2.0}, nl[] = {1.5, 1.5, 4.0};
  EXPECT_EQ(QORMathPlateFEBasic::CompareList(3, 4, knots, newKnots, e, ne, l, nl, nullptr, nullptr,
                                             removed, 3.0, 7.0, listE, listL, 3),
            1);
  EXPECT_EQ(removed, (std::vector<int>{1}));

  QOREngineFitFunction f(3, 2, 2, kU0, kU1, kV0, kV1, GridPoints(3, 0.01, Affine));
  bool cutU = true, cutV = false;
  f.Engine().ChooseCutDirections(0.0, 5.0, 1.0, 5.0, 0, 0, cutU, cutV);
  EXPECT_FALSE(cutU);
  EXPECT_TRUE(cutV);
}

// ---- Runs --------------------------------------------------------------------------------

TEST(SolveEngineRun, AffineTargetsGiveTheAffineMapWithNoEnergy) {
  QOREngineFitFunction f(3, 3, 4, kU0, kU1, kV0, kV1, GridPoints(4, 0.001, Affine));
  f.Engine().DeleteLocalRelax();
  EXPECT_EQ(f.Engine().Run(), kSuccess);
  EXPECT_LT(f.Engine().GetLastEnergy(), 1e-6);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> du(kU0, kU1), dv(kV0, kV1);
  for (int k = 0; k < 50; ++k) {
    const double u = du(rng), v = dv(rng);
    const auto got = f.Evaluate(u, v), want = Affine(u, v);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 1e-6) << u << " " << v;
  }
  EXPECT_EQ(f.ResultCalls(), 1);
}

TEST(SolveEngineRun, PhaseOneSolutionIsTheDenseSolveAtItsWeight) {
  QOREngineFitFunction f(3, 3, 3, kU0, kU1, kV0, kV1, GridPoints(5, 0.01, Smooth));
  QORMathPlateFEBasic& e = f.Engine();
  e.SetIterationsOfSteps(5, 0, 0, 0);
  const int r = e.Run();
  EXPECT_TRUE(r == kSuccess || r == kToleranceMissed) << r;
  const std::vector<double> dense = f.DenseSolve(f.Weights(), e);
  ASSERT_EQ(dense.size(), f.Poles().size());
  double scale = 0.0;
  for (double x : dense) scale = std::max(scale, std::fabs(x));
  for (size_t q = 0; q < dense.size(); ++q) EXPECT_NEAR(f.Poles()[q], dense[q], 1e-8 * (1 + scale));
}

TEST(SolveEngineRun, WeightSearchMovesTowardsBalance) {
  QOREngineFitFunction f(3, 3, 3, kU0, kU1, kV0, kV1, GridPoints(5, 0.01, Smooth));
  QORMathPlateFEBasic& e = f.Engine();
  e.ReInitFunction();
  ASSERT_EQ(e.InitMember(1), kSuccess);
  QORFEMatrix* m[3] = {nullptr, nullptr, nullptr};
  double* b[3] = {nullptr, nullptr, nullptr};
  double eq = 0, ee = 0, w = 0, ratio = 0;
  const int r = e.SearchWeight(10, eq, ee, w, ratio, m[0], b[0], m[1], b[1], m[2], b[2], 0, false);
  EXPECT_EQ(r, kSuccess);
  // Independently: the first trial at W0 = tol², the last at w.
  const double w0 = 0.01 * 0.01;
  auto at = [&](double iW, double& oEQ, double& oEE) {
    std::vector<double> weights(f.Points().size(), iW / (0.01 * 0.01));
    const std::vector<double> x = f.DenseSolve(weights, e);
    oEQ = f.LeastSquares(x);
    oEE = e.GetEnergy()->ComputeEnergyNorm(x.data());
  };
  double eq0 = 0, ee0 = 0, eqW = 0, eeW = 0;
  at(w0, eq0, ee0);
  at(w, eqW, eeW);
  const double first = eq0;  // target 1 and reference energy ee0: R0 = EQ0
  const double last = eqW * ee0 / eeW;
  EXPECT_NEAR(ratio, last, 1e-6 * last);
  EXPECT_LT(std::max(last, 1 / last), std::max(first, 1 / first));
  EXPECT_NEAR(eq, std::sqrt(w) * eqW, 1e-6 * eq);
  EXPECT_NEAR(ee, eeW, 1e-6 * ee);
  for (int k = 0; k < 3; ++k) {
    delete m[k];
    delete[] b[k];
  }
}

TEST(SolveEngineRun, SmoothTargetsMetWhenSuccessIsReported) {
  QOREngineFitFunction f(3, 4, 4, kU0, kU1, kV0, kV1, GridPoints(6, 0.01, Smooth));
  f.Engine().DeleteLocalRelax();
  const int r = f.Engine().Run();
  ASSERT_TRUE(r == kSuccess || r == kToleranceMissed) << r;
  if (r == kSuccess) {
    EXPECT_LE(MaxResidualRatio(f), 1.0);
  }
  for (double x : f.Poles()) EXPECT_TRUE(std::isfinite(x));
}

TEST(SolveEngineRun, ContradictoryTargetsMissWithAFiniteResult) {
  std::vector<FitPinpoint> points = GridPoints(4, 0.01, Affine);
  FitPinpoint twin = points[5];
  twin.target[2] += 1.0;  // two different targets at one parameter
  points.push_back(twin);
  QOREngineFitFunction f(3, 3, 3, kU0, kU1, kV0, kV1, points);
  f.Engine().DeleteLocalRelax();
  EXPECT_EQ(f.Engine().Run(), kToleranceMissed);
  for (double x : f.Poles()) EXPECT_TRUE(std::isfinite(x));
  EXPECT_EQ(f.ResultCalls(), 1);
}

TEST(SolveEngineRun, TwoRunsGiveTheSameBits) {
  QOREngineFitFunction f(3, 4, 4, kU0, kU1, kV0, kV1, GridPoints(6, 0.01, Smooth));
  f.Engine().DeleteLocalRelax();
  const int r1 = f.Engine().Run();
  const std::vector<double> first = f.Poles();
  const double e1 = f.Engine().GetLastEnergy();
  const int r2 = f.Engine().Run();
  EXPECT_EQ(r1, r2);
  ASSERT_EQ(first.size(), f.Poles().size());
  for (size_t q = 0; q < first.size(); ++q) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(first[q]), std::bit_cast<std::uint64_t>(f.Poles()[q]));
  }
  const double e2 = f.Engine().GetLastEnergy();
  EXPECT_EQ(std::bit_cast<std::uint64_t>(e1), std::bit_cast<std::uint64_t>(e2));
}

// A refinement that fails in the first pass ends the run at once with 1: no result is built
// from the failed state, the progress stops short of its end, and a bar that would refuse
// that end cannot turn the failure into an interruption. On two targets at one parameter
// the target test runs the first phase again and the passes go on: a failure there leaves
// 1 to the next pass, which ends the run at once; a refinement that fails in a later pass
// falls back on the best solution saved and builds its result, unless that solution cannot
// be taken back, which ends the run at once too.
TEST(SolveEngineRun, AFailedRefinementWithNothingToFallBackOnEndsTheRunAtOnce) {
  std::vector<FitPinpoint> twins = GridPoints(4, 0.01, Affine);
  FitPinpoint twin = twins[5];
  twin.target[2] += 1.0;
  twins.push_back(twin);
  const struct {
    bool twins, failFirst;
    int failFromCall;  // of the count of patches
    bool failBest;
    int code;
  } cases[] = {{false, false, 0, false, kInterrupted},
               {false, true, 0, false, kFailure},
               {true, false, 5, false, kFailure},
               {true, false, 4, false, kInterrupted},
               {true, false, 4, true, kFailure}};
  for (const auto& c : cases) {
    const int arcs = c.twins ? 3 : 2;
    QOREngineFitFunction f(3, arcs, arcs, kU0, kU1, kV0, kV1,
                           c.twins ? twins : GridPoints(6, 0.01, Smooth));
    f.Engine().DeleteLocalRelax();
    f.FailRefinementAfterFirstPhase(c.failFirst);
    f.FailRefinementFromCall(c.failFromCall);
    f.FailBestSelection(c.failBest);
    double last = 0.0;
    QORHolder<QORHYXProgressBar> bar =
        QORHolder<QORHYXProgressBar>::Adopt(new QORHYXProgressBar([&last](double v, const char*) {
          last = v;
          return v < 1.0;  // refuses only the end
        }));
    f.Engine().SetProgressBar(bar.get());
    qortest::TraceCapture trace;
    const int r = f.Engine().Run();
    const bool ended = c.code != kFailure;
    EXPECT_EQ(r, c.code) << c.twins << c.failFromCall << c.failBest;
    EXPECT_EQ(f.ResultCalls(), ended ? 1 : 0) << c.twins << c.failFromCall << c.failBest;
    EXPECT_EQ(last == 1.0, ended) << c.twins << c.failFromCall << c.failBest;
  }
}

TEST(SolveEngineRun, InterruptionAtAnyReportGivesInterrupted) {
  // A full run first, to count the reports of its progress.
  int total = 0;
  {
    QOREngineFitFunction f(3, 4, 4, kU0, kU1, kV0, kV1, GridPoints(6, 0.01, Smooth));
    f.Engine().DeleteLocalRelax();
    QORHolder<QORHYXProgressBar> bar = QORHolder<QORHYXProgressBar>::Adopt(RefusingBar(0, total));
    f.Engine().SetProgressBar(bar.get());
    EXPECT_NE(f.Engine().Run(), kInterrupted);
  }
  ASSERT_GT(total, 1);
  for (int k = 1; k <= total; ++k) {
    int reports = 0;
    QOREngineFitFunction f(3, 4, 4, kU0, kU1, kV0, kV1, GridPoints(6, 0.01, Smooth));
    f.Engine().DeleteLocalRelax();
    QORHolder<QORHYXProgressBar> bar = QORHolder<QORHYXProgressBar>::Adopt(RefusingBar(k, reports));
    f.Engine().SetProgressBar(bar.get());
    qortest::TraceCapture trace;
    EXPECT_EQ(f.Engine().Run(), kInterrupted) << "refused at report " << k << " of " << total;
    // Every level on the way up names its place.
    EXPECT_NE(trace.Text().find("*** WARNING : Interrupt in PlateFE/src/QORMathPlateFEBasic"),
              std::string::npos)
        << trace.Text();
  }
}

TEST(SolveEngineRun, UpdateWithDoubledTargetsDoublesTheDeformation) {
  QOREngineFitFunction f(3, 3, 3, kU0, kU1, kV0, kV1, GridPoints(5, 0.01, Smooth));
  QORMathPlateFEBasic& e = f.Engine();
  e.DeleteLocalRelax();
  ASSERT_NE(e.Run(), kInterrupted);
  e.SetIterationsOfSteps(5, 4, 0, 0);
  ASSERT_EQ(e.RunUpdate(false), kSuccess);
  const std::vector<double> once = f.Poles();
  f.ScaleTargets(2.0);
  ASSERT_EQ(e.RunUpdate(false), kSuccess);
  double scale = 0.0;
  for (double x : once) scale = std::max(scale, std::fabs(x));
  ASSERT_GT(scale, 0.0);
  for (size_t q = 0; q < once.size(); ++q) EXPECT_NEAR(f.Poles()[q], 2.0 * once[q], 1e-9 * scale);
}

TEST(SolveEngineRun, FixedBordersKeepTheirPoles) {
  QOREngineFitFunction f(3, 3, 3, kU0, kU1, kV0, kV1, GridPoints(5, 0.01, Affine));
  QORMathPlateFEBasic& e = f.Engine();
  const int fixed[4] = {1, 0, 2, 0};  // U-start one row, V-start two rows
  e.SetFixedBoundaries(fixed);
  ASSERT_NE(e.Run(), kInterrupted);
  const int nu = f.KnotsU().GetNumberOfVertices(), nv = f.KnotsV().GetNumberOfVertices();
  const int n = nu * nv;
  double moved = 0.0;
  for (int k = 0; k < nv; ++k) {
    for (int i = 0; i < nu; ++i) {
      const bool isFixed = i < 1 || k < 2;
      for (int c = 0; c < 3; ++c) {
        const double x = f.Poles()[c * n + k * nu + i];
        if (isFixed) {
          EXPECT_EQ(x, 0.0) << i << " " << k;
        } else {
          moved = std::max(moved, std::fabs(x));
        }
      }
    }
  }
  EXPECT_GT(moved, 0.1);  // the free poles carry the deformation
}

TEST(SolveEngine, BasisCacheServesOnlySameKnotsOfHighEnoughOrder) {
  QOREngineFitFunction f(3, 2, 2, kU0, kU1, kV0, kV1, GridPoints(3, 0.01, Affine));
  QORMathPlateFEBasic& e = f.Engine();
  const QORKnotVector a(3, 0, 2, 0.0, 1.0), b(3, 0, 3, 0.0, 1.0);
  const double knots[] = {0.0, 0.5, 1.0};
  const int simple[] = {4, 1, 4}, double2[] = {4, 2, 4};
  const QORKnotVector c(3, 0, 3, knots, simple), d(3, 0, 3, knots, double2);
  EXPECT_TRUE(QORMathPlateFEBasic::SameKnotVector(&a, &c));
  EXPECT_FALSE(QORMathPlateFEBasic::SameKnotVector(&c, &d));  // other multiplicities
  QORSingleVarBB* low = e.GetBasis(&a, 1);
  EXPECT_EQ(e.GetBasis(&c, 1), low);
  QORSingleVarBB* high = e.GetBasis(&a, 2);  // a basis is never asked above its order
  EXPECT_NE(high, low);
  EXPECT_GE(high->GetDerivativeOrder(), 2);
  EXPECT_EQ(e.GetBasis(&a, 0), low);  // the oldest that serves, now the newest
  // Three more knot vectors fill the cache of four and drop the least recently used (high).
  const QORKnotVector k3(3, 0, 4, 0.0, 1.0), k4(3, 0, 5, 0.0, 1.0);
  e.GetBasis(&b, 1);
  e.GetBasis(&k3, 1);
  e.GetBasis(&k4, 1);
  EXPECT_EQ(e.GetBasis(&a, 1), low);
  QORSingleVarBB* rebuilt = e.GetBasis(&a, 2);
  EXPECT_NE(rebuilt, low);
  EXPECT_GE(rebuilt->GetDerivativeOrder(), 2);
  EXPECT_EQ(e.GetBasis(&k4, 1)->GetKnotVector()->GetNumberOfKnots(), 6);
}

TEST(SolveEngine, SmallStepsOnTheirOwn) {
  QOREngineFitFunction f(3, 3, 3, kU0, kU1, kV0, kV1, GridPoints(4, 0.01, Smooth));
  QORMathPlateFEBasic& e = f.Engine();
  e.ReInitFunction();
  ASSERT_EQ(e.InitMember(1), kSuccess);
  EXPECT_EQ(e.CombineSystems(1.0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), kFailure);
  for (int q = 0; q < 3 * f.NumberOfVertices(); ++q) EXPECT_EQ(e.GetSecondMember()[q], 0.0);
  // A budget of 0 iterations: nothing solved, the kept state put back, the statuses' 2.
  e.SetIterationsOfSteps(5, 4, 0, 0);
  int order = 0;
  double ratio = 3.0, level = 0.0;
  EXPECT_EQ(e.RelaxationIterations(&order, &ratio, -1, &level, 0), 2);
  EXPECT_EQ(f.SolutionCalls(), 0);

  QOREngineFitFunction empty(3, 2, 2, kU0, kU1, kV0, kV1, {});
  EXPECT_EQ(empty.Engine().Perform2(), kFailure);  // no constraint loaded
}

// Under progressive loading, a kept iteration that came after a worse one marks the
// relaxation as worsened for good: a later stall on the surface stops it with -1, even when
// the kept iterations in between did not worsen. Ratios 3 (start), 2 (kept), 2.5 (worse),
// 1.5 (kept after a worse one), then a stall: -1; had the flag been cleared by the kept
// iteration before the stall, the budget would run out with the statuses' 0.
TEST(SolveEngine, RelaxationWorsenedOnceStopsAtTheNextStall) {
  struct Case {
    std::vector<QOREngineFitFunction::ScriptedUpdate> script;
    int expected;
  };
  const Case cases[] = {
      {{{2.0, 1}, {2.5, 1}, {1.5, 1}, {1.2, 1}, {1.1, -1}}, -1},  // worsened before the stall
      {{{2.0, 1}, {1.8, 1}, {1.5, 1}, {1.2, 1}, {1.1, -1}}, 0},   // never worsened
  };
  for (const Case& c : cases) {
    QOREngineFitFunction f(3, 3, 3, kU0, kU1, kV0, kV1, GridPoints(4, 0.01, Smooth));
    QORMathPlateFEBasic& e = f.Engine();
    e.ReInitFunction();
    ASSERT_EQ(e.InitMember(1), kSuccess);
    f.InitWeights(1.0, true);  // a deformation with energy: no stop on a vanished energy
    ASSERT_EQ(e.RebuildAndSolve(), kSuccess);
    e.SetProgressiveLoad(2);
    f.ScriptUpdates(c.script);
    int order = 0;
    double ratio = 3.0, level = 0.0;
    EXPECT_EQ(e.RelaxationIterations(&order, &ratio, 1, &level, 5), c.expected);
    EXPECT_EQ(f.SolutionCalls(), 6);  // the solve of the start and one per iteration
  }
}

// Without ratio statistics (a plain pinpoint container) the out fraction and its allowance
// are both 0, so the energy-weight search at the end of the refinement keeps every trial
// that lowers the energy: 10, 100, ... up to its five trials. The weight it leaves smooths
// the deformation far from the targets, which the run then reports as a missed tolerance.
TEST(SolveEngineWeightOnEnergy, WithoutStatisticsEveryEnergyWeightThatLowersTheEnergyIsKept) {
  for (int level : {3, 8, 11, 15}) {
    QOREngineFitFunction f(3, 4, 4, kU0, kU1, kV0, kV1, GridPoints(6, 0.02, Smooth), 0);
    QORMathPlateFEBasic& e = f.Engine();
    e.SetCodeLevel(level);
    e.SetWeightOnEnergy(1);
    e.DeleteLocalRelax();
    const int r = e.Run();
    EXPECT_EQ(QORMathPlateFEBasic::GetEnergyWeight(), 1e5) << level;
    EXPECT_EQ(r, kToleranceMissed) << level;
    EXPECT_GT(MaxResidualRatio(f), 1.0) << level;
    // A second run starts again from the unit energy weight and ends the same way.
    const std::vector<double> poles = f.Poles();
    ASSERT_EQ(e.Run(), r);
    EXPECT_EQ(f.Poles(), poles) << level;
  }
}

// After each weighted pass the solution is measured; a measure that reports a failure ends
// the passes, where a sound one lets the next pass insert again (without statistics every
// constraint counts as out of tolerance): the refinement loop's percent passes and the
// passes with weight steps. One pass inserts once in each direction.
TEST(SolveEngineWeightOnEnergy, AFailedMeasureEndsTheWeightedPasses) {
  struct Case {
    int level;
    bool percent;
  };
  for (const Case c : {Case{12, true}, Case{13, false}, Case{15, false}}) {
    for (const bool fail : {false, true}) {
      QOREngineFitFunction f(3, 1, 1, kU0, kU1, kV0, kV1, GridPoints(12, 1e-4, Wavy));
      QORMathPlateFEBasic& e = f.Engine();
      e.SetCodeLevel(c.level);
      e.SetWeightOnEnergy(1);
      if (c.percent) e.SetPercentMode();
      f.AllowInsertion(true);
      e.ReInitFunction();
      ASSERT_EQ(e.InitMember(1), kSuccess);
      double eq = 0.0, ee = 0.0, w = 1.0, ratio = 0.0;
      ASSERT_EQ(e.Phase1(eq, ee, w, ratio, 0), kSuccess);
      const int before = f.Insertions();
      f.FailMeasures(fail);
      e.RefineLoop(eq, ee, w, ratio, 2, 2.0, true, 10);
      const int inserted = f.Insertions() - before;
      if (fail) {
        EXPECT_EQ(inserted, 2) << c.level;
      } else {
        EXPECT_GT(inserted, 2) << c.level;
      }
    }
  }
}

TEST(SolveEngineRun, PerArcEnergiesSumToTheEnergyInBothDirections) {
  QOREngineFitFunction f(3, 3, 4, kU0, kU1, kV0, kV1, GridPoints(6, 0.01, Smooth));
  QORMathPlateFEBasic& e = f.Engine();
  e.SetCodeLevel(3);  // the energy too, so that its norm is halved
  e.DeleteLocalRelax();
  ASSERT_NE(e.Run(), kInterrupted);
  const double ee = e.GetEnergyValue(nullptr);
  ASSERT_GT(ee, 0.0);
  for (int dir : {1, 2}) {
    double* errors = nullptr;
    double* energies = nullptr;
    double* ratios = nullptr;
    double worst = 0.0;
    ASSERT_EQ(e.VerifMesure(ee, 1.0, dir, &errors, &energies, &ratios, nullptr, &worst), kSuccess);
    int n = 0;
    f.GetDeltaKnots(dir, n);
    double sum = 0.0;
    for (int k = 0; k < n - 1; ++k) sum += energies[k];
    EXPECT_NEAR(sum, 2.0 * ee * ee, 1e-9 * ee * ee) << dir;
    delete[] errors;
    delete[] energies;
    delete[] ratios;
  }
}

struct LevelCase {
  int level;
  bool weightOnEnergy;
  bool percent;
  int storage = 2;
};

class SolveEngineLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(SolveEngineLevels, FitsASmoothFunctionAndReportsHonestly) {
  const LevelCase c = GetParam();
  QOREngineFitFunction f(3, 4, 4, kU0, kU1, kV0, kV1, GridPoints(6, 0.02, Smooth), c.storage);
  QORMathPlateFEBasic& e = f.Engine();
  e.SetCodeLevel(c.level);
  e.SetWeightOnEnergy(c.weightOnEnergy);
  if (c.percent) e.SetPercentMode();
  e.DeleteLocalRelax();
  // The code tells the truth about the result, measured on it: 0 within the tolerances,
  // kToleranceMissed outside them (the weighted energy of a sparse system smooths more).
  const int r = e.Run();
  ASSERT_TRUE(r == kSuccess || r == kToleranceMissed) << r;
  for (double x : f.Poles()) ASSERT_TRUE(std::isfinite(x));
  if (r == kSuccess) {
    EXPECT_LE(MaxResidualRatio(f), 1.0);
  } else {
    EXPECT_GT(MaxResidualRatio(f), 1.0);
  }
  if (c.storage == 2) {
    EXPECT_EQ(r, kSuccess);  // this fit is within reach
  }
  // Fitting pays: the residuals are well below those of no deformation at all.
  double before = 0.0;
  for (const FitPinpoint& p : f.Points()) {
    before = std::max(before, std::hypot(p.target[0], p.target[1], p.target[2]) / p.tolerance);
  }
  EXPECT_LT(MaxResidualRatio(f), 0.5 * before);
  EXPECT_EQ(f.ResultCalls(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SolveEngineLevels,
    ::testing::Values(LevelCase{0, false, false}, LevelCase{2, false, false},
                      LevelCase{3, false, false}, LevelCase{5, false, false},
                      LevelCase{8, false, false}, LevelCase{3, true, false},
                      LevelCase{8, true, false}, LevelCase{11, true, false},
                      LevelCase{13, true, false}, LevelCase{16, true, false},
                      LevelCase{3, false, true}, LevelCase{12, true, true},
                      LevelCase{3, false, false, 0}, LevelCase{8, true, false, 0},
                      LevelCase{13, true, false, 0}, LevelCase{16, true, false, 1},
                      LevelCase{3, false, false, 3}, LevelCase{13, true, false, 3}));

class SolveEngineStorages : public ::testing::TestWithParam<int> {};

TEST_P(SolveEngineStorages, EveryStorageSolvesTheSameSystem) {
  const int storage = GetParam();
  QOREngineFitFunction band(3, 3, 4, kU0, kU1, kV0, kV1, GridPoints(5, 0.01, Smooth), 2);
  QOREngineFitFunction other(3, 3, 4, kU0, kU1, kV0, kV1, GridPoints(5, 0.01, Smooth), storage);
  for (QOREngineFitFunction* f : {&band, &other}) {
    f->Engine().SetIterationsOfSteps(5, 0, 0, 0);
    ASSERT_NE(f->Engine().Run(), kInterrupted);
  }
  // Phase 1 alone: the solution is the dense solve at the weights it left.
  const std::vector<double> dense = other.DenseSolve(other.Weights(), other.Engine());
  double scale = 0.0;
  for (double x : dense) scale = std::max(scale, std::fabs(x));
  for (size_t q = 0; q < dense.size(); ++q) {
    EXPECT_NEAR(other.Poles()[q], dense[q], 1e-8 * (1 + scale));
    EXPECT_NEAR(other.Poles()[q], band.Poles()[q], 1e-8 * (1 + scale));
  }
}

INSTANTIATE_TEST_SUITE_P(Storages, SolveEngineStorages, ::testing::Values(0, 1, 3));

TEST(SolveEngine, CuttingsOfAPassFollowTheInitialAndCallerKnots) {
  struct Case {
    int arcs;
    bool preferred;
    bool wantPref, wantKnots;
  };
  const Case cases[] = {{1, false, false, false},
                        {3, false, true, false},
                        {1, true, false, true},
                        {3, true, true, true}};
  for (const Case& c : cases) {
    QOREngineFitFunction f(3, c.arcs, c.arcs, kU0, kU1, kV0, kV1, GridPoints(3, 0.01, Smooth));
    QORMathPlateFEBasic& e = f.Engine();
    const double values[] = {0.7, 1.3};
    if (c.preferred) {
      e.SetPreferredKnotsU(2, values, 1);
      e.SetPreferredKnotsV(2, values, 1);
    }
    e.ReInitFunction();
    ASSERT_EQ(e.InitMember(1), kSuccess);
    QORPlateFECutting* cut[2] = {nullptr, nullptr};
    QORMathApproxCutting* pref[2] = {nullptr, nullptr};
    QORMathApproxCutting* knots[2] = {nullptr, nullptr};
    double ratio = 0.0;
    EXPECT_EQ(e.ComputeCutting(&cut[0], &cut[1], &pref[0], &pref[1], &knots[0], &knots[1], &ratio),
              kSuccess);
    for (int d = 0; d < 2; ++d) {
      EXPECT_EQ(pref[d] != nullptr, c.wantPref) << c.arcs << " " << d;
      EXPECT_EQ(knots[d] != nullptr, c.wantKnots) << c.arcs << " " << d;
      delete cut[d];
      delete pref[d];
      delete knots[d];
    }
  }
}

TEST(SolveEngine, ImposedCuttingWithoutImposedValuesRefusesToCut) {
  QOREngineFitFunction f(3, 1, 1, kU0, kU1, kV0, kV1, GridPoints(4, 0.01, Smooth));
  QORMathPlateFEBasic& e = f.Engine();
  e.SetImposedCutting(true);
  e.ReInitFunction();
  ASSERT_EQ(e.InitMember(1), kSuccess);
  ASSERT_EQ(e.RebuildAndSolve(), kSuccess);
  EXPECT_EQ(e.RefineLoop(1.0, 1.0, 1.0, 2.0, 2, 2.0, true, 10), kToleranceMissed);
}

namespace {
std::vector<FitPinpoint> CurvePoints(int iN, double iTol,
                                     std::array<double, 3> (*iTarget)(double)) {
  std::vector<FitPinpoint> points;
  for (int i = 0; i < iN; ++i) {
    FitPinpoint p;
    p.u = kU0 + (kU1 - kU0) * (i + 0.5) / iN;
    p.target = iTarget(p.u);
    p.tolerance = iTol;
    points.push_back(p);
  }
  return points;
}
std::array<double, 3> Line(double u) {
  return {0.5 + 0.3 * u, -0.2 * u, 1.0 - 0.1 * u};
}
std::array<double, 3> Wave(double u) {
  return {0.2 * std::sin(2 * u), 0.1 * u * u, 0.05 * u};
}
}  // namespace

TEST(SolveEngineCurve, FixedExtremitiesHoldTheirPointsAndALineStaysALine) {
  QOREngineFitFunction f(3, 4, kU0, kU1, CurvePoints(8, 0.001, Line));
  QORMathPlateFEBasic& e = f.Engine();
  const bool fixed[2] = {true, true};
  const auto a = Line(kU0), b = Line(kU1);
  const double values[6] = {a[0], a[1], a[2], b[0], b[1], b[2]};
  ASSERT_EQ(e.SetFixedExtremities(1, true, fixed, values), kSuccess);
  EXPECT_EQ(e.Run(), kSuccess);
  const int n = f.NumberOfVertices();
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(f.Poles()[c * n], values[c]);
    EXPECT_EQ(f.Poles()[c * n + n - 1], values[3 + c]);
  }
  for (int k = 0; k <= 20; ++k) {
    const double u = kU0 + (kU1 - kU0) * k / 20.0;
    const auto got = f.Evaluate(u, 0.0), want = Line(u);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 1e-6) << u;
  }
}

TEST(SolveEngineCurve, PerArcEnergiesSumToTheEnergyAndTheFitHolds) {
  QOREngineFitFunction f(3, 5, kU0, kU1, CurvePoints(12, 0.01, Wave));
  QORMathPlateFEBasic& e = f.Engine();
  e.SetCodeLevel(4);  // the curve's reference energy comes from a uniform solve
  e.DeleteLocalRelax();
  const int r = e.Run();
  ASSERT_TRUE(r == kSuccess || r == kToleranceMissed) << r;
  EXPECT_EQ(r == kSuccess, MaxResidualRatio(f) <= 1.0);
  const double ee = e.GetEnergyValue(nullptr);
  double* errors = nullptr;
  double* energies = nullptr;
  double* ratios = nullptr;
  double worst = 0.0;
  ASSERT_EQ(e.VerifMesure(ee, 1.0, 1, &errors, &energies, &ratios, nullptr, &worst), kSuccess);
  double sum = 0.0;
  for (int k = 0; k < 5; ++k) sum += energies[k];
  EXPECT_NEAR(sum, 2.0 * ee * ee, 1e-9 * ee * ee);
  delete[] errors;
  delete[] energies;
  delete[] ratios;
}

TEST(SolveEngineRun, RefinementWithoutPhaseTwoEndsAndMissedUpdatesBuildTheirResult) {
  std::vector<FitPinpoint> points = GridPoints(4, 0.01, Affine);
  FitPinpoint twin = points[5];
  twin.target[2] += 1.0;
  points.push_back(twin);
  QOREngineFitFunction f(3, 3, 3, kU0, kU1, kV0, kV1, points);
  QORMathPlateFEBasic& e = f.Engine();
  e.DeleteLocalRelax();
  e.SetIterationsOfSteps(5, 4, 0, 0);  // refinement passes, no phase 2
  const int r = e.Run();
  EXPECT_TRUE(r == kSuccess || r == kToleranceMissed) << r;
  EXPECT_EQ(f.ResultCalls(), 1);
  // An update that misses its tolerance still builds its result.
  e.SetIterationsOfSteps(5, 4, 9, 0);
  EXPECT_EQ(e.RunUpdate(false), kToleranceMissed);
  EXPECT_EQ(f.ResultCalls(), 2);
}

double Sq(double x) {
  return x * x;
}

// A smooth field with one tight corner: after the first solve only the pinpoints near
// (0.3, 1.4) stay violated, so the relaxation frees the poles around them.
std::array<double, 3> SmoothWithCorner(double u, double v) {
  std::array<double, 3> s = Smooth(u, v);
  s[2] += 0.05 * std::exp(-(Sq(u - 0.3) + Sq(v - 1.4)) / 0.02);
  return s;
}

// The poles a relaxation may free: those under a violated pinpoint, and, when the solve before
// was itself a relaxation, those whose equations it left unsatisfied: the poles coupled (basis
// supports overlapping, indices within the degree in both directions) to a pole it moved.
std::vector<bool> MayMove(const QOREngineFitFunction::Relaxation& iNow,
                          const QOREngineFitFunction::Relaxation* iBefore, int iDegree) {
  std::vector<bool> may = iNow.nearViolated;
  if (!iBefore || iBefore->after != iNow.before) return may;
  const int n = static_cast<int>(may.size()), nu = iNow.nu;
  for (int k = 0; k < n; ++k) {
    bool same = true;
    for (int c = 0; c < 3; ++c)
      same = same && iBefore->before[c * n + k] == iBefore->after[c * n + k];
    if (same) continue;
    for (int q = 0; q < n; ++q) {
      if (std::abs(q % nu - k % nu) <= iDegree && std::abs(q / nu - k / nu) <= iDegree)
        may[q] = true;
    }
  }
  return may;
}

TEST(SolveEngineRun, LocalRelaxationMovesOnlyThePolesItMayFree) {
  std::vector<FitPinpoint> points = GridPoints(12, 0.02, Smooth);
  for (FitPinpoint& p : points) {
    p.target = SmoothWithCorner(p.u, p.v);
    p.tolerance = Sq(p.u - 0.3) + Sq(p.v - 1.4) < 0.1 ? 1e-3 : 0.02;
  }
  QOREngineFitFunction f(3, 6, 6, kU0, kU1, kV0, kV1, points);
  const int r = f.Engine().Run();
  ASSERT_TRUE(r == kSuccess || r == kToleranceMissed) << r;
  const auto& relaxations = f.Relaxations();
  ASSERT_FALSE(relaxations.empty());
  int moved = 0, kept = 0;
  for (size_t k = 0; k < relaxations.size(); ++k) {
    const QOREngineFitFunction::Relaxation& x = relaxations[k];
    if (x.after.empty()) continue;  // the run ended before that solve
    const std::vector<bool> may = MayMove(x, k > 0 ? &relaxations[k - 1] : nullptr, 3);
    const size_t n = may.size();
    for (size_t q = 0; q < n; ++q) {
      bool same = true;
      for (size_t c = 0; c < 3; ++c) same = same && x.before[c * n + q] == x.after[c * n + q];
      if (!may[q]) {
        EXPECT_TRUE(same) << "relaxation " << k << " moved pole " << q;
        ++kept;
      } else if (!same) {
        ++moved;
      }
    }
  }
  std::printf("relaxations=%zu moved=%d kept=%d code=%d\n", relaxations.size(), moved, kept, r);
  EXPECT_GT(moved, 0);
  EXPECT_GT(kept, 0);
  EXPECT_LE(MaxResidualRatio(f), r == kSuccess ? 1.0 : 1e9);
}
