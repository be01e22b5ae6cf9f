// A host that knows only the kernel: it loads the library, finds what the library
// registered and makes every operator through the builders of the dictionary. The
// results are compared with those of the library's own exported creators, called
// directly, and the fill is measured against the sphere it closes.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "QORGeoFilling.h"
#include "QORMathBeamFE.h"
#include "QORPowerCldPolygon.h"
#include "QORPowerCurveSmooth.h"
#include "binding/QORDictionary.h"
#include "binding/QORIJYXGeoFilling.h"
#include "binding/QORIJYXPowerCurveSmooth.h"
#include "binding/QORIJYXSurfacicGeoOpeItfBldr.h"
#include "binding/QORIKYXGeoFilling.h"
#include "engines/QORMathPlateCurvPPCArray.h"
#include "filling/QORFillingHoles.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsCurve.h"
#include "geometry/QORNurbsSurface.h"
#include "math/QORMathSetOfPointsND.h"
#include "nurbs/QORKnotVector.h"
#include "nurbs/QORMathNurbsMultiForm.h"

namespace {

// Drives a library loaded at run time from two sides: directly, through creators found by their
// mangled names, and through builders looked up in the dictionary. Library() performs the load on
// its first call; Exported and MakeBuilder turn the loaded library into typed pointers that the
// tests use. Fills, smoothed curves, beam results and clouds made both ways get the same inputs
// and are compared for exact equality. The later tests load the library in child processes to read
// its debug switches, and run nm on it to compare its dynamic symbols with two lists of names.
constexpr char kLibrary[] = QOR_MORVANE_LIBRARY;

// The library stays loaded for the program's life, as a host keeps it.
void* Library() {
  // The static runs dlopen once per process, and a failed load is remembered as null too. RTLD_NOW
  // makes an unresolved function fail here rather than at its first call; RTLD_LOCAL keeps the
  // library's symbols out of the global scope, so the tests must fetch them with dlsym.
  static void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

// Function may be a function type or a data type: Exported<int> gives an int* to an exported
// variable. Nothing checks it against the mangled name, so the two must be changed together.
template <class Function>
Function* Exported(const char* iMangledName) {
  // Callers check Library() first, because glibc gives a null handle a meaning of its own: it
  // searches the default scope. An absent symbol gives null, which the callers test as well.
  return reinterpret_cast<Function*>(dlsym(Library(), iMangledName));
}

// The creator hands back an untyped pointer that is cast straight to Builder, so iIID must be the
// identifier of that very interface. A missing entry or a code other than kQueryOk gives an empty
// holder.
template <class Builder>
QORHolder<Builder> MakeBuilder(const _GUID& iIID) {
  const QORDictionaryEntry* entry = QORLookUpDictionary("QORHYXObjectBuilder", iIID);
  void* out = nullptr;
  if (!entry || entry->creator(nullptr, &out) != kQueryOk) return nullptr;
  return QORHolder<Builder>::Adopt(static_cast<Builder*>(out));
}

// Before the load, the dictionary is empty: everything below comes from the library.
TEST(LoadedLibrary, RegistersFourEntriesAndThreeInterfaceMetaClasses) {
  // Both counts must be read before the first call of Library() in this process, since that call
  // is what fills the tables. A test that loads the library must therefore not run ahead of this
  // one.
  EXPECT_EQ(QORDictionarySize(), 0u);
  EXPECT_EQ(QORHYXItfMetaClass::Count(), 0u);
  ASSERT_NE(Library(), nullptr) << dlerror();
  EXPECT_EQ(QORDictionarySize(), 4u);
  EXPECT_NE(QORLookUpDictionary("AIXGEOPLATE", IID_QORIHYXDomainBinder), nullptr);
  EXPECT_NE(QORLookUpDictionary("QORSurfacicGeoFactory", IID_QORICreateInstance), nullptr);
  EXPECT_NE(QORLookUpDictionary("QORHYXObjectBuilder", IID_QORIJYXSurfacicGeoOpeItfBldr), nullptr);
  EXPECT_NE(QORLookUpDictionary("QORHYXObjectBuilder", IID_QORIKYXSurfacicGeoOpeItfBldr), nullptr);
  // This class name and this identifier both occur in entries found above, but not together: the
  // lookup has to match the pair.
  EXPECT_EQ(QORLookUpDictionary("QORHYXObjectBuilder", IID_QORICreateInstance), nullptr);
  EXPECT_EQ(QORHYXItfMetaClass::Count(), 3u);
}

// --- Filling -----------------------------------------------------------------------

constexpr double kRadius = 100.0, kTolG0 = 0.01, kTolG1 = 0.5, kTolG2 = 0.05;

// The starting values of -1 and null cannot pass for a successful run. The surface is only pointed
// to, not owned.
struct Fill {
  int code = -1;
  QORNurbsSurface* surface = nullptr;
  double g0 = -1.0, g1 = -1.0;
};

// One template drives the direct operator and both interfaces, so they get the same constraints,
// level and order of calls. The exact comparison of their results depends on that.
template <class Filling>
Fill FillCap(Filling& ioFill, const qorfill::Hole& iHole) {
  // Constraints go in before Run, and the deviations are read after it. The check is an EXPECT
  // because ASSERT needs a function that returns void.
  for (QORPCurve* side : iHole.sides)
    EXPECT_GT(ioFill.AddConstraint(side, side->GetLimits(), 1, 1, kTolG0, kTolG1, kTolG2), 0);
  ioFill.SetLevel(4);
  Fill fill;
  fill.code = ioFill.Run();
  fill.surface = ioFill.GetSurface();
  fill.g0 = ioFill.GetG0MaxDeviation();
  fill.g1 = ioFill.GetG1MaxDeviation();
  return fill;
}

// Samples an 11 by 11 grid over the box of iA and evaluates iB at the same parameters, so two
// surfaces of equal shape but different parameterisation fail as well. With uMin 0 and width 50, i
// = 3 gives u = 15.
void ExpectSameSurface(const QORSurface& iA, const QORSurface& iB) {
  const QORUVBox& box = iA.GetLimits().GetBox();
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j) {
      const QORSurParam uv(box.uMin + box.Width() * i / 10, box.vMin + box.Height() * j / 10);
      EXPECT_EQ(iA.EvalPoint(uv).DistanceTo(iB.EvalPoint(uv)), 0.0);
    }
}

// Fills one hole twice, first with the exported creator as the reference, then through the
// builder. Both fills share the factory and the hole, so a difference can only come from the way
// the operator was made or called.
template <class Builder, class Filling>
void FillThroughBuilder(const _GUID& iBuilderIID) {
  ASSERT_NE(Library(), nullptr) << dlerror();
  auto direct = Exported<QORGeoFilling*(QORGeoFactory*, QORSurface*)>(
      "_Z19QORCreateGeoFillingP13QORGeoFactoryP10QORSurface");
  ASSERT_NE(direct, nullptr);
  // Declared before the operators, so it is destroyed after the reference and the builder that
  // were given its address.
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, kRadius, 5, M_PI / 6.0);

  std::unique_ptr<QORGeoFilling> reference(direct(&factory, nullptr));
  const Fill expected = FillCap(*reference, hole);
  ASSERT_EQ(expected.code, 0);
  ASSERT_NE(expected.surface, nullptr);

  QORHolder<Builder> builder = MakeBuilder<Builder>(iBuilderIID);
  ASSERT_TRUE(builder);
  Filling* itf = builder->CreateGeoFilling(&factory, nullptr);
  ASSERT_NE(itf, nullptr);
  const Fill got = FillCap(*itf, hole);
  ASSERT_EQ(got.code, 0);
  ASSERT_NE(got.surface, nullptr);
  // Exact equality is intended: the same computation on the same input must give the same bits.
  EXPECT_EQ(got.g0, expected.g0);
  EXPECT_EQ(got.g1, expected.g1);
  ExpectSameSurface(*got.surface, *expected.surface);
  // And the fill closes the hole, measured against the sphere's own formula.
  const qorfill::Gaps gaps = qorfill::SampleBoundary(*got.surface, hole);
  // Agreement with the reference would not show that either fill is right, so the gaps are
  // measured separately. The bounds are twice the imposed tolerances: 0.02 in distance and 1
  // degree in angle.
  EXPECT_LE(gaps.distance, 2.0 * kTolG0);
  EXPECT_LE(gaps.angleDegrees, 2.0 * kTolG1);
  // A count of 0 shows that the caller held the only reference. It comes last because the
  // interface and its surface are used until here.
  EXPECT_EQ(itf->Release(), 0u);
}

TEST(LoadedLibrary, FillsAHoleThroughTheFirstBuilder) {
  FillThroughBuilder<QORIJYXSurfacicGeoOpeItfBldr, QORIJYXGeoFilling>(
      IID_QORIJYXSurfacicGeoOpeItfBldr);
}

TEST(LoadedLibrary, FillsAHoleThroughTheSecondBuilder) {
  FillThroughBuilder<QORIKYXSurfacicGeoOpeItfBldr, QORIKYXGeoFilling>(
      IID_QORIKYXSurfacicGeoOpeItfBldr);
}

// --- Curve smoothing ---------------------------------------------------------------

QORMathSetOfPointsND NoisyHelix(int n) {
  // The noise comes from sines of the index and not from a random generator, so each run smooths
  // the same points.
  QORMathSetOfPointsND set(3, n);
  for (int i = 0; i < n; ++i) {
    // Runs from 0 to 3 pi, one and a half turns, with the last point exactly at the end. n must be
    // at least 2: a single point would divide zero by zero.
    const double t = 3.0 * M_PI * i / (n - 1);
    // The noise moves a point by at most about 0.014 in the plane, well inside the deviation of
    // 0.05 that the test allows.
    set.SetPoint(i, {20.0 * std::cos(t) + 0.01 * std::sin(1.7 * i),
                     20.0 * std::sin(t) + 0.01 * std::sin(2.3 + 1.1 * i), 2.0 * t});
  }
  return set;
}

TEST(LoadedLibrary, SmoothsACurveAndDeletesTheOperatorWithItsInterface) {
  ASSERT_NE(Library(), nullptr) << dlerror();
  auto direct = Exported<QORPowerCurveSmooth*(QORGeoFactory*, QORMathSetOfPointsND*, double, int,
                                              int, QORSoftwareConfiguration*)>(
      "_Z24CreatePowerCurveSmoothOpP13QORGeoFactoryP20QORMathSetOfPointsNDdiiP24"
      "QORSoftwareConfiguration");
  ASSERT_NE(direct, nullptr);
  QORGeoFactory factory;
  QORMathSetOfPointsND points = NoisyHelix(60);

  // These arguments must stay equal to those given to the builder below, or the exact comparisons
  // lose their meaning.
  std::unique_ptr<QORPowerCurveSmooth> reference(direct(&factory, &points, 0.05, 5, 50, nullptr));
  ASSERT_EQ(reference->Run(), 0);
  QORNurbsCurve* expected = reference->GetResult();
  ASSERT_NE(expected, nullptr);

  QORHolder<QORIJYXSurfacicGeoOpeItfBldr> builder =
      MakeBuilder<QORIJYXSurfacicGeoOpeItfBldr>(IID_QORIJYXSurfacicGeoOpeItfBldr);
  ASSERT_TRUE(builder);
  QORIJYXPowerCurveSmooth* smooth =
      builder->CreatePowerCurveSmoothOp(&factory, &points, 0.05, 5, 50, nullptr);
  ASSERT_NE(smooth, nullptr);
  ASSERT_EQ(smooth->Run(), 0);
  EXPECT_EQ(smooth->GetMaxDeviation(), reference->GetMaxDeviation());
  // Ties the result to the requested 0.05; the equalities around it would also hold if both
  // operators missed it.
  EXPECT_LE(smooth->GetMaxDeviation(), 0.05);
  EXPECT_EQ(smooth->GetMeanDeviation(), reference->GetMeanDeviation());
  EXPECT_EQ(smooth->GetPercentOk(), reference->GetPercentOk());
  QORNurbsCurve* got = smooth->GetResult();
  ASSERT_NE(got, nullptr);
  // The 51 parameters come from the expected curve alone, so the other curve must share its
  // parameterisation as well as its shape.
  const QORCrvLimits& limits = expected->GetLimits();
  for (int k = 0; k <= 50; ++k) {
    const double t = limits.GetLow().GetParam() + limits.GetLength() * k / 50;
    EXPECT_EQ(got->EvalPoint(t).DistanceTo(expected->EvalPoint(t)), 0.0);
  }

  // A second run's result is never taken: the operator removes it from the factory when
  // the last reference to its interface goes, and only then.
  ASSERT_EQ(smooth->Run(), 0);
  // Counted after the second run, so it includes the result nobody took. With AddRef the
  // references go 1, 2, 1, 0; the live count must hold at 1 and drop by exactly one at 0.
  const int live = factory.GetNumberOfLiveObjects();
  EXPECT_EQ(smooth->AddRef(), 2u);
  EXPECT_EQ(smooth->Release(), 1u);
  EXPECT_EQ(factory.GetNumberOfLiveObjects(), live);
  EXPECT_EQ(smooth->Release(), 0u);
  EXPECT_EQ(factory.GetNumberOfLiveObjects(), live - 1);
}

// --- Beam solver and clouds --------------------------------------------------------

struct Pin {
  // A parameter on the line and the displacement wanted there, not a position: at t = 0.5 the line
  // is at x = 0.5, so the second pin brings the curve to about (1.0, -0.2, 0.1).
  double t;
  double xyz[3];
};
constexpr double kPinTolerance = 1e-3;
constexpr Pin kPins[] = {{0.2, {0.2, 0.3, 0.0}}, {0.5, {0.5, -0.2, 0.1}}, {0.8, {0.8, 0.25, 0.0}}};

// A straight cubic on [0, 1].
QORMathNurbsMultiForm Line() {
  // The multiplicities add up to 11, which at degree 3 leaves 7 poles, at x = 0, 1/6, ... 1. Even
  // poles on clamped knots do not make x equal to t everywhere, so a displacement has to be
  // measured against the evaluated line.
  const double knots[] = {0.0, 0.25, 0.5, 0.75, 1.0};
  const int mults[] = {4, 1, 1, 1, 4};
  const QORKnotVector kv(3, 0, 5, knots, mults);
  std::vector<double> poles;
  for (int i = 0; i < kv.GetNumberOfVertices(); ++i)
    poles.insert(poles.end(), {static_cast<double>(i) / (kv.GetNumberOfVertices() - 1), 0.0, 0.0});
  return QORMathNurbsMultiForm(kv, 3, 1, poles.data(), nullptr);
}

// The line deformed so that its displacement meets the pinpoints; the result, or null.
std::unique_ptr<QORMathNurbsMultiForm> Bend(QORMathBeamFE& ioBeam) {
  // A named local, so that the address given to SetCurve stays valid through Run and the reading
  // of the result.
  const QORMathNurbsMultiForm line = Line();
  auto pins = QORHolder<QORIMathPlateCurvPPCArray>::Adopt(CreateCurvePPCArray(3, 3));
  for (int k = 0; k < 3; ++k)
    pins->SetPinpointConstraint(
        k, QORMathPlateCurvPinpointConstraint(3, kPins[k].t, 0, kPinTolerance, kPins[k].xyz));
  // The order matters and || keeps it: the curve, then the constraints on it, then the solve. The
  // first nonzero code skips the remaining calls.
  if (ioBeam.SetCurve(&line, 50.0) != 0 || ioBeam.AddConstraints(pins.get(), 0) != 0 ||
      ioBeam.Run() != 0)
    return nullptr;
  QORMathNurbsMultiForm* result = nullptr;
  if (ioBeam.GetResultCurve(result) != 0) return nullptr;
  return std::unique_ptr<QORMathNurbsMultiForm>(result);
}

TEST(LoadedLibrary, MakesBeamSolversAndClouds) {
  ASSERT_NE(Library(), nullptr) << dlerror();
  QORHolder<QORIJYXSurfacicGeoOpeItfBldr> builder =
      MakeBuilder<QORIJYXSurfacicGeoOpeItfBldr>(IID_QORIJYXSurfacicGeoOpeItfBldr);
  ASSERT_TRUE(builder);
  // The builder's solver and the kernel creator's solve alike, and meet the pinpoints.
  std::unique_ptr<QORMathBeamFE> fromBuilder(builder->CreateBeamFE(5, 3));
  // Called by its plain name, this is the creator the program links from the kernel, not a symbol
  // looked up in the loaded library.
  std::unique_ptr<QORMathBeamFE> fromKernel(CreateBeamFE(5, 3));
  ASSERT_TRUE(fromBuilder);
  ASSERT_TRUE(fromKernel);
  const std::unique_ptr<QORMathNurbsMultiForm> bent = Bend(*fromBuilder);
  const std::unique_ptr<QORMathNurbsMultiForm> reference = Bend(*fromKernel);
  ASSERT_TRUE(bent && reference);
  // Must hold before the loop below, which uses one count to index the raw coordinates of both
  // curves, three per pole.
  ASSERT_EQ(bent->GetNumberOfControlPoints(), reference->GetNumberOfControlPoints());
  for (int i = 0; i < 3 * bent->GetNumberOfControlPoints(); ++i)
    EXPECT_EQ(bent->GetControlPoints()[i], reference->GetControlPoints()[i]);
  const QORMathNurbsMultiForm line = Line();
  for (const Pin& pin : kPins) {
    double value[3], start[3];
    bent->Eval(pin.t, 0, value);
    line.Eval(pin.t, 0, start);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(value[c] - start[c], pin.xyz[c], kPinTolerance);
  }

  // Four points as flat triples: point i starts at index 3 * i, so point 2 is (0, 2, 0).
  const double xyz[] = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3};
  auto direct = Exported<QORPowerCldPolygon*(int, const double*, double)>(
      "_Z24CreatePowerCloudOfPointsiPKdd");
  ASSERT_NE(direct, nullptr);
  QORHolder<QORPowerCldPolygon> expected =
      QORHolder<QORPowerCldPolygon>::Adopt(direct(4, xyz, 0.1));
  QORHolder<QORPowerCldPolygon> got =
      QORHolder<QORPowerCldPolygon>::Adopt(builder->CreatePowerCloudOfPoints(4, xyz, 0.1));
  ASSERT_TRUE(got);
  ASSERT_EQ(got->GetNumberOfPoints(), expected->GetNumberOfPoints());
  // Each coordinate is compared with the input as well as with the other cloud, so the same error
  // on both sides would still show.
  for (int i = 0; i < 4; ++i) {
    double a[3], b[3], ta = 0, tb = 0;
    ASSERT_EQ(got->GetPoint(i, a[0], a[1], a[2]), 0);
    ASSERT_EQ(expected->GetPoint(i, b[0], b[1], b[2]), 0);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(a[c], xyz[3 * i + c]);
      EXPECT_EQ(a[c], b[c]);
    }
    got->ToleranceG0(i, ta);
    expected->ToleranceG0(i, tb);
    EXPECT_EQ(ta, tb);
  }
  // The overload without a point count answers a null source with null instead of an empty cloud.
  EXPECT_EQ(builder->CreatePowerCloudOfPoints(nullptr, 0.1), nullptr);
}

// --- Debug switches ----------------------------------------------------------------

// Each case loads the library in a fresh process started with the environment it sets,
// and reads the switches through their exported symbols.
class DebugSwitchesAtLoad : public testing::Test {
 protected:
  void SetUp() override {
    // A child that is merely forked would inherit whatever the parent had already loaded.
    // Re-execution starts with the static handle unset and runs SetUp again, so the variables are
    // in place before the load.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // re-executes the program
    setenv("QORFillingPlateMode", "3", 1);
    setenv("QORFillingCompareEnergy", "7", 1);
    setenv("QORHYXReplay", "/tmp/replay", 1);
  }
  // The environment belongs to the whole process, so the variables are removed for later tests,
  // including QOR_DEBUG, which a test body sets.
  void TearDown() override {
    for (const char* name :
         {"QOR_DEBUG", "QORFillingPlateMode", "QORFillingCompareEnergy", "QORHYXReplay"})
      unsetenv(name);
  }
  // 0 when the switches read (3, 7, "/tmp/replay") or all hold their defaults.
  static int LoadAndCheck(bool iRead) {
    // Each step has its own code, which becomes the exit status of the child: 1 for the load, 2
    // for a missing symbol, 3 for the numbers, 4 for the path.
    if (!Library()) return 1;
    const int* plateMode = Exported<int>("_ZN22QORFillingDebugOptions9PlateModeE");
    const int* compare = Exported<int>("_ZN22QORFillingDebugOptions13CompareEnergyE");
    const char* const* replay = Exported<const char*>("_ZN22QORFillingDebugOptions9HYXReplayE");
    if (!plateMode || !compare || !replay) return 2;
    if (*plateMode != (iRead ? 3 : 0) || *compare != (iRead ? 7 : 0)) return 3;
    // When a value is expected, null is tested before the std::string is built, since building one
    // from a null pointer is undefined.
    if (iRead ? !*replay || std::string(*replay) != "/tmp/replay" : *replay != nullptr) return 4;
    return 0;
  }
};

TEST_F(DebugSwitchesAtLoad, ReadWhenDebuggingIsAvailable) {
  setenv("QOR_DEBUG", "1", 1);
  // _Exit ends the child at once with the code, without running static destructors. The empty
  // pattern accepts any error output.
  EXPECT_EXIT(std::_Exit(LoadAndCheck(true)), testing::ExitedWithCode(0), "");
}

// SetUp still sets the three switches, so reading their defaults shows that they were ignored, not
// that they were absent.
TEST_F(DebugSwitchesAtLoad, IgnoredWhenItIsNot) {
  EXPECT_EXIT(std::_Exit(LoadAndCheck(false)), testing::ExitedWithCode(0), "");
}

// --- What the library exports ------------------------------------------------------

// The names the library exports on purpose: its exported classes and functions, and the
// kernel's abstract bases and interfaces that live with it because they name its types.
// A symbol is allowed when its name is one of these or a member of one.
const char* const kExported[] = {
    // Reports, debug switches, progress, replay, interfaces, registration creators.
    "SurfGeoErrorMessg", "staticErrorPtrNULL", "staticWarningPtrNULL", "QORFillingDebugOptions",
    "QORGeoTopoSurfacicProgressBar", "QORSurfacicGeoFactory", "QORSurfacicGeoFactoryCreate",
    "CreateTIEQORICreateInstanceQORSurfacicGeoFactoryCreate",
    "CreateBOAQORIHYXDomainBinderAIXGEOPLATEExt", "QORIJYXGeoFillingImpl", "QORIKYXGeoFillingImpl",
    "QORIJYXPowerCurveSmoothImpl",
    // Approximation.
    "QORApproxCurve", "QORApproxSurface", "QORGeoApproxSurface", "CreateApproxCurve",
    "CreateApproxSurface", "CreateGeoApproxSurface", "Remove", "RunApproxCurve",
    // Finite-element solvers.
    "QORMathPlateFE", "CreatePlateFE", "CreatePlateFENonLin", "CreatePlateFEOptimUV",
    "QORPlateFEOptimUVOption", "QORMathFEInterpol", "CreateCuttingByWeight",
    // Constraint model.
    "CreateContact", "CreateCldContact", "CreateCContactLocation", "CreatePContactLocation",
    "CreateCldLocation", "CreatePowerCloudOfPoints", "QORCContactWithMap", "QORIPowerCldPolygon",
    // Plate deformation, filling, smoothing, implicit meshes.
    "QORBuildPlateDeform", "CreateDeform", "RemoveDeform", "QORGeoFilling", "QORCreateGeoFilling",
    "QORPowerCurveSmooth", "CreatePowerCurveSmoothOp", "QORLoadQORPowerCurveSmooth",
    "QORCreateDmxFSImproveFilletSurfaces", "QORCreateTryDistance", "QORPlateSurfaceData",
    "QORPlateSurfaceFunction", "QORSurfacicGeoUtilities", "QORSurfacicDistanceUtilities",
    "QORFillingSurfaceEnergy", "QORGeoIsoMeshExtractor", "QORGeoRockMeshExtractor",
    "QORMarshmallowSolElem", "QORMarshmallowMixedEnergy::GetExternSolElem",
    // The kernel's bases that live with the library.
    "QORPlateFEBasicFunction", "QORMathBeamFE", "QORCContactDerivative", "QORPowerCldPolygon",
    "QORICContact", "QORIPContact", "QORICldContact", "QORICldLocation", "QORCContactLocation",
    "QORPContactLocation"};

// What the registration and the builders keep inside: reached through the dictionary only.
const char* const kInternal[] = {
    "CreateBOAQORIJYXSurfacicGeoOpeItfBldrQORIJYXSurfacicGeoOpeItfBldrImpl",
    "CreateBOAQORIKYXSurfacicGeoOpeItfBldrQORIKYXSurfacicGeoOpeItfBldrImpl",
    "QORIJYXSurfacicGeoOpeItfBldrImpl",
    "QORIKYXSurfacicGeoOpeItfBldrImpl",
    "AIXGEOPLATEExt",
    "TIEQORICreateInstanceQORSurfacicGeoFactoryCreate",
    "CreateBeamFE"};

// The type is the letter nm prints: V, W and u mark weak or unique definitions, which the export
// test treats differently from strong ones such as T.
struct Symbol {
  char type;
  std::string name;  ///< demangled, without "vtable for " and the like
};

// Returns an empty list when the pipe cannot be opened, and also when nm prints nothing; callers
// check the size to notice it.
std::vector<Symbol> ExportedSymbols(const char* iLibrary) {
  std::vector<Symbol> symbols;
  // -D reads the dynamic table, which is what other modules can link to, and -C demangles. The
  // quotes keep a path with spaces in one piece.
  const std::string command = std::string("nm -D --defined-only -C '") + iLibrary + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return symbols;
  char line[8192];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // A line reads address, letter, name. Only the first two spaces separate fields, because a
    // demangled name has spaces of its own: "0000000000001130 T Remove(int, int)" gives T and
    // "Remove(int, int)".
    const std::size_t first = text.find(' '), second = text.find(' ', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    Symbol symbol{text[first + 1], text.substr(second + 1)};
    // Dropping the prefix files a class's tables and thunks under the class itself: "vtable for
    // QORGeoFilling" becomes "QORGeoFilling", so one entry in the list covers them.
    for (const char* prefix : {"vtable for ", "typeinfo for ", "typeinfo name for ", "VTT for ",
                               "non-virtual thunk to ", "virtual thunk to ", "guard variable for "})
      if (symbol.name.rfind(prefix, 0) == 0) symbol.name.erase(0, std::string(prefix).size());
    symbols.push_back(std::move(symbol));
  }
  pclose(pipe);
  return symbols;
}

// A bare prefix is not enough: "QORSurfacicGeoFactory" covers "QORSurfacicGeoFactory::" members
// but not "QORSurfacicGeoFactoryCreate", which needs an entry of its own.
bool Names(const std::string& iName, const char* iAllowed) {
  const std::string allowed(iAllowed);
  if (iName.rfind(allowed, 0) != 0) return false;
  // Equal length is tested first, so the character after the prefix exists when it is read.
  return iName.size() == allowed.size() || iName.compare(allowed.size(), 2, "::") == 0 ||
         iName[allowed.size()] == '(' || iName[allowed.size()] == '<';
}

// Weak instantiations of the standard library's templates carry its default visibility;
// they are the standard library's code, not an interface of this one.
bool IsStandardInstantiation(const Symbol& iSymbol) {
  // Cutting at the first parenthesis leaves out the parameters: a function that merely takes a
  // std::string is still checked. The search for " std::" catches names that begin with a return
  // type, such as "void std::...".
  const std::string head = iSymbol.name.substr(0, iSymbol.name.find('('));
  return (iSymbol.type == 'W' || iSymbol.type == 'V' || iSymbol.type == 'u') &&
         (head.rfind("std::", 0) == 0 || head.find(" std::") != std::string::npos);
}

// The kernel library, where the dictionary lives.
std::string KernelLibrary() {
  // dladdr names the file that holds the address of a kernel function, so the path follows the
  // kernel this process really uses.
  Dl_info info{};
  return dladdr(reinterpret_cast<void*>(&QORDictionarySize), &info) && info.dli_fname
             ? info.dli_fname
             : "";
}

TEST(LoadedLibrary, ExportsWhatItMeansToAndNothingElse) {
  const std::vector<Symbol> symbols = ExportedSymbols(kLibrary);
  // Guards against passing on nothing: with no symbols there would be no unexpected ones either.
  ASSERT_GT(symbols.size(), 100u) << "nm gave no symbols for " << kLibrary;
  // A weak copy of what the kernel defines (the type information of a kernel class
  // without a key function) is the kernel's.
  std::set<std::string> kernel;
  for (const Symbol& symbol : ExportedSymbols(KernelLibrary().c_str())) kernel.insert(symbol.name);
  ASSERT_GT(kernel.size(), 100u) << "nm gave no symbols for the kernel";
  std::set<std::string> unexpected, found;
  for (const Symbol& symbol : symbols) {
    // The loader's entry points and the address sanitizer's markers of exported globals.
    if (symbol.name.rfind("_init", 0) == 0 || symbol.name.rfind("_fini", 0) == 0 ||
        symbol.name.rfind("__odr_asan", 0) == 0)
      continue;
    if (IsStandardInstantiation(symbol)) continue;
    // Only weak copies are excused. A strong definition under a kernel name still has to be in the
    // list.
    if ((symbol.type == 'V' || symbol.type == 'W') && kernel.count(symbol.name)) continue;
    bool allowed = false;
    // The loop does not stop at the first match, so each entry that covers the symbol is recorded
    // in found.
    for (const char* name : kExported)
      if (Names(symbol.name, name)) allowed = true, found.insert(name);
    // Runs after the allowed names and has the last word, so a name that matched both lists would
    // be reported.
    for (const char* name : kInternal)
      if (Names(symbol.name, name)) allowed = false;
    if (!allowed) unexpected.insert(symbol.type + std::string(" ") + symbol.name);
  }
  std::string list;
  for (const std::string& name : unexpected) list += "\n  " + name;
  EXPECT_TRUE(unexpected.empty()) << "exported without being meant to:" << list;
  // The check above only limits what may be exported; this one demands that these names are
  // present. Other allowed names may be absent without failing the test.
  for (const char* name :
       {"QORIJYXGeoFillingImpl", "QORIKYXGeoFillingImpl", "QORIJYXPowerCurveSmoothImpl",
        "QORSurfacicGeoFactoryCreate", "CreateTIEQORICreateInstanceQORSurfacicGeoFactoryCreate",
        "CreateBOAQORIHYXDomainBinderAIXGEOPLATEExt", "QORFillingDebugOptions"})
    EXPECT_TRUE(found.count(name)) << name << " is not exported";
}

}  // namespace
