/*
 * Checks a function of the radius r, solved on graded knots from 0 to R, along two paths. One asks
 * a creator for a ready element by type number and compares it with a closed form. The other goes
 * step by step: construct with degree, knots and radius, add energies, set constraints, solve,
 * then fetch the solution as coefficients or as an element. Failures are read from a code of 1, a
 * null pointer or the value -999, and some refusals also from their exact trace text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "QORMarshmallowSolElem.h"
#include "nurbs/QORKnotVector.h"
#include "nurbs/QORMathNurbsMultiForm.h"
#include "support/QORTestSupport.h"

namespace {

using Type = QORMathMarshExternSolElem::TypeEnergy;

// Elements are reference counted and arrive with a count of 1, so the owner gives back that one
// reference with Release instead of deleting. unique_ptr skips the deleter on null, so a refused
// creation needs no special case.
struct Released {
  void operator()(QORMathMarshExternSolElem* e) const { e->Release(); }
};
using Element = std::unique_ptr<QORMathMarshExternSolElem, Released>;

TEST(MarshmallowMixedEnergy, Type16IsTheAsymptoticKernelUpToAFactor) {
  QORMathNurbsMultiForm* graph = nullptr;
  const Element e(QORMarshmallowMixedEnergy::GetExternSolElem(nullptr, Type(16), 50.0, &graph,
                                                              nullptr, 3, 2000.0));
  ASSERT_NE(e, nullptr);
  // The graph belongs to the caller, apart from the element, and is deleted here.
  std::unique_ptr<QORMathNurbsMultiForm> owned(graph);
  EXPECT_EQ(e->GetTypeEnergy(), 16);
  EXPECT_EQ(e->GetNbArcs() + 1, 92);
  EXPECT_EQ(e->GetRefCount(), 1);
  const double k = std::sqrt(50.0);
  // Radii grow by 1.7 from 0.01, giving 22 samples up to about 691, well inside the 2000 radius.
  for (int i = 0; 0.01 * std::pow(1.7, i) <= 1000.0; ++i) {
    const double r = 0.01 * std::pow(1.7, i);
    // With x = k r this is (1 - exp(-x)) / x - 1, near -x / 2 for small x and near -1 for large x.
    // expm1 keeps the digits that 1 - exp(-x) would lose at small x, and the result is never 0
    // here, so the ratio below is defined.
    const double closed = -std::expm1(-k * r) / (k * r) - 1.0;
    EXPECT_NEAR(2000.0 * e->Eval(r) / closed, 1.017, 0.001) << "r = " << r;
  }
  // The graph: x = 1000 r, z = f(r).
  ASSERT_NE(owned, nullptr);
  double low = 0, high = 0;
  owned->GetLimits(low, high);
  double value[3];
  owned->Eval(high, 0, value);
  EXPECT_NEAR(value[0], 2000000.0, 1e-6);
  owned->Eval(low, 0, value);
  EXPECT_NEAR(value[0], 0.0, 1e-9);
}

TEST(MarshmallowMixedEnergy, OtherTypesAreNullSilently) {
  for (int type : {0, 1, 17, -3}) {
    qortest::TraceCapture trace;
    // A non-null start value, never dereferenced, proves that the call itself writes null to the
    // graph.
    QORMathNurbsMultiForm* graph = reinterpret_cast<QORMathNurbsMultiForm*>(&type);
    EXPECT_EQ(QORMarshmallowMixedEnergy::GetExternSolElem(nullptr, Type(type), 50.0, &graph,
                                                          nullptr, 3, 2000.0),
              nullptr);
    EXPECT_EQ(graph, nullptr);
    EXPECT_EQ(trace.Text(), "");
  }
}

TEST(MarshmallowSolElem, EveryTypeSolvesOnACubicOrQuarticBasis) {
  for (int type = 2; type <= 16; ++type) {
    SCOPED_TRACE(type);
    const Element e(QORMarshmallowMixedEnergy::GetExternSolElem(nullptr, Type(type), 50.0, nullptr,
                                                                nullptr, 4, 100.0));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(std::isfinite(e->Eval(0.5)));
  }
}

TEST(MarshmallowSolElem, KnotsOfBothModes) {
  const QORMarshmallowSolElem twoKnots(3, -1, 0.005, 0.125, 0.01, nullptr);  // R <= s
  EXPECT_EQ(twoKnots.GetKnots(), (std::vector<double>{0.0, 0.005}));
  EXPECT_EQ(twoKnots.NbArcsSol(), 1);
  // Five knots make four steps, each twice the one before: 15 / (1 + 2 + 4 + 8) = 1 is the first.
  const QORMarshmallowSolElem growing(3, 5, 15.0, 2.0, 0.0, nullptr);  // 1, 2, 4, 8
  EXPECT_EQ(growing.GetKnots(), (std::vector<double>{0.0, 1.0, 3.0, 7.0, 15.0}));
  qortest::TraceCapture trace;
  const QORMarshmallowSolElem badRatio(3, -1, 10.0, 0.99, 0.01, nullptr);
  EXPECT_EQ(trace.Text(), "QORMarshmallowSolElem :ratio invalide !!\n");
  EXPECT_EQ(badRatio.DegreeSol(), -999);
  // A ratio too small to move a knot in floating point, then a last step that would
  // need 1e20 knots: the grading ends, and nothing is built.
  const QORMarshmallowSolElem tiny(3, -1, 1.0, 1e-17, 1e-20, nullptr);
  EXPECT_EQ(tiny.DegreeSol(), -999);
  EXPECT_TRUE(tiny.GetKnots().empty());
  // After a refused degree the object still answers each call with its failure value.
  for (int degree : {1, 16}) {
    QORMarshmallowSolElem none(degree, -1, 10.0, 0.125, 0.01, nullptr);
    EXPECT_EQ(none.AddEnergy(1, 1.0), 1);
    EXPECT_EQ(none.Solve(), 1);
    EXPECT_EQ(none.GetSol(), nullptr);
    EXPECT_EQ(none.GetEnergy(), -999.0);
  }
}

TEST(MarshmallowSolElem, RefusedEnergiesSayWhy) {
  QORMarshmallowSolElem e(2, -1, 10.0, 0.125, 0.5, nullptr);
  qortest::TraceCapture trace;
  EXPECT_EQ(e.AddEnergy(3, 1.0), 1);
  EXPECT_EQ(trace.Text(),
            " QORMarshmallowSolElem : ordre d'energie = 3\n"
            "                         est trop grande pour un degree = 2\n"
            "                         Vous devrez utiliser un degree au moins egal a l'energie \n");
  trace.Clear();
  // Order 5 also exceeds degree 2, yet the message is the one for an invalid order: that check
  // comes first.
  EXPECT_EQ(e.AddEnergy(5, 1.0), 1);
  EXPECT_EQ(trace.Text(), " QORMarshmallowSolElem : L'Energie d'ordre 5 Invalide !!!!\n");
}

// Orders the basis cannot carry fail as a failed solve does, instead of reading or
// writing outside the coefficients.
TEST(MarshmallowSolElem, ConstraintOrdersBeyondTheBasisFail) {
  struct Case {
    const char* name;
    int degree, zeroOrder, rMaxOrder;
  };
  const Case cases[] = {{"third derivative of a quadratic", 2, 0, 3},
                        {"zero order past the last coefficient", 3, 500, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QORMarshmallowSolElem e(c.degree, -1, 10.0, 0.125, 0.5, nullptr);
    // The energy is accepted, so the failure below comes from the constraint orders alone.
    ASSERT_EQ(e.AddEnergy(2, 1.0), 0);
    e.SetZeroConstraintOrder(c.zeroOrder);
    EXPECT_EQ(e.SolveWithMonomialConstraints(c.rMaxOrder, -1, 0, -1.0), 1);
    EXPECT_EQ(e.IsSolOK(), 0);
    EXPECT_EQ(e.GetSol(), nullptr);
  }
}

TEST(MarshmallowSolElem, ConstraintsHoldAtBothEnds) {
  QORMarshmallowSolElem e(3, -1, 50.0, 0.125, 0.1, nullptr);
  ASSERT_EQ(e.AddEnergy(1, 1.0), 0);
  ASSERT_EQ(e.AddEnergy(3, 1.0), 0);  // holds coefficients 0 and 1
  e.SetRMaxConstraintValue(4, 7.0);   // ignored
  e.SetZeroConstraintOrder(2);
  e.SetZeroConstraintOrder(0);  // never lowered
  ASSERT_EQ(e.SolveWithMonomialConstraints(2, -1, 0, -1.0), 0);
  QORKnotVector knots(3);
  const double* coefs = nullptr;
  ASSERT_EQ(e.GetSol(knots, coefs), 0);
  EXPECT_EQ(coefs[0], 0.0);
  EXPECT_EQ(coefs[1], 0.0);
  // The energy holds only coefficients 0 and 1, so this zero shows that order 2 survived the later
  // request for 0.
  EXPECT_EQ(coefs[2], 0.0);
  const Element pw(e.GetSol());
  ASSERT_NE(pw, nullptr);
  // f, f' and f'' at R are those of -1/r, by differences of the element.
  const double r = 50.0, h = 1e-3;
  // R ends the knots, so the differences look backwards only. At r = 50 the targets are -0.02,
  // 0.0004 and -0.000016.
  EXPECT_NEAR(pw->Eval(r), -1.0 / r, 1e-12);
  EXPECT_NEAR((pw->Eval(r) - pw->Eval(r - h)) / h, 1.0 / (r * r), 1e-6);
  EXPECT_NEAR((pw->Eval(r) - 2 * pw->Eval(r - h) + pw->Eval(r - 2 * h)) / (h * h),
              -2.0 / (r * r * r), 1e-5);
  EXPECT_GT(e.GetEnergy(), 0.0);
}

}  // namespace
