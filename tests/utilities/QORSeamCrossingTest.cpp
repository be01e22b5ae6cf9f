// A hole that crosses the seam of a given surface whose u is periodic: the curves carried
// onto the converted support follow the sides through the seam, and the fill meets the
// neighbour there as anywhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "QORBuildPlateDeform.h"
#include "QORCContactLocation.h"
#include "QORContactCreators.h"
#include "QORGeoPlateUtilities.h"
#include "QORICContact.h"
#include "filling/QORFillingHoles.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORSurfacePeriod.h"
#include "initsurf/QORInitialSurfaceFixture.h"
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
