#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QORFillingHoles.h"
#include "QORGeoFilling.h"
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

std::vector<CapCase> CapCases() {
  std::vector<CapCase> cases;
  for (int sides : {3, 4, 5, 8})
    for (short order : {0, 1})
      for (int level : {0, 2, 3, 4, 5}) cases.push_back({sides, order, level});
  return cases;
}

std::string CapName(const ::testing::TestParamInfo<CapCase>& iInfo) {
  return "Sides" + std::to_string(iInfo.param.sides) + "G" + std::to_string(iInfo.param.order) +
         "Level" + std::to_string(iInfo.param.level);
}

INSTANTIATE_TEST_SUITE_P(Holes, FillSphereCap, ::testing::ValuesIn(CapCases()), CapName);

}  // namespace

namespace {
enum class Shape { kSphere, kSaddle, kTorus };

qorfill::Hole FourSided(QORGeoFactory& ioFactory, Shape iShape) {
  switch (iShape) {
    case Shape::kSphere:
      return qorfill::SphereCap(ioFactory, kRadius, 4, kHalfAngle);
    case Shape::kSaddle:
      return qorfill::PolygonHole(ioFactory, new qortest::Saddle(0.005, 60.0), 4, 0.0, 0.0, 40.0,
                                  M_PI / 4);
    case Shape::kTorus:
      return qorfill::PolygonHole(ioFactory, new qortest::Torus(50.0, 20.0), 4, M_PI / 2, M_PI / 4,
                                  0.5, M_PI / 4);
  }
  return {};
}

struct ShapeCase {
  Shape shape;
  short order;
  int level;
  double tolG0;
};

class FillFourSided : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(FillFourSided, MeetsItsNeighbour) {
  const ShapeCase c = GetParam();
  QORGeoFactory factory;
  const qorfill::Hole hole = FourSided(factory, c.shape);
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  for (QORPCurve* side : hole.sides)
    ASSERT_GT(fill->AddConstraint(side, side->GetLimits(), c.order, 1, c.tolG0, kTolG1, kTolG2), 0);
  fill->SetLevel(c.level);
  ASSERT_EQ(fill->Run(), 0);
  if (c.order == 2) {
    EXPECT_EQ(fill->G2ConstraintsLoaded(), 0);
  }
  QORNurbsSurface* surface = fill->GetSurface();
  ASSERT_NE(surface, nullptr);
  const double tolG0 = c.tolG0 > 0.0 ? c.tolG0 : factory.GetTolerance().GetDefaultG0Tolerance();
  EXPECT_LE(fill->GetG0MaxDeviation(), tolG0);
  const qorfill::Gaps gaps = qorfill::SampleBoundary(*surface, hole);
  EXPECT_LE(gaps.distance, 2.0 * tolG0);
  if (c.order >= 1) {
    EXPECT_LE(fill->GetG1MaxDeviation(), kTolG1);
    EXPECT_LE(gaps.angleDegrees, 2.0 * kTolG1);
  }
  if (c.order >= 2) {
    EXPECT_LE(fill->GetG2MaxDeviation(), kTolG2);
    EXPECT_LE(gaps.curvature, 2.0 * kTolG2);
  }
  EXPECT_TRUE(qorfill::KeepsItsSide(*surface));
}

std::vector<ShapeCase> ShapeCases() {
  std::vector<ShapeCase> cases;
  for (Shape shape : {Shape::kSphere, Shape::kSaddle, Shape::kTorus}) {
    for (int level : {4, 5}) cases.push_back({shape, 2, level, kTolG0});
  }
  for (Shape shape : {Shape::kSaddle, Shape::kTorus}) {
    for (short order : {0, 1}) {
      for (int level : {0, 3, 4}) {
        for (double tolG0 : {kTolG0, 0.0}) cases.push_back({shape, order, level, tolG0});
      }
    }
  }
  return cases;
}

std::string ShapeName(const ::testing::TestParamInfo<ShapeCase>& iInfo) {
  const char* names[] = {"Sphere", "Saddle", "Torus"};
  return std::string(names[static_cast<int>(iInfo.param.shape)]) + "G" +
         std::to_string(iInfo.param.order) + "Level" + std::to_string(iInfo.param.level) +
         (iInfo.param.tolG0 > 0.0 ? "" : "DefaultTolerance");
}

INSTANTIATE_TEST_SUITE_P(Holes, FillFourSided, ::testing::ValuesIn(ShapeCases()), ShapeName);
}  // namespace

namespace {
// Without G1 the cap is not tangent to its sphere: the angle the oracle measures comes
// from the tangency loaded, not from the shape of the hole.
TEST(FillSphereCapInside, TangencyComesFromTheG1Constraints) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, kRadius, 4, kHalfAngle);
  const Filled result = Fill(factory, hole, 0, 3);
  ASSERT_EQ(result.code, 0);
  EXPECT_GT(qorfill::SampleBoundary(*result.surface, hole).angleDegrees, 4.0 * kTolG1);
}

// The inside is fair: a G2 cap stays near its sphere everywhere, not only on its border.
TEST(FillSphereCapInside, G2CapStaysOnItsSphere) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, kRadius, 4, kHalfAngle);
  const Filled result = Fill(factory, hole, 2, 4);
  ASSERT_EQ(result.code, 0);
  const auto& sphere = static_cast<const qortest::Sphere&>(*hole.neighbour);
  const QORUVBox& box = result.surface->GetLimits().GetBox();
  double worst = 0.0;
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j) {
      const QORMathPoint p = result.surface->EvalPoint(
          {box.uMin + box.Width() * i / 20.0, box.vMin + box.Height() * j / 20.0});
      worst = std::max(worst, *sphere.ExactDistance(p));
    }
  EXPECT_LE(worst, 0.005 * kRadius);
}
}  // namespace
