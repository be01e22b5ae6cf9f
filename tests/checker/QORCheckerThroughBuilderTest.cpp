// The checker's analyses as the plate-deformation builder runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "QORBuildPlateDeform.h"
#include "QORCContactLocation.h"
#include "QORContactCreators.h"
#include "QORICContact.h"
#include "filling/QORFillingHoles.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORPlane.h"
#include "system/QORSoftwareConfiguration.h"

namespace {

// Both tests create contacts of order 0 and judge distances against kTolG0; no expectation here
// reads the G1 or G2 value.
constexpr double kTolG0 = 0.01, kTolG1 = 0.5, kTolG2 = 0.05;

TEST(CheckerThroughBuilder, AShuffledAndReversedPentagonFillsAndKeepsEachCallersIndex) {
  QORGeoFactory factory;
  const qorfill::Hole cap = qorfill::SphereCap(factory, 100.0, 5, M_PI / 6.0);
  QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
  QORBuildPlateDeform* builder = CreateDeform(&factory, config);
  ASSERT_NE(builder, nullptr);
  // Sides 0, 2, 3, 1, 4, the second and the last run backwards.
  const int order[5] = {0, 2, 3, 1, 4};
  const bool reversed[5] = {false, true, false, false, true};
  std::vector<QORICContact*> added;
  for (int k = 0; k < 5; ++k) {
    QORPCurve* side = cap.sides[order[k]];
    if (reversed[k]) {
      // The reversed side joins the same two ends on the same support with a and b swapped, so the
      // boundary can close only if the builder works out each side's sense itself.
      const QORSurParam a = side->GetSurParam(side->GetLimits().GetStartParam());
      const QORSurParam b = side->GetSurParam(side->GetLimits().GetEndParam());
      side = factory.CreatePLine(cap.neighbour.get(), b, a);
    }
    const QORCrvLimits limits = side->GetLimits();
    const unsigned char bound = 1;
    QORICContact* contact = CreateContact(side, &limits, 0, bound, kTolG0, kTolG1, kTolG2);
    QORCContactLocation* location = CreateCContactLocation();
    location->SetCurve(side, &limits);
    location->SetIsBound(&bound);
    // The answer is the caller's index, counted from 1 in the order of adding: side 2, added
    // second (k = 1), gets 2.
    EXPECT_EQ(builder->AddCurveConstraint(location, contact, nullptr), k + 1);
    // Kept for its address alone: the pointer is compared with GetContact's answer later and never
    // dereferenced, so the local reference can be released below.
    added.push_back(contact);
    location->Release();
    contact->Release();
  }
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(builder->Run(), 0);
    EXPECT_LE(builder->GetG0MaxDeviation(), kTolG0);
    // Index 2 must still lead to side 2's contact, although along the boundary that side lies
    // between sides 1 and 3; the second run checks that repeating the work on the same builder
    // does not shift the indices.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(builder->GetContact(i), added[i - 1]) << i;
    QORSurface* fill = builder->GetSurface();
    ASSERT_NE(fill, nullptr);
    // A separate measure taken on the resulting surface, allowed 0.02 where the builder's own
    // figure above is held to 0.01.
    EXPECT_LE(qorfill::SampleBoundary(*fill, cap).distance, 2.0 * kTolG0);
  }
  RemoveDeform(builder);
  QORSoftwareConfigurationRelease(config);
}

TEST(CheckerThroughBuilder, AGapAtTwoCornersIsReportedAndTheRestOfTheBoundaryHolds) {
  // A square hole of the plane z = 0 whose last side lies on the plane z = 0.05: the
  // boundary is broken at its two ends by 0.05, five times the G0 tolerance.
  QORGeoFactory factory;
  QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
  QORBuildPlateDeform* builder = CreateDeform(&factory, config);
  const double gap = 0.05, h = 10.0;
  QORSurface* ground =
      factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-50, -50}, {50, 50}));
  QORSurface* raised =
      factory.CreatePlane({0, 0, gap}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-50, -50}, {50, 50}));
  const QORSurParam corners[4] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
  std::vector<QORPCurve*> sides;
  for (int k = 0; k < 4; ++k) {
    // Only the side from (-h, h) back to (-h, -h) is raised, so the corners between sides 1, 2 and
    // 3 stay closed and both ends of side 4 are open.
    QORPCurve* side =
        factory.CreatePLine(k == 3 ? raised : ground, corners[k], corners[(k + 1) % 4]);
    sides.push_back(side);
    const QORCrvLimits limits = side->GetLimits();
    const unsigned char bound = 1;
    QORICContact* contact = CreateContact(side, &limits, 0, bound, kTolG0, kTolG1, kTolG2);
    QORCContactLocation* location = CreateCContactLocation();
    location->SetCurve(side, &limits);
    location->SetIsBound(&bound);
    builder->AddCurveConstraint(location, contact, nullptr);
    location->Release();
    contact->Release();
  }
  ASSERT_EQ(builder->Run(), 0);
  int gaps = 0;
  // Starts the traversal that GetNextIncompatibility then advances, filling all six variables at
  // each step until it has no more to give.
  builder->BeginningIncompatibility();
  int i1 = 0, i2 = 0;
  double p1 = 0, p2 = 0, value = 0;
  FillingIncompatibilityType type = G0G0;
  while (builder->GetNextIncompatibility(i1, i2, p1, p2, type, value)) {
    if (type != G0G0) continue;
    ++gaps;
    // The ends share x and y and differ only in height, so the reported value is the offset
    // between the planes itself.
    EXPECT_NEAR(value, gap, 1e-9);
    // The raised side, at position 4 once chained, with one of its neighbours.
    EXPECT_EQ(std::max(i1, i2), 4);
    // The open pairs are 3 with 4 and 4 with 1; side 2 lies opposite and shares no corner with the
    // raised one.
    EXPECT_TRUE(std::min(i1, i2) == 1 || std::min(i1, i2) == 3);
  }
  EXPECT_EQ(gaps, 2);
  // Half-way along each side the fill meets it within the tolerance.
  QORSurface* fill = builder->GetSurface();
  ASSERT_NE(fill, nullptr);
  // Corners are left out because no surface point can be within 0.01 of two ends 0.05 apart: at
  // least one is 0.025 away or more.
  for (QORPCurve* side : sides) {
    const QORMathPoint mid = side->EvalPoint(0.5);
    EXPECT_LE(fill->EvalPoint(qorfill::Foot(*fill, mid)).DistanceTo(mid), kTolG0);
  }
  RemoveDeform(builder);
  QORSoftwareConfigurationRelease(config);
}

}  // namespace
