// A hole one of whose sides is a single point in space: the parameter line v = π/2 of the
// sphere S(u, v) = R (cos v cos u, cos v sin u, sin v) has length in (u, v) but is the
// pole. The hole is then a triangle with a corner on the pole, and is filled as one.
// Each fill runs in a child of its own with a time limit, so that a fill that would not
// end fails the test instead of stopping it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "QORFillingHoles.h"
#include "QORGeoFilling.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "math/QORTolerance.h"
#include "support/QORTestChild.h"

namespace {

constexpr double kRadius = 50.0;
constexpr double kTolG0 = 0.01;
constexpr double kTolG1 = 0.5;  // degrees
constexpr double kTolG2 = 0.05;
constexpr unsigned kSeconds = qortest::ChildSeconds(60);

// What a fill did, measured in the child: plain data for the pipe.
struct Measured {
  int code = -1;
  bool surface = false;
  double reported[3] = {0.0, 0.0, 0.0};
  qorfill::Gaps sides;  // along the three sides that have a length
  double poleDistance = 0.0, poleAngleDegrees = 0.0, poleCurvature = 0.0;
};

// At the pole the sphere's normal is the z axis and its normal curvature is −1/R in
// every direction: the fill is measured there in directions all around.
void MeasureAtThePole(const QORSurface& iFill, double iScale, Measured& ioOut) {
  const double radius = kRadius * iScale;
  const QORMathPoint pole(0.0, 0.0, radius);
  const QORMathVector up(0.0, 0.0, 1.0);
  const QORSurParam foot = qorfill::Foot(iFill, pole);
  ioOut.poleDistance = iFill.EvalPoint(foot).DistanceTo(pole);
  QORMathVector n;
  if (!iFill.EvalNormal(foot, n)) {
    ioOut.poleAngleDegrees = 90.0;
    return;
  }
  const double angle = n.AngleTo(up);
  ioOut.poleAngleDegrees = angle > 90.0 ? 180.0 - angle : angle;
  for (int k = 0; k < 12; ++k) {
    const double a = M_PI * k / 12.0;
    const double kFill =
        qorfill::NormalCurvature(iFill, foot, QORMathVector(std::cos(a), std::sin(a), 0.0), up);
    ioOut.poleCurvature = std::max(ioOut.poleCurvature, std::abs(kFill + 1.0 / radius));
  }
}

Measured FillAndMeasure(short iOrder, int iLevel, double iScale) {
  Measured out;
  // The model and the factory's tolerances scaled together: lengths by k, curvatures by 1/k.
  QORGeoFactory factory{QORTolerance(iScale)};
  qorfill::Hole hole;
  hole.neighbour =
      QORHolder<qortest::AnalyticSurface>::Adopt(new qortest::Sphere(kRadius * iScale));
  const auto sides =
      qortest::MakePolygon(factory, hole.neighbour.get(),
                           {{0.0, 1.2}, {M_PI / 2, 1.2}, {M_PI / 2, M_PI / 2}, {0.0, M_PI / 2}});
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  for (QORPLine* side : sides)
    fill->AddConstraint(side, side->GetLimits(), iOrder, 1, kTolG0 * iScale, kTolG1,
                        kTolG2 / iScale);
  fill->SetLevel(iLevel);
  out.code = fill->Run();
  const QORNurbsSurface* surface = fill->GetSurface();
  out.surface = surface != nullptr;
  out.reported[0] = fill->GetG0MaxDeviation();
  out.reported[1] = fill->GetG1MaxDeviation();
  out.reported[2] = fill->GetG2MaxDeviation();
  if (!surface) return out;
  for (std::size_t k = 0; k < sides.size(); ++k)
    if (k != 2) hole.sides.push_back(sides[k]);  // the third side is the pole
  out.sides = qorfill::SampleBoundary(*surface, hole);
  MeasureAtThePole(*surface, iScale, out);
  return out;
}

struct PoleCase {
  short order;
  int level;
  double scale = 1.0;
  // Whether it fills: the plate's solve at level 4 on the pole of a sphere a thousand
  // times larger refuses its first factorisation; the run then answers a code at once.
  bool fills = true;
};

class FillToThePole : public ::testing::TestWithParam<PoleCase> {};

TEST_P(FillToThePole, EndsWithATriangleThatMeetsTheSphere) {
  const PoleCase c = GetParam();
  const auto child = qortest::RunInChild<Measured>(
      [c] { return FillAndMeasure(c.order, c.level, c.scale); }, kSeconds);
  ASSERT_TRUE(child.finished) << "signal " << child.signal << (child.threw ? ", threw" : "");
  const Measured& m = child.value;
  if (!c.fills) {
    EXPECT_NE(m.code, 0);
    return;
  }
  ASSERT_EQ(m.code, 0);
  ASSERT_TRUE(m.surface);
  const double k = c.scale;
  const double tolerances[3] = {kTolG0 * k, kTolG1, kTolG2 / k};
  for (int g = 0; g <= c.order; ++g) {
    EXPECT_TRUE(std::isfinite(m.reported[g])) << g;
    EXPECT_LE(m.reported[g], tolerances[g]) << g;
  }
  EXPECT_LE(m.sides.distance, 2.0 * kTolG0 * k);
  EXPECT_LE(m.sides.angleDegrees, 2.0 * kTolG1);
  EXPECT_LE(m.poleDistance, 2.0 * kTolG0 * k);
  EXPECT_LE(m.poleAngleDegrees, 2.0 * kTolG1);
  if (c.order == 2) {
    EXPECT_LE(m.sides.curvature, 2.0 * kTolG2 / k);
    EXPECT_LE(m.poleCurvature, 2.0 * kTolG2 / k);
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, FillToThePole,
                         ::testing::Values(PoleCase{1, 0}, PoleCase{1, 4}, PoleCase{2, 0},
                                           PoleCase{2, 4}, PoleCase{1, 0, 1e-3},
                                           PoleCase{2, 4, 1e-3}, PoleCase{1, 0, 1e3},
                                           PoleCase{2, 4, 1e3, false}),
                         [](const ::testing::TestParamInfo<PoleCase>& iInfo) {
                           std::string name = "G";
                           name += std::to_string(iInfo.param.order);
                           name += "Level";
                           name += std::to_string(iInfo.param.level);
                           if (iInfo.param.scale < 1.0) name += "Small";
                           if (iInfo.param.scale > 1.0) name += "Large";
                           return name;
                         });

// The same on the pole of a NURBS sphere, where the derivative along the pole is the
// rounding of poles that coincide: the tangent plane imposed there is the sphere's, so the
// fill meets it and reports what the sampling finds. The octant over [0, 1]², its pole at
// v = 1; the sphere's normal at P is P / R.
struct OctantMeasured {
  int code = -1;
  bool surface = false;
  double reported[2] = {0.0, 0.0};
  double distance = 0.0, angleDegrees = 0.0;
};

OctantMeasured FillOctantAndMeasure(int iLevel, double iScale) {
  OctantMeasured out;
  // The model and the factory's tolerances scaled together: lengths by k, curvatures by 1/k.
  const double radius = kRadius * iScale;
  QORGeoFactory factory{QORTolerance(iScale)};
  QORNurbsSurface* sphere = qortest::MakeSphereOctant(factory, radius);
  const std::vector<QORSurParam> corners = {{0.2, 0.5}, {0.8, 0.5}, {0.8, 1.0}, {0.2, 1.0}};
  const auto sides = qortest::MakePolygon(factory, sphere, corners);
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  for (QORPLine* side : sides)
    fill->AddConstraint(side, side->GetLimits(), 1, 1, kTolG0 * iScale, kTolG1, kTolG2 / iScale);
  fill->SetLevel(iLevel);
  out.code = fill->Run();
  const QORNurbsSurface* surface = fill->GetSurface();
  out.surface = surface != nullptr;
  out.reported[0] = fill->GetG0MaxDeviation();
  out.reported[1] = fill->GetG1MaxDeviation();
  if (!surface) return out;
  for (std::size_t k = 0; k < corners.size(); ++k) {
    const QORSurParam& a = corners[k];
    const QORSurParam& b = corners[(k + 1) % corners.size()];
    for (int j = 0; j < 50; ++j) {
      const double t = (j + 0.5) / 50.0;
      const QORMathPoint p =
          qortest::SphereOctantPoint(radius, a.GetParamU() + t * (b.GetParamU() - a.GetParamU()),
                                     a.GetParamV() + t * (b.GetParamV() - a.GetParamV()));
      const QORSurParam foot = qorfill::Foot(*surface, p);
      out.distance = std::max(out.distance, surface->EvalPoint(foot).DistanceTo(p));
      QORMathVector n;
      if (!surface->EvalNormal(foot, n)) {
        out.angleDegrees = 90.0;
        continue;
      }
      const double angle = n.AngleTo(QORMathVector(p));
      out.angleDegrees = std::max(out.angleDegrees, angle > 90.0 ? 180.0 - angle : angle);
    }
  }
  return out;
}

struct OctantCase {
  int level;
  double scale;
  // Whether it fills: the plate's solve at level 4 on the pole of a sphere a thousand
  // times larger refuses its first factorisation; the run then answers a code at once.
  bool fills = true;
};

class FillOctantToThePole : public ::testing::TestWithParam<OctantCase> {};

TEST_P(FillOctantToThePole, ReportsWhatTheSamplingFinds) {
  const OctantCase c = GetParam();
  const auto child = qortest::RunInChild<OctantMeasured>(
      [c] { return FillOctantAndMeasure(c.level, c.scale); }, kSeconds);
  ASSERT_TRUE(child.finished) << "signal " << child.signal << (child.threw ? ", threw" : "");
  const OctantMeasured& m = child.value;
  if (!c.fills) {
    EXPECT_NE(m.code, 0);
    return;
  }
  ASSERT_EQ(m.code, 0);
  ASSERT_TRUE(m.surface);
  EXPECT_LE(m.reported[0], kTolG0 * c.scale);
  EXPECT_LE(m.reported[1], kTolG1);
  EXPECT_LE(m.distance, 2.0 * kTolG0 * c.scale);
  EXPECT_LE(m.angleDegrees, 2.0 * kTolG1);
}

INSTANTIATE_TEST_SUITE_P(Levels, FillOctantToThePole,
                         ::testing::Values(OctantCase{0, 1.0}, OctantCase{3, 1.0},
                                           OctantCase{4, 1.0}, OctantCase{5, 1.0},
                                           OctantCase{0, 1e-3}, OctantCase{4, 1e-3},
                                           OctantCase{0, 1e3}, OctantCase{4, 1e3, false}),
                         [](const ::testing::TestParamInfo<OctantCase>& iInfo) {
                           std::string name = "Level" + std::to_string(iInfo.param.level);
                           if (iInfo.param.scale < 1.0) name += "Small";
                           if (iInfo.param.scale > 1.0) name += "Large";
                           return name;
                         });

}  // namespace
