// The whole deformation: input checks, initial surface, perform, verification, report.
#include <algorithm>
#include <new>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/checker/QORBuildPlateDeformControl.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "PlateFE/src/engine/QORPlateProgressHolder.h"
#include "QORCContactLocation.h"
#include "QORFillingDebugOptions.h"
#include "QORMathPlateFE.h"
#include "QORSurfGeoErrorMessg.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "math/QORMathSetOfPoints.h"
#include "operators/QORMapX.h"
#include "system/QORErrorFrame.h"
#include "system/QORHYXOutput.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {
// Run's answers of its own.
constexpr int kProjectionFailed = 2;
constexpr int kPhasesFailed = 200;
constexpr int kSeveralClosed = 300;
// IsInitialSurfacePlane's answers the run reads.
constexpr int kPlaneSeveralClosed = 3;
constexpr int kPlaneFailed = 999;
constexpr int kPlaneSteep = 0;
// Above this level the run applies the length scale, and drops G2 on a steep plane.
constexpr int kLengthScaleLevel = 9;
constexpr int kSteepG2Level = 3;
// From this level the caller's ratio value is the margin of the UV box.
constexpr int kRatioValueLevel = 12;
constexpr double kDefaultMargin = 0.01;
constexpr double kSteepNormalisation = 5.0;

void PrintStarred(const char* iText) {
  const char* stars = "**************************************************";
  QORHYXOutput::GetOut() << stars << "\n" << iText << "\n" << stars << "\n";
}
}  // namespace

// A kernel error or exhausted memory below ends the run with its failure, and nothing of
// the broken run is handed out.
int QORBuildPlateDeformImp::Run() {
  return QORCallInFrame(
      kFailure, [this] { return RunUnframed(); }, [this] { DiscardRun(); });
}

void QORBuildPlateDeformImp::DiscardRun() noexcept {
  QORCallInFrame([this] {
    RemoveWorkSurface();
    std::fill(std::begin(_myChanges), std::end(_myChanges), 0);
    RemoveNurbsResultUnlessTaken();
    RemovePlateResult();
    _ResultMadeThisRun = 0;
    _mySurfInitIsResult = 0;
    _myResultIsTranslation = 0;
    // The plane test is made again by the next run.
    _myPlaneDone = 0;
    MeasureNothing();
    if (_myProgressHolder) _myProgressHolder->Finish();
  });
}

// Until a check of this run measures them, the deviations read as not measured: neither 0
// nor the figures of an earlier run's surface.
void QORBuildPlateDeformImp::ForgetDeviations() {
  std::fill(std::begin(_myMaxDev), std::end(_myMaxDev), kNotMeasured);
  for (QORCurveConstraint* c : _myCurveConstraints) {
    if (!c) continue;
    c->SetG0MaxDeviation(kNotMeasured);
    c->SetG1MaxDeviation(kNotMeasured);
    c->SetG2MaxDeviation(kNotMeasured);
  }
}

// A run that hands out no surface has measured nothing, and reached nothing: no curve's
// deviation, no point's.
void QORBuildPlateDeformImp::MeasureNothing() {
  ForgetDeviations();
  std::fill(std::begin(_myPointMaxDev), std::end(_myPointMaxDev), kNotMeasured);
  _G0Reached = _G1Reached = _G2Reached = _InteriorG0Reached = 0;
}

int QORBuildPlateDeformImp::RunUnframed() {
  if (_myVerbose) QORHYXOutput::GetOut() << " \t ====== Builder _level : " << _level << "\n";
  delete _myPlateFE;
  _myPlateFE = nullptr;
  _ResultMadeThisRun = 0;
  ForgetDeviations();
  ForgetMarkedConstraints();
  if (!_Factory || !_myConfig) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (_ClosedBoundaryCheck && _mySeveralClosed) {
    QORHYXOutput::GetOut() << "plusieurs bords fermes"
                           << "\n";
    return staticErrorPtrNULL(QOR_HERE, kSeveralClosed);
  }
  if (_level > kLengthScaleLevel) ApplyLengthScale();
  ApplyDebugPlateMode();
  if (QORFillingDebugOptions::ImposedCuttingToFE)
    _myOptionPlateFE.SetImposedCutting(
        static_cast<unsigned char>(QORFillingDebugOptions::ImposedCuttingToFE & 0xff));
  if (int code = RecordStartTolerances(); code) return code;
  if (_myNbClds + _myNbCurves - _myNbInactive == 0) return kFailure;

  if (!_myPlaneDone) {
    const int plane = IsInitialSurfacePlane();
    if (plane == kPlaneSeveralClosed) {
      QORHYXOutput::GetOut() << " plusieurs bords fermes "
                             << "\n";
      return kSeveralClosed;
    }
    if (plane == kPlaneFailed)
      return SurfGeoErrorMessg(" IsInitialSurfacePlane Failed!! ", kFailure, QOR_HERE);
    if (_IntersectionSearch && !_mySurfInitIsGive && _Statistics)
      QORHYXOutput::GetStatistics()
          << (plane == kPlaneSteep ? "forte pente : oui" : "forte pente : non") << "\n";
  }
  if (_mySurfInitIsResult && _myNbClds == 0) return TakePlaneAsResult();

  if (!_mySurfInitIsGive && !_myKeepSurfInit) {
    const int code = RecomputeInitialSurface();
    if (code) return code;
  }
  const int code = _myPlateMode == 3 ? PerformAndCheckFillingMode() : PerformAndCheckOtherModes();
  return FinishRun(code);
}

void QORBuildPlateDeformImp::ApplyDebugPlateMode() {
  switch (QORFillingDebugOptions::PlateMode) {
    case 1:
      PrintStarred("Run en forcant l'option Plate+Approx");
      _myPlateMode = 1;
      break;
    case 2:
      PrintStarred("Run en forcant l'option PlateFEGlobal");
      _myPlateMode = 2;
      break;
    case 3:
      PrintStarred("Run en forcant l'option PlateFELocalRelax");
      _myPlateMode = 2;
      break;
    default:
      break;
  }
}

int QORBuildPlateDeformImp::RecordStartTolerances() {
  for (auto& table : _myStartTolerances) table.reset();
  if (_myNbCurves > 0)
    for (auto& table : _myStartTolerances) table.reset(new (std::nothrow) double[_myNbCurves]());
  _myG0Bound = _Factory->GetResolution();
  return WriteStartTolerances();
}

// Each curve's G0, G1 and G2 tolerances at the start of its contact.
int QORBuildPlateDeformImp::WriteStartTolerances() {
  if (_myNbCurves == 0) return kSuccess;
  if (!_myStartTolerances[0] || !_myStartTolerances[1] || !_myStartTolerances[2])
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  for (int i = 1; i <= _myNbCurves; ++i) {
    QORCurveConstraint* c = _myCurveConstraints[i];
    if (!c) return staticErrorPtrNULL(QOR_HERE, kFailure);
    const double t0 = c->GetStartParam();
    _myStartTolerances[0][i - 1] = c->GetToleranceG0(t0);
    _myStartTolerances[1][i - 1] = c->GetToleranceG1(t0);
    _myStartTolerances[2][i - 1] = c->GetToleranceG2(t0, nullptr);
  }
  return kSuccess;
}

// The surface to deform already satisfies every curve: it is the result, and each curve
// without a curve on it receives its projection.
int QORBuildPlateDeformImp::TakePlaneAsResult() {
  if (_NurbsResult) {
    QORSurface* nurbs = ConvertToNurbs(_mySurfInit);
    // A failed conversion keeps the surface; a new one replaces it, and the old one goes
    // only when the builder made it and never handed it out.
    if (nurbs && nurbs != _mySurfInit) {
      ReplaceSurfInit(nurbs);
    }
  }
  if (!_myTotalReprojection &&
      GetHYXLevel(_myConfig, "bid") >= QORHYXVersionLevel_Fill_NewMinimizeBox &&
      _mySurfInit->IsAKindOf("QORPlane")) {
    _mySupportPlane = static_cast<QORPlane*>(_mySurfInit)->GetMathPlane();
    UpdateInitialPlane(_myPlanePoints, _myPlaneRatio, 1);
  }
  QORHYXOutput::GetOut() << "la surface resultat est le plan d'init "
                         << "\n";
  for (QORCurveConstraint* c : _myCurveConstraints) {
    if (!c) return staticErrorPtrNULL(QOR_HERE, kFailure);
    if (!c->GetLocation()) return staticErrorPtrNULL(QOR_HERE, kFailure);
    if (ProjectIfWithoutPCurve(c, _mySurfInit)) return kProjectionFailed;
  }
  // Tolerances wide enough to accept the plane skip the solve, not the measure: the
  // deviations reported are those of the plane handed out, judged against the same G0
  // bound as a solved result.
  if (int code = ComputeG0BoundAndTolerances(); code) return code;
  MeasureHandedOut(_mySurfInit);
  return kSuccess;
}

int QORBuildPlateDeformImp::ProjectIfWithoutPCurve(QORCurveConstraint* iConstraint,
                                                   QORSurface* iSurf) {
  QORPCurve* pcurve = nullptr;
  QORCrvLimits limits;
  iConstraint->GetLocation()->GetPCurve(&pcurve, &limits);
  if (pcurve) return kSuccess;
  return ProjectAndStore(iConstraint, iSurf, false) > 0 ? kProjectionFailed : kSuccess;
}

// The initial plane is steep: the surface to deform is recomputed in phases first.
int QORBuildPlateDeformImp::RecomputeInitialSurface() {
  if (_myPlateMode != 1 && _level > kSteepG2Level && _myMaxOrder == 2) {
    _myMaxOrder = 1;
    _myOptionPlateFE.SetNormalizationCoefficient(kSteepNormalisation);
    for (int k = 0; k < QOROptionPlateFE::kNbEnergyOrders; ++k)
      _myOptionPlateFE.SetEnergyCoefficient(k, k == 1 || k == 3 ? 1.0 : 0.0);
    QORHYXOutput::GetOut() << " ****** Forte Pente Pas de chargement G2 "
                           << "\n";
    _myG2Status = 2;
    if (_level > kLengthScaleLevel) ApplyIncompatibilityOptions(0, 1, 0.05);
  }
  int noSlopeZones = 1;
  for (QORCurveConstraint* c : _myCurveConstraints)
    if (c && c->_ZonesOnFE) noSlopeZones = 0;
  const int r = RecomputeSurfInit(_myPhaseParam, noSlopeZones);
  if (r == 1) return kSuccess;
  // A failed recomputation may still leave a surface that GetSurface hands out (the
  // filling even takes it as its result at its first levels): its deviations are
  // measured on it, never kept from a phase that made another surface; without one
  // nothing is measured.
  MeasureWhatIsLeft();
  RemoveWorkSurface();
  std::fill(std::begin(_myChanges), std::end(_myChanges), 0);
  if (r == kInterrupted) return kInterrupted;
  return r < 0 ? kPhasesFailed : kFailure;
}

double QORBuildPlateDeformImp::RunMargin() const {
  double margin = _mySurfInitIsGive ? 0.0 : kDefaultMargin;
  if (_level >= kRatioValueLevel && _myRatioValue >= 0.0) margin = _myRatioValue;
  return margin;
}

int QORBuildPlateDeformImp::PerformAndCheckFillingMode() {
  const int mode = _level == 0 && _myLinearScalar ? 1 : 2;
  const int r = Perform(2, _myNbMaxLoads, 1, _myI1, _myI2, _myDegU, _myDegV, _myMaxSpans,
                        RunMargin(), mode, _myPlateDegree);
  if (r == kInterrupted || r > 0) return MeasureFailedPerform(r);
  double dev[3] = {_myMaxDev[0], _myMaxDev[1], _myMaxDev[2]};
  bool ok[4] = {true, true, true, true};
  if (!_ResultCheck || !_myChecker) return r;
  int code = 0;
  QORSurface* checked = _myNurbsResult;
  if (!_mySurfInitIsResult && !_myResultIsTranslation) {
    CheckOn(_myNurbsResult, dev, ok);
    code = ReprojectMarkedConstraints(_myNurbsResult);
  } else {
    // The surface to deform, kept or translated, is handed out: it is measured whatever
    // decided that it holds.
    checked = _mySurfInit;
    code = ReprojectMarkedConstraints(_mySurfInit);
    CheckOn(_mySurfInit, dev, ok);
  }
  PrintResultReport(checked, dev[0], dev[1], dev[2], ok[0], ok[1], ok[2], ok[3]);
  return code;
}

int QORBuildPlateDeformImp::PerformAndCheckOtherModes() {
  const int r = Perform(2, _myNbMaxLoads, 1, _myI1, _myI2, _myDegU, _myDegV, _myMaxSpans,
                        RunMargin(), _myPlateMode, _myPlateDegree);
  if (r == kInterrupted || r > 0) return MeasureFailedPerform(r);
  const bool initial = _mySurfInitIsResult || _myResultIsTranslation;
  QORSurface* surface = initial ? _mySurfInit : _myPlateMode == 0 ? _myPlateResult : _myNurbsResult;
  // Whatever the re-projection answers, the surface is handed out and measured.
  const int code = ReprojectMarkedConstraints(surface);
  // The analytic plate's own result goes out without the final report: it is measured
  // all the same, as a kept or translated surface is.
  if (initial || _myPlateMode == 0) MeasureHandedOut(surface);
  if (initial || _myPlateMode == 0) return code;
  double dev[3] = {-1.0, -1.0, -1.0};
  QORHYXOutput::GetOut() << " "
                         << "\n";
  bool ok[4] = {true, true, true, true};
  if (!_ResultCheck || !_myChecker) return code;
  CheckOn(_myNurbsResult, dev, ok);
  PrintResultReport(_myNurbsResult, dev[0], dev[1], dev[2], ok[0], ok[1], ok[2], ok[3]);
  return code;
}

// A perform that failed or was interrupted may leave a result that GetSurface hands out:
// it is measured. Without one nothing is: the checks of the run's initial surface
// measured a surface that is not handed out, and their figures are not reported.
int QORBuildPlateDeformImp::MeasureFailedPerform(int iCode) {
  MeasureWhatIsLeft();
  return iCode;
}

// The surface a run hands out when it did not end in its result is measured; without one
// nothing is measured, and nothing reached.
void QORBuildPlateDeformImp::MeasureWhatIsLeft() {
  if (QORSurface* left = HandedOutSurface())
    MeasureHandedOut(left);
  else
    MeasureNothing();
}

void QORBuildPlateDeformImp::CheckOn(QORSurface* iSurf, double oDev[3], bool oOk[4]) {
  // An order asked and not loaded (G2 dropped on a steep surface or for an
  // incompatibility) is still measured, and in the sense the caller asked it: dropping G2
  // changes what is loaded, not what the result is judged by. The loading's order and
  // curvature options come back after the check.
  const int loaded = _myMaxOrder;
  const bool dropped = _myAskedOrder > _myMaxOrder;
  _myMaxOrder = std::max(_myMaxOrder, _myAskedOrder);
  if (dropped)
    _myChecker->SetIncompatibilityOptions(_myAskedMeasure.flag1, _myAskedMeasure.flag2,
                                          _myAskedMeasure.value);
  // The curves whose projection failed are ignored by the loading, not by the judgement
  // of the surface: the checker measures them from the nearest point of each sample. A
  // result that folds may pass a curve elsewhere than at the curve's (u, v): there it is
  // judged where it passes; and a curve projected on the support is read where the result
  // passes nearest its points too. These readings, and the others beyond the even
  // samples, belong to this check alone.
  _myChecker->SetCurvesMeasuredByNearestPoint(MarkedActiveConstraints());
  _myChecker->SetCheckOfSurfaceHandedOut(true);
  _myChecker->CheckResult(_myCurveConstraints, _myCldConstraints, iSurf, _myMaxOrder, &oDev[0],
                          &oDev[1], &oDev[2], &oOk[0], &oOk[1], &oOk[2], &oOk[3], nullptr);
  _myChecker->SetCheckOfSurfaceHandedOut(false);
  _myChecker->SetCurvesMeasuredByNearestPoint({});
  if (dropped)
    _myChecker->SetIncompatibilityOptions(_IncompatibilityZoneFlag1, _IncompatibilityZoneFlag2,
                                          _myIncompatibilityOption);
  _myMaxOrder = loaded;
  std::copy(oDev, oDev + 3, _myMaxDev);
}

void QORBuildPlateDeformImp::MeasureHandedOut(QORSurface* iSurf) {
  if (!iSurf || !_ResultCheck || !_myChecker) return;
  double dev[3] = {0.0, 0.0, 0.0};
  bool ok[4] = {true, true, true, true};
  CheckOn(iSurf, dev, ok);
  _G0Reached = ok[0] ? 1 : 0;
  _InteriorG0Reached = ok[3] ? 1 : 0;
  if (QORFillingDebugOptions::_WithInteriorTol == 1) _G0Reached = _InteriorG0Reached;
  _G1Reached = ok[1] ? 1 : 0;
  _G2Reached = ok[2] ? 1 : 0;
}

void QORBuildPlateDeformImp::RemoveWorkSurface() {
  if (_myWorkSurface && _Factory) _Factory->Remove(_myWorkSurface);
  _myWorkSurface = nullptr;
}

int QORBuildPlateDeformImp::FinishRun(int iCode) {
  RemoveWorkSurface();
  std::fill(std::begin(_myChanges), std::end(_myChanges), 0);
  if (iCode != kInterrupted && _myProgressHolder && !_myProgressHolder->Finish())
    return kInterrupted;
  return iCode;
}
