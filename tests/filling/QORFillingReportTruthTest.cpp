// The deviations a filling reports are measurements of the surface it hands out, whatever
// path the run took to it: a plane accepted by wide tolerances, a G2 that was asked and
// not loaded, a failed recomputation of the initial surface. Each is checked against
// dense sampling of the handed-out surface along every side, against the exact formula
// of that side's own neighbour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
            const Tolerances& iTol) {
  Filled filled;
  filled.fill.reset(QORCreateGeoFilling(&ioFactory, nullptr));
  for (const qorfill::Hole& side : iHole.sides)
    EXPECT_GT(filled.fill->AddConstraint(side.sides[0], side.sides[0]->GetLimits(), iOrder, 1,
                                         iTol.g0, iTol.g1, iTol.g2),
              0);
  filled.fill->SetLevel(iLevel);
  filled.code = filled.fill->Run();
  return filled;
}

// Every reported deviation of an asked order, overall and for each side, is at least
// what sampling finds on the surface handed out. With incompatible corners, the G2 left
// out of the relaxed zones is sampled over the middle half of each side: a zone reaches
// at most a quarter of a side from its corner.
void ExpectReportsAtLeastSampled(QORGeoFilling& iFill, const PatchHole& iHole, short iOrder,
                                 bool iRelaxedCorners = false) {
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
    EXPECT_GE(iFill.GetG0MaxDeviation(i), (1.0 - kSamplingSlack) * gaps.distance) << "side " << i;
    if (iOrder >= 1) {
      EXPECT_GE(iFill.GetG1MaxDeviation(i), (1.0 - kSamplingSlack) * gaps.angleDegrees)
          << "side " << i;
    }
    if (iOrder >= 2) {
      EXPECT_GE(iFill.GetG2MaxDeviation(i), (1.0 - kSamplingSlack) * gaps.curvature)
          << "side " << i;
    }
  }
  EXPECT_GE(iFill.GetG0MaxDeviation(), (1.0 - kSamplingSlack) * all.distance);
  if (iOrder >= 1) {
    EXPECT_GE(iFill.GetG1MaxDeviation(), (1.0 - kSamplingSlack) * all.angleDegrees);
  }
  if (iOrder >= 2) {
    EXPECT_GE(iFill.GetG2MaxDeviation(), (1.0 - kSamplingSlack) * all.curvature);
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

}  // namespace
