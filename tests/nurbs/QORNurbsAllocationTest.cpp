/*
 * Requires that evaluating surfaces, curves and their coordinate functions allocates no memory.
 * All objects are built before the counter is read, so only the 200 rounds of evaluation are
 * measured.
 */
#include <gtest/gtest.h>

#include <memory>

#include "QORNurbsShapes.h"
#include "math/QORMathFunctionX.h"
#include "math/QORMathFunctionXY.h"
#include "support/QORTestAllocationCount.h"

namespace {

using namespace nurbstest;

TEST(Evaluation, AllocatesNothing) {
  const QORDmxNurbsBipar surface = MakeSurface(UnevenKnots(14), UnevenKnots(5), true);
  const QORDmxNurbsMultiForm curve = MakeCurve(UnevenKnots(14), true, 2);
  QORMathFunctionXY *x = nullptr, *y = nullptr, *z = nullptr;
  surface.GetGlobalEquation(x, y, z);
  QORMathFunctionX *cx = nullptr, *cy = nullptr, *cz = nullptr;
  curve.GetGlobalEquation(1, cx, cy, cz);
  double sum = 0.0;
  const long before = qortest::gAllocations;
  for (int k = 0; k < 200; ++k) {
    const double u = 0.2 + 0.01 * k, v = 1.9 - 0.008 * k;
    // Ten partial derivatives up to order 3 (1 + 2 + 3 + 4) times three coordinates make 30; the
    // curve then reuses the same buffer.
    double frame[30];
    surface.Eval(u, v, 3, frame);
    curve.Eval(u, 3, frame, 1);
    double all[10];
    x->Eval(u, v, QORMathFunctionXY::kUpToThird, all);
    sum += frame[0] + all[9] + y->EvalSecondDerivXY(u, v) + z->Eval(u, v) + cx->EvalThirdDeriv(u) +
           cy->Eval(v);
  }
  EXPECT_EQ(qortest::gAllocations, before);
  EXPECT_TRUE(std::isfinite(sum));
  // The functions from GetGlobalEquation belong to the caller.
  for (auto* f : {x, y, z}) delete f;
  for (auto* f : {cx, cy, cz}) delete f;
}

}  // namespace
