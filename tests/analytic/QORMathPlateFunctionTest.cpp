// The plate function: derivatives against differences, its exported form, its motion, the
// copy it hands over and the form it evaluates with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "analytic/QORAnalyticPlateTestData.h"
#include "engines/QORMathPlateFunction.h"
#include "engines/QORMathPlateFunctionKernel.h"
#include "engines/QORMathPlateSolver.h"
#include "math/QORMathTransformation.h"

namespace {

using namespace qorplatetest;

// A solved plate of degree 4 with values and slopes, and the solver that owns it.
struct Solved {
  QORMathPlateSolver solver;
  QORHolder<QORIMathPlatePPCArray> pins;
  explicit Solved(int iDegree = 4) {
    std::vector<QORMathPlatePinpointConstraint> p;
    AddFieldPins(p, 0, 20, 0, 0);
    AddFieldPins(p, 20, 24, 0, 1);
    pins = Pins(p);
    solver.AddPinpointArray(pins.get());
    EXPECT_EQ(solver.Solve(iDegree, 1.5), 0);
  }
  const QORMathPlateFunction& f() const { return *solver.GetPlateFunction(); }
};

const QORMathPoint2D kProbes[] = {{0.31, -0.47}, {1.62, 0.21}, {2.3, -1.2}};

TEST(PlateFunction, DerivativesMatchCentralDifferences) {
  const Solved s;
  const double h = 1e-5;
  for (const QORMathPoint2D p : kProbes)
    for (int i = 0; i <= 3; ++i)
      for (int j = 0; j <= 3; ++j) {
        const QORMathVector d = s.f().EvalDerivative(p[0], p[1], i, j);
        if (i > 0) {
          const QORMathVector fd = (s.f().EvalDerivative(p[0] + h, p[1], i - 1, j) -
                                    s.f().EvalDerivative(p[0] - h, p[1], i - 1, j)) /
                                   (2 * h);
          EXPECT_LE((d - fd).Norm(), 1e-5 * (1 + d.Norm())) << i << j;
        }
        if (j > 0) {
          const QORMathVector fd = (s.f().EvalDerivative(p[0], p[1] + h, i, j - 1) -
                                    s.f().EvalDerivative(p[0], p[1] - h, i, j - 1)) /
                                   (2 * h);
          EXPECT_LE((d - fd).Norm(), 1e-5 * (1 + d.Norm())) << i << j;
        }
      }
  EXPECT_EQ(s.f().EvalValue(0.3, 0.1), s.f().EvalDerivative(0.3, 0.1, 0, 0));
}

TEST(PlateFunction, LoadsWhatItExportedAndRefusesAnythingElse) {
  const Solved s;
  std::vector<int> ints;
  std::vector<double> doubles;
  s.f().Export(ints, doubles);
  ASSERT_FALSE(ints.empty());
  auto copy = QORHolder<QORMathPlateFunction>::Adopt(CreateQORMathPlateFunction());
  EXPECT_EQ(copy->EvalValue(1.0, 1.0), QORMathVector());  // empty: zero everywhere
  ASSERT_EQ(copy->Load(ints, doubles), 0);
  for (const QORMathPoint2D p : kProbes)
    for (int o = 0; o <= 3; ++o)
      EXPECT_EQ(copy->EvalDerivative(p[0], p[1], o, 3 - o),
                s.f().EvalDerivative(p[0], p[1], o, 3 - o));

  struct Corruption {
    const char* what;
    std::vector<int> ints;
    std::vector<double> doubles;
  };
  std::vector<Corruption> cases;
  auto bad = [&](const char* what, auto change) {
    Corruption c{what, ints, doubles};
    change(c);
    cases.push_back(c);
  };
  bad("ints cut", [](Corruption& c) { c.ints.pop_back(); });
  bad("doubles cut", [](Corruption& c) { c.doubles.pop_back(); });
  bad("doubles only", [](Corruption& c) { c.ints.clear(); });
  bad("tag", [](Corruption& c) { c.ints[0] ^= 1; });
  bad("version", [](Corruption& c) { c.ints[1] = 99; });
  bad("degree", [](Corruption& c) { c.ints[2] = 12; });
  bad("count", [](Corruption& c) { c.ints[3] = -1; });
  bad("order", [](Corruption& c) { c.ints[4] = 7; });
  bad("not finite", [](Corruption& c) { c.doubles[6] = std::nan(""); });
  bad("scale", [](Corruption& c) { c.doubles[2] = 0.0; });
  for (const Corruption& c : cases) {
    EXPECT_EQ(copy->Load(c.ints, c.doubles), 1) << c.what;
    EXPECT_EQ(copy->EvalValue(0.5, 0.5), s.f().EvalValue(0.5, 0.5)) << c.what;  // unchanged
  }
  ASSERT_EQ(copy->Load({}, {}), 0);
  EXPECT_EQ(copy->EvalValue(0.5, 0.5), QORMathVector());
  copy->Export(ints, doubles);
  EXPECT_TRUE(ints.empty() && doubles.empty());
}

// The displacement of a moved surface is the moved displacement: its linear part only.
TEST(PlateFunction, TransformMovesTheDisplacementAsAVector) {
  const Solved s;
  QORMathPlateFunction* moved = nullptr;
  s.f().HandOver(moved);
  ASSERT_NE(moved, nullptr);
  auto held = QORHolder<QORMathPlateFunction>::Adopt(moved);
  EXPECT_EQ(moved->GetRefCount(), 1u);
  const QORMathTransformation t =
      QORMathTransformation::FromEulerAngles(0.3, -0.7, 1.1, QORMathPoint(5, -2, 9));
  moved->Transform(t);
  for (const QORMathPoint2D p : kProbes)
    for (int o = 0; o <= 2; ++o) {
      const QORMathVector expected = t * s.f().EvalDerivative(p[0], p[1], o, 1);
      EXPECT_LE((moved->EvalDerivative(p[0], p[1], o, 1) - expected).Norm(),
                1e-12 * (1 + expected.Norm()));
    }
  // The copy moved alone: the solver's function is where it was.
  const QORMathPoint2D p = kProbes[0];
  EXPECT_NE(moved->EvalValue(p[0], p[1]), s.f().EvalValue(p[0], p[1]));
}

// The tolerance form is an exact view: it follows the function it was made from and keeps
// it alive.
TEST(PlateFunction, ToleranceFormFollowsItsFunction) {
  const Solved s;
  QORMathPlateFunction* own = nullptr;
  s.f().HandOver(own);
  auto view = QORHolder<QORMathPlateFunction>::Adopt(own->CreateToleranceForm(1e-6));
  ASSERT_NE(view.get(), nullptr);
  EXPECT_NE(view.get(), own);
  EXPECT_EQ(own->GetRefCount(), 2u);
  const QORMathTransformation t = QORMathTransformation::FromEulerAngles(1.0, 0.0, 0.0);
  own->Transform(t);
  own->Release();  // the view holds it now
  for (const QORMathPoint2D p : kProbes)
    EXPECT_LE((view->EvalValue(p[0], p[1]) - t * s.f().EvalValue(p[0], p[1])).Norm(), 1e-12);
}

// At a centre the derivatives of order 2m − 2 of the kernel are homogeneous of degree 0
// plus a multiple of log ρ: the finite part is their mean over the unit circle, where
// log ρ vanishes. Lower orders vanish there, higher ones are left out (0).
TEST(PlateKernel, AtItsCentreGivesTheFinitePart) {
  namespace K = QORMathPlateKernel;
  constexpr int kSamples = 720;  // exact for the trigonometric polynomials of these orders
  for (int m = K::kMinDegree; m <= K::kMaxDegree; ++m) {
    const int critical = 2 * m - 2;
    for (int n = critical - 1; n <= std::min(critical + 1, K::kMaxTotalOrder); ++n)
      for (int a = 0; a <= n; ++a) {
        double mean = 0.0, size = 0.0;
        for (int k = 0; k < kSamples; ++k) {
          const double theta = 2.0 * std::numbers::pi * k / kSamples;
          const double d = K::Derivative(m, a, n - a, std::cos(theta), std::sin(theta));
          mean += d / kSamples;
          size = std::max(size, std::fabs(d));
        }
        const double expected = n == critical ? mean : 0.0;
        EXPECT_NEAR(K::Derivative(m, a, n - a, 0.0, 0.0), expected, 1e-12 * (1 + size))
            << "m " << m << " a " << a << " b " << n - a;
      }
  }
}

}  // namespace
