// The filling through the non-linear plate: with the debug switch HigherExponent at 1 the
// builder makes its plate with CreatePlateFENonLin. A sphere cap is filled and sampled
// against the sphere along its boundary.
#include <gtest/gtest.h>

#include <memory>

#include "QORFillingDebugOptions.h"
#include "QORGeoFilling.h"
#include "filling/QORFillingHoles.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "support/QORTestSupport.h"

namespace {
constexpr double kTolG0 = 0.01;
constexpr double kRadius = 100.0;
constexpr double kHalfAngle = M_PI / 6.0;

// Sets the switch for the life of the object.
struct HigherExponent {
  explicit HigherExponent(int iValue) { QORFillingDebugOptions::SetHigherExponent(iValue); }
  ~HigherExponent() { QORFillingDebugOptions::SetHigherExponent(0); }
};

TEST(FillingNonLinear, FillsASphereCapWithinItsTolerance) {
  for (int sides : {4, 5}) {
    QORGeoFactory factory;
    const qorfill::Hole hole = qorfill::SphereCap(factory, kRadius, sides, kHalfAngle);
    HigherExponent on(1);
    std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
    for (QORPCurve* side : hole.sides)
      ASSERT_GT(fill->AddConstraint(side, side->GetLimits(), 0, 1, kTolG0, 0.5, 0.05), 0);
    fill->SetLevel(3);
    qortest::TraceCapture trace;
    ASSERT_EQ(fill->Run(), 0) << sides;
    EXPECT_NE(trace.Text().find("XJB ------------ Phase A Puissance 8"), std::string::npos);
    QORNurbsSurface* surface = fill->GetSurface();
    ASSERT_NE(surface, nullptr);
    const qorfill::Gaps gaps = qorfill::SampleBoundary(*surface, hole);
    EXPECT_LE(gaps.distance, 2.0 * kTolG0) << sides;
    EXPECT_TRUE(qorfill::KeepsItsSide(*surface));
  }
}

}  // namespace
