// The parameter-optimising plate solver: points of a known surface given at disturbed
// parameters slide back; the result is compared with the known surface by dense sampling,
// the gradient with central differences of the criterion.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "PlateFE/src/solvers/QORPlateFEOptimUVImp.h"
#include "QORMathPlateFE.h"
#include "QORPlateFEOptimUVOption.h"
#include "engines/QORMathPlateLScalarCArray.h"
#include "engines/QORMathPlatePPCArray.h"
#include "math/QORMathGrid.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORKnotVector.h"
#include "support/QORPlateProblem.h"
#include "support/QORTestSupport.h"
#include "system/QORHYXProgressBar.h"
#include "system/QORStatus.h"

namespace {
using qortest::TraceCapture;

constexpr double kTolerance = 1e-3;

// The known surface: a height field over the plane z = 0 of [0, 1]².
double Height(double u, double v) {
  return 0.15 * std::sin(2.0 * u + 0.5) * std::cos(2.5 * v) + 0.1 * u * v;
}

std::unique_ptr<QORDmxNurbsBipar> Plane() {
  const QORKnotVector k(1, 0, 1, 0.0, 1.0);
  const QORMathPoint poles[4] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
  return std::make_unique<QORDmxNurbsBipar>(k, k, poles, nullptr);
}

// n × n points of the known surface, each given at parameters moved by up to iShift.
struct Disturbed {
  std::vector<QORMathPoint2D> given;
  QORHolder<QORIMathPlatePPCArray> array;
  std::vector<double> tolerances;
  Disturbed(int n, double iShift, unsigned iSeed) {
    std::mt19937 random(iSeed);
    std::uniform_real_distribution<double> shift(-iShift, iShift);
    array = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(n * n));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const double u = (i + 0.5) / n, v = (j + 0.5) / n;
        const double gu = u + shift(random), gv = v + shift(random);
        // The target is the point minus the surface to deform (the plane) at the given (u, v).
        const QORMathVector target(u - gu, v - gv, Height(u, v));
        array->SetPinpointConstraint(static_cast<int>(given.size()),
                                     QORMathPlatePinpointConstraint({gu, gv}, target, 0, 0));
        given.emplace_back(gu, gv);
        tolerances.push_back(kTolerance);
      }
  }
};

std::unique_ptr<QORMathPlateFE> Loaded(QORMathPlateFE* iPlate, const Disturbed& iData,
                                       bool iSlide) {
  std::unique_ptr<QORMathPlateFE> plate(iPlate);
  plate->SetMaxNumberOfSpansUV(3, 3);
  plate->SetSurface(Plane().get(), 1.0, 50.0);
  plate->AddPinpointConstraints(iData.array.get(), iData.tolerances.data(), 0);
  if (iSlide) plate->GetOptimUVOption()->SetSlideUV(iData.array.get(), 1);
  return plate;
}

// The largest distance between the result and the known surface over a dense grid of the
// points' hull [1/12, 11/12]² (outside it nothing holds the fit).
double GapToKnownSurface(const QORMathNurbsBipar& iResult) {
  double gap = 0.0;
  for (int i = 0; i <= 40; ++i)
    for (int j = 0; j <= 40; ++j) {
      const double u = (1.0 + 10.0 * i / 40.0) / 12.0, v = (1.0 + 10.0 * j / 40.0) / 12.0;
      double p[3];
      iResult.Eval(u, v, 0, p);
      gap = std::max(gap, std::hypot(p[0] - u, p[1] - v, p[2] - Height(u, v)));
    }
  return gap;
}

TEST(PlateOptimUV, SlidingPointsFitTheKnownSurfaceBetterThanTheLinearSolver) {
  const Disturbed linearData(6, 0.04, 11), slidingData(6, 0.04, 11);
  auto linear = Loaded(CreatePlateFE(3, 3, 2), linearData, false);
  auto sliding = Loaded(CreatePlateFEOptimUV(3, 3, 2), slidingData, true);
  TraceCapture trace;
  linear->Run();
  const int r = sliding->Run();
  EXPECT_LE(r, kSuccess);
  EXPECT_NE(trace.Text().find("################### FIN OptimUV apres phase 1"), std::string::npos);
  const auto a = qorplate::Result(*linear), b = qorplate::Result(*sliding);
  ASSERT_TRUE(a && b);
  const double gapLinear = GapToKnownSurface(*a), gapSliding = GapToKnownSurface(*b);
  EXPECT_LT(gapSliding, 0.5 * gapLinear);
  // The points stay within the surface to deform.
  for (int k = 0; k < 36; ++k) {
    const QORMathPlatePinpointConstraint* p = nullptr;
    slidingData.array->GetPinpointConstraint(k, p);
    ASSERT_TRUE(p);
    EXPECT_GE(p->GetUV()[0], 0.0);
    EXPECT_LE(p->GetUV()[0], 1.0);
    EXPECT_GE(p->GetUV()[1], 0.0);
    EXPECT_LE(p->GetUV()[1], 1.0);
  }
}

QORPlateFEOptimUVImp& AsSliding(QORMathPlateFE& ioPlate) {
  return dynamic_cast<QORPlateFEOptimUVImp&>(ioPlate);
}

// A solver after its run, its criterion evaluated afresh at the parameters it found.
struct Optimised {
  Disturbed data{5, 0.04, 5};
  std::unique_ptr<QORMathPlateFE> plate = Loaded(CreatePlateFEOptimUV(3, 3, 2), data, true);
  std::vector<double> X;
  Optimised() {
    TraceCapture trace;
    plate->Run();
    auto& s = AsSliding(*plate);
    X.assign(s.GetParameters(), s.GetParameters() + s.GetNumberOfParameters());
  }
  QORPlateFEOptimUVImp& Solver() { return AsSliding(*plate); }
};

// J(X) is a minimum over the poles, so its gradient is the partial one at the solved poles:
// the container's sliding gradient (no penalty inside the box) against central differences.
TEST(PlateOptimUV, SlidingGradientMatchesCentralDifferencesOfTheCriterion) {
  Optimised o;
  auto& s = o.Solver();
  TraceCapture trace;
  ASSERT_GT(s.GetNumberOfParameters(), 0);
  ASSERT_GT(s.EvalJ(o.X.data(), 0.0), 0.0);
  std::vector<double> gradient(o.X.size());
  ASSERT_EQ(s.ComputeGradient(o.X.data(), gradient.data()), kSuccess);
  const double h = 1e-3;  // solver parameters span 50
  double largest = 0.0;
  for (double g : gradient) largest = std::max(largest, std::fabs(g));
  ASSERT_GT(largest, 1e-6);
  for (std::size_t i = 0; i < o.X.size(); ++i) {
    auto plus = o.X, minus = o.X;
    plus[i] += h;
    minus[i] -= h;
    const double difference = (s.EvalJ(plus.data(), 0.0) - s.EvalJ(minus.data(), 0.0)) / (2 * h);
    EXPECT_NEAR(gradient[i], difference, 1e-3 * largest + 1e-4 * std::fabs(difference)) << i;
  }
}

// Moving one point re-assembles its terms only; the whole system gives the same J, also
// when the one-point marking is followed by a complete fill (nothing filled since the
// last loading).
TEST(PlateOptimUV, PartialAndCompleteFillsGiveTheSameCriterion) {
  Optimised o;
  auto& s = o.Solver();
  TraceCapture trace;
  s.EvalJ(o.X.data(), 0.0);  // complete: the system holds the loaded positions
  auto one = o.X, two = o.X;
  one[4] += 0.3;
  two[7] -= 0.2, two[9] += 0.1;
  trace.Clear();
  const double partial = s.EvalJ(one.data(), 0.0);
  EXPECT_NE(trace.Text().find("Fill partiel"), std::string::npos);
  s.EvalJ(two.data(), 0.0);
  trace.Clear();
  const double complete = s.EvalJ(one.data(), 0.0);  // from two: three points move
  EXPECT_NE(trace.Text().find("Fill Complet"), std::string::npos);
  EXPECT_NEAR(partial, complete, 1e-10 * std::fabs(complete));
  // One point moved right after a loading: complete, and not on top of the old terms.
  s.EvalJ(o.X.data(), 0.0);
  s.LoadMovedPinpoints(o.X.data());
  trace.Clear();
  const double afterLoading = s.EvalJ(one.data(), 0.0);
  EXPECT_NE(trace.Text().find("Fill Complet"), std::string::npos);
  EXPECT_NEAR(afterLoading, complete, 1e-10 * std::fabs(complete));
}

// Inside an optimisation a criterion keeps the system of the points that do not move and
// adds the terms of those that do: it gives the criterion of a complete fill of every point,
// when the fixed part is made and when it serves again.
TEST(PlateOptimUV, KeptFixedPartGivesTheCriterionOfACompleteFill) {
  Optimised o;
  auto& s = o.Solver();
  TraceCapture trace;
  auto first = o.X, second = o.X;
  for (const int i : {0, 5, 12, 13}) first[i] += 0.4, second[i] -= 0.3;
  auto plain = [&](const std::vector<double>& X) {
    s.SetKeepFixedPart(false);
    s.EvalJ(o.X.data(), 0.0);
    return s.EvalJ(X.data(), 0.0);
  };
  const double plainFirst = plain(first), plainSecond = plain(second);
  s.SetKeepFixedPart(true);
  s.EvalJ(o.X.data(), 0.0);
  const double madeFirst = s.EvalJ(first.data(), 0.0);    // the fixed part is made
  const double keptSecond = s.EvalJ(second.data(), 0.0);  // and serves again
  const double keptFirst = s.EvalJ(first.data(), 0.0);
  s.SetKeepFixedPart(false);
  EXPECT_GT(std::fabs(plainFirst - plainSecond), 1e-3 * plainFirst);
  EXPECT_NEAR(madeFirst, plainFirst, 1e-10 * plainFirst);
  EXPECT_NEAR(keptSecond, plainSecond, 1e-10 * plainSecond);
  EXPECT_NEAR(keptFirst, plainFirst, 1e-10 * plainFirst);
}

// Obvious faults of the descent's small pieces, mended: null criterion, null direction,
// null step and equal boxes give finite answers.
TEST(PlateOptimUV, NullDirectionsStepsAndBandsGiveFiniteAnswers) {
  Optimised o;
  auto& s = o.Solver();
  TraceCapture trace;
  const std::size_t n = o.X.size();
  std::vector<double> G(n, 0.5), S(n, 0.0);
  double sg = 7.0, ratio = 0.3;
  EXPECT_EQ(s.InitialStep(G.data(), S.data(), sg, 1.0, ratio, 0), 1.0);  // ‖S‖ = 0
  EXPECT_EQ(sg, 0.0);
  S.assign(n, -0.5);
  ratio = 0.3;
  const double step = s.InitialStep(G.data(), S.data(), sg, 0.0, ratio, 0);  // Jref = 0
  EXPECT_EQ(ratio, 0.3);
  EXPECT_TRUE(std::isfinite(step));
  double jx = s.GetBestCriterion(), a0, a1, a2, j0, j1, j2, alpha = 0.0;
  EXPECT_EQ(s.InitSchema3Points(o.X.data(), jx, S.data(), sg, a0, a1, a2, j0, j1, j2, alpha), 1);
  std::vector<double> zero(n, 0.0);
  alpha = 1.0;
  EXPECT_EQ(s.InitSchema3Points(o.X.data(), jx, zero.data(), sg, a0, a1, a2, j0, j1, j2, alpha), 1);
  // No extension: both boxes are the surface's, the band has width 0, the penalty is finite.
  auto outside = o.X;
  outside[0] = -1.0;
  std::vector<double> pen, der;
  EXPECT_TRUE(s.BoundPenalty(outside.data(), pen, der, 0));
  EXPECT_TRUE(std::isfinite(pen[0]) && std::isfinite(der[0]));
  EXPECT_GT(pen[0], 0.0);
}

TEST(PlateOptimUV, RunsTwiceReloadsAndRebindsItsOption) {
  Disturbed data(5, 0.04, 3);
  auto plate = Loaded(CreatePlateFEOptimUV(3, 3, 2), data, true);
  TraceCapture trace;
  ASSERT_LE(plate->Run(), kSuccess);
  const double first = GapToKnownSurface(*qorplate::Result(*plate));
  // Again, from where the points slid: a fresh best criterion, no stale surface.
  ASSERT_LE(plate->Run(), kSuccess);
  EXPECT_LE(GapToKnownSurface(*qorplate::Result(*plate)), 1.5 * first);
  plate->RemoveAllConstraints();
  EXPECT_EQ(plate->GetOptimUVOption()->SetSlideUV(data.array.get(), 1), kFailure);  // unbound
  EXPECT_EQ(plate->Run(), kNotAvailable);
  Disturbed again(5, 0.04, 3);
  plate->AddPinpointConstraints(again.array.get(), again.tolerances.data(), 0);
  EXPECT_EQ(plate->GetOptimUVOption()->SetSlideUV(again.array.get(), 1), kSuccess);
  ASSERT_LE(plate->Run(), kSuccess);
  EXPECT_LT(GapToKnownSurface(*qorplate::Result(*plate)), 1.5 * first);
}

TEST(PlateOptimUV, NothingToSlideOrLinearConstraintsLeaveThePlateSolve) {
  for (bool withScalars : {false, true}) {
    Disturbed data(4, 0.02, 9), same(4, 0.02, 9);
    auto plate = Loaded(CreatePlateFEOptimUV(3, 3, 2), data, withScalars);
    auto linear = Loaded(CreatePlateFE(3, 3, 2), same, false);
    auto scalars = QORHolder<QORIMathPlateLScalarCArray>::Adopt(CreateLScalarCArray());
    auto scalarsToo = QORHolder<QORIMathPlateLScalarCArray>::Adopt(CreateLScalarCArray());
    const double tolerance = kTolerance;
    if (withScalars) {
      for (auto* array : {scalars.get(), scalarsToo.get()}) {
        auto one = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(1));
        one->SetPinpointConstraint(
            0, QORMathPlatePinpointConstraint({0.3, 0.6}, {0.0, 0.0, 0.05}, 0, 0));
        QORMathGridOfPoints gammas(1, 1);
        gammas.SetPoint(QORMathPoint(0.0, 0.0, 1.0), 0, 0);
        array->AddConstraint(one.get(), gammas);
      }
      plate->AddLinearScalarConstraints(scalars.get(), &tolerance);
      linear->AddLinearScalarConstraints(scalarsToo.get(), &tolerance);
    }
    TraceCapture trace;
    EXPECT_EQ(plate->Run(), linear->Run());
    EXPECT_NE(trace.Text().find("Les U,V ne peuvent pas etre optimises"), std::string::npos);
    const auto a = qorplate::Result(*plate), b = qorplate::Result(*linear);
    ASSERT_TRUE(a && b);
    EXPECT_LT(GapToKnownSurface(*a) - GapToKnownSurface(*b), 1e-12);
    EXPECT_GT(GapToKnownSurface(*a) - GapToKnownSurface(*b), -1e-12);
  }
}

// A first percent array makes the percent kind here too: the solver gives up the two
// outliers, 30 tolerances off the known surface, and meets the other points, as the
// linear solver does with the same fraction; had the fraction been dropped, the fit would
// bend towards the outliers.
TEST(PlateOptimUV, AFirstPercentArrayGivesUpTheOutliers) {
  constexpr double kPercent = 0.9;
  constexpr int kOutliers[] = {6, 18};
  const auto spoil = [&](Disturbed& ioData) {
    for (const int k : kOutliers) {
      const QORMathPlatePinpointConstraint* p = nullptr;
      ioData.array->GetPinpointConstraint(k, p);
      const QORMathVector t = p->GetTarget();
      ioData.array->SetPinpointConstraint(
          k, QORMathPlatePinpointConstraint(
                 p->GetUV(), QORMathVector(t.GetX(), t.GetY(), t.GetZ() + 30 * kTolerance), 0, 0));
    }
  };
  Disturbed data(5, 0.0, 4), same(5, 0.0, 4);
  spoil(data);
  spoil(same);
  const auto load = [&](QORMathPlateFE* iPlate, Disturbed& iData) {
    std::unique_ptr<QORMathPlateFE> plate(iPlate);
    plate->SetMaxNumberOfSpansUV(3, 3);
    plate->SetSurface(Plane().get(), 1.0, 50.0);
    plate->AddPercentPinpointConstraints(iData.array.get(), iData.tolerances.data(), &kPercent);
    return plate;
  };
  auto plate = load(CreatePlateFEOptimUV(3, 3, 2), data);
  auto linear = load(CreatePlateFE(3, 3, 2), same);
  EXPECT_EQ(AsSliding(*plate).GetPercent(), kPercent);
  EXPECT_EQ(plate->GetOptimUVOption()->SetSlideUV(data.array.get(), 1), kFailure);  // unbound
  TraceCapture trace;
  EXPECT_EQ(plate->Run(), linear->Run());
  const auto a = qorplate::Result(*plate), b = qorplate::Result(*linear);
  ASSERT_TRUE(a && b);
  EXPECT_NEAR(GapToKnownSurface(*a), GapToKnownSurface(*b), 1e-12);
  int met = 0;
  for (const QORMathPoint2D& uv : data.given) {
    double p[3];
    a->Eval(uv[0], uv[1], 0, p);
    met += std::hypot(p[0] - uv[0], p[1] - uv[1], p[2] - Height(uv[0], uv[1])) <= kTolerance;
  }
  EXPECT_GE(met, static_cast<int>(data.given.size()) - 2);
}

// An interruption anywhere, in the plate's phases or in a solve of the criterion, ends
// the run with its code.
TEST(PlateOptimUV, InterruptionAnywhereGivesInterrupted) {
  int total = 0;
  {
    Disturbed data(4, 0.03, 2);
    auto plate = Loaded(CreatePlateFEOptimUV(3, 3, 2), data, true);
    auto bar = QORHolder<QORHYXProgressBar>::Adopt(
        new QORHYXProgressBar([&total](double, const char*) { return ++total > 0; }));
    plate->SetProgressBar(bar.get());
    TraceCapture trace;
    ASSERT_LE(plate->Run(), kSuccess);
  }
  ASSERT_GT(total, 4);
  for (int k : {1, 2, total / 3, total / 2, total - 2}) {
    Disturbed data(4, 0.03, 2);
    auto plate = Loaded(CreatePlateFEOptimUV(3, 3, 2), data, true);
    int reports = 0;
    auto bar = QORHolder<QORHYXProgressBar>::Adopt(
        new QORHYXProgressBar([&reports, k](double, const char*) { return ++reports < k; }));
    plate->SetProgressBar(bar.get());
    TraceCapture trace;
    EXPECT_EQ(plate->Run(), kInterrupted) << "refused at report " << k << " of " << total;
  }
}

TEST(PlateOptimUV, MissingInputsAndUnknownArrays) {
  std::unique_ptr<QORMathPlateFE> plate(CreatePlateFEOptimUV(3, 3, 2));
  ASSERT_TRUE(plate->GetOptimUVOption());
  TraceCapture trace;
  EXPECT_EQ(plate->Run(), kNotAvailable);  // no surface
  plate->SetSurface(Plane().get(), 1.0, 50.0);
  EXPECT_EQ(plate->Run(), kNotAvailable);  // no constraint
  Disturbed data(3, 0.01, 1);
  EXPECT_EQ(plate->GetOptimUVOption()->SetSlideUV(data.array.get(), 1), kFailure);
  EXPECT_NE(trace.Text().find(" PPC pas trouve !"), std::string::npos);
  EXPECT_EQ(plate->GetCodeLevel(), 3);
  QORPlateFEOptimUVOption alone(nullptr);
  EXPECT_EQ(alone.SetSlideUV(data.array.get(), 1), kFailure);
  alone.SetExtendSurfInit(0.5);
  EXPECT_EQ(alone.GetExtendSurfInit(), 0.5);
}

// With an extension of 0.5 over [0, 1]², the internal box is [0.25, 0.75]²; a point a
// quarter of the band beyond it costs 0.25⁴ of the start criterion.
TEST(PlateOptimUV, BoxesFollowTheExtensionRatio) {
  Disturbed data(4, 0.0, 1);
  auto plate = Loaded(CreatePlateFEOptimUV(3, 3, 2), data, true);
  plate->GetOptimUVOption()->SetExtendSurfInit(0.5);
  TraceCapture trace;
  plate->Run();
  auto& s = AsSliding(*plate);
  const double* b = s.GetBounds();
  ASSERT_TRUE(b);
  const double scale = (b[5] - b[4]);  // the external box spans [0, 1] in solver parameters
  EXPECT_NEAR((b[0] - b[4]) / scale, 0.25, 1e-12);
  EXPECT_NEAR((b[1] - b[4]) / scale, 0.75, 1e-12);
  std::vector<double> X(s.GetParameters(), s.GetParameters() + s.GetNumberOfParameters());
  X[0] = b[1] + 0.25 * (b[5] - b[1]);
  std::vector<double> pen, der;
  ASSERT_TRUE(s.BoundPenalty(X.data(), pen, der, 0));
  EXPECT_NEAR(pen[0], 0.00390625, 1e-12);
  EXPECT_NEAR(der[0], 1.0 / (b[5] - b[1]), 1e-12);
}

}  // namespace
