// Coordinates, parameters and tolerances that are not finite, at the exported operators:
// each is refused with the operator's code (or ends without a result), never taken for a
// success, and no call crashes or runs without end.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../fillet/QORFilletScene.h"
#include "../filling/QORFillingHoles.h"
#include "PlateFE/src/solvers/QORMathBeamFEImp.h"
#include "QORApproxCurve.h"
#include "QORApproxSurface.h"
#include "QORBuildPlateDeform.h"
#include "QORCContactLocation.h"
#include "QORContactCreators.h"
#include "QORDmxFSImproveConnections.h"
#include "QORFillingSurfaceEnergy.h"
#include "QORGeoFilling.h"
#include "QORGeoIsoMeshExtractor.h"
#include "QORGeoRockMeshExtractor.h"
#include "QORICContact.h"
#include "QORIPContact.h"
#include "QORMathFEInterpol.h"
#include "QORMathPlateFE.h"
#include "QORPContactLocation.h"
#include "QORPowerCurveSmooth.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORLine.h"
#include "geometry/QORNurbsCurve.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "math/QORMathBox.h"
#include "math/QORMathFunctionX.h"
#include "math/QORMathSetOfPointsND.h"
#include "math/QORTolerance.h"
#include "nurbs/QORMathNurbsMultiForm.h"
#include "support/QORPlateProblem.h"
#include "support/QORTestRocks.h"
#include "support/QORTestSupport.h"
#include "system/QORError.h"
#include "system/QORList.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {

// Quiet values pass through arithmetic without trapping. A NaN also makes every ordered comparison
// false, so a test such as "tolerance <= 0" lets it through, while an infinity passes that same
// test as a large positive number. That is why the tables try both kinds.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A call of an operator with one value not finite, and what it gives: a code other than
// success. A kernel error thrown at the door also refuses.
struct Row {
  const char* name;
  // The call runs only inside the test body, through Guarded, so building the tables at start-up
  // runs no operator and cannot throw from one.
  std::function<int()> call;
};

// GoogleTest finds this overload by argument-dependent lookup. Without it a failing row would be
// printed as the raw bytes of the struct, since a std::function has no printer.
void PrintTo(const Row& iRow, std::ostream* oStream) {
  *oStream << iRow.name;
}

// Only QORError counts as a refusal. An exception of another type leaves this function and
// GoogleTest reports the row as failed, so widening the catch would hide such cases.
int Guarded(const std::function<int()>& iCall) {
  try {
    return iCall();
  } catch (const QORError&) {
    return kFailure;
  }
}

// One fixture serves all the tables. The prefix of each INSTANTIATE_TEST_SUITE_P keeps them apart,
// so ScaleNaN can stand in both the plate and the beam tables, as
// PlateSolver/NonFinite.IsRefused/ScaleNaN and BeamSolver/NonFinite.IsRefused/ScaleNaN.
class NonFinite : public ::testing::TestWithParam<Row> {};

TEST_P(NonFinite, IsRefused) {
  qortest::TraceCapture trace;  // the refusals' messages stay out of the test's output
  // Any code but kSuccess passes, and the particular code is not pinned down. A helper that breaks
  // for another reason would therefore pass too, which is what the baseline test at the end rules
  // out.
  EXPECT_NE(Guarded(GetParam().call), kSuccess);
}

// The name becomes part of the test's name, so a row's name must be unique within its table and
// made only of letters, digits and underscores.
std::string RowName(const ::testing::TestParamInfo<Row>& iInfo) {
  return iInfo.param.name;
}

// ---- Filling ----------------------------------------------------------------------------

struct Tolerances {
  // The defaults are the finite values of the baseline, so FillCap({}) is the valid call, and a
  // row repeats them for the tolerances it does not spoil.
  double g0 = 0.01, g1 = 0.5, g2 = 0.05;
};

// A G1 five-sided cap (G2 when iOrder is 2) with the given tolerances and limits of the
// first side; the code of the first add that refuses, else of the run, and never success
// with a surface that is not finite.
int FillCap(Tolerances iTol, short iOrder = 1, std::optional<double> iFirstLow = {},
            double iRadius = 100.0) {
  // Declared first and so destroyed last: the hole and the filling made below go before the
  // factory they were made with.
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, iRadius, 5, M_PI / 6);
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  for (std::size_t i = 0; i < hole.sides.size(); ++i) {
    QORCrvLimits limits = hole.sides[i]->GetLimits();
    // Only the low end of the first side is replaced, its high end stays as it was. The optional
    // tells "not given" from a value, which no reserved number could do here, since NaN is itself
    // one of the values tried.
    if (i == 0 && iFirstLow) limits = QORCrvLimits(*iFirstLow, limits.GetHigh().GetParam());
    const int index =
        fill->AddConstraint(hole.sides[i], limits, iOrder, 1, iTol.g0, iTol.g1, iTol.g2);
    // The adds are expected to answer 1, 2, 3 and so on in order. An answer of 0 becomes kFailure,
    // and any other unexpected answer is returned as it stands, so a negative refusal keeps its
    // own code.
    if (index != static_cast<int>(i) + 1) return index == 0 ? kFailure : index;
  }
  fill->SetLevel(2);
  const int code = fill->Run();
  if (code != kSuccess) return code;
  const QORNurbsSurface* s = fill->GetSurface();
  if (!s) return kFailure;
  for (int i = 1; i <= s->GetNumberOfCPsU(); ++i)
    for (int j = 1; j <= s->GetNumberOfCPsV(); ++j) {
      const QORMathPoint p = s->GetControlPoint(i, j);
      // In the rows kSuccess is the answer that fails the test. A run that claims success but
      // leaves a NaN or infinite control point is thus reported as the success it claimed. One
      // test of the sum covers the three coordinates, because a NaN or an infinity among them
      // never gives a finite sum.
      if (!std::isfinite(p.GetX() + p.GetY() + p.GetZ())) return kSuccess;  // success, with NaN
    }
  return std::isfinite(fill->GetG0MaxDeviation()) ? kSuccess : kFailure;
}

// Each row spoils one value only. The G2 tolerance row also asks for order 2, so that the sides
// are constrained up to the order this tolerance belongs to.
const Row kFillingRows[] = {
    {"G0ToleranceNaN",
     [] {
       return FillCap({kNaN, 0.5, 0.05});
     }},
    {"G0ToleranceInfinite",
     [] {
       return FillCap({kInf, 0.5, 0.05});
     }},
    {"G1ToleranceNaN",
     [] {
       return FillCap({0.01, kNaN, 0.05});
     }},
    {"G1ToleranceInfinite",
     [] {
       return FillCap({0.01, kInf, 0.05});
     }},
    {"G2ToleranceNaN",
     [] {
       return FillCap({0.01, 0.5, kNaN}, 2);
     }},
    {"LimitNaN", [] { return FillCap({}, 1, kNaN); }},
    {"LimitMinusInfinity", [] { return FillCap({}, 1, -kInf); }},
    {"NeighbourOfRadiusNaN", [] { return FillCap({}, 1, {}, kNaN); }},
    {"NeighbourOfInfiniteRadius", [] { return FillCap({}, 1, {}, kInf); }},
};
INSTANTIATE_TEST_SUITE_P(Filling, NonFinite, ::testing::ValuesIn(kFillingRows), RowName);

// ---- Plate-deformation builder, driven directly --------------------------------------

// An adder's answer as a code: an index is success, 0 a failure, a negative its refusal.
int AddCode(int iIndex) {
  // For example 3 gives kSuccess, 0 gives kFailure and -2 stays -2.
  return iIndex > 0 ? kSuccess : (iIndex == 0 ? kFailure : iIndex);
}

// The cap's sides as G1 boundaries of a builder; the first add that refuses, else 0.
int AddCapSides(QORBuildPlateDeform& ioBuilder, const qorfill::Hole& iHole, double iTolG0) {
  for (QORPCurve* side : iHole.sides) {
    // CreateContact may answer null for a tolerance or a side it refuses. The null is handed on to
    // the builder, whose answer decides, and only the release is skipped.
    QORICContact* contact = CreateContact(side, &side->GetLimits(), 1, 1, iTolG0, 0.5, 0.05);
    QORCContactLocation* loc = CreateCContactLocation();
    loc->SetCurve(side, &side->GetLimits());
    // The flag is passed by address, so it lives in the loop body, where it outlasts both the add
    // and the release of the location.
    const unsigned char bound = 1;
    loc->SetIsBound(&bound);
    const int index = ioBuilder.AddCurveConstraint(loc, contact, nullptr);
    // Both references are given up before the answer is looked at, so the early return on a
    // refusal leaves neither behind.
    loc->Release();
    if (contact) contact->Release();
    if (const int code = AddCode(index); code != kSuccess) return code;
  }
  return kSuccess;
}

// A point to pass through at iPoint; the builder's answer to the add.
int AddPoint(QORBuildPlateDeform& ioBuilder, const QORMathPoint& iPoint) {
  QORPContactLocation* loc = CreatePContactLocation();
  // The location and the contact are given the same point, so at the add there is no gap between
  // where the constraint sits and what it asks for.
  const double xyz[3] = {iPoint.GetX(), iPoint.GetY(), iPoint.GetZ()};
  loc->SetPoint(xyz);
  QORIPContact* contact = CreateContact(iPoint, 0.01);
  // The raw index is returned rather than a code, because PointSetAfterARun needs it afterwards to
  // name the constraint. Callers that want a code pass it through AddCode.
  const int index = ioBuilder.AddPointConstraint(loc, contact, nullptr);
  loc->Release();
  if (contact) contact->Release();
  return index;
}

using CapStep = std::function<int(QORBuildPlateDeform&, const qorfill::Hole&)>;

// The cap of a sphere of radius iRadius, its sides added with the given G0 tolerance,
// then iThen (by default a run). The first call that refuses, else the last one's code.
int BuildCap(double iRadius, double iTolG0, const CapStep& iThen = {}) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, iRadius, 5, M_PI / 6);
  QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
  QORBuildPlateDeform* builder = CreateDeform(&factory, config);
  int code = AddCapSides(*builder, hole, iTolG0);
  // An empty step means a plain run. When a side has been refused the step is skipped, and the
  // code of that refusal is what the caller sees.
  if (code == kSuccess) code = iThen ? iThen(*builder, hole) : builder->Run();
  // The builder goes before the configuration it was created with, and the factory goes last, at
  // the end of the scope. The steps return codes instead of removing anything themselves, so this
  // is the one place of clean-up.
  RemoveDeform(builder);
  QORSoftwareConfigurationRelease(config);
  return code;
}

const QORMathPoint kCentre(100.0, 0.0, 0.0);  // of the cap of radius 100

// A point to pass through at iPoint, then a run.
CapStep PointAdded(QORMathPoint iPoint) {
  // The point is captured by value, since the step is called after PointAdded has returned and its
  // parameter is gone.
  return [iPoint](QORBuildPlateDeform& ioBuilder, const qorfill::Hole&) {
    const int added = AddCode(AddPoint(ioBuilder, iPoint));
    return added != kSuccess ? added : ioBuilder.Run();
  };
}

// The cap's centre to pass through, a run, then the point's contact set at iPoint and an
// update.
CapStep PointSetAfterARun(QORMathPoint iPoint) {
  return [iPoint](QORBuildPlateDeform& ioBuilder, const qorfill::Hole&) {
    // The point starts at a finite place, so the add and the first run are expected to succeed and
    // the bad value first appears in SetPointContact. This exercises the change of an existing
    // constraint, which PointAdded does not reach.
    const int index = AddPoint(ioBuilder, kCentre);
    if (index <= 0) return AddCode(index);
    if (const int code = ioBuilder.Run(); code != kSuccess) return code;
    QORIPContact* contact = CreateContact(iPoint, 0.01);
    const int set = ioBuilder.SetPointContact(index, contact);
    if (contact) contact->Release();
    // The change may be refused either when it is set or by the update that follows. Either code
    // counts.
    return set != kSuccess ? set : ioBuilder.Update();
  };
}

// A run, then the first side's contact given again with the G0 tolerance iTolG0, and a
// run again.
CapStep SideSetAfterARun(double iTolG0) {
  return [iTolG0](QORBuildPlateDeform& ioBuilder, const qorfill::Hole& iHole) {
    if (const int code = ioBuilder.Run(); code != kSuccess) return code;
    QORPCurve* side = iHole.sides.front();
    QORICContact* contact = CreateContact(side, &side->GetLimits(), 1, 1, iTolG0, 0.5, 0.05);
    // Index 1 stands for the first side, because AddCapSides adds the sides in order to a builder
    // that is still empty. Adding something before them would make this call change another
    // constraint.
    const int set = ioBuilder.SetContact(1, contact);
    if (contact) contact->Release();
    return set != kSuccess ? set : ioBuilder.Run();
  };
}

// The bad values sit in different coordinates, x for the NaN and y for the infinity, so a check
// that looks at the first coordinate alone does not satisfy both rows.
const QORMathPoint kPointNaN(kNaN, 0.0, 0.0), kPointInf(100.0, kInf, 0.0);

const Row kBuilderRows[] = {
    {"NeighbourOfRadiusNaN", [] { return BuildCap(kNaN, 0.01); }},
    {"G0ToleranceNaN", [] { return BuildCap(100.0, kNaN); }},
    {"PointNaN", [] { return BuildCap(100.0, 0.01, PointAdded(kPointNaN)); }},
    {"PointInfinite", [] { return BuildCap(100.0, 0.01, PointAdded(kPointInf)); }},
    {"PointSetToNaNAfterARun", [] { return BuildCap(100.0, 0.01, PointSetAfterARun(kPointNaN)); }},
    {"SideToleranceSetToNaNAfterARun",
     [] { return BuildCap(100.0, 0.01, SideSetAfterARun(kNaN)); }},
};
INSTANTIATE_TEST_SUITE_P(Builder, NonFinite, ::testing::ValuesIn(kBuilderRows), RowName);

// ---- Fillet improvement ----------------------------------------------------------------

// A disturbed fillet between a floor and a wall, improved with the given tolerances and
// plate coefficient. The run answers 1 for an improvement, 0 when it refuses.
int ImproveFillet(double iTolG0, double iTolG1, double iCoefficient) {
  QORGeoFactory factory;
  QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
  QORPlane* floor = qorfillet::MakeFloor(factory);
  QORPlane* wall = qorfillet::MakeWall(factory);
  QORNurbsSurface* fillet = qorfillet::MakeFillet(factory, 0.0, qorfillet::kUniform, true);
  std::unique_ptr<QORDmxImproveFilletSurfaces> op(
      QORCreateDmxFSImproveFilletSurfaces(&factory, config));
  op->SetInputs(floor, wall, fillet, 2, nullptr, -1, nullptr, -1);
  op->SetTolerances(iTolG0, iTolG1, 0.05, 0.05);
  op->SetPlateCoefficient(iCoefficient);
  const int improved = op->Run();
  // Deleted by hand because the unique_ptr would otherwise hold the operator until the end of the
  // function, after the configuration it was created with has been released.
  op.reset();
  QORSoftwareConfigurationRelease(config);
  // Only the answer 1 is an improvement. The operator's own convention is turned into a status
  // code here, so that the shared test can compare it with kSuccess.
  return improved == 1 ? kSuccess : kFailure;
}

const Row kFilletRows[] = {
    {"G0ToleranceNaN", [] { return ImproveFillet(kNaN, 0.5, 1.0); }},
    {"G1ToleranceInfinite", [] { return ImproveFillet(0.001, kInf, 1.0); }},
    {"PlateCoefficientNaN", [] { return ImproveFillet(0.001, 0.5, kNaN); }},
};
INSTANTIATE_TEST_SUITE_P(FilletImprovement, NonFinite, ::testing::ValuesIn(kFilletRows), RowName);

// ---- Curve smoothing --------------------------------------------------------------------

struct SmoothCase {
  // The defaults describe the valid case, and a row names just the fields it changes. Designated
  // initialisers must follow the order of declaration, so moving a field can stop the rows from
  // compiling. A badPoint of -1 means that no point is spoilt.
  double tolerance = 0.01;
  double tangencyTolerance = 0.5;
  int badPoint = -1;
  double badValue = 0.0;
  QORMathVector firstTangent = QORMathVector();
};

int Smooth(const SmoothCase& iCase) {
  constexpr int kCount = 40;
  QORMathSetOfPointsNDTwoTangents points(3, kCount);
  for (int i = 0; i < kCount; ++i) {
    const double t = 0.1 * i;
    // Forty points on a helix of radius 10, with t from 0 to 3.9. The curve leaves its first point
    // along (0, 10, 1), so the tangent (0, 1, 0) used by the rows and the baseline is close to its
    // real direction.
    points.SetPoint(i, {10.0 * std::cos(t), 10.0 * std::sin(t), t});
  }
  if (iCase.badPoint >= 0) {
    QORMathPoint p = points.GetPoint(iCase.badPoint);
    // Only y changes. For point 7, t is 0.7 and y goes from about 6.44 to the bad value, while x
    // and z stay finite.
    p.SetY(iCase.badValue);
    points.SetPoint(iCase.badPoint, p);
  }
  // A zero vector stands for "no tangent given". A tangent with a NaN component has a NaN norm,
  // and NaN != 0.0 is true, so it does reach the operator; written as "Norm() > 0.0" the test
  // would drop it silently.
  if (iCase.firstTangent.Norm() != 0.0) points.SetFirstTangent(iCase.firstTangent);
  QORGeoFactory factory;
  std::unique_ptr<QORPowerCurveSmooth> smooth(
      CreatePowerCurveSmoothOp(&factory, &points, iCase.tolerance, 5, 30, nullptr));
  smooth->SetTangencyTolerance(iCase.tangencyTolerance);
  return smooth->Run();
}

const Row kSmoothingRows[] = {
    {"ToleranceNaN", [] { return Smooth({.tolerance = kNaN}); }},
    {"ToleranceInfinite", [] { return Smooth({.tolerance = kInf}); }},
    {"TangencyToleranceNaN",
     [] {
       return Smooth({.tangencyTolerance = kNaN, .firstTangent = {0, 1, 0}});
     }},
    {"PointNaN", [] { return Smooth({.badPoint = 7, .badValue = kNaN}); }},
    {"PointInfinite", [] { return Smooth({.badPoint = 0, .badValue = kInf}); }},
    {"TangentNaN",
     [] {
       return Smooth({.firstTangent = {0, kNaN, 0}});
     }},
};
INSTANTIATE_TEST_SUITE_P(Smoothing, NonFinite, ::testing::ValuesIn(kSmoothingRows), RowName);

// ---- Approximation ----------------------------------------------------------------------

int ApproxHelix(double iTolerance) {
  QORGeoFactory factory;
  // The curve is a plane circle of radius 10 with limits from 0 to 20.
  QORCurve* circle = factory.CreateCircle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 10.0, {0.0, 20.0});
  // The operator is created to be run by its caller, which leaves room to set the tolerance before
  // Run.
  QORApproxCurve* approx = CreateApproxCurve(&factory, circle, QORSkillRunByCaller);
  approx->SetTolerance(iTolerance);
  const int code = approx->Run();
  Remove(approx);
  return code;
}

int ApproxCap(double iTolerance) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, 100.0, 4, M_PI / 6);
  // Only the neighbour surface of the hole is approximated, on a window of 0.3 to each side of the
  // parameter origin. The limits are handed over by address and stay alive until after the run.
  QORSurLimits limits({-0.3, -0.3}, {0.3, 0.3});
  QORApproxSurface* approx =
      CreateApproxSurface(&factory, hole.neighbour.get(), QORSkillRunByCaller);
  approx->SetLimits(&limits);
  approx->SetTolerance(iTolerance);
  const int code = approx->Run();
  Remove(approx);
  return code;
}

const Row kApproxRows[] = {
    {"CurveToleranceNaN", [] { return ApproxHelix(kNaN); }},
    {"CurveToleranceInfinite", [] { return ApproxHelix(kInf); }},
    {"SurfaceToleranceNaN", [] { return ApproxCap(kNaN); }},
    {"SurfaceToleranceInfinite", [] { return ApproxCap(kInf); }},
};
INSTANTIATE_TEST_SUITE_P(Approximation, NonFinite, ::testing::ValuesIn(kApproxRows), RowName);

// ---- Plate solver -----------------------------------------------------------------------

struct PlateCase {
  double scale = 1.0;
  double anisotropy = 1.0;
  double normalisation = 50.0;
  double energy = 1.0;
  double target = 0.0;
};

int PlateRun(const PlateCase& iCase) {
  const qorplate::Box box;
  std::unique_ptr<QORMathPlateFE> plate(CreatePlateFE(5, 5, 3));
  // Each setter's code is returned at once, so a row may be refused by the setter that takes its
  // bad value or later by Run.
  if (const int c = plate->SetScale(iCase.scale); c != kSuccess) return c;
  if (const int c =
          plate->SetSurface(qorplate::Bilinear(box).get(), iCase.anisotropy, iCase.normalisation);
      c != kSuccess)
    return c;
  if (const int c = plate->SetEnergyCoefficient(2, iCase.energy); c != kSuccess) return c;
  const auto sites = qorplate::GridSites(box, 3, 1e-3);
  const double target = iCase.target;
  // The prescribed value at a site is 0.1 * u * v + target in z, for example 0.02 at u = 0.5 and v
  // = 0.4 with a target of 0. Derivatives get the default vector, so a NaN target spoils the
  // positions only.
  const auto array = qorplate::Pinpoints(sites, [target](double u, double v, int du, int dv) {
    return du + dv == 0 ? QORMathVector(0.0, 0.0, 0.1 * u * v + target) : QORMathVector();
  });
  const std::vector<double> tolerances = qorplate::Tolerances(sites);
  // The sites' targets have no setter whose code is read here, so a NaN target has to show in the
  // code of Run. The array and the tolerances are locals that are still alive during that run.
  plate->AddPinpointConstraints(array.get(), tolerances.data(), 0);
  return plate->Run();
}

const Row kPlateRows[] = {
    {"ScaleNaN", [] { return PlateRun({.scale = kNaN}); }},
    {"AnisotropyNaN", [] { return PlateRun({.anisotropy = kNaN}); }},
    {"NormalisationInfinite", [] { return PlateRun({.normalisation = kInf}); }},
    {"EnergyCoefficientNaN", [] { return PlateRun({.energy = kNaN}); }},
    {"TargetNaN", [] { return PlateRun({.target = kNaN}); }},
};
INSTANTIATE_TEST_SUITE_P(PlateSolver, NonFinite, ::testing::ValuesIn(kPlateRows), RowName);

// ---- Beam solver ------------------------------------------------------------------------

int BeamSettings(double iScale, double iEnergy) {
  // Nothing is run here, so the refusal must come from the setters themselves. The energy row
  // passes a scale of 1.0 to get beyond the first of them.
  QORMathBeamFEImp beam(5, 3);
  if (const int c = beam.SetScale(iScale); c != kSuccess) return c;
  return beam.SetEnergyCoefficient(2, iEnergy);
}

const Row kBeamRows[] = {
    {"ScaleNaN", [] { return BeamSettings(kNaN, 1.0); }},
    {"ScaleInfinite", [] { return BeamSettings(kInf, 1.0); }},
    {"EnergyCoefficientNaN", [] { return BeamSettings(1.0, kNaN); }},
};
INSTANTIATE_TEST_SUITE_P(BeamSolver, NonFinite, ::testing::ValuesIn(kBeamRows), RowName);

// ---- FE interpolation (and the beam beneath it) ---------------------------------------

// Eight values of sin(x / 2) at x = 0..7, value or parameter iBad replaced.
int Interpolate(int iBad, std::optional<double> iParameter, std::optional<double> iValue) {
  std::vector<double> x, y;
  for (int i = 0; i < 8; ++i) x.push_back(i), y.push_back(std::sin(0.5 * i));
  // iBad matters only when a replacement is given, so the baseline can pass 0 with two empty
  // optionals and leave the data as it is.
  if (iParameter) x[iBad] = *iParameter;
  if (iValue) y[iBad] = *iValue;
  QORMathFEInterpol interpol(nullptr, 8, x.data(), y.data(), 0, *QORGetDefaultTolerance());
  const int code = interpol.Run();
  // The function is taken into ownership before the code is looked at, so it is freed on the early
  // return as well.
  std::unique_ptr<QORMathFunctionX> f(interpol.GetFunction());
  if (code != kSuccess) return code;
  // The abscissa 3.5 lies between two data points, where sin(1.75) is about 0.984, so the value
  // has to come from the interpolation. A missing function or a value that is not finite counts as
  // a failure.
  return f && std::isfinite(f->Eval(3.5)) ? kSuccess : kFailure;
}

// The infinite parameter replaces the last one, so the sequence 0 to 6 and then infinity is still
// increasing and a check of the order alone would accept it. The NaN at index 5 makes each
// comparison with its neighbours false.
const Row kInterpolationRows[] = {
    {"ValueNaN", [] { return Interpolate(3, {}, kNaN); }},
    {"ValueInfinite", [] { return Interpolate(0, {}, kInf); }},
    {"ParameterNaN", [] { return Interpolate(5, kNaN, {}); }},
    {"ParameterInfinite", [] { return Interpolate(7, kInf, {}); }},
};
INSTANTIATE_TEST_SUITE_P(Interpolation, NonFinite, ::testing::ValuesIn(kInterpolationRows),
                         RowName);

// ---- Iso-mesh and rock extractors -------------------------------------------------------

struct IsoCase {
  // One data point is spoilt at most, either in its value or in its x coordinate. A badValue of 0
  // selects the coordinate.
  int badPoint = -1;
  double badCoordinate = 0.0;
  double badValue = 0.0;
  double cellSize = 1.5;
  double boxHigh = 12.0;
  double level = 0.0;
  double valueTolerance = 0.0;
};

int IsoSphere(const IsoCase& iCase) {
  std::vector<QORMathPoint> points;
  std::vector<double> values;
  for (int i = 0; i < 40; ++i) {
    // z runs from 0.975 down to -0.975 and never reaches 1 or -1, so the square root stays real
    // and each direction d has length 1 up to rounding.
    const double z = 1.0 - 2.0 * (i + 0.5) / 40, r = std::sqrt(1.0 - z * z), a = 2.39996 * i;
    const QORMathVector d(r * std::cos(a), r * std::sin(a), z);
    // Each turn adds two points: at index 2i one on the sphere of radius 8 with value 0, and at 2i
    // + 1 one beside it, at radius 9 with value -1 for odd i or radius 7 with value 1 for even i.
    // Values are thus positive inside. Bad point 3 is an outer one, 5 an inner one and 0 lies on
    // the sphere.
    points.push_back(QORMathPoint() + 8.0 * d), values.push_back(0.0);
    points.push_back(QORMathPoint() + (i % 2 ? 9.0 : 7.0) * d),
        values.push_back(i % 2 ? -1.0 : 1.0);
  }
  if (iCase.badPoint >= 0) {
    // NaN != 0.0 is true, so a NaN value takes this branch as intended.
    if (iCase.badValue != 0.0)
      values[iCase.badPoint] = iCase.badValue;
    else
      points[iCase.badPoint].SetX(iCase.badCoordinate);
  }
  std::unique_ptr<QORGeoIsoMeshExtractor> x(QORGeoIsoMeshExtractor::GeoIsoMeshExtractor(
      points.data(), values.data(), static_cast<int>(points.size()), nullptr));
  if (const int c = x->SetDefaultOptions(iCase.cellSize); c != kSuccess) return c;
  // With the default high corner the box reaches 12 in each direction and holds all the points,
  // which lie no farther out than 9. The rows change only the x of the high corner.
  if (const int c = x->SetBox(QORMathBox({-12, -12, -12}, {iCase.boxHigh, 12, 12})); c != kSuccess)
    return c;
  // Zero means that the setter is not called and the extractor keeps its own tolerance. A NaN
  // compares unequal to zero and is passed on.
  if (iCase.valueTolerance != 0.0)
    if (const int c = x->SetValueTolerance(iCase.valueTolerance); c != kSuccess) return c;
  if (const int c = x->Run(); c != kSuccess) return c;
  // The level is used only here, after a complete run, so the IsoLevelNaN row tests the refusal of
  // Extract and not that of Run.
  return x->Extract(iCase.level);
}

int RockWithBadPoint(double iZ) {
  // Starts as a success and is handed to GraniteSlab to bring back the outcome of its adds. A
  // contact refused there ends the row before anything is run.
  int added = kSuccess;
  std::unique_ptr<QORGeoRockMeshExtractor> x = qortest::GraniteSlab(added, iZ);
  if (added != kSuccess) return added;
  QORUnicodeString granite = "granite";
  // The name is passed as an array of one element and must match the rock that the slab is made
  // of.
  x->SetRocksToExtract(&granite, 1);
  if (const int c = x->Run(); c != kSuccess) return c;
  return x->Extract();
}

const Row kImplicitRows[] = {
    {"IsoValueNaN", [] { return IsoSphere({.badPoint = 3, .badValue = kNaN}); }},
    {"IsoPointNaN", [] { return IsoSphere({.badPoint = 5, .badCoordinate = kNaN}); }},
    {"IsoPointInfinite", [] { return IsoSphere({.badPoint = 0, .badCoordinate = -kInf}); }},
    {"IsoCellSizeNaN", [] { return IsoSphere({.cellSize = kNaN}); }},
    {"IsoBoxInfinite", [] { return IsoSphere({.boxHigh = kInf}); }},
    {"IsoLevelNaN", [] { return IsoSphere({.level = kNaN}); }},
    {"IsoValueToleranceNaN", [] { return IsoSphere({.valueTolerance = kNaN}); }},
    {"RockContactNaN", [] { return RockWithBadPoint(kNaN); }},
    {"RockContactInfinite", [] { return RockWithBadPoint(kInf); }},
};
INSTANTIATE_TEST_SUITE_P(Implicit, NonFinite, ::testing::ValuesIn(kImplicitRows), RowName);

// A box corner that is not a number is refused, not taken for the empty box ("no box").
const Row kIsoBoxRows[] = {
    {"IsoBoxCornerNaN", [] { return IsoSphere({.boxHigh = kNaN}); }},
};
INSTANTIATE_TEST_SUITE_P(IsoBox, NonFinite, ::testing::ValuesIn(kIsoBoxRows), RowName);

// ---- The same calls with finite values succeed: each row fails for its value alone ----

TEST(NonFiniteBaseline, TheSameCallsWithFiniteValuesSucceed) {
  qortest::TraceCapture trace;
  EXPECT_EQ(FillCap({}), kSuccess);
  EXPECT_EQ(FillCap({}, 2), kSuccess);
  EXPECT_EQ(BuildCap(100.0, 0.01), kSuccess);
  EXPECT_EQ(BuildCap(100.0, 0.01, PointAdded(kCentre)), kSuccess);
  EXPECT_EQ(BuildCap(100.0, 0.01, PointSetAfterARun(kCentre)), kSuccess);
  EXPECT_EQ(BuildCap(100.0, 0.01, SideSetAfterARun(0.01)), kSuccess);
  EXPECT_EQ(ImproveFillet(0.001, 0.5, 1.0), kSuccess);
  EXPECT_EQ(Smooth({.firstTangent = {0, 1, 0}}), kSuccess);
  EXPECT_EQ(ApproxHelix(0.01), kSuccess);
  EXPECT_EQ(ApproxCap(0.01), kSuccess);
  EXPECT_EQ(PlateRun({}), kSuccess);
  EXPECT_EQ(BeamSettings(1.0, 1.0), kSuccess);
  EXPECT_EQ(Interpolate(0, {}, {}), kSuccess);
  EXPECT_EQ(IsoSphere({}), kSuccess);
  EXPECT_EQ(RockWithBadPoint(5.0), kSuccess);
}

// ---- Surface energy: ends, and gives no number for corners or a tolerance not finite ---

TEST(NonFiniteEnergy, EndsWithoutANumber) {
  QORGeoFactory factory;
  const QORSurface* plane =
      factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, QORSurLimits({-1, -1}, {1, 1}));
  // The three cases share one test body, so the name is there to tell in the message which of them
  // failed. Each spoils a single value and keeps the others finite and within the plane's limits.
  const struct {
    const char* name;
    QORSurParam low, high;
    double tolerance;
  } rows[] = {{"corner NaN", {kNaN, 0.0}, {0.5, 0.5}, 1e-6},
              {"corner infinite", {0.0, 0.0}, {0.5, kInf}, 1e-6},
              {"tolerance NaN", {0.0, 0.0}, {0.5, 0.5}, kNaN}};
  for (const auto& row : rows) {
    QORFillingSurfaceEnergy energy(plane, row.low, row.high, row.tolerance);
    energy.Run();
    // The comparison is exact on purpose: a NaN is unequal to every number, so an energy that has
    // turned into NaN fails here, as an infinite one does.
    EXPECT_EQ(energy.GetEnergy(), 0.0) << row.name;
  }
}

}  // namespace
