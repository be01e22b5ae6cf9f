// A surface measured against curve constraints whose neighbours differ from it by a
// known height, angle or curvature; the ratio table and the refinement.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "GeoPlate/src/checker/QORPointDeviation.h"
#include "QORCheckerFixture.h"
#include "geometry/QORNurbsSurface.h"
#include "nurbs/QORKnotVector.h"
#include "support/QORTestShapes.h"

using qortest::Constraint;
using qortest::FakeBuilder;

namespace {

constexpr double kDeg = M_PI / 180.0;

// The surface under check is the plane x = 5, (u, v) = (z, y); each boundary runs along
// z at y = 0 over [0, 10], its contact on a neighbour: the plane raised by h, the plane
// turned about the boundary by a, or the cylinder of radius 5 about the z axis, which
// touches the plane along the boundary.
enum class Neighbour { kRaised, kTilted, kCylinder };

struct Check {
  QORGeoFactory f;
  QORPlane* plane =
      f.CreatePlane({5, 0, 0}, {0, 0, 1}, {0, 1, 0}, QORSurLimits({-50, -50}, {50, 50}));
  std::vector<std::unique_ptr<Constraint>> constraints;
  FakeBuilder builder;
  std::unique_ptr<QORBuildPlateDeformControl> checker;

  explicit Check(int iLevel = 1) {
    builder.surface = plane;
    builder.level = iLevel;
    builder.g0Bound = 0.01;
    checker = std::make_unique<QORBuildPlateDeformControl>(&f, nullptr, &builder, iLevel, 0);
  }
  QORCurveConstraint* Add(Neighbour iKind, double iAmount, short iOrder = 2, double iTolG0 = 0.01) {
    QORSurface* support = nullptr;
    QORSurParam a(0, 0), b(10, 0);
    switch (iKind) {
      case Neighbour::kRaised:
        support = f.CreatePlane({5 + iAmount, 0, 0}, {0, 0, 1}, {0, 1, 0},
                                QORSurLimits({-50, -50}, {50, 50}));
        break;
      case Neighbour::kTilted:
        support = f.CreatePlane({5, 0, 0}, {0, 0, 1},
                                {std::sin(iAmount * kDeg), std::cos(iAmount * kDeg), 0},
                                QORSurLimits({-50, -50}, {50, 50}));
        break;
      case Neighbour::kCylinder:
        support = f.Create<qortest::Cylinder>(5.0, 20.0);
        a = {0, 0}, b = {0, 10};  // the ruling u = 0
        break;
    }
    QORPLine* contact = f.CreatePLine(support, a, b);
    QORPLine* location = f.CreatePLine(plane, {0, 0}, {10, 0});
    constraints.push_back(
        std::make_unique<Constraint>(contact, location, iOrder, iTolG0, 0.5, 0.01));
    builder.list.Append(constraints.back()->get());
    builder.SizeTables(0.0, 0.0, 0.0);
    return constraints.back()->get();
  }
  struct Result {
    int code;
    double max[3];
    bool ok[4];
  };
  Result Run(double* ioRatios = nullptr, int iOrder = 2) {
    Result r{};
    r.code =
        checker->CheckCurveConstraints(builder.list, plane, iOrder, &r.max[0], &r.max[1], &r.max[2],
                                       &r.ok[0], &r.ok[1], &r.ok[2], &r.ok[3], ioRatios, nullptr);
    return r;
  }
  // Samples at n even parameters, all projected and imposed in every order asked.
  static void Sample(QORCurveConstraint* c, int n, bool iG1, bool iG2) {
    c->InitIsProjected(n);
    for (int k = 1; k <= n; ++k) {
      const double t = (k - 1.0) / (n - 1.0);
      c->AddPCurveParam(t);
      c->AddContactParam(t);
      c->AddG0Flag(1);
      c->AddG1Flag(iG1 ? 1 : 0);
      c->AddG2Flag(iG2 ? 1 : 0);
      c->SetIsProjected(k, 1);
    }
  }
};

TEST(CurveDeviations, PlaneAgainstARaisedATiltedAndACylindricalNeighbour) {
  struct Case {
    Neighbour kind;
    double amount;
    unsigned char acrossTheBoundary;
    int order;     // the deviation that the neighbour makes
    double value;  // its formula
  };
  const double R = 5.0;
  const Case cases[] = {
      {Neighbour::kRaised, 0.003, 0, 0, 0.003},
      {Neighbour::kTilted, 2.0, 0, 1, 2.0},
      {Neighbour::kTilted, 150.0, 0, 1, 30.0},  // normals fold to 90 degrees
      {Neighbour::kCylinder, 0.0, 0, 2, 1.0 / (2.0 * R)},
      {Neighbour::kCylinder, 0.0, 1, 2, 1.0 / R},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    Check check;
    check.checker->SetIncompatibilityOptions(c.acrossTheBoundary, 1, 0.05);
    QORCurveConstraint* constraint = check.Add(c.kind, c.amount);
    check.builder.SizeTables(0.01, 0.5, 0.05);
    const Check::Result r = check.Run();
    ASSERT_EQ(r.code, 0);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(r.max[k], k == c.order ? c.value : 0.0, 1e-9 * (1 + c.value)) << k;
    const double on[3] = {constraint->GetG0MaxDeviation(), constraint->GetG1MaxDeviation(),
                          constraint->GetG2MaxDeviation()};
    EXPECT_NEAR(on[c.order], c.value, 1e-9 * (1 + c.value));
    const double tolerance[3] = {0.01, 0.5, 0.05};
    EXPECT_EQ(r.ok[c.order], c.value <= tolerance[c.order]);

    // The same between the samples, one mid point per interval.
    Check::Sample(constraint, 11, true, true);
    double tol[3] = {0.0, 0.0, 0.05}, max[3] = {0.0, 0.0, 0.0};
    const unsigned char held = check.checker->EcartContraintesMil(
        constraint, 2, &tol[0], &tol[1], &tol[2], &max[0], &max[1], &max[2], check.plane, 1, 1);
    EXPECT_EQ(held, c.value <= tolerance[c.order] ? 1 : 0);
    const double mid[3] = {constraint->GetG0MidDeviation(), constraint->GetG1MidDeviation(),
                           constraint->GetG2MidDeviation()};
    EXPECT_NEAR(mid[c.order], c.value, 1e-9 * (1 + c.value));
    EXPECT_NEAR(max[c.order], c.value, 1e-9 * (1 + c.value));
    EXPECT_EQ(tol[0], 0.01);
    for (int i = 1; i <= 10; ++i) {
      unsigned char measured = 0;
      const QORSurParam* uv = constraint->GetMidPoint(i, measured);
      ASSERT_NE(uv, nullptr);
      EXPECT_EQ(measured, 1);
      EXPECT_NEAR(uv->GetParamU(), i - 0.5, 1e-12);
    }
  }
}

TEST(CurveDeviations, TheRatioTableGivesEachConstraintItsShareOfTheGap) {
  // Gaps of 0.3, 0.1 and 0 tolerances: shares 0.75, 0.25 and 0; three equal gaps give a
  // third each, to three decimals above level 9.
  struct Case {
    int level;
    double gaps[3];
    double shares[3];
  };
  for (Case c : {Case{10, {0.003, 0.001, 0.0}, {0.75, 0.25, 0.0}},
                 Case{10, {0.001, 0.001, 0.001}, {0.333, 0.333, 0.333}},
                 Case{5, {0.001, 0.001, 0.001}, {1.0 / 3, 1.0 / 3, 1.0 / 3}}}) {
    SCOPED_TRACE(c.level);
    Check check(c.level);
    check.checker->SetLevel(c.level);
    for (double gap : c.gaps) check.Add(Neighbour::kRaised, gap, 0);
    check.builder.SizeTables(0.01, 0.5, 0.05);
    double ratios[3] = {-1, -1, -1};
    ASSERT_EQ(check.Run(ratios).code, 0);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(ratios[k], c.shares[k], 1e-12) << k;
    EXPECT_EQ(check.builder.fitCheck, 1);
  }
  // No gap at all: no table.
  Check none;
  none.Add(Neighbour::kRaised, 0.0, 0);
  none.builder.SizeTables(0.01, 0.5, 0.05);
  double ratio = -1;
  ASSERT_EQ(none.Run(&ratio).code, 0);
  EXPECT_EQ(none.builder.fitCheck, 0);
}

TEST(CurveDeviations, AProceduralBoundaryIsMeasuredAsADisplacementOfTheSurfaceToDeform) {
  // The surface to deform is the plane x = 5; the target moves the boundary by 0.2 along
  // x, and so does the surface under check: no deviation, and the surface to deform was
  // not handed out. On a surface to deform that is not a plane the samples cannot be
  // placed: no order holds, but the other constraints are still measured.
  for (bool planar : {true, false}) {
    SCOPED_TRACE(planar);
    Check check;
    QORPlane* moved =
        check.f.CreatePlane({5.2, 0, 0}, {0, 0, 1}, {0, 1, 0}, QORSurLimits({-50, -50}, {50, 50}));
    if (!planar) check.builder.surface = check.f.Create<qortest::Cylinder>(5.0, 20.0);
    QORPLine* before = check.f.CreatePLine(check.plane, {0, 0}, {10, 0});
    QORPLine* after = check.f.CreatePLine(moved, {0, 0}, {10, 0});
    const QORCrvLimits lim(0.0, 1.0);
    auto initial =
        QORHolder<QORICContact>::Adopt(CreateContact(before, &lim, 0, 1, 0.01, 0.5, 0.01));
    auto target = QORHolder<QORICContact>::Adopt(CreateContact(after, &lim, 0, 1, 0.01, 0.5, 0.01));
    auto location = QORHolder<QORCContactLocation>::Adopt(CreateCContactLocation());
    const unsigned char yes = 1;
    location->SetIsProc(&yes);
    location->SetIsBound(&yes);
    QORCurveConstraint procedural(location.get(), target.get(), initial.get(), nullptr, nullptr);
    check.builder.list.Append(&procedural);
    QORCurveConstraint* raised = check.Add(Neighbour::kRaised, 0.203, 0);
    check.builder.SizeTables(0.01, 0.5, 0.05);
    check.checker->SetCheckOfSurfaceHandedOut(true);
    Check::Result r{};
    r.code = check.checker->CheckCurveConstraints(check.builder.list, moved, 0, &r.max[0],
                                                  &r.max[1], &r.max[2], &r.ok[0], &r.ok[1],
                                                  &r.ok[2], &r.ok[3], nullptr, nullptr);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(check.builder.handedOut, 0);
    EXPECT_EQ(r.ok[0], planar);
    EXPECT_EQ(r.ok[3], planar);
    if (planar) {
      EXPECT_NEAR(procedural.GetG0MaxDeviation(), 0.0, 1e-12);
    }
    // Against the moved plane the raised neighbour is 0.003 away.
    EXPECT_NEAR(raised->GetG0MaxDeviation(), 0.003, 1e-12);
    // No sample of the procedural boundary was placed: its distance was not measured, and
    // the largest distance is the one measured on the other.
    if (!planar) {
      EXPECT_EQ(procedural.GetG0MaxDeviation(), QORBuildPlateDeformServices::kNotMeasured);
    }
    EXPECT_NEAR(r.max[0], 0.003, 1e-12);
  }
}

// The plane x = 5 as (5, v³, u): along v = 0 its frame is degenerate (Sv vanishes, and
// Suv and Svv with it), so it has no normal there and no curvature can be read.
class SingularAlongV0 final : public QORSurface {
 public:
  SingularAlongV0() : QORSurface(QORSurLimits({-50.0, -1.0}, {50.0, 1.0})) {}
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override {
    f = QORSurfaceFrame();
    f.S = {5.0, v * v * v, u};
    if (order < 1) return;
    f.Su = {0.0, 0.0, 1.0}, f.Sv = {0.0, 3.0 * v * v, 0.0};
    if (order < 2) return;
    f.Svv = {0.0, 6.0 * v, 0.0};
  }
};

// In the check of the surface handed out, an order asked that no sample of a curve could
// read is not measured: the curve reads the not-measured value, never 0, and the order is not held;
// the overall maximum is the largest measured on the other curves, or not measured when there is
// none. Along a support without a normal at every sample neither the angle nor the curvature can be
// read; the distance still is (0). A curve whose every sample lies inside a relaxed G2
// zone is measured there: it reports the gap across, 1/R on the cylinder of radius 5, and
// its G2 holds, the zone relaxing it.
TEST(CurveDeviations, AnOrderNoSampleCouldReadIsNotMeasured) {
  constexpr double kNot = QORBuildPlateDeformServices::kNotMeasured;
  enum class Kind { kSingular, kSingularAndTilted, kInsideAZone };
  for (const Kind kind : {Kind::kSingular, Kind::kSingularAndTilted, Kind::kInsideAZone}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Check check;
    check.checker->SetIncompatibilityOptions(1, 1, 0.05);
    QORCurveConstraint* c = nullptr;
    if (kind == Kind::kInsideAZone) {
      c = check.Add(Neighbour::kCylinder, 0.0);
      ASSERT_EQ(check.checker->RelaxAroundPoint(c, 1, 1.0, 0.5, -1.0, -1.0, 1.0), 0);
    } else {
      auto* support = check.f.Create<SingularAlongV0>();
      check.constraints.push_back(std::make_unique<Constraint>(
          check.f.CreatePLine(support, {0, 0}, {10, 0}),
          check.f.CreatePLine(check.plane, {0, 0}, {10, 0}), 2, 0.01, 0.5, 0.05));
      c = check.constraints.back()->get();
      check.builder.list.Append(c);
      if (kind == Kind::kSingularAndTilted) check.Add(Neighbour::kTilted, 2.0);
    }
    check.builder.SizeTables(0.01, 0.5, 0.05);
    check.checker->SetCheckOfSurfaceHandedOut(true);
    const Check::Result r = check.Run();
    ASSERT_EQ(r.code, 0);
    EXPECT_NEAR(c->GetG0MaxDeviation(), 0.0, 1e-12);
    EXPECT_TRUE(r.ok[0]);
    if (kind == Kind::kInsideAZone) {
      EXPECT_NEAR(c->GetG2MaxDeviation(), 1.0 / 5.0, 1e-9);
      EXPECT_NEAR(r.max[2], 1.0 / 5.0, 1e-9);
      EXPECT_TRUE(r.ok[2]);
      continue;
    }
    EXPECT_EQ(c->GetG1MaxDeviation(), kNot);
    EXPECT_EQ(c->GetG2MaxDeviation(), kNot);
    EXPECT_FALSE(r.ok[1]);
    EXPECT_FALSE(r.ok[2]);
    if (kind == Kind::kSingular) {
      EXPECT_EQ(r.max[1], kNot);
      EXPECT_EQ(r.max[2], kNot);
    } else {
      EXPECT_NEAR(r.max[1], 2.0, 1e-9);  // the tilted neighbour's, its G2 0
      EXPECT_NEAR(r.max[2], 0.0, 1e-12);
    }
  }
}

TEST(CurveDeviations, RefinementRaisesTheSamplesOfTheConstraintsThatMiss) {
  struct Case {
    int level;
    double ratio;  // of the G0 gap to the tolerance
    bool g1;
    int constraints;
    int points;  // after, from 10
  };
  for (Case c : {Case{10, 1.5, true, 1, 19}, Case{5, 1.5, true, 1, 13}, Case{5, 2.0, false, 1, 30},
                 Case{5, 2.0, false, 21, 20}, Case{5, 1.0, false, 1, 10}}) {
    SCOPED_TRACE(c.level * 1000 + c.ratio * 10 + c.constraints);
    Check check(c.level);
    check.checker->SetLevel(c.level);
    const double tol = 0.25;
    for (int k = 0; k < c.constraints; ++k) {
      QORCurveConstraint* constraint =
          check.Add(Neighbour::kRaised, c.ratio * tol, c.g1 ? 1 : 0, tol);
      Check::Sample(constraint, 5, c.g1, false);
      constraint->SetNbPoints(10);
    }
    check.builder.SizeTables(tol, 0.5, 0.05);
    double max[3];
    const bool held = check.checker->RefineConstraints(check.builder.list, check.plane, 1, &max[0],
                                                       &max[1], &max[2], 1, 1, 1);
    EXPECT_EQ(held, c.ratio <= 1.0);
    EXPECT_NEAR(max[0], c.ratio * tol, 1e-12);
    for (int k = 1; k <= c.constraints; ++k)
      EXPECT_EQ(check.builder.list[k]->GetNbPoints(), c.points);
  }
}

TEST(CurveDeviations, MidPointsFollowTheMinimalStepFilterAndTheOrderAsked) {
  // Five samples, the third removed by the minimal-step filter: the two intervals that
  // touch it are measured only when the removed samples are asked for, the others only
  // when the kept ones are; iOrder 0 leaves the tilt unmeasured.
  struct Case {
    int filter;
    int order;
    unsigned char measured[4];
    double g1;
  };
  for (Case c : {Case{0, 1, {1, 0, 0, 1}, 2.0}, Case{2, 1, {0, 1, 1, 0}, 2.0},
                 Case{1, 1, {1, 1, 1, 1}, 2.0}, Case{1, 0, {1, 1, 1, 1}, 0.0}}) {
    SCOPED_TRACE(c.filter * 10 + c.order);
    Check check;
    QORCurveConstraint* constraint = check.Add(Neighbour::kTilted, 2.0, 1);
    Check::Sample(constraint, 5, true, false);
    constraint->InitIsPasMini(5);
    constraint->SetIsPasMini(3, 1);
    double max[3] = {0.0, 0.0, 0.0};
    const bool held = check.checker->RefineConstraints(check.builder.list, check.plane, c.order,
                                                       &max[0], &max[1], &max[2], 1, 1, c.filter);
    EXPECT_EQ(held, c.g1 < 0.5);
    EXPECT_NEAR(max[1], c.g1, 1e-9);
    for (int i = 1; i <= 4; ++i) {
      unsigned char measured = 9;
      const QORSurParam* uv = constraint->GetMidPoint(i, measured);
      EXPECT_EQ(measured, c.measured[i - 1]) << i;
      EXPECT_EQ(uv != nullptr, measured == 1) << i;
    }
  }
}

// A boundary that runs past the limits of the surface under check is measured on the
// surface within them: where the surface ends, the gap is to its nearest point (here its
// edge), not to the plane it would extend to.
TEST(CurveDeviations, ABoundaryPastTheLimitsIsMeasuredOnTheSurfaceWithinThem) {
  constexpr double kHeight = 0.003;  // of the neighbour above the surface under check
  struct Case {
    QORSurParam from, to;  // of the boundary, in the parameters of both planes
    double g0;             // the distance of its farthest point to the bounded plane
  };
  const Case cases[] = {
      {{0, 0}, {10, 0}, kHeight},                                        // within the limits
      {{0, 0}, {50, 0}, kHeight},                                        // up to them
      {{0, 0}, {100, 0}, std::hypot(kHeight, 50.0)},                     // past u = 50
      {{10, 0}, {10, -80}, std::hypot(kHeight, 30.0)},                   // past v = -50
      {{-80, -80}, {0, 0}, std::hypot(kHeight, 30.0 * std::sqrt(2.0))},  // past a corner
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    Check check;
    QORPlane* neighbour = check.f.CreatePlane({5 + kHeight, 0, 0}, {0, 0, 1}, {0, 1, 0},
                                              QORSurLimits({-500, -500}, {500, 500}));
    check.constraints.push_back(std::make_unique<Constraint>(
        check.f.CreatePLine(neighbour, c.from, c.to),
        check.f.CreatePLine(check.plane, c.from, c.to), 1, 0.01, 0.5, 0.01));
    check.builder.list.Append(check.constraints.back()->get());
    check.builder.SizeTables(0.01, 0.5, 0.05);
    const Check::Result r = check.Run(nullptr, 1);
    ASSERT_EQ(r.code, 0);
    EXPECT_NEAR(r.max[0], c.g0, 1e-9 * c.g0);
    EXPECT_NEAR(check.constraints.back()->get()->GetG0MaxDeviation(), c.g0, 1e-9 * c.g0);
    EXPECT_EQ(r.ok[0], c.g0 <= 0.01);
    EXPECT_NEAR(r.max[1], 0.0, 1e-9);  // the bounded plane is parallel to its neighbour
  }
}

// A tangency boundary from (5, 0, 0) to (5, 0, iLength) on the plane x = 5, its image the
// line v = 0 from u = 0 to iLength on the check's plane.
void AddBoundaryAlongThePlaneX5(Check& ioCheck, double iLength) {
  QORPlane* neighbour =
      ioCheck.f.CreatePlane({5, 0, 0}, {0, 0, 1}, {0, 1, 0}, QORSurLimits({-50, -50}, {50, 50}));
  ioCheck.constraints.push_back(std::make_unique<Constraint>(
      ioCheck.f.CreatePLine(neighbour, {0, 0}, {iLength, 0}),
      ioCheck.f.CreatePLine(ioCheck.plane, {0, 0}, {iLength, 0}), 1, 0.01, 0.5, 0.01));
  ioCheck.builder.list.Append(ioCheck.constraints.back()->get());
}

// The check of the curves of the list on iSurface, in tangency.
Check::Result CheckCurvesOn(Check& ioCheck, QORSurface* iSurface) {
  Check::Result r{};
  r.code = ioCheck.checker->CheckCurveConstraints(ioCheck.builder.list, iSurface, 1, &r.max[0],
                                                  &r.max[1], &r.max[2], &r.ok[0], &r.ok[1],
                                                  &r.ok[2], &r.ok[3], nullptr, nullptr);
  return r;
}

// A surface under check that agrees with the plane x = 5 at every sample of the check
// and leaves it between them: S(u, v) = (5 + c sin²(π u / Δ), v, u + b sin(π u / Δ)),
// Δ the samples' spacing in u. With b = 0 it only rises between the samples; with
// b > Δ / π it also turns over between them, its normal alternating from one sample to
// the next (the angle folded into [0, 90] reads 0 at both).
class RisesBetweenTheSamples final : public QORSurface {
 public:
  RisesBetweenTheSamples(double iSpacing, double iRise, double iOverturn, const QORSurLimits& iLim)
      : QORSurface(iLim), _W(M_PI / iSpacing), _C(iRise), _B(iOverturn) {}
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override {
    const double s = std::sin(_W * u), co = std::cos(_W * u);
    f = QORSurfaceFrame();
    f.S = {5.0 + _C * s * s, v, u + _B * s};
    if (order < 1) return;
    f.Su = {_C * _W * 2.0 * s * co, 0.0, 1.0 + _B * _W * co};
    f.Sv = {0.0, 1.0, 0.0};
    if (order < 2) return;
    f.Suu = {2.0 * _C * _W * _W * (co * co - s * s), 0.0, -_B * _W * _W * s};
  }
  // The nearest point of (5, 0, z) in the plane y = iV: a dense scan of u, then halving.
  double NearestU(double z, double iV) const {
    const QORUVBox& box = GetLimits().GetBox();
    const QORMathPoint p(5.0, 0.0, z);
    const auto d = [&](double u) { return EvalPoint({u, iV}).DistanceTo(p); };
    constexpr int kScan = 40000;
    double best = box.uMin, h = box.Width() / kScan;
    for (int i = 0; i <= kScan; ++i)
      if (d(box.uMin + h * i) < d(best)) best = box.uMin + h * i;
    for (; h > 1e-13; h *= 0.5)
      for (const double u : {std::max(best - h, box.uMin), std::min(best + h, box.uMax)})
        if (d(u) < d(best)) best = u;
    return best;
  }

 private:
  double _W, _C, _B;
};

// The fold's signs alone call for the reading at the nearest points: at every sample of
// the boundary the surface under check meets it with no gap and no angle, so neither
// tolerance is missed, and only the normal turning over between two samples, or the
// boundary's image lying off the limits (by a thousandth, v = 0 below vMin), shows that
// the surface may pass the boundary elsewhere. Between the samples it passes the boundary
// up to 0.035 away with its normal turned by 66 degrees (0.049 and 38 degrees where it
// only rises): without either sign the check reported no gap and no angle. A boundary
// that could not be projected, measured at its nearest points, is read the same way. The reading
// at 200 samples need not fall on a crest: a peak may read a little low.
TEST(CurveDeviations, TheSignsOfAFoldAloneCallTheNearestPointsToBeRead) {
  constexpr double kLength = 10.0, kSpacing = kLength / 49.0, kRise = 0.05;
  struct Case {
    double overturn;  // b
    double vMin;      // of the limits of the surface under check
    bool nearest;     // the boundary could not be projected: measured at its nearest points
  };
  const Case cases[] = {{0.1, -1.0, false}, {0.0, 0.001, false}, {0.1, -1.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    Check check;
    check.checker->SetCheckOfSurfaceHandedOut(true);
    AddBoundaryAlongThePlaneX5(check, kLength);
    if (c.nearest) {
      check.constraints.back()->get()->SetIgnored(1);
      check.checker->SetCurvesMeasuredByNearestPoint({1});
    }
    check.builder.SizeTables(0.01, 0.5, 0.05);
    auto* surface = check.f.Create<RisesBetweenTheSamples>(
        kSpacing, kRise, c.overturn, QORSurLimits({-0.5, c.vMin}, {kLength + 0.5, 1.0}));
    const Check::Result r = CheckCurvesOn(check, surface);
    ASSERT_EQ(r.code, 0);
    // The oracle: the nearest point of each of 200 points of the boundary, by a scan.
    double g0 = 0.0, g1 = 0.0;
    const double v = std::max(0.0, c.vMin);
    for (int k = 0; k < 200; ++k) {
      const double z = kLength * (k + 0.5) / 200.0;
      const double u = surface->NearestU(z, v);
      g0 = std::max(g0, surface->EvalPoint({u, v}).DistanceTo(QORMathPoint(5.0, 0.0, z)));
      QORMathVector n;
      ASSERT_TRUE(surface->EvalNormal({u, v}, n));
      const double a = std::acos(std::min(1.0, std::fabs(n.GetX()) / n.Norm())) * 180.0 / M_PI;
      g1 = std::max(g1, a);
    }
    EXPECT_GT(g0, 0.02);
    EXPECT_GT(g1, 20.0);
    const QORCurveConstraint* constraint = check.constraints.back()->get();
    EXPECT_GE(constraint->GetG0MaxDeviation(), 0.9 * g0);
    EXPECT_GE(constraint->GetG1MaxDeviation(), 0.9 * g1);
    EXPECT_FALSE(r.ok[1]);
  }
}

// A surface under check that agrees with the plane x = 5 except for a narrow wrinkle across
// the boundary: S(u, v) = (5 + c exp(-((u - u*) / w)²), v, u). From a point of the boundary
// a little way before or after the wrinkle, the wrinkle's far flank is another place where
// the surface passes it, steeper the farther the point is, up to where it falls out of the
// G0 tolerance.
class WrinkleAcrossTheBoundary final : public QORSurface {
 public:
  WrinkleAcrossTheBoundary(double iAt, double iHeight, double iWidth, const QORSurLimits& iLim)
      : QORSurface(iLim), _At(iAt), _C(iHeight), _W(iWidth) {}
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override {
    const double x = (u - _At) / _W, h = _C * std::exp(-x * x);
    f = QORSurfaceFrame();
    f.S = {5.0 + h, v, u};
    if (order < 1) return;
    f.Su = {-2.0 * x / _W * h, 0.0, 1.0};
    f.Sv = {0.0, 1.0, 0.0};
    if (order < 2) return;
    f.Suu = {(4.0 * x * x - 2.0) / (_W * _W) * h, 0.0, 0.0};
  }

 private:
  double _At, _C, _W;
};

// The wrinkle is centred on a sample of the reading at the nearest points and is narrower
// than its step, far from the check's own samples: at that sample the far flanks read 66
// degrees, while from points a little farther off the wrinkle they read up to 78. The
// reading follows the places where the surface passes the boundary between its samples
// (two flanks at the wrinkle's sample, one plane at the next) and reads the steepest; it
// read 66 before. The limits start a thousandth past the boundary's image, which calls
// the reading at the nearest points.
TEST(CurveDeviations, AWrinkleNarrowerThanTheStepOfTheNearestPointsIsReadAtItsSteepest) {
  constexpr double kLength = 10.0, kHeight = 0.009, kWidth = 0.001, kVMin = 0.001;
  const double at = kLength * 100.0 / 199.0;
  Check check;
  check.checker->SetCheckOfSurfaceHandedOut(true);
  AddBoundaryAlongThePlaneX5(check, kLength);
  check.builder.SizeTables(0.01, 0.5, 0.05);
  auto* surface = check.f.Create<WrinkleAcrossTheBoundary>(
      at, kHeight, kWidth, QORSurLimits({-0.5, kVMin}, {kLength + 0.5, 1.0}));
  const Check::Result r = CheckCurvesOn(check, surface);
  ASSERT_EQ(r.code, 0);
  // The oracle: around the wrinkle, densely, every local nearest point of the boundary's
  // point no farther than the nearest plus the G0 tolerance, by a scan of u.
  double g1 = 0.0;
  constexpr int kPoints = 400, kScan = 30000;
  constexpr double kAround = 0.02, kReach = 0.03;
  for (int k = 0; k <= kPoints; ++k) {
    const QORMathPoint p(5.0, 0.0, at - kAround + 2.0 * kAround * k / kPoints);
    const auto d = [&](int i) {
      return surface->EvalPoint({p.GetZ() - kReach + 2.0 * kReach * i / kScan, kVMin})
          .DistanceTo(p);
    };
    std::vector<double> dist(kScan + 1);
    for (int i = 0; i <= kScan; ++i) dist[static_cast<std::size_t>(i)] = d(i);
    const double nearest = *std::min_element(dist.begin(), dist.end());
    for (int i = 1; i < kScan; ++i) {
      const auto n = static_cast<std::size_t>(i);
      if (dist[n] > dist[n - 1] || dist[n] > dist[n + 1] || dist[n] > nearest + 0.01) continue;
      QORMathVector normal;
      ASSERT_TRUE(
          surface->EvalNormal({p.GetZ() - kReach + 2.0 * kReach * i / kScan, kVMin}, normal));
      g1 = std::max(g1, std::acos(std::min(1.0, std::fabs(normal.GetX()))) * 180.0 / M_PI);
    }
  }
  EXPECT_GT(g1, 75.0);
  const double reported = check.constraints.back()->get()->GetG1MaxDeviation();
  EXPECT_GE(reported, 0.97 * g1);
  EXPECT_LE(reported, g1 + 0.1);  // read where the surface passes the boundary
  EXPECT_FALSE(r.ok[1]);
}

// The plane x = 5, (u, v) = (z, y), that keeps the u of every point of the line v = 0
// where its normal is read (its derivatives evaluated).
class RecordingPlaneX5 final : public QORSurface {
 public:
  explicit RecordingPlaneX5(const QORSurLimits& iLim) : QORSurface(iLim) {}
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override {
    if (order >= 1 && v == 0.0) _Read.push_back(u);
    f = QORSurfaceFrame();
    f.S = {5.0, v, u};
    if (order >= 1) f.Su = {0.0, 0.0, 1.0}, f.Sv = {0.0, 1.0, 0.0};
  }
  // The distinct u read, in order.
  std::vector<double> Read() const {
    std::vector<double> u = _Read;
    std::sort(u.begin(), u.end());
    u.erase(std::unique(u.begin(), u.end()), u.end());
    return u;
  }
  void Forget() { _Read.clear(); }

 private:
  mutable std::vector<double> _Read;
};

// The plane x = 5 in polar parameters about the origin: (5, r sin θ, r cos θ). At r = 0
// its frame is degenerate, Sθ vanishing: a pole of its parameters.
class PolarPlaneX5 final : public QORSurface {
 public:
  PolarPlaneX5() : QORSurface(QORSurLimits({0.0, -M_PI}, {20.0, M_PI})) {}
  void EvalFrame(double r, double a, int order, QORSurfaceFrame& f) const override {
    const double s = std::sin(a), c = std::cos(a);
    f = QORSurfaceFrame();
    f.S = {5.0, r * s, r * c};
    if (order < 1) return;
    f.Su = {0.0, s, c}, f.Sv = {0.0, r * c, -r * s};
    if (order < 2) return;
    f.Suv = {0.0, c, -s}, f.Svv = {0.0, -r * s, -r * c};
  }
};

// Only the check of the surface handed out reads more than the 50 even samples of a
// curve; any other check, such as those the solve steers by, reads those alone. The
// boundary runs from the pole of its neighbour (the plane x = 5 in polar parameters) and
// holds a relaxed G2 zone over [0.45, 0.55] of its parameter: the check of the surface
// handed out also reads just outside the zone's ends and at 1, 2, 4, 8 and 16 thousandths
// of the boundary from the pole. The surface under check records where it is read.
TEST(CurveDeviations, OnlyTheCheckOfTheSurfaceHandedOutReadsBeyondTheEvenSamples) {
  constexpr double kLength = 10.0;
  Check check;
  check.checker->SetIncompatibilityOptions(1, 1, 0.05);
  auto* neighbour = check.f.Create<PolarPlaneX5>();
  check.constraints.push_back(std::make_unique<Constraint>(
      check.f.CreatePLine(neighbour, {0, 0}, {kLength, 0}),
      check.f.CreatePLine(check.plane, {0, 0}, {kLength, 0}), 2, 0.01, 0.5, 0.05));
  QORCurveConstraint* c = check.constraints.back()->get();
  check.builder.list.Append(c);
  check.builder.SizeTables(0.01, 0.5, 0.05);
  ASSERT_EQ(check.checker->RelaxAroundPoint(c, 1, 0.05, 0.5, -1.0, -1.0, 1.0), 0);
  auto* surface = check.f.Create<RecordingPlaneX5>(QORSurLimits({-1, -1}, {kLength + 1, 2}));
  std::vector<double> even;
  for (int k = 0; k < 50; ++k) even.push_back(kLength * k / 49.0);
  const auto near = [](const std::vector<double>& iRead, double iU) {
    return std::any_of(iRead.begin(), iRead.end(),
                       [&](double u) { return std::fabs(u - iU) <= 1e-9 * kLength; });
  };
  for (const bool handedOut : {false, true}) {
    SCOPED_TRACE(handedOut);
    check.checker->SetCheckOfSurfaceHandedOut(handedOut);
    surface->Forget();
    QORCldConstraintList clouds;
    double max[3];
    bool ok[4];
    ASSERT_EQ(check.checker->CheckResult(check.builder.list, clouds, surface, 2, &max[0], &max[1],
                                         &max[2], &ok[0], &ok[1], &ok[2], &ok[3], nullptr),
              0);
    const std::vector<double> read = surface->Read();
    for (const double u : even) EXPECT_TRUE(near(read, u)) << u;
    if (!handedOut) {
      EXPECT_EQ(read.size(), even.size());
      continue;
    }
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(near(read, kLength * std::ldexp(1e-3, k))) << k;
    EXPECT_TRUE(near(read, 0.45 * kLength));
    EXPECT_TRUE(near(read, 0.55 * kLength));
  }
}

// A result that lies far from its boundary and passes it elsewhere: the cylinder of radius
// R about the line x = 5, y = R + e, S(u, v) = (5 + R cos v, R + e + R sin v, u). The
// boundary's image v = 0 runs parallel to it, 1.41 R away, at no angle; the cylinder passes
// it e away at v = -π/2, at right angles to the boundary's plane. Tolerances so wide that
// neither is missed, and no fold along the boundary: the check read 0 degrees, the angle at
// the image alone. The oracle scans v for each of 200 points of the boundary.
class PassesTheBoundaryElsewhere final : public QORSurface {
 public:
  PassesTheBoundaryElsewhere(double iRadius, double iGap, const QORSurLimits& iLim)
      : QORSurface(iLim), _R(iRadius), _E(iGap) {}
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override {
    const double c = std::cos(v), s = std::sin(v);
    f = QORSurfaceFrame();
    f.S = {5.0 + _R * c, _R + _E + _R * s, u};
    if (order < 1) return;
    f.Su = {0.0, 0.0, 1.0};
    f.Sv = {-_R * s, _R * c, 0.0};
    if (order < 2) return;
    f.Svv = {-_R * c, -_R * s, 0.0};
  }

 private:
  double _R, _E;
};

TEST(CurveDeviations, AResultFarFromItsBoundaryIsReadWhereItPassesTheBoundary) {
  constexpr double kLength = 10.0, kRadius = 1.0, kGap = 0.02, kWide = 1e6;
  Check check;
  check.checker->SetCheckOfSurfaceHandedOut(true);
  QORPlane* neighbour =
      check.f.CreatePlane({5, 0, 0}, {0, 0, 1}, {0, 1, 0}, QORSurLimits({-50, -50}, {50, 50}));
  check.constraints.push_back(std::make_unique<Constraint>(
      check.f.CreatePLine(neighbour, {0, 0}, {kLength, 0}),
      check.f.CreatePLine(check.plane, {0, 0}, {kLength, 0}), 1, kWide, kWide, kWide));
  check.builder.list.Append(check.constraints.back()->get());
  const QORCurveConstraint* constraint = check.constraints.back()->get();
  check.builder.SizeTables(kWide, kWide, kWide);
  auto* surface = check.f.Create<PassesTheBoundaryElsewhere>(
      kRadius, kGap, QORSurLimits({-0.5, -2.5}, {kLength + 0.5, 0.5}));
  const Check::Result r = CheckCurvesOn(check, surface);
  ASSERT_EQ(r.code, 0);
  double g0 = 0.0, g1 = 0.0;
  for (int k = 0; k < 200; ++k) {
    const QORMathPoint p(5.0, 0.0, kLength * (k + 0.5) / 200.0);
    double best = 1e300, at = 0.0;
    for (int i = 0; i <= 30000; ++i) {
      const double v = -2.5 + 3.0 * i / 30000.0;
      const double d = surface->EvalPoint({p.GetZ(), v}).DistanceTo(p);
      if (d < best) best = d, at = v;
    }
    QORMathVector n;
    ASSERT_TRUE(surface->EvalNormal({p.GetZ(), at}, n));
    g0 = std::max(g0, best);
    g1 = std::max(g1, std::acos(std::min(1.0, std::fabs(n.GetX()) / n.Norm())) * 180.0 / M_PI);
  }
  EXPECT_NEAR(g0, kGap, 1e-6);
  EXPECT_GT(g1, 89.0);
  EXPECT_GE(constraint->GetG1MaxDeviation(), 0.99 * g1);
  EXPECT_GE(r.max[1], 0.99 * g1);
  // The distance at the image stays reported: the larger of the two.
  EXPECT_NEAR(constraint->GetG0MaxDeviation(), std::hypot(kRadius, kRadius + kGap), 1e-9);
}

// A result of many spans bends between two even samples of the check: the plane x = 5 as
// a cubic of 220 arcs in u along the boundary, one pole raised by 0.05 so that a bump four
// arcs wide stands between the 25th and 26th of the 50 even samples, each 0.002 outside
// it. The check of the surface handed out reads more samples in every span the boundary
// crosses, so it finds the bump; the check within the solve keeps its even samples.
TEST(CurveDeviations, TheCheckOfTheSurfaceHandedOutReadsEverySpanTheCurveCrosses) {
  constexpr double kLength = 10.0, kStart = -0.5, kSpan = 0.05, kRise = 0.05;
  constexpr int kArcs = 220;
  const QORKnotVector knotsU(3, 0, kArcs, kStart, kArcs * kSpan);
  const QORKnotVector knotsV(1, 0, 1, -1.0, 2.0);
  const int nu = kArcs + 3;
  std::vector<QORMathPoint> poles;
  for (int i = 0; i < nu; ++i) {
    // The Greville abscissa of the pole: the mean of its three inner knots.
    double xi = 0.0;
    for (int k = i + 1; k <= i + 3; ++k)
      xi += std::clamp(kStart + kSpan * (k - 3), kStart, kStart + kArcs * kSpan);
    xi /= 3.0;
    const double x = std::fabs(xi - 5.0) < 1e-9 ? 5.0 + kRise : 5.0;
    for (double v : {-1.0, 1.0}) poles.emplace_back(x, v, xi);
  }
  for (bool handedOut : {false, true}) {
    SCOPED_TRACE(handedOut);
    Check check;
    check.checker->SetCheckOfSurfaceHandedOut(handedOut);
    AddBoundaryAlongThePlaneX5(check, kLength);
    check.builder.SizeTables(0.01, 0.5, 0.05);
    auto* surface =
        check.f.Create<QORNurbsSurface>(QORDmxNurbsBipar(knotsU, knotsV, poles.data(), nullptr));
    const Check::Result r = CheckCurvesOn(check, surface);
    ASSERT_EQ(r.code, 0);
    // The oracle: the gap and the angle at the boundary's image, densely.
    double g0 = 0.0, g1 = 0.0;
    for (int k = 0; k <= 4000; ++k) {
      const double z = kLength * k / 4000.0;
      g0 = std::max(g0, surface->EvalPoint({z, 0.0}).DistanceTo(QORMathPoint(5.0, 0.0, z)));
      QORMathVector n;
      ASSERT_TRUE(surface->EvalNormal({z, 0.0}, n));
      g1 = std::max(g1, std::acos(std::min(1.0, std::fabs(n.GetX()) / n.Norm())) * 180.0 / M_PI);
    }
    EXPECT_NEAR(g0, 2.0 / 3.0 * kRise, 1e-9);  // the cubic basis peaks at 2/3
    EXPECT_GT(g1, 10.0);
    const QORCurveConstraint* constraint = check.constraints.back()->get();
    if (!handedOut) {
      EXPECT_LT(constraint->GetG0MaxDeviation(), 1e-9);  // every even sample misses the bump
      continue;
    }
    EXPECT_GE(constraint->GetG0MaxDeviation(), 0.99 * g0);
    EXPECT_GE(constraint->GetG1MaxDeviation(), 0.95 * g1);
    EXPECT_FALSE(r.ok[0]);
    EXPECT_FALSE(r.ok[1]);
  }
}

// A surface under check that leaves the plane x = 5 by one bump along the boundary, between
// the check's even samples: S(u, v) = (5 + c b(u), v, u), b(u) = exp(−(u − m)² / w²) with
// m halfway between two samples and w = √2 steps of the samples, so that the slope peaks
// halfway between two others. Its largest deviations from the plane: the height c at m,
// the angle atan(√2 c e^(−1/2) / w) at m ± w / √2, and the mean curvature c / w² at m (its
// Gaussian curvature is 0). Read at the samples alone, the distance shows 0.88 of its
// largest, the angle 0.80 and the mean curvature (the measure below level 4) 0.66.
class BumpBetweenTheSamples final : public QORSurface {
 public:
  BumpBetweenTheSamples(double iMiddle, double iWidth, double iHeight, const QORSurLimits& iLim)
      : QORSurface(iLim), _M(iMiddle), _W(iWidth), _C(iHeight) {}
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override {
    const double x = u - _M, w2 = _W * _W, b = _C * std::exp(-x * x / w2);
    f = QORSurfaceFrame();
    f.S = {5.0 + b, v, u};
    if (order < 1) return;
    f.Su = {-2.0 * x / w2 * b, 0.0, 1.0};
    f.Sv = {0.0, 1.0, 0.0};
    if (order < 2) return;
    f.Suu = {(4.0 * x * x / (w2 * w2) - 2.0 / w2) * b, 0.0, 0.0};
  }
  std::array<double, 3> Largest() const {
    return {_C, std::atan(std::sqrt(2.0) * _C * std::exp(-0.5) / _W) * 180.0 / M_PI,
            _C / (_W * _W)};
  }

 private:
  double _M, _W, _C;
};

// The check of the surface handed out finds each order's peak between its even samples:
// the distance, the angle and the curvature each read within a thousandth of their
// largest, never above it. The check within the solve keeps to its samples, and reads the
// distance at the two beside the bump.
TEST(CurveDeviations, TheCheckOfTheSurfaceHandedOutFindsEachOrdersPeakBetweenTheSamples) {
  constexpr double kLength = 10.0, kStep = kLength / 49.0, kHeight = 0.004;
  for (bool handedOut : {false, true}) {
    SCOPED_TRACE(handedOut);
    Check check;
    check.checker->SetCheckOfSurfaceHandedOut(handedOut);
    const QORCurveConstraint* constraint = check.Add(Neighbour::kRaised, 0.0, 2);
    check.builder.SizeTables(0.01, 0.5, 0.05);
    auto* surface = check.f.Create<BumpBetweenTheSamples>(
        24.5 * kStep, std::sqrt(2.0) * kStep, kHeight, QORSurLimits({-0.5, -1.0}, {10.5, 1.0}));
    Check::Result r{};
    r.code = check.checker->CheckCurveConstraints(check.builder.list, surface, 2, &r.max[0],
                                                  &r.max[1], &r.max[2], &r.ok[0], &r.ok[1],
                                                  &r.ok[2], &r.ok[3], nullptr, nullptr);
    ASSERT_EQ(r.code, 0);
    const double reported[3] = {constraint->GetG0MaxDeviation(), constraint->GetG1MaxDeviation(),
                                constraint->GetG2MaxDeviation()};
    if (!handedOut) {
      EXPECT_NEAR(reported[0], kHeight * std::exp(-0.125), 1e-12);
      continue;
    }
    const std::array<double, 3> largest = surface->Largest();
    for (int g = 0; g < 3; ++g) {
      EXPECT_GE(reported[g], 0.999 * largest[g]) << "G" << g;
      EXPECT_LE(reported[g], (1.0 + 1e-9) * largest[g]) << "G" << g;
      EXPECT_EQ(r.max[g], reported[g]) << "G" << g;
    }
  }
}

TEST(PointDeviation, TransverseCurvaturesBelowTheFloorCountAsFlat) {
  // The gap of two normal curvatures with the flat floor s = 0.1.
  struct Case {
    double target, surface, gap;
  };
  for (Case c : {Case{0.05, -0.05, 0.0}, Case{0.5, 0.05, 0.4}, Case{-0.05, -0.3, 0.2},
                 Case{0.5, 0.2, 0.3}}) {
    SCOPED_TRACE(c.target);
    EXPECT_NEAR(QORFlooredCurvatureGap(c.target, c.surface, 0.1), c.gap, 1e-15);
  }
  EXPECT_NEAR(QORFoldedAngleDegrees({1, 0, 0}, {std::cos(120 * kDeg), std::sin(120 * kDeg), 0}),
              60.0, 1e-12);
  // Mean curvatures of opposite signs are equal in size from level 1 on.
  EXPECT_EQ(QORMeanGaussianDeviation(0.1, 0.0, -0.1, 0.0, true), 0.0);
  EXPECT_NEAR(QORMeanGaussianDeviation(0.1, 0.0, -0.1, 0.0, false), 0.2, 1e-15);
}

}  // namespace
