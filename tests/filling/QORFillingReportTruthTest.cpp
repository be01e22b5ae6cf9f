// The deviations a filling reports are measurements of the surface it hands out, whatever
// path the run took to it: a plane accepted by wide tolerances, a G2 that was asked and
// not loaded, a failed recomputation of the initial surface. Each is checked against
// dense sampling of the handed-out surface along every side, against the exact formula
// of that side's own neighbour: a support given at creation whose limits the hole runs
// past, at the seam of a periodic support or beyond the limits of a bounded one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/operators/QORGeoFillingImp.h"
#include "QORFillingHoles.h"
#include "QORGeoFilling.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"

namespace {

// The checker reads each side at 50 evenly spaced parameters, ends included; the oracle
// at 200 interior ones, from the nearest point of the fill. A fill pinned at its loaded
// samples deviates most between them, and the checker's samples can fall near the pins:
// such a peak is read up to a tenth low (some 5 % on the fills below).
constexpr double kSamplingSlack = 0.1;
// Where the sides lie on another surface than the support, the fill turns fastest within
// the first and last fiftieth of a side, next to the corners, between the checker's end
// samples and their neighbours 1/49 of the side away: there a peak is read up to 1.3 low.
constexpr double kCornerSlack = 1.0 - 1.0 / 1.3;

// A patch of a closed analytic body: the body's formulas over a box of its parameters,
// the way a model splits a body into faces.
template <class Body>
class Patch final : public qortest::AnalyticSurface {
 public:
  template <class... Args>
  Patch(QORSurParam iLow, QORSurParam iHigh, Args... iBodyArgs)
      : AnalyticSurface(QORSurLimits(iLow, iHigh)), _Body(iBodyArgs...) {}
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override {
    _Body.EvalFrame(u, v, order, f);
  }
  QORMathVector ExactNormal(double u, double v) const override { return _Body.ExactNormal(u, v); }
  double MeanCurvature(double u, double v) const override { return _Body.MeanCurvature(u, v); }
  double GaussianCurvature(double u, double v) const override {
    return _Body.GaussianCurvature(u, v);
  }
  std::optional<double> ExactDistance(const QORMathPoint& p) const override {
    return _Body.ExactDistance(p);
  }

 private:
  Body _Body;
};

// The plane a + u·along + v·up, along and up orthonormal.
class AnalyticPlane final : public qortest::AnalyticSurface {
 public:
  AnalyticPlane(const QORMathPoint& iOrigin, const QORMathVector& iAlong, const QORMathVector& iUp)
      : AnalyticSurface(QORSurLimits({-10.0, -10.0}, {100.0, 100.0})),
        _O(iOrigin),
        _U(iAlong),
        _V(iUp) {}
  void EvalFrame(double u, double v, int, QORSurfaceFrame& f) const override {
    f = QORSurfaceFrame();
    f.S = _O + u * _U + v * _V;
    f.Su = _U, f.Sv = _V;
  }
  QORMathVector ExactNormal(double, double) const override { return _U.Cross(_V); }
  double MeanCurvature(double, double) const override { return 0.0; }
  double GaussianCurvature(double, double) const override { return 0.0; }
  std::optional<double> ExactDistance(const QORMathPoint& p) const override {
    return std::fabs((p - _O).Dot(_U.Cross(_V)));
  }

 private:
  QORMathPoint _O;
  QORMathVector _U, _V;
};

// The sides of a hole, each a parameter line on its own neighbour.
struct PatchHole {
  std::vector<qorfill::Hole> sides;  // one side each
};

// An n-sided polygon around (u0, 0) of half-widths ru, rv in the parameters of a torus of
// radii 10 and 3, its first corner on v = 0; each side lies on the patch of the quadrant
// that holds it: two rows (v below and above 0) by two columns (u below and above u0).
PatchHole TorusQuadrantHole(QORGeoFactory& ioFactory, int n, double u0, double ru, double rv) {
  const double iHalfU = M_PI, iHalfV = M_PI;
  PatchHole hole;
  for (int k = 0; k < n; ++k) {
    const double a0 = 2.0 * M_PI * k / n, a1 = 2.0 * M_PI * (k + 1) / n, am = 0.5 * (a0 + a1);
    const bool up = std::sin(am) > 0.0, right = std::cos(am) > 0.0;
    const QORSurParam low(right ? u0 : u0 - iHalfU, up ? 0.0 : -iHalfV);
    const QORSurParam high(right ? u0 + iHalfU : u0, up ? iHalfV : 0.0);
    qorfill::Hole side;
    side.neighbour =
        QORHolder<qortest::AnalyticSurface>::Adopt(new Patch<qortest::Torus>(low, high, 10.0, 3.0));
    side.sides.push_back(ioFactory.CreatePLine(side.neighbour.get(),
                                               {u0 + ru * std::cos(a0), rv * std::sin(a0)},
                                               {u0 + ru * std::cos(a1), rv * std::sin(a1)}));
    hole.sides.push_back(std::move(side));
  }
  return hole;
}

// A square of side 60 in the plane z = 0 whose sides lie on planes tilted by 30 degrees,
// rising towards the inside: at each corner the two planes make a crease, so the corners
// are incompatible and the G2 loading is dropped.
PatchHole InclinedPlanesHole(QORGeoFactory& ioFactory) {
  PatchHole hole;
  for (const qorfill::InclinedSide& s : qorfill::InclinedSquare(30.0, M_PI / 6)) {
    qorfill::Hole side;
    side.neighbour =
        QORHolder<qortest::AnalyticSurface>::Adopt(new AnalyticPlane(s.origin, s.along, s.up));
    side.sides.push_back(ioFactory.CreatePLine(side.neighbour.get(), {0.0, 0.0}, {s.length, 0.0}));
    hole.sides.push_back(std::move(side));
  }
  return hole;
}

PatchHole OnOnePatch(const qorfill::Hole& iHole) {
  PatchHole hole;
  for (QORPCurve* side : iHole.sides) {
    qorfill::Hole one;
    one.neighbour = iHole.neighbour;
    one.sides.push_back(side);
    hole.sides.push_back(std::move(one));
  }
  return hole;
}

struct Tolerances {
  double g0 = 0.01, g1 = 0.5, g2 = 0.05;
};

struct Filled {
  std::unique_ptr<QORGeoFilling> fill;
  int code = -1;
  QORBuildPlateDeform* Builder() const {
    return static_cast<QORGeoFillingImp*>(fill.get())->GetBuilder();
  }
};

Filled Fill(QORGeoFactory& ioFactory, const PatchHole& iHole, short iOrder, int iLevel,
            const Tolerances& iTol, QORSurface* iSupport = nullptr) {
  Filled filled;
  filled.fill.reset(QORCreateGeoFilling(&ioFactory, iSupport));
  for (const qorfill::Hole& side : iHole.sides)
    EXPECT_GT(filled.fill->AddConstraint(side.sides[0], side.sides[0]->GetLimits(), iOrder, 1,
                                         iTol.g0, iTol.g1, iTol.g2),
              0);
  filled.fill->SetLevel(iLevel);
  filled.code = filled.fill->Run();
  return filled;
}

// Every reported deviation of an asked order, overall and for each side, is at least
// what sampling finds on the surface handed out, up to iSlack. With incompatible corners,
// the G2 left out of the relaxed zones is sampled over the middle half of each side: a
// zone reaches at most a quarter of a side from its corner.
void ExpectReportsAtLeastSampled(QORGeoFilling& iFill, const PatchHole& iHole, short iOrder,
                                 bool iRelaxedCorners = false, double iSlack = kSamplingSlack) {
  QORNurbsSurface* surface = iFill.GetSurface();
  ASSERT_NE(surface, nullptr);
  qorfill::Gaps all;
  for (int i = 1; i <= static_cast<int>(iHole.sides.size()); ++i) {
    qorfill::Gaps gaps = qorfill::SampleBoundary(*surface, iHole.sides[i - 1]);
    if (iRelaxedCorners)
      gaps.curvature =
          qorfill::SampleBoundary(*surface, iHole.sides[i - 1], 200, 0.25, 0.75).curvature;
    all.distance = std::max(all.distance, gaps.distance);
    all.angleDegrees = std::max(all.angleDegrees, gaps.angleDegrees);
    all.curvature = std::max(all.curvature, gaps.curvature);
    EXPECT_GE(iFill.GetG0MaxDeviation(i), (1.0 - iSlack) * gaps.distance) << "side " << i;
    if (iOrder >= 1) {
      EXPECT_GE(iFill.GetG1MaxDeviation(i), (1.0 - iSlack) * gaps.angleDegrees) << "side " << i;
    }
    if (iOrder >= 2) {
      EXPECT_GE(iFill.GetG2MaxDeviation(i), (1.0 - iSlack) * gaps.curvature) << "side " << i;
    }
  }
  EXPECT_GE(iFill.GetG0MaxDeviation(), (1.0 - iSlack) * all.distance);
  if (iOrder >= 1) {
    EXPECT_GE(iFill.GetG1MaxDeviation(), (1.0 - iSlack) * all.angleDegrees);
  }
  if (iOrder >= 2) {
    EXPECT_GE(iFill.GetG2MaxDeviation(), (1.0 - iSlack) * all.curvature);
  }
}

// ---- tolerances wide enough to accept the initial plane

struct WideCase {
  int level;
  double tolG0, tolG1;
};

void PrintTo(const WideCase& c, std::ostream* os) {
  *os << "level " << c.level << ", tolerances " << c.tolG0 << " and " << c.tolG1 << " degrees";
}

class WideTolerances : public ::testing::TestWithParam<WideCase> {};

// The five-sided hole of the guide: with every tolerance wide, the initial plane is the
// result and nothing is solved; the plane lies more than a unit from the sphere and
// meets it at some 28 degrees, and the report says so.
TEST_P(WideTolerances, ReportThePlaneHandedOut) {
  const WideCase c = GetParam();
  QORGeoFactory factory;
  const PatchHole hole = OnOnePatch(
      qorfill::PolygonHole(factory, new qortest::Sphere(50.0), 5, 0.0, 0.0, 0.5, M_PI / 5));
  const Filled filled = Fill(factory, hole, 1, c.level, {c.tolG0, c.tolG1, c.tolG0});
  ASSERT_EQ(filled.code, 0);
  ExpectReportsAtLeastSampled(*filled.fill, hole, 1);
  EXPECT_GT(filled.fill->GetG0MaxDeviation(), 0.1);
  EXPECT_GT(filled.fill->GetG1MaxDeviation(), 1.0);
  // The flags follow the measure.
  EXPECT_EQ(filled.Builder()->IsG0Reached() != 0, filled.fill->GetG0MaxDeviation() <= c.tolG0);
  EXPECT_EQ(filled.Builder()->IsG1Reached() != 0, filled.fill->GetG1MaxDeviation() <= c.tolG1);
}

INSTANTIATE_TEST_SUITE_P(Levels, WideTolerances,
                         ::testing::Values(WideCase{0, 1e6, 1e6}, WideCase{4, 1e6, 1e6},
                                           WideCase{0, 1e3, 1e3}, WideCase{4, 2.0, 30.0},
                                           WideCase{0, 1e6, 0.5}, WideCase{4, 1e6, 0.5}));

// ---- G2 asked on a steep initial surface, where it is not loaded

struct SteepCase {
  int shape;  // 0, 1: a hexagon and an octagon on a sphere; 2: an octagon on torus patches;
              // 3: a square on inclined planes
  int level;
  int loaded = 1;  // G2 dropped: 1 for a steep initial surface, 2 for an incompatibility
};

void PrintTo(const SteepCase& c, std::ostream* os) {
  static const char* const kNames[] = {"hexagon on a sphere", "octagon on a sphere",
                                       "octagon on torus patches", "square on inclined planes"};
  *os << kNames[c.shape] << ", level " << c.level;
}

PatchHole SteepHole(QORGeoFactory& ioFactory, int iShape) {
  if (iShape == 3) return InclinedPlanesHole(ioFactory);
  if (iShape < 2)
    return OnOnePatch(qorfill::PolygonHole(ioFactory, new qortest::Sphere(50.0), iShape ? 8 : 6,
                                           0.0, 0.0, 1.4, M_PI / (iShape ? 8 : 6)));
  return TorusQuadrantHole(ioFactory, 8, M_PI, 1.5, 1.5);
}

class SteepG2 : public ::testing::TestWithParam<SteepCase> {};

TEST_P(SteepG2, IsMeasuredOnEverySideThatAskedIt) {
  const SteepCase c = GetParam();
  QORGeoFactory factory;
  const PatchHole hole = SteepHole(factory, c.shape);
  const Filled filled = Fill(factory, hole, 2, c.level, {});
  ASSERT_EQ(filled.code, 0);
  ASSERT_EQ(filled.fill->G2ConstraintsLoaded(), c.loaded);
  ExpectReportsAtLeastSampled(*filled.fill, hole, 2, c.loaded == 2);
  for (int i = 1; i <= static_cast<int>(hole.sides.size()); ++i)
    EXPECT_GT(filled.fill->GetG2MaxDeviation(i), 0.0) << "side " << i;
  // On the torus the fill misses the neighbours' curvature across the sides by some 0.3,
  // six times the tolerance: G2 is not reached.
  if (c.shape == 2) {
    EXPECT_EQ(filled.Builder()->IsG2Reached(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SteepG2,
                         ::testing::Values(SteepCase{0, 4}, SteepCase{1, 5}, SteepCase{2, 4},
                                           SteepCase{2, 5}, SteepCase{3, 4, 2}));

// A run that drops G2 changes the builder's curvature options for the loading, not the
// sense in which G2 was asked: the builder run again on the same hole reports the gap
// across each side as the first run did, equal to sampling, and not the mean and Gaussian
// measure (some 10 % higher on this hole).
TEST(DroppedG2, ASecondRunOfTheBuilderMeasuresItInTheSenseAsked) {
  QORGeoFactory factory;
  const PatchHole hole = SteepHole(factory, 0);
  const Filled filled = Fill(factory, hole, 2, 4, {});
  ASSERT_EQ(filled.code, 0);
  ASSERT_EQ(filled.fill->G2ConstraintsLoaded(), 1);
  const int n = static_cast<int>(hole.sides.size());
  std::vector<double> first;
  for (int i = 1; i <= n; ++i) first.push_back(filled.fill->GetG2MaxDeviation(i));
  ASSERT_EQ(filled.Builder()->Run(), 0);
  ASSERT_EQ(filled.fill->G2ConstraintsLoaded(), 1);
  QORNurbsSurface* surface = filled.fill->GetSurface();
  ASSERT_NE(surface, nullptr);
  for (int i = 1; i <= n; ++i) {
    const qorfill::Gaps sampled = qorfill::SampleBoundary(*surface, hole.sides[i - 1]);
    ASSERT_GT(sampled.meanGaussian, 1.05 * sampled.curvature) << "side " << i;
    EXPECT_NEAR(filled.fill->GetG2MaxDeviation(i), first[i - 1], 1e-9 * first[i - 1])
        << "side " << i;
    EXPECT_NEAR(filled.fill->GetG2MaxDeviation(i), sampled.curvature, 0.02 * sampled.curvature)
        << "side " << i;
  }
}

// ---- a recomputation of the initial surface that fails

struct FailedCase {
  short order;
  int level;
  double halfWidthU = 1.5;  // in the torus's parameters; the wider hole leaves four sides
                            // that cannot be projected on the initial surface
  int code = 200;
  bool surface = true;  // a surface is handed out
};

void PrintTo(const FailedCase& c, std::ostream* os) {
  *os << "G" << c.order << ", level " << c.level << ", half-width " << c.halfWidthU;
}

class FailedRecomputation : public ::testing::TestWithParam<FailedCase> {};

// An octagon over the outer half of a torus split into patches, its sides on two rows of
// them: the initial surface cannot be made (200), and the surface still handed out, far
// from the neighbours, is the one the deviations describe.
TEST_P(FailedRecomputation, ReportsTheSurfaceHandedOut) {
  const FailedCase c = GetParam();
  QORGeoFactory factory;
  const PatchHole hole = TorusQuadrantHole(factory, 8, M_PI, c.halfWidthU, 2.6);
  const Filled filled = Fill(factory, hole, c.order, c.level, {});
  ASSERT_EQ(filled.code, c.code);
  if (!c.surface) {
    EXPECT_EQ(filled.fill->GetSurface(), nullptr);
    return;
  }
  ExpectReportsAtLeastSampled(*filled.fill, hole, c.order);
  EXPECT_GT(filled.fill->GetG0MaxDeviation(), 1.0);
  EXPECT_EQ(filled.Builder()->IsG0Reached(), 0);
  EXPECT_EQ(filled.Builder()->IsG1Reached(), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, FailedRecomputation,
                         ::testing::Values(FailedCase{1, 4}, FailedCase{2, 4}, FailedCase{1, 5},
                                           FailedCase{2, 5}, FailedCase{1, 4, 2.5},
                                           FailedCase{2, 5, 2.5}, FailedCase{1, 0, 2.5, 2, false},
                                           FailedCase{1, 2, 2.5, 1, false}));

// ---- the curves that could not be projected, run after run

// Four sides of the wider octagon cannot be projected on the initial surface: each run
// measures the sides it could not project, and a side the caller set inactive is not
// measured, whatever an earlier run found. The same inputs give the same report again.
TEST(UnprojectedSides, EachRunMeasuresItsOwn) {
  QORGeoFactory factory;
  const PatchHole hole = TorusQuadrantHole(factory, 8, M_PI, 2.5, 2.6);
  const Filled filled = Fill(factory, hole, 1, 4, {});
  ASSERT_EQ(filled.code, 200);
  const double first = filled.fill->GetG0MaxDeviation();
  filled.Builder()->SetCurveConstraintInactive(2, 1);
  ASSERT_EQ(filled.fill->Run(), 200);
  QORNurbsSurface* surface = filled.fill->GetSurface();
  ASSERT_NE(surface, nullptr);
  double largest = 0.0;
  for (int i = 1; i <= 8; ++i) {
    if (i == 2) continue;
    const double reported = filled.fill->GetG0MaxDeviation(i);
    largest = std::max(largest, reported);
    EXPECT_GE(reported, (1.0 - kSamplingSlack) *
                            qorfill::SampleBoundary(*surface, hole.sides[i - 1]).distance)
        << "side " << i;
  }
  EXPECT_DOUBLE_EQ(filled.fill->GetG0MaxDeviation(), largest);
  filled.Builder()->SetCurveConstraintInactive(2, 0);
  ASSERT_EQ(filled.fill->Run(), 200);
  EXPECT_DOUBLE_EQ(filled.fill->GetG0MaxDeviation(), first);
  ExpectReportsAtLeastSampled(*filled.fill, hole, 1);
}

// ---- the conversion of a result that is not NURBS

// The accepted plane is converted during Run to be measured: a conversion that no
// GetSurface took is removed at the next Run and with the filling; the one handed out is
// the caller's and stays.
TEST(ResultConversion, OnlyTheOneHandedOutOutlivesTheFilling) {
  const auto objectsLeft = [](bool iTake) {
    QORGeoFactory factory;
    const PatchHole hole = OnOnePatch(
        qorfill::PolygonHole(factory, new qortest::Sphere(50.0), 5, 0.0, 0.0, 0.5, M_PI / 5));
    Filled filled = Fill(factory, hole, 1, 0, {1e6, 1e6, 1e6});
    EXPECT_EQ(filled.code, 0);
    const int afterOneRun = factory.GetNumberOfObjects();
    EXPECT_EQ(filled.fill->Run(), 0);
    EXPECT_EQ(factory.GetNumberOfObjects(), afterOneRun);
    QORNurbsSurface* taken = iTake ? filled.fill->GetSurface() : nullptr;
    if (iTake) {
      EXPECT_NE(taken, nullptr);
    }
    filled.fill.reset();
    const int left = factory.GetNumberOfObjects();
    // What was handed out still answers.
    if (taken) {
      EXPECT_TRUE(std::isfinite(taken->EvalPoint({0.5, 0.5}).GetX()));
    }
    return left;
  };
  EXPECT_EQ(objectsLeft(true), objectsLeft(false) + 1);
}

// ---- a re-projection that fails in the other plate modes

struct ModeCase {
  int mode;  // 1: plate and approximation; 2: finite elements
  short order;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << "mode " << c.mode << ", G" << c.order;
}

class FailedReprojection : public ::testing::TestWithParam<ModeCase> {};

// The guide's five-sided hole with a sixth curve, set inactive, on the far side of the
// sphere: it cannot be projected on the fill (1), and the fill handed out is the one the
// report describes, not the initial plane.
TEST_P(FailedReprojection, ReportsTheFillHandedOut) {
  const ModeCase c = GetParam();
  QORGeoFactory factory;
  const qorfill::Hole onSphere =
      qorfill::PolygonHole(factory, new qortest::Sphere(50.0), 5, 0.0, 0.0, 0.5, M_PI / 5);
  const PatchHole hole = OnOnePatch(onSphere);
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  const Tolerances tol;
  for (const qorfill::Hole& side : hole.sides)
    fill->AddConstraint(side.sides[0], side.sides[0]->GetLimits(), c.order, 1, tol.g0, tol.g1,
                        tol.g2);
  QORPLine* far = factory.CreatePLine(onSphere.neighbour.get(), {M_PI, -0.2}, {M_PI, 0.2});
  fill->AddConstraint(far, far->GetLimits(), 0, 0, tol.g0, tol.g1, tol.g2);
  fill->SetLevel(4);
  QORBuildPlateDeform* builder = static_cast<QORGeoFillingImp*>(fill.get())->GetBuilder();
  builder->SetPlateMode(c.mode);
  builder->SetCurveConstraintInactive(6, 1);
  ASSERT_EQ(fill->Run(), 1);
  ExpectReportsAtLeastSampled(*fill, hole, c.order);
  // The fill meets the sphere closely; the initial plane lies more than a unit away.
  EXPECT_GT(fill->GetG0MaxDeviation(), 0.0);
  for (int i = 1; i <= 5; ++i) EXPECT_LT(fill->GetG0MaxDeviation(i), 0.1) << "side " << i;
}

INSTANTIATE_TEST_SUITE_P(Modes, FailedReprojection,
                         ::testing::Values(ModeCase{1, 1}, ModeCase{1, 2}, ModeCase{2, 1},
                                           ModeCase{2, 2}));

// ---- a support given at creation that the hole runs past

enum class Support { kSphere, kCylinder, kHalfSphere };

struct SupportCase {
  Support support;
  double u0;             // the hole's centre in u, on the seam of the periodic supports
  bool onPatch = false;  // the sides lie on a patch of the body across the seam, not on
                         // the support itself
  short order = 1;
};

void PrintTo(const SupportCase& c, std::ostream* os) {
  static const char* const kNames[] = {"sphere", "cylinder", "half sphere"};
  *os << kNames[static_cast<int>(c.support)] << ", hole at u = " << c.u0
      << (c.onPatch ? ", sides on a patch" : "") << ", G" << c.order;
}

class SupportPastItsLimits : public ::testing::TestWithParam<SupportCase> {};

// The support is the initial surface, and a hole across its seam already lies on it: the
// support is the result, handed out as a NURBS conversion. That conversion spans the
// whole hole, the support repeating past its limits there; a support that does not repeat
// (half a sphere, u in [0, pi]) gives a fill over what it covers only, and the report
// measures the surface so handed out, never its extension past the last span.
TEST_P(SupportPastItsLimits, ReportsTheSurfaceHandedOut) {
  const SupportCase c = GetParam();
  constexpr double kRadius = 50.0, kCylinderRadius = 20.0, kHeight = 40.0;
  QORGeoFactory factory;
  qortest::AnalyticSurface* body = nullptr;
  if (c.support == Support::kCylinder) {
    body = new qortest::Cylinder(kCylinderRadius, kHeight);
  } else if (c.support == Support::kSphere) {
    body = new qortest::Sphere(kRadius);
  } else {
    body = new Patch<qortest::Sphere>({0.0, -0.5 * M_PI}, {M_PI, 0.5 * M_PI}, kRadius);
  }
  const bool onSupport = !c.onPatch;
  // The hole takes over the creation's reference of the surface its sides lie on.
  const auto support = onSupport ? QORHolder<qortest::AnalyticSurface>::Share(body)
                                 : QORHolder<qortest::AnalyticSurface>::Adopt(body);
  const PatchHole hole =
      c.support == Support::kCylinder
          ? OnOnePatch(qorfill::PolygonHole(factory, body, 6, c.u0, 0.5 * kHeight, 0.4, M_PI / 6))
          : OnOnePatch(qorfill::PolygonHole(
                factory,
                onSupport ? body
                          : new Patch<qortest::Sphere>({c.u0 - M_PI, -0.5 * M_PI},
                                                       {c.u0 + M_PI, 0.5 * M_PI}, kRadius),
                5, c.u0, 0.0, 0.5, M_PI / 5));
  const Filled filled = Fill(factory, hole, c.order, 4, {}, support.get());
  ASSERT_EQ(filled.code, 0);
  ExpectReportsAtLeastSampled(*filled.fill, hole, c.order);
  if (c.support == Support::kHalfSphere) {
    // Half the hole lies beyond the support: some 7 from the surface handed out.
    EXPECT_GT(filled.fill->GetG0MaxDeviation(), 1.0);
    EXPECT_EQ(filled.Builder()->IsG0Reached(), 0);
    return;
  }
  // The conversion follows the support across the seam: the whole hole is filled.
  qorfill::Gaps all;
  for (const qorfill::Hole& side : hole.sides) {
    const qorfill::Gaps gaps = qorfill::SampleBoundary(*filled.fill->GetSurface(), side);
    all.distance = std::max(all.distance, gaps.distance);
    all.angleDegrees = std::max(all.angleDegrees, gaps.angleDegrees);
  }
  const Tolerances tol;
  EXPECT_LE(all.distance, tol.g0);
  if (c.order >= 1) {
    EXPECT_LE(all.angleDegrees, tol.g1);
  }
  EXPECT_EQ(filled.Builder()->IsG0Reached(), 1);
}

INSTANTIATE_TEST_SUITE_P(Seams, SupportPastItsLimits,
                         ::testing::Values(SupportCase{Support::kSphere, 0.0},
                                           SupportCase{Support::kSphere, 2.0 * M_PI},
                                           SupportCase{Support::kSphere, 0.0, true},
                                           SupportCase{Support::kSphere, 0.0, false, 0},
                                           SupportCase{Support::kCylinder, 0.0},
                                           SupportCase{Support::kCylinder, 2.0 * M_PI},
                                           SupportCase{Support::kHalfSphere, 0.0, false, 0},
                                           SupportCase{Support::kHalfSphere, 0.0, true, 0}));

// ---- a support given at creation, the sides on another surface

enum class Neighbour { kCylinder, kSphere };

struct OtherNeighbourCase {
  Neighbour neighbour;
  double radius;
  int level;
  short order;
};

void PrintTo(const OtherNeighbourCase& c, std::ostream* os) {
  *os << (c.neighbour == Neighbour::kCylinder ? "cylinder" : "sphere") << " of radius " << c.radius
      << ", level " << c.level << ", G" << c.order;
}

class SupportUnderOtherNeighbour : public ::testing::TestWithParam<OtherNeighbourCase> {};

// A sphere of radius 50 given at creation, the sides of a five-sided hole at u = pi on a
// cylinder or a sphere of another radius: the fill keeps the support's parameters, and the
// point of the fill nearest a side's point is not at that point's image on the support.
// The report is measured where the fill meets the side, as the sampling is.

TEST_P(SupportUnderOtherNeighbour, ReportsAtLeastTheSampledGap) {
  const OtherNeighbourCase c = GetParam();
  constexpr double kRadius = 50.0, kHalfAngle = 0.5;
  QORGeoFactory factory;
  const auto support = QORHolder<qortest::AnalyticSurface>::Adopt(new qortest::Sphere(kRadius));
  qorfill::Hole sides;
  std::vector<QORSurParam> corners;
  for (int k = 0; k < 5; ++k) {
    const double a = M_PI / 5 + 2.0 * M_PI * k / 5;
    corners.emplace_back(
        M_PI + kHalfAngle * std::cos(a),
        (c.neighbour == Neighbour::kCylinder ? c.radius : 1.0) * kHalfAngle * std::sin(a));
  }
  if (c.neighbour == Neighbour::kCylinder) {
    sides.neighbour = QORHolder<qortest::AnalyticSurface>::Adopt(new Patch<qortest::Cylinder>(
        {0.0, -c.radius}, {2.0 * M_PI, c.radius}, c.radius, 2.0 * c.radius));
  } else {
    sides.neighbour = QORHolder<qortest::AnalyticSurface>::Adopt(new qortest::Sphere(c.radius));
  }
  for (QORPLine* side : qortest::MakePolygon(factory, sides.neighbour.get(), corners))
    sides.sides.push_back(side);
  const PatchHole hole = OnOnePatch(sides);
  const Filled filled = Fill(factory, hole, c.order, c.level, {}, support.get());
  ASSERT_EQ(filled.code, 0);
  ExpectReportsAtLeastSampled(*filled.fill, hole, c.order, false, kCornerSlack);
}

INSTANTIATE_TEST_SUITE_P(Neighbours, SupportUnderOtherNeighbour,
                         ::testing::Values(OtherNeighbourCase{Neighbour::kCylinder, 50.0, 0, 1},
                                           OtherNeighbourCase{Neighbour::kCylinder, 50.0, 2, 1},
                                           OtherNeighbourCase{Neighbour::kCylinder, 50.0, 4, 1},
                                           OtherNeighbourCase{Neighbour::kCylinder, 50.0, 4, 2},
                                           OtherNeighbourCase{Neighbour::kCylinder, 50.0, 5, 2},
                                           OtherNeighbourCase{Neighbour::kSphere, 52.0, 4, 2},
                                           OtherNeighbourCase{Neighbour::kSphere, 52.0, 0, 1},
                                           OtherNeighbourCase{Neighbour::kSphere, 48.0, 4, 2},
                                           OtherNeighbourCase{Neighbour::kSphere, 55.0, 5, 2}));

// ---- holes on torus patches at level 2, tolerances of a unit

// The nearest point of iPoint on iSurf by brute force: the nearest node of a dense grid.
double GridDistance(const QORSurface& iSurf, const QORMathPoint& iPoint) {
  constexpr int kGrid = 200;
  const QORUVBox& box = iSurf.GetLimits().GetBox();
  double best = std::numeric_limits<double>::max();
  for (int i = 0; i <= kGrid; ++i)
    for (int j = 0; j <= kGrid; ++j)
      best = std::min(
          best,
          iSurf.EvalPoint({box.uMin + box.Width() * i / kGrid, box.vMin + box.Height() * j / kGrid})
              .DistanceTo(iPoint));
  return best;
}

struct TorusCase {
  int sides;
  double halfWidth;  // in both parameters of the torus
  short order;
};

void PrintTo(const TorusCase& c, std::ostream* os) {
  *os << c.sides << " sides, half-width " << c.halfWidth << ", G" << c.order;
}

class TorusAtLevel2 : public ::testing::TestWithParam<TorusCase> {};

// Fills far from their neighbours (a few units), whose distance to a side's point has
// several local minima over a fill much larger than the hole: the oracle's nearest point
// is checked against a dense grid before the report is checked against the oracle.
TEST_P(TorusAtLevel2, ReportsAtLeastTheSampledGap) {
  const TorusCase c = GetParam();
  QORGeoFactory factory;
  const PatchHole hole = TorusQuadrantHole(factory, c.sides, M_PI, c.halfWidth, c.halfWidth);
  const Filled filled = Fill(factory, hole, c.order, 2, {1.0, 1.0, 1.0});
  ASSERT_EQ(filled.code, 0);
  const QORSurface& surface = *filled.fill->GetSurface();
  // No node of a dense grid is nearer than the foot the oracle finds.
  for (const qorfill::Hole& side : hole.sides) {
    const QORCrvLimits& lim = side.sides[0]->GetLimits();
    for (int k = 0; k < 4; ++k) {
      const QORMathPoint p = side.neighbour->EvalPoint(side.sides[0]->GetSurParam(
          QORCrvParam(lim.GetLow().GetParam() + lim.GetLength() * (k + 0.5) / 4)));
      const double oracle = surface.EvalPoint(qorfill::Foot(surface, p)).DistanceTo(p);
      EXPECT_LE(oracle, GridDistance(surface, p) + 1e-9);
    }
  }
  ExpectReportsAtLeastSampled(*filled.fill, hole, c.order);
}

INSTANTIATE_TEST_SUITE_P(Holes, TorusAtLevel2,
                         ::testing::Values(TorusCase{8, 1.5, 1}, TorusCase{8, 2.5, 0},
                                           TorusCase{5, 2.5, 0}, TorusCase{6, 2.5, 0}));

// ---- a fill that folds near its sides

struct FoldCase {
  double halfWidthU, halfWidthV;  // in the torus's parameters
  short order;
  int level = 3;
  double folded = 80.0;  // the least angle sampled where the fill folds (degrees)
  // On the sides that keep their own G0 tolerance (no G0 incompatibility relaxes it) no
  // other sheet of the fill passes the side within that tolerance (a search from the
  // valleys of an 80 x 80 grid, seeded along the side both ways, finds none): there the
  // report is the angle at the nearest point, not more.
  bool nearestOnly = false;
};

void PrintTo(const FoldCase& c, std::ostream* os) {
  *os << "half-widths " << c.halfWidthU << " and " << c.halfWidthV << ", G" << c.order << ", level "
      << c.level;
}

class FoldedFill : public ::testing::TestWithParam<FoldCase> {};

// An octagon over the outer half of a torus split into patches: the fill answers 0 yet
// folds or crumples near some sides, where it passes the side with its normal turned by
// up to a right angle. The angle is reported where the fill passes each side, not only at
// the side's own (u, v) on it (some 16 degrees there on the first case), and so is the
// curvature. On the wider holes the fill ends on its limits next to a side, and its
// nearest point there is on the limits: some 49 degrees were reported against 59 sampled
// on the third case, 0.93 against 2.1 of the curvature measure on the fourth, 43 degrees
// against 52 on the last. On the last the fill pinches near some sides (Su and Sv nearly
// parallel, or Su nearly null), where a descent that stalled was taken for a nearest
// point: 89 degrees were reported there against 58 at the nearest point.
TEST_P(FoldedFill, ReportsTheAngleWhereItFolds) {
  const FoldCase c = GetParam();
  QORGeoFactory factory;
  const PatchHole hole = TorusQuadrantHole(factory, 8, M_PI, c.halfWidthU, c.halfWidthV);
  const Filled filled = Fill(factory, hole, c.order, c.level, {});
  ASSERT_EQ(filled.code, 0);
  QORNurbsSurface* surface = filled.fill->GetSurface();
  ASSERT_NE(surface, nullptr);
  EXPECT_FALSE(qorfill::KeepsItsSide(*surface));
  double sampled = 0.0;
  for (int i = 1; i <= static_cast<int>(hole.sides.size()); ++i) {
    const qorfill::Gaps gaps = qorfill::SampleBoundary(*surface, hole.sides[i - 1]);
    sampled = std::max(sampled, gaps.angleDegrees);
    EXPECT_GE(filled.fill->GetG0MaxDeviation(i), (1.0 - kSamplingSlack) * gaps.distance)
        << "side " << i;
    EXPECT_GE(filled.fill->GetG1MaxDeviation(i), (1.0 - kSamplingSlack) * gaps.angleDegrees)
        << "side " << i;
    // Up to level 3 the curvature is measured by the mean and Gaussian curvatures.
    if (c.order >= 2) {
      EXPECT_GE(filled.fill->GetG2MaxDeviation(i),
                (1.0 - kSamplingSlack) * (c.level <= 3 ? gaps.meanGaussian : gaps.curvature))
          << "side " << i;
    }
  }
  EXPECT_GT(sampled, c.folded);
  EXPECT_GE(filled.fill->GetG1MaxDeviation(), (1.0 - kSamplingSlack) * sampled);
  EXPECT_EQ(filled.Builder()->IsG1Reached(), 0);
  if (!c.nearestOnly) return;
  std::vector<bool> relaxed(hole.sides.size() + 1, false);
  filled.fill->BeginningIncompatibility();
  int i1 = 0, i2 = 0;
  double p1 = 0.0, p2 = 0.0, value = 0.0;
  FillingIncompatibilityType type = G0G0;
  while (filled.fill->GetNextIncompatibility(i1, i2, p1, p2, type, value))
    if (type == G0G0)
      relaxed[static_cast<std::size_t>(i1)] = relaxed[static_cast<std::size_t>(i2)] = true;
  int held = 0;
  for (int i = 1; i <= static_cast<int>(hole.sides.size()); ++i) {
    if (relaxed[static_cast<std::size_t>(i)]) continue;
    ++held;
    const qorfill::Gaps gaps = qorfill::SampleBoundary(*surface, hole.sides[i - 1]);
    EXPECT_LE(filled.fill->GetG1MaxDeviation(i), 1.02 * gaps.angleDegrees) << "side " << i;
  }
  EXPECT_GT(held, 0);
}

INSTANTIATE_TEST_SUITE_P(Widths, FoldedFill,
                         ::testing::Values(FoldCase{2.0, 1.5, 1}, FoldCase{1.5, 2.0, 2},
                                           FoldCase{2.0, 2.0, 1}, FoldCase{2.0, 1.5, 2, 3, 20.0},
                                           FoldCase{2.5, 1.5, 1, 0, 50.0, true}));

// ---- a corner at a flat pole

// z = -c r^4 revolved about the z axis, in polar parameters (u the angle, v the radius):
// its pole at v = 0, where Su vanishes, is flat.
class FlatPole final : public qortest::AnalyticSurface {
 public:
  explicit FlatPole(double iC = 0.002, double iRadius = 6.0)
      : AnalyticSurface(QORSurLimits({0.0, 0.0}, {2.0 * M_PI, iRadius})), _C(iC) {}
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override {
    const double co = std::cos(u), s = std::sin(u);
    f = QORSurfaceFrame();
    f.S = {v * co, v * s, -_C * v * v * v * v};
    if (order < 1) return;
    f.Su = {-v * s, v * co, 0.0};
    f.Sv = {co, s, -4.0 * _C * v * v * v};
    if (order < 2) return;
    f.Suu = {-v * co, -v * s, 0.0};
    f.Suv = {-s, co, 0.0};
    f.Svv = {0.0, 0.0, -12.0 * _C * v * v};
  }
  QORMathVector ExactNormal(double u, double v) const override {
    const double g = 4.0 * _C * v * v * v;
    QORMathVector n(-g * std::cos(u), -g * std::sin(u), -1.0);
    n.Normalize();
    return n;
  }
  double MeanCurvature(double, double v) const override {
    const double d1 = -4.0 * _C * v * v * v, d2 = -12.0 * _C * v * v, w = 1.0 + d1 * d1;
    const double k1 = d2 / std::pow(w, 1.5), k2 = -4.0 * _C * v * v / std::sqrt(w);
    return -0.5 * (k1 + k2);
  }
  double GaussianCurvature(double, double v) const override {
    const double d1 = -4.0 * _C * v * v * v, w = 1.0 + d1 * d1;
    return 48.0 * _C * _C * v * v * v * v / (w * w);
  }
  std::optional<double> ExactDistance(const QORMathPoint&) const override { return std::nullopt; }

 private:
  double _C;
};

// A three-sided hole with one corner at the pole: two meridians and a parallel.
PatchHole PoleTriangle(QORGeoFactory& ioFactory, double iC, double iSpan) {
  constexpr double kU0 = 0.3, kRadius = 3.0;
  qorfill::Hole hole;
  hole.neighbour = QORHolder<qortest::AnalyticSurface>::Adopt(new FlatPole(iC));
  qortest::AnalyticSurface* s = hole.neighbour.get();
  hole.sides = {ioFactory.CreatePLine(s, {kU0, 0.0}, {kU0, kRadius}),
                ioFactory.CreatePLine(s, {kU0, kRadius}, {kU0 + iSpan, kRadius}),
                ioFactory.CreatePLine(s, {kU0 + iSpan, kRadius}, {kU0 + iSpan, 0.0})};
  return OnOnePatch(hole);
}

struct PoleCase {
  double c;  // of z = -c r^4
  double tolG0;
  int level;
};

void PrintTo(const PoleCase& c, std::ostream* os) {
  *os << "c " << c.c << ", G0 tolerance " << c.tolG0 << ", level " << c.level;
}

class CornerAtAFlatPole : public ::testing::TestWithParam<PoleCase> {};

// At the pole the neighbour's normal Du × Dv vanishes and neither the angle nor the
// curvature across can be read there, while the fill's curvature gap is largest near that
// corner: the check reads it just inside (0.019 was reported against 0.023 sampled on
// the first case).
TEST_P(CornerAtAFlatPole, ReportsTheGapNearThePole) {
  const PoleCase c = GetParam();
  QORGeoFactory factory;
  const PatchHole hole = PoleTriangle(factory, c.c, 2.8);
  const Filled filled = Fill(factory, hole, 2, c.level, {c.tolG0, 0.5, 0.05});
  ASSERT_EQ(filled.code, 0);
  ExpectReportsAtLeastSampled(*filled.fill, hole, 2);
}

INSTANTIATE_TEST_SUITE_P(Poles, CornerAtAFlatPole,
                         ::testing::Values(PoleCase{0.02, 0.01, 4}, PoleCase{0.05, 1e-4, 5}));
}  // namespace
