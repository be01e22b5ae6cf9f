/*
 * Fills holes cut from surfaces with a known shape and measures the result against those surfaces,
 * so that the filling's own error figures are not the sole evidence. A test builds a hole from a
 * neighbouring surface and curves on it, adds the curves as constraints of a chosen order, sets a
 * level, runs the filling, and then samples the boundary of the NURBS surface it gets. The
 * parameterized suites draw their cases from small tables that combine shape, continuity order and
 * level. The factory is declared ahead of the filling and the hole, and so outlives them. The
 * return code and the surface pointer are checked before sampling in the parameterized suites,
 * because a failed run leaves nothing meaningful to measure.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "GeoPlate/src/operators/QORGeoFillingImp.h"
#include "QORBuildPlateDeform.h"
#include "QORFillingHoles.h"
#include "QORGeoFilling.h"
#include "QORGeoPlateUtilities.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORGeoFactoryProtected.h"
#include "geometry/QORNurbsSurface.h"
#include "math/QORMathGrid.h"
#include "nurbs/QORKnotVector.h"

namespace {
// These are the tolerances handed to the constraints. The filling's own deviations are held to
// them directly, while the independent sampling is allowed twice as much: 0.02 in distance and 1
// degree in angle, since it measures at points of its own choosing.
constexpr double kTolG0 = 0.01;
constexpr double kTolG1 = 0.5;  // degrees
constexpr double kTolG2 = 0.05;
constexpr double kRadius = 100.0;
constexpr double kHalfAngle = M_PI / 6.0;

// Carries what is needed once the filling is gone. The surface is a plain pointer that callers
// read after the filling's destruction, so the factory passed to Fill must stay alive as long as
// the result is used. The initial code of -1 differs from the 0 that means success.
struct Filled {
  int code = -1;
  QORNurbsSurface* surface = nullptr;
  double g0 = 0.0, g1 = 0.0;
};

// Runs one filling with the same order on each side. The deviations have to be copied here because
// the filling is destroyed on return. A rejected constraint is recorded with EXPECT, as the ASSERT
// macros need a function returning void; the run code goes back to the caller, which must check it
// before using the rest.
Filled Fill(QORGeoFactory& ioFactory, const qorfill::Hole& iHole, short iOrder, int iLevel) {
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&ioFactory, nullptr));
  for (QORPCurve* side : iHole.sides)
    EXPECT_GT(fill->AddConstraint(side, side->GetLimits(), iOrder, 1, kTolG0, kTolG1, kTolG2), 0);
  fill->SetLevel(iLevel);
  Filled result;
  result.code = fill->Run();
  result.surface = fill->GetSurface();
  result.g0 = fill->GetG0MaxDeviation();
  result.g1 = fill->GetG1MaxDeviation();
  return result;
}

struct CapCase {
  int sides;
  short order;
  int level;
};

class FillSphereCap : public ::testing::TestWithParam<CapCase> {};

// Checks the same cap in two ways: by the deviations the filling reports and by sampling the
// surface against the sphere. Angles are examined from order 1 on only, because a G0 fill makes no
// promise about tangency.
TEST_P(FillSphereCap, MeetsItsNeighbour) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, kRadius, GetParam().sides, kHalfAngle);
  const Filled result = Fill(factory, hole, GetParam().order, GetParam().level);
  ASSERT_EQ(result.code, 0);
  ASSERT_NE(result.surface, nullptr);
  EXPECT_LE(result.g0, kTolG0);
  const qorfill::Gaps gaps = qorfill::SampleBoundary(*result.surface, hole);
  EXPECT_LE(gaps.distance, 2.0 * kTolG0);
  if (GetParam().order >= 1) {
    EXPECT_LE(result.g1, kTolG1);
    EXPECT_LE(gaps.angleDegrees, 2.0 * kTolG1);
  }
  EXPECT_TRUE(qorfill::KeepsItsSide(*result.surface));
}

// The full product of the three lists: 4 side counts, 2 orders and 5 levels give 40 cases. Order 2
// is left to the four-sided suite, which checks curvature as well.
std::vector<CapCase> CapCases() {
  std::vector<CapCase> cases;
  for (int sides : {3, 4, 5, 8})
    for (short order : {0, 1})
      for (int level : {0, 2, 3, 4, 5}) cases.push_back({sides, order, level});
  return cases;
}

// GoogleTest needs names that are unique within the suite and free of punctuation, so all three
// fields go in: three sides at order 1 and level 4 become Sides3G1Level4. A field added to CapCase
// and varied in the table must be added here too.
std::string CapName(const ::testing::TestParamInfo<CapCase>& iInfo) {
  return "Sides" + std::to_string(iInfo.param.sides) + "G" + std::to_string(iInfo.param.order) +
         "Level" + std::to_string(iInfo.param.level);
}

INSTANTIATE_TEST_SUITE_P(Holes, FillSphereCap, ::testing::ValuesIn(CapCases()), CapName);

}  // namespace

namespace {
enum class Shape { kSphere, kSaddle, kTorus };

// Builds the hole together with its neighbour, which the hole keeps for the later comparison.
qorfill::Hole FourSided(QORGeoFactory& ioFactory, Shape iShape) {
  switch (iShape) {
    case Shape::kSphere:
      return qorfill::SphereCap(ioFactory, kRadius, 4, kHalfAngle);
    case Shape::kSaddle:
      return qorfill::PolygonHole(ioFactory, new qortest::Saddle(0.005, 60.0), 4, 0.0, 0.0, 40.0,
                                  M_PI / 4);
    case Shape::kTorus:
      return qorfill::PolygonHole(ioFactory, new qortest::Torus(50.0, 20.0), 4, M_PI / 2, M_PI / 4,
                                  0.5, M_PI / 4);
  }
  // Reached only for a value without a case above. It yields a hole without sides or neighbour, so
  // a new Shape needs its own case before it can be tested.
  return {};
}

// A tolG0 of 0 is not an exact fit: it is passed on as it stands, and the test then expects the
// factory's default G0 tolerance to hold.
struct ShapeCase {
  Shape shape;
  short order;
  int level;
  double tolG0;
};

class FillFourSided : public ::testing::TestWithParam<ShapeCase> {};

// The checks build up with the order: position for all cases, angle from order 1, curvature at
// order 2. A G2 case therefore has to pass the two weaker tests as well.
TEST_P(FillFourSided, MeetsItsNeighbour) {
  const ShapeCase c = GetParam();
  QORGeoFactory factory;
  const qorfill::Hole hole = FourSided(factory, c.shape);
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  for (QORPCurve* side : hole.sides)
    ASSERT_GT(fill->AddConstraint(side, side->GetLimits(), c.order, 1, c.tolG0, kTolG1, kTolG2), 0);
  fill->SetLevel(c.level);
  ASSERT_EQ(fill->Run(), 0);
  // The answer 0 means the curvature constraints were kept in the solve. Without this check, a run
  // that had given them up would show only indirectly, through the curvature measured below.
  if (c.order == 2) {
    EXPECT_EQ(fill->G2ConstraintsLoaded(), 0);
  }
  QORNurbsSurface* surface = fill->GetSurface();
  ASSERT_NE(surface, nullptr);
  // Resolves the tolerance the results are judged by. With 0.01 given, the reported limit is 0.01
  // and the sampled one 0.02; with 0.0 given, both derive from the factory's default instead.
  const double tolG0 = c.tolG0 > 0.0 ? c.tolG0 : factory.GetTolerance().GetDefaultG0Tolerance();
  EXPECT_LE(fill->GetG0MaxDeviation(), tolG0);
  const qorfill::Gaps gaps = qorfill::SampleBoundary(*surface, hole);
  EXPECT_LE(gaps.distance, 2.0 * tolG0);
  if (c.order >= 1) {
    EXPECT_LE(fill->GetG1MaxDeviation(), kTolG1);
    EXPECT_LE(gaps.angleDegrees, 2.0 * kTolG1);
  }
  if (c.order >= 2) {
    EXPECT_LE(fill->GetG2MaxDeviation(), kTolG2);
    EXPECT_LE(gaps.curvature, 2.0 * kTolG2);
  }
  EXPECT_TRUE(qorfill::KeepsItsSide(*surface));
}

// Order 2 runs on all three shapes at levels 4 and 5, which makes 6 cases. The lower orders add 2
// shapes by 2 orders by 3 levels by 2 tolerances, or 24, for 30 in total. The sphere is absent
// from the second group because FillSphereCap already runs it with four sides at those orders and
// levels, though with the explicit tolerance only.
std::vector<ShapeCase> ShapeCases() {
  std::vector<ShapeCase> cases;
  for (Shape shape : {Shape::kSphere, Shape::kSaddle, Shape::kTorus}) {
    for (int level : {4, 5}) cases.push_back({shape, 2, level, kTolG0});
  }
  for (Shape shape : {Shape::kSaddle, Shape::kTorus}) {
    for (short order : {0, 1}) {
      for (int level : {0, 3, 4}) {
        for (double tolG0 : {kTolG0, 0.0}) cases.push_back({shape, order, level, tolG0});
      }
    }
  }
  return cases;
}

// The names array is indexed by the enumerator's value, so it must follow the order of Shape. The
// suffix separates cases that differ only in tolerance, such as SaddleG0Level3 and
// SaddleG0Level3DefaultTolerance; without it the names would collide.
std::string ShapeName(const ::testing::TestParamInfo<ShapeCase>& iInfo) {
  const char* names[] = {"Sphere", "Saddle", "Torus"};
  return std::string(names[static_cast<int>(iInfo.param.shape)]) + "G" +
         std::to_string(iInfo.param.order) + "Level" + std::to_string(iInfo.param.level) +
         (iInfo.param.tolG0 > 0.0 ? "" : "DefaultTolerance");
}

INSTANTIATE_TEST_SUITE_P(Holes, FillFourSided, ::testing::ValuesIn(ShapeCases()), ShapeName);
}  // namespace

namespace {
// Without G1 the cap is not tangent to its sphere: the angle the oracle measures comes
// from the tangency loaded, not from the shape of the hole.
TEST(FillSphereCapInside, TangencyComesFromTheG1Constraints) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, kRadius, 4, kHalfAngle);
  const Filled result = Fill(factory, hole, 0, 3);
  ASSERT_EQ(result.code, 0);
  // The bound is a lower one: 4 times 0.5 is 2 degrees, double what the G1 cases accept. The gap
  // between the two limits shows that the angle check can tell a tangent fill from one that merely
  // touches.
  EXPECT_GT(qorfill::SampleBoundary(*result.surface, hole).angleDegrees, 4.0 * kTolG1);
}

// The inside is fair: a G2 cap stays near its sphere everywhere, not only on its border.
TEST(FillSphereCapInside, G2CapStaysOnItsSphere) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, kRadius, 4, kHalfAngle);
  const Filled result = Fill(factory, hole, 2, 4);
  ASSERT_EQ(result.code, 0);
  // The cast is unchecked and relies on SphereCap giving its hole a Sphere as neighbour.
  const auto& sphere = static_cast<const qortest::Sphere&>(*hole.neighbour);
  const QORUVBox& box = result.surface->GetLimits().GetBox();
  double worst = 0.0;
  // The 21 by 21 points span the surface's whole parameter box, edges included, so the interior is
  // covered and not just the boundary curves.
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j) {
      const QORMathPoint p = result.surface->EvalPoint(
          {box.uMin + box.Width() * i / 20.0, box.vMin + box.Height() * j / 20.0});
      // ExactDistance returns an optional, and the dereference counts on a sphere having a value
      // to give. It would not do for a surface like AxisCylinder below, which returns an empty
      // one.
      worst = std::max(worst, *sphere.ExactDistance(p));
    }
  // The limit is 0.5 for the radius of 100, far looser than the 0.01 of the border: no constraint
  // acts inside, so the surface only has to stay near the sphere there.
  EXPECT_LE(worst, 0.005 * kRadius);
}
}  // namespace

namespace {
// One closed curve: a parallel of the sphere around its pole, or the end of a cylinder
// (closed tangentially: the cap must leave the plane of the circle at right angles).
enum class Closed { kSphereParallel, kCylinderEnd };

struct ClosedCase {
  Closed shape;
  short order;
  int level;
};

class FillClosedCurve : public ::testing::TestWithParam<ClosedCase> {};

// Only one constraint is added, so the contour has to close on itself rather than through its
// neighbours in a chain.
TEST_P(FillClosedCurve, MeetsItsNeighbour) {
  const ClosedCase c = GetParam();
  QORGeoFactory factory;
  qorfill::Hole hole;
  if (c.shape == Closed::kSphereParallel) {
    hole.neighbour = QORHolder<qortest::AnalyticSurface>::Adopt(new qortest::Sphere(kRadius));
    // The pole is at π/2, so a half angle of π/6 puts the parallel at v = π/3. The line runs over
    // a full turn in u: its ends differ in the parameter plane but are the same point in space.
    const double v = M_PI / 2 - kHalfAngle;
    hole.sides.push_back(factory.CreatePLine(hole.neighbour.get(), {0.0, v}, {2.0 * M_PI, v}));
  } else {
    hole.neighbour = QORHolder<qortest::AnalyticSurface>::Adopt(new qortest::Cylinder(30.0, 60.0));
    hole.sides.push_back(
        factory.CreatePLine(hole.neighbour.get(), {0.0, 60.0}, {2.0 * M_PI, 60.0}));
  }
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  QORPCurve* side = hole.sides[0];
  ASSERT_GT(fill->AddConstraint(side, side->GetLimits(), c.order, 1, kTolG0, kTolG1, kTolG2), 0);
  fill->SetLevel(c.level);
  ASSERT_EQ(fill->Run(), 0);
  QORNurbsSurface* surface = fill->GetSurface();
  ASSERT_NE(surface, nullptr);
  EXPECT_LE(fill->GetG0MaxDeviation(), kTolG0);
  const qorfill::Gaps gaps = qorfill::SampleBoundary(*surface, hole);
  EXPECT_LE(gaps.distance, 2.0 * kTolG0);
  if (c.order >= 1) {
    EXPECT_LE(fill->GetG1MaxDeviation(), kTolG1);
    EXPECT_LE(gaps.angleDegrees, 2.0 * kTolG1);
  }
  EXPECT_TRUE(qorfill::KeepsItsSide(*surface));
}

// The parallel takes 2 orders by 5 levels and the cylinder end 2 levels, 12 cases in all. The
// cylinder is run at order 1 alone, since its purpose is the tangency at right angles to the
// circle's plane.
std::vector<ClosedCase> ClosedCases() {
  std::vector<ClosedCase> cases;
  for (short order : {0, 1}) {
    for (int level : {0, 2, 3, 4, 5}) cases.push_back({Closed::kSphereParallel, order, level});
  }
  for (int level : {3, 4}) cases.push_back({Closed::kCylinderEnd, 1, level});
  return cases;
}

std::string ClosedName(const ::testing::TestParamInfo<ClosedCase>& iInfo) {
  return std::string(iInfo.param.shape == Closed::kSphereParallel ? "SphereParallel"
                                                                  : "CylinderEnd") +
         "G" + std::to_string(iInfo.param.order) + "Level" + std::to_string(iInfo.param.level);
}

INSTANTIATE_TEST_SUITE_P(Holes, FillClosedCurve, ::testing::ValuesIn(ClosedCases()), ClosedName);
}  // namespace

namespace {
// A cylinder of radius r around the axis through c along a: S = c + r (cos u e1 + sin u e2)
// + v a, with e1 × e2 = a; the normal is outward.
class AxisCylinder final : public qortest::AnalyticSurface {
 public:
  // The vectors are used as given, without normalization, so they must be unit, mutually
  // perpendicular and right-handed. The limits reach 1 beyond the quarter turn at both ends of u,
  // and v runs from -60 to 10, which leaves surface on both sides of a curve drawn at v = -20.
  AxisCylinder(double r, QORMathPoint c, QORMathVector e1, QORMathVector e2, QORMathVector a)
      : AnalyticSurface(QORSurLimits({-1.0, -60.0}, {M_PI / 2 + 1.0, 10.0})),
        _R(r),
        _C(c),
        _E1(e1),
        _E2(e2),
        _A(a) {}
  // Fills the frame only up to the order asked. Resetting it first keeps values of an earlier call
  // from surviving in the fields beyond that order. Suv and Svv are not assigned at order 2
  // because the surface is linear in v with a constant direction, so both vanish.
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override {
    const double cu = std::cos(u), su = std::sin(u);
    f = QORSurfaceFrame();
    f.S = _C + _R * (cu * _E1 + su * _E2) + v * _A;
    if (order < 1) return;
    f.Su = _R * (-su * _E1 + cu * _E2);
    f.Sv = _A;
    if (order < 2) return;
    f.Suu = -_R * (cu * _E1 + su * _E2);
  }
  // This agrees with the direction of Su × Sv: as e2 × a = e1 and e1 × a = -e2, the product is _R
  // (cos u e1 + sin u e2). Changing the handedness of the axes would turn one against the other.
  QORMathVector ExactNormal(double u, double) const override {
    return std::cos(u) * _E1 + std::sin(u) * _E2;
  }
  // Half the sum of the principal curvatures, -1/_R around the axis and 0 along it, negative with
  // respect to the outward normal. A radius of 20 gives -0.025.
  double MeanCurvature(double, double) const override { return -0.5 / _R; }
  double GaussianCurvature(double, double) const override { return 0.0; }
  std::optional<double> ExactDistance(const QORMathPoint&) const override { return std::nullopt; }

 private:
  double _R;
  QORMathPoint _C;
  QORMathVector _E1, _E2, _A;
};

// The corner where the fillets of radius r of three edges of a box meet: each side is a
// quarter circle at the end of one fillet, met tangentially.
class FillBoxCorner : public ::testing::TestWithParam<int> {};

TEST_P(FillBoxCorner, MeetsTheThreeFillets) {
  constexpr double r = 20.0;
  QORGeoFactory factory;
  const QORMathVector x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  // One hole per fillet, since a hole holds a single neighbour and each side must be compared with
  // its own cylinder. The axes are cyclic permutations of x, y, z, which keeps each frame
  // right-handed.
  std::vector<qorfill::Hole> fillets(3);
  fillets[0].neighbour =
      QORHolder<qortest::AnalyticSurface>::Adopt(new AxisCylinder(r, {0, -r, -r}, y, z, x));
  fillets[1].neighbour =
      QORHolder<qortest::AnalyticSurface>::Adopt(new AxisCylinder(r, {-r, 0, -r}, z, x, y));
  fillets[2].neighbour =
      QORHolder<qortest::AnalyticSurface>::Adopt(new AxisCylinder(r, {-r, -r, 0}, x, y, z));
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  for (qorfill::Hole& fillet : fillets) {
    // At v = -20 the three quarter circles close into a loop: (-20, 0, -20) to (-20, -20, 0), on
    // to (0, -20, -20), and back to (-20, 0, -20). Changing one centre or axis order alone would
    // open the contour.
    fillet.sides.push_back(factory.CreatePLine(fillet.neighbour.get(), {0.0, -r}, {M_PI / 2, -r}));
    QORPCurve* side = fillet.sides[0];
    ASSERT_GT(fill->AddConstraint(side, side->GetLimits(), 1, 1, kTolG0, kTolG1, kTolG2), 0);
  }
  fill->SetLevel(GetParam());
  ASSERT_EQ(fill->Run(), 0);
  QORNurbsSurface* surface = fill->GetSurface();
  ASSERT_NE(surface, nullptr);
  EXPECT_LE(fill->GetG0MaxDeviation(), kTolG0);
  EXPECT_LE(fill->GetG1MaxDeviation(), kTolG1);
  for (const qorfill::Hole& fillet : fillets) {
    const qorfill::Gaps gaps = qorfill::SampleBoundary(*surface, fillet);
    EXPECT_LE(gaps.distance, 2.0 * kTolG0);
    EXPECT_LE(gaps.angleDegrees, 2.0 * kTolG1);
  }
  EXPECT_TRUE(qorfill::KeepsItsSide(*surface));
}

INSTANTIATE_TEST_SUITE_P(Levels, FillBoxCorner, ::testing::Values(3, 4));
}  // namespace

namespace {
// Sides alternately met in position and in tangency, on a surface given at creation:
// the neighbour's own NURBS form, or a rational plane; with or without Link.
enum class Given { kNone, kNurbsOfNeighbour, kRationalPlane, kRationalOfWeightOne };

// link asks for curves on the given surface, so it needs a case that has one, and one that shares
// the neighbour's parameters. In the table it is set only with kNurbsOfNeighbour.
struct MixedCase {
  Given given;
  bool link;
  int level;
};

class FillMixedOrders : public ::testing::TestWithParam<MixedCase> {};

// All the poles have z = -2, so the surface is flat whatever the weights; a middle weight other
// than 1 changes only how the parameters run across it.
QORSurface* RationalPlane(QORGeoFactory& ioFactory, double iMiddleWeight) {
  const QORKnotVector knots(2, 0, 1, -60.0, 120.0);
  QORMathGridOfPoints poles(3, 3);
  std::vector<double> weights(9);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      poles.SetPoint(QORMathPoint(-60.0 + 60.0 * (i - 1), -60.0 + 60.0 * (j - 1), -2.0), i - 1,
                     j - 1);
      // Weights are stored row by row in i, matching the zero-based pole indices. Entries 3 to 5,
      // those of i = 2, receive the middle weight and the other six are 1.
      weights[(i - 1) * 3 + (j - 1)] = i == 2 ? iMiddleWeight : 1.0;
    }
  return QORGeoFactoryProtected::GetFactoryProtectedInterface(&ioFactory)
      ->CreateNurbsSurface(knots, knots, 1, poles, weights.data());
}

TEST_P(FillMixedOrders, MeetsEachSideWithItsOrder) {
  const MixedCase c = GetParam();
  QORGeoFactory factory;
  const qorfill::Hole hole =
      qorfill::PolygonHole(factory, new qortest::Saddle(0.005, 60.0), 4, 0.0, 0.0, 40.0, M_PI / 4);
  QORSurface* given = nullptr;
  if (c.given == Given::kNurbsOfNeighbour) {
    // The converted surface comes back through the last argument. The assertion further down stops
    // the test if that pointer is still null.
    QORGeoPlateUtilities::ConvertSupportToNurbs(5, 5, 16, hole.neighbour->GetLimits(),
                                                hole.neighbour.get(), 0, &factory, nullptr, given);
  } else if (c.given != Given::kNone) {
    // Weights are passed in both cases; 1.5 makes the surface truly rational, while 1.0 leaves it
    // rational in form only.
    given = RationalPlane(factory, c.given == Given::kRationalPlane ? 1.5 : 1.0);
  }
  if (c.given != Given::kNone) {
    ASSERT_NE(given, nullptr);
  }
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, given));
  // Weights all 1: the support is deformed as it is, without approximation.
  if (c.given == Given::kRationalOfWeightOne)
    static_cast<QORGeoFillingImp*>(fill.get())->GetBuilder()->SetRationalCheck(1);
  // The order alternates with the index: sides 0 and 2 ask for position, sides 1 and 3 for
  // tangency too.
  for (std::size_t k = 0; k < hole.sides.size(); ++k) {
    QORPCurve* side = hole.sides[k];
    ASSERT_GT(fill->AddConstraint(side, side->GetLimits(), static_cast<short>(k % 2), 1, kTolG0,
                                  kTolG1, kTolG2),
              0);
  }
  if (c.link) {
    // The same sides drawn on the given surface, whose parameters are the neighbour's.
    for (std::size_t k = 0; k < hole.sides.size(); ++k) {
      const QORCrvLimits& lim = hole.sides[k]->GetLimits();
      // The curve takes over the side's end parameters unchanged, which describes the same place
      // only because the given surface is the neighbour converted over its own limits.
      QORPLine* onGiven =
          factory.CreatePLine(given, hole.sides[k]->GetSurParam(lim.GetStartParam()),
                              hole.sides[k]->GetSurParam(lim.GetEndParam()));
      // Constraints are numbered from 1 in the order they were added, hence k + 1. The links have
      // to be in place before the run that is to use them.
      ASSERT_EQ(fill->Link(static_cast<int>(k) + 1, onGiven), 0);
    }
  }
  fill->SetLevel(c.level);
  ASSERT_EQ(fill->Run(), 0);
  QORNurbsSurface* surface = fill->GetSurface();
  ASSERT_NE(surface, nullptr);
  // Each side is sampled in a hole of its own, because gaps taken over the whole contour would mix
  // the orders: the free angle along a G0 side would then fail the limit meant for the G1 sides.
  for (std::size_t k = 0; k < hole.sides.size(); ++k) {
    qorfill::Hole one;
    one.neighbour = hole.neighbour;
    one.sides = {hole.sides[k]};
    const qorfill::Gaps gaps = qorfill::SampleBoundary(*surface, one);
    EXPECT_LE(gaps.distance, 2.0 * kTolG0) << k;
    if (k % 2 == 1) {
      EXPECT_LE(gaps.angleDegrees, 2.0 * kTolG1) << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Holes, FillMixedOrders,
                         ::testing::Values(MixedCase{Given::kNone, false, 3},
                                           MixedCase{Given::kNone, false, 4},
                                           MixedCase{Given::kNurbsOfNeighbour, false, 3},
                                           MixedCase{Given::kNurbsOfNeighbour, true, 3},
                                           MixedCase{Given::kNurbsOfNeighbour, true, 4},
                                           MixedCase{Given::kRationalPlane, false, 3},
                                           MixedCase{Given::kRationalPlane, false, 4},
                                           MixedCase{Given::kRationalOfWeightOne, false, 3}));
}  // namespace
