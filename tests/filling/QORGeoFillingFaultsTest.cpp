// Behaviours of the filling and its builder where a plain reading would fail the caller:
// each case shows the sound behaviour with a geometry whose answer is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/operators/QORGeoFillingImp.h"
#include "QORCContactLocation.h"
#include "QORContactCreators.h"
#include "QORFillingHoles.h"
#include "QORGeoFilling.h"
#include "QORICContact.h"
#include "QORPContactLocation.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "geometry/QORPoint.h"
#include "system/QORHYXProgressBar.h"
#include "system/QORSoftwareConfiguration.h"

namespace {
constexpr double kTolG0 = 0.01, kTolG1 = 0.5, kTolG2 = 0.05;

// A planar polygon: the plane is the result; the caller still receives a NURBS surface,
// lying in that plane.
TEST(FillingResults, PlanarHoleIsHandedOutAsNurbs) {
  QORGeoFactory factory;
  const QORMathVector d1(1.0, 0.0, 1.0), d2(0.0, 1.0, 0.5);
  const QORMathPoint origin(10, 20, 30);
  QORPlane* plane = factory.CreatePlane(origin, d1, d2, QORSurLimits({-100, -100}, {100, 100}));
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  for (QORPLine* side : qortest::MakePolygon(factory, plane, {{0, 0}, {40, 0}, {50, 30}, {10, 40}}))
    fill->AddConstraint(side, side->GetLimits(), 0, 1, kTolG0, kTolG1, kTolG2);
  ASSERT_EQ(fill->Run(), 0);
  QORNurbsSurface* result = fill->GetSurface();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(fill->GetSurface(), result);  // made once
  const QORMathVector n = d1.Cross(d2) * (1.0 / d1.Cross(d2).Norm());
  const QORUVBox& box = result->GetLimits().GetBox();
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j)
      EXPECT_NEAR(
          (result->EvalPoint({box.uMin + box.Width() * i / 8, box.vMin + box.Height() * j / 8}) -
           origin)
              .Dot(n),
          0.0, 1e-6);
}

// A point has no place on a surface before any result exists.
TEST(FillingResults, NoPointOnSurfaceWithoutResult) {
  QORGeoFactory factory;
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  QORPoint* point = factory.CreateCartesianPoint({1.0, 2.0, 3.0});
  EXPECT_EQ(fill->AddConstraint(point, kTolG0), 1);
  EXPECT_EQ(fill->GetPointOnSurface(1), nullptr);
  EXPECT_EQ(fill->GetSurface(), nullptr);
  EXPECT_EQ(fill->G2ConstraintsLoaded(), -1);
}

// A square in the plane z = 0 whose sides ask G2 of supports tilted by 30 degrees: the flat
// square satisfies the curvature (zero) but not the tangency, so it is no result. At each
// corner the two supports make a crease of acos(3/4) = 41.41 degrees, reported as G1G1.
TEST(FillingResults, FlatBoundaryAskingCurvatureOfInclinedPlanes) {
  QORGeoFactory factory;
  constexpr double half = 30.0;
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  std::vector<QORPlane*> supports;
  for (const qorfill::InclinedSide& s : qorfill::InclinedSquare(half, M_PI / 6)) {
    QORPlane* support =
        factory.CreatePlane(s.origin, s.along, s.up, QORSurLimits({-10, -10}, {100, 100}));
    supports.push_back(support);
    QORPLine* side = factory.CreatePLine(support, {0.0, 0.0}, {s.length, 0.0});
    ASSERT_GT(fill->AddConstraint(side, side->GetLimits(), 2, 1, kTolG0, kTolG1, kTolG2), 0);
  }
  fill->SetLevel(4);
  ASSERT_EQ(fill->Run(), 0);
  QORNurbsSurface* result = fill->GetSurface();
  ASSERT_NE(result, nullptr);
  // The middle of the fill rises: the tangency pulled it up.
  const QORSurParam middle = qorfill::Foot(*result, {0, 0, 10});
  EXPECT_GT(result->EvalPoint(middle).GetZ(), 1.0);
  // Without the corner analysis the G2 loading is kept, and tested on tangency too.
  {
    std::unique_ptr<QORGeoFilling> again(QORCreateGeoFilling(&factory, nullptr));
    QORBuildPlateDeform* builder = static_cast<QORGeoFillingImp*>(again.get())->GetBuilder();
    for (QORPlane* support : supports) {
      QORPLine* side = factory.CreatePLine(support, {0.0, 0.0}, {2.0 * half, 0.0});
      again->AddConstraint(side, side->GetLimits(), 2, 1, kTolG0, kTolG1, kTolG2);
    }
    again->SetLevel(4);
    builder->SetIntersectionSearch(0);
    ASSERT_EQ(again->Run(), 0);
    EXPECT_EQ(again->G2ConstraintsLoaded(), 0);
    QORNurbsSurface* raised = again->GetSurface();
    ASSERT_NE(raised, nullptr);
    EXPECT_GT(raised->EvalPoint(qorfill::Foot(*raised, {0, 0, 10})).GetZ(), 1.0);
  }
  ASSERT_EQ(fill->GetNumberOfIncompatibilities(), 4);
  fill->BeginningIncompatibility();
  int i1 = 0, i2 = 0, pairs = 0;
  double t1 = 0, t2 = 0, value = 0;
  FillingIncompatibilityType type = G0G0;
  while (fill->GetNextIncompatibility(i1, i2, t1, t2, type, value)) {
    EXPECT_EQ(type, G1G1);
    EXPECT_NEAR(value, std::acos(0.75) * 180.0 / M_PI, 0.01);
    EXPECT_TRUE(std::abs(i1 - i2) == 1 || std::abs(i1 - i2) == 3) << i1 << " " << i2;
    ++pairs;
  }
  EXPECT_EQ(pairs, 4);
}

// A new curve after a planar fill asks a new solve, not the old plane.
TEST(FillingResults, ChangedCurveAfterAPlanarFillIsSolved) {
  QORGeoFactory factory;
  QORPlane* plane =
      factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-100, -100}, {100, 100}));
  QORPlane* lifted = factory.CreatePlane({0, 0, 0}, {1, 0, 0.2}, {0, 1, 0},
                                         QORSurLimits({-100, -100}, {100, 100}));
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  const std::vector<QORSurParam> corners = {{0, 0}, {40, 0}, {40, 40}, {0, 40}};
  for (QORPLine* side : qortest::MakePolygon(factory, plane, corners))
    fill->AddConstraint(side, side->GetLimits(), 0, 1, kTolG0, kTolG1, kTolG2);
  ASSERT_EQ(fill->Run(), 0);
  // Side 2 (x = 40) now lies on a plane rising with x: 8 above the old one.
  auto* builder = static_cast<QORGeoFillingImp*>(fill.get())->GetBuilder();
  QORPLine* raised = factory.CreatePLine(lifted, {40, 0}, {40, 40});
  QORICContact* contact = CreateContact(raised, &raised->GetLimits(), 0, 1, kTolG0, kTolG1, kTolG2);
  QORCContactLocation* loc = CreateCContactLocation();
  loc->SetCurve(raised, &raised->GetLimits());
  ASSERT_EQ(builder->SetLocation(2, loc), 0);
  ASSERT_EQ(builder->SetContact(2, contact), 0);
  loc->Release();
  contact->Release();
  ASSERT_EQ(fill->Run(), 0);
  QORNurbsSurface* result = fill->GetSurface();
  ASSERT_NE(result, nullptr);
  const QORMathPoint target = lifted->EvalPoint({40, 20});
  EXPECT_LE(result->EvalPoint(qorfill::Foot(*result, target)).DistanceTo(target), 2.0 * kTolG0);
}

// Shuffled and reversed sides of a pentagon are joined; each caller's index still names
// the curve it was given for, run after run.
TEST(FillingResults, ShuffledPentagonKeepsTheCallersIndices) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, 100.0, 5, M_PI / 6);
  const int order[5] = {3, 0, 4, 1, 2};
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  QORBuildPlateDeform* builder = static_cast<QORGeoFillingImp*>(fill.get())->GetBuilder();
  std::vector<QORICContact*> contacts;
  std::vector<QORPCurve*> added;
  for (int k : order) {
    QORPCurve* side = hole.sides[k];
    if (k % 2 == 1) {  // reversed
      const QORCrvLimits& lim = side->GetLimits();
      side = factory.CreatePLine(hole.neighbour.get(), side->GetSurParam(lim.GetEndParam()),
                                 side->GetSurParam(lim.GetStartParam()));
    }
    added.push_back(side);
    ASSERT_EQ(fill->AddConstraint(side, side->GetLimits(), 1, 1, kTolG0, kTolG1, kTolG2),
              static_cast<int>(added.size()));
    contacts.push_back(builder->GetContact(static_cast<int>(added.size())));
  }
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(fill->Run(), 0);
    for (int i = 1; i <= 5; ++i) {
      EXPECT_EQ(builder->GetContact(i), contacts[i - 1]) << i;
      QORCurve* curve = nullptr;
      QORCrvLimits limits;
      builder->GetLocation(i)->GetCurve(&curve, &limits);
      EXPECT_EQ(curve, added[i - 1]);
      EXPECT_LE(fill->GetG0MaxDeviation(i), kTolG0);
    }
    const qorfill::Gaps gaps = qorfill::SampleBoundary(*fill->GetSurface(), hole);
    EXPECT_LE(gaps.distance, 2.0 * kTolG0);
    EXPECT_LE(gaps.angleDegrees, 2.0 * kTolG1);
  }
}

// The analytic plate carries no tolerance arrays: loading it must not touch them.
TEST(FillingResults, AnalyticPlateLoadsWithoutTolerances) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, 100.0, 4, M_PI / 8);
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  QORBuildPlateDeform* builder = static_cast<QORGeoFillingImp*>(fill.get())->GetBuilder();
  for (QORPCurve* side : hole.sides)
    fill->AddConstraint(side, side->GetLimits(), 1, 1, kTolG0, kTolG1, kTolG2);
  builder->SetPlateMode(0);
  ASSERT_EQ(builder->Run(), 0);
  QORSurface* result = builder->GetSurface();
  ASSERT_NE(result, nullptr);
  EXPECT_LE(qorfill::SampleBoundary(*result, hole, 20).distance, 2.0 * kTolG0);
}

}  // namespace

namespace {
// A bar that refuses once the solve has made some progress: the run ends with -110, and a
// second run without interruption still fills the hole.
TEST(FillingInterruption, InterruptedRunEndsWithItsCodeAndTheBuilderRunsAgain) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, 100.0, 5, M_PI / 6);
  bool refuse = true;
  auto bar = QORHolder<QORHYXProgressBar>::Adopt(new QORHYXProgressBar(
      [&](double iFraction, const char*) { return !(refuse && iFraction > 0.0); }));
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  QORBuildPlateDeform* builder = static_cast<QORGeoFillingImp*>(fill.get())->GetBuilder();
  for (QORPCurve* side : hole.sides)
    fill->AddConstraint(side, side->GetLimits(), 1, 1, kTolG0, kTolG1, kTolG2);
  fill->SetLevel(3);
  builder->SetProgressBar(bar.get());
  const int inputs = factory.GetNumberOfObjects();
  EXPECT_EQ(fill->Run(), -110);
  refuse = false;
  builder->SetProgressBar(nullptr);
  ASSERT_EQ(fill->Run(), 0);
  const qorfill::Gaps gaps = qorfill::SampleBoundary(*fill->GetSurface(), hole);
  EXPECT_LE(gaps.distance, 2.0 * kTolG0);
  EXPECT_GE(factory.GetNumberOfObjects(), inputs);
  for (int i = 1; i <= 5; ++i) EXPECT_NE(builder->GetContact(i), nullptr);
}

// Degenerate inputs end with a code or a finite surface, never a crash or an endless loop.
struct Degenerate {
  const char* name;
  std::vector<std::vector<QORSurParam>> polygons;  // each a closed polygon, or a segment
  bool twice;                                      // every side added twice
};

class FillingDegenerate : public ::testing::TestWithParam<Degenerate> {};

TEST_P(FillingDegenerate, EndsWithACodeOrAFiniteSurface) {
  QORGeoFactory factory;
  auto sphere = QORHolder<qortest::AnalyticSurface>::Adopt(new qortest::Sphere(100.0));
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  for (const auto& polygon : GetParam().polygons) {
    std::vector<QORPLine*> sides;
    if (polygon.size() == 2)
      sides.push_back(factory.CreatePLine(sphere.get(), polygon[0], polygon[1]));
    else
      sides = qortest::MakePolygon(factory, sphere.get(), polygon);
    for (QORPLine* side : sides)
      for (int k = 0; k < (GetParam().twice ? 2 : 1); ++k)
        fill->AddConstraint(side, side->GetLimits(), 1, 1, kTolG0, kTolG1, kTolG2);
  }
  fill->SetLevel(3);
  const int code = fill->Run();
  if (code == 0) {
    QORNurbsSurface* surface = fill->GetSurface();
    ASSERT_NE(surface, nullptr);
    const QORUVBox& box = surface->GetLimits().GetBox();
    for (int i = 0; i <= 4; ++i)
      for (int j = 0; j <= 4; ++j) {
        const QORMathPoint p =
            surface->EvalPoint({box.uMin + box.Width() * i / 4, box.vMin + box.Height() * j / 4});
        EXPECT_TRUE(std::isfinite(p.GetX()) && std::isfinite(p.GetY()) && std::isfinite(p.GetZ()));
      }
  }
}

const std::vector<Degenerate> kDegenerates = {
    {"NoConstraint", {}, false},
    {"TwoClosedBoundaries",
     {{{-0.4, -0.4}, {-0.1, -0.4}, {-0.1, -0.1}, {-0.4, -0.1}},
      {{0.1, 0.1}, {0.4, 0.1}, {0.4, 0.4}, {0.1, 0.4}}},
     false},
    {"CurveOfNoLength", {{{0.1, 0.1}, {0.1, 0.1}}, {{-0.3, -0.3}, {0.3, -0.3}, {0.0, 0.3}}}, false},
    {"SameCurveTwice", {{{-0.3, -0.3}, {0.3, -0.3}, {0.0, 0.3}}}, true},
    {"ContourCrossingItself", {{{-0.3, -0.3}, {0.3, 0.3}, {0.3, -0.3}, {-0.3, 0.3}}}, false},
};

INSTANTIATE_TEST_SUITE_P(Inputs, FillingDegenerate, ::testing::ValuesIn(kDegenerates),
                         [](const ::testing::TestParamInfo<Degenerate>& iInfo) {
                           return std::string(iInfo.param.name);
                         });
}  // namespace

namespace {
TEST(FillingSettings, NewFillingAndItsLevels) {
  QORGeoFactory factory;
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  QORBuildPlateDeform* builder = static_cast<QORGeoFillingImp*>(fill.get())->GetBuilder();
  EXPECT_EQ(builder->GetLevel(), 0);
  EXPECT_EQ(builder->GetOptionPlateFE()->NormalizationCoefficient(), 5.0);
  EXPECT_EQ(builder->GetOptionPlateFE()->CodeLevel(), 0);
  struct LevelCase {
    int filling, builder, code;
  };
  for (const LevelCase c : {LevelCase{1, 0, 1}, LevelCase{-3, 1, 1}, LevelCase{3, 2, 1},
                            LevelCase{4, 10, 8}, LevelCase{7, 10, 8}}) {
    fill->SetLevel(c.filling);
    EXPECT_EQ(builder->GetLevel(), c.builder) << c.filling;
    EXPECT_EQ(builder->GetOptionPlateFE()->CodeLevel(), c.code) << c.filling;
  }
  // A G2 curve raises the plate degree to 4: the builder then refuses degree 3.
  const qorfill::Hole hole = qorfill::SphereCap(factory, 100.0, 4, M_PI / 6);
  ASSERT_GT(
      fill->AddConstraint(hole.sides[0], hole.sides[0]->GetLimits(), 2, 1, kTolG0, kTolG1, kTolG2),
      0);
  EXPECT_EQ(builder->SetPlateDegree(3), 2);
  EXPECT_EQ(fill->G2ConstraintsLoaded(), 0);
}

// The filling forces the process-wide version level: one below the mean-plane method at
// creation when that exists, the admissible projection at level 1 when below it, and the
// level of its own level-8 filling at levels 4 and 5.
TEST(FillingSettings, ProcessWideVersionLevel) {
  QORGeoFactory factory;
  const int before = GetHYXLevel(nullptr, "");  // other tests' fillings left it
  ForceLWDHYXLevel(QORHYXVersionLevel_Newest);
  std::unique_ptr<QORGeoFilling> newest(QORCreateGeoFilling(&factory, nullptr));
  EXPECT_EQ(GetHYXLevel(nullptr, ""), QORHYXVersionLevel_IntersectionCrvCrv_MeanPlaneMethod - 1);
  ForceLWDHYXLevel(QORHYXVersionLevel_MarshMallow_Mapping1);
  std::unique_ptr<QORGeoFilling> older(QORCreateGeoFilling(&factory, nullptr));
  EXPECT_EQ(GetHYXLevel(nullptr, ""), QORHYXVersionLevel_MarshMallow_Mapping1);
  older->SetLevel(1);
  EXPECT_EQ(GetHYXLevel(nullptr, ""), QORHYXVersionLevel_ProjectionCrvSur_AdmissibleProj);
  older->SetLevel(4);
  EXPECT_EQ(GetHYXLevel(nullptr, ""), QORHYXVersionLevel_Fill_PowerFillLevel8);
  ForceLWDHYXLevel(before);
}

// The question whether the initial plane will do: -1 without asking the builder when the
// filling was given its surface; 2 for several closed boundaries, which level 5 checks.
TEST(FillingSettings, InitialPlaneQuestion) {
  QORGeoFactory factory;
  QORPlane* plane =
      factory.CreatePlane({0, 0, 5}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-100, -100}, {100, 100}));
  QORPlane* oPlane = nullptr;
  double anglePoints = 7.0, angleNormals = 7.0;
  {
    std::unique_ptr<QORGeoFilling> given(QORCreateGeoFilling(&factory, plane));
    EXPECT_EQ(given->IsInitialPlaneAcceptable(oPlane, anglePoints, angleNormals), -1);
    EXPECT_EQ(anglePoints, 0.0);
    EXPECT_EQ(angleNormals, 0.0);
    EXPECT_EQ(oPlane, nullptr);
  }
  auto sphere = QORHolder<qortest::AnalyticSurface>::Adopt(new qortest::Sphere(100.0));
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  fill->SetLevel(5);
  for (double v : {0.3, 0.9}) {
    QORPLine* parallel = factory.CreatePLine(sphere.get(), {0.0, v}, {2.0 * M_PI, v});
    ASSERT_GT(fill->AddConstraint(parallel, parallel->GetLimits(), 0, 1, kTolG0, kTolG1, kTolG2),
              0);
  }
  EXPECT_EQ(fill->IsInitialPlaneAcceptable(oPlane, anglePoints, angleNormals), 2);
  // The builder's own answer, which the filling turned into 2.
  EXPECT_EQ(static_cast<QORGeoFillingImp*>(fill.get())->GetBuilder()->IsInitialSurfacePlane(), 3);
}

// Link gives a constraint a curve on the filling's own surface: 1 without a curve or for a
// curve on another surface, 2 for a constraint that does not exist, 0 otherwise.
TEST(FillingSettings, LinkAnswers) {
  QORGeoFactory factory;
  const QORSurLimits limits({-100, -100}, {100, 100});
  QORPlane* own = factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, limits);
  QORPlane* other = factory.CreatePlane({0, 0, 1}, {1, 0, 0}, {0, 1, 0}, limits);
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, own));
  QORPLine* side = factory.CreatePLine(other, {0, 0}, {10, 0});
  ASSERT_EQ(fill->AddConstraint(side, side->GetLimits(), 0, 1, kTolG0, kTolG1, kTolG2), 1);
  QORPLine* onOwn = factory.CreatePLine(own, {0, 0}, {10, 0});
  EXPECT_EQ(fill->Link(1, nullptr), 1);
  EXPECT_EQ(fill->Link(1, side), 1);
  EXPECT_EQ(fill->Link(2, onOwn), 2);
  EXPECT_EQ(fill->Link(1, onOwn), 0);
  EXPECT_EQ(fill->GetPCurve(1), onOwn);
}

// With the NURBS result asked, a planar hole's plane is handed out as NURBS by the builder
// itself, and lies in the plane.
TEST(FillingSettings, NurbsResultOfAPlanarHole) {
  QORGeoFactory factory;
  QORPlane* plane =
      factory.CreatePlane({0, 0, 5}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-100, -100}, {100, 100}));
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  QORBuildPlateDeform* builder = static_cast<QORGeoFillingImp*>(fill.get())->GetBuilder();
  for (QORPLine* side : qortest::MakePolygon(factory, plane, {{0, 0}, {30, 0}, {30, 20}, {0, 20}}))
    fill->AddConstraint(side, side->GetLimits(), 0, 1, kTolG0, kTolG1, kTolG2);
  builder->SetNurbsResult();
  ASSERT_EQ(builder->Run(), 0);
  QORSurface* result = builder->GetSurface();
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(result->IsAKindOf("QORNurbsSurface"));
  const QORUVBox& box = result->GetLimits().GetBox();
  EXPECT_NEAR(result->EvalPoint({0.5 * (box.uMin + box.uMax), 0.5 * (box.vMin + box.vMax)}).GetZ(),
              5.0, 1e-6);
}
}  // namespace

namespace {
// Two sides that miss each other by a gap at one corner: the gap is reported as G0G0
// between them with its size, and the sides still hold their tolerance away from it. The
// records name positions in the chained list, whatever order the sides were added in.
class FillingGap : public ::testing::TestWithParam<std::vector<int>> {};

TEST_P(FillingGap, IsReportedBetweenChainPositions) {
  QORGeoFactory factory;
  constexpr double gap = 0.5;
  QORPlane* plane =
      factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-100, -100}, {100, 100}));
  QORPlane* raised = factory.CreatePlane({0, 0, gap}, {1, 0, 0}, {0, 1, 0},
                                         QORSurLimits({-100, -100}, {100, 100}));
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  // Sides 1 to 3 on z = 0; side 4 raised by the gap, so that it misses sides 1 and 3. In
  // the chain they stand at positions 1 to 4.
  std::vector<QORPLine*> sides = {
      factory.CreatePLine(plane, {0, 0}, {40, 0}), factory.CreatePLine(plane, {40, 0}, {40, 40}),
      factory.CreatePLine(plane, {40, 40}, {0, 40}), factory.CreatePLine(raised, {0, 40}, {0, 0})};
  for (int k : GetParam())
    fill->AddConstraint(sides[k], sides[k]->GetLimits(), 0, 1, kTolG0, kTolG1, kTolG2);
  fill->SetLevel(3);
  ASSERT_EQ(fill->Run(), 0);
  int i1 = 0, i2 = 0, gaps = 0;
  double t1 = 0, t2 = 0, value = 0;
  FillingIncompatibilityType type = G1G1;
  fill->BeginningIncompatibility();
  while (fill->GetNextIncompatibility(i1, i2, t1, t2, type, value)) {
    if (type != G0G0) continue;
    ++gaps;
    // The reported size is the gap, raised by at most the sides' G0 tolerance (0.51 here).
    EXPECT_GE(value, gap - 1e-9);
    EXPECT_LE(value, gap + kTolG0 + 1e-9);
    EXPECT_EQ(std::max(i1, i2), 4) << i1 << " " << i2;
    EXPECT_TRUE(std::min(i1, i2) == 1 || std::min(i1, i2) == 3) << i1 << " " << i2;
  }
  EXPECT_EQ(gaps, 2);
  // Away from the corners each side holds its tolerance.
  QORNurbsSurface* result = fill->GetSurface();
  ASSERT_NE(result, nullptr);
  for (QORPLine* side : sides)
    for (double t : {0.3, 0.5, 0.7}) {
      const QORMathPoint p = side->EvalPoint(t);
      EXPECT_LE(result->EvalPoint(qorfill::Foot(*result, p)).DistanceTo(p), 2.0 * kTolG0);
    }
}

// In the second order the caller's indices 2 and 3 are the chain's positions 3 and 2.
INSTANTIATE_TEST_SUITE_P(AddOrders, FillingGap,
                         ::testing::Values(std::vector<int>{0, 1, 2, 3},
                                           std::vector<int>{0, 2, 1, 3}));

// Broken preconditions end the process with the texts the callers' logs are searched for.
TEST(FillingPreconditions, NullInputsEndTheProcess) {
  QORGeoFactory factory;
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  EXPECT_DEATH(fill->AddConstraint(static_cast<const QORPoint*>(nullptr), kTolG0),
               "AssertionFailed:NULL!=iPoint");
  EXPECT_DEATH(fill->AddConstraint(static_cast<const QORPCurve*>(nullptr), QORCrvLimits(), 0, 1,
                                   kTolG0, kTolG1, kTolG2),
               "AssertionFailed:NULL!=iPCurve");
}
}  // namespace

namespace {
// A point whose (u, v) is known still has no place on a surface that does not exist: no
// point on a surface is made, and the factory is left as it was.
TEST(FillingResults, PointWithParametersButNoResultHasNoPlace) {
  QORGeoFactory factory;
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  QORPoint* point = factory.CreateCartesianPoint({1.0, 2.0, 3.0});
  ASSERT_EQ(fill->AddConstraint(point, kTolG0), 1);
  QORBuildPlateDeform* builder = static_cast<QORGeoFillingImp*>(fill.get())->GetBuilder();
  QORPContactLocation* loc = builder->GetPointLocation(1);
  ASSERT_NE(loc, nullptr);
  const double uv[2] = {0.25, 0.75};
  loc->Set2DPoint(uv);
  double read[2] = {};
  unsigned char defined = 0;
  loc->Get2DPoint(read, &defined);
  ASSERT_TRUE(defined);
  const int objects = factory.GetNumberOfObjects();
  EXPECT_EQ(fill->GetPointOnSurface(1), nullptr);
  EXPECT_EQ(factory.GetNumberOfObjects(), objects);
}
}  // namespace
