// The beam solver: a curve deformed to its constraints through the solve engine, checked
// against an independent natural-spline solve and against the targets measured on the
// result curve itself.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "PlateFE/src/engine/QORMathPlateFEBasic.h"
#include "PlateFE/src/numerics/QORFEMatrix.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "PlateFE/src/solvers/QORMathBeamFEImp.h"
#include "QORMathBeamFE.h"
#include "engines/QORMathPlateCurvLSCArray.h"
#include "engines/QORMathPlateCurvPPCArray.h"
#include "math/QORMathGrid.h"
#include "math/QORMathPoint.h"
#include "nurbs/QORKnotVector.h"
#include "nurbs/QORMathNurbsMultiForm.h"
#include "support/QORTestSupport.h"
#include "system/QORHYXProgressBar.h"
#include "system/QORStatus.h"

namespace {

using Vec3 = std::array<double, 3>;
using Field = std::function<Vec3(double)>;

constexpr double kT0 = 2.0, kT1 = 7.5;  // a parameter range that is not [0, 1]

// value is a target for the deformation, result minus input curve, and not for the result itself;
// with order 1 it is the target of the first derivative. tolerance bounds the Euclidean length of
// the miss and must not be zero, since WorstRatio divides by it.
struct Pin {
  double t;
  int order;
  Vec3 value;
  double tolerance;
};

// A cubic on the given distinct knots (simple inner knots) whose poles sit on a line: the
// curve to deform, with no curvature of its own.
QORMathNurbsMultiForm LineCurve(const std::vector<double>& iKnots, int iDegree = 3) {
  std::vector<int> mults(iKnots.size(), 1);
  // End knots of multiplicity degree + 1 clamp the curve, so it starts and ends on its first and
  // last poles. Three cubic arcs, for example, give multiplicities 4, 1, 1, 4, which sum to 10 and
  // leave 10 - 3 - 1 = 6 poles.
  mults.front() = mults.back() = iDegree + 1;
  const QORKnotVector kv(iDegree, 0, static_cast<int>(iKnots.size()), iKnots.data(), mults.data());
  const int n = kv.GetNumberOfVertices();
  std::vector<double> poles;
  for (int i = 0; i < n; ++i) {
    const double s = static_cast<double>(i) / (n - 1);
    poles.insert(poles.end(), {1.0 + 2.0 * s, -0.5 + s, 0.25 * s});
  }
  return QORMathNurbsMultiForm(kv, 3, 1, poles.data(), nullptr);
}

// Returns iArcs + 1 values, both ends included: 2, 3.83, 5.67 and 7.5 for the range of these tests
// cut into 3 arcs. iArcs must be positive, as 0 would divide zero by zero.
std::vector<double> Uniform(double a, double b, int iArcs) {
  std::vector<double> k;
  for (int i = 0; i <= iArcs; ++i) k.push_back(a + (b - a) * i / iArcs);
  return k;
}

Vec3 Eval(const QORMathNurbsMultiForm& iCurve, double t, int iOrder) {
  // Twelve doubles hold the value and three derivatives of a 3D curve, one triple after another,
  // so iOrder must lie between 0 and 3. The triple of the order asked for starts at 3 * iOrder.
  double v[12] = {};
  iCurve.Eval(t, iOrder, v);
  return {v[3 * iOrder], v[3 * iOrder + 1], v[3 * iOrder + 2]};
}

QORHolder<QORIMathPlateCurvPPCArray> MakePins(const std::vector<Pin>& iPins) {
  auto array = QORHolder<QORIMathPlateCurvPPCArray>::Adopt(
      CreateCurvePPCArray(static_cast<int>(iPins.size()), 3));
  // Slot k takes pin k, and the array was created with just as many slots as there are pins, so
  // none is left unset.
  for (size_t k = 0; k < iPins.size(); ++k) {
    array->SetPinpointConstraint(
        static_cast<int>(k),
        QORMathPlateCurvPinpointConstraint(3, iPins[k].t, iPins[k].order, iPins[k].tolerance,
                                           iPins[k].value.data()));
  }
  return array;
}

// The deformation's targets: derivative iOrder of the field at t.
Pin Target(const Field& iField, double t, int iOrder, double iTol) {
  // A central difference has an error of about h² / 6 times the third derivative, near 2e-9 for a
  // smooth field such as Wave and far below the tolerances put on order-1 pins. Orders other than
  // 0 and 1 are not differentiated: they would get the plain field value.
  constexpr double h = 1e-4;
  Vec3 v = iField(t);
  if (iOrder == 1) {
    const Vec3 a = iField(t + h), b = iField(t - h);
    for (int c = 0; c < 3; ++c) v[c] = (a[c] - b[c]) / (2 * h);
  }
  return {t, iOrder, v, iTol};
}

Vec3 Wave(double t) {
  return {0.3 * std::sin(t), 0.2 * std::cos(0.7 * t), 0.1 * t - 0.02 * t * t};
}

// The natural cubic spline through (x_k, y_k), one coordinate, solved on its own: second
// derivatives M with M_0 = M_n = 0 from the tridiagonal continuity equations.
class NaturalSpline {
 public:
  // Abscissas must be strictly increasing, with one ordinate each and at least two points. With
  // just two, both loops over the inner points are skipped, M stays zero and the spline is the
  // straight segment.
  NaturalSpline(std::vector<double> iX, std::vector<double> iY)
      : _X(std::move(iX)), _Y(std::move(iY)), _M(_X.size(), 0.0) {
    const size_t n = _X.size() - 1;
    std::vector<double> a(n + 1), b(n + 1), c(n + 1), d(n + 1);
    // Row i states that the slope is continuous at x_i: h0·M_(i-1) + 2(h0 + h1)·M_i + h1·M_(i+1)
    // equals six times the jump between the two chord slopes.
    for (size_t i = 1; i < n; ++i) {
      const double h0 = _X[i] - _X[i - 1], h1 = _X[i + 1] - _X[i];
      a[i] = h0;
      b[i] = 2.0 * (h0 + h1);
      c[i] = h1;
      d[i] = 6.0 * ((_Y[i + 1] - _Y[i]) / h1 - (_Y[i] - _Y[i - 1]) / h0);
    }
    // Elimination starts at row 2 because the left neighbour of row 1 is M_0, which is zero. Each
    // diagonal outweighs its off-diagonals, so no pivoting is needed.
    for (size_t i = 2; i < n; ++i) {  // forward elimination
      const double f = a[i] / b[i - 1];
      b[i] -= f * c[i - 1];
      d[i] -= f * d[i - 1];
    }
    // Back substitution begins at the last inner point, where the M_n it reads is still the zero
    // set by the constructor; that is the natural end condition.
    for (size_t i = n - 1; i >= 1; --i) {
      _M[i] = (d[i] - c[i] * _M[i + 1]) / b[i];
      if (i == 1) break;
    }
  }
  double operator()(double x) const {
    // The scan stops at the last interval, so an x beyond either end is extrapolated from the
    // nearest cubic. Writing i + 2 < size avoids an unsigned subtraction.
    size_t i = 0;
    while (i + 2 < _X.size() && x > _X[i + 1]) ++i;
    // A and B are the linear weights of the two interval ends and sum to 1. At x = _X[i], A is 1
    // and B is 0, both cubic terms vanish and the result is _Y[i].
    const double h = _X[i + 1] - _X[i], A = (_X[i + 1] - x) / h, B = (x - _X[i]) / h;
    return A * _Y[i] + B * _Y[i + 1] +
           ((A * A * A - A) * _M[i] + (B * B * B - B) * _M[i + 1]) * h * h / 6.0;
  }

 private:
  // Members are initialised in the order of declaration, and _M takes its length from _X, so _X
  // has to stay ahead of _M.
  std::vector<double> _X, _Y, _M;
};

std::unique_ptr<QORMathBeamFEImp> MakeBeam(const QORMathNurbsMultiForm& iCurve) {
  auto beam = std::make_unique<QORMathBeamFEImp>(3, 2);
  // The fatal ASSERT macros can be used only in functions returning void. Helpers that return a
  // value therefore use EXPECT, and go on after a failure.
  EXPECT_EQ(beam->SetCurve(&iCurve, 50.0), kSuccess);
  return beam;
}

// The curve handed out belongs to the caller, and the unique_ptr deletes it. If the call fails the
// pointer returned may be null, so a test that dereferences it relies on a run having left a
// result.
std::unique_ptr<QORMathNurbsMultiForm> Result(QORMathBeamFE& iBeam) {
  QORMathNurbsMultiForm* c = nullptr;
  EXPECT_EQ(iBeam.GetResultCurve(c), kSuccess);
  return std::unique_ptr<QORMathNurbsMultiForm>(c);
}

// The largest ratio |(result - curve)^(o)(t) - target| / tolerance over the pins.
double WorstRatio(const QORMathNurbsMultiForm& iResult, const QORMathNurbsMultiForm& iCurve,
                  const std::vector<Pin>& iPins) {
  double worst = 0.0;
  for (const Pin& p : iPins) {
    // The input curve is subtracted at the same order, because the targets describe the
    // deformation alone.
    const Vec3 r = Eval(iResult, p.t, p.order), c = Eval(iCurve, p.t, p.order);
    double e = 0.0;
    for (int k = 0; k < 3; ++k) e += std::pow(r[k] - c[k] - p.value[k], 2);
    // A miss of (3e-4, 4e-4, 0) has length 5e-4, a ratio of 0.5 at tolerance 1e-3; up to 1 the pin
    // is met. std::max keeps worst when the new ratio is NaN, so a NaN would go unseen here and
    // AllFinite is needed beside this measure.
    worst = std::max(worst, std::sqrt(e) / p.tolerance);
  }
  return worst;
}

bool AllFinite(const QORMathNurbsMultiForm& iCurve) {
  const double* p = iCurve.GetControlPoints();
  // The poles are read as consecutive triples, so the curve must be of dimension 3.
  for (int k = 0; k < 3 * iCurve.GetNumberOfControlPoints(); ++k)
    if (!std::isfinite(p[k])) return false;
  return true;
}

}  // namespace

TEST(BeamRun, KnotsAtTheDataGiveTheNaturalCubicSpline) {
  const std::vector<double> xs = {kT0, 2.7, 3.1, 4.0, 4.6, 5.9, 6.4, kT1};
  const QORMathNurbsMultiForm curve = LineCurve(xs);
  std::vector<Pin> pins;
  // There is one pin on each distinct knot, ends included: 8 conditions for the 7 + 3 = 10 poles
  // of the cubic. Least bending settles the two degrees of freedom left, which gives the natural
  // ends. The tolerance is a hundred times tighter than the 1e-5 allowed in the comparison below.
  for (double x : xs) pins.push_back(Target(Wave, x, 0, 1e-7));
  auto beam = MakeBeam(curve);
  beam->SetDefineInit(true);
  auto array = MakePins(pins);
  ASSERT_EQ(beam->AddConstraints(array.get(), 0), kSuccess);
  ASSERT_EQ(beam->Run(), kSuccess);
  const auto result = Result(*beam);
  // The deformation interpolates the data with least bending: per coordinate the natural
  // spline of the targets; the line of the curve adds no bending.
  for (int c = 0; c < 3; ++c) {
    std::vector<double> ys;
    for (const Pin& p : pins) ys.push_back(p.value[c]);
    const NaturalSpline spline(xs, ys);
    // Steps of 0.0275 also sample between the data points, where interpolation alone would not fix
    // the curve.
    for (int k = 0; k <= 200; ++k) {
      const double t = kT0 + (kT1 - kT0) * k / 200.0;
      const double delta = Eval(*result, t, 0)[c] - Eval(curve, t, 0)[c];
      EXPECT_NEAR(delta, spline(t), 1e-5) << "coordinate " << c << " at " << t;
    }
  }
}

namespace {

struct RunCase {
  const char* name;
  bool derivatives;   // order-1 pins between the position pins
  bool linearScalar;  // a coupled constraint: x of the deformation at one pin = z at another
  int codeLevel;
};

class BeamRuns : public testing::TestWithParam<RunCase> {};

// Position pins sit at the middle of twelve equal parts, from 2.229 to 7.271, so neither end of
// the range is pinned. The derivative pins lie at the quarters 3.375, 4.75 and 6.125, which no
// position pin shares, with ten times the tolerance.
std::vector<Pin> WavePins(bool iDerivatives, double iTol) {
  std::vector<Pin> pins;
  for (int k = 0; k < 12; ++k)
    pins.push_back(Target(Wave, kT0 + (kT1 - kT0) * (k + 0.5) / 12, 0, iTol));
  if (iDerivatives) {
    for (int k = 1; k < 4; ++k)
      pins.push_back(Target(Wave, kT0 + (kT1 - kT0) * k / 4, 1, 10 * iTol));
  }
  return pins;
}

// Σ_c Γ_c·δ_c(t1) − Σ_c Γ_c·δ_c(t2) = 0 with the targets of Wave: met by Wave itself.
QORHolder<QORIMathPlateCurvLSCArray> CoupledConstraint(double iTol) {
  auto array = QORHolder<QORIMathPlateCurvLSCArray>::Adopt(CreateCurvLSCArray(3));
  auto ppcs = MakePins({Target(Wave, 3.3, 0, iTol), Target(Wave, 6.1, 0, iTol)});
  // One row for the constraint and one column per pin, each point holding the factors of x, y and
  // z. The combination is x + 0.5·z of the miss at 3.3 minus the same at 6.1; mixing x with z is
  // what stops the coordinates from being solved separately.
  QORMathGridOfPoints grid(1, 2);
  grid.SetPoint(QORMathPoint(1.0, 0.0, 0.5), 0, 0);
  grid.SetPoint(QORMathPoint(-1.0, 0.0, -0.5), 0, 1);
  EXPECT_EQ(array->AddConstraint(iTol, ppcs.get(), grid), 0);
  return array;
}

}  // namespace

TEST_P(BeamRuns, ResultIsCurvePlusDeformationAndSuccessMeansWithinTolerance) {
  const RunCase& c = GetParam();
  const QORMathNurbsMultiForm curve = LineCurve(Uniform(kT0, kT1, 3));
  auto beam = MakeBeam(curve);
  beam->SetCodeLevel(c.codeLevel);
  const std::vector<Pin> pins = WavePins(c.derivatives, 1e-3);
  auto array = MakePins(pins);
  ASSERT_EQ(beam->AddConstraints(array.get(), 0), kSuccess);
  QORHolder<QORIMathPlateCurvLSCArray> lsc;
  if (c.linearScalar) {
    lsc = CoupledConstraint(1e-3);
    ASSERT_EQ(beam->AddConstraints(lsc.get(), 0), kSuccess);
  }
  // Both answers are allowed because the structural checks below hold either way; the tolerances
  // are checked only when the run claims success.
  const int r = beam->Run();
  ASSERT_TRUE(r == kSuccess || r == kToleranceMissed) << r;
  const auto result = Result(*beam);
  ASSERT_TRUE(AllFinite(*result));
  // Pinpoints alone: one sparse matrix of N rows for x, y and z; a linear-scalar constraint
  // couples them into one band system of 3N rows.
  QORFEMatrix* system = beam->GetEngine()->GetSystemMatrix();
  ASSERT_TRUE(system);
  // Taken after the run, since refinement adds knots and with them rows to the system.
  const int n = beam->GetEngine()->GetBasisU()->GetNumberOfVertices();
  EXPECT_EQ(system->GetMatrixType(), c.linearScalar ? 2 : 0);
  EXPECT_EQ(system->GetSizeOfMatrix(), c.linearScalar ? 3 * n : n);
  QORMathNurbsMultiForm* delta = nullptr;
  // The flag is passed by address and so needs a variable. True asks for the deformation in user
  // units, the one that can be added to the input curve.
  const bool user = true;
  ASSERT_EQ(beam->GetDeltaCurve(delta, &user), kSuccess);
  const std::unique_ptr<QORMathNurbsMultiForm> owned(delta);
  // The fixed seed makes the 50 parameters repeat from one execution to the next with the same
  // standard library.
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> dist(kT0, kT1);
  for (int k = 0; k < 50; ++k) {
    const double t = dist(gen);
    const Vec3 a = Eval(*result, t, 0), b = Eval(curve, t, 0), d = Eval(*delta, t, 0);
    for (int q = 0; q < 3; ++q) EXPECT_NEAR(a[q], b[q] + d[q], 1e-12) << t;
  }
  if (r == kSuccess) {
    EXPECT_LE(WorstRatio(*result, curve, pins), 1.0 + 1e-9);
    if (c.linearScalar) {
      const Vec3 p = Eval(*result, 3.3, 0), q = Eval(*result, 6.1, 0);
      const Vec3 cp = Eval(curve, 3.3, 0), cq = Eval(curve, 6.1, 0);
      const Vec3 tp = Wave(3.3), tq = Wave(6.1);
      // The same combination as in CoupledConstraint, written out on the measured curve: the miss
      // at 3.3 with factors 1 and 0.5, less the miss at 6.1.
      const double g = (p[0] - cp[0] - tp[0]) + 0.5 * (p[2] - cp[2] - tp[2]) -
                       (q[0] - cq[0] - tq[0]) - 0.5 * (q[2] - cq[2] - tq[2]);
      EXPECT_LE(std::fabs(g), 1e-3 * (1.0 + 1e-9));
    }
  }
  // This test sets no span limit, so 64 is a bound the solver has to keep by its own settings.
  EXPECT_LE(result->GetKnotVector()->GetNumberOfArcs(), 64);
}

// The lambda turns each case's name into the suffix of its test, so names must be unique and use
// only ASCII letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BeamRuns,
    testing::Values(RunCase{"Positions", false, false, 3}, RunCase{"Derivatives", true, false, 3},
                    RunCase{"Coupled", false, true, 3}, RunCase{"Level6", true, false, 6},
                    RunCase{"Level1", false, false, 1}),
    [](const testing::TestParamInfo<RunCase>& i) { return std::string(i.param.name); });

// The least-squares value of the linear terms, which the engine's second refinement try
// starts from: with unit weights, Σ |δ⁽ᵒ⁾(t) − T|² / tol² over the pins plus the squared
// combination of each linear-scalar constraint, measured here on the user delta curve.
// Order-1 pins are measured in solver units or in user units: the ratio is the same.
TEST(BeamLeastSquares, LinearValueIsTheWeightedMissOfTheDeformation) {
  constexpr double kTol = 1e-3;
  const QORMathNurbsMultiForm curve = LineCurve(Uniform(kT0, kT1, 3));
  auto beam = MakeBeam(curve);
  std::vector<Pin> pins = WavePins(false, kTol);
  for (const double t : {3.0, 5.2}) pins.push_back(Target(Wave, t, 1, kTol));
  auto array = MakePins(pins);
  ASSERT_EQ(beam->AddConstraints(array.get(), 0), kSuccess);
  auto lsc = CoupledConstraint(kTol);
  ASSERT_EQ(beam->AddConstraints(lsc.get(), 0), kSuccess);
  const int r = beam->Run();
  ASSERT_TRUE(r == kSuccess || r == kToleranceMissed) << r;
  QORMathNurbsMultiForm* delta = nullptr;
  const bool user = true;
  ASSERT_EQ(beam->GetDeltaCurve(delta, &user), kSuccess);
  const std::unique_ptr<QORMathNurbsMultiForm> owned(delta);
  // Measured on the delta curve directly, so the input curve does not have to be subtracted as it
  // is in WorstRatio.
  auto miss = [&](const Pin& p) {
    const Vec3 d = Eval(*delta, p.t, p.order);
    return Vec3{d[0] - p.value[0], d[1] - p.value[1], d[2] - p.value[2]};
  };
  double expected = 0.0;
  for (const Pin& p : pins) {
    const Vec3 m = miss(p);
    // A miss of 2e-4 at tolerance 1e-3 adds 0.04. The coupled term further down is added as a
    // plain square, without this division.
    expected += (m[0] * m[0] + m[1] * m[1] + m[2] * m[2]) / (p.tolerance * p.tolerance);
  }
  const Vec3 a = miss(Target(Wave, 3.3, 0, kTol)), b = miss(Target(Wave, 6.1, 0, kTol));
  const double g = a[0] + 0.5 * a[2] - b[0] - 0.5 * b[2];
  expected += g * g;
  ASSERT_GT(expected, 1e-6);  // the deformation misses its targets: a value to compare
  // The expected sum assumes unit weights, so they are set after the run and before the value is
  // computed.
  ASSERT_EQ(beam->InitWeights(1.0, true), kSuccess);
  for (const bool divide : {false, true}) {
    // A sum of squares cannot be negative, so an output left unwritten would show as -1. With unit
    // weights both settings of divide must agree.
    double value = -1.0;
    EXPECT_EQ(beam->ComputeLinearLeastSquares(value, divide), kSuccess);
    EXPECT_NEAR(value, expected, 1e-9 * expected) << divide;
  }
}

TEST(BeamRun, TargetsThatCannotBeMetMissWithAFiniteResult) {
  const QORMathNurbsMultiForm curve = LineCurve(Uniform(kT0, kT1, 2));
  struct Case {
    const char* name;
    std::vector<Pin> pins;
    int maxArcs;
  };
  std::vector<Pin> twins = WavePins(false, 1e-3);
  Pin twin = twins[4];
  // Pin 4 and its twin share the parameter 4.0625 but differ by 0.5 in y. Whatever the curve does,
  // one of them is missed by at least 0.25, or 250 times the tolerance.
  twin.value[1] += 0.5;  // two different targets at one parameter
  twins.push_back(twin);
  // A deformation of 1e-9 with tolerances at the near-zero epsilon: the weight search
  // finds no energy, phase one re-weights, and the run reports the miss.
  std::vector<Pin> tiny = WavePins(false, 1e-12);
  for (Pin& p : tiny)
    for (double& v : p.value) v *= 1e-9;
  const std::vector<Case> cases = {{"twin targets", twins, 64},
                                   {"too few spans", WavePins(false, 1e-4), 1},
                                   {"below the energy floor", tiny, 64}};
  for (const Case& c : cases) {
    auto beam = MakeBeam(curve);
    beam->SetMaxNumberOfArcs(c.maxArcs);
    auto array = MakePins(c.pins);
    ASSERT_EQ(beam->AddConstraints(array.get(), 0), kSuccess);
    EXPECT_EQ(beam->Run(), kToleranceMissed) << c.name;
    const auto result = Result(*beam);
    ASSERT_TRUE(result) << c.name;
    EXPECT_TRUE(AllFinite(*result)) << c.name;
    // The input curve already has 2 arcs, so a limit of 1 can stop refinement but cannot go below
    // 2; hence the max. Five poles then face twelve position pins.
    EXPECT_LE(result->GetKnotVector()->GetNumberOfArcs(), std::max(c.maxArcs, 2)) << c.name;
  }
}

TEST(BeamRun, TwoRunsGiveTheSameBits) {
  const QORMathNurbsMultiForm curve = LineCurve(Uniform(kT0, kT1, 3));
  auto beam = MakeBeam(curve);
  auto array = MakePins(WavePins(true, 1e-3));
  ASSERT_EQ(beam->AddConstraints(array.get(), 0), kSuccess);
  const int r1 = beam->Run();
  const auto first = Result(*beam);
  // The second run reuses the solver and its constraints as the first run left them, so it must
  // not start from the knots or weights the first one ended with.
  const int r2 = beam->Run();
  const auto second = Result(*beam);
  EXPECT_EQ(r1, r2);
  ASSERT_EQ(first->GetNumberOfControlPoints(), second->GetNumberOfControlPoints());
  for (int k = 0; k < 3 * first->GetNumberOfControlPoints(); ++k) {
    // Comparing bit patterns is stricter than ==, which would take 0.0 and -0.0 as equal.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(first->GetControlPoints()[k]),
              std::bit_cast<std::uint64_t>(second->GetControlPoints()[k]));
  }
}

TEST(BeamRun, InterruptionAtAnyReportGivesInterrupted) {
  const QORMathNurbsMultiForm curve = LineCurve(Uniform(kT0, kT1, 3));
  // Each call builds a new solver and returns the code of its run, counting the reports in
  // oReports. The counter must start at zero, because the refusal is decided from it.
  auto run = [&](int iRefuseAt, int& oReports) {
    auto beam = MakeBeam(curve);
    auto array = MakePins(WavePins(true, 1e-3));
    EXPECT_EQ(beam->AddConstraints(array.get(), 0), kSuccess);
    auto bar = QORHolder<QORHYXProgressBar>::Adopt(
        new QORHYXProgressBar([iRefuseAt, &oReports](double, const char*) {
          ++oReports;
          // False asks the solver to stop. With iRefuseAt = 3, reports 1 and 2 are accepted, the
          // third and any later one refused; with 0 nothing is refused, which gives the total
          // count.
          return iRefuseAt <= 0 || oReports < iRefuseAt;
        }));
    beam->GetEngine()->SetProgressBar(bar.get());
    return beam->Run();
  };
  int total = 0;
  EXPECT_NE(run(0, total), kInterrupted);
  ASSERT_GT(total, 1);
  // Report k exists in each rerun only because equal input gives an equal sequence of reports. The
  // last report counts too: a refusal there must still end as interrupted.
  for (int k = 1; k <= total; ++k) {
    int reports = 0;
    EXPECT_EQ(run(k, reports), kInterrupted) << "refused at report " << k << " of " << total;
  }
}

TEST(BeamSettings, RefusalsAndTheirMessages) {
  auto beam = std::make_unique<QORMathBeamFEImp>(3, 2);
  const QORMathNurbsMultiForm good = LineCurve(Uniform(kT0, kT1, 2));
  ASSERT_EQ(beam->SetCurve(&good, 50.0), kSuccess);
  const QORKnotVector kv = *good.GetKnotVector();
  const std::vector<double> poles2(2 * kv.GetNumberOfVertices(), 1.0);
  const QORMathNurbsMultiForm flat(kv, 2, 1, poles2.data(), nullptr);
  const std::vector<double> poles3(3 * kv.GetNumberOfVertices(), 1.0),
      weights(kv.GetNumberOfVertices(), 2.0);
  // Equal weights leave the shape polynomial, yet the curve must be refused all the same because
  // it carries weights.
  const QORMathNurbsMultiForm rational(kv, 3, 1, poles3.data(), weights.data());
  struct Case {
    const QORMathNurbsMultiForm* curve;
    const char* message;
  };
  for (const Case& c : {Case{&flat, "*** Only Dimension == 3 is implemented "},
                        Case{&rational, "**Erreur  Ne Traite pas les Curves rationnelles"}}) {
    // A new capture for each case keeps the message of one refusal from satisfying the search for
    // the other.
    qortest::TraceCapture trace;
    EXPECT_EQ(beam->SetCurve(c.curve, 10.0), kFailure);
    EXPECT_NE(trace.Text().find(c.message), std::string::npos) << trace.Text();
    EXPECT_EQ(beam->GetCurve()->GetDimension(), 3);  // the previous curve stays
    EXPECT_FALSE(beam->GetCurve()->IsRational());
  }
  {
    qortest::TraceCapture trace;
    QORMathNurbsMultiForm* none = nullptr;
    EXPECT_EQ(beam->GetResultCurve(none), kFailure);
    EXPECT_EQ(none, nullptr);
    EXPECT_NE(trace.Text().find("PlateFE : Erreur pas de resultat ! "), std::string::npos);
  }
  beam->SetCodeLevel(-1);
  // A negative level is not kept: the solver reads back 4, and its engine has to agree.
  EXPECT_EQ(beam->GetCodeLevel(), 4);
  EXPECT_EQ(beam->GetEngine()->GetCodeLevel(), 4);
  // No run has been made at this point, so there is no delta for these sources to select.
  EXPECT_EQ(beam->SelectDeltaSurface(3), kFailure);
  EXPECT_EQ(beam->SelectDeltaSurface(4), kFailure);
  double ee = 0.0, eq = 0.0;
  EXPECT_EQ(beam->SolveNL(ee, eq), kFailure);
  // A failing SolveNL still writes both outputs; the zeros they start from would reveal one left
  // untouched.
  EXPECT_EQ(ee, -1e25);
  EXPECT_EQ(eq, -1e25);
  EXPECT_EQ(beam->SetScale(1e-7), kFailure);
  EXPECT_EQ(beam->SetScale(2.0), kSuccess);
  // A container's failure is no error to add: without a delta the pins cannot be measured.
  auto array = MakePins(WavePins(false, 1e-3));
  ASSERT_EQ(beam->AddConstraints(array.get(), 0), kSuccess);
  // Starting from -1 shows that the sum is reset to zero even though the call fails.
  double sum = -1.0;
  {
    qortest::TraceCapture quiet;
    EXPECT_EQ(beam->AddErrorsToCuttings(nullptr, nullptr, sum, true, nullptr), kFailure);
  }
  EXPECT_EQ(sum, 0.0);
}

TEST(BeamSettings, InsufficientDegreeRaisesTheMultiplicityOnly) {
  QORMathBeamFEImp beam(2, 3);
  const QORMathNurbsMultiForm curve = LineCurve(Uniform(kT0, kT1, 2), 2);
  ASSERT_EQ(beam.SetCurve(&curve, 50.0), kSuccess);
  int mult = 0, unused = 0;
  qortest::TraceCapture trace;
  // No run follows: InitFunction alone is enough for GetDeltaCurve to have a curve to give.
  ASSERT_EQ(beam.InitFunction(2, 0, 3, mult, unused), kSuccess);
  EXPECT_NE(trace.Text().find("Warning : Insuficent UDegree in PlateFE : Automatic Increasing !"),
            std::string::npos);
  EXPECT_EQ(mult, 1);
  QORMathNurbsMultiForm* delta = nullptr;
  const bool user = false;
  ASSERT_EQ(beam.GetDeltaCurve(delta, &user), kSuccess);
  const std::unique_ptr<QORMathNurbsMultiForm> owned(delta);
  // Despite the wording of the warning the degree stays 2; what the call reports back is a
  // multiplicity of 1.
  EXPECT_EQ(delta->GetDegree(), 2);
}

TEST(BeamCreate, CreatorGivesADeletableSolver) {
  // The solver is deleted through a pointer to the base class, which is well defined only if that
  // class has a virtual destructor.
  std::unique_ptr<QORMathBeamFE> beam(CreateBeamFE(3, 2));
  ASSERT_TRUE(beam);
  EXPECT_EQ(beam->GetCodeLevel(), 3);
  // Only NaN differs from itself, so this checks that the energy is a number even before any run.
  EXPECT_EQ(beam->GetFinalEnergy(), beam->GetFinalEnergy());
}

TEST(BeamRun, SavedCopiesAreConsumedAndTheDumpNamesTheResult) {
  const QORMathNurbsMultiForm curve = LineCurve(Uniform(kT0, kT1, 3));
  auto beam = MakeBeam(curve);
  auto array = MakePins(WavePins(false, 1e-3));
  ASSERT_EQ(beam->AddConstraints(array.get(), 0), kSuccess);
  ASSERT_EQ(beam->Run(), kSuccess);
  // The saved best replaces the user delta once; then the solution serves again.
  ASSERT_EQ(beam->SaveDeltaSurface(), kSuccess);
  EXPECT_EQ(beam->SelectDeltaSurface(5), kSuccess);
  EXPECT_EQ(beam->SelectDeltaSurface(5), kSuccess);
  EXPECT_EQ(beam->SelectDeltaSurface(6), kFailure);  // nothing saved as current
  for (int source : {0, 7}) EXPECT_EQ(beam->SelectDeltaSurface(source), kFailure) << source;
  // The capture starts after the run, so the lines looked for can only come from Dump.
  qortest::TraceCapture trace;
  beam->Dump(3);
  for (const char* line : {"===== Dump BeamFE (Level : 3) ===========", "    - Energie Finale : ",
                           "    - Result Curve  Knots :", "    - Init Curve U Knots :"}) {
    EXPECT_NE(trace.Text().find(line), std::string::npos) << line << "\n" << trace.Text();
  }
}

namespace {

// A narrow bump on a gentle slope: the deformation needs many knots near kBumpAt and few
// elsewhere.
constexpr double kBumpAt = 5.5, kBumpWidth = 0.12, kBumpTol = 2e-3;

Vec3 Bump(double t) {
  const double g = std::exp(-std::pow((t - kBumpAt) / kBumpWidth, 2));
  return {0.05 * t + 0.4 * g, -0.3 * g, 0.02 * t};
}

struct Refinement {
  int code = 0;
  int arcs = 0;
  int knotsNearBump = 0;  // distinct inner knots within 4 widths of the bump
  int knotsElsewhere = 0;
  double worstPinRatio = 0.0;   // at the pins, measured on the result curve
  double worstDeviation = 0.0;  // against the bump, sampled densely between the pins
};

Refinement RefineOnBump(bool iWeightOnEnergy, bool iPercent, int iMaxArcs, int iLevel) {
  const QORMathNurbsMultiForm curve = LineCurve(Uniform(kT0, kT1, 3));
  auto beam = MakeBeam(curve);
  beam->SetCodeLevel(iLevel);
  beam->SetMaxNumberOfArcs(iMaxArcs);
  beam->GetEngine()->SetWeightOnEnergy(iWeightOnEnergy);
  if (iPercent) beam->GetEngine()->SetPercentMode();
  // The pins are 5.5 / 440 = 0.0125 apart, nearly ten to a bump width, so the bump is well sampled
  // wherever the knots go.
  constexpr int kPins = 441;
  std::vector<Pin> pins;
  for (int k = 0; k < kPins; ++k)
    pins.push_back(Target(Bump, kT0 + (kT1 - kT0) * k / (kPins - 1), 0, kBumpTol));
  auto array = MakePins(pins);
  EXPECT_EQ(beam->AddConstraints(array.get(), 0), kSuccess);
  Refinement out;
  out.code = beam->Run();
  const auto result = Result(*beam);
  EXPECT_TRUE(AllFinite(*result));
  const QORKnotVector& kv = *result->GetKnotVector();
  out.arcs = kv.GetNumberOfArcs();
  // Skips the first and last distinct knots, which are the ends of the range. GetKnots is indexed
  // from 0.
  for (int i = 1; i + 1 < kv.GetNumberOfKnots(); ++i) {
    const double t = kv.GetKnots()[i];
    // The conditional yields the counter itself, not a copy, so the increment lands in the chosen
    // field.
    ++(std::fabs(t - kBumpAt) < 4.0 * kBumpWidth ? out.knotsNearBump : out.knotsElsewhere);
  }
  out.worstPinRatio = WorstRatio(*result, curve, pins);
  // Steps of 0.0011 put about eleven samples between neighbouring pins, where an oscillation would
  // not show in worstPinRatio.
  for (int k = 0; k <= 5000; ++k) {
    const double t = kT0 + (kT1 - kT0) * k / 5000.0;
    const Vec3 r = Eval(*result, t, 0), c = Eval(curve, t, 0), b = Bump(t);
    double e = 0.0;
    for (int q = 0; q < 3; ++q) e += std::pow(r[q] - c[q] - b[q], 2);
    out.worstDeviation = std::max(out.worstDeviation, std::sqrt(e));
  }
  return out;
}

}  // namespace

struct RefineCase {
  const char* name;
  bool weightOnEnergy, percent;
  int codeLevel;
  // False does not demand a miss: the run may end either way, and a success is still checked in
  // full.
  bool meetsTolerance;  // the run is expected to end with success
  int maxArcs = 40;
};

class BeamRefinement : public testing::TestWithParam<RefineCase> {};

// The knots follow the errors: a uniform refinement would put an eleventh of the inner knots
// within four widths of the bump; here they outnumber all the others. The span limit holds,
// and a success is checked on the result curve at the pins and, densely, against the bump.
TEST_P(BeamRefinement, KnotsGoWhereTheErrorsAreWithinTheSpanLimit) {
  const RefineCase& c = GetParam();
  const int kMaxArcs = c.maxArcs;
  const Refinement r = RefineOnBump(c.weightOnEnergy, c.percent, kMaxArcs, c.codeLevel);
  std::printf("%s: code=%d arcs=%d knots near=%d elsewhere=%d pin ratio=%.4g dense dev=%.4g\n",
              c.name, r.code, r.arcs, r.knotsNearBump, r.knotsElsewhere, r.worstPinRatio,
              r.worstDeviation);
  EXPECT_LE(r.arcs, kMaxArcs);
  // The input curve has 3 arcs, so more than 3 proves that at least one knot was added.
  EXPECT_GT(r.arcs, 3);
  EXPECT_GT(r.knotsNearBump, r.knotsElsewhere);
  if (c.meetsTolerance) {
    EXPECT_EQ(r.code, kSuccess);
  }
  if (r.code == kSuccess) {
    EXPECT_LE(r.worstPinRatio, 1.0 + 1e-9);
    // Between the pins nothing holds the curve to the bump directly, so 5% is allowed there,
    // 2.1e-3 against 2e-3; at the pins only rounding is.
    EXPECT_LE(r.worstDeviation, 1.05 * kBumpTol);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BeamRefinement,
                         testing::Values(RefineCase{"Level1", false, false, 1, true},
                                         RefineCase{"Level3", false, false, 3, true},
                                         RefineCase{"Level7", false, false, 7, true},
                                         RefineCase{"Level13", false, false, 13, true},
                                         RefineCase{"EnergyPercentLevel7", true, true, 7, true},
                                         RefineCase{"EnergyLevel13", true, false, 13, false},
                                         RefineCase{"Level3At12Arcs", false, false, 3, false, 12}),
                         [](const testing::TestParamInfo<RefineCase>& i) {
                           return std::string(i.param.name);
                         });
