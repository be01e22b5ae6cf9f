/*
 * Feeds curves and surfaces that have shrunk to a point, and a curve with NaN derivatives, to the
 * projection, distance, intersection, length and offset operators. The collapsed shapes are built
 * once in a shared factory and passed from one operator to the next, so the later blocks need the
 * objects made at the top. The expectations combine a reported failure, an exception or an empty
 * result with checks that distances stay finite; the broken curve is the exception, as its length
 * must come out not finite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORLine.h"
#include "geometry/QORPCurve.h"
#include "operators/QORDistanceMin.h"
#include "operators/QORIntersectionPCrvPCrv.h"
#include "operators/QORMassProperties1D.h"
#include "operators/QORMaxOffset.h"
#include "operators/QORProjection.h"
#include "support/QORTestShapes.h"
#include "system/QORStatus.h"

namespace {

// A curve whose derivatives are not finite over a stretch, as where a foreign evaluator
// breaks down.
class BrokenCurve final : public QORCurve {
 public:
  BrokenCurve() : QORCurve({0.0, 1.0}) {}
  void EvalAt(double t, int order, QORMathPoint& p, QORMathVector* d1,
              QORMathVector* d2) const override {
    // The position stays finite; NaN appears only in the first derivative and strictly between 0.4
    // and 0.6, so a sum of the speed over [0, 1] meets it midway.
    const double broken = t > 0.4 && t < 0.6 ? std::nan("") : 1.0;
    p = {t, 0.0, 0.0};
    if (order >= 1 && d1) *d1 = {broken, 0.0, 0.0};
    if (order >= 2 && d2) *d2 = {};
  }
};

// A curve collapsed to a point and a surface collapsed to a point: every operator ends,
// answers finite numbers and says that it failed where it did.
TEST(DegenerateInput, OperatorsEndWithTestableFailuresAndFiniteNumbers) {
  QORGeoFactory factory;
  auto* collapsed = factory.Adopt(new qortest::CollapsedSurface());
  auto* sphere = factory.Adopt(new qortest::Sphere(3.0));
  QORLine* point = factory.CreateLine({1, 1, 1}, {1, 1, 1});
  QORPLine* stuck = factory.CreatePLine(sphere, {1.0, 0.5}, {1.0, 0.5});  // a point on the sphere
  QORPLine* onCollapsed = factory.CreatePLine(collapsed, {0.1, 0.1}, {0.9, 0.9});

  std::unique_ptr<QORProjection> projection(
      QORCreateProjection(&factory, nullptr, factory.CreateLine({0, 0, 0}, {1, 0, 0}), nullptr,
                          collapsed, nullptr, nullptr, QORSkillRunByCaller));
  EXPECT_EQ(projection->Run(), kFailure);
  EXPECT_EQ(projection->GetNumberOfPieces(), 0);

  std::unique_ptr<QORDistanceMinCrvCrv> between(
      QORCreateDistanceMin(&factory, nullptr, point, onCollapsed, QORSkillRunAtCreation));
  EXPECT_TRUE(std::isfinite(between->GetDistance()));
  // The collapsed surface sits at one point, whose offsets from (1, 1, 1) are 0, 1 and 2, so the
  // distance is √5 ≈ 2.236 whatever parameters the operator ends on.
  EXPECT_NEAR(between->GetDistance(), std::sqrt(0.0 + 1.0 + 4.0), 1e-12);

  std::unique_ptr<QORIntersectionPCrvPCrv> self(
      QORCreateIntersection(&factory, nullptr, stuck, stuck->GetLimits(), stuck, stuck->GetLimits(),
                            QORSkillRunAtCreation));
  EXPECT_EQ(self->GetNumberOfPoints(), 0);
  std::unique_ptr<QORIntersectionPCrvPCrv> pair(
      QORCreateIntersection(&factory, nullptr, onCollapsed, onCollapsed->GetLimits(), stuck,
                            stuck->GetLimits(), QORSkillRunAtCreation));
  EXPECT_EQ(pair->GetNumberOfPoints() + pair->GetNumberOfConfusions(), 0);

  QORMassProperties1D length(nullptr, onCollapsed);
  EXPECT_EQ(length.GetLength(), 0.0);
  // A curve of zero length has no parameter at a nonzero length along it, so the inversion throws
  // instead of returning a number.
  EXPECT_THROW(length.GetParamFromLength(0.5, 1.0), QORMathInputError);

  std::unique_ptr<QORDistanceMinPtCrv> toStuck(
      QORCreateDistanceMin(&factory, nullptr, QORMathPoint(0, 0, 9), stuck, QORSkillRunByCaller));
  EXPECT_EQ(toStuck->Run(), kFailure);
  EXPECT_TRUE(std::isfinite(toStuck->GetDistance()));

  // Lengths end on a curve whose speed is not finite, and say so.
  auto* broken = factory.Adopt(new BrokenCurve());
  QORMassProperties1D brokenLength(nullptr, broken);
  EXPECT_FALSE(std::isfinite(brokenLength.GetLength()));
  EXPECT_THROW(brokenLength.GetParamFromLength(0.0, 0.5), QORMathInputError);

  QORMaxOffset offset(&factory, nullptr, collapsed, collapsed->GetLimits());
  EXPECT_EQ(offset.Run(), kFailure);
  EXPECT_EQ(offset.GetPositiveFlag() + offset.GetNegativeFlag(), 0);
}

}  // namespace
