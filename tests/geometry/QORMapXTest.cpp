#include <gtest/gtest.h>

#include <memory>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORLine.h"
#include "operators/QORMapX.h"

namespace {

// The edge of a curve reversed and reparameterised: s = 7 − 3 t on the raw map, then
// adjusted so that [0, 2] goes to [9, −1]. Both directions meet the affine formula to
// machine precision, beyond the ends too, and the map's function has its slope.
TEST(MapX, ReversedAndReparameterisedEdgeIsRightToMachinePrecision) {
  QORGeoFactory factory;
  QORLine* first = factory.CreateLine({0, 0, 0}, {1, 0, 0});
  QORLine* second = factory.CreateLine({1, 0, 0}, {0, 0, 0});
  const QORAffineMapX raw(first, second, -3.0, 7.0);
  const QORAdjustedMapX adjusted(&raw, 0.0, 2.0, 9.0, -1.0);
  const auto exact = [](double t) { return 9.0 - 5.0 * t; };
  for (const double t : {-0.04, 0.0, 0.3, 1.0, 1.7, 2.0, 2.04}) {
    QORCrvParam s, back;
    ASSERT_EQ(adjusted.GetEquivalentParam(first, QORCrvParam(t), s), 0);
    EXPECT_NEAR(s.GetParam(), exact(t), 4e-15);
    ASSERT_EQ(adjusted.GetEquivalentParam(second, s, back), 0);
    EXPECT_NEAR(back.GetParam(), t, 4e-16 * 16);
  }
  QORCrvParam none;
  EXPECT_NE(adjusted.GetEquivalentParam(nullptr, QORCrvParam(0.0), none), 0);
  std::unique_ptr<QORMathFunctionX> f(adjusted.CreateFunctionX(1, 0, nullptr));
  ASSERT_NE(f, nullptr);
  EXPECT_NEAR(f->Eval(0.5), 6.5, 1e-14);
  EXPECT_NEAR(f->EvalFirstDeriv(0.5), -5.0, 1e-9);
  EXPECT_NEAR(f->EvalSecondDeriv(0.5), 0.0, 1e-4);
  std::unique_ptr<QORMathFunctionX> g(raw.CreateFunctionX());
  EXPECT_EQ(g->EvalFirstDeriv(3.0), -3.0);
}

}  // namespace
