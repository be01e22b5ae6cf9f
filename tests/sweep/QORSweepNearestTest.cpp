#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "QORSweepCase.h"
#include "QORSweepNearest.h"

namespace qorsweep {
namespace {

double Distance(const Vec3& a, const Vec3& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// A rational bicubic of 3 × 2 spans, inner knots uneven, evaluated within limits inside
// its knot range, its poles and weights from a seed.
NurbsData Wavy(std::uint64_t iSeed) {
  Random random(iSeed);
  NurbsData s;
  s.knotsU = {0.0, 0.0, 0.0, 0.0, 0.3, 0.45, 1.0, 1.0, 1.0, 1.0};
  s.knotsV = {0.0, 0.0, 0.0, 0.0, 0.6, 1.0, 1.0, 1.0, 1.0};
  for (int i = 0; i < s.CountU(); ++i)
    for (int j = 0; j < s.CountV(); ++j) {
      s.poles.push_back({i + random.Uniform(-0.4, 0.4), j + random.Uniform(-0.4, 0.4),
                         random.Uniform(-1.0, 1.0)});
      s.weights.push_back(random.Uniform(0.5, 2.0));
    }
  s.uMin = 0.1, s.uMax = 0.9, s.vMin = 0.05, s.vMax = 1.0;
  return s;
}

Vec3 PointOf(const BezierPatch& iPatch, int i, int j) {
  const auto& q = iPatch.poles[static_cast<std::size_t>(i * (iPatch.degreeV + 1) + j)];
  return {q[0] / q[3], q[1] / q[3], q[2] / q[3]};
}

// The patches cover the limits span by span, and their corners are the surface's points
// there, by the oracle's own evaluation.
TEST(SweepNearest, PatchesAreTheSurfaceWithinItsLimits) {
  const NurbsData s = Wavy(3);
  const std::vector<BezierPatch> patches = BezierPatches(s);
  ASSERT_EQ(patches.size(), 3u * 2u);  // u: 0.1, 0.3, 0.45, 0.9; v: 0.05, 0.6, 1
  double worst = 0.0;
  for (const BezierPatch& patch : patches)
    for (int i : {0, patch.degreeU})
      for (int j : {0, patch.degreeV}) {
        const Vec3 y = s.Eval(i ? patch.u1 : patch.u0, j ? patch.v1 : patch.v0).s;
        worst = std::max(worst, Distance(PointOf(patch, i, j), y));
      }
  EXPECT_LT(worst, 1e-12);
  EXPECT_EQ(patches.front().u0, 0.1);
  EXPECT_EQ(patches.back().v1, 1.0);
}

// From a start far from the nearest point (a corner of the limits), the subdivision finds
// a point as near as a dense search of the surface, to its share, and no nearer than the
// nearest point less that share: targets above, below and beside the surface.
TEST(SweepNearest, SubdivisionFindsTheNearestPointFromAFarStart) {
  const NurbsData s = Wavy(11);
  const std::vector<BezierPatch> patches = BezierPatches(s);
  constexpr double kShare = 0.02;
  for (const Vec3& target : {Vec3{1.5, 2.0, 0.7}, Vec3{2.2, 0.9, -1.3}, Vec3{6.0, 3.0, 0.2}}) {
    double dense = std::numeric_limits<double>::max();
    constexpr int kDense = 600;
    for (int i = 0; i <= kDense; ++i)
      for (int j = 0; j <= kDense; ++j) {
        const double u = s.uMin + (s.uMax - s.uMin) * i / kDense;
        const double v = s.vMin + (s.vMax - s.vMin) * j / kDense;
        dense = std::min(dense, Distance(s.Eval(u, v).s, target));
      }
    NearestPoint start;
    start.u = s.uMin, start.v = s.vMin, start.distance = Distance(s.Eval(s.uMin, s.vMin).s, target);
    const NearestPoint found = NearestBySubdivision(patches, target, start, kShare, 100000);
    EXPECT_TRUE(found.proven);
    EXPECT_NEAR(Distance(s.Eval(found.u, found.v).s, target), found.distance, 1e-12);
    EXPECT_LE(found.distance, dense / (1.0 - kShare));
    EXPECT_GE(found.distance, (1.0 - kShare) * dense * (1.0 - 1e-6));
    EXPECT_LT(found.distance, 0.9 * start.distance);
  }
}

}  // namespace
}  // namespace qorsweep
