// The linear plate solver against oracles computed another way: formulae of the targets,
// dense evaluation of the surfaces it hands out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PlateFE/src/engine/QORMathPlateFEBasic.h"
#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QORFEMatrix.h"
#include "PlateFE/src/numerics/QORPlateFECutting.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "PlateFE/src/solvers/QORMathPlateFEImp.h"
#include "QORMathPlateFE.h"
#include "engines/QORMathPlateLScalarCArray.h"
#include "engines/QORMathPlateLXYZCArray.h"
#include "math/QORMathGrid.h"
#include "math/QORMathMxNMatrix.h"
#include "nurbs/QORKnotVector.h"
#include "support/QORPlateProblem.h"
#include "support/QORTestSupport.h"
#include "system/QORHYXProgressBar.h"
#include "system/QORStatus.h"

using namespace qorplate;

namespace {

std::unique_ptr<QORMathPlateFE> NewPlate(int iDegree = 3, int iEnergyOrder = 2) {
  return std::unique_ptr<QORMathPlateFE>(CreatePlateFE(iDegree, iDegree, iEnergyOrder));
}

// The implementation behind the contract, for its call-backs.
QORMathPlateFEImp& Imp(QORMathPlateFE& ioPlate) {
  // The cast is not checked at run time: it holds for plates whose factory creates this
  // implementation, as the tests here obtain from NewPlate and CreatePlateFE.
  return static_cast<QORMathPlateFEImp&>(ioPlate);
}

// sin(2u)·cos(3v) along z: a wave that one patch cannot follow, so that tight targets on
// it put knots in both directions.
Field WaveField() {
  return [](double u, double v, int du, int dv) {
    constexpr double a = 2.0, b = 3.0, halfPi = 1.5707963267948966;
    // Each differentiation of a sine or cosine brings out the frequency and shifts the phase by a
    // quarter turn. For du = 1, dv = 0 this gives 2·sin(2u + π/2)·cos(3v) = 2·cos(2u)·cos(3v).
    const double w = std::pow(a, du) * std::sin(a * u + du * halfPi) * std::pow(b, dv) *
                     std::cos(b * v + dv * halfPi);
    return QORMathVector(0.0, 0.0, w);
  };
}

// Loads one array of the sites with the targets of iField.
void Load(QORMathPlateFE& ioPlate, const std::vector<Site>& iSites, const Field& iField,
          int iLevel = 0) {
  const auto array = Pinpoints(iSites, iField);
  const std::vector<double> tolerances = Tolerances(iSites);
  // Each call adds a further array to the plate, so several calls build up one problem. Targets
  // and tolerances are matched by position, both taken from iSites in the same order.
  ioPlate.AddPinpointConstraints(array.get(), tolerances.data(), iLevel);
}

}  // namespace

// ---- Refusals and codes ---------------------------------------------------------------

TEST(PlateFE, MissingInputsAndRationalSurfaceGiveTheirCodes) {
  // The steps go from an empty plate to one with a surface but no constraint, so that each missing
  // input is met by itself. The second block loads both inputs, which leaves the rational surface
  // as the reason for the code.
  const Box box;
  {
    auto plate = NewPlate();
    qortest::TraceCapture trace;
    EXPECT_EQ(plate->Run(), kNotAvailable);  // no surface
    ASSERT_EQ(plate->SetSurface(Bilinear(box).get(), 1.0, 50.0), kSuccess);
    EXPECT_EQ(plate->Run(), kNotAvailable);  // no constraint
    EXPECT_EQ(plate->RunUpdate(), kFailure);
    EXPECT_EQ(Result(*plate), nullptr);
    EXPECT_NE(trace.Text().find("PlateFE : Erreur pas de resultat ! "), std::string::npos);
    // Starts at a value other than the expected one, so the check for 0 shows that the output is
    // written even when the call reports that nothing is available.
    double norm = 1.0;
    EXPECT_EQ(plate->GetMaxPoleNorm(norm), kNotAvailable);
    EXPECT_EQ(norm, 0.0);
    EXPECT_EQ(Delta(*plate), nullptr);
    EXPECT_EQ(plate->SetSurface(nullptr, 1.0, 50.0), kNotAvailable);
  }
  {
    auto plate = NewPlate();
    ASSERT_EQ(plate->SetSurface(Rational(box).get(), 1.0, 50.0), kSuccess);
    // Constraints are needed here: without them the run could end with the code for missing input,
    // and the code 3 would not be tested.
    Load(*plate, GridSites(box, 3, 1e-3), AffineField());
    qortest::TraceCapture trace;
    EXPECT_EQ(plate->Run(), 3);
    EXPECT_NE(trace.Text().find("Erreur PlateFE : Ne Traite pas les surfaces rationnelle"),
              std::string::npos);
  }
}

// Every kind of plate: the linear one, the non-linear one whose phases run outside the
// linear run, and the parameter-optimising one.
TEST(PlateFE, DegreesBeyondWhatANurbsCarriesEndTheRunWithACode) {
  const Box box;
  for (auto create : {&CreatePlateFE, &CreatePlateFENonLin, &CreatePlateFEOptimUV}) {
    // Only the degrees are out of the ordinary: the surface and the affine targets are those that
    // other tests solve at degree 3.
    std::unique_ptr<QORMathPlateFE> plate(create(30, 30, 3));
    ASSERT_NE(plate, nullptr);
    ASSERT_EQ(plate->SetSurface(Bilinear(box).get(), 1.0, 50.0), kSuccess);
    Load(*plate, GridSites(box, 3, 1e-3), AffineField());
    qortest::TraceCapture trace;
    int code = kSuccess;
    // The code has to come back as a return value. An exception would leave the variable at its
    // old value and fail the first check as well.
    EXPECT_NO_THROW(code = plate->Run());
    EXPECT_EQ(code, kFailure);
    EXPECT_NO_THROW(code = plate->RunUpdate());
    EXPECT_EQ(code, kFailure);
  }
}

TEST(PlateFE, SettingsRefuseWhatTheyCannotTake) {
  auto plate = NewPlate();
  qortest::TraceCapture trace;
  // Both sides of the range are tried: -1 and 10 are refused, and 9 is taken.
  EXPECT_EQ(plate->SetEnergyCoefficient(10, 1.0), kFailure);
  EXPECT_EQ(plate->SetEnergyCoefficient(-1, 1.0), kFailure);
  EXPECT_EQ(plate->SetEnergyCoefficient(9, 1.0), kSuccess);
  EXPECT_NE(trace.Text().find("Wrong energy order !!"), std::string::npos);
  // The two calls bracket the smallest scale: 1e-7 is refused and 1e-6 is accepted.
  EXPECT_EQ(plate->SetScale(1e-7), kFailure);
  EXPECT_NE(trace.Text().find(" Invalid scale "), std::string::npos);
  EXPECT_EQ(plate->SetScale(1e-6), kSuccess);
  EXPECT_EQ(plate->GetCodeLevel(), 3);
  // The setter does not refuse this value, but the level read back is 6 instead of -5.
  plate->SetCodeLevel(-5);
  EXPECT_EQ(plate->GetCodeLevel(), 6);
  EXPECT_EQ(plate->GetImplementationKind(), 1);
  EXPECT_EQ(plate->GetOptimUVOption(), nullptr);
  EXPECT_EQ(plate->GetSurface(), nullptr);
  // Before a run the energy is a huge number rather than 0, so it cannot be taken for a perfect
  // fit.
  EXPECT_GT(plate->GetFinalEnergy(), 1e24);  // no run yet
}

// ---- Exact answers ----------------------------------------------------------------------

// The energy of order 2 vanishes on affine maps: affine targets give that map exactly.
TEST(PlateFE, AffineTargetsGiveTheAffineMapWithNoEnergy) {
  // The ranges do not start at 0 and have different lengths, so an offset or a factor lost in the
  // change of variables would show in the result.
  const Box box{2.0, 5.0, -1.0, 3.0};
  auto plate = NewPlate();
  const auto surface = Bilinear(box);
  ASSERT_EQ(plate->SetSurface(surface.get(), 1.0, 50.0), kSuccess);
  // An affine map is fixed by three sites that are not on one line; the fourth agrees with it
  // because the targets come from the same map.
  const std::vector<Site> sites = {{2.5, -0.5}, {4.5, 0.0}, {3.0, 2.5}, {4.0, 2.0}};
  Load(*plate, sites, AffineField());
  ASSERT_EQ(plate->Run(), kSuccess);
  const auto result = Result(*plate);
  ASSERT_NE(result, nullptr);
  // The field is compared with result minus surface, since the targets describe the deformation
  // and not the final position.
  EXPECT_LT(FieldGap(*result, *surface, AffineField(), box), 1e-9);
  EXPECT_LT(std::fabs(plate->GetFinalEnergy()), 1e-6);

  // The errors of an exact fit are nothing: each weight cutting keeps only its uniform share,
  // the floor 1e-9.
  QORPlateFECutting cutU(501, box.u0, box.u1, 5.0, 3), cutV(501, box.v0, box.v1, 5.0, 3);
  // If the earlier weight were kept, the totals below would be near 7 instead of 1e-9.
  cutU.AddUniformWeight(7.0);  // forgotten first
  // Negative starting values cannot pass for results: errors and their maximum are not negative,
  // so the checks prove that both were written.
  double sum = -1.0, worst = -1.0;
  ASSERT_EQ(Imp(*plate).AddErrorsToCuttings(&cutU, &cutV, sum, false, &worst), kSuccess);
  EXPECT_LT(sum, 1e-12);
  EXPECT_GE(worst, 0.0);
  EXPECT_NEAR(cutU.GetTotalWeight(), 1e-9, 1e-12);
  EXPECT_NEAR(cutV.GetTotalWeight(), 1e-9, 1e-12);
}

// ---- Runs over the code levels and the variants -------------------------------------------

namespace {

// The names choose what the one parameterised test below sets on the plate. Variants without their
// own case in its switch load the plain grid and add their constraint or setting afterwards.
enum class Variant {
  kPlain,
  kWeightOnEnergy,
  kProgressive,
  kPercent,
  kWeightOnEnergyPercent,
  kLinearScalar,
  kLinearXYZ,
  kImposedKnots,
  kPreferredKnots,
  kFixedBorders
};

// The members with defaults come in the order in which cases most often change them, so an entry
// of the tables can stop early: {"level8", 8} is a plain fit on the default box.
struct FitCase {
  const char* name;
  int level = 3;
  Variant variant = Variant::kPlain;
  bool derivatives = false;  // first-derivative targets too
  Box box{0.0, 4.0, 0.0, 3.0};
  double tolerance = 1e-4;
};

class PlateFits : public testing::TestWithParam<FitCase> {};

// What a case loads besides its grid of position pinpoints, and how its result is checked
// beyond the targets of that grid.
struct Extra {
  std::vector<Site> checked;  // sites whose targets count
  std::vector<QORHolder<QORIMathPlatePPCArray>> keep;
  QORHolder<QORIMathPlateLScalarCArray> scalars;
  QORHolder<QORIMathPlateLXYZCArray> xyz;
  std::vector<std::array<double, 4>> pairs;  // linear-XYZ: (u1, v1, u2, v2)
  std::vector<Site> zSites;                  // linear-scalar: z alone
};

// Fractions of the U range and not parameters: on the default box from 0 to 4 they become the
// knots 1.2 and 2.8.
constexpr double kImposedU[2] = {0.3, 0.7};
// The share of pinpoints that must be met. It is a named constant because the plate takes its
// address and the check at the end uses the same value.
constexpr double kPercent = 0.9;

}  // namespace

// One body serves all the variants: it loads the grid, adds what the variant asks for, runs, and
// then measures each kind of target again on the surfaces handed out. The fit need not succeed,
// but a reported success has to be true.
TEST_P(PlateFits, ResultIsSurfacePlusDeformationAndSuccessMeansMet) {
  const FitCase& c = GetParam();
  const Field field = SmoothField();
  auto plate = NewPlate();
  plate->SetCodeLevel(c.level);
  const auto surface = Bilinear(c.box, 2, 2);
  ASSERT_EQ(plate->SetSurface(surface.get(), 1.0, 50.0), kSuccess);
  std::vector<Site> sites = GridSites(c.box, 8, c.tolerance);
  // Collects the sites to be measured with all three coordinates. The derivative sites join later,
  // while the linear constraints are kept apart because they need their own formula.
  std::vector<Site> checked = sites;
  const double du = c.box.u1 - c.box.u0, dv = c.box.v1 - c.box.v0;
  switch (c.variant) {
    case Variant::kPlain:
      Load(*plate, sites, field);
      break;
    case Variant::kWeightOnEnergy:
      plate->SetWeightOnEnergy(1);
      Load(*plate, sites, field);
      break;
    case Variant::kProgressive: {
      // Every other site waits for the second level.
      std::vector<Site> first, second;
      // Odd positions go to the second level and even ones to the first, so both levels cover the
      // whole box.
      for (size_t k = 0; k < sites.size(); ++k) (k % 2 ? second : first).push_back(sites[k]);
      plate->SetProgressiveLoad(1);
      Load(*plate, first, field, 0);
      Load(*plate, second, field, 1);
      break;
    }
    case Variant::kPercent:
    case Variant::kWeightOnEnergyPercent: {
      if (c.variant == Variant::kWeightOnEnergyPercent) plate->SetWeightOnEnergy(1);
      // Four outliers among the sites; a tenth may be given up.
      std::vector<Site> all = sites;
      // They sit on the middle line in v, at 0.2, 0.4, 0.6 and 0.8 of the U range.
      for (int k = 0; k < 4; ++k)
        all.push_back({c.box.u0 + du * (0.2 + 0.2 * k), c.box.v0 + dv * 0.5});
      Field spoiled = [&](double u, double v, int a, int b) {
        QORMathVector t = field(u, v, a, b);
        // The outliers are recognised by their v alone, because a field knows the parameters and
        // not the site. The shift is 30 tolerances in z: 0.003 for a tolerance of 1e-4.
        const bool outlier = std::fabs(v - (c.box.v0 + dv * 0.5)) < 1e-12;
        return outlier ? QORMathVector(t.GetX(), t.GetY(), t.GetZ() + 30 * c.tolerance) : t;
      };
      const auto array = Pinpoints(all, spoiled);
      const std::vector<double> t = Tolerances(all);
      plate->AddPercentPinpointConstraints(array.get(), t.data(), &kPercent);
      break;
    }
    default:
      Load(*plate, sites, field);
      break;
  }
  std::vector<Site> zSites;
  std::vector<std::array<double, 4>> pairs;
  // Adopt takes over the reference that comes with creation, so the holder releases the array at
  // the end of the test.
  auto scalars = QORHolder<QORIMathPlateLScalarCArray>::Adopt(CreateLScalarCArray());
  auto xyz = QORHolder<QORIMathPlateLXYZCArray>::Adopt(CreateLXYZCArray());
  std::vector<double> linearTolerances;
  if (c.variant == Variant::kLinearScalar) {
    // z alone is asked at the corners' neighbourhoods: Γ = (0, 0, 1).
    zSites = {{c.box.u0 + 0.05 * du, c.box.v0 + 0.05 * dv},
              {c.box.u1 - 0.05 * du, c.box.v1 - 0.05 * dv}};
    for (const Site& s : zSites) {
      auto one = Pinpoints({s}, field);
      // A grid of one by one, as the constraint has a single pinpoint with a single coefficient
      // vector.
      QORMathGridOfPoints gammas(1, 1);
      gammas.SetPoint(QORMathPoint(0.0, 0.0, 1.0), 0, 0);
      scalars->AddConstraint(one.get(), gammas);
      // The tolerances are matched to the constraints by order, so each AddConstraint is followed
      // by one entry here.
      linearTolerances.push_back(c.tolerance);
    }
    plate->AddLinearScalarConstraints(scalars.get(), linearTolerances.data());
  }
  if (c.variant == Variant::kLinearXYZ) {
    // Differences between two points: D(p) − D(q) = f(p) − f(q).
    pairs = {{0.02, 0.02, 0.98, 0.5}, {0.5, 0.98, 0.02, 0.6}};
    for (const auto& p : pairs) {
      const Site a{c.box.u0 + p[0] * du, c.box.v0 + p[1] * dv};
      const Site b{c.box.u0 + p[2] * du, c.box.v0 + p[3] * dv};
      auto two = Pinpoints({a, b}, field);
      const double lambda[2] = {1.0, -1.0};
      // One row with two columns stands for one equation over two pinpoints, with the factors 1
      // and -1.
      xyz->AddConstraint(two.get(), QORMathMxNMatrix(1, 2, lambda));
      linearTolerances.push_back(c.tolerance);
    }
    plate->AddLinearXYZConstraints(xyz.get(), linearTolerances.data());
  }
  if (c.variant == Variant::kImposedKnots) {
    const double knots[2] = {c.box.u0 + kImposedU[0] * du, c.box.u0 + kImposedU[1] * du};
    plate->SetImposedKnotsU(2, knots, 2);
  }
  if (c.variant == Variant::kPreferredKnots) {
    const double knots[3] = {c.box.v0 + 0.25 * dv, c.box.v0 + 0.5 * dv, c.box.v0 + 0.75 * dv};
    plate->SetPreferredKnotsV(3, knots, 2);
  }
  if (c.variant == Variant::kFixedBorders) {
    // The flags are ordered U-start, U-end, V-start, V-end.
    const int fixed[4] = {1, 0, 0, 1};  // U-start, V-end
    ASSERT_EQ(plate->SetFixedBoundaries(fixed), kSuccess);
  }
  if (c.derivatives) {
    // The derivative targets get 20 times the tolerance of the positions: 0.002 where the
    // positions have 1e-4.
    const std::vector<Site> su = GridSites(c.box, 3, 20 * c.tolerance, 1, 0);
    const std::vector<Site> sv = GridSites(c.box, 3, 20 * c.tolerance, 0, 1);
    Load(*plate, su, field);
    Load(*plate, sv, field);
    checked.insert(checked.end(), su.begin(), su.end());
    checked.insert(checked.end(), sv.begin(), sv.end());
  }

  const int r = plate->Run();
  // A missed tolerance is a legitimate outcome for a variant, so both codes go on to the checks.
  // The surfaces must exist and add up in either case; the targets are demanded only after
  // success.
  ASSERT_TRUE(r == kSuccess || r == kToleranceMissed) << r;
  const auto result = Result(*plate);
  const auto delta = Delta(*plate);
  ASSERT_NE(result, nullptr);
  ASSERT_NE(delta, nullptr);
  EXPECT_LT(SumGap(*result, *surface, *delta, c.box), 1e-9);
  // The budget of spans holds for the deformation (the result also has the surface's knots).
  EXPECT_LE(SpansU(*delta) * SpansV(*delta), 256);

  // The targets, measured on the result.
  double worst = 0.0;
  if (c.variant == Variant::kPercent || c.variant == Variant::kWeightOnEnergyPercent) {
    int met = 0;
    // Each site is measured by itself, because here the number of sites met counts and not the
    // worst one.
    for (const Site& s : checked) met += WorstRatio(*result, *surface, {s}, field) <= 1.0 + 1e-6;
    if (r == kSuccess) {
      // The outliers belong to the total but are not counted as met. With 64 grid sites the limit
      // would be 0.9 × 68 = 61.2, so 62 of those sites would have to be within tolerance.
      EXPECT_GE(met, kPercent * (checked.size() + 4) - 1e-9);
    }
  } else {
    worst = WorstRatio(*result, *surface, checked, field);
  }
  for (const Site& s : zSites) {
    // The z of the deformation is result minus surface; its distance from the target is then taken
    // in units of the tolerance, as for the other constraints.
    const double z = Derivative(*result, s.u, s.v, 0, 0).GetZ() -
                     Derivative(*surface, s.u, s.v, 0, 0).GetZ() - field(s.u, s.v, 0, 0).GetZ();
    worst = std::max(worst, std::fabs(z) / c.tolerance);
  }
  for (const auto& p : pairs) {
    const double ua = c.box.u0 + p[0] * du, va = c.box.v0 + p[1] * dv;
    const double ub = c.box.u0 + p[2] * du, vb = c.box.v0 + p[3] * dv;
    double e = 0.0;
    for (int k = 0; k < 3; ++k) {
      auto coord = [k](const QORMathVector& x) {
        return k == 0 ? x.GetX() : k == 1 ? x.GetY() : x.GetZ();
      };
      // This is D(p) − D(q) − (f(p) − f(q)) for one coordinate, with each D written as result
      // minus surface.
      const double d =
          coord(Derivative(*result, ua, va, 0, 0)) - coord(Derivative(*surface, ua, va, 0, 0)) -
          coord(Derivative(*result, ub, vb, 0, 0)) + coord(Derivative(*surface, ub, vb, 0, 0)) -
          coord(field(ua, va, 0, 0)) + coord(field(ub, vb, 0, 0));
      e += d * d;
    }
    // The tolerance bounds the length of the error vector, so the three coordinates are joined
    // before dividing.
    worst = std::max(worst, std::sqrt(e) / c.tolerance);
  }
  if (r == kSuccess) {
    // The small margin allows for rounding between the solver's own measure and this one.
    EXPECT_LE(worst, 1.0 + 1e-6);
  }
  if (c.variant == Variant::kImposedKnots) {
    const QORKnotVector* ku = result->GetKnotVectorU();
    for (double t : kImposedU) {
      // Knots are numbered from 1, so an index of at least 1 means that a knot was found within
      // the given distance.
      EXPECT_GE(ku->LocateKnot(c.box.u0 + t * du, 1e-9 * du), 1) << "imposed knot " << t;
    }
  }
  if (c.variant == Variant::kFixedBorders) {
    double moved = 0.0;
    for (int k = 0; k <= 20; ++k) {
      const double t = k / 20.0;
      // Point a walks along the border at the start of U and b along the border at the end of V,
      // the two sides fixed by the flags above.
      const QORMathVector a = Derivative(*delta, c.box.u0, c.box.v0 + t * dv, 0, 0);
      const QORMathVector b = Derivative(*delta, c.box.u0 + t * du, c.box.v1, 0, 0);
      moved = std::max({moved, std::fabs(a.GetX()), std::fabs(a.GetY()), std::fabs(a.GetZ()),
                        std::fabs(b.GetX()), std::fabs(b.GetY()), std::fabs(b.GetZ())});
    }
    // The deformation and not the result is tested, since a fixed border means no displacement
    // there.
    EXPECT_LT(moved, 1e-14);
  }
}

// Runs the same fit over the code levels. The last two cases add derivative targets on boxes with
// shifted ranges; the second of these is 1.5 by 0.25, so its derivatives in u and v are scaled
// very differently.
INSTANTIATE_TEST_SUITE_P(
    Levels, PlateFits,
    testing::Values(
        FitCase{"level0", 0}, FitCase{"level1", 1}, FitCase{"level2", 2}, FitCase{"level3", 3},
        FitCase{"level4", 4}, FitCase{"level6", 6}, FitCase{"level8", 8}, FitCase{"level11", 11},
        FitCase{"level15", 15},
        FitCase{"derivativesOnAWideBox", 3, Variant::kPlain, true, {2.0, 5.0, -1.0, 3.0}},
        FitCase{"derivativesLevel8", 8, Variant::kPlain, true, {-1.0, 0.5, 10.0, 10.25}}),
    [](const testing::TestParamInfo<FitCase>& i) { return std::string(i.param.name); });

// A second set for the same fixture. Its prefix keeps its test names apart from the first set, and
// several variants are repeated at level 8 or above.
INSTANTIATE_TEST_SUITE_P(
    Variants, PlateFits,
    testing::Values(FitCase{"weightOnEnergy", 3, Variant::kWeightOnEnergy},
                    FitCase{"weightOnEnergyLevel8", 8, Variant::kWeightOnEnergy},
                    FitCase{"weightOnEnergyLevel11", 11, Variant::kWeightOnEnergy},
                    FitCase{"weightOnEnergyLevel15", 15, Variant::kWeightOnEnergy},
                    FitCase{"weightOnEnergyPercentLevel15", 15, Variant::kWeightOnEnergyPercent},
                    FitCase{"progressive", 3, Variant::kProgressive},
                    FitCase{"progressiveLevel8", 8, Variant::kProgressive},
                    FitCase{"percent", 3, Variant::kPercent},
                    FitCase{"linearScalar", 3, Variant::kLinearScalar},
                    FitCase{"linearScalarLevel8", 8, Variant::kLinearScalar},
                    FitCase{"linearXYZ", 3, Variant::kLinearXYZ},
                    FitCase{"linearXYZLevel8", 8, Variant::kLinearXYZ},
                    FitCase{"imposedKnots", 3, Variant::kImposedKnots},
                    FitCase{"preferredKnots", 3, Variant::kPreferredKnots},
                    FitCase{"fixedBorders", 3, Variant::kFixedBorders},
                    FitCase{"fixedBordersLevel8", 8, Variant::kFixedBorders}),
    [](const testing::TestParamInfo<FitCase>& i) { return std::string(i.param.name); });

// ---- Transposition, updates, assembly ------------------------------------------------------

namespace {

double Largest(const QORMathVector& a) {
  // The largest coordinate in absolute value, not the length; the gaps and sizes it is compared
  // with use the same measure.
  return std::max({std::fabs(a.GetX()), std::fabs(a.GetY()), std::fabs(a.GetZ())});
}

bool AllPolesFinite(const QORMathNurbsBipar& iSurface) {
  const QORMathPoint* p = iSurface.GetControlPoints();
  for (int k = 0; k < iSurface.GetNumberOfCPsU() * iSurface.GetNumberOfCPsV(); ++k) {
    // Each coordinate is tested by itself, because a NaN or an infinity in one of them already
    // makes the pole useless.
    if (!std::isfinite(p[k].GetX()) || !std::isfinite(p[k].GetY()) || !std::isfinite(p[k].GetZ()))
      return false;
  }
  return true;
}

}  // namespace

// More U arcs than V arcs make the solver exchange U and V; the same problem with u and v
// swapped does not. Both solve one system: the results are each other's transposes, and the
// fixed border stays where it is.
TEST(PlateFE, TransposedProblemGivesTheTransposedResultAndFixedBordersStay) {
  const Box box{0.0, 4.0, 0.0, 1.0}, swapped{0.0, 1.0, 0.0, 4.0};
  const Field field = SmoothField();
  // The derivative orders change places with the parameters: the u derivative of the swapped field
  // is the v derivative of the original.
  const Field swappedField = [&](double u, double v, int du, int dv) {
    return field(v, u, dv, du);
  };
  std::vector<Site> sites = GridSites(box, 6, 1e-4), swappedSites;
  // Swapping the sites in place, without sorting them again, keeps both problems equal target by
  // target.
  for (Site s : sites) swappedSites.push_back({s.v, s.u, s.dv, s.du, s.tolerance});

  auto solve = [](const Box& iBox, int iArcsU, int iArcsV, const std::vector<Site>& iSites,
                  const Field& iField, const int iFixed[4]) {
    auto plate = NewPlate();
    plate->SetDefineInit(1);
    plate->SetFixedBoundaries(iFixed);
    plate->SetSurface(Bilinear(iBox, iArcsU, iArcsV).get(), 1.0, 50.0);
    Load(*plate, iSites, iField);
    // This stays an EXPECT because the lambda returns a value, while an ASSERT needs a function
    // returning void. A plate without a result is caught by the null checks after the two calls.
    EXPECT_TRUE(plate->Run() <= kSuccess);
    return Delta(*plate);
  };
  // Index 0 is the start of U and index 2 the start of V: the same physical border in the two
  // problems.
  const int fixedUStart[4] = {1, 0, 0, 0}, fixedVStart[4] = {0, 0, 1, 0};
  const auto d = solve(box, 4, 1, sites, field, fixedUStart);
  const auto t = solve(swapped, 1, 4, swappedSites, swappedField, fixedVStart);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(t, nullptr);
  double gap = 0.0, border = 0.0, size = 0.0;
  for (int i = 0; i <= 40; ++i) {
    for (int j = 0; j <= 40; ++j) {
      const double u = 4.0 * i / 40, v = 1.0 * j / 40;
      // The second surface is read at (v, u), which is the same point of the swapped problem.
      const QORMathVector a = Derivative(*d, u, v, 0, 0), b = Derivative(*t, v, u, 0, 0);
      gap = std::max(gap, Largest({a.GetX() - b.GetX(), a.GetY() - b.GetY(), a.GetZ() - b.GetZ()}));
      size = std::max(size, Largest(a));
    }
    // Walks along u = 0, the fixed border. The check below asks for exactly 0, so even a rounding
    // error there counts as movement.
    border = std::max(border, Largest(Derivative(*d, 0.0, i / 40.0, 0, 0)));
  }
  // Guards the comparison: two deformations near zero would agree whatever the solver did.
  EXPECT_GT(size, 0.1);
  EXPECT_LT(gap, 1e-9 * size);
  EXPECT_EQ(border, 0.0);
}

// The solve is linear in the targets: doubling them doubles the deformation.
TEST(PlateFE, UpdateWithDoubledTargetsDoublesTheDeformation) {
  const Box box{0.0, 2.0, 1.0, 4.0};
  const Field field = SmoothField();
  const std::vector<Site> sites = GridSites(box, 5, 1e-3);
  auto plate = NewPlate();
  plate->SetSurface(Bilinear(box).get(), 1.0, 50.0);
  // The array is kept by name because its targets are changed in place below, and the second
  // update has to see the new values.
  const auto array = Pinpoints(sites, field);
  const std::vector<double> tolerances = Tolerances(sites);
  plate->AddPinpointConstraints(array.get(), tolerances.data(), 0);
  ASSERT_LE(plate->Run(), kSuccess);
  // Set after the run and before both updates, so the two deformations compared are solved with
  // the same steps.
  plate->SetIterationsOfSteps(5, 4, 0, 0);
  ASSERT_EQ(plate->RunUpdate(), kSuccess);
  // The reference is taken from an update and not from the first run, so both sides of the
  // comparison go through the same path.
  const auto once = Delta(*plate);
  for (size_t k = 0; k < sites.size(); ++k) {
    const QORMathVector t = field(sites[k].u, sites[k].v, 0, 0);
    // The parameters, tolerances and knots stay as they are; with the same system and a doubled
    // right-hand side the solution has to double.
    array->SetTarget(static_cast<int>(k), {2 * t.GetX(), 2 * t.GetY(), 2 * t.GetZ()});
  }
  ASSERT_EQ(plate->RunUpdate(), kSuccess);
  const auto twice = Delta(*plate);
  ASSERT_NE(once, nullptr);
  ASSERT_NE(twice, nullptr);
  double gap = 0.0, size = 0.0;
  for (int i = 0; i <= 20; ++i) {
    for (int j = 0; j <= 20; ++j) {
      const double u = 2.0 * i / 20, v = 1.0 + 3.0 * j / 20;
      const QORMathVector a = Derivative(*once, u, v, 0, 0), b = Derivative(*twice, u, v, 0, 0);
      // Doubling is checked on the deformation. The result would not double, because it also
      // contains the unchanged surface.
      gap = std::max(gap, Largest({b.GetX() - 2 * a.GetX(), b.GetY() - 2 * a.GetY(),
                                   b.GetZ() - 2 * a.GetZ()}));
      size = std::max(size, Largest(a));
    }
  }
  EXPECT_GT(size, 0.01);
  EXPECT_LT(gap, 1e-9 * size);
}

// Without an earlier run an update is a whole run.
TEST(PlateFE, UpdateWithoutRunIsARun) {
  const Box box;
  auto first = NewPlate(), second = NewPlate();
  // The two plates are loaded in the same way, so the remaining difference is the call that starts
  // the computation.
  for (auto* p : {first.get(), second.get()}) {
    p->SetSurface(Bilinear(box).get(), 1.0, 50.0);
    Load(*p, GridSites(box, 4, 1e-3), SmoothField());
  }
  EXPECT_EQ(first->RunUpdate(), second->Run());
  const auto a = Result(*first), b = Result(*second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // FieldGap compares a minus b with the field, so a field of default vectors turns it into the
  // distance between the two results.
  EXPECT_LT(FieldGap(
                *a, *b, [](double, double, int, int) { return QORMathVector(); }, box),
            1e-15);
}

// With position pinpoints, the partial system combined at weight W is the system assembled
// directly after the weights were set to W; the per-arc errors add up to the least squares.
TEST(PlateFE, CombinedSystemsAndPerArcErrorsAgreeWithDirectComputations) {
  const Box box{0.0, 3.0, 0.0, 2.0};
  auto plate = NewPlate();
  plate->SetCodeLevel(8);  // a level that refines this wave in both directions
  plate->SetSurface(Bilinear(box).get(), 1.0, 50.0);
  Load(*plate, GridSites(box, 9, 1e-5), WaveField());
  ASSERT_LE(plate->Run(), kSuccess);
  // These references lead into the plate and are valid only as long as it lives.
  QORMathPlateFEImp& imp = Imp(*plate);
  QORMathPlateFEBasic& engine = *imp.GetEngine();
  QORSingleVarBB *u = engine.GetBasisU(), *v = engine.GetBasisV();
  QORFEMatrix* system = engine.GetSystemMatrix();
  ASSERT_NE(system, nullptr);
  const int n = system->GetSizeOfMatrix();

  QORFEMatrix *m1 = nullptr, *m2 = nullptr, *m3 = nullptr;
  double *b1 = nullptr, *b2 = nullptr, *b3 = nullptr;
  // The partial system has to be built at weight 1, so that combining it with the factor kW can
  // stand for an assembly at weight kW.
  imp.InitWeights(1.0, false);
  ASSERT_EQ(imp.FillMatrix(system, &m1, &b1, &m2, &b2, &m3, &b3, u, v), kSuccess);
  // With position pinpoints alone the least squares fill the first partial matrix, and the other
  // two are not created.
  EXPECT_EQ(m2, nullptr);
  EXPECT_EQ(m3, nullptr);
  constexpr double kW = 37.5;
  ASSERT_EQ(engine.CombineSystems(kW, m1, b1, m2, b2, m3, b3), kSuccess);
  // CombineSystems leaves its outcome in the engine, and UpdateMatrix below writes into the same
  // matrix and second member. Both are copied first, or the test would compare the system with
  // itself.
  std::unique_ptr<QORFEMatrix> combined(system->Clone());
  // The second member has three blocks (x, y, z) whatever the storage of the matrix.
  const int nRhs = 3 * u->GetNumberOfVertices() * v->GetNumberOfVertices();
  const std::vector<double> combinedRhs(engine.GetSecondMember(), engine.GetSecondMember() + nRhs);
  imp.InitWeights(kW, false);
  ASSERT_EQ(imp.UpdateMatrix(system, engine.GetSecondMember(), u, v, 1), kSuccess);
  std::vector<double> x(n), y1(n), y2(n);
  // Comparing the products with one vector avoids any knowledge of how the matrix is stored. The
  // sine gives components of varying size and sign, so differing entries are unlikely to cancel.
  for (int k = 0; k < n; ++k) x[k] = std::sin(1.0 + k);
  combined->MultiplyVector(x.data(), y1.data());
  system->MultiplyVector(x.data(), y2.data());
  double scale = 0.0, gap = 0.0, rhsScale = 0.0, rhsGap = 0.0;
  for (int k = 0; k < n; ++k) {
    scale = std::max(scale, std::fabs(y1[k]));
    gap = std::max(gap, std::fabs(y1[k] - y2[k]));
  }
  for (int k = 0; k < nRhs; ++k) {
    rhsScale = std::max(rhsScale, std::fabs(combinedRhs[k]));
    rhsGap = std::max(rhsGap, std::fabs(combinedRhs[k] - engine.GetSecondMember()[k]));
  }
  // A matrix of zeros would make both products 0, so the size is checked before the relative gap
  // means something.
  EXPECT_GT(scale, 0.0);
  EXPECT_LT(gap, 1e-12 * scale);
  EXPECT_GT(rhsScale, 0.0);
  EXPECT_LT(rhsGap, 1e-12 * rhsScale);
  // The partial matrix and its second member were allocated for the caller by FillMatrix.
  delete m1;
  delete[] b1;

  double leastSquares = 0.0;
  // Computed once for the whole surface. The split along U and the split along V both have to add
  // up to this one number.
  ASSERT_EQ(imp.ComputeLinearLeastSquares(leastSquares, false), kSuccess);
  for (int dir : {1, 2}) {
    int knots = 0;
    ASSERT_NE(imp.GetDeltaKnots(dir, knots), nullptr);
    EXPECT_GE(knots - 1, 2) << "the fit needs knots in both directions";
    // One entry for each arc, which is one fewer than the distinct knots: 5 knots bound 4 arcs.
    std::vector<double> errors(knots - 1, 0.0), ratios(knots - 1, 0.0);
    // EvalErrorPerArc takes the address of a pointer. Here the pointers already lead to buffers,
    // which it fills and which the vectors release.
    double* e = errors.data();
    double* r = ratios.data();
    double sum = -1.0, worst = -1.0;
    ASSERT_EQ(imp.EvalErrorPerArc(dir, nullptr, &e, &r, sum, &worst), kSuccess);
    EXPECT_NEAR(sum, leastSquares, 1e-12 * leastSquares) << "direction " << dir;
    double total = 0.0;
    for (double a : errors) total += a;
    EXPECT_DOUBLE_EQ(total, sum);
    EXPECT_GE(worst, 0.0);
  }
}

// The plate energy split arc by arc along either direction adds up to the whole energy of
// the solution, 2·EE² for the halved norm of level 3 (weight f = 1), also when the solver
// exchanges U and V (more poles in U than in V).
TEST(PlateFE, PerArcEnergiesSumToTheEnergyInBothDirections) {
  const Box box{0.0, 3.0, 0.0, 2.0};
  struct Case {
    int degreeU, degreeV;
  };
  // The first case has equal degrees. The second has one degree more in U, which gives more poles
  // there and brings in the exchange of U and V.
  for (const Case c : {Case{3, 3}, Case{4, 3}}) {
    auto plate = std::unique_ptr<QORMathPlateFE>(CreatePlateFE(c.degreeU, c.degreeV, 2));
    plate->SetCodeLevel(3);  // the energy too: its norm is halved
    plate->SetSurface(Bilinear(box).get(), 1.0, 50.0);
    Load(*plate, GridSites(box, 9, 1e-5), WaveField());
    ASSERT_LE(plate->Run(), kSuccess);
    QORMathPlateFEImp& imp = Imp(*plate);
    QORMathPlateFEBasic& engine = *imp.GetEngine();
    const double ee = engine.GetEnergyValue(nullptr);
    // The sum is compared relative to this value, and with zero energy the comparison would say
    // nothing.
    ASSERT_GT(ee, 0.0);
    for (int dir : {1, 2}) {
      int knots = 0;
      ASSERT_NE(imp.GetDeltaKnots(dir, knots), nullptr);
      EXPECT_GE(knots - 1, 2) << "the fit needs knots in both directions";
      // Null pointers ask VerifMesure to allocate the arrays itself, so the test deletes them
      // after use.
      double* errors = nullptr;
      double* energies = nullptr;
      double* ratios = nullptr;
      double worst = 0.0;
      ASSERT_EQ(engine.VerifMesure(ee, 1.0, dir, &errors, &energies, &ratios, nullptr, &worst),
                kSuccess);
      double sum = 0.0;
      for (int k = 0; k < knots - 1; ++k) sum += energies[k];
      // For ee = 3 the energies of the arcs must add up to 2 × 9 = 18, along U as well as along V.
      EXPECT_NEAR(sum, 2.0 * ee * ee, 1e-9 * ee * ee)
          << "degrees " << c.degreeU << " x " << c.degreeV << ", direction " << dir << ", "
          << knots - 1 << " arcs";
      delete[] errors;
      delete[] energies;
      delete[] ratios;
    }
  }
}

// ---- Misses, interruptions, repeatability ---------------------------------------------------

TEST(PlateFE, TargetsThatCannotBeMetMissWithAFiniteResult) {
  const Box box;
  const Field field = SmoothField();
  {
    // Two different targets at one parameter.
    auto plate = NewPlate();
    plate->SetSurface(Bilinear(box).get(), 1.0, 50.0);
    Load(*plate, GridSites(box, 3, 1e-3), field);
    const Field shifted = [&](double u, double v, int du, int dv) {
      const QORMathVector t = field(u, v, du, dv);
      // The targets differ by 0.05 in x with a tolerance of 1e-3. Halfway between them the miss is
      // still 0.025, which is 25 tolerances, so more knots cannot help.
      return QORMathVector(t.GetX() + 0.05, t.GetY(), t.GetZ());
    };
    Load(*plate, {{0.5, 0.5, 0, 0, 1e-3}}, shifted);
    EXPECT_EQ(plate->Run(), kToleranceMissed);
    const auto result = Result(*plate);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(AllPolesFinite(*result));
  }
  {
    // A wavy field, a tight tolerance and one span.
    auto plate = NewPlate();
    // The limit removes the solver's means of following the field: with one span it cannot refine.
    plate->SetMaxNumberOfSpans(1);
    const Box wide{0.0, 12.0, 0.0, 12.0};
    plate->SetSurface(Bilinear(wide).get(), 1.0, 50.0);
    Load(*plate, GridSites(wide, 8, 1e-5), field);
    EXPECT_EQ(plate->Run(), kToleranceMissed);
    const auto result = Result(*plate);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(AllPolesFinite(*result));
    // The limit must hold for the deformation even though the tolerance was missed.
    EXPECT_LE(SpansU(*Delta(*plate)) * SpansV(*Delta(*plate)), 1);
  }
}

namespace {
// The bar is created with new, so the caller has to adopt it. The lambda holds oReports by
// reference, and that counter must therefore outlive the bar.
QORHYXProgressBar* RefusingBar(int iRefuseAt, int& oReports) {
  return new QORHYXProgressBar([iRefuseAt, &oReports](double, const char*) {
    ++oReports;
    // Returning false asks the solver to stop. With iRefuseAt = 2 the first report passes and the
    // second is refused, as are later ones; 0 or less refuses none.
    return iRefuseAt <= 0 || oReports < iRefuseAt;
  });
}

// Gives the same small problem at each call, which the interruption and repeatability tests rely
// on: equal plates have to make equal reports and equal results.
std::unique_ptr<QORMathPlateFE> SmallRefiningPlate() {
  const Box box{0.0, 4.0, 0.0, 3.0};
  auto plate = NewPlate();
  plate->SetSurface(Bilinear(box).get(), 1.0, 50.0);
  Load(*plate, GridSites(box, 5, 1e-3), SmoothField());
  return plate;
}
}  // namespace

TEST(PlateFE, InterruptionAtAnyReportGivesInterrupted) {
  int total = 0;
  {
    auto plate = SmallRefiningPlate();
    // A bar that does not refuse counts the reports of a complete run; the loop below then stops a
    // new run at each of them in turn.
    auto bar = QORHolder<QORHYXProgressBar>::Adopt(RefusingBar(0, total));
    plate->SetProgressBar(bar.get());
    EXPECT_LE(plate->Run(), kSuccess);
  }
  // With fewer reports the loop would hardly test an interruption in the middle of the work.
  ASSERT_GT(total, 1);
  for (int k = 1; k <= total; ++k) {
    int reports = 0;
    // A new plate for each k, so that the run begins without anything left by the interrupted one
    // before it.
    auto plate = SmallRefiningPlate();
    auto bar = QORHolder<QORHYXProgressBar>::Adopt(RefusingBar(k, reports));
    plate->SetProgressBar(bar.get());
    qortest::TraceCapture trace;
    EXPECT_EQ(plate->Run(), kInterrupted) << "refused at report " << k << " of " << total;
  }
}

// A run sets its change of variables up anew: after a run on another surface, with other
// ranges and the longer side in the other direction, a run gives the bits of a new solver.
TEST(PlateFE, ARunOnANewSurfaceIsTheRunOfANewSolver) {
  // The long side changes from V to U, and the V range moves to start at -1. Scales or an exchange
  // of directions left over from the first run would change the second.
  const Box before{0.0, 1.0, 0.0, 4.0}, after{0.0, 4.0, -1.0, 0.0};
  auto load = [](QORMathPlateFE& ioPlate, const Box& iBox) {
    ioPlate.SetSurface(Bilinear(iBox, 3, 1).get(), 1.0, 50.0);
    Load(ioPlate, GridSites(iBox, 6, 1e-4), WaveField());
  };
  auto reused = NewPlate(), fresh = NewPlate();
  load(*reused, before);
  ASSERT_LE(reused->Run(), kSuccess);
  // The old targets belong to the sites of the first box and would otherwise be solved together
  // with the new ones.
  reused->RemoveAllConstraints();
  load(*reused, after);
  load(*fresh, after);
  const int code = fresh->Run();
  EXPECT_EQ(reused->Run(), code);
  const QORChangementVariables* cv = Imp(*reused).GetChangementVariables();
  ASSERT_NE(cv, nullptr);
  // The length 50 is divided by each range: 50 / 4 = 12.5 in U and 50 / 1 = 50 in V. Values from
  // the first box would be the other way round.
  EXPECT_DOUBLE_EQ(cv->GetLu(), 50.0 / 4.0);
  EXPECT_DOUBLE_EQ(cv->GetLv(), 50.0);
  const auto a = Result(*reused), b = Result(*fresh);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->GetNumberOfCPsU(), b->GetNumberOfCPsU());
  ASSERT_EQ(a->GetNumberOfCPsV(), b->GetNumberOfCPsV());
  for (int k = 0; k < a->GetNumberOfCPsU() * a->GetNumberOfCPsV(); ++k) {
    const QORMathPoint &p = a->GetControlPoints()[k], &q = b->GetControlPoints()[k];
    // Comparing bit patterns is stricter than comparing numbers: 0.0 and -0.0 would differ. The
    // wave moves along z, so this is the coordinate that carries the solution.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(p.GetZ()), std::bit_cast<std::uint64_t>(q.GetZ()));
  }
}

TEST(PlateFE, TwoRunsGiveTheSameBits) {
  auto first = SmallRefiningPlate(), second = SmallRefiningPlate();
  const int r1 = first->Run();
  const auto a = Result(*first);
  // Repeating the run on a plate that has already refined tests that knots and weights from the
  // first run do not influence the second.
  EXPECT_EQ(first->Run(), r1);  // the same solver again
  const auto b = Result(*first);
  EXPECT_EQ(second->Run(), r1);  // another solver
  const auto c = Result(*second);
  ASSERT_TRUE(a && b && c);
  for (const auto* s : {b.get(), c.get()}) {
    // Equal pole counts come first, since one index is used for both surfaces.
    ASSERT_EQ(s->GetNumberOfCPsU(), a->GetNumberOfCPsU());
    ASSERT_EQ(s->GetNumberOfCPsV(), a->GetNumberOfCPsV());
    for (int k = 0; k < a->GetNumberOfCPsU() * a->GetNumberOfCPsV(); ++k) {
      const QORMathPoint &p = a->GetControlPoints()[k], &q = s->GetControlPoints()[k];
      EXPECT_EQ(std::bit_cast<std::uint64_t>(p.GetX()), std::bit_cast<std::uint64_t>(q.GetX()));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(p.GetZ()), std::bit_cast<std::uint64_t>(q.GetZ()));
    }
  }
  // The first solver has run twice and the second once, so the energy must not depend on the
  // number of runs.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(first->GetFinalEnergy()),
            std::bit_cast<std::uint64_t>(second->GetFinalEnergy()));
}

// The largest pole displacement, against the poles of the deformation handed out.
TEST(PlateFE, MaxPoleNormMeasuresTheDeformation) {
  auto plate = SmallRefiningPlate();
  ASSERT_LE(plate->Run(), kSuccess);
  const auto delta = Delta(*plate);
  double largest = 0.0;
  // The norm is rebuilt from the poles themselves and not from sampled points, which may lie
  // closer to zero than the poles.
  for (int k = 0; k < delta->GetNumberOfCPsU() * delta->GetNumberOfCPsV(); ++k) {
    const QORMathPoint& p = delta->GetControlPoints()[k];
    largest = std::max(largest,
                       std::sqrt(p.GetX() * p.GetX() + p.GetY() * p.GetY() + p.GetZ() * p.GetZ()));
  }
  double norm = 0.0;
  EXPECT_EQ(plate->GetMaxPoleNorm(norm), kSuccess);
  EXPECT_DOUBLE_EQ(norm, largest);
  // Shows that the plate has really been deformed, so that the equality above is not just 0
  // against 0.
  EXPECT_GT(norm, 0.1);
}

// ---- Knot budget, change of variables, linear constraints alone -------------------------------

namespace {

// A solved plate whose deformation keeps the 4 × 4 spans of its surface.
std::unique_ptr<QORMathPlateFE> FourByFour(int iLevel) {
  const Box box;
  auto plate = NewPlate();
  plate->SetCodeLevel(iLevel);
  plate->SetDefineInit(1);
  // No iterations are granted in any step. Together with affine targets, which need no refinement,
  // this keeps the spans at 4 × 4, the starting point for the counts in the table.
  plate->SetIterationsOfSteps(0, 0, 0, 0);
  plate->SetSurface(Bilinear(box, 4, 4).get(), 1.0, 50.0);
  Load(*plate, GridSites(box, 4, 1e-3), AffineField());
  EXPECT_LE(plate->Run(), kSuccess);
  return plate;
}

// A row gives the budget, the directions that may be cut, the highest number of cuts and the two
// counts expected. The total is used when both maxima are 0.
struct CutsCase {
  const char* name;
  int level, total, maxU, maxV;  // maxU, maxV ≥ 1: per-direction maxima
  bool u, v;
  int iMax, nbU, nbV;
};

class AllowedCuts : public testing::TestWithParam<CutsCase> {};

}  // namespace

// New counts keep the product near the budget and never go below zero.
TEST_P(AllowedCuts, ShareTheBudgetOfSpans) {
  const CutsCase& c = GetParam();
  auto plate = FourByFour(c.level);
  // A negative maximum also selects the limits for each direction, so the row with -1 tests a
  // limit below one and not the total.
  if (c.maxU != 0 || c.maxV != 0) {
    plate->SetMaxNumberOfSpansUV(c.maxU, c.maxV);
  } else {
    plate->SetMaxNumberOfSpans(c.total);
  }
  QORMathPlateFEImp& imp = Imp(*plate);
  // The order matters to the test: the deformation is selected, then saved for cutting in U and in
  // V, and only then are the allowed cuts computed from it.
  ASSERT_EQ(imp.SelectDeltaSurface(1), kSuccess);
  ASSERT_EQ(imp.SaveDeltaSurfaceForCutU(), kSuccess);
  ASSERT_EQ(imp.SaveDeltaSurfaceForCutV(), kSuccess);
  const auto delta = Delta(*plate);
  ASSERT_EQ(SpansU(*delta), 4);
  ASSERT_EQ(SpansV(*delta), 4);
  // The value -7 is not a possible count, so the expected zeros have to be written by the call.
  int nU = -7, nV = -7;
  ASSERT_EQ(imp.ComputeAllowedCuts(c.u, c.v, nU, nV, c.iMax), kSuccess);
  EXPECT_EQ(nU, c.nbU);
  EXPECT_EQ(nV, c.nbV);
}

// Starting from 4 × 4 spans, a total of 256 allows 16 × 16, hence 12 new ones each way. With U
// alone it is 256 / 4 − 4 = 60. The maxima 10 and 3 give 10 − 4 = 6 and nothing. A total of 20
// leaves 4 patches, one cut across the four rows; 19 leaves 3, too few for it.
INSTANTIATE_TEST_SUITE_P(
    Budgets, AllowedCuts,
    testing::Values(
        // x = 240, h = 120, a = b = 34, r = 16/34: 16 spans each way.
        CutsCase{"total256", 3, 256, 0, 0, true, true, 100, 12, 12},
        CutsCase{"total256Capped", 3, 256, 0, 0, true, true, 5, 5, 5},
        CutsCase{"total256UOnly", 3, 256, 0, 0, true, false, 100, 60, 0},
        CutsCase{"perDirection", 3, 0, 10, 3, true, true, 100, 6, 0},
        CutsCase{"overBudget", 3, 8, 0, 0, true, true, 100, 0, 0},
        CutsCase{"overBudgetUOnly", 3, 8, 0, 0, true, false, 100, 0, 0},
        CutsCase{"directionMaximumBelowOne", 3, 0, -1, 5, true, true, 100, 0, 0},
        // From level 11 a budget below one row of patches goes to one direction.
        CutsCase{"rowBudgetLevel11", 11, 19, 0, 0, true, true, 100, 0, 0},
        CutsCase{"smallBudgetUOnly", 11, 20, 0, 0, true, false, 100, 1, 0}),
    [](const testing::TestParamInfo<CutsCase>& i) { return std::string(i.param.name); });

// Lu and Lv bring the ranges to the normalisation length, the anisotropy shrinking one of
// them; an anisotropy that is not positive counts as 1.
TEST(PlateFE, ChangeOfVariablesFollowsRangesAndAnisotropy) {
  struct Case {
    double anisotropy, lu, lv;
  };
  const Box box{0.0, 1.0, 0.0, 2.0};
  // The range of U is 1 and that of V is 2, so the plain factors are 50 and 25. An anisotropy of 2
  // halves Lu to 25, and 0.5 halves Lv to 12.5; the other factor stays.
  for (const Case c : {Case{1.0, 50.0, 25.0}, Case{2.0, 25.0, 25.0}, Case{0.5, 50.0, 12.5},
                       Case{0.0, 50.0, 25.0}, Case{-3.0, 50.0, 25.0}}) {
    auto plate = NewPlate();
    plate->SetSurface(Bilinear(box).get(), c.anisotropy, 50.0);
    QORMathPlateFEImp& imp = Imp(*plate);
    int mU = 0, mV = 0;
    // Called directly instead of through Run, so the change of variables is tested without
    // constraints or a solve. InitFunction comes first here and InitChangementVariables follows
    // it.
    ASSERT_EQ(imp.InitFunction(3, 3, 2, mU, mV), kSuccess);
    EXPECT_EQ(mU, 1);
    EXPECT_EQ(mV, 1);
    ASSERT_EQ(imp.InitChangementVariables(), kSuccess);
    const QORChangementVariables* cv = imp.GetChangementVariables();
    ASSERT_NE(cv, nullptr);
    EXPECT_DOUBLE_EQ(cv->GetLu(), c.lu) << c.anisotropy;
    EXPECT_DOUBLE_EQ(cv->GetLv(), c.lv) << c.anisotropy;
  }
}

// A solver loaded with linear-XYZ constraints alone has no pinpoint container to scale.
TEST(PlateFE, LinearConstraintsAloneAreSolved) {
  const Box box;
  const Field field = AffineField();
  auto plate = NewPlate();
  const auto surface = Bilinear(box);
  plate->SetSurface(surface.get(), 1.0, 50.0);
  auto xyz = QORHolder<QORIMathPlateLXYZCArray>::Adopt(CreateLXYZCArray());
  std::vector<double> tolerances;
  for (const Site& s : GridSites(box, 3, 1e-4)) {
    auto one = Pinpoints({s}, field);
    // One pinpoint with factor 1 is an ordinary position target written as a linear constraint, so
    // the expected answer is the affine map again.
    const double lambda[1] = {1.0};
    xyz->AddConstraint(one.get(), QORMathMxNMatrix(1, 1, lambda));
    // One tolerance for each constraint, in the order in which they were added.
    tolerances.push_back(1e-4);
  }
  plate->AddLinearXYZConstraints(xyz.get(), tolerances.data());
  ASSERT_EQ(plate->Run(), kSuccess);
  const auto result = Result(*plate);
  ASSERT_NE(result, nullptr);
  EXPECT_LT(FieldGap(*result, *surface, field, box), 1e-6);
}

// ---- Lifecycle and dumps -----------------------------------------------------------------------

TEST(PlateFE, RemovedConstraintsKeepTheResultAndTheDumpGrowsWithItsLevel) {
  auto plate = SmallRefiningPlate();
  {
    qortest::TraceCapture trace;
    plate->Dump(1);
    EXPECT_NE(trace.Text().find("===== Dump PlateFE (Level : 3) ==========="), std::string::npos);
    // Looks at what must be absent: the dump before a run may not show an energy that has not been
    // computed.
    EXPECT_EQ(trace.Text().find("Energie Finale"), std::string::npos);  // nothing solved yet
  }
  ASSERT_LE(plate->Run(), kSuccess);
  const auto before = Result(*plate);
  plate->RemoveAllConstraints();
  // Without constraints the run ends before solving, and the result of the previous run is still
  // handed out.
  EXPECT_EQ(plate->Run(), kNotAvailable);
  const auto after = Result(*plate);
  ASSERT_TRUE(before && after);
  const Box box{0.0, 4.0, 0.0, 3.0};
  // Exactly 0 is asked, because the second result must be the old one and not a new solution close
  // to it.
  EXPECT_EQ(FieldGap(
                *after, *before, [](double, double, int, int) { return QORMathVector(); }, box),
            0.0);
  // Each level gets its own capture, so the three texts can be compared without finding lines of
  // another dump.
  auto dump = [&](int iLevel) {
    qortest::TraceCapture trace;
    plate->Dump(iLevel);
    return trace.Text();
  };
  const std::string one = dump(1), two = dump(2), three = dump(3);
  for (const std::string* text : {&one, &two, &three}) {
    EXPECT_NE(text->find("    - Scale: 1"), std::string::npos);
    EXPECT_NE(text->find("    - Bounds         : 0 4 0 3"), std::string::npos);
    EXPECT_NE(text->find("    - Energie Finale : "), std::string::npos);
    EXPECT_NE(text->find("    - Number of spans on DeltaSurface are: "), std::string::npos);
  }
  // The levels build on one another: the knots appear from level 2, the old energy at level 3.
  // Each is checked as present at its own level and missing just below.
  EXPECT_EQ(one.find("    - Result Surface U Knots :"), std::string::npos);
  EXPECT_NE(two.find("    - Result Surface U Knots :\n0 ; "), std::string::npos) << two;
  EXPECT_NE(two.find("    - Init Surface V Knots :"), std::string::npos);
  EXPECT_EQ(two.find("    - OLD Energie    : "), std::string::npos);
  EXPECT_NE(three.find("    - OLD Energie    : "), std::string::npos);
  EXPECT_NE(three.find(" Weights of PPC :"), std::string::npos);
}
