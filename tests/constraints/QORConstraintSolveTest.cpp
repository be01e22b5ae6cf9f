// Point, curve and cloud constraints loaded into the real finite-element plate and solved:
// the result, sampled densely, is the surface their arrays describe.
//
// The surface to deform is the plane z = 0 over [0, 1]²; the target is the plane
// T(u, v) = (u, v, 0.1 + 0.3 u + 0.2 v). The deformation T − S is affine, so the plate's
// bending energy vanishes on it: any set of constraints that fixes an affine field (a point and
// a tangent plane, points and tangents along a line, three points off a line) must give back
// T itself, everywhere, not only where the constraints were put.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GeoPlate/src/constraints/QORCldPolygonConstraint.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "GeoPlate/src/constraints/QORPointConstraint.h"
#include "GeoPlate/src/contacts/QORCldContacts.h"
#include "QORCContactLocation.h"
#include "QORContactCreators.h"
#include "QORICContact.h"
#include "QORICldContact.h"
#include "QORIPContact.h"
#include "QORIPowerCldPolygon.h"
#include "QORMathPlateFE.h"
#include "QORPContactLocation.h"
#include "engines/QORMathPlateG1Constraints.h"
#include "engines/QORMathPlateLScalarCArray.h"
#include "engines/QORMathPlateLXYZCArray.h"
#include "engines/QORMathPlatePPCArray.h"
#include "geometry/QORGeoFactory.h"
#include "math/QORMathGrid.h"
#include "math/QORMathMxNMatrix.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORKnotVector.h"
#include "support/QORTestShapes.h"

namespace {

constexpr double kDeg = M_PI / 180.0;
constexpr double kG1Degrees = 0.5;
constexpr int kDense = 41;

QORMathPoint Target(double u, double v) {
  return {u, v, 0.1 + 0.3 * u + 0.2 * v};
}
const QORMathVector kTu(1, 0, 0.3), kTv(0, 1, 0.2), kSu(1, 0, 0), kSv(0, 1, 0);

std::unique_ptr<QORDmxNurbsBipar> Flat() {
  const QORKnotVector k(1, 0, 1, 0.0, 1.0);
  const QORMathPoint poles[4] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
  return std::make_unique<QORDmxNurbsBipar>(k, k, poles, nullptr);
}

// The deformation's target at (u, v) for a pinpoint of order 0.
QORMathPlatePinpointConstraint Lift(double u, double v) {
  return QORMathPlatePinpointConstraint({u, v}, Target(u, v) - QORMathPoint(u, v, 0.0), 0, 0);
}

QORIMathPlatePPCArray* Lifts(const std::vector<QORMathPoint2D>& iUV) {
  QORIMathPlatePPCArray* a = CreatePPCArray(static_cast<int>(iUV.size()));
  for (std::size_t i = 0; i < iUV.size(); ++i)
    a->SetPinpointConstraint(static_cast<int>(i), Lift(iUV[i].GetX(), iUV[i].GetY()));
  return a;
}

// The tangent plane of T at (u, v): n · (Si + Di) = 0, a new array of two constraints.
QORIMathPlateLScalarCArray* Tangency(double u, double v) {
  return CreateFreeGToCCArray({u, v}, {kSu, kSv}, {kTu, kTv}, kG1Degrees * kDeg, nullptr, 1.0, 0);
}

struct Plate {
  std::unique_ptr<QORMathPlateFE> fe{CreatePlateFE(3, 3, 2)};
  std::unique_ptr<QORDmxNurbsBipar> surface = Flat();
  Plate() { EXPECT_EQ(fe->SetSurface(surface.get(), 1.0, 1.0), 0); }

  // Solves, and expects the result within iGap of T and its normals within iDegrees of T's.
  void ExpectTarget(double iGap, double iDegrees) {
    double gap = 0.0, angle = 0.0;
    Solve(gap, angle);
    EXPECT_LT(gap, iGap);
    EXPECT_LT(angle, iDegrees);
  }

  // Largest distance between the result and T, and largest angle between their normals
  // (degrees), over a dense grid of the box.
  void Solve(double& oGap, double& oAngle) {
    oGap = oAngle = 1e9;
    ASSERT_EQ(fe->Run(), 0);
    QORMathNurbsBipar* raw = nullptr;
    fe->GetResultSurface(raw);
    ASSERT_NE(raw, nullptr);
    const std::unique_ptr<QORMathNurbsBipar> result(raw);
    oGap = oAngle = 0.0;
    const QORMathVector n = kTu.Cross(kTv);
    for (int i = 0; i < kDense; ++i) {
      for (int j = 0; j < kDense; ++j) {
        const double u = double(i) / (kDense - 1), v = double(j) / (kDense - 1);
        double e[9];
        result->Eval(u, v, 1, e);
        oGap = std::max(oGap, (QORMathPoint(e[0], e[1], e[2]) - Target(u, v)).Norm());
        const QORMathVector m = QORMathVector(e[3], e[4], e[5]).Cross({e[6], e[7], e[8]});
        oAngle = std::max(oAngle, std::min(m.AngleTo(n), 180.0 - m.AngleTo(n)));
      }
    }
  }
};

// One point: its position, the two derivative pinpoints of the tangent-plane maker and the
// tangency as linear-scalar constraints, at the contact's level, then in percent mode.
TEST(ConstraintSolve, PointConstraintGivesThePlaneThroughItsPointAndTangentPlane) {
  for (short mode : {0, 1}) {
    SCOPED_TRACE(mode);
    const double u = 0.3, v = 0.4;
    auto point = QORHolder<QORIPContact>::Adopt(
        CreateContact(Target(u, v), kTu.Cross(kTv), 1e-4, 1, kG1Degrees));
    auto location = QORHolder<QORPContactLocation>::Adopt(CreatePContactLocation());
    QORPointConstraint constraint(location.get(), point.get(), nullptr);
    constraint.SetMode(mode);
    const double tolerance[1] = {1e-5};
    ASSERT_EQ(constraint.AddPPCArray(Lifts({{u, v}}), tolerance, 0), 0);
    double tangent[2] = {};
    QORIMathPlatePPCArray* derivatives =
        CreatePPCArray({u, v}, {kSu, kSv}, {kTu, kTv}, nullptr, kG1Degrees * kDeg, tangent, 0);
    ASSERT_NE(derivatives, nullptr);
    ASSERT_EQ(constraint.AddPPCArray(derivatives, tangent, 0), 0);
    ASSERT_EQ(constraint.AddLSCArray(Tangency(u, v), 0.0), 0);
    Plate plate;
    ASSERT_EQ(constraint.LoadInPlateFE(plate.fe.get()), 0);
    plate.ExpectTarget(1e-6, 1e-4);
  }
}

// Points along the line v = 0.5 fix the deformation along it; what fixes its derivative
// across, Dv, is the one array under test: a linear-XYZ row Dv = Tv − Sv, or linear-scalar
// constraints (the tangency of the G1 maker for the normal part, two rows of Γ in the
// tangent plane for the rest). Without that array the plate has no unique solution. Each is
// solved at level 0, then in percent mode.
TEST(ConstraintSolve, CurveConstraintGivesThePlaneAlongAndAcrossItsCurve) {
  const QORMathVector n = kTu.Cross(kTv) / kTu.Cross(kTv).Norm();
  const QORMathVector across = kTv - kSv;
  auto acrossPinpoint = [&] {
    QORIMathPlatePPCArray* a = CreatePPCArray(1);
    a->SetPinpointConstraint(0, QORMathPlatePinpointConstraint({0.5, 0.5}, across, 0, 1));
    return a;
  };
  for (bool xyz : {true, false}) {
    for (short percent : {0, 1}) {
      SCOPED_TRACE(std::string(xyz ? "linear-XYZ" : "linear-scalar") + (percent ? ", %" : ""));
      auto sphere = std::make_unique<qortest::Sphere>(10.0);  // any support: the arrays decide
      QORGeoFactory factory;
      const QORCrvLimits limits(0.0, 1.0);
      QORPCurve* pcurve = factory.CreatePLine(sphere.get(), {0, 0}, {0.1, 0});
      auto location = QORHolder<QORCContactLocation>::Adopt(CreateCContactLocation());
      location->SetPCurve(pcurve, &limits);
      auto contact = QORHolder<QORICContact>::Adopt(
          CreateContact(pcurve, &limits, 1, 1, 1e-4, kG1Degrees, 0.1));
      QORCurveConstraint c(location.get(), contact.get(), nullptr, nullptr, nullptr);
      c._PercentMode = percent;
      std::vector<QORMathPoint2D> line;
      for (int i = 0; i <= 8; ++i) line.emplace_back(0.1 + 0.1 * i, 0.5);
      const std::vector<double> tolerances(line.size(), 1e-5);
      c.AddPPCArray(Lifts(line), tolerances.data(), 0);
      if (xyz) {
        QORIMathPlateLXYZCArray* rows = CreateLXYZCArray();
        QORIMathPlatePPCArray* one = acrossPinpoint();
        const double lambda = 1.0, tolerance = 1e-6;
        rows->AddConstraint(one, QORMathMxNMatrix(1, 1, &lambda));
        one->Release();
        c.AddLXYZArray(rows, &tolerance);
      } else {
        const double t2[2] = {1e-6, 1e-6};
        c.AddLSCArray(Tangency(line[1].GetX(), line[1].GetY()), t2);
        QORIMathPlateLScalarCArray* rows = CreateLScalarCArray();
        for (const QORMathVector& gamma : {kTv / kTv.Norm(), n.Cross(kTv / kTv.Norm())}) {
          QORIMathPlatePPCArray* one = acrossPinpoint();
          QORMathGridOfPoints g(1, 1);
          g.SetPoint(QORMathPoint(gamma.GetX(), gamma.GetY(), gamma.GetZ()), 0, 0);
          rows->AddConstraint(one, g);
          one->Release();
        }
        c.AddLSCArray(rows, t2);
      }
      Plate plate;
      c.LoadInPlateFE(plate.fe.get());
      plate.ExpectTarget(1e-5, 1e-3);
    }
  }
}

// A cloud's free and hard points, grouped into one array; then a normalised cloud whose
// tangency comes as compacted linear-scalar pairs.
TEST(ConstraintSolve, CloudConstraintGivesThePlaneThroughItsPoints) {
  for (bool tangency : {false, true}) {
    SCOPED_TRACE(tangency);
    const std::vector<QORMathPoint2D> uv = {{0.2, 0.2}, {0.8, 0.3}, {0.5, 0.9}, {0.4, 0.5}};
    std::vector<double> xyz;
    for (const QORMathPoint2D& p : uv) {
      const QORMathPoint t = Target(p.GetX(), p.GetY());
      xyz.insert(xyz.end(), {t.GetX(), t.GetY(), t.GetZ()});
    }
    auto cloud = QORHolder<QORIPowerCldPolygon>::Adopt(static_cast<QORIPowerCldPolygon*>(
        CreatePowerCloudOfPoints(static_cast<int>(uv.size()), xyz.data(), 1e-4)));
    if (tangency) cloud->Normalize3D(1.0);
    auto contact = QORHolder<QORICldContact>::Adopt(CreateContact(cloud.get(), 1.0));
    auto location = QORHolder<QORICldLocation>::Adopt(CreateCldLocation(cloud.get(), 0));
    QORCldPolygonConstraint constraint(location.get(), contact.get(), nullptr);
    const double t2[2] = {1e-5, 1e-5}, t1[1] = {1e-5};
    ASSERT_EQ(constraint.AddPPCArray(Lifts({uv[0], uv[1]}), t2, 0), 0);
    ASSERT_EQ(constraint.AddPPCArray(Lifts({uv[2]}), t1, 0), 0);
    ASSERT_EQ(constraint.AddPPCArray(Lifts({uv[3]}), t1, 1), 0);  // a hard point
    if (tangency) {
      ASSERT_EQ(constraint.AddLSCArray(Tangency(uv[3].GetX(), uv[3].GetY()), 1e-4), 0);
    }
    Plate plate;
    ASSERT_EQ(constraint.LoadInPlateFE(plate.fe.get()), 0);
    plate.ExpectTarget(1e-5, 1e-3);
  }
}

}  // namespace
