#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>

#include "operators/QORBuildAveragePlane.h"

namespace {

constexpr double kPi = std::numbers::pi;

TEST(BuildAveragePlane, InertiaAndFluxFindThePlaneOfThePointsAboutTheirCentroid) {
  std::unique_ptr<QORBuildAveragePlane> builder(CreateBuildAveragePlane(nullptr, 2));
  // Points of the plane through (1, 2, 3) with normal (1, 1, 1), in a closed loop.
  QORMathVector n(1, 1, 1);
  n.Normalize();
  const QORMathVector a = QORMathVector(1, -1, 0) / std::sqrt(2.0), b = n.Cross(a);
  QORMathSetOfPoints loop(24);
  QORMathVector sum;
  for (int i = 0; i < 24; ++i) {
    const double t = 2 * kPi * i / 24;
    const QORMathPoint p =
        QORMathPoint(1, 2, 3) + (3 * std::cos(t) + 0.5) * a + (std::sin(t) - 0.25) * b;
    loop.SetPoint(p, i);
    sum += QORMathVector(p);
  }
  for (const short method : {short(1), short(2), short(5)}) {
    ASSERT_EQ(builder->ComputePlaneFromPoints(loop, 24, method), 0);
    const QORMathPlane& plane = builder->GetPlane();
    EXPECT_NEAR(std::abs(plane.GetNormal().Dot(n)), 1.0, 1e-12) << method;
    EXPECT_LT(plane.GetOrigin().DistanceTo(QORMathPoint(sum / 24.0)), 1e-12);
    double dMax, dMean;
    builder->GetDistances(loop, dMax, dMean);
    EXPECT_LT(dMax, 1e-12);
    double u0, v0, u1, v1;
    builder->GetBox(u0, v0, u1, v1);
    EXPECT_GT(u1 - u0, 1.9);
    EXPECT_GT(v1 - v0, 1.9);
  }
  // The flux follows the loop's turn: counter-clockwise about n gives n.
  builder->ComputePlaneFromPoints(loop, 24, 2);
  EXPECT_NEAR(builder->GetPlane().GetNormal().Dot(n), 1.0, 1e-12);
  // One point, and points on one line, still give a plane through them.
  const QORMathPoint line[3] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}};
  for (const int count : {1, 3}) {
    ASSERT_EQ(builder->ComputePlaneFromPoints(QORMathSetOfPoints(count, line), count, 1), 0);
    double dMax, dMean;
    builder->GetDistances(QORMathSetOfPoints(count, line), dMax, dMean);
    EXPECT_LT(dMax, 1e-12);
    EXPECT_NEAR(builder->GetPlane().GetNormal().Norm(), 1.0, 1e-12);
  }
  EXPECT_NE(builder->ComputePlaneFromPoints(QORMathSetOfPoints(0), 0, 1), 0);
}

TEST(BuildAveragePlane, FromNormalsAndFromTangents) {
  std::unique_ptr<QORBuildAveragePlane> builder(CreateBuildAveragePlane(nullptr, 2));
  const QORMathPoint points[2] = {{0, 0, 0}, {2, 0, 0}};
  QORMathSetOfVectors normals(4);
  for (int i = 0; i < 4; ++i) {
    const double t = kPi / 2 * i;
    normals.SetVector({std::sin(0.3) * std::cos(t), std::sin(0.3) * std::sin(t), std::cos(0.3)}, i);
  }
  ASSERT_EQ(builder->ComputePlaneFromNormals(normals, QORMathSetOfPoints(2, points), 0.01, 0), 0);
  EXPECT_NEAR(builder->GetPlane().GetNormal().GetZ(), 1.0, 1e-12);
  EXPECT_NEAR(builder->GetMaxAngleDegrees(), 0.3 * 180 / kPi, 1e-9);
  EXPECT_NEAR(builder->GetPlane().GetOrigin().GetX(), 1.0, 1e-15);

  // Tangents in the plane z = 0: from a tilted start the normal turns to z.
  QORMathSetOfVectors tangents(3);
  tangents.SetVector({1, 0, 0}, 0), tangents.SetVector({0, 1, 0}, 1),
      tangents.SetVector({1, 1, 0}, 2);
  ASSERT_EQ(builder->ComputePlaneFromTangents(tangents, QORMathSetOfPoints(2, points),
                                              {0.3, 0.2, 1}, 0.1, 0),
            0);
  EXPECT_GT(std::abs(builder->GetPlane().GetNormal().GetZ()), std::cos(1e-4));
}

// Normals on a cone about an axis, of half-angle 30 to 90 degrees (the last one the wall
// of a cylinder, whose mean is no direction): the plane is the one whose normal is the
// axis, facing the normals' side, and they all stand at the half-angle from it.
TEST(BuildAveragePlane, NormalsAroundAnAxisGiveTheAxis) {
  std::unique_ptr<QORBuildAveragePlane> builder(CreateBuildAveragePlane(nullptr, 2));
  const QORMathVector axis = QORMathVector(1, 2, 2) / 3.0;
  const QORMathVector e1 = QORMathVector(2, -1, 0) / std::sqrt(5.0), e2 = axis.Cross(e1);
  const QORMathPoint points[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  for (const double degrees : {30.0, 55.0, 65.0, 80.0, 90.0}) {
    const double theta = degrees * kPi / 180;
    QORMathSetOfVectors normals(12);
    for (int i = 0; i < 12; ++i) {
      const double t = 2 * kPi * i / 12 + 0.1;
      normals.SetVector(
          std::cos(theta) * axis + std::sin(theta) * (std::cos(t) * e1 + std::sin(t) * e2), i);
    }
    ASSERT_EQ(builder->ComputePlaneFromNormals(normals, QORMathSetOfPoints(3, points), 0.01, 0), 0)
        << degrees;
    const double along = builder->GetPlane().GetNormal().Dot(axis);
    EXPECT_NEAR(std::abs(along), 1.0, 1e-9) << degrees;
    if (degrees < 90.0) {
      EXPECT_GT(along, 0.0) << degrees;
    }
    EXPECT_NEAR(builder->GetMaxAngleDegrees(), degrees, 1e-6) << degrees;
  }
}

TEST(MathToolUtilities, MinimizeUVBoxTurnsTheAxesToTheLeastBox) {
  // A 4 × 1 rectangle turned by 30 degrees in z = 0.
  QORMathSetOfPoints points(40);
  const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 10; ++column) {
      const double x = column * 4.0 / 9, y = row / 3.0;
      points.SetPoint({c * x - s * y, s * x + c * y, 0.0}, 10 * row + column);
    }
  QORMathPlane plane(QORMathPoint(), QORMathVector(1, 0, 0), QORMathVector(0, 1, 0));
  double box[4];
  unsigned char changed = 0;
  ASSERT_EQ(QORMathToolUtilities::MinimizeUVBOX(points, plane, box, changed, 0.95, 1e-3, 0, 0), 0);
  EXPECT_EQ(changed, 1);
  EXPECT_NEAR((box[1] - box[0]) * (box[3] - box[2]), 4.0, 1e-12);
  EXPECT_NEAR(std::abs(plane.GetNormal().GetZ()), 1.0, 1e-15);
  EXPECT_LT(plane.GetOrigin().DistanceTo(QORMathPoint()), 1e-15);
  // Already least: nothing turns.
  ASSERT_EQ(QORMathToolUtilities::MinimizeUVBOX(points, plane, box, changed, 0.95, 1e-3, 0, 0), 0);
  EXPECT_EQ(changed, 0);
  EXPECT_NEAR((box[1] - box[0]) * (box[3] - box[2]), 4.0, 1e-12);
}

}  // namespace
