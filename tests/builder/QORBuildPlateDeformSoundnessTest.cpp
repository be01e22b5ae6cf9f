// The builder where a careless reading would hand the caller a wrong or stale answer: the
// planar short cut with a NURBS result, points held in tangency and curvature by the
// analytic plate and judged each by its own tolerance, a run after the punctual surface
// went, changes after a planar fill, a plane of normals that cannot be made, and the
// reached flags of a quiet run. Each against geometry computed here, the factory's
// objects, or flags that the geometry decides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "QORContactCreators.h"
#include "QORFillingDebugOptions.h"
#include "QORICContact.h"
#include "QORIPContact.h"
#include "QORPContactLocation.h"
#include "builder/QORBuilderSides.h"
#include "filling/QORFillingHoles.h"
#include "geometry/QORPlane.h"
#include "initsurf/QORInitialSurfaceFixture.h"

namespace {

using Probe = QORInitialSurfaceProbe;
constexpr double kTolG0 = 0.01, kTolG1 = 0.5;

// The largest distance from a grid of the surface to the plane through iOrigin of unit
// normal iNormal.
double DistanceToPlane(const QORSurface& iSurf, const QORMathPoint& iOrigin,
                       const QORMathVector& iNormal) {
  const QORUVBox& box = iSurf.GetLimits().GetBox();
  double worst = 0.0;
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) {
      const QORMathPoint p =
          iSurf.EvalPoint({box.uMin + box.Width() * i / 8, box.vMin + box.Height() * j / 8});
      worst = std::max(worst, std::fabs((p - iOrigin).Dot(iNormal)));
    }
  return worst;
}

// The largest distance from samples of the sides to the surface.
double SidesGap(const QORSurface& iSurf, const std::vector<QORPLine*>& iSides) {
  double worst = 0.0;
  for (QORPLine* side : iSides)
    for (int k = 0; k <= 8; ++k) {
      const QORCrvLimits& range = side->GetLimits();
      const QORMathPoint p = side->EvalPoint(range.GetLow().GetParam() + range.GetLength() * k / 8);
      worst = std::max(worst, iSurf.EvalPoint(qorfill::Foot(iSurf, p)).DistanceTo(p));
    }
  return worst;
}

// A point to pass through at iPoint, with iContact (taken over).
// @return the builder's answer to the add.
int AddPoint(QORBuildPlateDeformImp& ioBuilder, const QORMathPoint& iPoint,
             QORIPContact* iContact) {
  QORPContactLocation* loc = CreatePContactLocation();
  const double xyz[3] = {iPoint.GetX(), iPoint.GetY(), iPoint.GetZ()};
  loc->SetPoint(xyz);
  const int index = ioBuilder.AddPointConstraint(loc, iContact, nullptr);
  loc->Release();
  iContact->Release();
  return index;
}

// A planar hole asked as NURBS: the plane is converted and the conversion is the result,
// but a plane the caller gave or took stays in the factory.
struct ShortCutCase {
  const char* name;
  bool given;      // the plane is the caller's surface to deform
  bool handedOut;  // the builder's own plane was handed out before the run
};

const QORMathPoint kOrigin(10, 20, 30);
const QORMathVector kD1(1.0, 0.0, 1.0), kD2(0.0, 1.0, 0.5);

TEST(BuildPlateDeformShortCut, NurbsResultOfAPlanarHoleSparesTheCallersPlanes) {
  const QORMathVector normal = kD1.Cross(kD2) * (1.0 / kD1.Cross(kD2).Norm());
  for (const ShortCutCase c :
       {ShortCutCase{"given plane", true, false}, ShortCutCase{"handed-out plane", false, true}}) {
    SCOPED_TRACE(c.name);
    qortest::BuilderFixture f;
    QORPlane* support =
        f.factory.CreatePlane(kOrigin, kD1, kD2, QORSurLimits({-100, -100}, {100, 100}));
    const std::vector<QORPLine*> sides =
        qortest::MakePolygon(f.factory, support, {{0, 0}, {40, 0}, {50, 30}, {10, 40}});
    for (QORPLine* side : sides) f.AddPCurve(side, 0);
    QORSurface* kept = support;
    if (c.given) f.builder.SetInitialSurface(support, 0);
    if (c.handedOut) {
      ASSERT_NE(f.builder.IsInitialSurfacePlane(), 999);
      kept = f.builder.GetInitialSurface();
      ASSERT_NE(kept, nullptr);
      ASSERT_NE(kept, support);
    }
    auto hold = QORHolder<QORSurface>::Share(kept);
    f.builder.SetNurbsResult();
    ASSERT_EQ(f.builder.Run(), 0);
    QORSurface* result = f.builder.GetSurface();
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->IsAKindOf("QORNurbsSurface"));
    EXPECT_LE(DistanceToPlane(*result, kOrigin, normal), 1e-6);
    EXPECT_LE(SidesGap(*result, sides), kTolG0);
    EXPECT_FALSE(kept->IsBeingRemoved());
  }
}

// A point constraint seen from outside: every call goes to the builder's own constraint,
// and each pinpoint array handed to it is counted by whether tolerances came with it.
class CountingPointConstraint final : public QORICldConstraint {
 public:
  CountingPointConstraint(QORList<QORICldConstraint*>& ioList, int iIndex)
      : _List(ioList), _Index(iIndex), _Inner(ioList[iIndex]) {
    _List[_Index] = this;
  }
  ~CountingPointConstraint() override { _List[_Index] = _Inner; }
  CountingPointConstraint(const CountingPointConstraint&) = delete;
  CountingPointConstraint& operator=(const CountingPointConstraint&) = delete;

  int withTolerances = 0, withoutTolerances = 0;

  short AddPPCArray(QORIMathPlatePPCArray* iArray, const double* iTolerances,
                    unsigned char iHard) override {
    ++(iTolerances ? withTolerances : withoutTolerances);
    return _Inner->AddPPCArray(iArray, iTolerances, iHard);
  }
  short SetLocation(QORICldLocation* iLoc) override { return _Inner->SetLocation(iLoc); }
  short SetContact(QORICldContact* iContact) override { return _Inner->SetContact(iContact); }
  short SetSecondContact(QORICldContact* iContact) override {
    return _Inner->SetSecondContact(iContact);
  }
  QORICldContact* GetContact() override { return _Inner->GetContact(); }
  QORICldContact* GetSecondContact() override { return _Inner->GetSecondContact(); }
  QORICldLocation* GetLocation() override { return _Inner->GetLocation(); }
  int GetNumberOfPoints() override { return _Inner->GetNumberOfPoints(); }
  void SetMode(short iMode) override { _Inner->SetMode(iMode); }
  short AddLSCArray(QORIMathPlateLScalarCArray* iArray, double iAngle) override {
    return _Inner->AddLSCArray(iArray, iAngle);
  }
  short GetSlideUV(int iPoint, double& oU, double& oV) override {
    return _Inner->GetSlideUV(iPoint, oU, oV);
  }
  short LoadInPlateFE(QORMathPlateFE* iPlateFE) override { return _Inner->LoadInPlateFE(iPlateFE); }
  short LoadInPlateSolver(QORMathPlateSolver* iSolver) override {
    return _Inner->LoadInPlateSolver(iSolver);
  }
  PPCList* GetPPCArrays() override { return _Inner->GetPPCArrays(); }
  short GetIsExcluded(int iPoint, unsigned char* oFlag) override {
    return _Inner->GetIsExcluded(iPoint, oFlag);
  }
  short SetIsExcluded(int iPoint, unsigned char iFlag) override {
    return _Inner->SetIsExcluded(iPoint, iFlag);
  }
  short GetUVToReset(int iPoint, unsigned char* oFlag) override {
    return _Inner->GetUVToReset(iPoint, oFlag);
  }
  short SetUVToReset(int iPoint, unsigned char iFlag) override {
    return _Inner->SetUVToReset(iPoint, iFlag);
  }
  short SetSlideUV(int iPoint, double iU, double iV) override {
    return _Inner->SetSlideUV(iPoint, iU, iV);
  }
  short SetSlideParameters(double iStep, int iIterations) override {
    return _Inner->SetSlideParameters(iStep, iIterations);
  }
  short Refresh() override { return _Inner->Refresh(); }
  short ResetLoadedArrays() override { return _Inner->ResetLoadedArrays(); }
  short ResetFilterTools() override { return _Inner->ResetFilterTools(); }
  short SetIsFiltered(int iPoint, const unsigned char& iFlag) override {
    return _Inner->SetIsFiltered(iPoint, iFlag);
  }
  short GetIsFiltered(int iPoint, unsigned char* oFlag) override {
    return _Inner->GetIsFiltered(iPoint, oFlag);
  }
  short GetIsFilterable(int iPoint, unsigned char* oFlag) override {
    return _Inner->GetIsFilterable(iPoint, oFlag);
  }

 private:
  QORList<QORICldConstraint*>& _List;
  int _Index;
  QORICldConstraint* _Inner;
};

// A point at height 3 over the middle of the square [-50, 50]^2 of the plane z = 0, held
// with a tangent plane leaning 4 degrees or with the curvature -1/200 of a cap, the
// square's sides G0: by the analytic plate (modes 0 and 1) the point's arrays carry no
// tolerances, which only the finite-element plate (mode 2) reads; in every mode the result
// meets the point in position and in the order asked.
struct PointOrderCase {
  int mode;
  short order;
};

TEST(BuildPlateDeformPointOrders, AnalyticPlateHoldsTangencyAndCurvatureWithoutTolerances) {
  constexpr double kHalf = 50.0, kCurvature = -1.0 / 200.0, kPointTolG2 = 2e-4;
  const QORMathPoint top(0.0, 0.0, 3.0);
  const double tilt = 4.0 * M_PI / 180.0;
  const QORMathVector leaning(std::sin(tilt), 0.0, std::cos(tilt)), up(0, 0, 1);
  for (const PointOrderCase c :
       {PointOrderCase{0, 1}, PointOrderCase{1, 1}, PointOrderCase{2, 1}, PointOrderCase{0, 2},
        PointOrderCase{1, 2}, PointOrderCase{2, 2}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", G" << c.order);
    qortest::BuilderFixture f;
    QORPlane* plane = f.factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                                            QORSurLimits({-100, -100}, {100, 100}));
    for (QORPLine* side :
         qortest::MakePolygon(f.factory, plane,
                              {{-kHalf, -kHalf}, {kHalf, -kHalf}, {kHalf, kHalf}, {-kHalf, kHalf}}))
      f.AddPCurve(side, 0);
    f.builder.SetPlateMode(c.mode);
    f.builder.SetPlateDegree(4);
    QORIPContact* contact =
        c.order == 1
            ? CreateContact(top, leaning, kTolG0, 1, kTolG1)
            : CreateContact(top, {1, 0, 0}, {0, 1, 0}, {0, 0, kCurvature}, {0, 0, kCurvature},
                            {0, 0, 0}, 0, kTolG0, 1, 1, kTolG1, kPointTolG2, 0);
    ASSERT_EQ(AddPoint(f.builder, top, contact), 1);
    CountingPointConstraint counted(Probe::Clouds(f.builder), 1);
    ASSERT_EQ(f.builder.Run(), 0);
    EXPECT_GT(counted.withTolerances + counted.withoutTolerances, 0);
    if (c.mode == 2)
      EXPECT_EQ(counted.withoutTolerances, 0);
    else
      EXPECT_EQ(counted.withTolerances, 0);
    QORSurface* result = f.builder.GetSurface();
    ASSERT_NE(result, nullptr);
    const QORSurParam foot = qorfill::Foot(*result, top);
    EXPECT_LE(result->EvalPoint(foot).DistanceTo(top), 2.0 * kTolG0);
    QORMathVector n;
    ASSERT_TRUE(result->EvalNormal(foot, n));
    if (c.order == 1) {
      const double angle =
          std::atan2(n.Cross(leaning).Norm(), std::fabs(n.Dot(leaning))) * 180.0 / M_PI;
      EXPECT_LE(angle, 2.0 * kTolG1);
    } else {
      EXPECT_NEAR(qorfill::NormalCurvature(*result, foot, {1, 0, 0}, up), kCurvature,
                  2.0 * kPointTolG2);
      EXPECT_NEAR(qorfill::NormalCurvature(*result, foot, {0, 1, 0}, up), kCurvature,
                  2.0 * kPointTolG2);
    }
  }
}

// A quiet run whose sides cannot be met (a G0 tolerance of 1e-7 with one span) fails
// inside the hole too: with the report judging G0 by the interior, the run does not say
// G0 reached. The gap, sampled against the sphere, is far above the tolerance.
TEST(BuildPlateDeformReport, QuietRunJudgedByItsInteriorIsNotReached) {
  constexpr double kTightG0 = 1e-7;
  struct InteriorSwitch {
    unsigned char saved = QORFillingDebugOptions::_WithInteriorTol;
    InteriorSwitch() { QORFillingDebugOptions::_WithInteriorTol = 1; }
    ~InteriorSwitch() { QORFillingDebugOptions::_WithInteriorTol = saved; }
  } interior;
  qortest::BuilderFixture f;
  const qorfill::Hole hole = qorfill::SphereCap(f.factory, 100.0, 4, M_PI / 6);
  for (QORPCurve* side : hole.sides)
    ASSERT_GT(qorbuild::AddBoundSide(*f.deform, side, 0, kTightG0, kTolG1, 0.05), 0);
  f.builder.SetPlateMode(2);
  f.builder.SetDegreesAndSpans(2, 2, 3, 3, 1);
  f.builder.Run();
  QORSurface* result = f.builder.GetSurface();
  ASSERT_NE(result, nullptr);
  EXPECT_GT(qorfill::SampleBoundary(*result, hole, 20).distance, 10.0 * kTightG0);
  EXPECT_FALSE(f.builder.IsG0Reached());
}

// A cap too steep for a plane: its surface to deform is recomputed, and the arrays of
// that run are expressed on a punctual copy, which goes with the run. A following run on
// a surface the caller gives loads on that surface itself, and meets the sphere.
TEST(BuildPlateDeformPunctual, RunAfterThePunctualSurfaceWentLoadsOnTheRealSurface) {
  qortest::BuilderFixture f;
  const qorfill::Hole hole = qorfill::SphereCap(f.factory, 100.0, 4, 1.45);
  for (QORPCurve* side : hole.sides) f.AddPCurve(side, 0);
  f.builder.SetLevel(3);
  f.builder.Run();
  ASSERT_FALSE(Probe::SurfInit(f.builder)->IsAKindOf("QORPlane"));  // recomputed
  auto* near = new qortest::Sphere(95.0);
  auto given = QORHolder<qortest::Sphere>::Adopt(near);
  f.builder.SetInitialSurface(near, 0);
  ASSERT_EQ(Probe::SurfInit(f.builder), near);
  ASSERT_EQ(f.builder.Run(), 0);
  QORSurface* result = f.builder.GetSurface();
  ASSERT_NE(result, nullptr);
  EXPECT_LE(qorfill::SampleBoundary(*result, hole, 20).distance, 2.0 * kTolG0);
}

// After a fill whose result was the plane itself, a curve added inside, 2 above the
// plane, asks a solve that meets it; a new initial contact on a side likewise makes the
// plane no longer taken for the result until a run has judged it again.
TEST(BuildPlateDeformAfterAPlanarFill, AddedCurveOrInitialContactAsksASolve) {
  for (const bool addCurve : {true, false}) {
    SCOPED_TRACE(addCurve ? "added curve" : "initial contact");
    qortest::BuilderFixture f;
    const QORSurLimits limits({-100, -100}, {100, 100});
    QORPlane* plane = f.factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, limits);
    const std::vector<QORPLine*> sides =
        qortest::MakePolygon(f.factory, plane, {{0, 0}, {40, 0}, {40, 40}, {0, 40}});
    for (QORPLine* side : sides) f.AddPCurve(side, 0);
    ASSERT_EQ(f.builder.Run(), 0);
    ASSERT_EQ(Probe::SurfInitIsResult(f.builder), 1);
    if (!addCurve) {
      const QORCrvLimits range = sides[0]->GetLimits();
      QORICContact* contact = CreateContact(sides[0], &range, 0, 1, kTolG0, kTolG1, 0.05);
      ASSERT_EQ(f.builder.SetInitialContact(1, contact), 0);
      contact->Release();
      EXPECT_EQ(Probe::SurfInitIsResult(f.builder), 0);
      continue;
    }
    QORPlane* raised = f.factory.CreatePlane({0, 0, 2}, {1, 0, 0}, {0, 1, 0}, limits);
    QORPLine* inner = f.factory.CreatePLine(raised, {10, 20}, {30, 20});
    ASSERT_EQ(f.AddPCurve(inner, 0, 0), 5);
    EXPECT_EQ(Probe::SurfInitIsResult(f.builder), 0);
    ASSERT_EQ(f.builder.Run(), 0);
    QORSurface* result = f.builder.GetSurface();
    ASSERT_NE(result, nullptr);
    EXPECT_LE(SidesGap(*result, {inner}), 2.0 * kTolG0);
    EXPECT_LE(SidesGap(*result, sides), 2.0 * kTolG0);
  }
}

// Two points on the plane z = 0 that ask a curvature of it, each judged by its own G2
// tolerance: the plane's second derivatives are zero, so the gaps are |k|, 0.03 within
// 0.05 and then 0.001 within 0.002 (the given plane already holds every constraint and is
// the result at once; judged by the largest gap the second point would not hold) or
// 0.003 beyond it (the plane is deformed).
TEST(BuildPlateDeformPointOrders, EachCurvatureIsJudgedByItsOwnTolerance) {
  struct CurvedPoint {
    QORMathPoint at;
    double curvature, tolerance;
  };
  for (const double second : {-0.001, -0.003}) {
    SCOPED_TRACE(second);
    const bool held = second == -0.001;
    qortest::BuilderFixture f;
    QORPlane* plane = f.factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                                            QORSurLimits({-100, -100}, {100, 100}));
    for (QORPLine* side :
         qortest::MakePolygon(f.factory, plane, {{0, 0}, {40, 0}, {40, 40}, {0, 40}}))
      f.AddPCurve(side, 0);
    f.builder.SetLevel(4);
    f.builder.SetPlateDegree(4);
    f.builder.SetInitialSurface(plane, 0);
    for (const CurvedPoint& p :
         {CurvedPoint{{10, 10, 0}, -0.03, 0.05}, CurvedPoint{{30, 30, 0}, second, 0.002}}) {
      QORIPContact* contact =
          CreateContact(p.at, {1, 0, 0}, {0, 1, 0}, {0, 0, p.curvature}, {0, 0, p.curvature},
                        {0, 0, 0}, 0, kTolG0, 1, 1, kTolG1, p.tolerance, 0);
      ASSERT_GT(AddPoint(f.builder, p.at, contact), 0);
    }
    f.builder.Run();
    EXPECT_EQ(Probe::SurfInitIsResult(f.builder), held ? 2 : 0);
    EXPECT_EQ(f.builder.GetSurface() == plane, held);
  }
}

// From level 2, a plane of the normals that cannot be made (a point of the hole is not
// finite, so neither is the plane's box) is the computation's answer, 999, and the run
// ends on it instead of verifying a plane that does not exist.
// A point contact that gives its point until it is broken, then a point that is not a
// number: a caller's object gone bad after the builder took it (the adder refuses one
// that is bad from the start).
class BreakingPointContact final : public QORIPContact {
 public:
  explicit BreakingPointContact(QORIPContact* iInner) : _inner(iInner) {}
  void Break() { _broken = true; }

  short IsOrderAvailable(short iOrder, unsigned char* oAvailable) override {
    return _inner->IsOrderAvailable(iOrder, oAvailable);
  }
  short GetOrderFlag(short iOrder, unsigned char* oFlag) override {
    return _inner->GetOrderFlag(iOrder, oFlag);
  }
  short GetMode() override { return _inner->GetMode(); }
  short D0(QORMathPoint& oPoint) override { return Spoiled(_inner->D0(oPoint), oPoint); }
  short D1(QORMathPoint& oPoint, QORMathVector& oV1, QORMathVector& oV2) override {
    return Spoiled(_inner->D1(oPoint, oV1, oV2), oPoint);
  }
  short D2(QORMathPoint& oPoint, QORMathVector& oV1, QORMathVector& oV2, QORMathVector& oV3,
           QORMathVector& oV4, QORMathVector& oV5) override {
    return Spoiled(_inner->D2(oPoint, oV1, oV2, oV3, oV4, oV5), oPoint);
  }
  short GetToleranceG0(double* oTol) override { return _inner->GetToleranceG0(oTol); }
  short GetToleranceG1(double* oTol) override { return _inner->GetToleranceG1(oTol); }
  short GetToleranceG2(double* oTol) override { return _inner->GetToleranceG2(oTol); }

 private:
  ~BreakingPointContact() override { _inner->Release(); }
  short Spoiled(short iCode, QORMathPoint& ioPoint) const {
    if (_broken) ioPoint.SetX(std::nan(""));
    return iCode;
  }
  QORIPContact* _inner;
  bool _broken = false;
};

TEST(BuildPlateDeformInitialSurface, PlaneOfNormalsThatCannotBeMadeAnswersItsCode) {
  qortest::BuilderFixture f;
  f.builder.SetLevel(2);
  QORPlane* support =
      f.factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-50, -50}, {50, 50}));
  for (QORPLine* side : qortest::MakePolygon(f.factory, support, {{0, 0}, {10, 0}, {0, 10}}))
    f.AddPCurve(side, 1);
  const QORMathPoint lost(1.0, 1.0, 0.0);
  auto* contact = new BreakingPointContact(CreateContact(lost, kTolG0));
  contact->AddRef();  // kept here past the add, which takes one reference over
  ASSERT_EQ(AddPoint(f.builder, lost, contact), 1);
  contact->Break();
  contact->Release();
  Probe::SetJoined(f.builder, 1);
  EXPECT_EQ(f.builder.ComputeSurfinit(), 999);
  EXPECT_EQ(f.builder.Run(), 1);  // no surface to deform
}

}  // namespace
