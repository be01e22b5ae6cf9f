/*
 * Runs the curve and surface approximation operators on shapes whose exact points can be evaluated
 * and checks the outcome by dense sampling, so the deviation an operator reports is tested as well
 * as its result. A typical test creates geometry in a factory, creates an operator with
 * QORSkillRunByCaller, sets continuity, tolerance and degree, calls Run and reads the result
 * before Remove. Continuity goes before the degree because it decides the lowest degree accepted.
 * The shapes range from smooth ones to kinked NURBS, bumps much narrower than a patch and jumps.
 * Other tests drive the evaluation functions directly, with refused orders and parameters just
 * outside the interval.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "GeoApprox/src/QORApproxCurveFunc.h"
#include "GeoApprox/src/QORApproxSurfFunc.h"
#include "QORApproxCurve.h"
#include "QORApproxSurface.h"
#include "engines/QORDiscrPoint.h"
#include "engines/QORMathApproxCriterion.h"
#include "engines/QORMathApproxCutting.h"
#include "engines/QORMathApproxX.h"
#include "geometry/QORCurve.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORGeoFactoryProtected.h"
#include "geometry/QORNurbsCurve.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPlane.h"
#include "geometry/QORSurface.h"
#include "math/QORMathFunctionXY.h"
#include "math/QORMathGrid.h"
#include "math/QORMathSetOfPoints.h"
#include "nurbs/QORDmxNurbsMultiForm.h"
#include "nurbs/QORKnotVector.h"
#include "operators/QORDmxApproxSurface.h"
#include "support/QORTestSupport.h"

namespace {

constexpr double kPi = std::numbers::pi;

// A caller's own surface: a wavy sheet with exact derivatives to the fourth mixed one.
// S = (u, v, A sin(ωu) cos(ωv)).
class Wavy final : public QORSurface {
 public:
  Wavy() : QORSurface(QORSurLimits(QORSurParam(0.0, -1.0), QORSurParam(3.0, 2.0))) {}
  static constexpr double A = 2.0, W = 1.3;
  // The derivative of z of order i in u and j in v, as the product of one entry from either table;
  // i and j must lie in 0..3. For (2, 2) the signs cancel: (−W² sin)(−W² cos) gives A W⁴ sin cos.
  // EvalFrame stops at total order 3, so the tests call this directly for the fourth mixed
  // derivative.
  static double Z(double u, double v, int i, int j) {
    const double su[4] = {std::sin(W * u), W * std::cos(W * u), -W * W * std::sin(W * u),
                          -W * W * W * std::cos(W * u)};
    const double cv[4] = {std::cos(W * v), -W * std::sin(W * v), -W * W * std::cos(W * v),
                          W * W * W * std::sin(W * v)};
    return A * su[i] * cv[j];
  }
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override {
    // The frame is cleared first and filled order by order, so a field above the requested order
    // holds its default and not a value from an earlier call.
    f = QORSurfaceFrame();
    f.S = {u, v, Z(u, v, 0, 0)};
    if (order < 1) return;
    f.Su = {1, 0, Z(u, v, 1, 0)};
    f.Sv = {0, 1, Z(u, v, 0, 1)};
    if (order < 2) return;
    f.Suu = {0, 0, Z(u, v, 2, 0)};
    f.Suv = {0, 0, Z(u, v, 1, 1)};
    f.Svv = {0, 0, Z(u, v, 0, 2)};
    if (order < 3) return;
    f.Suuu = {0, 0, Z(u, v, 3, 0)};
    f.Suuv = {0, 0, Z(u, v, 2, 1)};
    f.Suvv = {0, 0, Z(u, v, 1, 2)};
    f.Svvv = {0, 0, Z(u, v, 0, 3)};
  }
};

// A torus of radii 100 and 30 over a quarter in each direction.
class QuarterTorus final : public QORSurface {
 public:
  QuarterTorus() : QORSurface(QORSurLimits(QORSurParam(0, 0), QORSurParam(kPi / 2, kPi / 2))) {}
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override {
    const double cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v);
    // Distance of the point from the torus axis: 130 at v = 0 down to 100 at v = π/2. Its
    // derivative in v is −30 sin v, which is where the factors of Sv, Suv and Suvv come from.
    const double w = 100 + 30 * cv;
    f = QORSurfaceFrame();
    f.S = {w * cu, w * su, 30 * sv};
    if (order < 1) return;
    f.Su = {-w * su, w * cu, 0};
    f.Sv = {-30 * sv * cu, -30 * sv * su, 30 * cv};
    if (order < 2) return;
    f.Suu = {-w * cu, -w * su, 0};
    f.Suv = {30 * sv * su, -30 * sv * cu, 0};
    f.Svv = {-30 * cv * cu, -30 * cv * su, -30 * sv};
    if (order < 3) return;
    f.Suuu = {w * su, -w * cu, 0};
    f.Suuv = {30 * sv * cu, 30 * sv * su, 0};
    f.Suvv = {30 * cv * su, -30 * cv * cu, 0};
    f.Svvv = {30 * sv * cu, 30 * sv * su, -30 * cv};
  }
};

// A planar curve of the factory without knot vector: a circle of radius 100.
class Circle final : public QORCurve {
 public:
  Circle() : QORCurve(QORCrvLimits(0.0, 2 * kPi)) {}
  void EvalAt(double t, int order, QORMathPoint& p, QORMathVector* d1,
              QORMathVector* d2) const override {
    p = {100 * std::cos(t), 100 * std::sin(t), 0};
    // A derivative is written when the order asks for it and the caller gave a pointer; either may
    // be missing.
    if (order >= 1 && d1) *d1 = {-100 * std::sin(t), 100 * std::cos(t), 0};
    if (order >= 2 && d2) *d2 = {-100 * std::cos(t), -100 * std::sin(t), 0};
  }
};

// Compares the curves at equal parameters, not at nearest points, so a result that drifts along
// the curve counts as an error. The 20001 samples give a lower bound of the true maximum, so a
// reported deviation should not fall noticeably below it.
double CurveDeviation(const QORCurve& iExact, const QORCurve& iResult, double a, double b) {
  double worst = 0.0;
  for (int i = 0; i <= 20000; ++i) {
    const double t = a + (b - a) * i / 20000;
    worst = std::max(worst, iExact.EvalPoint(t).DistanceTo(iResult.EvalPoint(t)));
  }
  return worst;
}

// The same on 151 × 151 points, borders included. On the unit square the step is about 0.0067, too
// coarse for a bump of width 0.002; BumpDeviation serves there.
double SurfaceDeviation(const QORSurface& iExact, const QORSurface& iResult, double u0, double u1,
                        double v0, double v1) {
  double worst = 0.0;
  for (int i = 0; i <= 150; ++i)
    for (int j = 0; j <= 150; ++j) {
      const QORSurParam p(u0 + (u1 - u0) * i / 150, v0 + (v1 - v0) * j / 150);
      worst = std::max(worst, iExact.EvalPoint(p).DistanceTo(iResult.EvalPoint(p)));
    }
  return worst;
}

TEST(ApproxCurveOperator, ACircleWithoutKnotsComesBackWithinTheToleranceOnSixteenArcsAtMost) {
  QORGeoFactory factory;
  Circle* circle = factory.Create<Circle>();
  QORApproxCurve* approx = CreateApproxCurve(&factory, circle, QORSkillRunByCaller);
  ASSERT_NE(approx, nullptr);
  EXPECT_EQ(approx->SetTolerance(1e-4), 0);
  EXPECT_EQ(approx->SetDegree(5, 100, 1), 0);  // 5 = 2·2 + 1 with the default continuity
  EXPECT_EQ(approx->Run(), 0);
  QORNurbsCurve* result = approx->GetResult();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(approx->GetApproxFlag(), 1);
  const double sampled = CurveDeviation(*circle, *result, 0, 2 * kPi);
  EXPECT_LE(sampled, 1e-4);
  // The true maximum may lie between samples, so the reported deviation should be no smaller than
  // the sampled one; 5 % is left for an estimate slightly short of it.
  EXPECT_GE(approx->GetMaxDeviation(), 0.95 * sampled);
  EXPECT_EQ(result->GetLimits().GetLow().GetParam(), 0.0);
  EXPECT_EQ(result->GetLimits().GetHigh().GetParam(), 2 * kPi);
  Remove(approx);
  Remove(static_cast<QORApproxCurve*>(nullptr));
}

TEST(ApproxCurveOperator, SettersRefuseAndKeepTheirValues) {
  QORGeoFactory factory;
  QORApproxCurve* approx =
      CreateApproxCurve(&factory, factory.Create<Circle>(), QORSkillRunByCaller);
  // The two refusals must leave the default continuity 2 in place: degree 4 is then refused
  // because 5 is needed. The returned number counts the refused arguments, 3 for the call with 15,
  // 0 and 4. Once continuity 0 is set the bound drops to 2·0 + 1 = 1 and degree 1 passes.
  EXPECT_EQ(approx->SetContinuity(-1), 1);
  EXPECT_EQ(approx->SetContinuity(3), 1);
  EXPECT_EQ(approx->SetDegree(4, 10, 1), 1);  // below 2·2 + 1
  EXPECT_EQ(approx->SetDegree(15, 0, 4), 3);
  EXPECT_EQ(approx->SetContinuity(0), 0);
  EXPECT_EQ(approx->SetDegree(1, 10, 3), 0);
  Remove(approx);
}

TEST(ApproxCurveOperator, AKinkedNurbsCurveIsCutAtItsKinkAndMeetsTheTolerance) {
  QORGeoFactory factory;
  const double knots[] = {0.0, 0.5, 1.0};
  // The inner knot 0.5 has multiplicity 3, equal to the degree, so the curve is continuous there
  // but its tangent may jump, and with these poles it does. The pole count follows: 4 + 3 + 4 − 3
  // − 1 = 7.
  const int mults[] = {4, 3, 4};
  const QORMathPoint poles[] = {{0, 0, 0},    {10, 20, 0}, {20, 25, 5}, {30, 0, 0},
                                {45, 10, -5}, {50, 40, 0}, {70, 30, 10}};
  QORNurbsCurve* kinked =
      QORGeoFactoryProtected::GetFactoryProtectedInterface(&factory)->CreateNurbsCurve(
          QORKnotVector(3, 0, 3, knots, mults), 0, QORMathSetOfPoints(7, poles), nullptr);
  QORApproxCurve* approx = CreateApproxCurve(&factory, kinked, QORSkillRunByCaller);
  // Continuity 0 lets the result bend sharply at a knot; a smoother result would have to round the
  // corner off.
  approx->SetContinuity(0);
  approx->SetTolerance(1e-5);
  approx->SetDegree(6, 64, 2);
  EXPECT_EQ(approx->Run(), 0);
  ASSERT_NE(approx->GetResult(), nullptr);
  const QORKnotVector* kv = approx->GetResult()->GetKnotVector();
  EXPECT_GT(kv->LocateKnot(0.5, 0.0), 0);  // the preferred value itself
  EXPECT_LE(CurveDeviation(*kinked, *approx->GetResult(), 0, 1), 1e-5);
  Remove(approx);
}

TEST(ApproxCurveOperator, TheDefaultNumberOfArcsFollowsTheKnotsOfTheCurve) {
  QORGeoFactory factory;
  const double knots[] = {0.0, 0.5, 1.0};
  const int mults[] = {4, 3, 4};
  const QORMathPoint poles[] = {{0, 0, 0},    {10, 20, 0}, {20, 25, 5}, {30, 0, 0},
                                {45, 10, -5}, {50, 40, 0}, {70, 30, 10}};
  QORCurve* kinked =
      QORGeoFactoryProtected::GetFactoryProtectedInterface(&factory)->CreateNurbsCurve(
          QORKnotVector(3, 0, 3, knots, mults), 0, QORMathSetOfPoints(7, poles), nullptr);
  struct Case {
    QORCurve* curve;
    int expectedArcs;
  };
  // Out of reach: the run ends on its limit of arcs, with a usable result.
  for (const Case& c : {Case{factory.Create<Circle>(), 16}, Case{kinked, 2 * 3 - 2}}) {
    QORApproxCurve* approx = CreateApproxCurve(&factory, c.curve, QORSkillRunByCaller);
    // The tolerance cannot be met with coordinates of this size, so the cap on arcs ends the run:
    // 16 for a curve without knots, 2 · 3 − 2 = 4 for one with three knots. Run still answers 0
    // and the flag is 1, so a caller has to read GetMaxDeviation to learn that the tolerance was
    // missed.
    approx->SetTolerance(1e-15);
    EXPECT_EQ(approx->Run(), 0);
    ASSERT_NE(approx->GetResult(), nullptr);
    EXPECT_EQ(approx->GetApproxFlag(), 1);
    EXPECT_EQ(approx->GetResult()->GetKnotVector()->GetNumberOfArcs(), c.expectedArcs);
    approx->SetDegree(8, 3, 1);  // an explicit maximum replaces both defaults
    approx->Run();
    EXPECT_EQ(approx->GetResult()->GetKnotVector()->GetNumberOfArcs(), 3);
    Remove(approx);
  }
}

// A failed run after a successful one must not look like a success: the result reference
// is cleared, the earlier curve stays in the factory, the code stays 0.
TEST(ApproxCurveOperator, AFailedRunAfterASuccessLeavesNoResult) {
  QORGeoFactory factory;
  QORApproxCurve* approx =
      CreateApproxCurve(&factory, factory.Create<Circle>(), QORSkillRunAtCreation);
  ASSERT_NE(approx->GetResult(), nullptr);
  // Counted after the first result exists, so an equal count later shows that the failed run
  // neither added a curve nor deleted the earlier one.
  const int objects = factory.GetNumberOfObjects();
  approx->SetTolerance(-1.0);  // refused by the engine
  EXPECT_EQ(approx->Run(), 0);
  EXPECT_EQ(approx->GetResult(), nullptr);
  EXPECT_EQ(factory.GetNumberOfObjects(), objects);
  Remove(approx);
}

TEST(ApproxCurveOperator, EveryRunReadsTheLimitsItIsGiven) {
  QORGeoFactory factory;
  Circle* circle = factory.Create<Circle>();
  QORApproxCurve* approx = CreateApproxCurve(&factory, circle, QORSkillRunByCaller);
  const auto limitsOfResult = [&] {
    EXPECT_EQ(approx->Run(), 0);
    const QORCrvLimits& l = approx->GetResult()->GetLimits();
    return std::pair{l.GetLow().GetParam(), l.GetHigh().GetParam()};
  };
  QORCrvLimits half(0.0, kPi);
  approx->SetLimits(&half);
  EXPECT_EQ(limitsOfResult(), std::pair(0.0, kPi));
  // Null withdraws the override. The curve's limits are changed after the operator was created, so
  // [1, 2] comes back only if Run reads them afresh.
  approx->SetLimits(nullptr);
  circle->SetLimits(QORCrvLimits(1.0, 2.0));
  EXPECT_EQ(limitsOfResult(), std::pair(1.0, 2.0));  // the curve's own, read again
  Remove(approx);
}

TEST(ApproxCurveOperator, MissingInputGives33) {
  QORGeoFactory factory;
  QORApproxCurve* noCurve = CreateApproxCurve(&factory, nullptr, QORSkillRunByCaller);
  EXPECT_EQ(noCurve->Run(), 33);
  Remove(noCurve);
  Circle circle;
  QORApproxCurve* noFactory = CreateApproxCurve(nullptr, &circle, QORSkillRunByCaller);
  EXPECT_EQ(noFactory->Run(), 33);
  Remove(noFactory);
}

TEST(ApproxCurveOperator, TheFunctionRefusesOutsideItsIntervalAndOrdersAboveTwo) {
  Circle circle;
  QORApproxCurveFunc f(&circle);
  const double range[2] = {0.0, 1.0};
  const double inside[2] = {0.0, 1.0};
  // A few units in the last place above 1: the interval is checked with no margin. The first
  // parameter, 0.5, is valid, yet out[0] stays 7, so the check comes before the first write.
  const double outside[2] = {0.5, 1.0 + 1e-15};
  double out[6] = {7, 7, 7, 7, 7, 7};
  EXPECT_EQ(f.Eval(range, 2, outside, 0, out), 1);
  EXPECT_EQ(out[0], 7.0);
  EXPECT_EQ(f.Eval(range, 2, inside, 3, out), 1);  // was 0 with nothing written
  EXPECT_EQ(out[0], 7.0);
  EXPECT_EQ(f.Eval(range, 2, inside, 2, out), 0);
  // out holds three coordinates per parameter in turn, so out[3] is the x of the second parameter,
  // t = 1, and −100 cos 1 its second derivative.
  EXPECT_NEAR(out[3], -100 * std::cos(1.0), 1e-12);
  EXPECT_EQ(f.Eval(range, 1, nullptr, 0, out), 1);
}

TEST(ApproxCurveOperator, RunApproxCurveHandsOverAMultiForm) {
  QORGeoFactory factory;
  Circle* circle = factory.Create<Circle>();
  double deviation = -1.0;
  QORMathNurbsMultiForm* form = nullptr;
  RunApproxCurve(&factory, circle, 1e-3, &deviation, &form);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetDegree(), 5);
  double worst = 0.0, p[3];
  for (int i = 0; i <= 5000; ++i) {
    const double t = 2 * kPi * i / 5000;
    form->Eval(t, 0, p);
    worst = std::max(worst, std::hypot(p[0] - 100 * std::cos(t), p[1] - 100 * std::sin(t), p[2]));
  }
  EXPECT_LE(worst, 1e-3);
  EXPECT_GE(deviation, 0.95 * worst);
  // The caller owns the form it was handed and deletes it.
  delete form;
  // A non-null value that is not dereferenced: it stands for whatever the caller's variable held
  // before, and it must be null after a run without a curve.
  form = reinterpret_cast<QORMathNurbsMultiForm*>(&factory);
  RunApproxCurve(&factory, nullptr, 1e-3, &deviation, &form);
  EXPECT_EQ(form, nullptr);
}

TEST(ApproxSurfaceOperator, ACallersSurfaceAndATorusComeBackWithinTheTolerance) {
  QORGeoFactory factory;
  qortest::TraceCapture trace;
  Wavy* wavy = factory.Create<Wavy>();
  QORSurLimits limits = wavy->GetLimits();
  // This creator runs at once: the result is there without a call of Run. No tolerance was set,
  // and the sampled deviation is held to the factory's resolution.
  QORGeoApproxSurface* approx = CreateGeoApproxSurface(&factory, wavy, limits);
  ASSERT_NE(approx, nullptr);
  ASSERT_NE(approx->GetResult(), nullptr);
  const double sampled = SurfaceDeviation(*wavy, *approx->GetResult(), 0, 3, -1, 2);
  EXPECT_LE(sampled, factory.GetResolution(0));
  EXPECT_GE(approx->GetMaxDeviation(), 0.95 * sampled);
  // The trace is compared as a whole, with its leading line break and the blank before the second
  // line break of the cutting messages. A surface without knots is cut by halves in both
  // directions, where one with knots gets preferred cuts.
  EXPECT_EQ(trace.Text(),
            "\nApproximation avec decoupes dichotomiques suivant U\n"
            "Approximation avec decoupes dichotomiques suivant V \n"
            "Approximation sans conversion C2\n");
  Remove(static_cast<QORApproxSurface*>(approx));

  QuarterTorus* torus = factory.Create<QuarterTorus>();
  QORApproxSurface* t = CreateApproxSurface(&factory, torus, QORSkillRunByCaller);
  t->SetTolerance(1e-5);
  EXPECT_EQ(t->Run(), 0);
  ASSERT_NE(t->GetResult(), nullptr);
  EXPECT_LE(SurfaceDeviation(*torus, *t->GetResult(), 0, kPi / 2, 0, kPi / 2), 1e-5);
  EXPECT_EQ(t->GetApproxError(), t->GetMaxDeviation());
  Remove(t);
}

// A quadratic NURBS surface with a kink along u = 0.3 (a double knot), away from the
// halves that a dichotomic cutting would choose.
QORNurbsSurface* KinkedSheet(QORGeoFactory& iFactory) {
  // Multiplicity 2 at u = 0.3 equals the degree, which permits a crease. The poles number 3 + 2 +
  // 3 − 2 − 1 = 5 in u and 3 + 3 − 2 − 1 = 3 in v, the size of the grid.
  const double ku[] = {0.0, 0.3, 1.0}, kv[] = {-1.0, 1.0};
  const int mu[] = {3, 2, 3}, mv[] = {3, 3};
  QORMathGridOfPoints grid(5, 3);
  // Row i = 2 holds the poles of the sheet's curve along u = 0.3. Raised by 8 it makes the crease,
  // and (i · j) % 3 adds some relief across v: pole (2, 1) has height 8 + 2 = 10.
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 3; ++j)
      grid.SetPoint(QORMathPoint(10.0 * i, 7.0 * j, (i == 2 ? 8.0 : 0.0) + (i * j) % 3), i, j);
  return QORGeoFactoryProtected::GetFactoryProtectedInterface(&iFactory)->CreateNurbsSurface(
      QORKnotVector(2, 0, 3, ku, mu), QORKnotVector(2, 0, 2, kv, mv), 0, grid, nullptr);
}

// A surface that has no knots of its own and takes those of an inner surface.
class InnerKnots final : public QORSurface {
 public:
  explicit InnerKnots(const QORSurface* iInner) : QORSurface(iInner->GetLimits()), _Inner(iInner) {}
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override {
    _Inner->EvalFrame(u, v, order, f);
  }
  const QORSurface* GetInnerSurface() const override { return _Inner; }

 protected:
  // Answers to kInnerKnotSurface besides the types of the base. Together with GetInnerSurface this
  // marks the surface as having knots to borrow; its evaluation just forwards.
  bool HasType(std::uint32_t iType) const override {
    return iType == static_cast<std::uint32_t>(QORGeoType::kInnerKnotSurface) ||
           QORSurface::HasType(iType);
  }

 private:
  // Referenced, not owned: the inner surface must outlive this one.
  const QORSurface* _Inner;
};

TEST(ApproxSurfaceOperator, ASurfaceIsCutAtItsOwnOrItsInnerSurfacesKnotsAndComesBackExactly) {
  QORGeoFactory factory;
  QORNurbsSurface* nurbs = KinkedSheet(factory);
  for (QORSurface* surface : {static_cast<QORSurface*>(nurbs),
                              static_cast<QORSurface*>(factory.Create<InnerKnots>(nurbs))}) {
    qortest::TraceCapture trace;
    QORApproxSurface* a = CreateApproxSurface(&factory, surface, QORSkillRunByCaller);
    a->SetTolerance(1e-9);
    a->SetContinuity(0, 0);
    // Cut at 0.3, both parts are quadratic and degree 3 holds them exactly, which makes 1e-9
    // reachable on few patches. Without that cut the crease would lie inside a patch, where one
    // polynomial cannot follow it.
    a->SetDegree(3, 3, 16, 1, 1);
    EXPECT_EQ(a->Run(), 0);
    ASSERT_NE(a->GetResult(), nullptr);
    EXPECT_GT(a->GetResult()->GetKnotVectorU()->LocateKnot(0.3, 0.0), 0);  // the knot itself
    EXPECT_LE(SurfaceDeviation(*nurbs, *a->GetResult(), 0, 1, -1, 1), 1e-9);
    EXPECT_EQ(trace.Text(),
              "\nApproximation avec decoupes preferentielles suivant U\n"
              "Approximation avec decoupes preferentielles suivant V \n"
              "Approximation sans conversion C2\n");
    Remove(a);
  }
}

// As the plate builder turns its initial plane into a NURBS: degree 2, one patch, mode 0.
TEST(ApproxSurfaceOperator, APlaneComesBackOnOnePatchOfDegreeTwoWithItsParameters) {
  QORGeoFactory factory;
  QORPlane* plane =
      factory.CreatePlane(QORMathPoint(1, 2, 3), QORMathVector(2, 0, 1), QORMathVector(0, 3, -1),
                          QORSurLimits(QORSurParam(-4, 10), QORSurParam(6, 25)));
  QORApproxSurface* a = CreateApproxSurface(&factory, plane, QORSkillRunByCaller);
  // Continuity goes first: degree 2 is accepted with continuity 0 but not with 1 or 2. One patch
  // is enough because a plane is linear in u and v.
  EXPECT_EQ(a->SetContinuity(0, 0), 0);
  EXPECT_EQ(a->SetDegree(2, 2, 1, 0, 1), 0);
  EXPECT_EQ(a->Run(), 0);
  const QORNurbsSurface* nurbs = a->GetResult();
  ASSERT_NE(nurbs, nullptr);
  EXPECT_EQ(nurbs->GetKnotVectorU()->GetNumberOfArcs(), 1);
  EXPECT_EQ(nurbs->GetKnotVectorV()->GetNumberOfArcs(), 1);
  EXPECT_EQ(nurbs->GetKnotVectorU()->GetDegree(), 2);
  // The same point at the same (u, v), not only the same plane.
  EXPECT_LT(SurfaceDeviation(*plane, *nurbs, -4, 6, 10, 25), 1e-9);
  Remove(a);
}

TEST(ApproxSurfaceOperator, SetDegreeFollowsItsRules) {
  QORGeoFactory factory;
  QORApproxSurface* a = CreateApproxSurface(&factory, factory.Create<Wavy>(), QORSkillRunByCaller);
  struct Case {
    int continuityU, continuityV, degreeU, degreeV, arcs, mode, count, refused;
  };
  // The lowest degree is 2c + 2, with c the continuity capped at 1: 4 for continuity 1 or 2, and 2
  // for continuity 0. Degree 11 is accepted and 12 refused; modes 0, 1 and 3 pass, −1 and 4 do
  // not. The answer counts the refused arguments, so the last case gives 4: degree 12, 0 patches,
  // mode −1 and count 0, while degree 8 passes.
  for (const Case& c : {Case{2, 2, 3, 4, 16, 0, 1, 1},   // continuity 2 counts as 1: 3 refused
                        Case{2, 2, 4, 11, 16, 3, 1, 0},  //
                        Case{1, 1, 4, 3, 16, 1, 1, 1},   //
                        Case{0, 0, 2, 11, 1, 0, 1, 0},   //
                        Case{0, 0, 1, 12, 1, 0, 1, 2},   //
                        Case{2, 0, 8, 8, 16, -1, 1, 1},  // a negative mode is refused
                        Case{2, 0, 8, 8, 16, 4, 1, 1},   //
                        Case{2, 0, 8, 8, 16, 1, 0, 1},   // engine count 0 alone
                        Case{2, 0, 12, 8, 0, -1, 0, 4}}) {
    ASSERT_EQ(a->SetContinuity(c.continuityU, c.continuityV), 0);
    EXPECT_EQ(a->SetDegree(c.degreeU, c.degreeV, c.arcs, c.mode, c.count), c.refused)
        << c.degreeU << " " << c.degreeV << " " << c.mode << " " << c.count;
  }
  EXPECT_EQ(a->SetContinuity(0, 3), 1);
  EXPECT_EQ(a->SetContinuity(-1, 0), 1);
  Remove(a);
}

// Out of reach of the patches, the run hands over its best surface with the engine's code,
// the flag and the true deviation.
TEST(ApproxSurfaceOperator, TooFewPatchesGiveTheEnginesCodeWithTheBestSurface) {
  QORGeoFactory factory;
  QuarterTorus* torus = factory.Create<QuarterTorus>();
  QORApproxSurface* a = CreateApproxSurface(&factory, torus, QORSkillRunByCaller);
  a->SetTolerance(1e-9);
  a->SetDegree(5, 5, 4, 1, 1);
  // Unlike the curve operator, which answers 0 at its cap of arcs, this one reports the miss in
  // its code and still leaves a surface.
  EXPECT_EQ(a->Run(), kApproxToleranceMissed);
  ASSERT_NE(a->GetResult(), nullptr);
  EXPECT_EQ(a->GetApproxFlag(), 1);
  const double sampled = SurfaceDeviation(*torus, *a->GetResult(), 0, kPi / 2, 0, kPi / 2);
  EXPECT_GT(sampled, 1e-9);
  // Bounded on both sides: the error may be neither understated by more than 5 % nor overstated by
  // more than 1 %.
  EXPECT_GE(a->GetApproxError(), 0.95 * sampled);
  EXPECT_LE(a->GetApproxError(), 1.01 * sampled);
  Remove(a);
}

TEST(ApproxSurfaceOperator, MissingInputAndDegenerateLimitsGiveTheirCodes) {
  QORGeoFactory factory;
  QORApproxSurface* none = CreateApproxSurface(&factory, nullptr, QORSkillRunByCaller);
  EXPECT_EQ(none->Run(), 33);
  Remove(none);
  Wavy wavy;
  QORApproxSurface* noFactory = CreateApproxSurface(nullptr, &wavy, QORSkillRunByCaller);
  EXPECT_EQ(noFactory->Run(), 33);
  Remove(noFactory);
  QORApproxSurface* flat = CreateApproxSurface(&factory, &wavy, QORSkillRunByCaller);
  // The first limits have no extent in v, the second none in u; either is enough for code 1 and no
  // result.
  for (const QORSurLimits& thin : {QORSurLimits(QORSurParam(0, 0), QORSurParam(1, 0)),
                                   QORSurLimits(QORSurParam(0, 0), QORSurParam(0, 1))}) {
    QORSurLimits limits = thin;
    qortest::TraceCapture trace;
    flat->SetLimits(&limits);
    EXPECT_EQ(flat->Run(), 1);
    EXPECT_EQ(flat->GetResult(), nullptr);
    EXPECT_EQ(trace.Text(), "");  // before any cutting is made
  }
  Remove(flat);
}

// Rejects a patch that misses any target by its tolerance.
class Targets final : public QORMathApproxCriterion {
 public:
  explicit Targets(std::vector<QORDiscrPoint> iPoints) : _Points(std::move(iPoints)) {}
  int SetFirstOption(int) override { return 0; }
  int SetSecondOption(int) override { return 0; }
  int Evaluate(double, double u0, double u1, double v0, double v1, QORMathFunctionXY** f, double,
               double*, double*) override {
    // The maximum is reset with each patch, so the getters speak of the patch evaluated last. A
    // patch without targets is accepted with a maximum of 0.
    _Max = 0;
    int ok = 1;
    for (const QORDiscrPoint& p : _Points) {
      double u, v;
      p.GetValue2d(u, v);
      // Targets of other patches are passed over; one on a shared border is tested with both
      // neighbours.
      if (u < u0 || u > u1 || v < v0 || v > v1) continue;
      // The patch functions take parameters in [−1, 1]: u0 maps to −1 and u1 to 1. On [0, 3] the
      // value 1.1 gives (2.2 − 3) / 3, about −0.267.
      const double s = (2 * u - u1 - u0) / (u1 - u0), t = (2 * v - v1 - v0) / (v1 - v0);
      const double d = QORMathPoint(f[0]->Eval(s, t), f[1]->Eval(s, t), f[2]->Eval(s, t))
                           .DistanceTo(p.GetValue3d());
      _Max = std::max(_Max, d);
      if (d >= p.GetTolerance()) ok = 0;
    }
    return ok;
  }
  double GetMaxDistance() override { return _Max; }
  double GetCriterionValue() override { return _Max; }
  int GetFirstOption() override { return 0; }
  int GetSecondOption() override { return 0; }

 private:
  std::vector<QORDiscrPoint> _Points;
  double _Max = 0;
};

TEST(ApproxSurfaceOperator, AC2RunWithACriterionConvertsFromC1AndMeetsTheTargets) {
  QORGeoFactory factory;
  Wavy* wavy = factory.Create<Wavy>();
  const QORMathPoint target = wavy->EvalPoint(QORSurParam(1.1, 0.4));
  Targets criterion({QORDiscrPoint(target, 1.1, 0.4, 0, 1e-7)});
  qortest::TraceCapture trace;
  QORApproxSurface* a = CreateApproxSurface(&factory, wavy, QORSkillRunByCaller);
  // The criterion asks far more at one point than the tolerance does over the sheet: 1e-7 against
  // 1e-3. No continuity is set, so the default C2 applies, and the trace shows that the surface
  // was converted to it.
  a->SetCriterion(&criterion);
  a->SetTolerance(1e-3);
  a->SetDegree(6, 6, 64, 0, 1);
  EXPECT_EQ(a->Run(), 0);
  ASSERT_NE(a->GetResult(), nullptr);
  EXPECT_NE(trace.Text().find("Approximation avec conversion C2 et critere\n"), std::string::npos);
  EXPECT_LT(a->GetResult()->EvalPoint(QORSurParam(1.1, 0.4)).DistanceTo(target), 1e-7);
  EXPECT_LT(a->GetCriterionError(), 1e-7);
  const QORKnotVector* ku = a->GetResult()->GetKnotVectorU();
  // Knots are counted from 1, so the loop leaves out both end knots. Multiplicity 6 − 2 = 4 at
  // degree 6 leaves 6 − 4 = 2 continuous derivatives, which is C2.
  for (int k = 2; k < ku->GetNumberOfKnots(); ++k) EXPECT_EQ(ku->GetKnotMultiplicity(k), 6 - 2);
  EXPECT_LE(SurfaceDeviation(*wavy, *a->GetResult(), 0, 3, -1, 2), 1e-3);
  Remove(a);
}

TEST(ApproxSurfaceOperator, CuttingsOfTheCallerSurviveTheRun) {
  QORGeoFactory factory;
  std::unique_ptr<QORMathApproxCutting> u(CreateDichoCutting()), v(CreateDichoCutting());
  QORApproxSurface* a = CreateApproxSurface(&factory, factory.Create<Wavy>(), QORSkillRunByCaller);
  a->SetCuttings(u.get(), v.get());
  EXPECT_EQ(a->Run(), 0);
  Remove(a);
  double x = 0;
  // The unique_ptrs own the cuttings, so the operator must not delete them; this call would touch
  // freed memory if it had. A dichotomic cutting answers the middle of [0, 2].
  u->ValuesAll(0, 2, &x);  // still alive
  EXPECT_EQ(x, 1.0);
}

TEST(ApproxSurfaceOperator, TheFunctionGivesOnlyTheOrdersItCan) {
  Wavy wavy;
  QORApproxSurfFunc f(nullptr, &wavy);
  const double u[2] = {0, 3}, v[2] = {-1, 2};
  const double at[1] = {0.7};
  double out[3] = {9, 9, 9};
  // An order above 2 in either direction is refused, whatever the total: (3, 0) fails although the
  // frame holds Suuu. The 9s must survive these calls.
  for (const auto& [ou, ov] : {std::pair{3, 0}, {0, 3}, {3, 1}, {1, 3}, {4, 0}})
    EXPECT_EQ(f.Eval(u, v, 1, 1.2, 1, at, ou, ov, out), 1) << ou << ov;
  EXPECT_EQ(out[0], 9.0);
  EXPECT_EQ(f.Eval(u, v, 1, 3.0 + 1e-15, 1, at, 0, 0, out), 1);
  // The third argument names the direction held fixed: 1 fixes u = 1.2 and takes v from at, 2
  // fixes v and takes u from it. The order (2, 2) lies beyond the frame's third order, hence a
  // wider margin here than for (2, 1), which is Suuv itself.
  ASSERT_EQ(f.Eval(u, v, 1, 1.2, 1, at, 2, 2, out), 0);
  EXPECT_NEAR(out[2], Wavy::Z(1.2, 0.7, 2, 2), 1e-7 * std::abs(Wavy::Z(1.2, 0.7, 2, 2)) + 1e-9);
  ASSERT_EQ(f.Eval(u, v, 2, 0.7, 1, at, 2, 1, out), 0);  // v = 0.7, u = 0.7
  EXPECT_NEAR(out[2], Wavy::Z(0.7, 0.7, 2, 1), 1e-12);
  EXPECT_EQ(f.SetNumberOfEvaluationCopies(-1), 1);
  // A surface of no factory cannot be cloned: the one copy stays.
  EXPECT_EQ(f.SetNumberOfEvaluationCopies(3), 1);
  // Copies are numbered from 0, the surface itself being one of them, so index 1 is out of range
  // while a single copy exists.
  EXPECT_EQ(f.EvalWithCopy(0, u, v, 1, 1.2, 1, at, 1, 1, out), 0);
  EXPECT_EQ(f.EvalWithCopy(1, u, v, 1, 1.2, 1, at, 1, 1, out), 1);
}

TEST(ApproxSurfaceOperator, EvaluationCopiesAreClonesInTheFactoryUntilTheFunctionGoes) {
  QORGeoFactory factory;
  QORNurbsSurface* sheet = KinkedSheet(factory);
  const int objects = factory.GetNumberOfObjects();
  const double u[2] = {0, 1}, v[2] = {-1, 1};
  const double at[2] = {0.25, 0.6};
  {
    // The inner block ends the function's life before the last two checks: its destructor must
    // remove the clones and release the surface. Three copies are the sheet itself and two clones,
    // hence objects + 2.
    QORApproxSurfFunc f(nullptr, sheet);
    EXPECT_TRUE(sheet->IsInUse());
    EXPECT_EQ(f.SetNumberOfEvaluationCopies(3), 0);
    EXPECT_EQ(factory.GetNumberOfObjects(), objects + 2);
    EXPECT_EQ(f.SetNumberOfEvaluationCopies(2), 0);  // not above the current count
    EXPECT_EQ(factory.GetNumberOfObjects(), objects + 2);
    double first[6], copy[6];
    // Copy 2 is the last of the three; 0 and 1 must agree with it to within rounding. Six doubles
    // hold two points of three coordinates.
    ASSERT_EQ(f.EvalWithCopy(2, u, v, 2, 0.1, 2, at, 1, 0, first), 0);
    for (const int k : {0, 1}) {
      ASSERT_EQ(f.EvalWithCopy(k, u, v, 2, 0.1, 2, at, 1, 0, copy), 0);
      for (int c = 0; c < 6; ++c) EXPECT_DOUBLE_EQ(copy[c], first[c]);
    }
    EXPECT_EQ(f.EvalWithCopy(3, u, v, 2, 0.1, 2, at, 1, 0, copy), 1);
  }
  EXPECT_EQ(factory.GetNumberOfObjects(), objects);
  EXPECT_FALSE(sheet->IsInUse());
}

TEST(DmxApproxSurface, KeepsToItsSpansAndDegreesAndReportsTheTrueError) {
  QORGeoFactory factory;
  QuarterTorus* torus = factory.Create<QuarterTorus>();
  const QORSurLimits limits = torus->GetLimits();
  std::unique_ptr<QORDmxApproxSurface> wide(
      QORCreateDmxApproxSurface(&factory, nullptr, torus, limits, 1e-4, QORSkillRunByCaller));
  // Degrees are set per direction, 5 in u and 6 in v. With the last argument true the inner knots
  // in v come out with multiplicity 4, that is 6 − 4 = 2 continuous derivatives.
  wide->SetDegrees(5, 6, true);
  wide->SetSpans(8, 8);
  EXPECT_EQ(wide->Run(), 0);
  ASSERT_NE(wide->GetResult(), nullptr);
  const double sampled = SurfaceDeviation(*torus, *wide->GetResult(), 0, kPi / 2, 0, kPi / 2);
  EXPECT_LE(sampled, 1e-4);
  EXPECT_GE(wide->GetMaxError(), 0.95 * sampled);
  const QORKnotVector* kv = wide->GetResult()->GetKnotVectorV();
  EXPECT_EQ(kv->GetDegree(), 6);
  for (int k = 2; k < kv->GetNumberOfKnots(); ++k) EXPECT_EQ(kv->GetKnotMultiplicity(k), 4);

  std::unique_ptr<QORDmxApproxSurface> narrow(
      QORCreateDmxApproxSurface(&factory, nullptr, torus, limits, 1e-9, QORSkillRunByCaller));
  narrow->SetDegrees(5, 5, false);
  // The spans are upper bounds. 2 by 3 cannot reach 1e-9 on this torus, so code 1 comes with a
  // surface whose reported error must match the sampled one closely from both sides.
  narrow->SetSpans(2, 3);
  EXPECT_EQ(narrow->Run(), 1);
  ASSERT_NE(narrow->GetResult(), nullptr);
  EXPECT_LE(narrow->GetResult()->GetKnotVectorU()->GetNumberOfArcs(), 2);
  EXPECT_LE(narrow->GetResult()->GetKnotVectorV()->GetNumberOfArcs(), 3);
  const double missed = SurfaceDeviation(*torus, *narrow->GetResult(), 0, kPi / 2, 0, kPi / 2);
  EXPECT_GE(narrow->GetMaxError(), 0.95 * missed);
  EXPECT_LE(narrow->GetMaxError(), 1.001 * missed);

  std::unique_ptr<QORDmxApproxSurface> none(
      QORCreateDmxApproxSurface(&factory, nullptr, nullptr, limits, 1e-3, QORSkillRunAtCreation));
  EXPECT_EQ(none->GetResult(), nullptr);
  // A null surface gives code 2, told apart from the 1 of a missed tolerance.
  EXPECT_EQ(none->Run(), 2);
}

TEST(FourthDerivative, MatchesTheFormulaOnTheCallersSurface) {
  Wavy wavy;
  for (const auto& [u, v] : {std::pair{0.2, -0.9}, {1.5, 0.5}, {2.9, 1.9}}) {
    QORMathVector d;
    ASSERT_EQ(QORComputeDu2Dv2(nullptr, &wavy, QORSurParam(u, v), d, 0, 0), 0);
    EXPECT_NEAR(d.GetZ(), Wavy::Z(u, v, 2, 2), 1e-8);
    // The first component must vanish because x is u itself, whose mixed derivative is zero.
    EXPECT_NEAR(d.GetX(), 0.0, 1e-9);
  }
  QORMathVector d;
  EXPECT_EQ(QORComputeDu2Dv2(nullptr, nullptr, QORSurParam(0, 0), d, 0, 0), 1);
}

}  // namespace

namespace {

// A flat sheet with a narrow bump: S = (u, v, H exp(−((u − U0)² + (v − V0)²) / σ²)) on
// [0, 1]², exact derivatives to order 3. The bump is far narrower than the first patch,
// and sits away from any dichotomic cut.
class Bump final : public QORSurface {
 public:
  explicit Bump(double iU0 = 0.61803, double iV0 = 0.41421, double iSigma = 0.002)
      : QORSurface(QORSurLimits(QORSurParam(0.0, 0.0), QORSurParam(1.0, 1.0))),
        U0(iU0),
        V0(iV0),
        Sigma(iSigma) {}
  // The height at the centre; at 4σ from it about 5.6e-9 is left, so the sheet is practically flat
  // there.
  static constexpr double H = 0.05;
  const double U0, V0, Sigma;
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override {
    f = QORSurfaceFrame();
    const double x = (u - U0) / Sigma, y = (v - V0) / Sigma;
    const double e = H * std::exp(-(x * x + y * y));
    // dⁿ/dxⁿ exp(−x²) = (−1)ⁿ Hₙ(x) exp(−x²), Hₙ the Hermite polynomials.
    const auto hermite = [](int n, double t) {
      const double h[4] = {1.0, 2 * t, 4 * t * t - 2, 8 * t * t * t - 12 * t};
      return h[n];
    };
    // Each derivative in u or v brings a factor 1/σ through x and y. At the centre z(2, 0) is 0.05
    // · (−2) / 0.002² = −25000, so a sheet just 0.05 high has very large second derivatives.
    const auto z = [&](int i, int j) {
      const double sign = (i + j) % 2 ? -1.0 : 1.0;
      return sign * e * hermite(i, x) * hermite(j, y) / std::pow(Sigma, i + j);
    };
    f.S = {u, v, z(0, 0)};
    if (order < 1) return;
    f.Su = {1, 0, z(1, 0)};
    f.Sv = {0, 1, z(0, 1)};
    if (order < 2) return;
    f.Suu = {0, 0, z(2, 0)};
    f.Suv = {0, 0, z(1, 1)};
    f.Svv = {0, 0, z(0, 2)};
    if (order < 3) return;
    f.Suuu = {0, 0, z(3, 0)};
    f.Suuv = {0, 0, z(2, 1)};
    f.Suvv = {0, 0, z(1, 2)};
    f.Svvv = {0, 0, z(0, 3)};
  }
};

// The largest distance from the bump to the result: (n + 1)² samples on every patch of
// the result and 161 × 161 over ±4σ around the bump's centre, then a grid 40 times finer
// around each of the twenty largest samples.
double BumpDeviation(const Bump& iExact, const QORNurbsSurface& iResult, int iPerPatch = 48) {
  const auto distance = [&](double u, double v) {
    const QORSurParam p(u, v);
    return iExact.EvalPoint(p).DistanceTo(iResult.EvalPoint(p));
  };
  struct Sample {
    double e, u, v, du, dv;
  };
  std::vector<Sample> samples;
  const auto sample = [&](double u0, double du, double v0, double dv, int n) {
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n; ++j) {
        // A bump near the border reaches beyond the square: with U0 = 0.003 and σ = 0.002 the
        // samples would start at −0.005. They are pulled back to the limits.
        const double u = std::clamp(u0 + i * du, 0.0, 1.0), v = std::clamp(v0 + j * dv, 0.0, 1.0);
        samples.push_back({distance(u, v), u, v, du, dv});
      }
  };
  const QORKnotVector &ku = *iResult.GetKnotVectorU(), &kv = *iResult.GetKnotVectorV();
  // Knots are numbered from 1 and patch a lies between knots a and a + 1, so the loops stop one
  // short of the last knot.
  for (int a = 1; a < ku.GetNumberOfKnots(); ++a)
    for (int b = 1; b < kv.GetNumberOfKnots(); ++b) {
      const double u0 = ku.GetKnot(a), v0 = kv.GetKnot(b);
      sample(u0, (ku.GetKnot(a + 1) - u0) / iPerPatch, v0, (kv.GetKnot(b + 1) - v0) / iPerPatch,
             iPerPatch);
    }
  constexpr int kAroundCentre = 160;
  // 8σ in 160 steps is σ / 20, or 0.0001 for σ = 0.002, which resolves the bump even where the
  // patches are large.
  const double step = 8.0 * iExact.Sigma / kAroundCentre;
  sample(iExact.U0 - 4.0 * iExact.Sigma, step, iExact.V0 - 4.0 * iExact.Sigma, step, kAroundCentre);
  const std::size_t top = std::min<std::size_t>(20, samples.size());
  // Just the front of the list is put in order. The refinement then covers one coarse step either
  // side of these samples with 41 × 41 points, because the maximum usually lies near a sample and
  // not on it.
  std::partial_sort(samples.begin(), samples.begin() + top, samples.end(),
                    [](const Sample& x, const Sample& y) { return x.e > y.e; });
  double worst = samples[0].e;
  for (std::size_t k = 0; k < top; ++k) {
    const Sample& s = samples[k];
    for (int i = -20; i <= 20; ++i)
      for (int j = -20; j <= 20; ++j) {
        const double u = std::clamp(s.u + s.du * i / 20, 0.0, 1.0);
        const double v = std::clamp(s.v + s.dv * j / 20, 0.0, 1.0);
        worst = std::max(worst, distance(u, v));
      }
  }
  return worst;
}

// Starts from the whole range, which is the answer when there is a single arc.
double NarrowestArc(const QORKnotVector& iKnots) {
  double narrowest = iKnots.GetKnot(iKnots.GetNumberOfKnots()) - iKnots.GetKnot(1);
  for (int k = 1; k < iKnots.GetNumberOfKnots(); ++k)
    narrowest = std::min(narrowest, iKnots.GetKnot(k + 1) - iKnots.GetKnot(k));
  return narrowest;
}

}  // namespace

// A feature narrower than the first patch is measured at every degree and continuity:
// the reported deviation is the one sampled densely on the result, a run reports success
// only within its tolerance, and the cuts go where the error is instead of crowding onto
// the feature in one direction.
TEST(ApproxSurfaceOperator, ANarrowBumpIsMeasuredAtEveryDegree) {
  struct Case {
    int continuity, degree;
    double tolerance;
  };
  const Case cases[] = {{1, 4, 1e-2}, {1, 4, 1e-3}, {1, 4, 1e-5},  {2, 5, 1e-3}, {2, 8, 1e-3},
                        {1, 5, 1e-3}, {0, 3, 1e-3}, {2, 11, 1e-3}, {0, 11, 1e-4}};
  for (const Case& c : cases) {
    QORGeoFactory factory;
    Bump* bump = factory.Create<Bump>();
    QORApproxSurface* a = CreateApproxSurface(&factory, bump, QORSkillRunByCaller);
    ASSERT_EQ(a->SetContinuity(c.continuity, c.continuity), 0);
    ASSERT_EQ(a->SetDegree(c.degree, c.degree, 64, 1, 1), 0);
    a->SetTolerance(c.tolerance);
    const int code = a->Run();
    ASSERT_NE(a->GetResult(), nullptr);
    SCOPED_TRACE(::testing::Message()
                 << "C" << c.continuity << " degree " << c.degree << " tol " << c.tolerance);
    const double sampled = BumpDeviation(*bump, *a->GetResult());
    EXPECT_GE(a->GetApproxError(), 0.99 * sampled);
    EXPECT_LE(a->GetApproxError(), 1.01 * sampled);
    EXPECT_EQ(a->GetApproxError(), a->GetMaxDeviation());
    // Holds in both directions: a success must be within the tolerance, and a result within it
    // must be a success.
    EXPECT_EQ(code == 0, sampled <= c.tolerance) << "sampled " << sampled;
    // The floor of 1e-3 is half the bump's σ of 0.002; cuts crowding onto the bump in one
    // direction would go below it.
    EXPECT_GE(NarrowestArc(*a->GetResult()->GetKnotVectorU()), 1e-3);
    EXPECT_GE(NarrowestArc(*a->GetResult()->GetKnotVectorV()), 1e-3);
    Remove(a);
  }
}

// Narrow bumps at several places and widths are seen whatever the degree and continuity:
// the reported deviation is at least the one sampled around the bump and over the result,
// and a run that answers success is within its tolerance.
TEST(ApproxSurfaceOperator, NarrowBumpsAreSeenAtEveryDegreeAndContinuity) {
  struct Place {
    double u, v, sigma;
  };
  // The third bump sits 1.5σ from two borders, so part of it is cut off by the corner.
  const Place places[] = {{0.4142, 0.9, 0.002}, {0.7331, 0.2113, 0.0015}, {0.003, 0.997, 0.002}};
  constexpr double kTolerance = 1e-3;
  // The part of the sampled deviation that the reported one may fall short by.
  constexpr double kSlack = 0.01;
  for (const Place& place : places)
    for (int continuity = 0; continuity <= 2; ++continuity)
      for (int degree = 3; degree <= 8; ++degree) {
        QORGeoFactory factory;
        Bump* bump = factory.Create<Bump>(place.u, place.v, place.sigma);
        QORApproxSurface* a = CreateApproxSurface(&factory, bump, QORSkillRunByCaller);
        // Continuity 1 or 2 needs degree 4, so their runs at degree 3 are refused and passed over:
        // 48 of the 54 combinations remain. The operator is removed before the loop moves on.
        if (a->SetContinuity(continuity, continuity) != 0 ||
            a->SetDegree(degree, degree, 64, 1, 1) != 0) {
          Remove(a);
          continue;
        }
        a->SetTolerance(kTolerance);
        const int code = a->Run();
        SCOPED_TRACE(::testing::Message()
                     << "bump (" << place.u << ", " << place.v << ") σ " << place.sigma << " C"
                     << continuity << " degree " << degree << " code " << code);
        // The failure is recorded without leaving the test, so the remaining combinations still
        // run.
        if (a->GetResult() == nullptr) {
          ADD_FAILURE() << "no result";
          Remove(a);
          continue;
        }
        // 17 × 17 samples on a patch instead of 49 × 49, which limits the cost over so many runs;
        // the grid around the bump is unchanged.
        const double sampled = BumpDeviation(*bump, *a->GetResult(), 16);
        EXPECT_GE(a->GetApproxError(), (1.0 - kSlack) * sampled);
        if (code == 0) {
          EXPECT_LE(sampled, (1.0 + kSlack) * kTolerance);
        }
        Remove(a);
      }
}

namespace {

// A sheet with a step across u: z = 0.1 beyond u = 0.30001 of its range [0, r]².
class StepSheet final : public QORSurface {
 public:
  explicit StepSheet(double iRange)
      : QORSurface(QORSurLimits(QORSurParam(0.0, 0.0), QORSurParam(iRange, iRange))),
        _Edge(0.30001 * iRange) {}
  double Edge() const { return _Edge; }
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override {
    f = QORSurfaceFrame();
    // The edge itself belongs to the low side. The first derivatives of z are zero on both sides,
    // so the jump shows in the values alone and no derivative hints at it.
    f.S = {u, v, u > _Edge ? 0.1 : 0.0};
    if (order < 1) return;
    f.Su = {1, 0, 0};
    f.Sv = {0, 1, 0};
  }

 private:
  double _Edge;
};

// The same step as a curve t ↦ (t, 0.1 [t > 0.30001 r]) on [0, r].
class StepCurve final : public QORCurve {
 public:
  explicit StepCurve(double iRange)
      : QORCurve(QORCrvLimits(0.0, iRange)), _Edge(0.30001 * iRange) {}
  double Edge() const { return _Edge; }
  void EvalAt(double t, int order, QORMathPoint& p, QORMathVector* d1,
              QORMathVector* d2) const override {
    p = {t, t > _Edge ? 0.1 : 0.0, 0};
    if (order >= 1 && d1) *d1 = {1, 0, 0};
    if (order >= 2 && d2) *d2 = {0, 0, 0};
  }

 private:
  double _Edge;
};

// The narrowest gap between two distinct knots.
double NarrowestGap(const QORKnotVector& iKnots) {
  double narrowest = std::numeric_limits<double>::infinity();
  for (int k = 1; k < iKnots.GetNumberOfKnots(); ++k)
    narrowest = std::min(narrowest, iKnots.GetKnot(k + 1) - iKnots.GetKnot(k));
  return narrowest;
}

}  // namespace

// A step cannot be approximated within the tolerance, but the runs end without throwing,
// cut no arc below the parametric resolution and report a deviation at least the one
// sampled, at every range of the parameters.
TEST(ApproxSurfaceOperator, AStepIsCutNoFinerThanTheParametricResolution) {
  constexpr double kResolution = 1e-12;
  // Halving the smallest range reaches the resolution soonest: 1e-6 / 2^19 is about 1.9e-12, and
  // one more cut would go below 1e-12.
  for (const double range : {1.0, 1e-3, 1e-6})
    for (const int degree : {5, 8}) {
      SCOPED_TRACE(::testing::Message() << "range " << range << " degree " << degree);
      QORGeoFactory factory;
      StepSheet* step = factory.Create<StepSheet>(range);
      QORApproxSurface* a = CreateApproxSurface(&factory, step, QORSkillRunByCaller);
      ASSERT_EQ(a->SetContinuity(2, 2), 0);
      ASSERT_EQ(a->SetDegree(degree, degree, 64, 1, 1), 0);
      a->SetTolerance(1e-3);
      int code = -1;
      EXPECT_NO_THROW(code = a->Run());
      EXPECT_NE(code, 0);
      ASSERT_NE(a->GetResult(), nullptr);
      EXPECT_GT(NarrowestGap(*a->GetResult()->GetKnotVectorU()), kResolution);
      EXPECT_GT(NarrowestGap(*a->GetResult()->GetKnotVectorV()), kResolution);
      // Over the whole square, and densely across the step, where the arcs are narrowest.
      const double across = 20 * NarrowestGap(*a->GetResult()->GetKnotVectorU());
      const double sampled =
          std::max(SurfaceDeviation(*step, *a->GetResult(), 0, range, 0, range),
                   SurfaceDeviation(*step, *a->GetResult(), step->Edge() - across,
                                    step->Edge() + across, 0, range));
      EXPECT_GE(a->GetApproxError(), 0.99 * sampled);
      Remove(a);
    }
  for (const double range : {1.0, 1e-3, 1e-6}) {
    SCOPED_TRACE(::testing::Message() << "curve, range " << range);
    QORGeoFactory factory;
    StepCurve* step = factory.Create<StepCurve>(range);
    QORApproxCurve* a = CreateApproxCurve(&factory, step, QORSkillRunByCaller);
    a->SetContinuity(2);
    a->SetTolerance(1e-4);
    ASSERT_EQ(a->SetDegree(5, 64, 1), 0);
    EXPECT_NO_THROW(a->Run());  // 0 at the cap of arcs too: done, not within tolerance
    ASSERT_NE(a->GetResult(), nullptr);
    EXPECT_GT(NarrowestGap(*a->GetResult()->GetKnotVector()), kResolution);
    // A continuous curve is at least 0.05 away on one side of a jump of 0.1, so a reported
    // deviation within 1e-4 would be false.
    EXPECT_GT(a->GetMaxDeviation(), 1e-4);
    const double across = 20 * NarrowestGap(*a->GetResult()->GetKnotVector());
    EXPECT_GE(a->GetMaxDeviation(),
              0.99 * std::max(CurveDeviation(*step, *a->GetResult(), 0, range),
                              CurveDeviation(*step, *a->GetResult(), step->Edge() - across,
                                             step->Edge() + across)));
    Remove(a);
  }
}

namespace {

// A line with a narrow bump: t ↦ (t, 0.05 exp(−((t − c) / σ)²), 0) on [0, 1].
class BumpCurve final : public QORCurve {
 public:
  BumpCurve(double iCentre, double iSigma)
      : QORCurve(QORCrvLimits(0.0, 1.0)), _Centre(iCentre), _Sigma(iSigma) {}
  void EvalAt(double t, int order, QORMathPoint& p, QORMathVector* d1,
              QORMathVector* d2) const override {
    const double x = (t - _Centre) / _Sigma, e = 0.05 * std::exp(-x * x);
    p = {t, e, 0};
    // Chain rule with x = (t − c) / σ: at the centre the slope is 0 in y and the second derivative
    // −2 · 0.05 / σ², about −44444 for σ = 0.0015.
    if (order >= 1 && d1) *d1 = {1, -2 * x * e / _Sigma, 0};
    if (order >= 2 && d2) *d2 = {0, (4 * x * x - 2) * e / (_Sigma * _Sigma), 0};
  }

 private:
  double _Centre, _Sigma;
};

}  // namespace

// A narrow bump on a curve is seen at every degree: the reported deviation is at least the
// one sampled around the bump and along the result.
TEST(ApproxCurveOperator, ANarrowBumpIsSeenAtEveryDegree) {
  constexpr double kTolerance = 1e-4;
  // The third centre lies 0.0009 from the end, or 0.6σ, so the curve ends on the flank of its
  // bump.
  for (const auto& [centre, sigma] : {std::pair{0.6543, 0.0015}, {0.2718, 0.002}, {0.9991, 0.0015}})
    for (int degree = 5; degree <= 11; ++degree) {
      SCOPED_TRACE(::testing::Message()
                   << "bump at " << centre << " σ " << sigma << " degree " << degree);
      QORGeoFactory factory;
      BumpCurve* bump = factory.Create<BumpCurve>(centre, sigma);
      QORApproxCurve* a = CreateApproxCurve(&factory, bump, QORSkillRunByCaller);
      a->SetTolerance(kTolerance);
      ASSERT_EQ(a->SetDegree(degree, 64, 1), 0);
      // The code is not looked at: the curve operator answers 0 at its cap of arcs as well.
      a->Run();
      ASSERT_NE(a->GetResult(), nullptr);
      // The second pass puts 20000 steps on the 8σ around the bump, σ / 2500 apart, where the
      // first has steps of σ / 30 at σ = 0.0015. The window is clamped because the last bump
      // reaches past t = 1.
      const double sampled =
          std::max(CurveDeviation(*bump, *a->GetResult(), 0, 1),
                   CurveDeviation(*bump, *a->GetResult(), std::max(0.0, centre - 4 * sigma),
                                  std::min(1.0, centre + 4 * sigma)));
      EXPECT_GE(a->GetMaxDeviation(), 0.99 * sampled);
      Remove(a);
    }
}
