// The non-linear plate solver: on fits that the linear solver cannot meet within its span
// budget, its largest error must be smaller, each measured on the result surface itself
// against the field the targets came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PlateFE/src/engine/QORMathPlateFEBasic.h"
#include "PlateFE/src/numerics/QORPlateFECutting.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "PlateFE/src/solvers/QORPlateFENoLinear.h"
#include "QORMathPlateFE.h"
#include "support/QORPlateProblem.h"
#include "support/QORTestSupport.h"
#include "system/QORHYXProgressBar.h"
#include "system/QORStatus.h"

namespace {
using namespace qorplate;
using qortest::TraceCapture;

constexpr int kSpans = 36;

void Load(QORMathPlateFE& ioPlate, const std::vector<Site>& iSites, const Field& iField) {
  const auto array = Pinpoints(iSites, iField);
  const std::vector<double> tolerances = Tolerances(iSites);
  ioPlate.AddPinpointConstraints(array.get(), tolerances.data(), 0);
}

// A wavy field over a wide box, scaled, sampled at 8 × 8 sites with tolerance 1e-3.
struct Fit {
  explicit Fit(double iScale = 1.0)
      : field([iScale, f = SmoothField()](double u, double v, int du, int dv) {
          const QORMathVector t = f(u, v, du, dv);
          return QORMathVector(iScale * t.GetX(), iScale * t.GetY(), iScale * t.GetZ());
        }) {}
  Box box{0.0, 12.0, 0.0, 12.0};
  std::vector<Site> sites = GridSites(box, 8, 1e-3);
  Field field;
  std::unique_ptr<QORDmxNurbsBipar> surface = Bilinear(box);
};

std::unique_ptr<QORMathPlateFE> Loaded(QORMathPlateFE* iPlate, const Fit& iFit,
                                       int iSpans = kSpans) {
  std::unique_ptr<QORMathPlateFE> plate(iPlate);
  plate->SetMaxNumberOfSpans(iSpans);
  plate->SetSurface(iFit.surface.get(), 1.0, 50.0);
  Load(*plate, iFit.sites, iFit.field);
  return plate;
}

QORPlateFENoLinear& AsNonLinear(QORMathPlateFE& ioPlate) {
  return dynamic_cast<QORPlateFENoLinear&>(ioPlate);
}

bool SameBits(const QORMathNurbsBipar& a, const QORMathNurbsBipar& b) {
  if (a.GetNumberOfCPsU() != b.GetNumberOfCPsU() || a.GetNumberOfCPsV() != b.GetNumberOfCPsV())
    return false;
  for (int k = 0; k < a.GetNumberOfCPsU() * a.GetNumberOfCPsV(); ++k)
    for (int c = 0; c < 3; ++c)
      if (std::bit_cast<std::uint64_t>(a.GetControlPoints()[k][c]) !=
          std::bit_cast<std::uint64_t>(b.GetControlPoints()[k][c]))
        return false;
  return true;
}

class NonLinearFits : public ::testing::TestWithParam<double> {};

TEST_P(NonLinearFits, EndWithASmallerLargestErrorThanTheLinearSolver) {
  const Fit fit(GetParam());
  auto linear = Loaded(CreatePlateFE(3, 3, 2), fit);
  auto nonLinear = Loaded(CreatePlateFENonLin(3, 3, 2), fit);
  linear->Run();
  TraceCapture trace;
  EXPECT_EQ(nonLinear->Run(), kSuccess);
  const auto a = Result(*linear), b = Result(*nonLinear);
  ASSERT_TRUE(a && b);
  const double worstLinear = WorstRatio(*a, *fit.surface, fit.sites, fit.field);
  const double worstNonLinear = WorstRatio(*b, *fit.surface, fit.sites, fit.field);
  EXPECT_GT(worstLinear, 1.0);  // the budget of spans is too small for the linear solver
  EXPECT_LT(worstNonLinear, 0.5 * worstLinear);
  EXPECT_LE(SpansU(*b) * SpansV(*b), kSpans);
  const std::string text = trace.Text();
  for (const char* marker :
       {"Poids initial : TheW = ", "XJB ------------ Phase A quadratique",
        "XJB ------------ Phase A Puissance 4", "XJB ------------ Phase A Puissance 8"})
    EXPECT_NE(text.find(marker), std::string::npos) << marker;
  EXPECT_EQ(AsNonLinear(*nonLinear).GetPowerIndex(), 4);
  EXPECT_TRUE(AsNonLinear(*nonLinear).IsNonLinearActive());
}

// Scale 1 ends after the power phases (largest error and energy small); scale 3 needs the
// weight adjustments and the refinements of phases B and C; at scale 5 a Newton step of
// the power phases fails to solve and the poles of the step before come back.
INSTANTIATE_TEST_SUITE_P(Scales, NonLinearFits, ::testing::Values(1.0, 3.0, 5.0));

// A Newton step whose linear solve fails has written second members and increments into
// the engine's solution. The poles of the step before come back into it, at the first step as at
// the later ones, so that the energy the phases read next from the solution is the energy of the
// poles the solver holds.
class PoleWatch : public QORPlateFENoLinear {
 public:
  PoleWatch() : QORPlateFENoLinear(3, 3, 2) {}
  int SolveNL(double& oEE, double& oEQ) override {
    const int r = QORPlateFENoLinear::SolveNL(oEE, oEQ);
    if (r == kFailure) {
      QORMathPlateFEBasic& engine = *GetEngine();
      const std::vector<double> poles = Poles();
      const double held = engine.GetEnergyValue(poles.data());
      const double read = engine.GetEnergyValue(nullptr);
      worstGap = std::max(worstGap, std::fabs(read - held) / std::max(1.0, std::fabs(held)));
      ++failedFirstSteps;
    }
    return r;
  }
  // The poles of the working surface, laid out as the engine's solution: the x, y, z
  // blocks, pole (i, j) at i + j·nU.
  std::vector<double> Poles() const {
    const int nU = _InitSurface->GetNumberOfCPsU(), nV = _InitSurface->GetNumberOfCPsV();
    EXPECT_EQ(nU * nV, GetEngine()->GetBasisU()->GetNumberOfVertices() *
                           GetEngine()->GetBasisV()->GetNumberOfVertices());
    std::vector<double> out(3 * static_cast<std::size_t>(nU * nV));
    for (int i = 0; i < nU; ++i)
      for (int j = 0; j < nV; ++j)
        for (int c = 0; c < 3; ++c)
          out[c * nU * nV + i + j * nU] = _InitSurface->GetControlPoints()[i * nV + j][c];
    return out;
  }
  int failedFirstSteps = 0;
  double worstGap = 0.0;
};

TEST(PlateNonLinear, AFailedFirstNewtonStepGivesThePolesBack) {
  const Fit fit(5.0);  // the first step of a solve of the power phases fails there
  auto* watch = new PoleWatch;
  auto plate = Loaded(watch, fit);
  TraceCapture trace;
  EXPECT_EQ(plate->Run(), kSuccess);
  ASSERT_GE(watch->failedFirstSteps, 1);
  EXPECT_LE(watch->worstGap, 1e-12);
}

TEST(PlateNonLinear, LargeEnergyRunsPhasesBAndC) {
  const Fit fit(3.0);
  auto plate = Loaded(CreatePlateFENonLin(3, 3, 2), fit);
  TraceCapture trace;
  ASSERT_EQ(plate->Run(), kSuccess);
  EXPECT_GE(AsNonLinear(*plate).GetNumberOfPhasesB(), 1);
  EXPECT_GE(AsNonLinear(*plate).GetNumberOfPhasesC(), 1);
  EXPECT_NE(trace.Text().find("Phase B  1"), std::string::npos);
  EXPECT_NE(trace.Text().find("Phase C 1"), std::string::npos);
}

// A second run starts quadratic again on fresh matrices; emptied and reloaded, the solver
// gives the same result; another solver too.
TEST(PlateNonLinear, RunsTwiceAndAfterReloadingWithTheSameBits) {
  const Fit fit;
  auto plate = Loaded(CreatePlateFENonLin(3, 3, 2), fit);
  TraceCapture trace;
  ASSERT_EQ(plate->Run(), kSuccess);
  const auto first = Result(*plate);
  ASSERT_EQ(plate->Run(), kSuccess);
  const auto second = Result(*plate);
  plate->RemoveAllConstraints();
  EXPECT_EQ(plate->Run(), kNotAvailable);  // nothing loaded
  Load(*plate, fit.sites, fit.field);
  ASSERT_EQ(plate->Run(), kSuccess);
  const auto reloaded = Result(*plate);
  auto other = Loaded(CreatePlateFENonLin(3, 3, 2), fit);
  ASSERT_EQ(other->Run(), kSuccess);
  const auto fresh = Result(*other);
  ASSERT_TRUE(first && second && reloaded && fresh);
  EXPECT_TRUE(SameBits(*first, *second));
  EXPECT_TRUE(SameBits(*first, *reloaded));
  EXPECT_TRUE(SameBits(*first, *fresh));
}

// Percent pinpoints at fraction 0.9, 64 sites of the fit and four outliers 30 tolerances
// away at sites of their own, between two rows. On a fresh solver they go into the
// container made at construction, which imposes every pinpoint it holds and runs the
// non-linear phases: with 256 spans all 68 sites are met. After a non-linear run and an
// emptying a first percent array makes the percent container, which has no non-linear
// term, so the solver runs the linear plate on it and gives the linear solver's result.
// There the sites are asked to stay on the surface and the plate has 9 spans, too few to
// reach an outlier without pulling its neighbours off: imposed in full the outliers spoil
// the fit, while the fraction gives them up and every other site is met. Each site is
// measured on the result against its own target.
TEST(PlateNonLinear, PercentPinpointsRunThePhasesOrTheLinearPlate) {
  const Fit fit;
  constexpr double kPercent = 0.9;
  constexpr double kOffset = 30 * 1e-3;
  constexpr int kFewSpans = 9;
  std::vector<Site> all = fit.sites;
  for (int k = 0; k < 4; ++k) all.push_back({2.4 + 2.4 * k, 6.0});
  const auto outlier = [](double v, const QORMathVector& t) {
    return v == 6.0 ? QORMathVector(t.GetX(), t.GetY(), t.GetZ() + kOffset) : t;
  };
  const Field spoiled = [&fit, &outlier](double u, double v, int du, int dv) {
    return outlier(v, fit.field(u, v, du, dv));
  };
  const Field flat = [&outlier](double, double v, int, int) {
    return outlier(v, QORMathVector(0.0, 0.0, 0.0));
  };
  const auto spoiledArray = Pinpoints(all, spoiled);
  const auto flatArray = Pinpoints(all, flat);
  const std::vector<double> tolerances = Tolerances(all);
  const auto met = [&](const QORMathNurbsBipar& iResult, const Field& iField) {
    int n = 0;
    for (const Site& s : all) n += WorstRatio(iResult, *fit.surface, {s}, iField) <= 1.0;
    return n;
  };
  const auto load = [&](QORMathPlateFE& ioPlate, bool iFlat, const double* iPercent) {
    ioPlate.SetMaxNumberOfSpans(iFlat ? kFewSpans : 256);
    ioPlate.SetSurface(fit.surface.get(), 1.0, 50.0);
    QORIMathPlatePPCArray* array = iFlat ? flatArray.get() : spoiledArray.get();
    if (iPercent)
      ioPlate.AddPercentPinpointConstraints(array, tolerances.data(), iPercent);
    else
      ioPlate.AddPinpointConstraints(array, tolerances.data(), 0);
  };
  TraceCapture trace;
  std::unique_ptr<QORMathPlateFE> full(CreatePlateFE(3, 3, 2));
  load(*full, true, nullptr);
  full->Run();
  const auto spoilt = Result(*full);
  ASSERT_TRUE(spoilt);
  EXPECT_LT(met(*spoilt, flat), kPercent * all.size());
  std::unique_ptr<QORMathPlateFE> linear(CreatePlateFE(3, 3, 2));
  load(*linear, true, &kPercent);
  const int linearCode = linear->Run();
  const auto expected = Result(*linear);
  ASSERT_TRUE(expected);
  for (const bool afterNonLinearRun : {false, true}) {
    std::unique_ptr<QORMathPlateFE> plate(CreatePlateFENonLin(3, 3, 2));
    if (afterNonLinearRun) {
      plate = Loaded(plate.release(), fit);
      ASSERT_EQ(plate->Run(), kSuccess);
      ASSERT_TRUE(AsNonLinear(*plate).IsNonLinearActive());
      plate->RemoveAllConstraints();
    }
    load(*plate, afterNonLinearRun, &kPercent);
    // The container made at construction imposes every pinpoint it holds.
    EXPECT_EQ(plate->GetPercent(), afterNonLinearRun ? kPercent : 1.0) << afterNonLinearRun;
    const int phasesB = AsNonLinear(*plate).GetNumberOfPhasesB();
    const int phasesC = AsNonLinear(*plate).GetNumberOfPhasesC();
    trace.Clear();
    ASSERT_EQ(plate->Run(), afterNonLinearRun ? linearCode : kSuccess) << afterNonLinearRun;
    const auto result = Result(*plate);
    ASSERT_TRUE(result) << afterNonLinearRun;
    if (afterNonLinearRun) {
      EXPECT_FALSE(AsNonLinear(*plate).IsNonLinearActive());
      EXPECT_TRUE(SameBits(*result, *expected));
      EXPECT_EQ(met(*result, flat), static_cast<int>(fit.sites.size()));
      EXPECT_LE(WorstRatio(*result, *fit.surface, fit.sites, flat), 1.0);
    } else {
      EXPECT_TRUE(AsNonLinear(*plate).IsNonLinearActive());
      EXPECT_GT(AsNonLinear(*plate).GetNumberOfPhasesB(), phasesB);
      EXPECT_GT(AsNonLinear(*plate).GetNumberOfPhasesC(), phasesC);
      EXPECT_NE(trace.Text().find("XJB ------------ Phase A Puissance 8"), std::string::npos);
      EXPECT_EQ(met(*result, spoiled), static_cast<int>(all.size()));
    }
  }
}

// The interruption ends a phase, not the run: the schedule goes on to a finite result.
TEST(PlateNonLinear, InterruptedPhasesLeaveAFiniteResult) {
  for (int refuseAt : {1, 3, 10}) {
    const Fit fit;
    auto plate = Loaded(CreatePlateFENonLin(3, 3, 2), fit);
    int reports = 0;
    auto bar = QORHolder<QORHYXProgressBar>::Adopt(new QORHYXProgressBar(
        [&reports, refuseAt](double, const char*) { return ++reports < refuseAt; }));
    plate->SetProgressBar(bar.get());
    TraceCapture trace;
    const int r = plate->Run();
    EXPECT_TRUE(r == kSuccess || r == kInterrupted || r == kFailure) << r;
    if (const auto result = Result(*plate)) {
      for (int k = 0; k < result->GetNumberOfCPsU() * result->GetNumberOfCPsV(); ++k)
        EXPECT_TRUE(std::isfinite(result->GetControlPoints()[k].GetZ()));
    }
  }
}

TEST(PlateNonLinear, MissingInputsLevelsAndLinearConstraints) {
  const Box box;
  {
    std::unique_ptr<QORMathPlateFE> plate(CreatePlateFENonLin(3, 3, 2));
    TraceCapture trace;
    EXPECT_EQ(plate->Run(), kNotAvailable);  // no surface
    plate->SetSurface(Bilinear(box).get(), 1.0, 50.0);
    EXPECT_EQ(plate->Run(), kNotAvailable);  // no constraint
    plate->SetSurface(Rational(box).get(), 1.0, 50.0);
    Load(*plate, GridSites(box, 3, 1e-3), AffineField());
    EXPECT_EQ(plate->Run(), 3);
    EXPECT_NE(trace.Text().find("Erreur PlateFE : Ne Traite pas les surfaces rationnelle"),
              std::string::npos);
  }
  struct Level {
    int given, kept;
  };
  for (const Level& l : {Level{-1, 3}, Level{2, 3}, Level{8, 8}}) {
    std::unique_ptr<QORMathPlateFE> plate(CreatePlateFENonLin(3, 3, 2));
    plate->SetCodeLevel(l.given);
    EXPECT_EQ(plate->GetCodeLevel(), l.kept) << l.given;
  }
  std::unique_ptr<QORMathPlateFE> plate(CreatePlateFENonLin(3, 3, 2));
  EXPECT_EQ(plate->GetOptimUVOption(), nullptr);
  EXPECT_EQ(plate->GetImplementationKind(), 1);
}

// Opposite targets at one parameter: the deformation stays zero (EE = 0) while the largest
// error stays above 1, so the relative changes of phase C are 0/0; they count as no change
// and the run ends.
TEST(PlateNonLinear, OppositeTargetsAtOneParameterEndTheRun) {
  const Box box;
  std::unique_ptr<QORMathPlateFE> plate(CreatePlateFENonLin(3, 3, 2));
  plate->SetSurface(Bilinear(box).get(), 1.0, 50.0);
  const Field up = [](double, double, int, int) { return QORMathVector(0.0, 0.0, 0.05); };
  const Field down = [](double, double, int, int) { return QORMathVector(0.0, 0.0, -0.05); };
  const Field still = [](double, double, int, int) { return QORMathVector(0.0, 0.0, 0.0); };
  Load(*plate, {{0.5, 0.5, 0, 0, 1e-3}}, up);
  Load(*plate, {{0.5, 0.5, 0, 0, 1e-3}}, down);
  Load(*plate, {{0.1, 0.1, 0, 0, 1e-3}, {0.9, 0.1, 0, 0, 1e-3}, {0.1, 0.9, 0, 0, 1e-3}}, still);
  TraceCapture trace;
  EXPECT_EQ(plate->Run(), kSuccess);
  EXPECT_NE(trace.Text().find("DiffEE : 0"), std::string::npos);
  const auto result = Result(*plate);
  ASSERT_TRUE(result);
  EXPECT_LT(std::fabs(Derivative(*result, 0.5, 0.5, 0, 0).GetZ() -
                      Derivative(*Bilinear(box), 0.5, 0.5, 0, 0).GetZ()),
            1e-9);
}

// The first weight 1e9·(200·mean tolerance)^4, capped at 1e15 when every tolerance exceeds
// 0.01 and at 1e9 when one is below: read from the trace of the first solve.
TEST(PlateNonLinear, InitialWeightFollowsTheTolerances) {
  struct Case {
    double low, high;  // half the sites at each tolerance, on a 4 × 4 grid of the box
    double weight;
  };
  const Case cases[] = {
      {0.001, 0.001, 1.6e6},  // 1e9 · 0.2^4, below both caps
      {0.5, 1.5, 1e15},       // mean 1: 1.6e18, capped high
      {0.005, 1.995, 1e9},    // mean 1, one tolerance below 0.01: capped low
  };
  const Box box;
  for (const Case& c : cases) {
    std::vector<Site> sites = GridSites(box, 4, c.high);
    for (std::size_t k = 0; k < sites.size(); k += 2) sites[k].tolerance = c.low;
    std::unique_ptr<QORMathPlateFE> plate(CreatePlateFENonLin(3, 3, 2));
    plate->SetSurface(Bilinear(box).get(), 1.0, 50.0);
    Load(*plate, sites, AffineField());
    TraceCapture trace;
    plate->Run();
    const std::string text = trace.Text();
    const std::string head = "Poids initial : TheW = ";
    const std::size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos) << c.weight;
    EXPECT_EQ(text.find("Diminution initiale du poids"), std::string::npos) << c.weight;
    EXPECT_NEAR(std::stod(text.substr(at + head.size())), c.weight, 1e-9 * c.weight);
  }
}

// The engine passes a null cutting for a direction it does not cut: it is skipped.
TEST(PlateNonLinear, ErrorsIntoCuttingsSkipNullCuttings) {
  const Fit fit;
  auto plate = Loaded(CreatePlateFENonLin(3, 3, 2), fit);
  QORPlateFECutting cutU(501, 0.0, 12.0, 5.0, 3), cutV(501, 0.0, 12.0, 5.0, 3);
  double sum = -1.0, ratio = 0.0;
  TraceCapture trace;
  ASSERT_EQ(plate->Run(), kSuccess);
  ASSERT_TRUE(AsNonLinear(*plate).IsNonLinearActive());
  EXPECT_EQ(plate->AddErrorsToCuttings(nullptr, &cutV, sum, false, &ratio), kSuccess);
  EXPECT_EQ(ratio, 1000.0);
  EXPECT_GT(cutV.GetTotalWeight(), 0.0);
  EXPECT_EQ(plate->AddErrorsToCuttings(&cutU, nullptr, sum, false, nullptr), kSuccess);
  EXPECT_GT(cutU.GetTotalWeight(), 0.0);
  EXPECT_EQ(sum, 0.0);
}

}  // namespace
