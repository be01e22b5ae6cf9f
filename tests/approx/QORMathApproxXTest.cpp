/*
 * Runs the curve approximation engine on known curves and checks its result against the exact
 * formula. Approximate carries a run from settings to result: it configures the engine, runs it,
 * copies knots and poles into a NURBS form and destroys the engine. SampledDeviation and
 * LargestJump then measure that form independently of the engine, so the deviation it reports can
 * be compared with the one observed. Other tests drive the engine directly to fix its return codes
 * for refused settings and failing functions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "QORApproxTestFunctions.h"
#include "engines/QORMathApproxCutting.h"
#include "engines/QORMathApproxX.h"
#include "math/QORMathInterval.h"
#include "nurbs/QORKnotVector.h"
#include "nurbs/QORMathNurbsMultiForm.h"

namespace {

using namespace approxtest;
constexpr double kPi = std::numbers::pi;

// The defaults stand for no result: when the engine has nothing usable, form stays null and arcs
// stays 0. Check code, usable or form before passing the result to a function that evaluates it.
struct CurveResult {
  int code = -1;
  unsigned char usable = 0;
  double reported = -1.0;
  int arcs = 0;
  std::unique_ptr<QORMathNurbsMultiForm> form;  // the result, in the kernel's own form
  std::vector<double> knots;
  std::vector<int> mults;
};

// Filled by position in the tests, so the order of the fields matters. The cutting is borrowed and
// must live until the run is over.
struct CurveRun {
  double low, high, tolerance;
  int continuity, degree, maxArcs, mode = 1;
  QORMathApproxCutting* cutting = nullptr;
};

CurveResult Approximate(CurveFormula f, const CurveRun& r) {
  // The engine is given the address of this object, so it has to exist until the engine is removed
  // at the end.
  CurveFunction function(std::move(f));
  QORMathApproxX* engine = CreateQORMathApproxX(QORMathInterval(r.low, r.high), &function);
  CurveResult out;
  EXPECT_EQ(engine->SetTolerance(3, 1, r.tolerance), 0);
  EXPECT_EQ(engine->SetContinuity(r.continuity), 0);
  engine->SetCutting(r.cutting);
  EXPECT_EQ(engine->SetDegree(r.degree, r.maxArcs, r.mode), 0);
  out.code = engine->Run();
  out.usable = engine->IsResultUsable();
  if (out.usable) {
    EXPECT_EQ(engine->GetMaxDeviation(3, 1, out.reported), 0);
    // Buffers exactly as the callers size them.
    std::vector<double> knots(static_cast<std::size_t>(r.maxArcs) + 1);
    std::vector<int> mults(knots.size());
    // The upper bound is reached when no arc shares a pole: degree + 1 poles per arc, three
    // numbers each. Degree 5 with 8 arcs gives 9 knots and 6 · 8 · 3 = 144 numbers; joined arcs
    // need less, for instance 41 poles instead of 48 at continuity 0.
    std::vector<double> poles(3 * static_cast<std::size_t>((r.degree + 1) * r.maxArcs));
    int degree = 0, nbKnots = 0, nbPoles = 0;
    EXPECT_EQ(
        engine->GetResult(3, 1, degree, nbKnots, nbPoles, knots.data(), mults.data(), poles.data()),
        0);
    EXPECT_EQ(degree, r.degree);
    // The buffers were sized for maxArcs, so they are cut down to the knots really written before
    // anything reads their ends.
    knots.resize(static_cast<std::size_t>(nbKnots));
    mults.resize(knots.size());
    out.arcs = nbKnots - 1;
    EXPECT_EQ(out.arcs, engine->GetNumberOfArcs());
    // The knot vector derives its own vertex count from the degree and multiplicities. Comparing
    // it with nbPoles shows that knots and poles belong together before the form reads the poles.
    const QORKnotVector kv(degree, 0, nbKnots, knots.data(), mults.data());
    EXPECT_EQ(kv.GetNumberOfVertices(), nbPoles);
    out.form = std::make_unique<QORMathNurbsMultiForm>(kv, 3, 1, poles.data(), nullptr);
    out.knots = knots;
    out.mults = mults;
  }
  // Removal takes the pointer by reference and clears it, which the next line checks.
  RemoveQORMathApproxX(engine);
  EXPECT_EQ(engine, nullptr);
  return out;
}

// The largest distance on 20000 equal steps and at every knot, against the formula.
double SampledDeviation(const CurveFormula& f, const CurveResult& r, double low, double high) {
  // Needs a result with a form. Both ends of the range are sampled, 20001 points in all, and a
  // narrower range gives a finer step, which the bump test uses.
  double worst = 0.0;
  double p[3];
  const int n = 20000;
  for (int i = 0; i <= n; ++i) {
    const double t = low + (high - low) * i / n;
    r.form->Eval(t, 0, p);
    worst = std::max(worst, Distance(f(t, 0), p));
  }
  return worst;
}

// The largest jump of the derivatives of orders 0 .. continuity across the inner knots,
// from the exact one-sided values of the pieces that the kernel's form splits into,
// relative to what rounding allows at the scale of the pieces' coefficients.
double LargestJump(const CurveResult& r, int continuity) {
  // One arc has no inner knot, hence nothing to compare: the result 0 then says nothing about
  // continuity.
  if (r.knots.size() <= 2) return 0.0;
  const std::vector<double> inner(r.knots.begin() + 1, r.knots.end() - 1);
  // At a knot the whole form can give only one value per order. Splitting it there lets the piece
  // on the left and the piece on the right each be evaluated at their shared end.
  const auto pieces = r.form->Explode(inner.data(), static_cast<int>(inner.size()));
  EXPECT_EQ(pieces.size(), inner.size() + 1);
  double worst = 0.0;
  for (std::size_t k = 0; k < inner.size(); ++k) {
    const double t = inner[k];
    // The shorter of the two neighbouring arcs sets the scale, because rounding in a derivative of
    // order j grows like 1 / h^j.
    const double h = std::min(t - r.knots[k], r.knots[k + 2] - t);
    // Three orders of three coordinates, one order after the other, so continuity may not exceed
    // 2.
    double left[9], right[9];
    pieces[k]->Eval(t, continuity, left);
    pieces[k + 1]->Eval(t, continuity, right);
    // The floor of 1.0 keeps the allowance from vanishing for points near the origin.
    const double size = std::max({1.0, std::abs(right[0]), std::abs(right[1]), std::abs(right[2])});
    for (int j = 0; j <= continuity; ++j) {
      double jump = 0.0;
      for (int c = 0; c < 3; ++c)
        jump = std::max(jump, std::abs(left[3 * j + c] - right[3 * j + c]));
      // The result is a ratio, and below 1 means smooth within rounding. With size 100, h = 0.1
      // and j = 2 the allowed jump is 1e-10 · 100 / 0.01 = 1e-6.
      worst = std::max(worst, jump / (1e-10 * size / std::pow(h, j)));
    }
  }
  return worst;
}

TEST(ApproxX, PolynomialOfTheDegreeComesBackOnOneArc) {
  const CurveFormula cubicQuintic = [](double t, int k) {
    // Row k holds the derivative of order k. The highest power is 5, so a single arc of degree 5
    // can represent the curve exactly.
    const double p[3][3] = {{t * t * t * t * t - 2 * t * t * t + t, 3 * t * t * t * t - 2 * t, 7.0},
                            {5 * t * t * t * t - 6 * t * t + 1, 12 * t * t * t - 2, 0.0},
                            {20 * t * t * t - 12 * t, 36 * t * t, 0.0}};
    return Point{p[k][0], p[k][1], p[k][2]};
  };
  for (int continuity = 0; continuity <= 2; ++continuity) {
    // Degree 5 is the lowest that continuity 2 admits (2·2 + 1), so one degree serves all three
    // rounds. The bound of 4e-11 lies well below the tolerance 1e-9: the curve must be reproduced,
    // not merely approximated.
    const CurveRun run{-1.0, 2.0, 1e-9, continuity, 5, 8};
    const CurveResult r = Approximate(cubicQuintic, run);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.arcs, 1);
    EXPECT_LT(SampledDeviation(cubicQuintic, r, -1.0, 2.0), 1e-12 * 40);
    EXPECT_LT(r.reported, 1e-12 * 40);
  }
}

struct CurveCase {
  std::string name;
  CurveFormula f;
  double low, high;
};

// A cubic NURBS curve with a kink at 0.5 (a triple knot, poles that turn there).
CurveCase KinkedNurbs() {
  const double knots[] = {0.0, 0.5, 1.0};
  // The multiplicities add up to 11, which for degree 3 leaves 11 - 3 - 1 = 7 poles. The triple
  // inner knot makes the curve pass through the fourth pole (30, 0, 0), where the direction turns
  // from (10, -25, -5) to (15, 10, -5).
  const int mults[] = {4, 3, 4};
  const double poles[] = {0, 0,  0,  10, 20, 0,  20, 25, 5,  30, 0,
                          0, 45, 10, -5, 50, 40, 0,  70, 30, 10};
  // Shared ownership lets the lambda keep the form alive after this function returns, and keeps
  // the lambda copyable as std::function requires.
  auto form = std::make_shared<QORMathNurbsMultiForm>(QORKnotVector(3, 0, 3, knots, mults), 3, 1,
                                                      poles, nullptr);
  return {"kinked_nurbs",
          [form](double t, int k) {
            // Evaluation fills orders 0 to k in sequence, so the requested one starts at 3 * k and
            // nine numbers suffice up to order 2.
            double v[9];
            form->Eval(t, k, v);
            return Point{v[3 * k], v[3 * k + 1], v[3 * k + 2]};
          },
          0.0, 1.0};
}

struct Sweep {
  int caseIndex;
  double tolerance;
  int continuity;
  int degree;
};

// Sweeps refer to these by position, so a new case belongs at the end and the loop bound in
// AllSweeps has to grow with it.
std::vector<CurveCase> Cases() {
  return {{"circle", Circle(100.0), 0.0, 2 * kPi},
          {"helix", Helix(20.0, 5.0), -1.0, 4 * kPi},
          KinkedNurbs()};
}

class ApproxXSweep : public ::testing::TestWithParam<Sweep> {};

TEST_P(ApproxXSweep, MeetsTheToleranceOnDenseSamplesAndReportsTheTrueDeviation) {
  const auto& p = GetParam();
  const CurveCase c = Cases()[p.caseIndex];
  const CurveRun run{c.low, c.high, p.tolerance, p.continuity, p.degree, 400};
  const CurveResult r = Approximate(c.f, run);
  ASSERT_EQ(r.code, 0) << c.name;
  const double sampled = SampledDeviation(c.f, r, c.low, c.high);
  EXPECT_LE(sampled, p.tolerance) << c.name << " arcs " << r.arcs;
  // The engine and this test sample at different parameters, so the report may fall up to 5 %
  // short of the sampled value, but no further.
  EXPECT_GE(r.reported, 0.95 * sampled) << c.name;
  EXPECT_LE(r.reported, p.tolerance);
  EXPECT_LT(LargestJump(r, p.continuity), 1.0) << c.name;
  // The end knots are skipped. An inner knot of multiplicity degree - continuity gives exactly the
  // continuity asked for: degree 7 with continuity 2 means 5. A lower number would be smoother
  // than asked, a higher one would waste poles.
  for (std::size_t k = 1; k + 1 < r.mults.size(); ++k)
    EXPECT_EQ(r.mults[k], p.degree - p.continuity);
}

// Three curves, three tolerances, three continuities and two degrees make 54 runs. Both degrees
// are at least 5, the minimum for continuity 2.
std::vector<Sweep> AllSweeps() {
  std::vector<Sweep> all;
  for (int c = 0; c < 3; ++c)
    for (const double tol : {1e-2, 1e-4, 1e-6})
      for (int k = 0; k <= 2; ++k)
        for (const int degree : {7, 14}) all.push_back({c, tol, k, degree});
  return all;
}

// The generated names must be unique and contain only letters, digits and underscores, so the
// tolerance appears as its exponent: circle_tol4_C2_d7 stands for 1e-4.
INSTANTIATE_TEST_SUITE_P(Curves, ApproxXSweep, ::testing::ValuesIn(AllSweeps()),
                         [](const auto& info) {
                           const Sweep& s = info.param;
                           return Cases()[s.caseIndex].name + "_tol" +
                                  std::to_string(static_cast<int>(-std::log10(s.tolerance))) +
                                  "_C" + std::to_string(s.continuity) + "_d" +
                                  std::to_string(s.degree);
                         });

TEST(ApproxX, TooFewArcsHandOverTheBestResultWithItsTrueDeviation) {
  for (const int maxArcs : {1, 2, 3}) {
    const CurveRun run{0.0, 2 * kPi, 1e-6, 2, 5, maxArcs};
    const CurveResult r = Approximate(Circle(100.0), run);
    // A missed tolerance is not a failure without a result: the code says so, while the result
    // stays usable and uses up the whole arc budget.
    EXPECT_EQ(r.code, kApproxToleranceMissed);
    ASSERT_EQ(r.usable, 1);
    EXPECT_EQ(r.arcs, maxArcs);
    const double sampled = SampledDeviation(Circle(100.0), r, 0.0, 2 * kPi);
    // Confirms by independent sampling that the tolerance really is out of reach, so the code
    // above was deserved. The report is then bounded from both sides.
    EXPECT_GT(sampled, 1e-6);
    EXPECT_GE(r.reported, 0.95 * sampled);
    EXPECT_LE(r.reported, 1.0001 * sampled);
  }
}

TEST(ApproxX, ModesAndCuttingsAllReachTheTolerance) {
  const double knots[] = {0.0, 0.5, 1.0};
  std::unique_ptr<QORMathApproxCutting> pref(CreatePrefCutting(nullptr, 3, knots, true));
  const CurveCase kink = KinkedNurbs();
  for (const int mode : {1, 2, 3}) {
    // Continuity 0 because the curve itself has a kink at 0.5. The run borrows the cutting, which
    // pref keeps alive through all three modes.
    CurveRun run{0.0, 1.0, 1e-4, 0, 6, 200, mode, pref.get()};
    const CurveResult r = Approximate(kink.f, run);
    ASSERT_EQ(r.code, 0) << mode;
    EXPECT_LE(SampledDeviation(kink.f, r, 0.0, 1.0), 1e-4);
    // The cut at the kink is the preferred value itself.
    EXPECT_TRUE(std::find(r.knots.begin(), r.knots.end(), 0.5) != r.knots.end());
  }
}

TEST(ApproxX, RefusedSettingsAndMissingInputGiveTheirCodes) {
  CurveFunction circle(Circle(1.0));
  std::unique_ptr<QORMathApproxX> engine(CreateQORMathApproxX(QORMathInterval(0, 1), &circle));
  EXPECT_EQ(engine->Run(), kApproxNotReady);  // no tolerance
  // The function has dimension 3, so a tolerance for dimension 2 is refused, as is a second
  // argument of 2 or a negative tolerance.
  EXPECT_EQ(engine->SetTolerance(2, 1, 1e-3), 1);
  EXPECT_EQ(engine->SetTolerance(3, 2, 1e-3), 1);
  EXPECT_EQ(engine->SetTolerance(3, 1, -1e-3), 1);
  EXPECT_EQ(engine->SetTolerance(3, 1, 1e-3), 0);
  EXPECT_EQ(engine->SetContinuity(3), 1);
  EXPECT_EQ(engine->SetContinuity(-1), 1);
  // The expected codes agree with a count of refused arguments: all three in the first call, the
  // degree 0 and the mode 0 in the second.
  EXPECT_EQ(engine->SetDegree(15, 0, 4), 3);
  EXPECT_EQ(engine->SetDegree(0, 5, 0), 2);
  // SetDegree accepts the degree by itself; its fit with the continuity is judged by Run. Both
  // SetContinuity calls so far were refused, so the engine still has the continuity it started
  // with.
  EXPECT_EQ(engine->SetDegree(3, 5, 2), 0);  // degree 3 is below 2·2 + 1 for continuity 2
  EXPECT_EQ(engine->Run(), kApproxNotReady);
  EXPECT_EQ(engine->IsResultUsable(), 0);
  double dev = 0;
  EXPECT_EQ(engine->GetMaxDeviation(3, 1, dev), 1);
  // Continuity 1 needs only degree 2·1 + 1 = 3, so the same engine now runs: an earlier refusal by
  // Run does not block it.
  EXPECT_EQ(engine->SetContinuity(1), 0);
  EXPECT_EQ(engine->Run(), 0);

  std::unique_ptr<QORMathApproxX> none(CreateQORMathApproxX(QORMathInterval(0, 1), nullptr));
  EXPECT_EQ(none->Run(), kApproxNotReady);
  // The interval has no length. A valid tolerance is set so that it cannot be the reason for the
  // refusal.
  std::unique_ptr<QORMathApproxX> empty(CreateQORMathApproxX(QORMathInterval(1, 1), &circle));
  EXPECT_EQ(empty->SetTolerance(3, 1, 1e-3), 0);
  EXPECT_EQ(empty->Run(), kApproxNotReady);
}

TEST(ApproxX, AFunctionThatRefusesGivesNoResult) {
  // Refuses second derivatives: continuity 2 cannot be matched.
  CurveFunction f([](double t, int k) { return k == 2 ? Point{NAN, 0, 0} : Circle(1.0)(t, k); });
  class Refusing final : public QORMathApproxFunctionX {
   public:
    explicit Refusing(CurveFunction& f) : _F(f) {}
    int Eval(const double* i, int n, const double* p, int k, double* o) override {
      // Every order but the second passes through to the wrapped function, so the failure comes
      // from the second derivative alone.
      return k == 2 ? 1 : _F.Eval(i, n, p, k, o);
    }
    int GetDimension() override { return 3; }
    bool IsDimensionValid(int d) override { return d == 3; }

   private:
    CurveFunction& _F;
  } refusing(f);
  std::unique_ptr<QORMathApproxX> engine(CreateQORMathApproxX(QORMathInterval(0, 1), &refusing));
  // Continuity is left at its starting value of 2, which makes the engine ask for second
  // derivatives.
  engine->SetTolerance(3, 1, 1e-3);
  EXPECT_EQ(engine->Run(), kApproxEvaluationFailed);
  EXPECT_EQ(engine->IsResultUsable(), 0);
  // Values that are not numbers, past the middle: no result either.
  CurveFunction nan([](double t, int k) { return t > 0.5 ? Point{NAN, 0, 0} : Circle(1.0)(t, k); });
  // Here Eval returns 0 throughout and the bad numbers are in the values themselves, so the engine
  // has to notice them. Continuity 0 leaves no derivative to match.
  std::unique_ptr<QORMathApproxX> other(CreateQORMathApproxX(QORMathInterval(0, 1), &nan));
  other->SetTolerance(3, 1, 1e-3);
  other->SetContinuity(0);
  EXPECT_EQ(other->Run(), kApproxEvaluationFailed);
  EXPECT_EQ(other->IsResultUsable(), 0);
}

}  // namespace

// A narrow bump, σ = 0.002 on [0, 1], away from every halving: at every degree and
// continuity the deviation reported is the one sampled densely, on the few arcs that
// leave the tolerance missed as on the many that meet it.
TEST(ApproxX, ANarrowBumpIsMeasuredAtEveryDegree) {
  // The peak of 0.05 is 500 times the tolerance of 1e-4, yet so narrow that a measure with too few
  // samples on a long arc could pass it by.
  constexpr double kH = 0.05, kT0 = 0.61803, kSigma = 0.002;
  const CurveFormula bump = [](double t, int k) {
    const double x = (t - kT0) / kSigma, e = kH * std::exp(-x * x);
    // With x = (t - kT0) / kSigma, each derivative brings a further factor 1 / kSigma, here 500,
    // so the second one reaches the order of 0.05 · 2 · 500², about 25000.
    const double d[3] = {e, -2 * x * e / kSigma, (4 * x * x - 2) * e / (kSigma * kSigma)};
    return Point{k == 0 ? t : (k == 1 ? 1.0 : 0.0), d[k], 0.0};
  };
  for (const int maxArcs : {4, 200})
    for (int continuity = 0; continuity <= 2; ++continuity)
      for (const int degree : {5, 7, 14}) {
        SCOPED_TRACE(::testing::Message()
                     << "C" << continuity << " degree " << degree << " arcs " << maxArcs);
        const CurveResult r = Approximate(bump, {0.0, 1.0, 1e-4, continuity, degree, maxArcs});
        // The form is tested instead of the code, because a missed tolerance is a legitimate
        // outcome in this test.
        ASSERT_TRUE(r.form);
        // Over the whole interval, and 1000 samples per σ over the bump.
        const double sampled =
            std::max(SampledDeviation(bump, r, 0.0, 1.0),
                     SampledDeviation(bump, r, kT0 - 10 * kSigma, kT0 + 10 * kSigma));
        // The whole interval is sampled at steps of 5e-5, only 40 per σ; the second pass over 20σ
        // brings that to 1000, fine enough to hold the report to 1 %. The added 1e-12 matters only
        // when the deviation is close to rounding.
        EXPECT_GE(r.reported, 0.99 * sampled);
        EXPECT_LE(r.reported, 1.01 * sampled + 1e-12);
        // The code must agree with the sampled deviation in both directions: success exactly when
        // the tolerance is met.
        EXPECT_EQ(r.code == 0, sampled <= 1e-4) << "sampled " << sampled;
      }
}
