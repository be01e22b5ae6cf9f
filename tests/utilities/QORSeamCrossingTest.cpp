// A hole that crosses the seam of a given surface whose u is periodic: the curves carried
// onto the converted support follow the sides through the seam, and the fill meets the
// neighbour there as anywhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "QORBuildPlateDeform.h"
#include "QORCContactLocation.h"
#include "QORContactCreators.h"
#include "QORGeoPlateUtilities.h"
#include "QORICContact.h"
#include "QORSurfacicGeoUtilities.h"
#include "filling/QORFillingHoles.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORSurfacePeriod.h"
#include "initsurf/QORInitialSurfaceFixture.h"
#include "operators/QORProjection.h"
#include "system/QORBaseUnknown.h"
#include "system/QORSoftwareConfiguration.h"

namespace {

constexpr double kTolG0 = 0.01, kTolG1 = 0.5, kTolG2 = 0.05;

// The extent in u of a curve on a surface, from dense samples of its (u, v).
double ExtentInU(const QORPCurve& iCurve, const QORCrvLimits& iLimits) {
  double uMin = 1e300, uMax = -1e300;
  constexpr int kSamples = 400;
  for (int k = 0; k <= kSamples; ++k) {
    const double t = iLimits.GetLow().GetParam() + iLimits.GetLength() * k / kSamples;
    const double u = iCurve.GetSurParam(QORCrvParam(t)).GetParamU();
    uMin = std::min(uMin, u), uMax = std::max(uMax, u);
  }
  return uMax - uMin;
}

TEST(SurfacePeriod, OnlySurfacesThatRepeatBeyondTheirLimits) {
  QORGeoFactory factory;
  const auto sphere = QORHolder<qortest::Sphere>::Adopt(new qortest::Sphere(100.0));
  const auto cylinder = QORHolder<qortest::Cylinder>::Adopt(new qortest::Cylinder(5.0, 20.0));
  const auto saddle = QORHolder<qortest::Saddle>::Adopt(new qortest::Saddle(0.05, 10.0));
  EXPECT_DOUBLE_EQ(QORSurfacePeriod(*sphere, 1), 2.0 * M_PI);
  EXPECT_EQ(QORSurfacePeriod(*sphere, 2), 0.0);  // pole to pole
  EXPECT_DOUBLE_EQ(QORSurfacePeriod(*cylinder, 1), 2.0 * M_PI);
  EXPECT_EQ(QORSurfacePeriod(*cylinder, 2), 0.0);
  EXPECT_EQ(QORSurfacePeriod(*saddle, 1), 0.0);
  // A NURBS of the whole belt closes on itself but does not repeat beyond its knots.
  QORSurface* belt = nullptr;
  ASSERT_EQ(QORGeoPlateUtilities::ConvertSupportToNurbs(
                5, 5, 16, QORSurLimits({0.0, -0.5}, {2.0 * M_PI, 0.5}), sphere.get(), 0, &factory,
                nullptr, belt),
            0);
  ASSERT_NE(belt, nullptr);
  EXPECT_EQ(QORSurfacePeriod(*belt, 1), 0.0);
  EXPECT_DOUBLE_EQ(QORNearestPeriodic(6.0, 0.0, 2.0 * M_PI), 6.0 - 2.0 * M_PI);
  EXPECT_EQ(QORNearestPeriodic(6.0, 0.0, 0.0), 6.0);
}

// The cap centred at u = 0 on a sphere of radius 100 whose u runs 0..2π, filled G1 on a
// given sphere of radius 110, so that the sides are projected on it, the support is
// converted and the sides carried onto the conversion: every curve of the run stays
// shorter than half a turn in u, and 200 samples per side against the sphere's formula
// hold the tolerances.
TEST(SeamCrossing, SphereCapAtTheSeamFilledOnAGivenSphere) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, 100.0, 4, M_PI / 6);
  const auto given = QORHolder<qortest::Sphere>::Adopt(new qortest::Sphere(110.0));
  QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
  QORBuildPlateDeform* builder = CreateDeform(&factory, config);
  builder->SetLevel(4);
  builder->SetInitialSurface(given.get(), 0);
  for (QORPCurve* side : hole.sides) {
    QORICContact* contact = CreateContact(side, &side->GetLimits(), 1, 1, kTolG0, kTolG1, kTolG2);
    QORCContactLocation* loc = CreateCContactLocation();
    loc->SetCurve(side, &side->GetLimits());
    const unsigned char bound = 1;
    loc->SetIsBound(&bound);
    builder->AddCurveConstraint(loc, contact, nullptr);
    loc->Release();
    contact->Release();
  }
  ASSERT_EQ(builder->Run(), 0);
  QORSurface* result = builder->GetSurface();
  ASSERT_NE(result, nullptr);
  EXPECT_LE(builder->GetG0MaxDeviation(), kTolG0);
  EXPECT_LE(builder->GetG1MaxDeviation(), kTolG1);
  const qorfill::Gaps gaps = qorfill::SampleBoundary(*result, hole, 200);
  EXPECT_LE(gaps.distance, 2.0 * kTolG0);
  EXPECT_LE(gaps.angleDegrees, 2.0 * kTolG1);
  EXPECT_TRUE(qorfill::KeepsItsSide(*result));
  auto& imp = *static_cast<QORBuildPlateDeformImp*>(builder);
  for (QORCurveConstraint* c : QORInitialSurfaceProbe::Curves(imp)) {
    QORPCurve* pcurve = nullptr;
    QORCrvLimits limits;
    c->GetLocation()->GetPCurve(&pcurve, &limits);
    ASSERT_NE(pcurve, nullptr);
    EXPECT_LT(ExtentInU(*pcurve, limits), M_PI);
  }
  RemoveDeform(builder);
  QORSoftwareConfigurationRelease(config);
}

}  // namespace

namespace {

// A side of the cap crossing the seam, on the sphere of radius 100, projected on the
// sphere of radius 110 whose u runs 0..2π: the foot of C is 1.1 C, and the projection
// follows it through the seam in one piece instead of wrapping.
TEST(SeamCrossing, ProjectionFollowsTheCurveThroughTheSeam) {
  QORGeoFactory factory;
  const auto near = QORHolder<qortest::Sphere>::Adopt(new qortest::Sphere(100.0));
  const auto far = QORHolder<qortest::Sphere>::Adopt(new qortest::Sphere(110.0));
  for (const double direction : {-1.0, 1.0}) {
    QORPLine* side = factory.CreatePLine(near.get(), {0.3 * direction, 0.2},
                                         {-0.3 * direction, 0.25}, {0.0, 1.0});
    std::unique_ptr<QORProjection> projection(
        QORCreateProjection(&factory, nullptr, side, &side->GetLimits(), far.get(), nullptr,
                            nullptr, QORSkillRunAtCreation));
    ASSERT_EQ(projection->GetNumberOfPieces(), 1) << direction;
    const QORPCurve* piece = projection->GetPiece(1);
    EXPECT_LT(ExtentInU(*piece, piece->GetLimits()), 1.0) << direction;
    for (int k = 0; k <= 200; ++k) {
      const double t = k / 200.0;
      const QORMathPoint c = side->EvalPoint(t);
      const QORMathPoint foot = far->EvalPoint(piece->GetSurParam(QORCrvParam(t)));
      EXPECT_LT(foot.DistanceTo(QORMathPoint(1.1 * QORMathVector(c))), 1e-3) << t;
    }
  }
}

// A curve on the sphere lying past the end of its u range, carried onto a NURBS that
// approximates the sphere around u = 0: the copy is moved by a whole turn into the
// NURBS's parameters and keeps its points.
TEST(SeamCrossing, CloneOntoAConversionIsMovedByAPeriod) {
  QORGeoFactory factory;
  QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
  const auto sphere = QORHolder<qortest::Sphere>::Adopt(new qortest::Sphere(100.0));
  QORSurface* converted = nullptr;
  ASSERT_EQ(
      QORGeoPlateUtilities::ConvertSupportToNurbs(5, 5, 16, QORSurLimits({-0.5, -0.5}, {0.5, 0.5}),
                                                  sphere.get(), 0, &factory, config, converted),
      0);
  ASSERT_NE(converted, nullptr);
  QORPLine* line = factory.CreatePLine(sphere.get(), {2.0 * M_PI - 0.3, -0.2},
                                       {2.0 * M_PI + 0.3, 0.3}, {1.0, 2.0});
  QORPCurve* clone = nullptr;
  QORCrvLimits limits;
  QORSurfacicGeoUtilities::ClonePCurve(&factory, config, line, line->GetLimits(), converted, clone,
                                       limits);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(limits, QORCrvLimits(1.0, 2.0));
  for (int k = 0; k <= 100; ++k) {
    const double t = 1.0 + k / 100.0;
    const QORSurParam uv = clone->GetSurParam(QORCrvParam(t));
    EXPECT_GE(uv.GetParamU(), -0.5);
    EXPECT_LE(uv.GetParamU(), 0.5);
    EXPECT_LT(converted->EvalPoint(uv).DistanceTo(line->EvalPoint(t)), 1e-3) << t;
  }
  QORSoftwareConfigurationRelease(config);
}

}  // namespace
