// The plate-deformation builder through its contract: its bookkeeping, its refusals, and
// runs whose result a formula predicts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "QORBuildPlateDeform.h"
#include "QORCContactLocation.h"
#include "QORContactCreators.h"
#include "QORGeoPlateUtilities.h"
#include "QORICContact.h"
#include "QORICldContact.h"
#include "QORICldLocation.h"
#include "QORIPContact.h"
#include "QORIPowerCldPolygon.h"
#include "QORPContactLocation.h"
#include "builder/QORBuilderSides.h"
#include "filling/QORFillingHoles.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORGeoFactoryProtected.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "initsurf/QORInitialSurfaceFixture.h"
#include "math/QORMathGrid.h"
#include "nurbs/QORKnotVector.h"
#include "support/QORTestSupport.h"
#include "system/QORSoftwareConfiguration.h"

namespace {

constexpr double kTolG0 = 0.01, kTolG1 = 0.5, kTolG2 = 0.05;

// A builder over a factory and a configuration of its own.
struct Bench {
  explicit Bench(QORGeoFactory& ioFactory) : builder(CreateDeform(&ioFactory, config)) {}
  QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
  QORBuildPlateDeform* builder;
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;
  ~Bench() {
    RemoveDeform(builder);
    QORSoftwareConfigurationRelease(config);
  }
  QORBuildPlateDeformImp& Imp() { return *static_cast<QORBuildPlateDeformImp*>(builder); }

  /// A boundary curve on its support, met with iOrder.
  int AddSide(QORPCurve* iSide, short iOrder, double iTolG0 = kTolG0) {
    return qorbuild::AddBoundSide(*builder, iSide, iOrder, iTolG0, kTolG1, kTolG2);
  }
  /// A point to pass through.
  int AddPoint(const QORMathPoint& iPoint, double iTol = kTolG0) {
    QORPContactLocation* loc = CreatePContactLocation();
    const double xyz[3] = {iPoint.GetX(), iPoint.GetY(), iPoint.GetZ()};
    loc->SetPoint(xyz);
    QORIPContact* contact = CreateContact(iPoint, iTol);
    const int index = builder->AddPointConstraint(loc, contact, nullptr);
    loc->Release();
    contact->Release();
    return index;
  }
};

TEST(BuildPlateDeform, NewBuilderHasItsDefaults) {
  QORGeoFactory factory;
  Bench b(factory);
  EXPECT_EQ(b.builder->GetLevel(), 1);
  EXPECT_EQ(b.builder->GetAnisotropy(), 1.0);
  EXPECT_EQ(b.builder->G2ConstraintsLoaded(), 0);
  EXPECT_EQ(b.builder->GetNumberOfIncompatibilities(), 0);
  EXPECT_EQ(b.builder->GetReserved(), 0);
  EXPECT_TRUE(b.builder->IsG0Reached() && b.builder->IsG1Reached() && b.builder->IsG2Reached());
  EXPECT_EQ(b.builder->GetG0MaxDeviation(), 0.0);
  EXPECT_EQ(b.builder->GetPointProjectionState(), 0);
  EXPECT_EQ(b.builder->GetFERatio(), 0.0);
  EXPECT_EQ(b.Imp().IsClosedBoundaryCheckOn(), 1);  // never set: on for the chaining
  EXPECT_EQ(b.builder->Run(), 1);                   // no constraint
}

TEST(BuildPlateDeform, SettersStoreWhatTheyAccept) {
  QORGeoFactory factory;
  Bench b(factory);
  EXPECT_EQ(b.builder->SetDiscretisationParameters(0, 10), 1);
  EXPECT_EQ(b.builder->SetContinuity(0), 1);
  struct LevelCase {
    int given, level;
  };
  for (const LevelCase c : {LevelCase{-8, 8}, LevelCase{-1, 5}, LevelCase{9, 9}, LevelCase{3, 3}}) {
    b.builder->SetLevel(c.given);
    EXPECT_EQ(b.builder->GetLevel(), c.level) << c.given;
  }
  b.builder->SetAnisotropy(1, 2.5, 1);
  EXPECT_EQ(b.builder->GetAnisotropy(), 2.5);
  b.builder->SetAnisotropy(1, 0.0, 1);  // to be computed: the value stays
  EXPECT_EQ(b.builder->GetAnisotropy(), 2.5);
  b.builder->SetClosedBoundaryCheck(0);
  EXPECT_EQ(b.Imp().IsClosedBoundaryCheckOn(), 0);
}

TEST(BuildPlateDeform, PlateDegreeRefusalsAndCounts) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, 100.0, 4, M_PI / 6);
  Bench b(factory);
  EXPECT_EQ(b.builder->SetPlateDegree(9), 4);
  EXPECT_EQ(b.builder->SetPlateDegree(1), 3);
  EXPECT_EQ(b.builder->SetPlateDegree(8), 0);
  EXPECT_EQ(b.builder->SetPlateDegree(3), 0);
  // A G2 side refused at degree 3 still raises the G2 status; the count is unchanged.
  EXPECT_EQ(b.AddSide(hole.sides[0], 2), -2);
  EXPECT_EQ(b.builder->G2ConstraintsLoaded(), 1);
  EXPECT_EQ(b.AddSide(hole.sides[0], 1), 1);
  EXPECT_EQ(b.builder->SetPlateDegree(2), 1);  // a G1 contact needs degree 3
  EXPECT_EQ(b.AddSide(hole.sides[1], 1), 2);
  EXPECT_EQ(b.AddPoint({1, 2, 3}), 1);
  EXPECT_EQ(b.AddPoint({1, 2, 4}), 2);
  // Bad indices give the neutral answers.
  EXPECT_EQ(b.builder->GetG0MaxDeviation(3, nullptr), -999.0);
  EXPECT_EQ(b.builder->GetG0MidDeviation(3), -999.0);
  EXPECT_EQ(b.builder->GetContact(3), nullptr);
  EXPECT_EQ(b.builder->GetPointContact(3), nullptr);
  EXPECT_EQ(b.builder->SetContact(3, nullptr), 1);
  EXPECT_EQ(b.builder->IsCurveConstraintOutside(3), 1);
  int i1 = 7, i2 = 7;
  double p1 = 7, p2 = 7, value = 7;
  FillingIncompatibilityType type = G2G2;
  EXPECT_FALSE(b.builder->GetNextIncompatibility(i1, i2, p1, p2, type, value));
  EXPECT_EQ(i1, 7);
  EXPECT_EQ(type, G2G2);
}

// A cloud contact of one point whose order queries answer the given codes.
class AnsweringCloudContact final : public QORICldContact {
 public:
  AnsweringCloudContact(short iOrder1, short iOrder2) : _Answers{iOrder1, iOrder2} {}
  short IsOrderAvailable(int, short iOrder, unsigned char* oAvailable) override {
    *oAvailable = 0;
    return iOrder == 0 ? 0 : _Answers[iOrder - 1];
  }
  short GetOrderFlag(short, unsigned char*) override { return 1; }
  short GetToleranceG0(int, double*) override { return 1; }
  short GetToleranceG1(int, double*) override { return 1; }
  short GetToleranceG2(int, double*) override { return 1; }
  short D0(int, QORMathPoint*) override { return 1; }
  short D1(int, QORMathPoint*, QORMathVector*, QORMathVector*) override { return 1; }
  short D2(int, QORMathPoint*, QORMathVector*, QORMathVector*, QORMathVector*, QORMathVector*,
           QORMathVector*) override {
    return 1;
  }
  int GetNumberOfPoints() override { return 1; }
  double GetRatioObjective() override { return 1.0; }
  unsigned char IsAKindOf(const char* iName) const override {
    return std::string(iName) == "QORCldPolygonContact" ? 1 : 0;
  }
  short SetIsFilterable(int, const unsigned char&) override { return 1; }
  short GetIsFilterable(int, unsigned char*) override { return 1; }
  short SetIsFiltered(int, const unsigned char&) override { return 1; }
  short GetIsFiltered(int, unsigned char*) override { return 1; }
  unsigned char IsFree(int) override { return 1; }

 private:
  short _Answers[2];
};

// A cloud whose order queries fail is refused with the message on the trace: a failure
// (positive answers) gives -3, negative answers their sum.
TEST(BuildPlateDeform, CloudWhoseOrdersCannotBeAskedIsRefusedAndSaysSo) {
  struct Case {
    short order1, order2;
    int code;
  };
  QORGeoFactory factory;
  Bench b(factory);
  QORPowerCldPolygon* polygon =
      CreatePowerCloudOfPoints(1, std::vector<double>{0, 0, 0}.data(), kTolG0);
  QORICldLocation* location = CreateCldLocation(static_cast<QORIPowerCldPolygon*>(polygon), 0);
  for (const Case& c :
       {Case{1, 0, -3}, Case{666, 1, -3}, Case{-1, 0, -1}, Case{-1, -1, -2}, Case{2, -3, -1}}) {
    auto contact =
        QORHolder<AnsweringCloudContact>::Adopt(new AnsweringCloudContact(c.order1, c.order2));
    qortest::TraceCapture trace;
    EXPECT_EQ(b.builder->AddCldConstraint(location, contact.get(), nullptr), c.code) << c.order1;
    EXPECT_NE(trace.Text().find(" pb avec la contrainte et le degree de Plate "), std::string::npos)
        << c.order1;
  }
  location->Release();
  polygon->Release();
}

// The inactive count is of the constraints the caller has set inactive now.
TEST(BuildPlateDeform, InactiveCountFollowsTheCallersMarks) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, 100.0, 4, M_PI / 6);
  Bench b(factory);
  for (QORPCurve* side : hole.sides) b.AddSide(side, 0);
  b.builder->SetCurveConstraintInactive(1, 1);
  b.builder->SetCurveConstraintInactive(1, 1);
  EXPECT_EQ(b.Imp().GetNbInactiveConstraints(), 1);
  b.builder->SetCurveConstraintInactive(2, 0);
  b.builder->SetCurveConstraintInactive(1, 0);
  EXPECT_EQ(b.Imp().GetNbInactiveConstraints(), 0);
  EXPECT_EQ(b.builder->Run(), 0);
}

TEST(BuildPlateDeform, LinearMapOfAnEmptyRangeIsItsStart) {
  EXPECT_EQ(QORBuildPlateDeformImp::LinearMap(5.0, 2.0, 2.0, 0.0, 1.0), 2.0);
  EXPECT_DOUBLE_EQ(QORBuildPlateDeformImp::LinearMap(1.5, 1.0, 2.0, 10.0, 20.0), 15.0);
}

// Update re-solves after point contacts only; anything else asks a new run.
TEST(BuildPlateDeform, UpdateAfterAPointMoved) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, 100.0, 4, M_PI / 6);
  Bench b(factory);
  for (QORPCurve* side : hole.sides) b.AddSide(side, 0);
  const QORMathPoint top = hole.neighbour->EvalPoint({0.0, 0.0});
  b.AddPoint(top);
  EXPECT_EQ(b.builder->Update(), 2);
  ASSERT_EQ(b.builder->Run(), 0);
  const QORMathPoint moved = top + QORMathVector(1.0, 0.0, 0.0);
  QORIPContact* contact = CreateContact(moved, kTolG0);
  ASSERT_EQ(b.builder->SetPointContact(1, contact), 0);
  contact->Release();
  ASSERT_EQ(b.builder->Update(), 0);
  QORSurface* result = b.builder->GetSurface();
  ASSERT_NE(result, nullptr);
  const QORSurParam foot = qorfill::Foot(*result, moved);
  EXPECT_LE(result->EvalPoint(foot).DistanceTo(moved), 2.0 * kTolG0);
}

// The second contact of a point is the surface point its displacement starts from; a new
// one given after a run is taken by Update. The update meets, at dense samples, a fresh run
// given that second contact from the start, and differs from the run before it by more
// than that. A point made without a second contact refuses one, as does an index beyond
// the points.
TEST(BuildPlateDeform, UpdateAfterAPointsSecondContactMoved) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, 100.0, 4, M_PI / 6);
  const QORMathPoint top = hole.neighbour->EvalPoint({0.0, 0.0});
  const QORMathPoint below = top - QORMathVector(0.0, 0.0, 2.0);
  auto fill = [&](Bench& b, const QORMathPoint& iSecond) {
    for (QORPCurve* side : hole.sides) b.AddSide(side, 0);
    QORPContactLocation* loc = CreatePContactLocation();
    const double xyz[3] = {top.GetX(), top.GetY(), top.GetZ()};
    loc->SetPoint(xyz);
    QORIPContact* contact = CreateContact(top, kTolG0);
    QORIPContact* second = CreateContact(iSecond, kTolG0);
    b.builder->AddPointConstraint(loc, contact, second);
    for (QORBaseUnknown* held : std::initializer_list<QORBaseUnknown*>{loc, contact, second})
      held->Release();
  };
  Bench updated(factory), fresh(factory);
  fill(updated, top);
  fill(fresh, below);
  ASSERT_EQ(updated.builder->Run(), 0);
  ASSERT_EQ(fresh.builder->Run(), 0);
  std::vector<QORMathPoint> samples;  // of the neighbour over the hole
  const auto grid = [](int i, int j) { return QORSurParam(-0.3 + 0.06 * i, -0.3 + 0.06 * j); };
  QORSurface* first = updated.builder->GetSurface();
  ASSERT_NE(first, nullptr);
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j) samples.push_back(hole.neighbour->EvalPoint(grid(i, j)));

  QORIPContact* moved = CreateContact(below, kTolG0);
  EXPECT_EQ(updated.builder->SetPointSecondContact(2, moved), 1);
  ASSERT_EQ(updated.builder->SetPointSecondContact(1, moved), 0);
  moved->Release();
  ASSERT_EQ(updated.builder->Update(), 0);
  QORSurface* again = updated.builder->GetSurface();
  QORSurface* reference = fresh.builder->GetSurface();
  ASSERT_TRUE(again && reference);
  double apart = 0.0, changed = 0.0;
  for (const QORMathPoint& p : samples) {
    const QORMathPoint a = again->EvalPoint(qorfill::Foot(*again, p));
    apart = std::max(apart, a.DistanceTo(reference->EvalPoint(qorfill::Foot(*reference, a))));
    changed = std::max(changed, a.DistanceTo(first->EvalPoint(qorfill::Foot(*first, a))));
  }
  EXPECT_LE(apart, 2.0 * kTolG0);
  EXPECT_GT(changed, 2.0 * kTolG0);

  Bench bare(factory);
  for (QORPCurve* side : hole.sides) bare.AddSide(side, 0);
  bare.AddPoint(top);
  QORIPContact* refused = CreateContact(below, kTolG0);
  EXPECT_EQ(bare.builder->SetPointSecondContact(1, refused), 1);
  refused->Release();
}

// The second contact of a point gives the initial values of the orders it loads: an order
// it does not have is not loaded. A tangent-plane point whose second contact has only a
// position is loaded as that position alone: the run meets, at dense samples, the run of
// the same point given as a position, and reports no failure on the trace.
TEST(BuildPlateDeform, APointLoadsOnlyTheOrdersItsSecondContactHas) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, 100.0, 4, M_PI / 6);
  const QORMathPoint top = hole.neighbour->EvalPoint({0.0, 0.0});
  const QORMathPoint lifted = top + QORMathVector(0.0, 0.0, 0.5);
  const QORMathVector tilted(0.3, 0.0, 1.0);  // not the normal of the cap
  auto fill = [&](Bench& b, QORIPContact* iContact) {
    for (QORPCurve* side : hole.sides) b.AddSide(side, 1);
    QORPContactLocation* loc = CreatePContactLocation();
    const double xyz[3] = {top.GetX(), top.GetY(), top.GetZ()};
    loc->SetPoint(xyz);
    QORIPContact* second = CreateContact(top, kTolG0);
    b.builder->AddPointConstraint(loc, iContact, second);
    for (QORBaseUnknown* held : std::initializer_list<QORBaseUnknown*>{loc, iContact, second})
      held->Release();
  };
  Bench tangent(factory), position(factory);
  fill(tangent, CreateContact(lifted, tilted, kTolG0, 1, kTolG1));
  fill(position, CreateContact(lifted, kTolG0));
  qortest::TraceCapture trace;
  ASSERT_EQ(tangent.builder->Run(), 0);
  ASSERT_EQ(position.builder->Run(), 0);
  EXPECT_EQ(trace.Text().find("memoire insuffisante"), std::string::npos) << trace.Text();
  QORSurface* a = tangent.builder->GetSurface();
  QORSurface* b = position.builder->GetSurface();
  ASSERT_TRUE(a && b);
  double apart = 0.0;
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j) {
      const QORMathPoint p = hole.neighbour->EvalPoint({-0.3 + 0.06 * i, -0.3 + 0.06 * j});
      const QORMathPoint q = a->EvalPoint(qorfill::Foot(*a, p));
      apart = std::max(apart, q.DistanceTo(b->EvalPoint(qorfill::Foot(*b, q))));
    }
  EXPECT_LE(apart, 1e-9);
}

// Points alone on the analytic plate: a first run on points that lie on the given plane
// ends without a solve, with those points loaded; after one point is lifted the next run
// loads afresh, so the result passes through the lifted point and the others.
TEST(BuildPlateDeform, PointsOnlyRunAfterAnEarlyEndLoadsAfresh) {
  QORGeoFactory factory;
  QORPlane* plane =
      factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-60, -60}, {60, 60}));
  Bench b(factory);
  b.builder->SetPlateMode(0);
  b.builder->SetInitialSurface(plane, 0);
  std::vector<QORMathPoint> points;
  points.reserve(9);
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      points.emplace_back(-40.0 + 40.0 * column, -40.0 + 40.0 * row, 0);
  for (const QORMathPoint& p : points) b.AddPoint(p);
  ASSERT_EQ(b.builder->Run(), 0);
  ASSERT_EQ(QORInitialSurfaceProbe::SurfInitIsResult(b.Imp()), 1);
  points[4] = QORMathPoint(0.0, 0.0, 5.0);
  QORIPContact* lifted = CreateContact(points[4], kTolG0);
  ASSERT_EQ(b.builder->SetPointContact(5, lifted), 0);
  lifted->Release();
  ASSERT_EQ(b.builder->Run(), 0);
  QORSurface* result = b.builder->GetSurface();
  ASSERT_NE(result, nullptr);
  for (const QORMathPoint& p : points)
    EXPECT_LE(result->EvalPoint(qorfill::Foot(*result, p)).DistanceTo(p), 2.0 * kTolG0)
        << p.GetX() << " " << p.GetY() << " " << p.GetZ();
}

// A new surface to deform after a run whose result was the surface itself is deformed
// in its turn: the next run does not hand it back unsolved.
TEST(BuildPlateDeform, NewSurfaceAfterAPlanarFillIsDeformed) {
  QORGeoFactory factory;
  const QORSurLimits limits({-100, -100}, {100, 100});
  QORPlane* plane = factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, limits);
  QORPlane* raised = factory.CreatePlane({0, 0, 3}, {1, 0, 0}, {0, 1, 0}, limits);
  Bench b(factory);
  const std::vector<QORPLine*> sides =
      qortest::MakePolygon(factory, plane, {{0, 0}, {40, 0}, {50, 30}, {10, 40}});
  for (QORPLine* side : sides) b.AddSide(side, 0);
  ASSERT_EQ(b.builder->Run(), 0);
  ASSERT_EQ(QORInitialSurfaceProbe::SurfInitIsResult(b.Imp()), 1);
  b.builder->SetInitialSurface(raised, 0);
  ASSERT_EQ(b.builder->Run(), 0);
  QORSurface* result = b.builder->GetSurface();
  ASSERT_NE(result, nullptr);
  for (QORPLine* side : sides)
    for (int k = 0; k <= 20; ++k) {
      const QORCrvLimits& range = side->GetLimits();
      const double t = range.GetLow().GetParam() + range.GetLength() * k / 20.0;
      const QORMathPoint p = side->EvalPoint(t);
      EXPECT_LE(result->EvalPoint(qorfill::Foot(*result, p)).DistanceTo(p), 2.0 * kTolG0)
          << p.GetX() << " " << p.GetY();
    }
}

// A planar polygon in a tilted plane: the initial plane is the result, without a solve.
TEST(BuildPlateDeform, PlanarHoleIsItsOwnPlane) {
  QORGeoFactory factory;
  const QORMathVector d1(1.0, 0.0, 1.0), d2(0.0, 1.0, 0.5);
  QORPlane* plane =
      factory.CreatePlane(QORMathPoint(10, 20, 30), d1, d2, QORSurLimits({-100, -100}, {100, 100}));
  Bench b(factory);
  for (QORPLine* side : qortest::MakePolygon(factory, plane, {{0, 0}, {40, 0}, {50, 30}, {10, 40}}))
    b.AddSide(side, 0);
  ASSERT_EQ(b.builder->Run(), 0);
  QORSurface* result = b.builder->GetSurface();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result, b.builder->GetInitialSurface());
  const QORMathVector n = d1.Cross(d2) * (1.0 / d1.Cross(d2).Norm());
  const QORUVBox& box = result->GetLimits().GetBox();
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j) {
      const QORMathPoint p =
          result->EvalPoint({box.uMin + box.Width() * i / 10, box.vMin + box.Height() * j / 10});
      EXPECT_NEAR((p - QORMathPoint(10, 20, 30)).Dot(n), 0.0, 1e-9);
    }
}

// The initial plane handed out is a bounded plane surface that holds the hole: every
// corner of a tilted polygon has its foot on it at distance 0. Before any plane was
// computed the call hands out a plane or nothing, and never throws.
TEST(BuildPlateDeform, InitialPlaneSpansTheHole) {
  QORGeoFactory factory;
  const QORMathVector d1(1.0, 0.0, 1.0), d2(0.0, 1.0, 0.5);
  const QORMathPoint origin(10, 20, 30);
  QORPlane* plane = factory.CreatePlane(origin, d1, d2, QORSurLimits({-100, -100}, {100, 100}));
  Bench b(factory);
  QORPlane* early = nullptr;
  double anglePoints = -1.0, angleNormals = -1.0;
  EXPECT_NO_THROW(b.builder->GetInitialPlane(early, anglePoints, angleNormals));
  const std::vector<QORSurParam> corners = {{0, 0}, {40, 0}, {50, 30}, {10, 40}};
  for (QORPLine* side : qortest::MakePolygon(factory, plane, corners)) b.AddSide(side, 0);
  EXPECT_NE(b.builder->IsInitialSurfacePlane(), 999);
  QORPlane* initial = nullptr;
  ASSERT_NO_THROW(b.builder->GetInitialPlane(initial, anglePoints, angleNormals));
  ASSERT_NE(initial, nullptr);
  EXPECT_NEAR(anglePoints, 0.0, 1e-6);
  for (const QORSurParam& c : corners) {
    const QORMathPoint p = plane->EvalPoint(c);
    const QORSurParam foot = qorfill::Foot(*initial, p);
    EXPECT_LT(initial->EvalPoint(foot).DistanceTo(p), 1e-6)
        << c.GetParamU() << ", " << c.GetParamV();
  }
}

// Degrees beyond what a NURBS can carry: the finite-element plate cannot be made, and the
// run answers 1 instead of throwing at the caller; the approximation of the analytic
// plate keeps to degrees it can carry. The builder stays usable.
TEST(BuildPlateDeform, DegreeOutOfRangeIsRefusedByTheRun) {
  struct Case {
    int mode, code;
  };
  for (const Case c : {Case{2, 1}, Case{1, 0}}) {
    QORGeoFactory factory;
    const qorfill::Hole hole = qorfill::SphereCap(factory, 100.0, 4, M_PI / 6);
    Bench b(factory);
    for (QORPCurve* side : hole.sides) b.AddSide(side, 1);
    b.builder->SetPlateMode(c.mode);
    b.builder->SetDegreesAndSpans(2, 2, 30, 30, 64);
    int code = -1;
    ASSERT_NO_THROW(code = b.builder->Run()) << c.mode;
    EXPECT_EQ(code, c.code) << c.mode;
    if (code == 0) {
      EXPECT_LE(qorfill::SampleBoundary(*b.builder->GetSurface(), hole, 20).distance, 2.0 * kTolG0);
    }
    b.builder->SetDegreesAndSpans(2, 2, 8, 8, 64);
    ASSERT_EQ(b.builder->Run(), 0) << c.mode;
    EXPECT_LE(qorfill::SampleBoundary(*b.builder->GetSurface(), hole, 20).distance, 2.0 * kTolG0);
  }
}

// A given surface whose first derivative in u vanishes at a corner of the hole: a tangency
// side loaded there takes the tangent plane of that surface as its initial derivatives, and
// says so on the trace, also when the builder is quiet.
TEST(BuildPlateDeform, TangencyAtASingularPointOfTheGivenSurfaceIsReported) {
  QORGeoFactory factory;
  QORPlane* plane =
      factory.CreatePlane(QORMathPoint(0, 0, 0), QORMathVector(1, 0, 0), QORMathVector(0, 1, 0),
                          QORSurLimits({-100, -100}, {100, 100}));
  // x = 40 u (1 - v), y = 40 v: the edge v = 1 collapses to the corner (0, 40).
  const QORKnotVector knots(2, 0, 1, 0.0, 1.0);
  QORMathGridOfPoints poles(3, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      poles.SetPoint(QORMathPoint(20.0 * i * (1.0 - 0.5 * j), 20.0 * j, 0.0), i, j);
  QORSurface* given =
      QORGeoFactoryProtected::GetFactoryProtectedInterface(&factory)->CreateNurbsSurface(
          knots, knots, 0, poles, nullptr);
  ASSERT_NE(given, nullptr);
  Bench b(factory);  // quiet
  b.builder->SetInitialSurface(given, 0);
  for (QORPLine* side : qortest::MakePolygon(factory, plane, {{0, 0}, {40, 0}, {0, 40}}))
    b.AddSide(side, 1);
  qortest::TraceCapture trace;
  b.builder->Run();
  EXPECT_NE(trace.Text().find(" Impact detection  des  singularites sur surfInit"),
            std::string::npos);
}

// A four-sided cap away from the sphere's seam, so that a support converted from the
// sphere keeps the sides whole.
qorfill::Hole CapAwayFromTheSeam(QORGeoFactory& ioFactory) {
  return qorfill::PolygonHole(ioFactory, new qortest::Sphere(100.0), 4, M_PI, 0.0, M_PI / 6,
                              M_PI / 4);
}

// A given surface that already is the neighbour satisfies every G2 side when the loader
// measures the curvatures across the boundary at the PCurves' points: the deformations are
// null and the surface is the result, at both settings of the curvature reference. The
// result check is off, so that the loader, not the checker, decides.
TEST(BuildPlateDeform, GivenNeighbourHoldsG2AcrossTheBoundary) {
  for (const unsigned char ownTolerance : {0, 1}) {
    QORGeoFactory factory;
    const qorfill::Hole hole = CapAwayFromTheSeam(factory);
    Bench b(factory);
    b.builder->SetLevel(4);
    b.builder->SetPlateDegree(4);
    b.builder->SetResultCheck(0);
    b.builder->SetInitialSurface(hole.neighbour.get(), 0);
    b.builder->SetIncompatibilityOptions(1, ownTolerance, 0.05);
    for (QORPCurve* side : hole.sides) b.AddSide(side, 2);
    ASSERT_EQ(b.builder->Run(), 0) << int(ownTolerance);
    EXPECT_EQ(QORInitialSurfaceProbe::SurfInitIsResult(b.Imp()), 1) << int(ownTolerance);
  }
}

// A given neighbour that already fits is the result at once, and the finite-element run
// drops the analytic solver; changing the surface afterwards clears the projections without
// it, and the next run again meets the sphere along the boundary.
TEST(BuildPlateDeform, SurfaceChangedAfterAFitAtOnce) {
  QORGeoFactory factory;
  const qorfill::Hole hole = CapAwayFromTheSeam(factory);
  Bench b(factory);
  b.builder->SetLevel(4);
  b.builder->SetPlateMode(2);
  b.builder->SetInitialSurface(hole.neighbour.get(), 0);
  for (QORPCurve* side : hole.sides) b.AddSide(side, 1);
  ASSERT_EQ(b.builder->Run(), 0);
  ASSERT_EQ(QORInitialSurfaceProbe::SurfInitIsResult(b.Imp()), 2);
  EXPECT_EQ(b.builder->ChangeInitialSurface(hole.neighbour.get(), 0), 0);
  ASSERT_EQ(b.builder->Run(), 0);
  QORSurface* result = b.builder->GetSurface();
  ASSERT_NE(result, nullptr);
  const qorfill::Gaps gaps = qorfill::SampleBoundary(*result, hole, 50);
  EXPECT_LE(gaps.distance, 2.0 * kTolG0);
  EXPECT_LE(gaps.angleDegrees, 2.0 * kTolG1);
}

// Points all at the distance d from a given surface: the result is the offset S + d N,
// and the given surface stays where it was.
TEST(BuildPlateDeform, PointsAtOneDistanceOffsetTheGivenSurface) {
  QORGeoFactory factory;
  auto saddle = QORHolder<qortest::Saddle>::Adopt(new qortest::Saddle(0.002, 50.0));
  QORSurface* converted = nullptr;
  ASSERT_EQ(QORGeoPlateUtilities::ConvertSupportToNurbs(5, 5, 16, saddle->GetLimits(), saddle.get(),
                                                        0, &factory, nullptr, converted),
            0);
  auto* given = dynamic_cast<QORNurbsSurface*>(converted);
  ASSERT_NE(given, nullptr);
  constexpr double d = 0.5;
  const QORMathPoint before = given->EvalPoint({10.0, -20.0});
  Bench b(factory);
  b.builder->SetInitialSurface(given, 0);
  for (int k = 0; k < 49; ++k) {
    const int row = k / 7;
    const double u = -45.0 + 15.0 * (k % 7), v = -45.0 + 15.0 * row;
    b.AddPoint(saddle->PointAtDistance(u, v, d));
  }
  ASSERT_EQ(b.builder->Run(), 0);
  QORSurface* result = b.builder->GetSurface();
  ASSERT_NE(result, nullptr);
  for (double u : {-37.5, -7.5, 22.5})
    for (double v : {-37.5, 7.5, 37.5}) {
      const QORMathPoint offset = saddle->PointAtDistance(u, v, d);
      EXPECT_LE(result->EvalPoint(qorfill::Foot(*result, offset)).DistanceTo(offset), 2.0 * kTolG0)
          << u << " " << v;
    }
  EXPECT_EQ(given->EvalPoint({10.0, -20.0}).DistanceTo(before), 0.0);
}

// Run, run again and destroy: a result the caller took survives the second run and the
// builder; the factory then holds only the inputs and what was handed out.
TEST(BuildPlateDeform, TakenResultsSurviveRunsAndTheBuilder) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, 100.0, 5, M_PI / 6);
  const int inputs = factory.GetNumberOfObjects();
  QORSurface* first = nullptr;
  QORSurface* second = nullptr;
  {
    Bench b(factory);
    for (QORPCurve* side : hole.sides) b.AddSide(side, 1);
    ASSERT_EQ(b.builder->Run(), 0);
    first = b.builder->GetSurface();
    ASSERT_EQ(b.builder->Run(), 0);
    second = b.builder->GetSurface();
    ASSERT_NE(first, second);
  }
  // Beyond the inputs: the two results, and the initial plane of each run, which the
  // checker's analyses take out with GetInitialSurface. No curve made by the builder stays.
  EXPECT_LE(qorfill::SampleBoundary(*first, hole, 20).distance, 2.0 * kTolG0);
  EXPECT_LE(qorfill::SampleBoundary(*second, hole, 20).distance, 2.0 * kTolG0);
  EXPECT_EQ(factory.GetNumberOfObjects(), inputs + 4);
}

// Moving every input rigidly moves the result with it.
TEST(BuildPlateDeform, RigidMotionMovesTheResult) {
  const QORMathPoint centre(30.0, -20.0, 15.0);
  QORGeoFactory factory;
  const qorfill::Hole here = qorfill::SphereCap(factory, 100.0, 4, M_PI / 6);
  const qorfill::Hole there = qorfill::PolygonHole(factory, new qortest::Sphere(100.0, centre), 4,
                                                   0.0, 0.0, M_PI / 6, M_PI / 4);
  Bench a(factory), b(factory);
  for (QORPCurve* side : here.sides) a.AddSide(side, 1);
  for (QORPCurve* side : there.sides) b.AddSide(side, 1);
  ASSERT_EQ(a.builder->Run(), 0);
  ASSERT_EQ(b.builder->Run(), 0);
  QORSurface* ra = a.builder->GetSurface();
  QORSurface* rb = b.builder->GetSurface();
  const QORMathVector move = centre - QORMathPoint();
  const QORUVBox& box = ra->GetLimits().GetBox();
  for (int i = 1; i < 4; ++i)
    for (int j = 1; j < 4; ++j) {
      const QORMathPoint p =
          ra->EvalPoint({box.uMin + box.Width() * i / 4, box.vMin + box.Height() * j / 4});
      const QORMathPoint q = p + move;
      EXPECT_LE(rb->EvalPoint(qorfill::Foot(*rb, q)).DistanceTo(q), 2.0 * kTolG0);
    }
}

}  // namespace

namespace {
// A cloud on the graph z = f(x, y), its points carrying (x, y) as their parameters;
// iOutliers of them (the last ones) lifted by iLift.
struct Cloud {
  QORPowerCldPolygon* polygon = nullptr;
  std::vector<QORMathPoint> points;
  ~Cloud() {
    if (polygon) polygon->Release();
  }
};

double Height(double x, double y) {
  return 0.002 * (x * x - 0.5 * y * y) + 0.05 * x;
}

void MakeCloud(Cloud& oCloud, int n, int iOutliers, double iLift) {
  std::vector<double> xyz;
  for (int k = 0; k < n; ++k) {
    const double x = 100.0 * std::fmod(0.5 + 0.7548776662466927 * k, 1.0) - 50.0;
    const double y = 100.0 * std::fmod(0.5 + 0.5698402909980532 * k, 1.0) - 50.0;
    const double z = Height(x, y) + (k >= n - iOutliers ? iLift : 0.0);
    oCloud.points.emplace_back(x, y, z);
    xyz.insert(xyz.end(), {x, y, z});
  }
  oCloud.polygon = CreatePowerCloudOfPoints(n, xyz.data(), kTolG0);
  for (int k = 0; k < n; ++k)
    oCloud.polygon->SetUV(k, oCloud.points[k].GetX(), oCloud.points[k].GetY());
}

int AddCloud(QORBuildPlateDeform& ioBuilder, Cloud& iCloud, double iRatio) {
  auto* polygon = static_cast<QORIPowerCldPolygon*>(iCloud.polygon);
  QORICldContact* contact = CreateContact(polygon, iRatio);
  QORICldLocation* location = CreateCldLocation(polygon, 0);
  const int index = ioBuilder.AddCldConstraint(location, contact, nullptr);
  contact->Release();
  location->Release();
  return index;
}

int PointsWithin(const QORSurface& iSurf, const std::vector<QORMathPoint>& iPoints, double iTol) {
  int count = 0;
  for (const QORMathPoint& p : iPoints)
    if (iSurf.EvalPoint(qorfill::Foot(iSurf, p)).DistanceTo(p) <= iTol) ++count;
  return count;
}

TEST(BuildPlateDeformCloud, TwoThousandPointsAlone) {
  QORGeoFactory factory;
  Cloud cloud;
  MakeCloud(cloud, 2000, 0, 0.0);
  Bench b(factory);
  ASSERT_EQ(AddCloud(*b.builder, cloud, 1.0), 1);
  ASSERT_EQ(b.builder->Run(), 0);
  QORSurface* result = b.builder->GetSurface();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(PointsWithin(*result, cloud.points, 2.0 * kTolG0), 2000);
}

// A cloud held for a percentage p: its last points, lifted 200 tolerances off the graph,
// are fewer than the share 1 - p that may be given up, so every other point is met; without
// outliers no fewer than p of the points are.
struct HeldCase {
  int outliers;
  double ratio;
};
class BuildPlateDeformPercent : public ::testing::TestWithParam<HeldCase> {};

TEST_P(BuildPlateDeformPercent, HoldsItsFraction) {
  constexpr int kPoints = 450;
  const HeldCase c = GetParam();
  QORGeoFactory factory;
  Cloud cloud;
  MakeCloud(cloud, kPoints, c.outliers, 200.0 * kTolG0);
  Bench b(factory);
  ASSERT_EQ(AddCloud(*b.builder, cloud, c.ratio), 1);
  ASSERT_EQ(b.builder->Run(), 0);
  QORSurface* result = b.builder->GetSurface();
  ASSERT_NE(result, nullptr);
  const std::vector<QORMathPoint> inliers(cloud.points.begin(), cloud.points.end() - c.outliers);
  EXPECT_GE(PointsWithin(*result, cloud.points, 2.0 * kTolG0), std::floor(c.ratio * kPoints));
  EXPECT_EQ(PointsWithin(*result, inliers, 2.0 * kTolG0), static_cast<int>(inliers.size()));
}

INSTANTIATE_TEST_SUITE_P(Fractions, BuildPlateDeformPercent,
                         ::testing::Values(HeldCase{0, 0.9}, HeldCase{40, 0.9},
                                           HeldCase{20, 0.95}));

}  // namespace

namespace {
// Space curves bound a hole (their supports unknown to the builder), with a point inside
// and an inner curve across: the fill meets them all, and on the projections the builder
// made, mapx there and back is the identity and PCurve(s) is the foot of curve(t).
class SpaceCurves : public ::testing::TestWithParam<int> {};

TEST_P(SpaceCurves, MetWithTheirProjections) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, 100.0, 4, M_PI / 6);
  Bench b(factory);
  b.builder->SetLevel(GetParam());
  auto addCurve = [&](QORCurve* iCurve, unsigned char iBound) {
    QORICContact* contact = CreateContact(iCurve, &iCurve->GetLimits(), kTolG0);
    QORCContactLocation* loc = CreateCContactLocation();
    loc->SetCurve(iCurve, &iCurve->GetLimits());
    loc->SetIsBound(&iBound);
    const int index = b.builder->AddCurveConstraint(loc, contact, nullptr);
    loc->Release();
    contact->Release();
    return index;
  };
  for (QORPCurve* side : hole.sides) ASSERT_GT(addCurve(side, 1), 0);
  QORPLine* inner = factory.CreatePLine(hole.neighbour.get(), {-0.2, -0.1}, {0.2, 0.1});
  ASSERT_EQ(addCurve(inner, 0), 5);
  const QORMathPoint top = hole.neighbour->EvalPoint({0.05, -0.12});
  ASSERT_EQ(b.AddPoint(top), 1);
  ASSERT_EQ(b.builder->Run(), 0);
  QORSurface* result = b.builder->GetSurface();
  ASSERT_NE(result, nullptr);
  EXPECT_LE(result->EvalPoint(qorfill::Foot(*result, top)).DistanceTo(top), 2.0 * kTolG0);
  for (QORCurve* curve : std::vector<QORCurve*>{hole.sides[0], hole.sides[2], inner}) {
    for (int k = 0; k <= 10; ++k) {
      const QORMathPoint p = curve->EvalPoint(curve->GetLimits().GetLow().GetParam() +
                                              curve->GetLimits().GetLength() * k / 10.0);
      EXPECT_LE(result->EvalPoint(qorfill::Foot(*result, p)).DistanceTo(p), 2.0 * kTolG0);
    }
  }
  QORSurface* plane = b.Imp().GetSurfInit();
  int mapped = 0;
  for (int i = 1; i <= 5; ++i) {
    const int position = b.Imp().PositionOfCurve(i);
    QORPCurve* pcurve = nullptr;
    QORCrvLimits pLimits;
    QORCurve* curve = nullptr;
    QORCrvLimits cLimits;
    b.builder->GetLocation(i)->GetPCurve(&pcurve, &pLimits);
    b.builder->GetLocation(i)->GetCurve(&curve, &cLimits);
    ASSERT_NE(pcurve, nullptr);
    if (pcurve->GetSupport() != plane) continue;  // lies on another surface
    for (int k = 1; k < 10; ++k) {
      const double t = cLimits.GetLow().GetParam() + cLimits.GetLength() * k / 10.0;
      const double s = b.Imp().mapx(1, position, t, 1, 0);
      EXPECT_NEAR(b.Imp().mapx(2, position, s, 1, 0), t, 1e-6);
      const QORMathPoint onCurve = curve->EvalPoint(t);
      const QORMathPoint foot = plane->EvalPoint(qorfill::Foot(*plane, onCurve));
      EXPECT_LE(pcurve->EvalPoint(s).DistanceTo(foot), 1e-3) << i << " " << t;
      ++mapped;
    }
  }
  EXPECT_EQ(mapped, 5 * 9);
}

INSTANTIATE_TEST_SUITE_P(Levels, SpaceCurves, ::testing::Values(0, 3, 4));
}  // namespace

namespace {
// A surface already removed from its factory is no surface to deform.
TEST(BuildPlateDeform, RemovedSurfaceIsNotTakenAsInitialSurface) {
  QORGeoFactory factory;
  QORPlane* plane =
      factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-10, -10}, {10, 10}));
  plane->AddRef();  // kept alive beyond its removal
  factory.Remove(plane);
  Bench b(factory);
  b.builder->SetInitialSurface(plane, 0);
  EXPECT_EQ(b.Imp().GetSurfInit(), nullptr);
  plane->Release();
}
}  // namespace

namespace {
// A result nobody took goes with the builder: the factory keeps the inputs and what was
// handed out.
TEST(BuildPlateDeform, UntakenResultGoesWithTheBuilder) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, 100.0, 4, M_PI / 6);
  const int inputs = factory.GetNumberOfObjects();
  {
    Bench b(factory);
    for (QORPCurve* side : hole.sides) b.AddSide(side, 1);
    ASSERT_EQ(b.builder->Run(), 0);
  }
  // The initial plane stays: the checker's analyses took it out (GetInitialSurface).
  EXPECT_EQ(factory.GetNumberOfObjects(), inputs + 1);
}
}  // namespace

namespace {
// A cap too steep for a plane: the surface to deform is recomputed through phases of its
// own, whose surfaces the checker also takes out. Once the builder goes, the factory holds
// the inputs, the result the caller took and the surface to deform of the last perform;
// the refused plane and the phase surfaces went with the recomputation.
class SteepCapSurfaces : public ::testing::TestWithParam<int> {};

TEST_P(SteepCapSurfaces, OnlyWhatWasHandedOutStays) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, 100.0, 4, 1.45);
  const int inputs = factory.GetNumberOfObjects();
  QORSurface* result = nullptr;
  {
    Bench b(factory);
    for (QORPCurve* side : hole.sides) b.AddSide(side, 1);
    b.builder->SetLevel(GetParam());
    const int code = b.builder->Run();
    const QORSurface* deformed = b.Imp().GetSurfInit();
    ASSERT_NE(deformed, nullptr);
    EXPECT_FALSE(deformed->IsAKindOf("QORPlane")) << code;  // the plane was refused
    result = b.builder->GetSurface();
    EXPECT_EQ(result != nullptr, code == 0) << code;
  }
  if (result) {
    EXPECT_TRUE(std::isfinite(qorfill::SampleBoundary(*result, hole, 20).distance));
  }
  EXPECT_EQ(factory.GetNumberOfObjects(), inputs + 1 + (result ? 1 : 0));
  EXPECT_EQ(factory.GetNumberOfLiveObjects(), factory.GetNumberOfObjects());
}

INSTANTIATE_TEST_SUITE_P(Levels, SteepCapSurfaces, ::testing::Values(0, 1, 3));
}  // namespace
namespace {
// A boundary of four segments whose last lies 0.5 above the plane of the others, so that
// two G0G0 incompatibilities of 0.51 stand at its ends, above the threshold of 0.1.
int FillFourSides(Bench& ioB, QORGeoFactory& ioFactory, bool iCrossing) {
  const QORSurLimits limits({-100, -100}, {100, 100});
  QORPlane* ground = ioFactory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, limits);
  QORPlane* raised = ioFactory.CreatePlane({0, 0, 0.5}, {1, 0, 0}, {0, 1, 0}, limits);
  // Crossing: A B C D with the diagonals A-B and C-D, a bow tie seen from above.
  const std::vector<QORSurParam> corners =
      iCrossing ? std::vector<QORSurParam>{{0, 0}, {20, 20}, {20, 0}, {0, 20}}
                : std::vector<QORSurParam>{{0, 0}, {20, 0}, {20, 20}, {0, 20}};
  for (int k = 0; k < 4; ++k)
    ioB.AddSide(ioFactory.CreatePLine(k == 3 ? raised : ground, corners[k], corners[(k + 1) % 4]),
                0);
  return ioB.builder->Run();
}

int LargeGaps(QORBuildPlateDeform& ioBuilder) {
  int n = 0, i1 = 0, i2 = 0;
  double p1 = 0, p2 = 0, value = 0;
  FillingIncompatibilityType type = G2G2;
  ioBuilder.BeginningIncompatibility();
  while (ioBuilder.GetNextIncompatibility(i1, i2, p1, p2, type, value))
    n += type == G0G0 && value > 0.1;
  return n;
}
}  // namespace

namespace {
// How a boundary is left between two runs: as it was, its raised side replaced by one on
// the ground (the gaps closed), or that side set inactive and active again.
enum class SideChange { kNone, kReplaced, kToggled };

void ChangeLastSide(Bench& ioB, QORGeoFactory& ioFactory, SideChange iChange, short iOrder) {
  if (iChange == SideChange::kToggled) {
    ioB.builder->SetCurveConstraintInactive(4, 1);
    ioB.builder->SetCurveConstraintInactive(4, 0);
  }
  if (iChange != SideChange::kReplaced) return;
  const QORSurLimits limits({-100, -100}, {100, 100});
  QORPlane* ground = ioFactory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, limits);
  QORPCurve* side = ioFactory.CreatePLine(ground, {0, 20}, {0, 0});
  QORICContact* contact =
      CreateContact(side, &side->GetLimits(), iOrder, 1, kTolG0, kTolG1, kTolG2);
  QORCContactLocation* loc = CreateCContactLocation();
  loc->SetCurve(side, &side->GetLimits());
  const unsigned char bound = 1;
  loc->SetIsBound(&bound);
  EXPECT_EQ(ioB.builder->SetLocation(4, loc), 0);
  EXPECT_EQ(ioB.builder->SetContact(4, contact), 0);
  loc->Release();
  contact->Release();
}
}  // namespace

// At level 10 a boundary that crosses itself in its plane and holds a large G0 gap stops
// the run with 1; the same gaps on a boundary that does not cross do not. The records held
// stop a later run made without the analysis while the boundary stands as it was; once a
// side is replaced or set inactive and active again they describe it no more.
TEST(BuildPlateDeform, ASelfCrossingBoundaryWithALargeGapStopsWhileItsRecordsHold) {
  QORGeoFactory factory;
  qortest::TraceCapture trace;
  Bench square(factory);
  square.builder->SetLevel(10);
  square.builder->SetIntersectionSearch(1);
  EXPECT_NE(FillFourSides(square, factory, false), 1);
  EXPECT_EQ(LargeGaps(*square.builder), 2);

  const struct {
    SideChange change;
    bool stops;
  } cases[] = {
      {SideChange::kNone, true}, {SideChange::kReplaced, false}, {SideChange::kToggled, false}};
  for (const auto& c : cases) {
    Bench bowTie(factory);
    bowTie.builder->SetLevel(10);
    bowTie.builder->SetIntersectionSearch(1);
    EXPECT_EQ(FillFourSides(bowTie, factory, true), 1);
    EXPECT_EQ(LargeGaps(*bowTie.builder), 2);
    bowTie.builder->SetIntersectionSearch(0);
    ChangeLastSide(bowTie, factory, c.change, 0);
    EXPECT_EQ(bowTie.builder->Run() == 1, c.stops) << static_cast<int>(c.change);
    EXPECT_EQ(LargeGaps(*bowTie.builder), 2);  // held: no analysis since
  }
}

// Above level 3 a G2 boundary holding gaps drops G2 when the incompatibility zones are
// asked. Records made while the zones were not asked serve a later run made without the
// analysis only while the boundary stands as it was.
TEST(BuildPlateDeform, HeldRecordsDropG2OnlyWhileTheBoundaryStands) {
  QORGeoFactory factory;
  qortest::TraceCapture trace;
  const struct {
    SideChange change;
    int g2Status;
  } cases[] = {{SideChange::kNone, 3}, {SideChange::kReplaced, 1}, {SideChange::kToggled, 1}};
  for (const auto& c : cases) {
    Bench b(factory);
    b.builder->SetLevel(4);
    ASSERT_EQ(b.builder->SetPlateDegree(4), 0);
    b.builder->SetIntersectionSearch(1);
    b.builder->SetIncompatibilityOptions(0, 0, 0.0);
    const QORSurLimits limits({-100, -100}, {100, 100});
    QORPlane* ground = factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, limits);
    QORPlane* raised = factory.CreatePlane({0, 0, 0.5}, {1, 0, 0}, {0, 1, 0}, limits);
    const std::vector<QORSurParam> corners{{0, 0}, {20, 0}, {20, 20}, {0, 20}};
    for (int k = 0; k < 4; ++k)
      ASSERT_EQ(
          b.AddSide(factory.CreatePLine(k == 3 ? raised : ground, corners[k], corners[(k + 1) % 4]),
                    2),
          k + 1);
    b.builder->Run();
    ASSERT_EQ(LargeGaps(*b.builder), 2);
    ASSERT_EQ(b.builder->G2ConstraintsLoaded(), 1);
    b.builder->SetIntersectionSearch(0);
    b.builder->SetIncompatibilityOptions(1, 0, 0.0);
    ChangeLastSide(b, factory, c.change, 2);
    b.builder->Run();
    EXPECT_EQ(b.builder->G2ConstraintsLoaded(), c.g2Status) << static_cast<int>(c.change);
  }
}
