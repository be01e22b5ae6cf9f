#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "QORSurfacicGeoUtilities.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "math/QORMathPolynomX.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORKnotVector.h"
#include "support/QORTestShapes.h"
#include "system/QORSoftwareConfiguration.h"

namespace {

struct Config {
  QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
  ~Config() { QORSoftwareConfigurationRelease(config); }
};

// A plane patch O + u e1 + v e2 scaled so that its isos along v are iRatio times as long
// as those along u over the unit square.
QORPlane* Strip(QORGeoFactory& ioFactory, double iLengthU, double iLengthV) {
  return ioFactory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                               QORSurLimits({0, 0}, {iLengthU, iLengthV}));
}

// The ratio of the iso lengths, measured in space: along v the isos are as long as the v
// range, along u as long as the u range.
TEST(ComputeAnisotropie, RatioOfTheIsoLengthsWithinItsBounds) {
  QORGeoFactory factory;
  Config c;
  struct Case {
    double lu, lv;
    double expected;
  };
  const Case cases[] = {{10.0, 10.0, 1.0},
                        {10.0, 20.0, 2.0},
                        {1.0, 100.0, 29.0},
                        {100.0, 1.0, 1.0 / 29.0},
                        {4.0, 1.0, 0.25}};
  for (const Case& k : cases) {
    QORPlane* plane = Strip(factory, k.lu, k.lv);
    for (short sumMode : {0, 1}) {
      const double a = QORSurfacicGeoUtilities::ComputeAnisotropie(&factory, c.config, plane,
                                                                   &plane->GetLimits(), 1, sumMode);
      EXPECT_NEAR(a, k.expected, 1e-12 * k.expected)
          << k.lu << " x " << k.lv << " mode " << sumMode;
    }
  }
  // No limits: the neutral answer, and the factory holds nothing more than before.
  const int held = factory.GetNumberOfObjects();
  EXPECT_EQ(QORSurfacicGeoUtilities::ComputeAnisotropie(&factory, c.config, Strip(factory, 1, 5),
                                                        nullptr, 1, 0),
            1.0);
  EXPECT_EQ(factory.GetNumberOfObjects(), held + 1);  // the strip alone
}

// On a sphere the isos along v (meridians) keep their length while those along u
// (parallels) shrink with cos v: sum mode 0 compares extremes, mode 1 sums.
TEST(ComputeAnisotropie, SphereAgainstItsFormula) {
  QORGeoFactory factory;
  Config c;
  auto* sphere = factory.Adopt(new qortest::Sphere(10.0));
  const QORSurLimits limits({0.0, 0.0}, {1.0, 1.0});
  double sumV = 0.0, sumU = 0.0, maxU = 0.0;
  for (int k = 0; k <= 10; ++k) {
    sumV += 10.0 * 1.0;  // a meridian over Δv = 1
    const double parallel = 10.0 * std::cos(k / 10.0) * 1.0;
    sumU += parallel, maxU = std::max(maxU, parallel);
  }
  EXPECT_NEAR(
      QORSurfacicGeoUtilities::ComputeAnisotropie(&factory, c.config, sphere, &limits, 1, 1),
      sumV / sumU, 1e-9);
  EXPECT_NEAR(
      QORSurfacicGeoUtilities::ComputeAnisotropie(&factory, c.config, sphere, &limits, 0, 0),
      10.0 / maxU, 1e-9);
}

TEST(HermiteInterpolate, MatchesItsEndValues) {
  const double atA[] = {0.0, 1.0}, atB[] = {1.0, 1.0};
  auto line = QORSurfacicGeoUtilities::HermiteInterpolate(0.0, 1.0, 1, 1, atA, atB);
  ASSERT_TRUE(line);
  for (double x : {-1.0, 0.3, 2.0}) EXPECT_NEAR(line->Eval(x), x, 1e-12);

  // A quintic with value, slope and curvature at both ends.
  const double a = -1.5, b = 2.0;
  const double va[] = {1.0, -2.0, 0.5}, vb[] = {-3.0, 0.25, 4.0};
  auto quintic = QORSurfacicGeoUtilities::HermiteInterpolate(a, b, 2, 2, va, vb);
  ASSERT_TRUE(quintic);
  EXPECT_NEAR(quintic->Eval(a), va[0], 1e-10);
  EXPECT_NEAR(quintic->EvalFirstDeriv(a), va[1], 1e-10);
  EXPECT_NEAR(quintic->EvalSecondDeriv(a), va[2], 1e-10);
  EXPECT_NEAR(quintic->Eval(b), vb[0], 1e-10);
  EXPECT_NEAR(quintic->EvalFirstDeriv(b), vb[1], 1e-10);
  EXPECT_NEAR(quintic->EvalSecondDeriv(b), vb[2], 1e-10);
}

// a = b makes two rows alike: there is no such polynomial, and none is handed out.
TEST(HermiteInterpolate, NoPolynomialForOneAbscissa) {
  const double va[] = {1.0, 0.0}, vb[] = {2.0, 0.0};
  EXPECT_EQ(QORSurfacicGeoUtilities::HermiteInterpolate(0.5, 0.5, 1, 1, va, vb), nullptr);
}

TEST(GetIsoId, SidesOfTheBox) {
  QORGeoFactory factory;
  QORPlane* plane = Strip(factory, 2.0, 3.0);
  QORSurParam low(0.0, 0.0), high(2.0, 3.0);
  const auto sides = qortest::MakePolygon(factory, plane, {{0, 0}, {2, 0}, {2, 3}, {0, 3}});
  // The polygon runs v low, u high, v high, u low.
  const int expected[] = {2, 3, 4, 1};
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(QORSurfacicGeoUtilities::GetIsoId(sides[k], low, high), expected[k]);
  QORPLine* diagonal = factory.CreatePLine(plane, {0, 0}, {2, 3});
  EXPECT_EQ(QORSurfacicGeoUtilities::GetIsoId(diagonal, low, high), 0);
  QORPLine* inner = factory.CreatePLine(plane, {1, 0}, {1, 3});  // constant u, no side
  EXPECT_EQ(QORSurfacicGeoUtilities::GetIsoId(inner, low, high), 0);
  EXPECT_EQ(QORSurfacicGeoUtilities::GetIsoId(nullptr, low, high), 0);
}

TEST(CheckLgIso, IsoLengthsAgainstTheMinimum) {
  QORGeoFactory factory;
  Config c;
  auto* cylinder = factory.Adopt(new qortest::Cylinder(5.0, 20.0));
  const QORSurParam at(1.0, 4.0);
  const int held = factory.GetNumberOfObjects();
  double length1 = 0.0, length2 = 0.0;
  // The iso of constant u is a generator of length 20, that of constant v a circle of 10π.
  double minimum = 20.0;
  EXPECT_EQ(QORSurfacicGeoUtilities::CheckLgIso(cylinder, at, &factory, c.config, minimum, length1,
                                                length2, nullptr),
            0);
  EXPECT_NEAR(length1, 20.0, 1e-9);
  EXPECT_NEAR(length2, 10.0 * std::numbers::pi, 1e-9);
  minimum = 25.0;
  EXPECT_EQ(QORSurfacicGeoUtilities::CheckLgIso(cylinder, at, &factory, c.config, minimum, length1,
                                                length2, nullptr),
            1);
  EXPECT_NEAR(length1, 20.0, 1e-9);
  EXPECT_EQ(length2, factory.GetTolerance().GetUpperLengthBound());  // not measured
  // Within limits: the generator from v = 2 to v = 5.
  QORSurLimits limits({0.0, 2.0}, {1.0, 5.0});
  minimum = 1.0;
  EXPECT_EQ(QORSurfacicGeoUtilities::CheckLgIso(cylinder, at, &factory, c.config, minimum, length1,
                                                length2, &limits),
            0);
  EXPECT_NEAR(length1, 3.0, 1e-9);
  EXPECT_NEAR(length2, 5.0, 1e-9);
  EXPECT_EQ(factory.GetNumberOfObjects(), held);
  EXPECT_EQ(QORSurfacicGeoUtilities::CheckLgIso(nullptr, at, &factory, c.config, minimum, length1,
                                                length2, nullptr),
            666);
}

QORNurbsSurface* BilinearPatch(QORGeoFactory& ioFactory, const QORMathPoint iCorners[4]) {
  const QORKnotVector knots(1);
  return ioFactory.Create<QORNurbsSurface>(QORDmxNurbsBipar(knots, knots, iCorners, nullptr));
}

TEST(IsPlaneSurf, RecognisesCoplanarPoles) {
  QORGeoFactory factory;
  Config c;
  // Four poles on the plane x + y + z = 3.
  const QORMathPoint flat[4] = {{3, 0, 0}, {0, 3, 0}, {0, 0, 3}, {1, 1, 1}};
  QORPlane* plane =
      QORSurfacicGeoUtilities::IsPlaneSurf(&factory, c.config, BilinearPatch(factory, flat));
  ASSERT_TRUE(plane);
  const QORMathVector n = plane->GetNormal();
  EXPECT_NEAR(std::fabs(n.Dot(QORMathVector(1, 1, 1))) / std::sqrt(3.0), 1.0, 1e-12);
  for (const QORMathPoint& p : flat)
    EXPECT_NEAR(plane->GetMathPlane().SignedDistanceTo(p), 0.0, 1e-12);
  // A pole 0.1 along x off the plane: far beyond the resolution.
  const QORMathPoint warped[4] = {{3, 0, 0}, {0, 3, 0}, {0, 0, 3}, {1.1, 1, 1}};
  EXPECT_EQ(
      QORSurfacicGeoUtilities::IsPlaneSurf(&factory, c.config, BilinearPatch(factory, warped)),
      nullptr);
  EXPECT_EQ(QORSurfacicGeoUtilities::IsPlaneSurf(&factory, c.config, Strip(factory, 1, 1)),
            nullptr);
}

TEST(ComputeOffsetMax, DefaultBoundsAndRadius) {
  QORGeoFactory factory;
  Config c;
  double positive = -1.0, negative = 1.0;
  EXPECT_EQ(QORSurfacicGeoUtilities::ComputeOffsetMax(&factory, c.config, Strip(factory, 1, 1),
                                                      positive, negative),
            0);
  EXPECT_EQ(positive, 1000.0 * factory.GetModelLength());
  EXPECT_EQ(negative, -1000.0 * factory.GetModelLength());
  auto* sphere = factory.Adopt(new qortest::Sphere(4.0));
  sphere->SetLimits(QORSurLimits({0.0, -1.0}, {6.0, 1.0}));
  EXPECT_EQ(
      QORSurfacicGeoUtilities::ComputeOffsetMax(&factory, c.config, sphere, positive, negative), 0);
  EXPECT_EQ(positive, 1000.0 * factory.GetModelLength());
  EXPECT_NEAR(negative, -4.0, 1e-6);
  EXPECT_EQ(
      QORSurfacicGeoUtilities::ComputeOffsetMax(nullptr, c.config, sphere, positive, negative),
      666);
}

TEST(SafeUnlock, SurvivesAnUnlockTooMany) {
  QORGeoFactory factory;
  QORPlane* plane = Strip(factory, 1, 1);
  plane->Lock();
  EXPECT_EQ(QORSurfacicGeoUtilities::SafeUnlock(plane), 1);
  EXPECT_EQ(QORSurfacicGeoUtilities::SafeUnlock(plane), 0);
  EXPECT_EQ(QORSurfacicGeoUtilities::SafeUnlock(nullptr), 0);
}

// The clone keeps the (u, v) and the parameters of the source on the new support.
TEST(ClonePCurve, CarriesTheCurveOverWithItsParameters) {
  QORGeoFactory factory;
  Config c;
  QORPlane* source = Strip(factory, 4, 4);
  auto* target = factory.Adopt(new qortest::Sphere(10.0));
  QORPLine* line = factory.CreatePLine(source, {0.5, 0.2}, {1.5, 0.9}, {2.0, 3.0});
  QORPCurve* clone = nullptr;
  QORCrvLimits limits;
  QORSurfacicGeoUtilities::ClonePCurve(&factory, c.config, line, QORCrvLimits(2.0, 3.0), target,
                                       clone, limits);
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone->GetSupport(), target);
  EXPECT_EQ(limits, QORCrvLimits(2.0, 3.0));
  for (double t : {2.0, 2.4, 3.0}) {
    EXPECT_NEAR(clone->GetSurParam(QORCrvParam(t)).DistanceTo(line->GetSurParam(QORCrvParam(t))),
                0.0, 1e-9);
  }
  QORPCurve* untouched = nullptr;
  QORSurfacicGeoUtilities::ClonePCurve(nullptr, c.config, line, QORCrvLimits(2.0, 3.0), target,
                                       untouched, limits);
  EXPECT_EQ(untouched, nullptr);
}

}  // namespace
