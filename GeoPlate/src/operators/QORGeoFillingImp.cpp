/*
 * Fills a region with a surface by turning point and curve constraints into contacts and locations
 * for a plate-deformation builder, which does the solving. The public operations that add
 * constraints, link a curve or run the solve go through QORCallInFrame to an Unframed twin, so
 * that an exception becomes a return code. Adding constraints also gathers state (largest G0
 * tolerance, C2, bound and G2 flags) that the run later turns into builder options. The level
 * should therefore be set and the constraints added before the run, and results and deviations
 * read after it. A result that is not NURBS is converted once per run, and the operator tracks
 * whether the caller has taken that conversion.
 */
#include "GeoPlate/src/operators/QORGeoFillingImp.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>
#include <vector>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/utilities/QORPrecondition.h"
#include "QORBuildPlateDeform.h"
#include "QORCContactLocation.h"
#include "QORContactCreators.h"
#include "QORFillingDebugOptions.h"
#include "QORICContact.h"
#include "QORIPContact.h"
#include "QORPContactLocation.h"
#include "geometry/QORCurve.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "geometry/QORPoint.h"
#include "math/QORTolerance.h"
#include "operators/QORContinuityQuery.h"
#include "system/QORCX_NHYX.h"
#include "system/QORError.h"
#include "system/QORErrorFrame.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {
// Lets a caller tell a run refused by the C2 rule of level 4 from one that was tried and failed.
constexpr int kRefusedRun = 100;
constexpr int kPhasesFailed = 200;
constexpr int kNoLocation = 2;
// The builder's answer for several closed boundaries, which the filling gives as 2.
constexpr int kSeveralClosed = 3;
// A curve whose minimum continuity over its limits is below this order clears _FillAllC2.
constexpr int kC2 = 2;
constexpr double kNormalisation = 5.0;
constexpr double kG2Normalisation = 20.0;
constexpr double kIncompatibilityScale = 5000.0;
constexpr double kResolutionWithoutFactory = 0.001;
// The builder's code for a contact that cannot be made.
constexpr int kContactNotMade = -3;
// The builder's answer when the solve made no result surface.
constexpr int kNoResultSurface = 3;
// The builder's answer when no initial plane could be made.
constexpr int kNoInitialPlane = 999;

bool AllFinite(std::initializer_list<double> iValues) {
  return std::all_of(iValues.begin(), iValues.end(), [](double v) { return std::isfinite(v); });
}

bool IsFinite(const QORMathPoint& iPoint) {
  return AllFinite({iPoint.GetX(), iPoint.GetY(), iPoint.GetZ()});
}

// Finite limits, and finite points at both ends and halfway (a support that evaluates
// to no number shows there).
bool IsFinite(const QORCurve& iCurve, const QORCrvLimits& iLimits) {
  const double low = iLimits.GetLow().GetParam(), high = iLimits.GetHigh().GetParam();
  if (!AllFinite({low, high})) return false;
  // For limits 0 and 10 the points at 0, 5 and 10 are evaluated. The limits were tested first, so
  // no evaluation gets a parameter that is not a number.
  for (double t : {low, 0.5 * (low + high), high})
    if (!IsFinite(iCurve.EvalPoint(t))) return false;
  return true;
}
}  // namespace

QORGeoFilling::QORGeoFilling(QORGeoFactory* iFactory) : QORHYXOperator(iFactory, nullptr) {}
QORGeoFilling::~QORGeoFilling() = default;

const QORHYXVirtualMetaClass& QORGeoFilling::ClassMetaClass() {
  // A function-local static is built on the first call, so each later call returns the same object
  // and its address can serve as identity.
  static const QORHYXVirtualMetaClass meta("QORGeoFilling", &QORHYXOperator::ClassMetaClass(),
                                           sizeof(QORGeoFilling));
  return meta;
}

const QORHYXVirtualMetaClass& QORGeoFilling::GetMetaClass() const {
  return ClassMetaClass();
}

QORGeoFilling* QORCreateGeoFilling(QORGeoFactory* iFactory, QORSurface* iInitSurface) {
  // The constructor allocates too (configuration, builder): out of memory is null here.
  return QORCallInFrame(static_cast<QORGeoFilling*>(nullptr), [&]() -> QORGeoFilling* {
    return new QORGeoFillingImp(iFactory, iInitSurface);
  });
}

QORGeoFillingImp::QORGeoFillingImp(QORGeoFactory* iFactory, QORSurface* iInitSurface)
    : QORGeoFilling(iFactory) {
  // The operator owns this configuration. The builder is created with it, so it is released only
  // after the builder is gone.
  _FillConfig = QORCreateSoftwareConfiguration();
  // The filling works just below the mean-plane intersection once that exists.
  if (GetHYXLevel(_FillConfig, "HYX_Versionning_IntersectionCrvCrv_MeanPlaneMethod") >=
      QORHYXVersionLevel_IntersectionCrvCrv_MeanPlaneMethod) {
    // The level goes to one below the threshold, in the configuration and through ForceLWDHYXLevel
    // alike, so that both agree. A configuration already below the threshold is left as it is.
    ForceHYXLevelInSoftwareConfiguration(_FillConfig,
                                         QORHYXVersionLevel_IntersectionCrvCrv_MeanPlaneMethod - 1);
    ForceLWDHYXLevel(QORHYXVersionLevel_IntersectionCrvCrv_MeanPlaneMethod - 1);
  }
  _Builder = CreateDeform(iFactory, _FillConfig);
  if (!_Builder) {
    // Out of memory: the creator answers null, and the operator never lacks its builder.
    QORSoftwareConfigurationRelease(_FillConfig);
    // The destructor does not run for an object whose constructor throws, which is why the
    // configuration is released by hand just before.
    throw std::bad_alloc();
  }
  _FillInitSurface = iInitSurface;
  // The surface is borrowed: the destructor only clears the pointer. Its presence also changes
  // later answers, since the initial plane query then returns -1 and Link accepts only curves
  // lying on it.
  if (iInitSurface) _Builder->SetInitialSurface(iInitSurface, 0);
  _Builder->SetPlateMode(3);
  // Has to come after the builder exists, because SetLevel without a builder records the number
  // and sets no option.
  SetLevel(0);
  // Starting value for all levels; a run at level 4 or above with a G2 constraint replaces it with
  // 20.
  _Builder->GetOptionPlateFE()->SetNormalizationCoefficient(kNormalisation);
  // Read once here, so changing the debug option later has no effect on this operator. Values
  // other than 1 count as off.
  _FillForceLevel4 = QORFillingDebugOptions::ForceGeoFillLevel4 == 1 ? 1 : 0;
}

QORGeoFillingImp::~QORGeoFillingImp() {
  QOR_REQUIRE_NOT_NULL(_Builder);
  // Comes first, while the builder still exists. It removes a conversion nobody took and leaves
  // one the caller has taken in the factory.
  ForgetNurbsOfResult();
  RemoveDeform(_Builder);
  _FillInitSurface = nullptr;
  QORSoftwareConfigurationRelease(_FillConfig);
  _FillConfig = nullptr;
}

// From level 4 on, one curve below C2 blocks the operator: the flag is not set back here, so later
// additions, links and runs are refused too, until the level drops below 4. The debug option lifts
// the rule.
bool QORGeoFillingImp::IsRefusedAtLevel4() const {
  return _FillLevel >= 4 && !_FillAllC2 && !_FillForceLevel4;
}

// A negative level becomes 2. A level above 5 is recorded but sets no builder option here, though
// the tests for 4 or 5 and above still apply to it. Options set by an earlier level are undone
// only where the new level sets the same ones, so the order of calls matters.
void QORGeoFillingImp::SetLevel(int iLevel) {
  _FillLevel = iLevel < 0 ? 2 : iLevel;
  if (!_Builder) return;
  QOROptionPlateFE* option = _Builder->GetOptionPlateFE();
  if (!option) return;
  switch (_FillLevel) {
    case 0:
      option->SetCodeLevel(0);
      _Builder->SetLevel(0);
      break;
    case 1:
      option->SetCodeLevel(1);
      _Builder->SetLevel(0);
      // Only raises: a configuration already at or above this level keeps its own.
      if (GetHYXLevel(_FillConfig, "") < QORHYXVersionLevel_ProjectionCrvSur_AdmissibleProj) {
        ForceHYXLevelInSoftwareConfiguration(_FillConfig,
                                             QORHYXVersionLevel_ProjectionCrvSur_AdmissibleProj);
        ForceLWDHYXLevel(QORHYXVersionLevel_ProjectionCrvSur_AdmissibleProj);
      }
      break;
    case 2:
      option->SetCodeLevel(1);
      _Builder->SetLevel(1);
      _Builder->SetLocalToleranceZones();
      break;
    case 3:
      option->SetCodeLevel(1);
      _Builder->SetLevel(2);
      break;
    case 4:
    case 5:
      // Forced without a test, unlike level 1, so it replaces a higher level as well as a lower
      // one. Levels 4 and 5 share these settings and differ only in the plane query and the run.
      ForceHYXLevelInSoftwareConfiguration(_FillConfig, QORHYXVersionLevel_Fill_PowerFillLevel8);
      ForceLWDHYXLevel(QORHYXVersionLevel_Fill_PowerFillLevel8);
      option->SetCodeLevel(8);
      option->SetIterationsOfStep3(15);
      option->SetIterationsOfStep4(1);
      _Builder->SetLevel(10);
      _Builder->SetMinimalLength(8e-06);
      break;
    default:
      break;
  }
}

// Replaces a zero or negative tolerance by the factory's default, or the global default without a
// factory, and keeps the largest seen. With a default of 0.001, calls with 0.01 and then 0 return
// 0.01 and 0.001 and leave the maximum at 0.01, which the run uses for its threshold.
double QORGeoFillingImp::G0Tolerance(double iTol) {
  double tolerance = iTol;
  if (tolerance <= 0.0)
    tolerance =
        (_Factory ? _Factory->GetTolerance() : *QORGetDefaultTolerance()).GetDefaultG0Tolerance();
  _FillMaxTolerance = std::max(_FillMaxTolerance, tolerance);
  return tolerance;
}

// ---- the doors: whatever a kernel call below throws ends the operation with its failure

int QORGeoFillingImp::AddConstraint(const QORPoint* iPoint, double iTolG0) {
  return QORCallInFrame(kContactNotMade, [&] { return AddConstraintUnframed(iPoint, iTolG0); });
}

int QORGeoFillingImp::AddConstraint(const QORPCurve* iPCurve, const QORCrvLimits& iLimits,
                                    short iOrder, unsigned char iIsBound, double iTolG0,
                                    double iTolG1, double iTolG2) {
  return QORCallInFrame(kContactNotMade, [&] {
    return AddConstraintUnframed(iPCurve, iLimits, iOrder, iIsBound, iTolG0, iTolG1, iTolG2);
  });
}

int QORGeoFillingImp::AddConstraint(const QORCurve* iCurve, const QORCrvLimits& iLimits,
                                    unsigned char iIsBound, double iTolG0) {
  return QORCallInFrame(kContactNotMade,
                        [&] { return AddConstraintUnframed(iCurve, iLimits, iIsBound, iTolG0); });
}

int QORGeoFillingImp::IsInitialPlaneAcceptable(QORPlane*& oPlane, double& oAnglePoints,
                                               double& oAngleNormals) {
  // Cleared before the framed call, so the caller gets null on a refusal, on a missing plane and
  // on an exception raised before a plane is fetched.
  oPlane = nullptr;
  return QORCallInFrame(kNoInitialPlane, [&] {
    return IsInitialPlaneAcceptableUnframed(oPlane, oAnglePoints, oAngleNormals);
  });
}

int QORGeoFillingImp::Link(int i, const QORPCurve* iPCurve) {
  return QORCallInFrame(kFailure, [&] { return LinkUnframed(i, iPCurve); });
}

// A broken run hands out nothing: neither the builder's result nor its conversion.
int QORGeoFillingImp::Run() {
  return QORCallInFrame(
      kFailure, [this] { return RunUnframed(); },
      [this] {
        // The removal has its own frame: if it throws as well, the pointer is still cleared and
        // the builder still discards its run.
        QORCallInFrame([this] {
          if (_FillNurbsOfResult && _Factory) _Factory->Remove(_FillNurbsOfResult);
        });
        // Without this the next run or the destructor would remove the same surface a second time.
        _FillNurbsOfResult = nullptr;
        static_cast<QORBuildPlateDeformImp*>(_Builder)->DiscardRun();
      });
}

QORNurbsSurface* QORGeoFillingImp::GetSurface() {
  return QORCallInFrame(static_cast<QORNurbsSurface*>(nullptr),
                        [this] { return GetSurfaceUnframed(); });
}

QORPointOnSurface* QORGeoFillingImp::GetPointOnSurface(int i) {
  return QORCallInFrame(static_cast<QORPointOnSurface*>(nullptr),
                        [this, i] { return GetPointOnSurfaceUnframed(i); });
}

// ---- the operations

int QORGeoFillingImp::AddConstraintUnframed(const QORPoint* iPoint, double iTolG0) {
  if (IsRefusedAtLevel4()) return kFailure;
  QOR_REQUIRE_NOT_NULL(iPoint);
  // Tested before G0Tolerance, since an infinite tolerance would stay as the maximum and make the
  // incompatibility threshold infinite.
  if (!std::isfinite(iTolG0) || !IsFinite(iPoint->GetCoordinates())) return kContactNotMade;
  const double tolerance = G0Tolerance(iTolG0);
  const QORMathPoint p = iPoint->GetCoordinates();
  const auto loc = QORHolder<QORPContactLocation>::Adopt(CreatePContactLocation());
  QOR_REQUIRE_MADE(loc, "NULL!=loc");  // out of memory
  const double xyz[3] = {p.GetX(), p.GetY(), p.GetZ()};
  loc->SetPoint(xyz);
  const auto contact = QORHolder<QORIPContact>::Adopt(CreateContact(p, tolerance));
  // Counted before the builder answers, so the count can exceed the points it accepted; DumpInputs
  // skips an index without a contact.
  ++_FillNbPoints;
  return _Builder->AddPointConstraint(loc.get(), contact.get(), nullptr);
}

int QORGeoFillingImp::AddConstraintUnframed(const QORPCurve* iPCurve, const QORCrvLimits& iLimits,
                                            short iOrder, unsigned char iIsBound, double iTolG0,
                                            double iTolG1, double iTolG2) {
  QOR_REQUIRE_NOT_NULL(iPCurve);
  if (!AllFinite({iTolG0, iTolG1, iTolG2}) || !IsFinite(*iPCurve, iLimits)) return kContactNotMade;
  // The continuity is recorded before the refusal test, so at level 4 a C1 curve is refused by its
  // own addition. At a lower level it is accepted, but raising the level to 4 afterwards makes the
  // run answer 100.
  if (QORContinuityQuery::GetMinContinuity(iPCurve, iLimits) < kC2) _FillAllC2 = 0;
  if (IsRefusedAtLevel4()) return kFailure;
  if (iIsBound) _FillBoundAdded = 1;
  const double tolerance = G0Tolerance(iTolG0);
  auto* pcurve = const_cast<QORPCurve*>(iPCurve);
  const auto contact = QORHolder<QORICContact>::Adopt(
      CreateContact(pcurve, &iLimits, iOrder, iIsBound, tolerance, iTolG1, iTolG2));
  // A curvature constraint raises the plate degree at once, at any level. The flag matters only at
  // level 4 and above, where the run then sets its energy coefficients and a continuity of at
  // least 2.
  if (iOrder >= 2) {
    _Builder->SetPlateDegree(4);
    _FillG2Added = 1;
  }
  return AddCurveContact(pcurve, iLimits, iIsBound, contact);
}

// The variant for a curve without a support: it takes a position tolerance only, with no order or
// tangency and curvature tolerances, so it never marks a G2 constraint.
int QORGeoFillingImp::AddConstraintUnframed(const QORCurve* iCurve, const QORCrvLimits& iLimits,
                                            unsigned char iIsBound, double iTolG0) {
  if (!std::isfinite(iTolG0) || (iCurve && !IsFinite(*iCurve, iLimits))) return kContactNotMade;
  if (iCurve && QORContinuityQuery::GetMinContinuity(iCurve, iLimits) < kC2) _FillAllC2 = 0;
  if (IsRefusedAtLevel4()) return kFailure;
  if (iIsBound) _FillBoundAdded = 1;
  const double tolerance = G0Tolerance(iTolG0);
  auto* curve = const_cast<QORCurve*>(iCurve);
  return AddCurveContact(curve, iLimits, iIsBound,
                         QORHolder<QORICContact>::Adopt(CreateContact(curve, &iLimits, tolerance)));
}

// Common end of both curve variants: pairs the contact with a location holding the curve, its
// limits and its bound flag, and returns the builder's own answer.
int QORGeoFillingImp::AddCurveContact(QORCurve* iCurve, const QORCrvLimits& iLimits,
                                      unsigned char iIsBound,
                                      const QORHolder<QORICContact>& iContact) {
  const auto loc = QORHolder<QORCContactLocation>::Adopt(CreateCContactLocation());
  QOR_REQUIRE_MADE(loc, "NULL!=loc");  // out of memory
  loc->SetCurve(iCurve, &iLimits);
  loc->SetIsBound(&iIsBound);
  ++_FillNbCurves;
  return _Builder->AddCurveConstraint(loc.get(), iContact.get(), nullptr);
}

int QORGeoFillingImp::IsInitialPlaneAcceptableUnframed(QORPlane*& oPlane, double& oAnglePoints,
                                                       double& oAngleNormals) {
  oAnglePoints = 0.0;
  oAngleNormals = 0.0;
  if (IsRefusedAtLevel4()) return kFailure;
  // With a given initial surface there is no plane to judge; -1 tells this apart from the
  // builder's codes, and the angles stay 0.
  if (_FillInitSurface) return -1;
  if (_FillLevel == 4) _Builder->SetClosedBoundaryCheck(0);
  // From level 5 on, a bound constraint turns the closed boundary check on for this query; the run
  // turns it off again before solving.
  if (_FillLevel >= 5 && _FillBoundAdded) {
    _Builder->SetClosedBoundaryCheck(1);
    _Builder->SetPlaneOrientationFromSupport();
  }
  const int r = _Builder->IsInitialSurfacePlane();
  // The builder's 3 becomes 2 here, and the return comes before the plane is fetched, so oPlane
  // stays null.
  if (r == kSeveralClosed) return 2;
  if (r == kNoInitialPlane) return r;  // no plane was made: none is handed out
  _Builder->GetInitialPlane(oPlane, oAnglePoints, oAngleNormals);
  return r;
}

// Replaces the location of constraint i by one carrying a curve on the initial surface; the
// contact is left alone. Answers 2 when the builder has no location at that index.
int QORGeoFillingImp::LinkUnframed(int i, const QORPCurve* iPCurve) {
  if (!iPCurve) return kFailure;
  const QORCrvLimits limits = iPCurve->GetLimits();
  // Linking can also clear the C2 flag, and this happens before the support and index tests, so
  // even a link that then fails leaves its mark.
  if (QORContinuityQuery::GetMinContinuity(iPCurve, limits) < kC2) _FillAllC2 = 0;
  if (IsRefusedAtLevel4()) return kFailure;
  // Supports are compared by address: a curve on another surface object of identical shape is
  // turned down.
  if (iPCurve->GetSupport() != _FillInitSurface) return kFailure;
  if (!_Builder->GetLocation(i)) return kNoLocation;
  QORCContactLocation* loc = CreateCContactLocation();
  if (!loc) return kFailure;
  loc->SetPCurve(const_cast<QORPCurve*>(iPCurve), &limits);
  _Builder->SetLocation(i, loc);
  // Gives back the creator's reference, only after the builder has been handed the location.
  loc->Release();
  return kSuccess;
}

int QORGeoFillingImp::RunUnframed() {
  // Returns before anything is reset, so a refused run leaves the previous result and its
  // conversion in place.
  if (IsRefusedAtLevel4()) return kRefusedRun;
  ++_FillNbRuns;
  // The old conversion belongs to the old result; kept, it would be handed out as the surface of
  // this run.
  ForgetNurbsOfResult();
  if (_FillLevel >= 4 && _FillBoundAdded) _Builder->SetIgnoreInvalidPoints();
  if (_FillLevel >= 5 && _FillBoundAdded) {
    _Builder->SetClosedBoundaryCheck(0);
    _Builder->SetPlaneOrientationFromSupport();
  }
  if (_FillLevel == 4 && _FillC2Cuttings) _Builder->SetC2CuttingsForNotClosedBoundaries();
  if (_FillLevel >= 4 && _FillG2Added) {
    // Raises the requested continuity without lowering it: 1 becomes 2, 3 stays 3. The raised
    // value is stored, so it also holds for later runs.
    _FillContinuity = std::max(_FillContinuity, 2);
    _Builder->SetIncompatibilityOptions(1, 0, 0.05);
    QOROptionPlateFE* optionFe = _Builder->GetOptionPlateFE();
    QOR_REQUIRE_NOT_NULL(optionFe);
    optionFe->SetEnergyCoefficient(1, 0.0);
    optionFe->SetEnergyCoefficient(2, 1.0);
    optionFe->SetEnergyCoefficient(4, 0.1);
    optionFe->SetNormalizationCoefficient(kG2Normalisation);
  }
  // Saved before the solve, so the inputs are on record even when the run fails or throws.
  DumpInputs();
  _Builder->SetDegreesAndSpans(2, 2, 5, 5, _FillMaxNbSpans);
  _Builder->SetContinuity(_FillContinuity);
  if (_FillLevel > 3) _Builder->SetAutomaticAnisotropy(1);
  if (_FillLevel >= 4) {
    // Still negative means that no constraint has supplied a tolerance, so the factory's
    // resolution stands in, or 0.001 without a factory.
    if (_FillMaxTolerance < 0.0)
      _FillMaxTolerance = _Factory ? _Factory->GetResolution() : kResolutionWithoutFactory;
    _Builder->SetIncompatibilityThreshold(_FillMaxTolerance * kIncompatibilityScale);
  }
  const int r = _Builder->Run();
  // Deviations are measured for every outcome except an interruption, including the code 200
  // accepted below.
  if (r != kInterrupted) MeasureNurbsOfResult();
  // A result whose NURBS form cannot be made (constraints that span no area, one straight
  // side) is no result.
  auto* builder = static_cast<QORBuildPlateDeformImp*>(_Builder);
  QORSurface* result = builder->HandedOutSurface();
  // Only a success holding a surface that is neither NURBS nor convertible lands here. The
  // builder's run is discarded too, so that later getters do not return the rejected surface.
  if (r == kSuccess && result && !dynamic_cast<QORNurbsSurface*>(result) && !_FillNurbsOfResult) {
    builder->DiscardRun();
    return kNoResultSurface;
  }
  // At levels 0 to 2 the builder's 200 counts as success; from level 3 on the caller receives 200
  // itself.
  if (r == kPhasesFailed && _FillLevel <= 2) return kSuccess;
  return r;
}

// A result that is not a NURBS surface is handed out as its conversion, which spans only
// the box of the curves' projections: the deviations are measured on that conversion.
void QORGeoFillingImp::MeasureNurbsOfResult() {
  // The cast is unchecked: it relies on CreateDeform making this implementation class, as the
  // other casts of the builder here do.
  auto* builder = static_cast<QORBuildPlateDeformImp*>(_Builder);
  QORSurface* result = builder->HandedOutSurface();
  if (!result || dynamic_cast<QORNurbsSurface*>(result)) return;
  // Kept in the member so that GetSurface returns the very surface on which the deviations were
  // measured.
  _FillNurbsOfResult = dynamic_cast<QORNurbsSurface*>(builder->ConvertToNurbs(result));
  if (_FillNurbsOfResult) builder->MeasureHandedOut(_FillNurbsOfResult);
}

// Removes the conversion from the factory only if the caller never received it; a taken one is the
// caller's and must survive the next run and the destructor.
void QORGeoFillingImp::ForgetNurbsOfResult() {
  if (_FillNurbsOfResult && !_FillNurbsOfResultTaken && _Factory)
    _Factory->Remove(_FillNurbsOfResult);
  _FillNurbsOfResult = nullptr;
  _FillNurbsOfResultTaken = false;
}

void QORGeoFillingImp::DumpInputs() {
  if (!QORCX_NHYX::GetDebug("QORGeoFilling", "", 0) || !_Factory) return;
  std::vector<const QORGeoObject*> objects;
  // The builder numbers its constraints from 1, so the loop includes the count itself.
  for (int i = 1; i <= _FillNbCurves; ++i) {
    QORCContactLocation* loc = _Builder->GetLocation(i);
    if (!loc) continue;
    QORCurve* curve = nullptr;
    QORCrvLimits limits;
    loc->GetCurve(&curve, &limits);
    if (curve) objects.push_back(curve);
  }
  QORGeoObject* cloud = nullptr;
  if (_FillNbPoints > 0) {
    std::vector<QORMathPoint> points;
    for (int i = 1; i <= _FillNbPoints; ++i) {
      QORMathPoint p;
      // A nonzero answer from D0 means no point was evaluated, and that contact is left out of the
      // cloud.
      if (QORIPContact* contact = _Builder->GetPointContact(i); contact && !contact->D0(p))
        points.push_back(p);
    }
    if (!points.empty()) {
      cloud = _Factory->CreateCloudOfPoints(points);
      objects.push_back(cloud);
    }
  }
  if (QORSurface* surface = _Builder->GetInitialSurface()) objects.push_back(surface);
  // Save receives a bare pointer without a length, so the null entry marks the end of the list.
  objects.push_back(nullptr);
  QORCX_NHYX::Save(objects.data());
  // The cloud exists only for the dump and would otherwise stay in the user's factory.
  if (cloud) _Factory->Remove(cloud);
}

int QORGeoFillingImp::GetNumberOfIncompatibilities() {
  return _Builder->GetNumberOfIncompatibilities();
}

// Restarts the enumeration; call it before the first GetNextIncompatibility, which then returns 1
// for each entry delivered and 0 when there is none.
void QORGeoFillingImp::BeginningIncompatibility() {
  _Builder->BeginningIncompatibility();
}

unsigned char QORGeoFillingImp::GetNextIncompatibility(int& oIndex1, int& oIndex2, double& oParam1,
                                                       double& oParam2,
                                                       FillingIncompatibilityType& oType,
                                                       double& oValue) {
  return _Builder->GetNextIncompatibility(oIndex1, oIndex2, oParam1, oParam2, oType, oValue) ? 1
                                                                                             : 0;
}

// A result that is the initial surface (a plane, a given or a translated surface) can be
// of any type: the caller receives its NURBS conversion, made once per run, and the
// result itself stays the builder's.
QORNurbsSurface* QORGeoFillingImp::GetSurfaceUnframed() {
  auto* builder = static_cast<QORBuildPlateDeformImp*>(_Builder);
  QORSurface* result = builder->HandedOutSurface();
  if (!result) return nullptr;
  if (dynamic_cast<QORNurbsSurface*>(result))
    return dynamic_cast<QORNurbsSurface*>(_Builder->GetSurface());
  // Usually made already while the run was measured; after an interrupted run, which skips the
  // measuring, it is made here on demand.
  if (!_FillNurbsOfResult) {
    _FillNurbsOfResult = dynamic_cast<QORNurbsSurface*>(builder->ConvertToNurbs(result));
  }
  // From here on the surface is the caller's, and ForgetNurbsOfResult only drops its pointer.
  if (_FillNurbsOfResult) _FillNurbsOfResultTaken = true;
  return _FillNurbsOfResult;
}

// Null both for an index without a location and for a location that holds no curve on a surface.
QORPCurve* QORGeoFillingImp::GetPCurve(int i) {
  QORCContactLocation* loc = _Builder->GetLocation(i);
  if (!loc) return nullptr;
  QORPCurve* pcurve = nullptr;
  QORCrvLimits limits;
  loc->GetPCurve(&pcurve, &limits);
  return pcurve;
}

QORPointOnSurface* QORGeoFillingImp::GetPointOnSurfaceUnframed(int i) {
  QORPContactLocation* loc = _Builder->GetPointLocation(i);
  if (!loc || !_Factory) return nullptr;
  double uv[2] = {};
  unsigned char defined = 0;
  loc->Get2DPoint(uv, &defined);
  // Without a defined 2D point the zeros in uv would pass for a real position.
  if (!defined) return nullptr;
  // Without a result surface a point has no place on it.
  QORSurface* result = _Builder->GetSurface();
  if (!result) return nullptr;
  return _Factory->CreatePointOnSurface(result, result->GetParam(uv[0], uv[1]));
}

double QORGeoFillingImp::GetG0MaxDeviation(int i) {
  return _Builder->GetG0MaxDeviation(i, nullptr);
}
double QORGeoFillingImp::GetG0MaxDeviation() {
  return _Builder->GetG0MaxDeviation();
}
double QORGeoFillingImp::GetG1MaxDeviation(int i) {
  return _Builder->GetG1MaxDeviation(i, nullptr);
}
double QORGeoFillingImp::GetG1MaxDeviation() {
  return _Builder->GetG1MaxDeviation();
}
double QORGeoFillingImp::GetG2MaxDeviation(int i) {
  return _Builder->GetG2MaxDeviation(i, nullptr);
}
double QORGeoFillingImp::GetG2MaxDeviation() {
  return _Builder->GetG2MaxDeviation();
}

void QORGeoFillingImp::SetOrientation(unsigned char iOrientation) {
  if (_Builder) _Builder->SetOrientation(iOrientation);
}

int QORGeoFillingImp::G2ConstraintsLoaded() {
  // Shifts the builder's answer down by one: 1 becomes 0 and 2 becomes 1. A builder answer of 0
  // gives -1, the same as having no builder.
  return _Builder ? _Builder->G2ConstraintsLoaded() - 1 : -1;
}
