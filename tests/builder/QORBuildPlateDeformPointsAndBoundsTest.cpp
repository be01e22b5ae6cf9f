// Points and clouds beyond the plain position, and boundaries beyond the plain hole:
// points imposed with a tangent plane or a curvature, measured on the result itself (its
// normal and normal curvatures at the foot of the point); twin cloud points filtered out;
// point sets that end on a translation or on a plane; two closed boundaries refused; a
// load in levels. Each against the geometry it must reach, computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "QORBuildPlateDeform.h"
#include "QORCContactLocation.h"
#include "QORContactCreators.h"
#include "QORICContact.h"
#include "QORICldContact.h"
#include "QORICldLocation.h"
#include "QORIPContact.h"
#include "QORIPowerCldPolygon.h"
#include "QORPContactLocation.h"
#include "builder/QORBuilderSides.h"
#include "filling/QORFillingHoles.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "system/QORSoftwareConfiguration.h"

namespace {

constexpr double kTolG0 = 0.01, kTolG1 = 0.5, kTolG2 = 0.05;
constexpr double kHalf = 50.0;    // the hole is the square [-50, 50]^2 of the plane z = 0
constexpr double kHeight = 3.0;   // the point sits above its centre
constexpr double kTiltDeg = 4.0;  // its tangent plane leans this much

// A builder over the caller's factory, with a configuration of its own.
struct Builder {
  explicit Builder(QORGeoFactory& ioFactory) : builder(CreateDeform(&ioFactory, config)) {}
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;
  ~Builder() {
    RemoveDeform(builder);
    QORSoftwareConfigurationRelease(config);
  }
  /// A boundary curve on its support, bound, met with iOrder.
  int AddBoundSide(QORPCurve* iSide, short iOrder) {
    return qorbuild::AddBoundSide(*builder, iSide, iOrder, kTolG0, kTolG1, kTolG2);
  }
  /// Every point of iCloud held.
  int AddCloud(QORIPowerCldPolygon* iCloud) {
    QORICldContact* contact = CreateContact(iCloud, 1.0);
    QORICldLocation* location = CreateCldLocation(iCloud, 0);
    const int index = builder->AddCldConstraint(location, contact, nullptr);
    contact->Release();
    location->Release();
    return index;
  }
  QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
  QORBuildPlateDeform* builder;
};

struct Bench {
  QORGeoFactory factory;
  Builder bench{factory};
  QORBuildPlateDeform* builder = bench.builder;
  Bench() {
    QORPlane* plane = factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                                          QORSurLimits({-100, -100}, {100, 100}));
    const std::vector<QORSurParam> corners = {
        {-kHalf, -kHalf}, {kHalf, -kHalf}, {kHalf, kHalf}, {-kHalf, kHalf}};
    for (QORPLine* side : qortest::MakePolygon(factory, plane, corners))
      EXPECT_GT(bench.AddBoundSide(side, 0), 0);
  }
  void AddPoint(QORIPContact* iContact) {
    QORPContactLocation* loc = CreatePContactLocation();
    const double xyz[3] = {0.0, 0.0, kHeight};
    loc->SetPoint(xyz);
    EXPECT_GT(builder->AddPointConstraint(loc, iContact, nullptr), 0);
    loc->Release();
    iContact->Release();
  }
};

const QORMathPoint kPoint(0.0, 0.0, kHeight);

QORMathVector TargetNormal() {
  const double t = kTiltDeg * M_PI / 180.0;
  return {std::sin(t), 0.0, std::cos(t)};
}

QORMathVector NormalAt(const QORSurface& iSurf, const QORSurParam& iUV) {
  QORMathVector su, sv;
  iSurf.EvalFirstDeriv(iUV, su, sv);
  QORMathVector n = su.Cross(sv);
  return n * (1.0 / n.Norm());
}

double AngleDeg(const QORMathVector& a, const QORMathVector& b) {
  return std::atan2(a.Cross(b).Norm(), std::fabs(a.Dot(b))) * 180.0 / M_PI;
}

struct Measure {
  double distance, angleDeg, curvatureX, curvatureY;
};

Measure MeasureAtThePoint(const QORSurface& iFill) {
  const QORSurParam foot = qorfill::Foot(iFill, kPoint);
  const QORMathVector up(0, 0, 1);
  return {iFill.EvalPoint(foot).DistanceTo(kPoint), AngleDeg(NormalAt(iFill, foot), TargetNormal()),
          qorfill::NormalCurvature(iFill, foot, {1, 0, 0}, up),
          qorfill::NormalCurvature(iFill, foot, {0, 1, 0}, up)};
}

// The position alone leaves the top of the bump level: more than the tolerance off the
// leaning plane. With the plane imposed the normal follows it.
TEST(BuildPlateDeformPointOrders, TangentPlaneOfAPointIsMet) {
  Measure alone{}, held{};
  {
    Bench b;
    b.AddPoint(CreateContact(kPoint, kTolG0));
    ASSERT_EQ(b.builder->Run(), 0);
    alone = MeasureAtThePoint(*b.builder->GetSurface());
  }
  Bench b;
  b.AddPoint(CreateContact(kPoint, TargetNormal(), kTolG0, 1, kTolG1));
  ASSERT_EQ(b.builder->Run(), 0);
  held = MeasureAtThePoint(*b.builder->GetSurface());
  EXPECT_LE(alone.distance, 2.0 * kTolG0);
  EXPECT_GT(alone.angleDeg, 2.0 * kTolG1);
  EXPECT_LE(held.distance, 2.0 * kTolG0);
  EXPECT_LE(held.angleDeg, 2.0 * kTolG1);
  EXPECT_TRUE(b.builder->IsG1Reached());
  // The builder's own measure of the point, in degrees, is the one taken here.
  EXPECT_NEAR(b.builder->GetPointG1MaxDeviation(), held.angleDeg, 0.01 + 0.1 * held.angleDeg);
}

// Second derivatives of a cap of radius 200 at its top: both normal curvatures -1/200.
TEST(BuildPlateDeformPointOrders, CurvatureOfAPointIsMet) {
  constexpr double kCurvature = -1.0 / 200.0;
  constexpr double kPointTolG2 = 2e-4;  // well below the gap the position alone leaves
  const QORMathVector su(1, 0, 0), sv(0, 1, 0), suu(0, 0, kCurvature), svv(0, 0, kCurvature),
      suv(0, 0, 0);
  Measure alone{}, held{};
  {
    Bench b;
    b.builder->SetPlateDegree(4);  // a curvature needs it
    b.AddPoint(CreateContact(kPoint, su, sv, kTolG0, 1, kTolG1));
    ASSERT_EQ(b.builder->Run(), 0);
    alone = MeasureAtThePoint(*b.builder->GetSurface());
  }
  Bench b;
  b.builder->SetPlateDegree(4);
  b.AddPoint(CreateContact(kPoint, su, sv, suu, svv, suv, 0, kTolG0, 1, 1, kTolG1, kPointTolG2, 0));
  ASSERT_EQ(b.builder->Run(), 0);
  held = MeasureAtThePoint(*b.builder->GetSurface());
  EXPECT_LE(held.distance, 2.0 * kTolG0);
  EXPECT_GT(std::fabs(alone.curvatureX - kCurvature), 2.0 * kPointTolG2);
  EXPECT_NEAR(held.curvatureX, kCurvature, 2.0 * kPointTolG2);
  EXPECT_NEAR(held.curvatureY, kCurvature, 2.0 * kPointTolG2);
  // The builder's measure compares the second derivatives themselves, parameterisation
  // included: never below the gap of the normal curvatures.
  EXPECT_GE(b.builder->GetPointG2MaxDeviation(), std::fabs(held.curvatureX - kCurvature));
}

// A cloud whose points carry (u, v), some of them twice with a second height: without
// filtering the fill must share the difference; with it, one point of each twin pair
// is marked filtered and the fill meets every point left.
TEST(BuildPlateDeformCloudFiltering, TwinPointsAreFilteredOut) {
  constexpr int kPoints = 200, kTwins = 20;
  constexpr double kLift = 0.5;
  const auto height = [](double x, double y) { return 0.002 * (x * x - 0.5 * y * y) + 0.05 * x; };
  for (const unsigned char filtering : {0, 1}) {
    SCOPED_TRACE(int(filtering));
    std::vector<QORMathPoint> points;
    std::vector<QORSurParam> uvs;
    for (int k = 0; k < kPoints; ++k) {
      const double x = 100.0 * std::fmod(0.5 + 0.7548776662466927 * k, 1.0) - 50.0;
      const double y = 100.0 * std::fmod(0.5 + 0.5698402909980532 * k, 1.0) - 50.0;
      points.emplace_back(x, y, height(x, y));
      uvs.emplace_back(x, y);
    }
    for (int k = 0; k < kTwins; ++k) {  // the twin of point 7k, lifted, at nearly its (u, v)
      const QORMathPoint p = points[7 * static_cast<size_t>(k)];  // a copy: points grows
      points.emplace_back(p.GetX(), p.GetY(), p.GetZ() + kLift);
      uvs.emplace_back(p.GetX() + 1e-6, p.GetY());
    }
    std::vector<double> xyz;
    for (const QORMathPoint& p : points) xyz.insert(xyz.end(), {p.GetX(), p.GetY(), p.GetZ()});
    const int n = static_cast<int>(points.size());
    QORPowerCldPolygon* polygon = CreatePowerCloudOfPoints(n, xyz.data(), kTolG0);
    auto* cloud = static_cast<QORIPowerCldPolygon*>(polygon);
    for (int k = 0; k < n; ++k) {
      cloud->SetUV(k, uvs[static_cast<size_t>(k)].GetParamU(),
                   uvs[static_cast<size_t>(k)].GetParamV());
      cloud->SetIsFilterable(k, 1);
    }
    QORGeoFactory factory;
    Builder bench(factory);
    QORBuildPlateDeform* builder = bench.builder;
    EXPECT_EQ(bench.AddCloud(cloud), 1);
    EXPECT_EQ(builder->SetCloudFiltering(filtering), 0);
    const int code = builder->Run();
    int filtered = 0, metLeft = 0, left = 0, twinsMet = 0;
    for (int k = 0; k < n; ++k) {
      unsigned char f = 0;
      cloud->GetIsFiltered(k, f);
      filtered += f;
    }
    if (code == 0) {
      const QORSurface& fill = *builder->GetSurface();
      for (int k = 0; k < n; ++k) {
        unsigned char f = 0;
        cloud->GetIsFiltered(k, f);
        const QORMathPoint& p = points[static_cast<size_t>(k)];
        const bool met = fill.EvalPoint(qorfill::Foot(fill, p)).DistanceTo(p) <= 2.0 * kTolG0;
        if (!f) left += 1, metLeft += met;
        if (k >= kPoints || k % 7 == 0) twinsMet += met;
      }
    }
    if (filtering) {
      ASSERT_EQ(code, 0);
      EXPECT_EQ(filtered, kTwins);  // one of each pair, and nothing else
      EXPECT_EQ(metLeft, left);
    } else {
      EXPECT_EQ(filtered, 0);
      // A pair half a unit apart along the same (u, v) cannot both be met.
      if (code == 0) {
        EXPECT_LE(twinsMet, kTwins + kTwins / 2);
      }
    }
    polygon->Release();
  }
}

// Points all at one offset from a given plane along its normal: the deformation is a
// translation, and the result is the plane moved by it; the given plane stays.
TEST(BuildPlateDeformPointsOnly, CommonDisplacementMovesTheGivenSurface) {
  QORGeoFactory factory;
  QORPlane* given =
      factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-60, -60}, {60, 60}));
  Builder bench(factory);
  QORBuildPlateDeform* builder = bench.builder;
  builder->SetInitialSurface(given, 0);
  constexpr double kLift = 5.0;
  for (int k = 0; k < 9; ++k) {
    const int row = k / 3, column = k % 3;  // a 3 x 3 grid of points
    const double xyz[3] = {-40.0 + 40.0 * column, -40.0 + 40.0 * row, kLift};
    QORPContactLocation* loc = CreatePContactLocation();
    loc->SetPoint(xyz);
    QORIPContact* contact = CreateContact(QORMathPoint(xyz[0], xyz[1], xyz[2]), kTolG0);
    EXPECT_GT(builder->AddPointConstraint(loc, contact, nullptr), 0);
    loc->Release();
    contact->Release();
  }
  ASSERT_EQ(builder->Run(), 0);
  const QORSurface* result = builder->GetSurface();
  ASSERT_NE(result, nullptr);
  EXPECT_NE(result, given);
  const QORUVBox& box = result->GetLimits().GetBox();
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j) {
      const QORSurParam uv(box.uMin + box.Width() * i / 4, box.vMin + box.Height() * j / 4);
      EXPECT_NEAR(result->EvalPoint(uv).GetZ(), kLift, 1e-9);
      EXPECT_NEAR(given->EvalPoint(uv).GetZ(), 0.0, 0.0);
    }
  EXPECT_LE(builder->GetPointG0MaxDeviation(), kTolG0);
}

// A cloud whose points all sit at one place, with (u, v) of their own: the constant
// initial surface already meets them, and a plane through that place comes back in its
// stead.
TEST(BuildPlateDeformPointsOnly, CloudAtOnePlaceGivesAFiniteAnswer) {
  const QORMathPoint at(1.0, 2.0, 3.0);
  constexpr int n = 4;
  std::vector<double> xyz;
  for (int k = 0; k < n; ++k) xyz.insert(xyz.end(), {at.GetX(), at.GetY(), at.GetZ()});
  QORPowerCldPolygon* polygon = CreatePowerCloudOfPoints(n, xyz.data(), kTolG0);
  auto* cloud = static_cast<QORIPowerCldPolygon*>(polygon);
  const double uv[n][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  for (int k = 0; k < n; ++k) cloud->SetUV(k, uv[k][0], uv[k][1]);
  QORGeoFactory factory;
  Builder bench(factory);
  QORBuildPlateDeform* builder = bench.builder;
  EXPECT_EQ(bench.AddCloud(cloud), 1);
  ASSERT_EQ(builder->Run(), 0);
  const QORSurface* result = builder->GetSurface();
  ASSERT_NE(result, nullptr);
  // A plane through the place: every sample lies in the tangent plane of the centre.
  const QORSurParam centre = qorfill::Foot(*result, at);
  EXPECT_LE(result->EvalPoint(centre).DistanceTo(at), 2.0 * kTolG0);
  const QORMathVector normal = NormalAt(*result, centre);
  const QORUVBox& box = result->GetLimits().GetBox();
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j) {
      const QORMathPoint p =
          result->EvalPoint({box.uMin + box.Width() * i / 4, box.vMin + box.Height() * j / 4});
      EXPECT_NEAR((p - at).Dot(normal), 0.0, 1e-9);
    }
  polygon->Release();
}

// Two parallels of a sphere bound an annulus, two closed boundaries: with the check on,
// the builder refuses them before any chaining; with it off it goes on.
TEST(BuildPlateDeformClosedBoundaries, TwoClosedBoundariesAreRefused) {
  for (const unsigned char check : {1, 0}) {
    SCOPED_TRACE(int(check));
    QORGeoFactory factory;
    const auto sphere = QORHolder<qortest::Sphere>::Adopt(new qortest::Sphere(100.0));
    Builder bench(factory);
    QORBuildPlateDeform* builder = bench.builder;
    builder->SetClosedBoundaryCheck(check);
    for (const double v : {M_PI / 2 - M_PI / 6, M_PI / 2 - M_PI / 3}) {
      QORPLine* parallel = factory.CreatePLine(sphere.get(), {0.0, v}, {2.0 * M_PI, v});
      EXPECT_GT(bench.AddBoundSide(parallel, 0), 0);
    }
    if (check) {
      EXPECT_EQ(builder->IsInitialSurfacePlane(), 3);
      EXPECT_EQ(builder->Run(), 300);
    } else {
      EXPECT_NE(builder->IsInitialSurfacePlane(), 3);
    }
  }
}

// A cap loaded progressively, its samples in two or three levels: the fill still meets
// the sphere along its sides, as the sphere's formula measures.
TEST(BuildPlateDeformProgressive, LoadInLevelsMeetsTheNeighbour) {
  for (const int levels : {2, 3}) {
    SCOPED_TRACE(levels);
    QORGeoFactory factory;
    const qorfill::Hole hole = qorfill::SphereCap(factory, 100.0, 5, M_PI / 6);
    Builder bench(factory);
    QORBuildPlateDeform* builder = bench.builder;
    builder->SetPlateMode(2);  // the levels belong to the finite-element plate
    builder->SetProgressiveLoad(true, levels, 1);
    for (QORPCurve* side : hole.sides) EXPECT_GT(bench.AddBoundSide(side, 1), 0);
    ASSERT_EQ(builder->Run(), 0);
    const qorfill::Gaps gaps = qorfill::SampleBoundary(*builder->GetSurface(), hole);
    EXPECT_LE(gaps.distance, 2.0 * kTolG0);
    EXPECT_LE(gaps.angleDegrees, 2.0 * kTolG1);
    EXPECT_LE(builder->GetG0MaxDeviation(), kTolG0);
  }
}

}  // namespace
