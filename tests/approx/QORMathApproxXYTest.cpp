/*
 * Puts the surface approximation engine through known surfaces and checks the result against the
 * exact formula. Approximate configures and runs the engine, then rebuilds its knots and poles as
 * a NURBS surface. SampledDeviation measures distance patch by patch, and LargestJump compares
 * neighbouring pieces across the knot lines of one direction. Beyond accuracy, the tests cover
 * conversion to second-order continuity, an exhausted patch budget, an acceptance criterion
 * supplied by the caller, and the return codes for bad settings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "QORApproxTestFunctions.h"
#include "engines/QORDiscrPoint.h"
#include "engines/QORMathApproxCriterion.h"
#include "engines/QORMathApproxCutting.h"
#include "engines/QORMathApproxXY.h"
#include "math/QORMathFunctionXY.h"
#include "math/QORMathInterval.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORKnotVector.h"

namespace {

using namespace approxtest;
constexpr double kPi = std::numbers::pi;

struct Box {
  double u0, u1, v0, v1;
};

// Filled by position: continuities in u and v, degrees in u and v, then the budget of patches. The
// criterion is borrowed and may be null.
struct SurfaceRun {
  Box box;
  double tolerance;
  int cu, cv, du, dv, maxArcs;
  int mode = 1;
  bool convert = false;
  QORMathApproxCriterion* criterion = nullptr;
};

// As long as no usable result exists, form is null and the arc counts are 0. SampledDeviation
// divides by those counts, so check the code or usable first.
struct SurfaceResult {
  int code = -1;
  unsigned char usable = 0;
  double reported = -1.0, criterionError = -1.0;
  int arcsU = 0, arcsV = 0;
  std::vector<double> knotsU, knotsV;
  std::vector<int> multsU, multsV;
  std::unique_ptr<QORDmxNurbsBipar> form;
};

SurfaceResult Approximate(SurfaceFormula f, const SurfaceRun& r) {
  // Declared before the engine, which receives its address: destruction runs in reverse, so the
  // function outlives the engine.
  SurfaceFunction function(std::move(f));
  std::unique_ptr<QORMathApproxXY> engine(
      CreateQORMathApproxXY(nullptr, QORMathInterval(r.box.u0, r.box.u1),
                            QORMathInterval(r.box.v0, r.box.v1), &function));
  SurfaceResult out;
  EXPECT_EQ(engine->SetTolerance(3, 1, r.tolerance), 0);
  EXPECT_EQ(engine->SetContinuity(r.cu, r.cv), 0);
  engine->SetCriterion(r.criterion);
  engine->SetC2Conversion(r.convert);
  EXPECT_EQ(engine->SetDegree(r.du, r.dv, r.maxArcs, r.mode, 2, 1), 0);
  out.code = engine->Run();
  out.usable = engine->IsResultUsable();
  if (!out.usable) return out;
  EXPECT_EQ(engine->GetMaxDeviation(3, 1, out.reported), 0);
  EXPECT_EQ(engine->GetCriterionError(3, 1, out.criterionError), 0);
  // The budget counts patches over both directions together, and all of them may lie in a single
  // row. Each direction therefore needs room for maxArcs + 1 knots.
  const auto n = static_cast<std::size_t>(r.maxArcs) + 1;
  std::vector<double> ku(n), kv(n);
  std::vector<int> mu(n), mv(n);
  // Enough for patches that share no pole. Degrees 3 and 4 with 4 patches need 4 · 5 · 4 = 80
  // poles, or 240 numbers.
  std::vector<double> poles(3 * static_cast<std::size_t>((r.du + 1) * (r.dv + 1) * r.maxArcs));
  int du = 0, dv = 0, nku = 0, nkv = 0, npu = 0, npv = 0;
  EXPECT_EQ(engine->GetResult(3, 1, du, dv, nku, nkv, npu, npv, ku.data(), kv.data(), mu.data(),
                              mv.data(), poles.data()),
            0);
  engine->GetNumberOfArcs(out.arcsU, out.arcsV);
  EXPECT_EQ(out.arcsU, nku - 1);
  // The product is what the budget limits, not the arcs in each direction.
  EXPECT_LE(out.arcsU * out.arcsV, r.maxArcs);
  ku.resize(static_cast<std::size_t>(nku));
  kv.resize(static_cast<std::size_t>(nkv));
  mu.resize(ku.size());
  mv.resize(kv.size());
  const QORKnotVector kvu(du, 0, nku, ku.data(), mu.data());
  const QORKnotVector kvv(dv, 0, nkv, kv.data(), mv.data());
  // The pole counts must follow from the knots and multiplicities, or the form below would read
  // the pole grid with the wrong row length.
  EXPECT_EQ(kvu.GetNumberOfVertices(), npu);
  EXPECT_EQ(kvv.GetNumberOfVertices(), npv);
  std::vector<QORMathPoint> points;
  points.reserve(static_cast<std::size_t>(npu) * static_cast<std::size_t>(npv));
  // Flat triples become points in the order the engine delivered them; the form takes the same
  // order, so nothing is transposed.
  for (int k = 0; k < npu * npv; ++k)
    points.emplace_back(poles[3 * k], poles[3 * k + 1], poles[3 * k + 2]);
  out.form = std::make_unique<QORDmxNurbsBipar>(kvu, kvv, points.data(), nullptr);
  out.knotsU = ku;
  out.knotsV = kv;
  out.multsU = mu;
  out.multsV = mv;
  return out;
}

// The largest distance against the formula on a grid of at least 41 × 41 points in every
// patch of the result and 181 × 181 in all, several times denser than the engine's own
// measure.
double SampledDeviation(const SurfaceFormula& f, const SurfaceResult& r, const Box&) {
  double worst = 0.0, s[30];
  // Steps per patch: one arc gets 180, three get 60 each, and from five arcs on the floor of 40
  // applies. Knot lines are the ends of the patches on both sides, so they are always sampled.
  const int nu = std::max(40, 180 / r.arcsU), nv = std::max(40, 180 / r.arcsV);
  for (std::size_t a = 0; a + 1 < r.knotsU.size(); ++a)
    for (std::size_t b = 0; b + 1 < r.knotsV.size(); ++b)
      for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
          const double u = r.knotsU[a] + (r.knotsU[a + 1] - r.knotsU[a]) * i / nu;
          const double v = r.knotsV[b] + (r.knotsV[b + 1] - r.knotsV[b]) * j / nv;
          r.form->Eval(u, v, 0, s);
          worst = std::max(worst, Distance(f(u, v, 0, 0), s));
        }
  return worst;
}

// The largest jump across the inner knot lines of the derivatives across them, of orders
// 0 .. continuity, from the exact one-sided values of the pieces, relative to rounding.
double LargestJump(const SurfaceResult& r, int iDirection, int continuity) {
  // Direction 1 looks across the lines of constant u, any other value across those of constant v.
  const auto& knots = iDirection == 1 ? r.knotsU : r.knotsV;
  if (knots.size() <= 2) return 0.0;
  const std::vector<double> inner(knots.begin() + 1, knots.end() - 1);
  const auto pieces = r.form->Explode(inner.data(), static_cast<int>(inner.size()), iDirection);
  EXPECT_EQ(pieces.size(), inner.size() + 1);
  const auto& other = iDirection == 1 ? r.knotsV : r.knotsU;
  // The evaluation lists value, u, v, uu, uv, vv. The pure derivatives are thus entries 0, 1, 3 in
  // u and 0, 2, 5 in v, each entry being three numbers.
  const int index[2][3] = {{0, 1, 3}, {0, 2, 5}};  // ∂ᵏ/∂uᵏ and ∂ᵏ/∂vᵏ in the evaluation order
  double worst = 0.0;
  for (std::size_t k = 0; k < inner.size(); ++k) {
    const double h = std::min(inner[k] - knots[k], knots[k + 2] - inner[k]);
    // Each knot line is checked at nine evenly spaced places, both ends included.
    for (int s = 0; s <= 8; ++s) {
      const double w = other.front() + (other.back() - other.front()) * s / 8;
      const double u = iDirection == 1 ? inner[k] : w, v = iDirection == 1 ? w : inner[k];
      double left[30], right[30];
      // Order 2 is evaluated whatever the continuity, so that the index table holds for every
      // request; 18 of the 30 numbers are needed.
      pieces[k]->Eval(u, v, 2, left);
      pieces[k + 1]->Eval(u, v, 2, right);
      const double size =
          std::max({1.0, std::abs(right[0]), std::abs(right[1]), std::abs(right[2])});
      for (int j = 0; j <= continuity; ++j) {
        const int at = index[iDirection - 1][j];
        double jump = 0.0;
        for (int c = 0; c < 3; ++c)
          jump = std::max(jump, std::abs(left[3 * at + c] - right[3 * at + c]));
        // A ratio again, with 1 as the limit: size 100, h = 0.5 and order 2 allow a jump of 1e-9 ·
        // 100 / 0.25 = 4e-7.
        worst = std::max(worst, jump / (1e-9 * size / std::pow(h, j)));
      }
    }
  }
  return worst;
}

TEST(ApproxXY, APolynomialOfTheDegreesComesBackOnOnePatch) {
  const SurfaceFormula poly = [](double u, double v, int i, int j) {
    // (u³v, uv⁴ − v, u²v² + 1)
    const auto mono = [](double x, int e, int k) {
      // The derivative of order k of x^e is e(e - 1)…(e - k + 1) · x^(e - k): for x = 2, e = 3, k
      // = 2 it is 6 · 2 = 12.
      double c = 1.0;
      for (int r = 0; r < k; ++r) c *= e - r;
      // Past the exponent the answer is zero without calling pow. Otherwise, at u = 0, a factor 0
      // would meet an infinite negative power and give NaN, and the box does contain u = 0.
      return k > e ? 0.0 : c * std::pow(x, e - k);
    };
    return Point{mono(u, 3, i) * mono(v, 1, j),
                 mono(u, 1, i) * mono(v, 4, j) - (i == 0 ? mono(v, 1, j) : 0.0),
                 mono(u, 2, i) * mono(v, 2, j) + (i == 0 && j == 0 ? 1.0 : 0.0)};
  };
  const Box box{-1.0, 2.0, 0.5, 1.5};
  // The degrees 3 and 4 are just the highest powers of u and v, so one patch holds the surface
  // exactly. Four patches are allowed, yet one must do.
  const SurfaceResult r = Approximate(poly, {box, 1e-9, 1, 1, 3, 4, 4});
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.arcsU * r.arcsV, 1);
  EXPECT_LT(SampledDeviation(poly, r, box), 1e-12 * 50);
}

TEST(ApproxXY, APlaneFitsWithDegreeTwoAndOneArcKeepingItsParameters) {
  const SurfaceFormula plane = [](double u, double v, int i, int j) {
    // The order of the tests matters: after the higher derivatives are gone, i == 1 and j == 1
    // each mean a pure first derivative, and what remains is the position.
    if (i + j > 1) return Point{0, 0, 0};
    if (i == 1) return Point{2.0, 0.0, 1.0};
    if (j == 1) return Point{0.0, 3.0, -1.0};
    return Point{2 * u + 1, 3 * v, u - v};
  };
  const Box box{10.0, 20.0, -5.0, 7.0};
  const SurfaceResult r = Approximate(plane, {box, 1e-3, 0, 0, 2, 2, 1});
  ASSERT_EQ(r.code, 0);
  // Compared for equality on purpose: the knots must be the caller's own interval ends, not values
  // mapped to another range and back.
  EXPECT_EQ(r.knotsU, (std::vector<double>{10.0, 20.0}));
  EXPECT_EQ(r.knotsV, (std::vector<double>{-5.0, 7.0}));
  EXPECT_LT(SampledDeviation(plane, r, box), 1e-12 * 100);
}

struct Shape {
  std::string name;
  SurfaceFormula f;
  Box box;
};

// A caller's own sheet, (u, v, A sin(ωu) cos(ωv)).
SurfaceFormula WavyFormula() {
  constexpr double kA = 2.0, kW = 1.3;
  // The constants need no capture because they are constexpr and only their values are used.
  // Passing them on by reference would change that.
  return [](double u, double v, int i, int j) {
    const double lift = kA * SinDer(kW, u, i) * CosDer(kW, v, j);
    // u enters only the first coordinate and v only the second, so each contributes itself, then 1
    // for its own first derivative, then 0.
    const double pu = i == 0 && j == 0 ? u : (i == 1 && j == 0 ? 1.0 : 0.0);
    const double pv = i == 0 && j == 0 ? v : (i == 0 && j == 1 ? 1.0 : 0.0);
    return Point{pu, pv, lift};
  };
}

// The tests pick these by number: 0 sphere, 1 torus, 2 wavy. The sphere's latitudes run from -45°
// to 60° and so stay clear of the poles, where the derivative in u vanishes.
std::vector<Shape> Shapes() {
  return {{"sphere", SphereFormula(50.0), {0.0, kPi / 2, -kPi / 4, kPi / 3}},
          {"torus", TorusFormula(100.0, 30.0), {0.0, kPi / 2, 0.0, kPi / 2}},
          {"wavy", WavyFormula(), {0.0, 3.0, -1.0, 2.0}}};
}

struct Sweep {
  int shape;
  double tolerance;
  int continuity;
  int degree;
};

class ApproxXYSweep : public ::testing::TestWithParam<Sweep> {};

TEST_P(ApproxXYSweep, MeetsTheToleranceOnADenseGridAndReportsTheTrueDeviation) {
  const auto& p = GetParam();
  const Shape s = Shapes()[p.shape];
  const int degree = p.degree;
  const SurfaceResult r =
      Approximate(s.f, {s.box, p.tolerance, p.continuity, p.continuity, degree, degree, 400});
  // Stops here on failure, since the measurements below need a form to evaluate.
  ASSERT_EQ(r.code, 0) << s.name;
  const double sampled = SampledDeviation(s.f, r, s.box);
  EXPECT_LE(sampled, p.tolerance) << s.name << " " << r.arcsU << "x" << r.arcsV;
  EXPECT_GE(r.reported, 0.95 * sampled);
  EXPECT_LT(LargestJump(r, 1, p.continuity), 1.0);
  EXPECT_LT(LargestJump(r, 2, p.continuity), 1.0);
  // Inner knots carry only the multiplicity the continuity calls for, for example 5 - 2 = 3 at
  // degree 5 and continuity 2.
  for (std::size_t k = 1; k + 1 < r.multsU.size(); ++k)
    EXPECT_EQ(r.multsU[k], degree - p.continuity);
}

// 54 combinations, with the same continuity and degree in both directions. Degree 5 is the least
// that meets 2·2 + 1, and the bound 3 on s has to match Shapes.
std::vector<Sweep> AllSweeps() {
  std::vector<Sweep> all;
  for (int s = 0; s < 3; ++s)
    for (const double tol : {1e-2, 1e-4, 1e-6})
      for (int c = 0; c <= 2; ++c)
        for (const int degree : {5, 8}) all.push_back({s, tol, c, degree});
  return all;
}

INSTANTIATE_TEST_SUITE_P(Surfaces, ApproxXYSweep, ::testing::ValuesIn(AllSweeps()),
                         [](const auto& info) {
                           // Gives names such as torus_tol4_C1_d5, which also serve to select a
                           // single run.
                           const Sweep& s = info.param;
                           return Shapes()[s.shape].name + "_tol" +
                                  std::to_string(static_cast<int>(-std::log10(s.tolerance))) +
                                  "_C" + std::to_string(s.continuity) + "_d" +
                                  std::to_string(s.degree);
                         });

TEST(ApproxXY, ConversionFromC1GivesAC2Surface) {
  const Shape torus = Shapes()[1];
  for (const int degree : {4, 6}) {
    // Continuity 1 is what the patches are built with. Degree 4 is enough for that (2·1 + 1 = 3)
    // but below the 5 that continuity 2 would need directly.
    SurfaceRun run{torus.box, 1e-4, 1, 1, degree, degree, 400};
    run.convert = true;
    const SurfaceResult r = Approximate(torus.f, run);
    ASSERT_EQ(r.code, 0);
    const double sampled = SampledDeviation(torus.f, r, torus.box);
    EXPECT_LE(sampled, 1e-4);
    EXPECT_GE(r.reported, 0.95 * sampled);  // the projection is what is measured
    // With a single patch the jump checks that follow would return 0 without comparing anything.
    EXPECT_GT(r.arcsU * r.arcsV, 1);
    EXPECT_LT(LargestJump(r, 1, 2), 1.0);
    EXPECT_LT(LargestJump(r, 2, 2), 1.0);
    // After the conversion the inner multiplicity is degree - 2: 2 for degree 4, where continuity
    // 1 would have left 3.
    for (std::size_t k = 1; k + 1 < r.multsV.size(); ++k) EXPECT_EQ(r.multsV[k], degree - 2);
  }
  // Continuity 2 asked with degree 4 takes the same way.
  const SurfaceResult r = Approximate(torus.f, {torus.box, 1e-4, 2, 2, 4, 4, 400});
  // The request succeeds although degree 4 is below 2·2 + 1 and the conversion was not switched
  // on. The smoothness check that follows shows that continuity 2 was really delivered.
  ASSERT_EQ(r.code, 0);
  EXPECT_LE(SampledDeviation(torus.f, r, torus.box), 1e-4);
  EXPECT_LT(LargestJump(r, 1, 2), 1.0);
}

TEST(ApproxXY, TooFewPatchesHandOverTheBestResultWithItsTrueDeviation) {
  const Shape torus = Shapes()[1];
  for (const int maxArcs : {1, 2, 5}) {
    const SurfaceResult r = Approximate(torus.f, {torus.box, 1e-9, 2, 2, 6, 6, maxArcs});
    EXPECT_EQ(r.code, kApproxToleranceMissed);
    ASSERT_EQ(r.usable, 1);
    // Not an equality: the patches form a grid, so 5 of them exist only as 1 × 5 or 5 × 1, and a 2
    // × 2 grid stops at 4.
    EXPECT_LE(r.arcsU * r.arcsV, maxArcs);
    const double sampled = SampledDeviation(torus.f, r, torus.box);
    EXPECT_GE(r.reported, 0.95 * sampled);
    EXPECT_LE(r.reported, 1.001 * sampled);
  }
}

// Accepts a patch only when the patch passes through every target it holds, within the
// target's tolerance: a criterion of the kind the library builds.
class TargetCriterion final : public QORMathApproxCriterion {
 public:
  // The list holds borrowed pointers. The caller keeps the points alive during the run and deletes
  // them afterwards.
  explicit TargetCriterion(std::list<QORDiscrPoint*> iPoints) : _Points(std::move(iPoints)) {}
  int SetFirstOption(int) override { return 0; }
  int SetSecondOption(int) override { return 0; }
  int Evaluate(double, double u0, double u1, double v0, double v1, QORMathFunctionXY** f, double,
               double* oU, double* oV) override {
    ++calls;
    // Reset on each call, so GetMaxDistance speaks of the patch judged last and not of the whole
    // surface. A patch without targets is accepted with 0.
    _Max = 0.0;
    int accepted = 1;
    for (const QORDiscrPoint* p : _Points) {
      double u, v;
      p->GetValue2d(u, v);
      // The bounds are inclusive, so a target on a shared border is judged with the patches on
      // both sides.
      if (u < u0 || u > u1 || v < v0 || v > v1) continue;
      // The three coordinate functions are evaluated on [-1, 1] in both variables, so the
      // parameters are mapped first: u = 0.3 in [0, 1] becomes (0.6 - 1) / 1 = -0.4.
      const double s = (2 * u - u1 - u0) / (u1 - u0), t = (2 * v - v1 - v0) / (v1 - v0);
      const QORMathPoint q(f[0]->Eval(s, t), f[1]->Eval(s, t), f[2]->Eval(s, t));
      const double d = q.DistanceTo(p->GetValue3d());
      // The farthest target is handed back as a place to cut, in the surface's own parameters. The
      // outputs are optional and stay unwritten when no target is off the patch.
      if (d > _Max) {
        _Max = d;
        if (oU) *oU = u;
        if (oV) *oV = v;
      }
      // Each target is held to its own tolerance, and a distance equal to it already rejects.
      // Acceptance therefore does not depend on which target is the farthest.
      if (d >= p->GetTolerance()) accepted = 0;
    }
    return accepted;
  }
  double GetMaxDistance() override { return _Max; }
  double GetCriterionValue() override { return _Max; }
  int GetFirstOption() override { return 0; }
  int GetSecondOption() override { return 0; }
  int calls = 0;

 private:
  std::list<QORDiscrPoint*> _Points;
  double _Max = 0.0;
};

TEST(ApproxXY, ACriterionThatRejectsPatchesMakesTheEngineCutThere) {
  const Shape sphere = Shapes()[0];
  const double u = 0.3, v = 0.2, targetTolerance = 1e-8;
  const Point x = sphere.f(u, v, 0, 0);
  // The target lies exactly on the sphere, so finer patches can meet its tolerance of 1e-8
  // although the surface as a whole is asked for only 1e-2.
  auto* point = new QORDiscrPoint(QORMathPoint(x[0], x[1], x[2]), u, v, 0, targetTolerance);
  TargetCriterion criterion({point});
  SurfaceRun run{sphere.box, 1e-2, 1, 1, 6, 6, 400};
  // The run without the criterion comes first as the measure: the same settings must then yield
  // more patches once the criterion objects.
  const SurfaceResult plain = Approximate(sphere.f, run);
  run.criterion = &criterion;
  const SurfaceResult strict = Approximate(sphere.f, run);
  ASSERT_EQ(strict.code, 0);
  EXPECT_GT(criterion.calls, 0);
  EXPECT_GT(strict.arcsU * strict.arcsV, plain.arcsU * plain.arcsV);
  double s[30];
  strict.form->Eval(u, v, 0, s);
  EXPECT_LT(Distance(x, s), targetTolerance);
  EXPECT_LT(strict.criterionError, targetTolerance);
  // A knot line was put near the target: the patch that holds it is smaller than the others.
  const auto holds = [](const std::vector<double>& k, double t) {
    // upper_bound finds the first knot above t, so the arc holding t ends there and starts one
    // knot earlier: for knots 0, 0.5, 1 and t = 0.3 the width is 0.5. t has to lie below the last
    // knot.
    const auto it = std::upper_bound(k.begin(), k.end(), t);
    return *it - *(it - 1);
  };
  // The right side is the mean patch area, the whole box divided by the number of patches.
  EXPECT_LT(holds(strict.knotsU, u) * holds(strict.knotsV, v), (sphere.box.u1 - sphere.box.u0) *
                                                                   (sphere.box.v1 - sphere.box.v0) /
                                                                   (strict.arcsU * strict.arcsV));
  // Deleted only after both runs, because the criterion still holds the pointer.
  delete point;
}

TEST(ApproxXY, EveryCutModeReachesTheTolerance) {
  const Shape torus = Shapes()[1];
  for (const int mode : {0, 1, 2, 3}) {
    // Four modes share one demanding setting, continuity 2 with tolerance 1e-5. They may cut in
    // different places, but each has to finish within 400 patches.
    SurfaceRun run{torus.box, 1e-5, 2, 2, 6, 6, 400, mode};
    const SurfaceResult r = Approximate(torus.f, run);
    ASSERT_EQ(r.code, 0) << mode;
    EXPECT_LE(SampledDeviation(torus.f, r, torus.box), 1e-5) << mode;
  }
}

TEST(ApproxXY, RefusedSettingsAndMissingInputGiveTheirCodes) {
  SurfaceFunction torus(TorusFormula(100, 30));
  const QORMathInterval quarter(0, kPi / 2);
  std::unique_ptr<QORMathApproxXY> engine(CreateQORMathApproxXY(nullptr, quarter, quarter, &torus));
  EXPECT_EQ(engine->Run(), kApproxNotReady);  // no tolerance
  EXPECT_EQ(engine->SetTolerance(3, 1, 0.0), 1);
  EXPECT_EQ(engine->SetTolerance(3, 1, 1e-3), 0);
  // One bad direction is enough to refuse the pair, even when the other is valid.
  EXPECT_EQ(engine->SetContinuity(3, 0), 1);
  EXPECT_EQ(engine->SetContinuity(0, -1), 1);
  EXPECT_EQ(engine->SetDegree(12, 0, 0, 4, 0, 0), 6);
  // Only the mode -1 is out of range here, and the code is 1; in the call before, all six
  // arguments are refused and the code is 6.
  EXPECT_EQ(engine->SetDegree(2, 2, 16, -1, 2, 1), 1);
  EXPECT_EQ(engine->SetContinuity(1, 1), 0);
  EXPECT_EQ(engine->Run(), kApproxNotReady);  // degree 2 below 2·1 + 1
  EXPECT_EQ(engine->IsResultUsable(), 0);
  // Setting valid degrees makes the same engine ready again, without repeating the tolerance or
  // the continuity.
  EXPECT_EQ(engine->SetDegree(5, 5, 16, 1, 2, 1), 0);
  EXPECT_EQ(engine->Run(), 0);

  // The interval runs to about 1.57, so roughly the last third in u yields NaN. The evaluation
  // itself still returns 0, which leaves the engine to find the bad values.
  SurfaceFunction nan([](double u, double v, int i, int j) {
    return u > 1.0 ? Point{NAN, 0, 0} : TorusFormula(100, 30)(u, v, i, j);
  });
  std::unique_ptr<QORMathApproxXY> broken(CreateQORMathApproxXY(nullptr, quarter, quarter, &nan));
  broken->SetTolerance(3, 1, 1e-3);
  EXPECT_EQ(broken->Run(), kApproxEvaluationFailed);
  EXPECT_EQ(broken->IsResultUsable(), 0);

  std::unique_ptr<QORMathApproxXY> none(CreateQORMathApproxXY(nullptr, quarter, quarter, nullptr));
  EXPECT_EQ(none->Run(), kApproxNotReady);
  std::unique_ptr<QORMathApproxXY> flat(
      CreateQORMathApproxXY(nullptr, quarter, QORMathInterval(1, 1), &torus));
  flat->SetTolerance(3, 1, 1e-3);
  EXPECT_EQ(flat->Run(), kApproxNotReady);
}

}  // namespace
