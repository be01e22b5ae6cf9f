// Holes filled by the builder in its analytic plate modes: 0 the plate surface itself,
// 1 its NURBS approximation. Measured against the neighbour's formula along the sides.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "GeoPlate/src/surface/QORPlateSurfaceData.h"
#include "QORBuildPlateDeform.h"
#include "QORCContactLocation.h"
#include "QORContactCreators.h"
#include "QORFillingDebugOptions.h"
#include "QORICContact.h"
#include "QORIPContact.h"
#include "QORPContactLocation.h"
#include "filling/QORFillingHoles.h"
#include "geometry/QORForeignSurface.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "system/QORSoftwareConfiguration.h"

namespace {

constexpr double kTolG0 = 0.01;
constexpr double kTolG1 = 0.5;  // degrees
constexpr double kTolG2 = 0.05;
constexpr double kRadius = 100.0;
constexpr double kHalfAngle = M_PI / 6.0;

/// A builder of the factory, removed with its configuration.
struct Builder {
  explicit Builder(QORGeoFactory& ioFactory)
      : config(QORCreateSoftwareConfiguration()), plate(CreateDeform(&ioFactory, config)) {}
  ~Builder() {
    RemoveDeform(plate);
    QORSoftwareConfigurationRelease(config);
  }
  QORSoftwareConfiguration* config;
  QORBuildPlateDeform* plate;
};

void AddSides(QORBuildPlateDeform& ioPlate, const qorfill::Hole& iHole, short iOrder) {
  if (iOrder >= 2) ioPlate.SetPlateDegree(4);
  for (QORPCurve* side : iHole.sides) {
    const QORCrvLimits limits = side->GetLimits();
    QORICContact* contact = CreateContact(side, &limits, iOrder, 1, kTolG0, kTolG1, kTolG2);
    QORCContactLocation* location = CreateCContactLocation();
    location->SetCurve(side, &limits);
    const unsigned char bound = 1;
    location->SetIsBound(&bound);
    EXPECT_GT(ioPlate.AddCurveConstraint(location, contact, nullptr), 0);
    location->Release();
    contact->Release();
  }
}

struct CapCase {
  int mode;
  short order;
};

class AnalyticCap : public testing::TestWithParam<CapCase> {};

TEST_P(AnalyticCap, MeetsTheSphere) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, kRadius, 4, kHalfAngle);
  Builder b(factory);
  b.plate->SetPlateMode(GetParam().mode);
  AddSides(*b.plate, hole, GetParam().order);
  ASSERT_EQ(b.plate->Run(), 0);
  QORSurface* fill = b.plate->GetSurface();
  ASSERT_NE(fill, nullptr);
  if (GetParam().mode == 0) {
    auto* foreign = dynamic_cast<QORForeignSurface*>(fill);
    ASSERT_NE(foreign, nullptr);
    EXPECT_NE(dynamic_cast<QORPlateSurfaceData*>(foreign->GetData()), nullptr);
  } else {
    EXPECT_NE(dynamic_cast<QORNurbsSurface*>(fill), nullptr);
  }
  const qorfill::Gaps gaps = qorfill::SampleBoundary(*fill, hole);
  EXPECT_LE(gaps.distance, 2.0 * kTolG0);
  if (GetParam().order >= 1) {
    EXPECT_LE(gaps.angleDegrees, 2.0 * kTolG1);
  }
  EXPECT_TRUE(qorfill::KeepsItsSide(*fill));
  std::printf("mode %d order %d: G0 %g G1 %g (builder %g %g)\n", GetParam().mode, GetParam().order,
              gaps.distance, gaps.angleDegrees, b.plate->GetG0MaxDeviation(), b.plate->GetG1MaxDeviation());
}

INSTANTIATE_TEST_SUITE_P(Modes, AnalyticCap,
                         testing::Values(CapCase{0, 0}, CapCase{0, 1}, CapCase{0, 2}, CapCase{1, 0},
                                         CapCase{1, 1}));

}  // namespace
