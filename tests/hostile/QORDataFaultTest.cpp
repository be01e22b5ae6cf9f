// Data the operators cannot take: a neighbour that answers no number, or throws, on a
// small spot of a side; a boundary that spans no area; an extractor asked to mesh what no
// run built. Each operation answers its own code and hands out nothing it did not make;
// nothing escapes it and the process goes on. Where a fill still succeeds, the surface
// is measured against the neighbour's formula.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../fillet/QORFilletScene.h"
#include "../filling/QORFillingHoles.h"
#include "../implicit/QORImplicitMeshChecks.h"
#include "QORApproxSurface.h"
#include "QORBuildPlateDeform.h"
#include "QORCContactLocation.h"
#include "QORContactCreators.h"
#include "QORDmxFSImproveConnections.h"
#include "QORGeoFilling.h"
#include "QORGeoIsoMeshExtractor.h"
#include "QORGeoRockMeshExtractor.h"
#include "QORICContact.h"
#include "QORIPContact.h"
#include "QORSurfacicDistanceUtilities.h"
#include "engines/QORMathImplicit3DFunc.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "support/QORTestRocks.h"
#include "support/QORTestShapes.h"
#include "support/QORTestSupport.h"
#include "system/QORError.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {

constexpr double kTolG0 = 0.01, kTolG1 = 0.5, kTolG2 = 0.05;
constexpr double kRadius = 50.0;
constexpr int kSides = 5;
constexpr double kHoleRadius = 0.5;  // in the sphere's parameters, about (0, 0)

// What the neighbour does on its spot.
enum class Fault { kNone, kNaN, kInfinity, kKernelError, kStdError, kNoMemory };

const char* Name(Fault iFault) {
  switch (iFault) {
    case Fault::kNone:
      return "None";
    case Fault::kNaN:
      return "NaN";
    case Fault::kInfinity:
      return "Infinity";
    case Fault::kKernelError:
      return "KernelError";
    case Fault::kStdError:
      return "StdError";
    case Fault::kNoMemory:
      return "NoMemory";
  }
  return "";
}

// The guide's sphere S(u, v) = 50 (cos v cos u, cos v sin u, sin v), whose evaluation a
// fault of the test may take over.
class FaultySphere : public qortest::AnalyticSurface {
 public:
  FaultySphere() : AnalyticSurface(QORSurLimits({-M_PI, -M_PI / 2}, {M_PI, M_PI / 2})) {}
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const final {
    if (!TakesOver(u, v, f)) _Sphere.EvalFrame(u, v, order, f);
  }
  QORMathVector ExactNormal(double u, double v) const final { return _Sphere.ExactNormal(u, v); }
  double MeanCurvature(double u, double v) const final { return _Sphere.MeanCurvature(u, v); }
  double GaussianCurvature(double u, double v) const final {
    return _Sphere.GaussianCurvature(u, v);
  }
  std::optional<double> ExactDistance(const QORMathPoint& p) const final {
    return _Sphere.ExactDistance(p);
  }

 protected:
  /// Throws, or fills f and answers true; false leaves (u, v) to the sphere.
  virtual bool TakesOver(double u, double v, QORSurfaceFrame& f) const = 0;

 private:
  qortest::Sphere _Sphere{kRadius};
};

// Within iRadius (in parameters) of iSpot the sphere answers no number, or throws.
class SpottedSphere final : public FaultySphere {
 public:
  SpottedSphere(Fault iFault, QORSurParam iSpot, double iRadius)
      : _Fault(iFault), _Spot(iSpot), _SpotRadius(iRadius) {}

 private:
  bool TakesOver(double u, double v, QORSurfaceFrame& f) const override {
    if (_Fault == Fault::kNone ||
        std::hypot(u - _Spot.GetParamU(), v - _Spot.GetParamV()) >= _SpotRadius)
      return false;
    const double bad = _Fault == Fault::kInfinity ? std::numeric_limits<double>::infinity()
                                                  : std::numeric_limits<double>::quiet_NaN();
    switch (_Fault) {
      case Fault::kKernelError:
        QORError("no value on the spot").Throw(__FILE__, __LINE__);
      case Fault::kStdError:
        throw std::runtime_error("no value on the spot");
      case Fault::kNoMemory:
        throw std::bad_alloc();
      default:
        f = QORSurfaceFrame();
        f.S = QORMathPoint(bad, bad, bad);
        f.Su = f.Sv = f.Suu = f.Suv = f.Svv = QORMathVector(bad, bad, bad);
        return true;
    }
  }

  Fault _Fault;
  QORSurParam _Spot;
  double _SpotRadius;
};

QORSurParam Corner(int k) {
  const double a = M_PI / kSides + 2.0 * M_PI * k / kSides;
  return {kHoleRadius * std::cos(a), kHoleRadius * std::sin(a)};
}

// A spot on side iSide (1-based, in the guide's order) at iFraction of its length.
struct Spot {
  int side = 1;
  double fraction = 0.25;
  double radius = 0.03;
};

QORSurParam SpotCentre(const Spot& iSpot) {
  const QORSurParam a = Corner(iSpot.side - 1), b = Corner(iSpot.side);
  const double t = iSpot.fraction;
  return {(1 - t) * a.GetParamU() + t * b.GetParamU(), (1 - t) * a.GetParamV() + t * b.GetParamV()};
}

qorfill::Hole GuideHole(QORGeoFactory& ioFactory, Fault iFault, const Spot& iSpot) {
  return qorfill::PolygonHole(ioFactory, new SpottedSphere(iFault, SpotCentre(iSpot), iSpot.radius),
                              kSides, 0.0, 0.0, kHoleRadius, M_PI / kSides);
}

// ---- The guide's hole with a spot, through the filling -----------------------------------

struct SpotCase {
  Fault fault;
  Spot spot;
  int level;
  short order;
};

void PrintTo(const SpotCase& iCase, std::ostream* oStream) {
  *oStream << Name(iCase.fault) << " side " << iCase.spot.side << " at " << iCase.spot.fraction
           << " level " << iCase.level << " G" << iCase.order;
}

class SpottedNeighbour : public ::testing::TestWithParam<SpotCase> {};

// Every add is taken (the adders sample the ends and the middle of each side, away from
// the spot); the run then answers a failure and hands out no surface, or succeeds with a
// surface that meets the sphere's formula. Nothing escapes, nothing aborts.
TEST_P(SpottedNeighbour, AnswersACodeAndNeverHandsOutAWrongSurface) {
  const SpotCase& c = GetParam();
  qortest::TraceCapture trace;
  QORGeoFactory factory;
  const qorfill::Hole hole = GuideHole(factory, c.fault, c.spot);
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  ASSERT_NE(fill, nullptr);
  for (QORPCurve* side : hole.sides)
    ASSERT_GT(fill->AddConstraint(side, side->GetLimits(), c.order, 1, kTolG0, kTolG1, kTolG2), 0);
  fill->SetLevel(c.level);
  int code = kSuccess;
  ASSERT_NO_THROW(code = fill->Run());
  if (c.fault == Fault::kNone) {
    ASSERT_EQ(code, kSuccess);
  }
  if (code != kSuccess) {
    EXPECT_GT(code, 0);
    EXPECT_EQ(fill->GetSurface(), nullptr);
  } else {
    const QORNurbsSurface* surface = fill->GetSurface();
    ASSERT_NE(surface, nullptr);
    const qorfill::Gaps gaps = qorfill::SampleBoundary(*surface, hole, 40);
    EXPECT_LE(gaps.distance, 2.0 * kTolG0);
    if (c.order >= 1) {
      EXPECT_LE(gaps.angleDegrees, 2.0 * kTolG1);
    }
  }
  // The plane test of the same hole hands out a plane only with an answer that has one.
  QORPlane* plane = nullptr;
  double anglePoints = 0.0, angleNormals = 0.0;
  int planeCode = 0;
  ASSERT_NO_THROW(planeCode = fill->IsInitialPlaneAcceptable(plane, anglePoints, angleNormals));
  if (planeCode == 999) {
    EXPECT_EQ(plane, nullptr);
  }
  if (c.fault == Fault::kNone) {
    ASSERT_NE(plane, nullptr);
    // The hole is centred on (50, 0, 0): its plane faces the x axis.
    const QORMathVector normal = plane->GetMathPlane().GetNormal();
    const double a = normal.AngleTo(QORMathVector(1.0, 0.0, 0.0));
    EXPECT_LT(std::min(a, 180.0 - a), 1.0);
  }
}

std::vector<SpotCase> SpotCases() {
  std::vector<SpotCase> cases;
  const Spot quarter{1, 0.25, 0.03}, small{3, 0.6, 0.005};
  for (Fault fault : {Fault::kNone, Fault::kNaN, Fault::kInfinity, Fault::kKernelError,
                      Fault::kStdError, Fault::kNoMemory})
    for (const Spot& spot : {quarter, small})
      for (int level : {0, 1, 2, 3, 4, 5})
        for (short order : {0, 1, 2}) {
          if (fault == Fault::kNone && spot.side != 1) continue;
          cases.push_back({fault, spot, level, order});
        }
  return cases;
}

std::string SpotCaseName(const ::testing::TestParamInfo<SpotCase>& iInfo) {
  const SpotCase& c = iInfo.param;
  return std::string(Name(c.fault)) + "Side" + std::to_string(c.spot.side) + "Level" +
         std::to_string(c.level) + "G" + std::to_string(c.order);
}

INSTANTIATE_TEST_SUITE_P(GuideHole, SpottedNeighbour, ::testing::ValuesIn(SpotCases()),
                         SpotCaseName);

// ---- The same hole through the builder itself -------------------------------------------

// A builder with a configuration of its own, both removed with it.
struct OwnBuilder {
  explicit OwnBuilder(QORGeoFactory& ioFactory)
      : config(QORCreateSoftwareConfiguration()), plate(CreateDeform(&ioFactory, config)) {}
  ~OwnBuilder() {
    RemoveDeform(plate);
    QORSoftwareConfigurationRelease(config);
  }
  OwnBuilder(const OwnBuilder&) = delete;
  OwnBuilder& operator=(const OwnBuilder&) = delete;

  /// Adds iSide as a bound in tangency: the builder's index, or its refusal.
  int AddSide(QORPCurve* iSide) {
    QORICContact* contact = CreateContact(iSide, &iSide->GetLimits(), 1, 1, kTolG0, kTolG1, kTolG2);
    QORCContactLocation* loc = CreateCContactLocation();
    loc->SetCurve(iSide, &iSide->GetLimits());
    const unsigned char bound = 1;
    loc->SetIsBound(&bound);
    const int index = plate->AddCurveConstraint(loc, contact, nullptr);
    loc->Release();
    if (contact) contact->Release();
    return index;
  }

  QORSoftwareConfiguration* config;
  QORBuildPlateDeform* plate;
};

// Sides whose contacts throw or give no number at their ends are refused at the add; a
// spot between the samples reaches the run, which answers 1 in every plate mode.
TEST(SpottedNeighbourBuilder, RunAndUpdateAnswerACode) {
  qortest::TraceCapture trace;
  for (Fault fault : {Fault::kNaN, Fault::kKernelError, Fault::kStdError, Fault::kNoMemory})
    for (int mode : {0, 1, 2, 3}) {
      QORGeoFactory factory;
      const qorfill::Hole hole = GuideHole(factory, fault, {});
      OwnBuilder b(factory);
      ASSERT_NE(b.plate, nullptr);
      b.plate->SetPlateMode(mode);
      for (QORPCurve* side : hole.sides) EXPECT_GT(b.AddSide(side), 0);
      int code = kSuccess, update = kSuccess;
      ASSERT_NO_THROW(code = b.plate->Run()) << Name(fault) << " mode " << mode;
      EXPECT_EQ(code, kFailure) << Name(fault) << " mode " << mode;
      ASSERT_NO_THROW(update = b.plate->Update());
      EXPECT_NE(update, kSuccess);
    }
}

// A side on a neighbour that throws wherever it is evaluated is refused at the add.
TEST(ThrowingNeighbour, IsRefusedAtTheAdd) {
  qortest::TraceCapture trace;
  for (Fault fault : {Fault::kKernelError, Fault::kStdError, Fault::kNoMemory}) {
    QORGeoFactory factory;
    auto* everywhere = new SpottedSphere(fault, {0.0, 0.0}, 10.0);
    const qorfill::Hole hole =
        qorfill::PolygonHole(factory, everywhere, kSides, 0.0, 0.0, kHoleRadius, M_PI / kSides);
    std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
    QORPCurve* side = hole.sides.front();
    int index = 1;
    ASSERT_NO_THROW(index =
                        fill->AddConstraint(side, side->GetLimits(), 1, 1, kTolG0, kTolG1, kTolG2));
    EXPECT_LE(index, 0) << Name(fault);
    OwnBuilder b(factory);
    ASSERT_NO_THROW(index = b.AddSide(side));
    EXPECT_LE(index, 0) << Name(fault);
  }
}

// The approximation of a neighbour that throws everywhere is an engine failure; the
// fillet improvement on a floor that throws answers whether it improved, and goes on.
TEST(ThrowingNeighbour, ApproximationAndFilletAnswerTheirCodes) {
  qortest::TraceCapture trace;
  for (Fault fault : {Fault::kKernelError, Fault::kStdError, Fault::kNoMemory}) {
    QORGeoFactory factory;
    auto* everywhere = factory.Create<SpottedSphere>(fault, QORSurParam(0.0, 0.0), 10.0);
    QORSurLimits limits({-0.3, -0.3}, {0.3, 0.3});
    QORApproxSurface* approx = CreateApproxSurface(&factory, everywhere, QORSkillRunByCaller);
    approx->SetLimits(&limits);
    approx->SetTolerance(0.01);
    int code = kSuccess;
    ASSERT_NO_THROW(code = approx->Run()) << Name(fault);
    EXPECT_EQ(code, 2) << Name(fault);
    EXPECT_EQ(approx->GetResult(), nullptr);
    Remove(approx);

    QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
    QORPlane* wall = qorfillet::MakeWall(factory);
    QORNurbsSurface* fillet = qorfillet::MakeFillet(factory, 0.0, qorfillet::kUniform, true);
    std::unique_ptr<QORDmxImproveFilletSurfaces> op(
        QORCreateDmxFSImproveFilletSurfaces(&factory, config));
    op->SetInputs(everywhere, wall, fillet, 2, nullptr, -1, nullptr, -1);
    op->SetTolerances(0.001, 0.5, 0.05, 0.05);
    int improved = -1;
    ASSERT_NO_THROW(improved = op->Run()) << Name(fault);
    EXPECT_TRUE(improved == 0 || improved == 1) << Name(fault) << " " << improved;
    op.reset();
    QORSoftwareConfigurationRelease(config);
  }
}

// A point contact taken on a neighbour that throws is not made, and the chordal
// discretisation of a side on it fails and hands out no points.
TEST(ThrowingNeighbour, ContactsAndDiscretisationAnswerTheirCodes) {
  qortest::TraceCapture trace;
  for (Fault fault : {Fault::kKernelError, Fault::kStdError, Fault::kNoMemory}) {
    QORGeoFactory factory;
    auto* everywhere = factory.Create<SpottedSphere>(fault, QORSurParam(0.0, 0.0), 10.0);
    for (short order : {0, 1, 2}) {
      QORIPContact* contact = nullptr;
      ASSERT_NO_THROW(contact =
                          CreateContact(0.1, 0.1, everywhere, order, 0, kTolG0, kTolG1, kTolG2));
      EXPECT_EQ(contact, nullptr) << Name(fault) << " G" << order;
    }
    QORPLine* side = factory.CreatePLine(everywhere, {0.0, 0.0}, {0.3, 0.1});
    QORCrvLimits limits = side->GetLimits();
    int count = -1;
    QORMathPoint* points = new QORMathPoint[3];
    QORCrvParam* params = nullptr;
    double length = -1.0;
    int code = kSuccess;
    ASSERT_NO_THROW(code = QORSurfacicDistanceUtilities::DiscretiseCurveChordalErrorNew(
                        nullptr, side, &limits, 0.01, 5, 1.0, count, points, params, nullptr,
                        nullptr, length, 1e-3, 1.0));
    EXPECT_NE(code, kSuccess) << Name(fault);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(points, nullptr);
    EXPECT_EQ(params, nullptr);
    delete[] points;
    delete[] params;
  }
}

// A caller's contact that throws when asked which orders it offers; the rest it takes from
// a sound contact.
class OrderThrowingContact final : public QORICContact {
 public:
  OrderThrowingContact(QORICContact* iSound, Fault iFault)
      : _Sound(QORHolder<QORICContact>::Adopt(iSound)), _Fault(iFault) {}
  int GetParamLimits(double* oStart, double* oEnd) override {
    return _Sound->GetParamLimits(oStart, oEnd);
  }
  int IsOrderAvailable(short, unsigned char*) override {
    switch (_Fault) {
      case Fault::kKernelError:
        QORError("no order").Throw(__FILE__, __LINE__);
      case Fault::kNoMemory:
        throw std::bad_alloc();
      default:
        throw std::runtime_error("no order");
    }
  }
  int GetIsBound(short iOrder, unsigned char* oIsBound) override {
    return _Sound->GetIsBound(iOrder, oIsBound);
  }
  int D0(double t, double* oPoint) override { return _Sound->D0(t, oPoint); }
  int D1(double t, double* oPoint, double* oDu, double* oDv) override {
    return _Sound->D1(t, oPoint, oDu, oDv);
  }
  int D2(double t, double* oPoint, double* oDu, double* oDv, double* oDuu, double* oDuv,
         double* oDvv) override {
    return _Sound->D2(t, oPoint, oDu, oDv, oDuu, oDuv, oDvv);
  }
  int D0Derivative(int iOrder, double t, QORMathVector* oVector) override {
    return _Sound->D0Derivative(iOrder, t, oVector);
  }
  int GetNbKnots() const override { return _Sound->GetNbKnots(); }
  const double* GetKnots() const override { return _Sound->GetKnots(); }
  int GetToleranceG0(double t, double* oTol) override { return _Sound->GetToleranceG0(t, oTol); }
  int GetToleranceG1(double t, double* oTol) override { return _Sound->GetToleranceG1(t, oTol); }
  int GetToleranceG2(double t, double* oTol) override { return _Sound->GetToleranceG2(t, oTol); }
  void SetToleranceG2(const double& iTol) override { _Sound->SetToleranceG2(iTol); }
  double GetLength() override { return _Sound->GetLength(); }
  void SetToleranceG0(const double& iTol) override { _Sound->SetToleranceG0(iTol); }

 private:
  QORHolder<QORICContact> _Sound;
  Fault _Fault;
};

// The adders never throw: a contact that throws is refused (-3) and leaves the builder as
// it was, so the sound sides added next take the first indices and fill the hole.
TEST(ThrowingContact, IsRefusedAndLeavesTheBuilderAsItWas) {
  qortest::TraceCapture trace;
  for (Fault fault : {Fault::kKernelError, Fault::kStdError, Fault::kNoMemory}) {
    QORGeoFactory factory;
    const qorfill::Hole hole = GuideHole(factory, Fault::kNone, {});
    OwnBuilder b(factory);
    QORPCurve* first = hole.sides.front();
    auto* contact = new OrderThrowingContact(
        CreateContact(first, &first->GetLimits(), 1, 1, kTolG0, kTolG1, kTolG2), fault);
    QORCContactLocation* loc = CreateCContactLocation();
    loc->SetCurve(first, &first->GetLimits());
    int index = 0;
    ASSERT_NO_THROW(index = b.plate->AddCurveConstraint(loc, contact, nullptr)) << Name(fault);
    EXPECT_EQ(index, -3) << Name(fault);
    loc->Release();
    contact->Release();
    for (std::size_t k = 0; k < hole.sides.size(); ++k)
      EXPECT_EQ(b.AddSide(hole.sides[k]), static_cast<int>(k) + 1) << Name(fault);
    ASSERT_EQ(b.plate->Run(), kSuccess) << Name(fault);
    const QORSurface* surface = b.plate->GetSurface();
    ASSERT_NE(surface, nullptr);
    const qorfill::Gaps gaps = qorfill::SampleBoundary(*surface, hole, 40);
    EXPECT_LE(gaps.distance, 2.0 * kTolG0) << Name(fault);
    EXPECT_LE(gaps.angleDegrees, 2.0 * kTolG1) << Name(fault);
  }
}

// ---- A neighbour that throws part-way through a run -------------------------------------

// The sphere throws at its next evaluation once a count of them is spent: by turns a
// kernel error, another exception and exhausted memory.
class CountdownSphere final : public FaultySphere {
 public:
  /// Counts from now on, and throws after iCount more evaluations.
  void Arm(long iCount) const {
    _Evaluations = 0;
    _ThrowAfter = iCount;
    _Armed = true;
    _Fired = false;
  }
  void Disarm() const { _Armed = false; }
  /// Whether the last armed count was spent.
  bool Fired() const { return _Fired; }
  long Evaluations() const { return _Evaluations; }

 private:
  bool TakesOver(double, double, QORSurfaceFrame&) const override {
    ++_Evaluations;
    if (!_Armed || _Evaluations <= _ThrowAfter) return false;
    _Armed = false;
    _Fired = true;
    switch (_ThrowAfter % 3) {
      case 0:
        QORError("the neighbour gave out").Throw(__FILE__, __LINE__);
      case 1:
        throw std::runtime_error("the neighbour gave out");
      default:
        throw std::bad_alloc();
    }
  }

  mutable long _Evaluations = 0;
  mutable long _ThrowAfter = 0;
  mutable bool _Armed = false;
  mutable bool _Fired = false;
};

struct CountdownFill {
  std::unique_ptr<QORGeoFilling> fill;
  int code = kSuccess;
};

CountdownFill FillCountdownHole(QORGeoFactory& ioFactory, const qorfill::Hole& iHole,
                                const CountdownSphere& iNeighbour, int iLevel, long iThrowAfter) {
  CountdownFill run;
  run.fill.reset(QORCreateGeoFilling(&ioFactory, nullptr));
  for (QORPCurve* side : iHole.sides)
    EXPECT_GT(run.fill->AddConstraint(side, side->GetLimits(), 1, 1, kTolG0, kTolG1, kTolG2), 0);
  run.fill->SetLevel(iLevel);
  iNeighbour.Arm(iThrowAfter);
  EXPECT_NO_THROW(run.code = run.fill->Run());
  iNeighbour.Disarm();
  return run;
}

// What the filling says where it takes a point it cannot place as not there and goes on:
// the measure between the loaded points, and the sampling of a curve for the loading.
constexpr const char* kPointsNotPlaced[] = {"Projection of Point On SurfInit Failed",
                                            "Discretise::pb de projection de point"};

bool SaysAPointWasNotPlaced(const std::string& iTrace) {
  return std::any_of(std::begin(kPointsNotPlaced), std::end(kPointsNotPlaced),
                     [&](const char* text) { return iTrace.find(text) != std::string::npos; });
}

// The reported G0 and G1 at least nine tenths of what 40 samples a side find.
void ExpectReportsAtLeastSampled(const CountdownFill& iRun, const qorfill::Hole& iHole,
                                 const std::string& iWhere) {
  const QORNurbsSurface* surface = iRun.fill->GetSurface();
  ASSERT_NE(surface, nullptr) << iWhere;
  const qorfill::Gaps gaps = qorfill::SampleBoundary(*surface, iHole, 40);
  EXPECT_GE(iRun.fill->GetG0MaxDeviation(), 0.9 * gaps.distance) << iWhere;
  EXPECT_GE(iRun.fill->GetG1MaxDeviation(), 0.9 * gaps.angleDegrees) << iWhere;
}

void ExpectSoundFill(const CountdownFill& iRun, const qorfill::Hole& iHole, int iLevel) {
  ASSERT_EQ(iRun.code, kSuccess) << "level " << iLevel;
  const QORNurbsSurface* surface = iRun.fill->GetSurface();
  ASSERT_NE(surface, nullptr) << "level " << iLevel;
  const qorfill::Gaps gaps = qorfill::SampleBoundary(*surface, iHole, 40);
  EXPECT_LE(gaps.distance, 2.0 * kTolG0) << "level " << iLevel;
  EXPECT_LE(gaps.angleDegrees, 2.0 * kTolG1) << "level " << iLevel;
}

// Wherever in the run the neighbour gives out (the loading, the solve, the check of the
// result, the re-projection or the report), the run answers a failure and hands out no
// surface, with no deviation reported as if it had been measured; the same filling then
// fills the hole soundly once the neighbour answers again, and so does a fresh one. Two
// places are the exception: the sampling of a curve for the loading and the measure
// between the loaded points take a point they cannot place as not there and say so; a
// run broken there goes on, and its surface must then be sound and its report true. At
// level 4 kernel errors are also thrown through the first quarter of the run (the loading
// and the initial plane) at a stride narrower than the projection of the sides on it, and
// through its last sixteenth (the check of the surface handed out) at a stride narrower
// than the copy of a side onto that surface.
TEST(CountdownNeighbour, ABrokenRunHandsOutNothing) {
  qortest::TraceCapture trace;
  constexpr int kThrowPoints = 24;
  constexpr long kKernelErrorStride = 3 * 27;  // a multiple of 3 throws a kernel error
  constexpr long kCheckStride = 3 * 9;
  constexpr long kNever = std::numeric_limits<long>::max();
  for (int level : {0, 3, 4}) {
    QORGeoFactory factory;
    auto* neighbour = new CountdownSphere();
    const qorfill::Hole hole =
        qorfill::PolygonHole(factory, neighbour, kSides, 0.0, 0.0, kHoleRadius, M_PI / kSides);
    const CountdownFill whole = FillCountdownHole(factory, hole, *neighbour, level, kNever);
    const long evaluations = neighbour->Evaluations();
    ExpectSoundFill(whole, hole, level);
    ASSERT_GT(evaluations, kThrowPoints);
    std::vector<long> countdowns;
    // Spread over the whole run, the last a few evaluations before its end.
    for (int k = 0; k < kThrowPoints; ++k)
      countdowns.push_back((evaluations - 1) * k / (kThrowPoints - 1));
    if (level == 4) {
      for (long after = kKernelErrorStride; after < evaluations / 4; after += kKernelErrorStride)
        countdowns.push_back(after);
      const long checkStart = evaluations - evaluations / 16;
      for (long after = checkStart - checkStart % kCheckStride; after < evaluations;
           after += kCheckStride)
        countdowns.push_back(after);
    }
    for (std::size_t n = 0; n < countdowns.size(); ++n) {
      const long after = countdowns[n];
      trace.Clear();
      CountdownFill broken = FillCountdownHole(factory, hole, *neighbour, level, after);
      if (!neighbour->Fired()) continue;  // this run needed fewer evaluations
      const std::string where = "level " + std::to_string(level) + " throw after " +
                                std::to_string(after) + " of " + std::to_string(evaluations);
      if (SaysAPointWasNotPlaced(trace.Text())) {
        ExpectSoundFill(broken, hole, level);
        ExpectReportsAtLeastSampled(broken, hole, where);
        continue;
      }
      EXPECT_NE(broken.code, kSuccess) << where;
      EXPECT_EQ(broken.fill->GetSurface(), nullptr) << where;
      for (double deviation : {broken.fill->GetG0MaxDeviation(), broken.fill->GetG1MaxDeviation(),
                               broken.fill->GetG0MaxDeviation(1)})
        EXPECT_GT(deviation, 1e100) << where;
      if (n >= kThrowPoints) continue;  // the stride is not filled again
      broken.code = broken.fill->Run();
      ExpectSoundFill(broken, hole, level);
    }
    ExpectSoundFill(FillCountdownHole(factory, hole, *neighbour, level, kNever), hole, level);
  }
}

// ---- A boundary that spans no area --------------------------------------------------------

struct OpenCase {
  int sides;  // the first sides of a right triangle on the plane z = 0
  int level;
  short order;
};

int FillOnPlane(const OpenCase& iCase, QORGeoFactory& ioFactory,
                std::unique_ptr<QORGeoFilling>& oFill) {
  QORPlane* plane = ioFactory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                                          QORSurLimits({-100, -100}, {100, 100}));
  const std::vector<QORPLine*> triangle =
      qortest::MakePolygon(ioFactory, plane, {{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}});
  oFill.reset(QORCreateGeoFilling(&ioFactory, nullptr));
  for (int k = 0; k < iCase.sides; ++k)
    if (oFill->AddConstraint(triangle[k], triangle[k]->GetLimits(), iCase.order, 1, kTolG0, kTolG1,
                             kTolG2) <= 0)
      return -1;
  oFill->SetLevel(iCase.level);
  return oFill->Run();
}

// One straight side spans no area, and no surface is made over it. In position alone
// (G0) the plane through it satisfies the side, but its NURBS form spans the box of the
// constraints, which has no area: no result (3), as the analytic solve of levels 0 and 1
// answers with a tangency asked; above them the recomputation of the surface to deform
// fails first (1). No surface is handed out and no deviation reads as measured.
TEST(OpenBoundary, OneStraightSideAnswersACodeAtEveryLevel) {
  qortest::TraceCapture trace;
  for (int level : {0, 1, 2, 3, 4, 5})
    for (short order : {0, 1, 2}) {
      QORGeoFactory factory;
      std::unique_ptr<QORGeoFilling> fill;
      int code = kSuccess;
      ASSERT_NO_THROW(code = FillOnPlane({1, level, order}, factory, fill));
      const int expected = order == 0 || level <= 1 ? 3 : kFailure;
      EXPECT_EQ(code, expected) << "level " << level << " G" << order;
      EXPECT_EQ(fill->GetSurface(), nullptr) << "level " << level << " G" << order;
      EXPECT_GT(fill->GetG0MaxDeviation(), 1e100) << "level " << level << " G" << order;
    }
}

// Two sides of the triangle do span it: the fill lies on the plane, sampled on a grid.
TEST(OpenBoundary, TwoSidesStillFillOnThePlane) {
  qortest::TraceCapture trace;
  for (int level : {0, 1}) {
    QORGeoFactory factory;
    std::unique_ptr<QORGeoFilling> fill;
    ASSERT_EQ(FillOnPlane({2, level, 1}, factory, fill), kSuccess) << level;
    const QORNurbsSurface* surface = fill->GetSurface();
    ASSERT_NE(surface, nullptr);
    const QORUVBox& box = surface->GetLimits().GetBox();
    double worst = 0.0;
    for (int i = 0; i <= 20; ++i)
      for (int j = 0; j <= 20; ++j) {
        const QORMathPoint p = surface->EvalPoint(
            {box.uMin + box.Width() * i / 20.0, box.vMin + box.Height() * j / 20.0});
        worst = std::max(worst, std::fabs(p.GetZ()));
      }
    EXPECT_LE(worst, kTolG0) << level;
  }
}

// The analytic plate of the builder, with and without approximation, on the same side.
TEST(OpenBoundary, AnalyticBuilderAnswersACode) {
  qortest::TraceCapture trace;
  for (int mode : {0, 1}) {
    QORGeoFactory factory;
    QORPlane* plane = factory.CreatePlane({0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                                          QORSurLimits({-100, -100}, {100, 100}));
    QORPLine* side = factory.CreatePLine(plane, {0.0, 0.0}, {10.0, 0.0});
    OwnBuilder b(factory);
    b.plate->SetPlateMode(mode);
    ASSERT_GT(b.AddSide(side), 0);
    int code = kSuccess;
    ASSERT_NO_THROW(code = b.plate->Run()) << mode;
    EXPECT_NE(code, kSuccess) << mode;
  }
}

// ---- The plane test without constraint ---------------------------------------------------

TEST(InitialPlane, NoConstraintHandsOutNoPlane) {
  qortest::TraceCapture trace;
  QORGeoFactory factory;
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  QORPlane* plane = reinterpret_cast<QORPlane*>(&factory);  // anything but null
  double anglePoints = -1.0, angleNormals = -1.0;
  EXPECT_EQ(fill->IsInitialPlaneAcceptable(plane, anglePoints, angleNormals), 999);
  EXPECT_EQ(plane, nullptr);
  EXPECT_EQ(anglePoints, 0.0);
  EXPECT_EQ(angleNormals, 0.0);
}

// ---- Extraction needs a run that built the field -----------------------------------------

TEST(RockExtraction, ExtractRefusesWithoutASuccessfulRun) {
  qortest::TraceCapture trace;
  {  // only a borehole of no point
    std::unique_ptr<QORGeoRockMeshExtractor> x(
        QORGeoRockMeshExtractor::GeoRockMeshExtractor(nullptr));
    EXPECT_EQ(x->Extract(), kNotAvailable);  // before any run
    x->AddBorehole(nullptr, nullptr, 0, 1, 1, true);
    EXPECT_EQ(x->Run(), 100);
    EXPECT_EQ(x->Extract(), kNotAvailable);
    EXPECT_EQ(x->GetImplicitFunction(), nullptr);
  }
  int added = kSuccess;
  {  // a rock that no borehole meets
    std::unique_ptr<QORGeoRockMeshExtractor> x = qortest::GraniteSlab(added);
    ASSERT_EQ(added, kSuccess);
    QORUnicodeString basalt = "basalt";
    x->SetRocksToExtract(&basalt, 1);
    EXPECT_NE(x->Run(), kSuccess);
    EXPECT_EQ(x->Extract(), kNotAvailable);
    EXPECT_EQ(x->GetImplicitFunction(), nullptr);
  }
  {  // the granite: the function vanishes on its contacts
    std::unique_ptr<QORGeoRockMeshExtractor> x = qortest::GraniteSlab(added);
    ASSERT_EQ(added, kSuccess);
    QORUnicodeString granite = "granite";
    x->SetRocksToExtract(&granite, 1);
    ASSERT_EQ(x->Run(), kSuccess);
    EXPECT_EQ(x->Extract(), kSuccess);
    const QORMathImplicit3DFunc* f = x->GetImplicitFunction();
    ASSERT_NE(f, nullptr);
    for (double z : {5.0, -5.0}) EXPECT_NEAR(f->Eval(QORMathPoint(-10.0, 10.0, z)), 0.0, 0.5) << z;
    EXPECT_GT(f->Eval(QORMathPoint(-10.0, 10.0, 0.0)), 0.0);  // inside the granite
  }
}

// A run that fails before the kernel's run (here the asymptotic kernel refuses a parameter
// that is no number) leaves no field: the field of the run before it is not extracted
// from. A sound run then meshes the sphere again, its volume against the ball's.
TEST(IsoExtraction, ExtractRefusesAfterAFailedRun) {
  qortest::TraceCapture trace;
  qortest::Samples s = qortest::SphereSamples({0, 0, 0}, 10.0, 300);
  std::unique_ptr<QORGeoIsoMeshExtractor> x(QORGeoIsoMeshExtractor::GeoIsoMeshExtractor(
      s.points.data(), s.values.data(), s.Count(), nullptr));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->Extract(0.0), kNotAvailable);  // before any run
  ASSERT_EQ(x->SetMixedKernel(4.0), kSuccess);
  ASSERT_EQ(x->Run(), kSuccess);
  ASSERT_EQ(x->Extract(0.0), kSuccess);
  ASSERT_EQ(x->SetAsymptoticKernel(4.0, std::numeric_limits<double>::quiet_NaN()), kSuccess);
  EXPECT_NE(x->Run(), kSuccess);
  EXPECT_EQ(x->Extract(0.0), kNotAvailable);
  const double shell[2] = {-1.0, 1.0};
  EXPECT_EQ(x->ExtractIsoThickness(shell), kNotAvailable);
  QORListValQORMathPoint vertices;
  QORRawCollint triangles;
  EXPECT_EQ(x->GetOutput(vertices, triangles), kNotAvailable);
  EXPECT_EQ(x->GetImplicitFunction(), nullptr);
  ASSERT_EQ(x->SetMixedKernel(4.0), kSuccess);
  ASSERT_EQ(x->Run(), kSuccess);
  ASSERT_EQ(x->Extract(0.0), kSuccess);
  ASSERT_EQ(x->GetOutput(vertices, triangles), kSuccess);
  const qortest::MeshTopology mesh = qortest::Analyse(vertices, triangles);
  EXPECT_TRUE(mesh.closed);
  EXPECT_NEAR(mesh.volume / (4.0 / 3.0 * M_PI * 1000.0), 1.0, 0.01);
}

}  // namespace
