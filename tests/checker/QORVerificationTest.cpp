// A result checked against clouds and points, and the combined verification.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "GeoPlate/src/constraints/QORCldPolygonConstraint.h"
#include "GeoPlate/src/constraints/QORPointConstraint.h"
#include "QORCheckerFixture.h"
#include "QORICldContact.h"
#include "QORICldLocation.h"
#include "QORIPContact.h"
#include "QORIPowerCldPolygon.h"
#include "QORPContactLocation.h"
#include "geometry/QORNurbsSurface.h"
#include "support/QORTestShapes.h"

using qortest::FakeBuilder;

namespace {

constexpr double kDeg = M_PI / 180.0;

struct Verification {
  QORGeoFactory f;
  FakeBuilder builder;
  std::unique_ptr<QORBuildPlateDeformControl> checker =
      std::make_unique<QORBuildPlateDeformControl>(&f, nullptr, &builder, 1, 0);
};

// Ten points of the line y = 0 at x = 0 .. 9, of tolerance 0.01, the last two raised by
// 0.05; their (u, v) on the plane z = 0 are (x, 0).
struct Cloud {
  QORHolder<QORIPowerCldPolygon> cloud;
  QORHolder<QORICldContact> contact;
  QORHolder<QORICldLocation> location;
  std::unique_ptr<QORCldPolygonConstraint> constraint;
  explicit Cloud(double iObjective) {
    std::vector<double> xyz;
    for (int i = 0; i < 10; ++i) xyz.insert(xyz.end(), {double(i), 0.0, i >= 8 ? 0.05 : 0.0});
    cloud = QORHolder<QORIPowerCldPolygon>::Adopt(
        static_cast<QORIPowerCldPolygon*>(CreatePowerCloudOfPoints(10, xyz.data(), 0.01)));
    contact = QORHolder<QORICldContact>::Adopt(CreateContact(cloud.get(), iObjective));
    location = QORHolder<QORICldLocation>::Adopt(CreateCldLocation(cloud.get(), 0));
    for (int i = 0; i < 10; ++i) location->SetUV(i, i, 0.0);
    constraint = std::make_unique<QORCldPolygonConstraint>(location.get(), contact.get(), nullptr);
  }
  unsigned char Out(int i) const {
    unsigned char flag = 9;
    cloud->GetIsOutOfTolerance(i, flag);
    return flag;
  }
};

// One point on the plane z = 0 at (x, 0, 0) whose tangent plane is turned by a degrees
// about x, with a G1 tolerance.
struct Point {
  QORHolder<QORIPContact> contact;
  QORHolder<QORPContactLocation> location;
  std::unique_ptr<QORPointConstraint> constraint;
  Point(double x, double iDegrees, double iTolG1) {
    const QORMathVector normal(0, -std::sin(iDegrees * kDeg), std::cos(iDegrees * kDeg));
    contact = QORHolder<QORIPContact>::Adopt(
        CreateContact(QORMathPoint(x, 0, 0), normal, 0.01, 1, iTolG1));
    location = QORHolder<QORPContactLocation>::Adopt(CreatePContactLocation());
    const double uv[2] = {x, 0.0}, p[3] = {x, 0.0, 0.0};
    location->SetPoint(p);
    location->Set2DPoint(uv);
    constraint = std::make_unique<QORPointConstraint>(location.get(), contact.get(), nullptr);
  }
};

TEST(CloudCheck, TheHeldShareOfACloudAgainstItsObjective) {
  for (double objective : {0.9, 0.8}) {
    SCOPED_TRACE(objective);
    Verification v;
    QORPlane* ground = qortest::HorizontalPlane(v.f);
    Cloud cloud(objective);
    QORCldConstraintList clouds;
    clouds.Append(cloud.constraint.get());
    double max[3];
    bool ratioOk = false, g1Ok = false, g2Ok = false;
    ASSERT_EQ(v.checker->CheckCloudPolygons(clouds, ground, 0, &max[0], &max[1], &max[2], &ratioOk,
                                            &g1Ok, &g2Ok),
              0);
    EXPECT_NEAR(max[0], 0.05, 1e-15);
    EXPECT_EQ(ratioOk, objective <= 0.8);
    EXPECT_NEAR(v.builder.ratioMax, 0.8, 1e-15);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(cloud.Out(i), i >= 8 ? 1 : 0);

    // On a surface through the raised points the marks follow: those points now hold.
    QORPlane* raised = qortest::HorizontalPlane(v.f, 0.05);
    ASSERT_EQ(v.checker->CheckCloudPolygons(clouds, raised, 0, &max[0], &max[1], &max[2], &ratioOk,
                                            &g1Ok, &g2Ok),
              0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(cloud.Out(i), i >= 8 ? 0 : 1);
    EXPECT_NEAR(v.builder.ratioMax, 0.2, 1e-15);
  }
}

TEST(CloudCheck, EachPointIsJudgedByItsOwnTangencyTolerance) {
  // A large angle within a large tolerance, then a small one: both hold; the second
  // fails only past its own tolerance.
  struct Case {
    double secondAngle;
    bool held;
  };
  for (Case c : {Case{1.0, true}, Case{3.0, false}}) {
    SCOPED_TRACE(c.secondAngle);
    Verification v;
    QORPlane* ground = qortest::HorizontalPlane(v.f);
    Point wide(0.0, 30.0, 45.0), narrow(1.0, c.secondAngle, 2.0);
    QORCldConstraintList points;
    points.Append(wide.constraint.get());
    points.Append(narrow.constraint.get());
    double max[3];
    bool ratioOk = false, g1Ok = false, g2Ok = false;
    ASSERT_EQ(v.checker->CheckCloudPolygons(points, ground, 1, &max[0], &max[1], &max[2], &ratioOk,
                                            &g1Ok, &g2Ok),
              0);
    EXPECT_NEAR(max[1], 30.0, 1e-9);
    EXPECT_EQ(g1Ok, c.held);
    EXPECT_TRUE(ratioOk);
  }
}

TEST(CloudCheck, APointOnThePoleOfItsSupportIsMeasuredAgainstTheLimitNormal) {
  // Points of both orders on the pole of a NURBS sphere of radius R, checked in tangency
  // on a plane through the pole turned by a degrees about x: the deviation is a, the
  // angle between the plane's normal and the sphere's there.
  constexpr double kRadius = 50.0, kTilt = 10.0;
  for (short order : {1, 2}) {
    SCOPED_TRACE(order);
    Verification v;
    const QORNurbsSurface* sphere = qortest::MakeSphereOctant(v.f, kRadius);
    QORPlane* turned = v.f.CreatePlane({0, 0, kRadius}, {1, 0, 0},
                                       {0, std::cos(kTilt * kDeg), std::sin(kTilt * kDeg)},
                                       QORSurLimits({-100, -100}, {100, 100}));
    // The first order from the surface, the second from its frame there with the
    // position and the tangency imposed.
    QORSurfaceFrame f;
    sphere->EvalFrame(0.3, 1.0, 2, f);
    auto contact = QORHolder<QORIPContact>::Adopt(
        order == 1
            ? CreateContact(0.3, 1.0, sphere, 1, 1, 0.01, 1.0, 0.05)
            : CreateContact(f.S, f.Su, f.Sv, f.Suu, f.Svv, f.Suv, 1, 0.01, 1, 1, 1.0, 0.05, 0));
    ASSERT_TRUE(contact);
    auto location = QORHolder<QORPContactLocation>::Adopt(CreatePContactLocation());
    const double uv[2] = {0.0, 0.0}, p[3] = {0.0, 0.0, kRadius};
    location->SetPoint(p);
    location->Set2DPoint(uv);
    QORPointConstraint constraint(location.get(), contact.get(), nullptr);
    QORCldConstraintList points;
    points.Append(&constraint);
    double max[3];
    bool ratioOk = false, g1Ok = true, g2Ok = false;
    ASSERT_EQ(v.checker->CheckCloudPolygons(points, turned, 1, &max[0], &max[1], &max[2], &ratioOk,
                                            &g1Ok, &g2Ok),
              0);
    EXPECT_NEAR(max[1], kTilt, 1e-6);
    EXPECT_FALSE(g1Ok);
  }
}

TEST(ResultCheck, NothingToCheckAndAFailedCurveCheck) {
  Verification v;
  QORPlane* ground = qortest::HorizontalPlane(v.f);
  QORCldConstraintList noClouds;
  double max[3] = {-1, -1, -1};
  bool ok[4] = {false, false, false, false};
  EXPECT_EQ(v.checker->CheckResult(v.builder.list, noClouds, ground, 2, &max[0], &max[1], &max[2],
                                   &ok[0], &ok[1], &ok[2], &ok[3], nullptr),
            0);
  for (double m : max) EXPECT_EQ(m, 0.0);
  for (bool b : ok) EXPECT_TRUE(b);

  // Without start tolerances the curve check fails: nothing is held, outside the zones
  // neither, and the clouds are not measured.
  QORPLine* line = v.f.CreatePLine(ground, {0, 0}, {1, 0});
  qortest::Constraint curve(line, line, 0);
  v.builder.list.Append(curve.get());
  v.builder.tables = false;
  Cloud cloud(0.5);
  QORCldConstraintList clouds;
  clouds.Append(cloud.constraint.get());
  bool orthogonal = true;
  EXPECT_EQ(v.checker->CheckResult(v.builder.list, clouds, ground, 2, &max[0], &max[1], &max[2],
                                   &ok[0], &ok[1], &ok[2], &ok[3], &orthogonal),
            1);
  for (double m : max) EXPECT_EQ(m, 1e25);
  for (bool b : ok) EXPECT_FALSE(b);
  EXPECT_FALSE(orthogonal);
  EXPECT_EQ(cloud.Out(9), 0);  // not measured
}

TEST(ResultCheck, VerifPointRaisesTheRunningMaximaByThePointsToReset) {
  for (unsigned char reset : {0, 1}) {
    SCOPED_TRACE(int(reset));
    Verification v;
    QORPlane* raised = qortest::HorizontalPlane(v.f, 0.05);
    Point p(0.0, 0.0, 1.0);
    p.constraint->SetUVToReset(0, reset);
    QORCldConstraintList points;
    points.Append(p.constraint.get());
    double max[3] = {0.01, 0.0, 0.0};
    ASSERT_EQ(v.checker->VerifPoint(points, raised, 0, &max[0], &max[1], &max[2]), 0);
    EXPECT_NEAR(max[0], reset ? 0.05 : 0.01, 1e-15);
  }
}

}  // namespace
