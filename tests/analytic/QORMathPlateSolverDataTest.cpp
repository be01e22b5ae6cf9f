// The analytic plate on awkward data (repeated, too few or conflicting points), on new
// targets, and the bookkeeping of what it holds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analytic/QORAnalyticPlateTestData.h"
#include "engines/QORMathPlateFunction.h"
#include "engines/QORMathPlateLScalarCArray.h"
#include "engines/QORMathPlateLXYZCArray.h"
#include "engines/QORMathPlateSolver.h"
#include "math/QORMathGrid.h"
#include "math/QORMathMxNMatrix.h"

namespace {

using namespace qorplatetest;

QORMathPlatePinpointConstraint Value(double u, double v, const QORMathVector& t) {
  return {{u, v}, t, 0, 0};
}

TEST(AnalyticPlateData, OnePointGivesTheConstantDisplacement) {
  const QORMathVector t(1.0, -2.0, 0.5);
  const auto array = Pins({Value(0.3, 0.2, t)});
  for (int m : {2, 3, 5}) {
    QORMathPlateSolver solver;
    solver.AddPinpointArray(array.get());
    ASSERT_EQ(solver.Solve(m, 1.0), 0) << m;
    const QORMathPlateFunction& f = *solver.GetPlateFunction();
    for (const QORMathPoint2D p : {QORMathPoint2D(0.3, 0.2), QORMathPoint2D(-4.0, 7.0)}) {
      EXPECT_LE((f.EvalValue(p[0], p[1]) - t).Norm(), 1e-12) << m;
      EXPECT_LE(f.EvalDerivative(p[0], p[1], 1, 0).Norm(), 1e-12) << m;
    }
  }
}

// Points on the diagonal u = v: the function meets them and is symmetric about the line,
// as the data are, instead of leaning on an axis.
TEST(AnalyticPlateData, CollinearPointsGiveAFunctionSymmetricAboutTheirLine) {
  std::vector<QORMathPlatePinpointConstraint> pins;
  for (int k = 0; k < 7; ++k) {
    const double t = k / 6.0;
    pins.push_back(Value(t, t, {t, t * t, std::sin(3.0 * t)}));
  }
  const auto array = Pins(pins);
  for (int m : {2, 3, 4}) {
    QORMathPlateSolver solver;
    solver.AddPinpointArray(array.get());
    ASSERT_EQ(solver.Solve(m, 1.0), 0) << m;
    const QORMathPlateFunction& f = *solver.GetPlateFunction();
    for (const auto& p : pins)
      EXPECT_LE((f.EvalValue(p.GetUV()[0], p.GetUV()[1]) - p.GetTarget()).Norm(), 1e-9) << m;
    for (double s : {0.1, 0.45, 0.8})
      for (double d : {0.05, 0.3})
        EXPECT_LE((f.EvalValue(s + d, s - d) - f.EvalValue(s - d, s + d)).Norm(), 1e-9) << m;
  }
}

TEST(AnalyticPlateData, RepeatedPinpointsAreOneConditionToTheMeanOfTheirTargets) {
  const auto first = Pins({Value(0.0, 0.0, {1, 0, 0}), Value(1.0, 0.0, {0, 0, 0}),
                           Value(0.0, 1.0, {0, 0, 1}), Value(0.4, 0.6, {2, 2, 2})});
  // The same (0.4, 0.6) again, once exactly and once a hair away, with other targets.
  const auto second = Pins({Value(0.4, 0.6, {4, 0, 2}), Value(0.4 + 1e-13, 0.6, {0, 1, 2})});
  QORMathPlateSolver solver;
  solver.AddPinpointArray(first.get());
  solver.AddPinpointArray(second.get());
  ASSERT_EQ(solver.Solve(3, 1.0), 0);
  const QORMathPlateFunction& f = *solver.GetPlateFunction();
  EXPECT_LE((f.EvalValue(0.4, 0.6) - QORMathVector(2.0, 1.0, 2.0)).Norm(), 1e-9);
  EXPECT_LE((f.EvalValue(1.0, 0.0) - QORMathVector()).Norm(), 1e-9);
}

// Two tangent-plane conditions at one point that ask for different slopes cannot both
// hold: the solve says so rather than hand out a function that meets neither. (Repeated
// pinpoints are merged; these mix the coordinates, and are not.)
TEST(AnalyticPlateData, ConflictingConditionsAreAFailure) {
  const auto base = Pins({Value(0, 0, {}), Value(1, 0, {}), Value(0, 1, {}), Value(1, 1, {})});
  const auto steep = Pins({{{0.5, 0.5}, {0, 0, 1}, 1, 0}});
  const auto flat = Pins({{{0.5, 0.5}, {0, 0, 0}, 1, 0}});
  QORMathGridOfPoints normal(1, 1);
  normal.SetPoint({0, 0.6, 0.8}, 0, 0);
  auto scalars = QORHolder<QORIMathPlateLScalarCArray>::Adopt(CreateLScalarCArray());
  scalars->AddConstraint(steep.get(), normal);
  scalars->AddConstraint(flat.get(), normal);
  QORMathPlateSolver solver;
  solver.AddLinearScalarArray(scalars.get());
  solver.AddPinpointArray(base.get());
  EXPECT_EQ(solver.Solve(3, 1.0), 2);
  EXPECT_FALSE(solver.IsSolved());
  EXPECT_EQ(solver.GetPlateFunction(), nullptr);
  // Agreeing, the same two conditions are one.
  flat->SetTarget(0, {0, 0, 1});
  EXPECT_EQ(solver.Resolve(), 0);
  const QORMathVector du = solver.GetPlateFunction()->EvalDerivative(0.5, 0.5, 1, 0);
  EXPECT_NEAR(0.6 * du[1] + 0.8 * du[2], 0.8, 1e-8);
}

TEST(AnalyticPlateData, RefusesWhatThePlateCannotHold) {
  const auto values = Pins({Value(0, 0, {1, 1, 1}), Value(1, 0, {}), Value(0, 1, {})});
  const auto slope = Pins({{{0.5, 0.5}, {0, 0, 1}, 0, 1}});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    int degree;
    double anisotropy;
    bool withSlope;
  };
  for (const Case c : {Case{1, 1.0, false}, Case{9, 1.0, false}, Case{3, 0.0, false},
                       Case{3, -2.0, false}, Case{3, nan, false}, Case{2, 1.0, true}}) {
    QORMathPlateSolver solver;
    solver.AddPinpointArray(values.get());
    if (c.withSlope) solver.AddPinpointArray(slope.get());
    EXPECT_EQ(solver.Solve(c.degree, c.anisotropy), 1) << c.degree << " " << c.anisotropy;
    EXPECT_FALSE(solver.IsSolved());
    EXPECT_EQ(solver.GetPlateFunction(), nullptr);
  }
  QORMathPlateSolver fresh;
  EXPECT_EQ(fresh.Resolve(), 1);  // nothing solved yet
}

// New targets in the arrays the solver holds: the re-solve gives what a new solve gives,
// and so it does after a pinpoint moved (the structure changed).
TEST(AnalyticPlateData, ResolveFollowsTheArraysInPlace) {
  std::vector<QORMathPlatePinpointConstraint> pins;
  AddFieldPins(pins, 0, 20, 0, 0);
  AddFieldPins(pins, 20, 24, 1, 0);
  const auto array = Pins(pins);
  QORMathPlateSolver solver;
  solver.AddPinpointArray(array.get());
  ASSERT_EQ(solver.Solve(3, 2.0), 0);
  auto compare = [&] {
    QORMathPlateSolver reference;
    reference.AddPinpointArray(array.get());
    ASSERT_EQ(reference.Solve(3, 2.0), 0);
    for (int k = 40; k < 50; ++k) {
      const QORMathPoint2D p = Spread(k);
      const QORMathVector expected = reference.GetPlateFunction()->EvalValue(p[0], p[1]);
      EXPECT_LE((solver.GetPlateFunction()->EvalValue(p[0], p[1]) - expected).Norm(), 1e-12);
    }
  };
  for (int k = 0; k < 24; k += 3) array->SetTarget(k, {0.5 * k, -1.0, 2.0});
  ASSERT_EQ(solver.Resolve(), 0);
  compare();
  array->SetPinpointConstraint(5, Value(0.77, -0.33, {3, 3, 3}));
  ASSERT_EQ(solver.Resolve(), 0);
  compare();
}

// With anisotropy a, the plate over (u, v) is the isotropic plate over (u, a v).
TEST(AnalyticPlateData, AnisotropyStretchesTheSecondParameter) {
  const double a = 2.5;
  std::vector<QORMathPlatePinpointConstraint> plain, stretched;
  for (int k = 0; k < 25; ++k) {
    const QORMathPoint2D p = Spread(k);
    plain.push_back(Value(p[0], p[1], Field(p[0], p[1], 0, 0)));
    stretched.push_back(Value(p[0], a * p[1], Field(p[0], p[1], 0, 0)));
  }
  const auto one = Pins(plain), two = Pins(stretched);
  QORMathPlateSolver anisotropic, isotropic;
  anisotropic.AddPinpointArray(one.get());
  isotropic.AddPinpointArray(two.get());
  ASSERT_EQ(anisotropic.Solve(3, a), 0);
  ASSERT_EQ(isotropic.Solve(3, 1.0), 0);
  for (int k = 30; k < 40; ++k) {
    const QORMathPoint2D p = Spread(k);
    EXPECT_LE((anisotropic.GetPlateFunction()->EvalValue(p[0], p[1]) -
               isotropic.GetPlateFunction()->EvalValue(p[0], a * p[1]))
                  .Norm(),
              1e-10);
  }
}

// The solver holds one reference on each array it loaded, reports their box and count,
// and lets them all go on Reset.
TEST(AnalyticPlateData, HoldsWhatItLoadedUntilReset) {
  const auto pins = Pins({Value(0.5, -1.0, {}), Value(2.0, 3.0, {})});
  const auto inner = Pins({Value(-1.0, 0.0, {}), Value(0.0, 4.0, {})});
  auto linears = QORHolder<QORIMathPlateLXYZCArray>::Adopt(CreateLXYZCArray());
  const double lambda[4] = {1, 1, 1, -1};
  linears->AddConstraint(inner.get(), QORMathMxNMatrix(2, 2, lambda));
  QORMathPlateSolver solver;
  double box[4];
  solver.GetUVBox(box[0], box[1], box[2], box[3]);
  EXPECT_EQ(box[0], 1e200);
  EXPECT_EQ(box[1], -1e200);
  EXPECT_EQ(box[2], 1e200);
  EXPECT_EQ(box[3], -1e200);
  solver.AddPinpointArray(pins.get());
  solver.AddLinearXYZArray(linears.get());
  solver.AddPinpointArray(nullptr);
  EXPECT_EQ(pins->GetRefCount(), 2u);
  EXPECT_EQ(linears->GetRefCount(), 2u);
  EXPECT_EQ(solver.GetNumberOfLoads(), 4);
  solver.GetUVBox(box[0], box[1], box[2], box[3]);
  EXPECT_EQ(box[0], -1.0);
  EXPECT_EQ(box[1], 2.0);
  EXPECT_EQ(box[2], -1.0);
  EXPECT_EQ(box[3], 4.0);
  EXPECT_EQ(solver.GetPlateFunction(), nullptr);
  ASSERT_EQ(solver.Solve(2, 1.0), 0);
  EXPECT_NE(solver.GetPlateFunction(), nullptr);
  solver.Reset();
  EXPECT_EQ(pins->GetRefCount(), 1u);
  EXPECT_EQ(linears->GetRefCount(), 1u);
  EXPECT_EQ(solver.GetNumberOfLoads(), 0);
  EXPECT_EQ(solver.GetPlateFunction(), nullptr);
  EXPECT_FALSE(solver.IsSolved());
  // Nothing loaded: the plate stays flat.
  ASSERT_EQ(solver.Solve(3, 1.0), 0);
  EXPECT_EQ(solver.GetPlateFunction()->EvalValue(1.0, 2.0), QORMathVector());
  RemoveQORMathPlateSolver(nullptr);
  RemoveQORMathPlateSolver(CreateQORMathPlateSolver());
}

}  // namespace
