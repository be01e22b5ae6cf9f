#include <gtest/gtest.h>

#include "QORGeoFilling.h"
#include "QORFillingHoles.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"

namespace {
constexpr double kTolG0 = 0.01;
constexpr double kTolG1 = 0.5;  // degrees
constexpr double kTolG2 = 0.05;
constexpr double kRadius = 100.0;
constexpr double kHalfAngle = M_PI / 6.0;

struct Filled {
  int code = -1;
  QORNurbsSurface* surface = nullptr;
  double g0 = 0.0, g1 = 0.0;
};

Filled Fill(QORGeoFactory& ioFactory, const qorfill::Hole& iHole, short iOrder, int iLevel) {
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&ioFactory, nullptr));
  for (QORPCurve* side : iHole.sides)
    EXPECT_GT(fill->AddConstraint(side, side->GetLimits(), iOrder, 1, kTolG0, kTolG1, kTolG2), 0);
  fill->SetLevel(iLevel);
  Filled result;
  result.code = fill->Run();
  result.surface = fill->GetSurface();
  result.g0 = fill->GetG0MaxDeviation();
  result.g1 = fill->GetG1MaxDeviation();
  return result;
}

struct CapCase {
  int sides;
  short order;
  int level;
};

class FillSphereCap : public ::testing::TestWithParam<CapCase> {};

TEST_P(FillSphereCap, MeetsItsNeighbour) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, kRadius, GetParam().sides, kHalfAngle);
  const Filled result = Fill(factory, hole, GetParam().order, GetParam().level);
  ASSERT_EQ(result.code, 0);
  ASSERT_NE(result.surface, nullptr);
  EXPECT_LE(result.g0, kTolG0);
  const qorfill::Gaps gaps = qorfill::SampleBoundary(*result.surface, hole);
  EXPECT_LE(gaps.distance, 2.0 * kTolG0);
  if (GetParam().order >= 1) {
    EXPECT_LE(result.g1, kTolG1);
    EXPECT_LE(gaps.angleDegrees, 2.0 * kTolG1);
  }
  EXPECT_TRUE(qorfill::KeepsItsSide(*result.surface));
}

INSTANTIATE_TEST_SUITE_P(Holes, FillSphereCap,
                         ::testing::Values(CapCase{4, 0, 0}, CapCase{4, 0, 3}, CapCase{4, 1, 3}));

}  // namespace
