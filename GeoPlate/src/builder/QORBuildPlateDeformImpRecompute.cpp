// The recomputation of a refused initial plane: the plane deformed in up to three
// phases of coarse finite-element performs with loosened tolerances.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "GeoApprox/src/QORApproxSurfaceCx2.h"
#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/builder/QORInitialSurfaceHelpers.h"
#include "GeoPlate/src/builder/QORLazyPointSurfaceDistance.h"
#include "GeoPlate/src/checker/QORBuildPlateDeformControl.h"
#include "GeoPlate/src/checker/QORContactCurve.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "GeoPlate/src/constraints/QORICldConstraint.h"
#include "GeoPlate/src/utilities/QORPrecondition.h"
#include "QORApproxSurface.h"
#include "QORCContactLocation.h"
#include "QORContactCreators.h"
#include "QORICContact.h"
#include "QORIPContact.h"
#include "QORMathPlateFE.h"
#include "QORPContactLocation.h"
#include "QORSurfGeoErrorMessg.h"
#include "QORSurfacicGeoUtilities.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "math/QORTolerance.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "operators/QORDistanceMin.h"
#include "system/QORHYXOutput.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {
using qorinitsurf::FoldedAngle;
using qorinitsurf::PointAt;
// Return codes of RecomputeSurfInit, where success is 1 and not 0. kGoOn passes between the phases
// and tells the caller to continue, and kInterrupted can also come out.
constexpr int kReady = 1, kFailed = 0, kLimited = -100;
constexpr double kDegree = std::numbers::pi / 180.0;
// A measured angle of 50 degrees gives the next phase a tolerance of 40 degrees.
constexpr double kLoosening = 0.8;  // of a measured angle or deviation, for the next phase
constexpr int kMaxPhaseCodeLevel = 5;
constexpr double kSteepPlaneDegrees = 80.0;
constexpr double kPerpendicularSlack = 1e-4;  // degrees from 90: a plane at right angles
constexpr double kChordSteepDegrees = 69.0;
constexpr double kNormalisation = 50.0;
// The number of chords, so 21 points are taken on a curve.
constexpr int kChordSamples = 20;

bool IsActive(const QORCurveConstraint* iConstraint) {
  return iConstraint && !iConstraint->IsIgnored();
}

// A curve constraint's PCurve dropped. One the projection made is the builder's and goes
// from the factory; a PCurve the caller gave is never removed.
void DropPCurve(QORCurveConstraint& ioConstraint, QORGeoFactory* iFactory) {
  QORCContactLocation* location = ioConstraint.GetLocation();
  if (!location) return;
  QORPCurve* pcurve = nullptr;
  QORCrvLimits limits;
  location->GetPCurve(&pcurve, &limits);
  if (pcurve && iFactory && ioConstraint.IsPCurveProjected()) iFactory->Remove(pcurve);
  // A PCurve from the caller is forgotten here as well, though not removed. With none in the
  // location, ProjectConstraints will project the curve afresh.
  const QORCrvLimits empty;
  location->SetPCurve(nullptr, &empty);
  // Left set, the mark would make a PCurve given later by the caller look like the builder's own,
  // and it would be removed from the factory.
  ioConstraint.SetPCurveProjected(0);
}
// Every active curve constraint forgets its samples, its zones (unless iKeepZones) and
// its PCurve.
void ClearActiveConstraints(QORList<QORCurveConstraint*>& ioList, QORGeoFactory* iFactory,
                            bool iKeepZones) {
  for (QORCurveConstraint* constraint : ioList) {
    if (!IsActive(constraint)) continue;
    constraint->ClearDiscretisation();
    if (!iKeepZones) constraint->ClearZones();
    DropPCurve(*constraint, iFactory);
  }
}
}  // namespace

// What the phases share: the plane at entry, its NURBS form, the measures and settings.
struct QORBuildPlateDeformImp::RecomputeState {
  QORSurface* s0 = nullptr;  ///< the plane at entry
  QORSurface* s1 = nullptr;  ///< its NURBS form (factory), null once removed
  std::unique_ptr<QORDmxNurbsBipar> form;
  // _myMaxOrder is changed by the phases. The ends of the recomputation, failures included, put
  // this value back.
  int savedMaxOrder = 0;
  // Largest deviations found by the last MeasurePhaseResult; g1 is in degrees and steers the
  // choices of phase two and of the end.
  double g0 = kNotMeasured, g1 = kNotMeasured, g2 = kNotMeasured;
  bool anyG1 = false;       ///< some active curve contact offers order 1
  bool point = false;       ///< the point introduction ran
  bool pointAdded = false;  ///< its point constraint is in the builder still
  int degree = 3;
  double margin = 0.1;
  double anisotropy = 1.0;
  // First argument of phase one's Perform, and also the order at which its result is checked.
  int runKind = 0;
  int raisedContinuity = 0;  ///< the continuity raised to 2 (0: not raised)
  unsigned char automaticAnisotropy = 0;
  bool noSlopeZones = true;
};

// Marks the recomputation for as long as it runs, whatever its exit.
class QORBuildPlateDeformImp::RecomputationScope {
 public:
  RecomputationScope(QORBuildPlateDeformImp& ioBuilder, QORSurface* iStart) : _builder(ioBuilder) {
    _builder._myRecomputation = {iStart, _builder._myHandedOut.size(), true};
  }
  ~RecomputationScope() { _builder._myRecomputation = {}; }
  // A copy would clear the builder's record when destroyed, while the recomputation is still
  // running.
  RecomputationScope(const RecomputationScope&) = delete;
  RecomputationScope& operator=(const RecomputationScope&) = delete;

 private:
  QORBuildPlateDeformImp& _builder;
};

// ---------------------------------------------------------------------------------------
// The phases
// ---------------------------------------------------------------------------------------

int QORBuildPlateDeformImp::RecomputeSurfInit(int iPlaneMethod, int iNoSlopeZones) {
  // Runs up to three stages on one RecomputeState: phase one deforms the plane, phase two deforms
  // that result if its angles are still large, and RecomputeEnd restores the settings. A phase
  // that returns anything but kGoOn has finished the work and cleaned up after itself.
  if (_myLevelMinus8 && _ArcLengthDiscretisation) _ArcLengthDiscretisation = 0;
  if (_KeepInitialSurface) return kReady;
  QORHYXOutput::GetOut() << "on recalcule la surface d'init" << QORendl;
  RecomputeState st;
  st.s0 = _mySurfInit;
  if (!st.s0 || !_Factory) return staticErrorPtrNULL(QOR_HERE, kFailed);
  // Must remain a named local: its destructor clears the builder's record on return as well as on
  // an exception.
  const RecomputationScope scope(*this, st.s0);
  st.savedMaxOrder = _myMaxOrder;
  _myMaxOrder = 0;
  st.noSlopeZones = iNoSlopeZones != 0;
  // When slope zones are wanted, phase one is left out and phase two always runs.
  if (st.noSlopeZones) {
    const int phase1 = RecomputePhaseOne(st, iPlaneMethod);
    if (phase1 != kGoOn) return phase1;
  }
  // Phase one's solver is not carried over into phase two.
  delete _myPlateFE;
  _myPlateFE = nullptr;
  // Saved here because the level 3 branch below overwrites it; RecomputeEnd puts it back at those
  // same levels.
  st.automaticAnisotropy = _AutomaticAnisotropy;
  if (_level < 3) {
    _mySurfInitIsGive = 1;
    _ComputeAnisotropy = 1;
  } else {
    _AutomaticAnisotropy = 1;
  }
  // The threshold depends on the level. A g1 of 30 degrees starts phase two at level 1 (limit 25)
  // and at level 3 (limit 20), but not at level 2 (limit 35). From level 3 on, a plane more than
  // 80 degrees off its normals starts it too.
  const bool phase2 =
      !st.noSlopeZones ||
      (_myLinearScalar && (_level < 2    ? st.g1 > 25.0
                           : _level == 2 ? st.g1 > 35.0
                                         : st.g1 > 20.0 || _myAngleNormals > kSteepPlaneDegrees));
  if (phase2) {
    const int code = RecomputePhaseTwo(st);
    if (code != kGoOn) return code;
  } else if (_myLinearScalar) {
    // Phase one sets the punctual surface only when G1 is not loaded as linear-scalar constraints.
    // If it is and phase two is skipped, this is the place left to set it.
    SetPunctualSurfTraced(_mySurfInit);
  }
  return RecomputeEnd(st);
}

int QORBuildPlateDeformImp::RecomputePhaseOne(RecomputeState& ioState, int iPlaneMethod) {
  // StartPhaseOne comes first because it zeroes the order 1 energy, which SetPhaseOneTolerances
  // may raise again. That method also needs anyG1, computed in between.
  StartPhaseOne(ioState, iPlaneMethod);
  ioState.anyG1 = AnyActiveContactOffersG1();
  SetPhaseOneTolerances(ioState, iPlaneMethod);
  if (_level >= 3) ioState.anisotropy = PhaseOneAnisotropy(ioState);
  if (!MakePhaseOneForm(ioState)) return kFailed;
  MakePhaseOneSolver(ioState);
  const int r1 = PerformPhaseOne(ioState);
  if (r1 != 0) return FailRecomputation(ioState, r1);
  if (_level == 0) return EndPhaseOneAtLevelZero(ioState);
  if (const int code = SolveAgainIfPerpendicular(ioState); code != kGoOn) return code;
  // Released only now, since a second solve with an introduced point hands the same form to its
  // new solver.
  ioState.form.reset();
  if (!_myLinearScalar && ioState.s1 && ioState.noSlopeZones) SetPunctualSurfTraced(ioState.s1);
  if (_myNurbsResult) AdoptPhaseResult();
  return kGoOn;
}

// The phase runs on loosened tolerances with a solver capped at a coarse code level.
void QORBuildPlateDeformImp::StartPhaseOne(RecomputeState& ioState, int iPlaneMethod) {
  // The mode tells the tolerance code which stage is running: 1 here, 2 in phase two, 3 once
  // RecomputeEnd is reached, and 0 after the short path of level 0.
  _myToleranceMode = 1;
  if (_level >= 1) _StrictProjection = 0;
  _RefineAfterSolve = 0;
  // A code level of 7 becomes 5, while 4 or an unset negative value is left alone.
  if (_myOptionPlateFE.CodeLevel() >= 6) {
    if (_myVerbose)
      QORHYXOutput::GetOut() << " Forte Pente  Bloquage du Level de PlateFE a 5 !" << QORendl;
    _myOptionPlateFE.SetCodeLevel(kMaxPhaseCodeLevel);
  }
  _mySurfNotPlane = 0;
  _Order1EnergyCoefficient = 0.0;
  // At level 0, plane methods above 2 get degree 4 and order 1; the others keep degree 3 and order
  // 0.
  if (_level == 0 && iPlaneMethod > 2) {
    ioState.degree = 4;
    ioState.runKind = 1;
    _myMaxOrder = 1;
  }
}

// Whether some active curve contact offers order 1. Each contact visited is asked for
// order 2 as well; that answer is not used.
bool QORBuildPlateDeformImp::AnyActiveContactOffersG1() {
  for (QORCurveConstraint* constraint : _myCurveConstraints) {
    if (!IsActive(constraint) || !constraint->GetContact()) continue;
    unsigned char g1 = 0, g2 = 0;
    constraint->GetContact()->IsOrderAvailable(1, &g1);
    constraint->GetContact()->IsOrderAvailable(2, &g2);
    if (g1) return true;
  }
  return false;
}

// The anisotropy of the plane over the constraints' (u, v) box, kept inside the plane's
// limits; a ratio within 4/3 of 1 counts as isotropic.
double QORBuildPlateDeformImp::PhaseOneAnisotropy(const RecomputeState& iState) {
  QORUVBox box;
  ComputeUVBox(box, iState.margin, 1);
  const QORUVBox& s0 = iState.s0->GetLimits().GetBox();
  // The margin may push the box past the plane's limits, so the two boxes are intersected before
  // the anisotropy is measured.
  box = {std::max(box.uMin, s0.uMin), std::min(box.uMax, s0.uMax), std::max(box.vMin, s0.vMin),
         std::min(box.vMax, s0.vMax)};
  const QORSurLimits limits({box.uMin, box.vMin}, {box.uMax, box.vMax});
  const double a = QORSurfacicGeoUtilities::ComputeAnisotropie(
      _Factory, _myConfig, iState.s0, &limits, _AnisotropyMode, _level >= 2 ? 1 : 0);
  // Both bounds are excluded: 0.8 and 1.2 become 1, while 0.7 and 1.5 are kept as measured.
  return 0.75 < a && a < 1.3333333333333333 ? 1.0 : a;
}

// The plane as a NURBS surface of one span, degree 2 both ways, and its math form.
bool QORBuildPlateDeformImp::MakePhaseOneForm(RecomputeState& ioState) {
  QORApproxSurface* ApproxSurf = CreateApproxSurface(_Factory, ioState.s0, QORSkillRunByCaller);
  QOR_REQUIRE_MADE(ApproxSurf != nullptr, "NULL != ApproxSurf");
  // A plane: its own grid measures it exactly.
  if (auto* approx = dynamic_cast<QORApproxSurfaceCx2*>(ApproxSurf))
    approx->MeasureEachPatchOnItsOwnGrid();
  ApproxSurf->SetContinuity(0, 0);
  ApproxSurf->SetDegree(2, 2, 1, 1, 1);
  if (ApproxSurf->Run() != 0) {
    if (_myVerbose) QORHYXOutput::GetOut() << " Erreur dans l'approx d'un plan !!" << QORendl;
    Remove(ApproxSurf);
    // The caller returns kFailed directly without FailRecomputation, so the maximum order has to
    // be restored here.
    _myMaxOrder = ioState.savedMaxOrder;
    return false;
  }
  // The result is fetched before its operator is removed. s1 then stays in the factory until one
  // of the ends of the recomputation removes it.
  ioState.s1 = ApproxSurf->GetResult();
  Remove(ApproxSurf);
  ioState.form = std::make_unique<QORDmxNurbsBipar>(
      _myConfig, static_cast<QORNurbsSurface*>(ioState.s1), nullptr, Tolerance());
  return true;
}

// The coarse plate that deforms the plane: degree 2, no order-1 energy, code level at most
// 3 below level 3.
void QORBuildPlateDeformImp::MakePhaseOneSolver(RecomputeState& ioState) {
  delete _myPlateFE;
  _myPlateFE = CreatePlateFESolver(2, 2, 2);
  if (!_myPlateFE) {
    _Factory->Remove(ioState.s1);
    QOR_REQUIRE_MADE(_myPlateFE != nullptr, "NULL != _myPlateFE");
  }
  // An unset option gives 4, which becomes 3 below level 3 and stays 4 from level 3 on.
  int codeLevel = CoarseCodeLevel();
  if (_level < 3) codeLevel = std::min(codeLevel, 3);
  SetUpCoarseSolver(codeLevel, 0.0, ioState.form.get(), ioState.anisotropy, true);
}

// The code level of the option, 4 when it is left unset (negative).
int QORBuildPlateDeformImp::CoarseCodeLevel() const {
  const int codeLevel = _myOptionPlateFE.CodeLevel();
  return codeLevel < 0 ? 4 : codeLevel;
}

// One step of iterations on iForm; G1 loaded as linear-scalar constraints is compacted
// (iTraceCompaction: with its statistics line).
void QORBuildPlateDeformImp::SetUpCoarseSolver(int iCodeLevel, double iOrder1Energy,
                                               QORDmxNurbsBipar* iForm, double iAnisotropy,
                                               bool iTraceCompaction) {
  _myPlateFE->SetCodeLevel(iCodeLevel);
  _myPlateFE->SetEnergyCoefficient(1, iOrder1Energy);
  _myPlateFE->SetIterationsOfSteps(1, 0, 0, 0);
  _myPlateFE->SetSurface(iForm, iAnisotropy, kNormalisation);
  // What follows concerns linear-scalar constraints only.
  if (!_myLinearScalar) return;
  if (iTraceCompaction && _Statistics) QORHYXOutput::GetStatistics() << "wqfLSC" << QORendl;
  _myPlateFE->SetLSCCompacted(1);
}

// The phase's result becomes the surface to deform; the one it replaces goes, unless it is
// the plane at entry, which the end of the recomputation settles.
void QORBuildPlateDeformImp::AdoptPhaseResult() {
  ReplaceSurfInit(_myNurbsResult);
  // _mySurfInit now holds the surface. Clearing this pointer keeps a later step from treating it
  // as a fresh result.
  _myNurbsResult = nullptr;
}

// The plane at entry goes once the recomputation no longer deforms it.
void QORBuildPlateDeformImp::DropStartSurface() {
  QORSurface* start = _myRecomputation.start;
  // Does nothing while the plane is still the surface to deform. The record is cleared before the
  // removal, so a second call finds nothing to remove.
  if (!start || start == _mySurfInit) return;
  _myRecomputation.start = nullptr;
  RemoveOwnSurface(start);
}

// Chooses how phase one loads G1 and how loose its tolerances are. Level 0 uses linear-scalar
// constraints for plane method 5 only; from level 1 on the choice depends on anyG1.
void QORBuildPlateDeformImp::SetPhaseOneTolerances(RecomputeState& ioState, int iPlaneMethod) {
  if (_level == 0) {
    _myLinearScalar = iPlaneMethod == 5 ? 1 : 0;
  } else {
    if (_myContinuity < 2) {
      ioState.raisedContinuity = _myContinuity;
      _myContinuity = 2;
    }
    _myPlateMode = 3;
    ioState.runKind = 1;
    _myMaxOrder = 1;
    if (!ioState.anyG1) {
      _myPhaseG0Factor = 10.0;
      _myLinearScalar = 0;
    } else {
      _myLinearScalar = 1;
      _Order1EnergyCoefficient = 0.01;
      _myPhaseG0Factor = 900.0;
      // The angle tolerance follows from how far the plane was off: 50 degrees gives 40 degrees,
      // stored as about 0.698 radian.
      _myPhaseG1Value[0] = _myAngleNormals * kLoosening * kDegree;
      // These values replace the ones just set. Up to 80 degrees the G0 factor drops to 10, and a
      // steeper plane gets 900 again; the energy of 1.0 and the margin of 0.4 hold in both cases.
      if (_level >= 3) {
        _Order1EnergyCoefficient = 1.0;
        _myPhaseG0Factor = 10.0;
        ioState.margin = 0.4;
        if (_myAngleNormals > kSteepPlaneDegrees) _myPhaseG0Factor = 900.0;
      }
    }
  }
  if (_myLinearScalar) {
    // Progressive loading is switched off whenever the linear-scalar constraints are on.
    _ProgressiveLoad = 0;
    _myProgressiveLevels = 0;
  }
}

int QORBuildPlateDeformImp::PerformPhaseOne(const RecomputeState& iState) {
  // Repeated solves come through here with the same arguments, so what differs between them lies
  // in the solver and in the builder's members, such as _myPhaseG0Factor.
  return Perform(iState.runKind, 1, 0, 0, 0, iState.degree, iState.degree, 1, iState.margin, 2, 2);
}

int QORBuildPlateDeformImp::EndPhaseOneAtLevelZero(RecomputeState& ioState) {
  _myLinearScalar = ioState.anyG1 ? 1 : 0;
  // Has to come before s1 is removed from the factory below.
  if (!_myLinearScalar) SetPunctualSurfTraced(ioState.s1);
  if (_mySurfInitIsResult == 0 && _myNurbsResult) AdoptPhaseResult();
  DropStartSurface();
  // No further phase follows at level 0, so the tolerance mode leaves its phase values.
  _myToleranceMode = 0;
  _Factory->Remove(ioState.s1);
  ioState.s1 = nullptr;
  // Samples, zones and PCurves were made for the surface of the phase; the next run has to make
  // its own.
  ClearActiveConstraints(_myCurveConstraints, _Factory, false);
  delete _myPlateFE;
  _myPlateFE = nullptr;
  _myMaxOrder = ioState.savedMaxOrder;
  _RefineAfterSolve = 1;
  return kReady;
}

int QORBuildPlateDeformImp::SolveAgainIfPerpendicular(RecomputeState& ioState) {
  // From here ProjectPoints no longer runs its border angle test, so a point introduced above the
  // plane cannot be counted out by it.
  _SkipBorderAngleTest = 1;
  // A point is considered only for an initial plane without point or cloud constraints, when local
  // tolerance zones are on or when all the curves are boundaries.
  ioState.point = (_LocalToleranceZones || _myNbBound == _myNbCurves) && _mySurfInit &&
                  _mySurfInit->IsAKindOf("QORPlane") && _myNbClds == 0;
  if (ioState.anyG1 && _myChecker) {
    // Measured whether or not a point is considered: the g1 found here also decides on the extra
    // solve below and on phase two.
    const bool perpendicular = MeasurePhaseResult(ioState, ioState.runKind, true);
    ioState.point = ioState.point && (std::fabs(ioState.g1 - 90.0) < kPerpendicularSlack ||
                                      (_level >= 2 && perpendicular));
  } else if (ioState.point) {
    // Without a G1 measure, the chords of the curves stand in for it. The 999 returned when no
    // operator can be made counts as steep, and a null result gives 0, hence no point.
    ioState.point = MaxChordAngleOnSurface(_myNurbsResult) > kChordSteepDegrees;
  }
  if (ioState.point) {
    int r2 = IntroducePoints(ioState.margin, 0.0, 2, ioState.anisotropy, ioState.form.get());
    // Recorded before the solve, so that FailRecomputation takes the point out again if the solve
    // fails.
    ioState.pointAdded = r2 == 0;
    if (r2 == 0) r2 = PerformPhaseOne(ioState);
    if (r2 != 0 || !_myNurbsResult) return FailRecomputation(ioState, r2);
    MeasurePhaseResult(ioState, ioState.runKind, false);
  }
  // The deformed plane is more than one degree worse than the plane itself, so it is solved again
  // with the G0 factor at 900. With a plane at 40 degrees, a g1 of 42 triggers this and 40.5 does
  // not. The solver is reused, emptied of its constraints first.
  if (_myLinearScalar && _level >= 3 && ioState.g1 > _myAngleNormals + 1.0 && _myPlateFE) {
    _myPlateFE->RemoveAllConstraints();
    _myPhaseG0Factor = 900.0;
    _myPlateFE->SetLSCCompacted(1);
    const int r = PerformPhaseOne(ioState);
    if (r != 0 || !_myNurbsResult) return FailRecomputation(ioState, r);
    MeasurePhaseResult(ioState, ioState.runKind, false);
  }
  return kGoOn;
}

bool QORBuildPlateDeformImp::MeasurePhaseResult(RecomputeState& ioState, int iOrder,
                                                bool iPerpendicular) {
  // Reset first, so that without a checker the state holds no figures from an earlier solve.
  ioState.g0 = ioState.g1 = ioState.g2 = kNotMeasured;
  if (!_myChecker) return false;
  bool ok[4] = {false, false, false, false};
  bool perpendicular = false;
  _myChecker->CheckResult(_myCurveConstraints, _myCldConstraints, _myNurbsResult, iOrder,
                          &ioState.g0, &ioState.g1, &ioState.g2, &ok[0], &ok[1], &ok[2], &ok[3],
                          iPerpendicular ? &perpendicular : nullptr);
  // Copied to the builder too, where they outlive the state of this recomputation.
  _myMaxDev[0] = ioState.g0, _myMaxDev[1] = ioState.g1, _myMaxDev[2] = ioState.g2;
  return perpendicular;
}

// Common exit for a failed solve in phase one. An interruption is passed on as such and anything
// else becomes kFailed, including a code of 0 that came with no result surface.
int QORBuildPlateDeformImp::FailRecomputation(RecomputeState& ioState, int iCode) {
  if (ioState.s1) _Factory->Remove(ioState.s1);
  ioState.s1 = nullptr;
  delete _myPlateFE;
  _myPlateFE = nullptr;
  _myMaxOrder = ioState.savedMaxOrder;
  RemoveIntroducedPoint(ioState);
  return iCode == kInterrupted ? kInterrupted : kFailed;
}

void QORBuildPlateDeformImp::RemoveIntroducedPoint(RecomputeState& ioState) {
  // The point above the plane is the builder's own: the caller never gave it.
  if (!ioState.pointAdded) return;
  // Takes the last constraint of the list for the introduced point, so nothing may be appended
  // after it while pointAdded is true. Clearing the flag then protects the caller's own
  // constraints from a second call.
  RemoveLastPointConstraint();
  ioState.pointAdded = false;
}

int QORBuildPlateDeformImp::RecomputePhaseTwo(RecomputeState& ioState) {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  if (_Statistics)
    QORHYXOutput::GetStatistics() << "AvantPhase2, ErrorMax  G1  : " << ioState.g1 << QORendl;
  ClearActiveConstraints(_myCurveConstraints, _Factory, !ioState.noSlopeZones);  // slope zones stay
  // From level 2 on the point has served its purpose after phase one. Below that level it also
  // shapes phase two and is removed at the end or on failure.
  if (ioState.point && _level >= 2) RemoveIntroducedPoint(ioState);
  // A surface still 60 degrees or more off is not taken as the punctual surface.
  if (ioState.g1 < 60.0 && (_level < 3 || (ioState.noSlopeZones && !ioState.point &&
                                           _myAngleNormals < kSteepPlaneDegrees)))
    SetPunctualSurfTraced(_mySurfInit);
  const double r = Tolerance()->GetResolution();
  _myToleranceMode = 2;
  // Keeps the G0 tolerance between a hundredth and a thousand times the resolution r. With r =
  // 0.001, a g0 of 0.5 gives 0.4, while a g0 of 3 gives 2.4 and is cut to 1.
  _myPhaseG0Value = std::clamp(kLoosening * ioState.g0, 0.01 * r, 1000.0 * r);
  _myPhaseG1Value[1] = ioState.g1 * kLoosening * kDegree;
  _myMaxOrder = 1;
  double margin = 0.01;
  int spans = _myMaxSpans;
  if (_level >= 3) {
    margin = 0.15;
    // Capping g1 at 60 limits the angle tolerance to 48 degrees, so the value set above must be
    // computed again. The cap stays in the state until the result is measured.
    ioState.g1 = std::min(ioState.g1, 60.0);
    _myPhaseG1Value[1] = ioState.g1 * kLoosening * kDegree;
    spans = 9;
  }
  const int r3 = Perform(1, 1, 1, _myI1, _myI2, _myDegU, _myDegV, spans, margin, 2, _myPlateDegree);
  // The presence of a result decides, not r3, which only serves to tell an interruption from a
  // failure.
  if (!_myNurbsResult) {
    if (_myWorkSurface) _Factory->Remove(_myWorkSurface);
    _myWorkSurface = nullptr;
    if (ioState.s1) _Factory->Remove(ioState.s1);
    ioState.s1 = nullptr;
    delete _myPlateFE;
    _myPlateFE = nullptr;
    if (_myVerbose) out << "Echec  Phase 2" << QORendl;
    DropStartSurface();
    _myMaxOrder = ioState.savedMaxOrder;
    RemoveIntroducedPoint(ioState);
    if (r3 == kInterrupted) return kInterrupted;
    // From this version level on, a failed phase two still counts as ready when
    // _mySurfInitIsResult is 2.
    return GetHYXLevel(_myConfig, "GeoPlate") >= QORHYXVersionLevel_GeoPlate_InitSurface_OK &&
                   _mySurfInitIsResult == 2
               ? kReady
               : kFailed;
  }
  if (_myWorkSurface) _Factory->Remove(_myWorkSurface);
  _myWorkSurface = nullptr;
  _myDirectLoading = 1;
  // Must precede AdoptPhaseResult, which clears the _myNurbsResult pointer that the checker is
  // given.
  MeasurePhaseResult(ioState, 1, false);
  AdoptPhaseResult();
  delete _myPlateFE;
  _myPlateFE = nullptr;
  // Comes after the adoption, so _mySurfInit is the result of phase two here.
  if (_level >= 3) SetPunctualSurfTraced(_mySurfInit);
  return kGoOn;
}

// Decides whether the deformed surface is good enough to go on with. If it is, the constraints are
// released from it and the strict settings return; if not, kLimited tells the caller that the work
// stopped here.
int QORBuildPlateDeformImp::RecomputeEnd(RecomputeState& ioState) {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  _myLinearScalar = 0;
  _myToleranceMode = 3;
  _mySurfNotPlane = 1;
  if (ioState.raisedContinuity == 1) _myContinuity = 1;
  if (ioState.s1) _Factory->Remove(ioState.s1);
  ioState.s1 = nullptr;
  if (_Statistics)
    QORHYXOutput::GetStatistics() << "Avant Phase 3, ErrorMax  G1  : " << ioState.g1 << QORendl;
  // With a g1 of 50 degrees, levels below 3 continue, while level 3 and above stop and return
  // kLimited.
  double limit = 89.0;
  if (_level >= 3) {
    limit = 35.0;
    _AutomaticAnisotropy = ioState.automaticAnisotropy;
  }
  if (ioState.anyG1 && ioState.g1 > limit) {
    if (_myVerbose) out << "Limitation du calcul de la surface d'init " << QORendl;
    _mySurfInitIsResult = 1;
    // Below level 3 the deformed surface is kept in spite of the limit and the plane goes. From
    // level 3 on it is the reverse: the plane at entry is put back.
    if (_level < 3) {
      DropStartSurface();
    } else if (_mySurfInit != ioState.s0) {
      ReplaceSurfInit(ioState.s0);
    }
    if (_myWorkSurface) _Factory->Remove(_myWorkSurface);
    _myWorkSurface = nullptr;
    _myMaxOrder = ioState.savedMaxOrder;
    RemoveIntroducedPoint(ioState);
    return kLimited;
  }
  DropStartSurface();
  RemoveIntroducedPoint(ioState);
  // Curves refused by the earlier projections are taken up again. This comes before
  // ClearActiveConstraints, which skips ignored constraints and would leave their old data in
  // place.
  for (int position : _myMarkedConstraints)
    if (position >= 1 && position <= _myCurveConstraints.Size() && _myCurveConstraints[position])
      _myCurveConstraints[position]->SetIgnored(0);
  // From now on a refused curve makes ProjectConstraints return at once instead of being set
  // aside.
  _StrictProjection = 1;
  _RefineAfterSolve = 1;
  for (QORCurveConstraint* constraint : _myCurveConstraints)
    if (IsActive(constraint)) constraint->_ZonesOnFE = 0;
  ClearActiveConstraints(_myCurveConstraints, _Factory, false);
  _myMaxOrder = ioState.savedMaxOrder;
  // Runs last, on the surface that is finally kept.
  if (_myTotalReprojection) ReprojectAllConstraints(_mySurfInit);
  return kReady;
}

void QORBuildPlateDeformImp::SetPunctualSurfTraced(QORSurface* iSurf) {
  SetPunctualSurf(iSurf);
  if (_myVerbose) QORHYXOutput::GetOut() << "Set Punctual Surf !" << QORendl;
}

// ---------------------------------------------------------------------------------------
// The point above a plane at right angles to its supports
// ---------------------------------------------------------------------------------------

int QORBuildPlateDeformImp::IntroducePoints(double iMargin, double iOrder1Energy, int iDegree,
                                            double iAnisotropy, QORDmxNurbsBipar* iSurface) {
  // Adds one point constraint off the plane, along its normal, to pull the surface away from a
  // plane at right angles to its supports. It also replaces the solver and clears the active
  // curves, so the caller must run Perform again.
  if (!_mySurfInit) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (_myVerbose) QORHYXOutput::GetOut() << "\t Introduction de Point " << QORendl;
  QORUVBox box;
  ComputeUVBox(box, iMargin, 1);
  // The height is half the smaller side of the box: a box of 40 by 10 puts the point 5 from the
  // plane.
  const double h = 0.5 * std::min(box.Width(), box.Height());
  QORMathPoint origin;
  QORMathVector normal(0.0, 0.0, 1.0);
  if (_mySurfInit->IsAKindOf("QORPlane")) {
    const auto* plane = static_cast<const QORPlane*>(_mySurfInit);
    origin = plane->GetOrigin();
    normal = plane->GetNormal();
  }
  QORMathVector offset = h * normal;
  const double least = Tolerance()->GetSquaredResolution() / 1000.0;
  QORCurveConstraint* first = nullptr;
  // Two indirections, both counted from 1: the boundary's number leads to a position, and the
  // position to the constraint. If either is out of range, first stays null and the offset keeps
  // the direction of the normal.
  if (_myFirstBoundG1 > 0 && _myFirstBoundG1 <= _myCurveIndexMap.Size()) {
    const int position = _myCurveIndexMap[_myFirstBoundG1];
    if (position >= 1 && position <= _myCurveConstraints.Size())
      first = _myCurveConstraints[position];
  }
  if (_level >= 2 && first && first->GetContact()) {
    QORICContact& contact = *first->GetContact();
    const double t = first->GetStartParam();
    QORMathVector tangent;
    contact.D0Derivative(1, t, &tangent);
    QORMathVector n = QORContactNormal(&contact, t);
    if (tangent.Norm() > least && n.Norm() > least) {
      tangent.Normalize();
      n.Normalize();
      // The contact's normal and tangent tell on which side to put the point. With n = (0,1,0),
      // tangent = (1,0,0) and _Orientation set, side is (0,0,-1), so an offset of (0,0,5) is
      // turned to (0,0,-5). Vectors too short to normalise are left out by the test above.
      QORMathVector side = n.Cross(tangent);
      if (!_Orientation) side = -side;
      if (side.Dot(offset) < 0.0) offset = -offset;
    }
  }
  const QORMathPoint q = origin + offset;
  QORPContactLocation* location = CreatePContactLocation();
  QORIPContact* contact = CreateContact(q, Tolerance()->GetResolution());
  if (!location || !contact) {
    // Only one of the two may have been made, so each is released on its own.
    if (location) location->Release();
    if (contact) contact->Release();
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  }
  const double xyz[3] = {q.GetX(), q.GetY(), q.GetZ()};
  location->SetPoint(xyz);
  AddPointConstraint(location, contact, nullptr);
  // The references taken at creation are given up once the constraint has been added.
  location->Release();
  contact->Release();
  ClearActiveConstraints(_myCurveConstraints, _Factory, false);
  delete _myPlateFE;
  _myPlateFE = CreatePlateFESolver(iDegree, iDegree, iDegree);
  QOR_REQUIRE_MADE(_myPlateFE != nullptr, "NULL != _myPlateFE");
  // Unlike in MakePhaseOneSolver, the code level is not capped at 3 below level 3 here.
  SetUpCoarseSolver(CoarseCodeLevel(), iOrder1Energy, iSurface, iAnisotropy, false);
  return kSuccess;
}

// Compares successive chords of each active contact curve with the chords between their
// projections on iSurf, and returns the largest angle in degrees. A chord (1,0,1) whose image is
// (1,0,0) gives 45. Without a surface or a usable chord the result is 0.
double QORBuildPlateDeformImp::MaxChordAngleOnSurface(QORSurface* iSurf) {
  if (!iSurf) return 0.0;
  constexpr double kNoOperator = 999.0;
  const double q = Tolerance()->GetSquaredResolution();
  QORLazyPointSurfaceDistance distance(_Factory, _myConfig, iSurf, iSurf->GetLimits());
  double largest = 0.0;
  for (QORCurveConstraint* constraint : _myCurveConstraints) {
    if (!IsActive(constraint) || !constraint->GetContact()) continue;
    QORICContact& contact = *constraint->GetContact();
    const double t0 = constraint->GetStartParam(), t1 = constraint->GetEndParam();
    bool started = false;
    QORMathPoint previous, previousImage;
    for (int j = 0; j <= kChordSamples; ++j) {
      const QORMathPoint p = PointAt(contact, t0 + j * (t1 - t0) / kChordSamples);
      QORDistanceMinPtSur* projection = distance.Project(p);
      if (!projection) {
        staticWarningPtrNULL(QOR_HERE);
        return kNoOperator;
      }
      if (!projection->IsValid()) {
        if (j == 0) break;  // a constraint whose start does not project is skipped
        continue;
      }
      const QORMathPoint image = projection->GetNearestPoint();
      if (started) {
        const QORMathVector chord = p - previous, chordImage = image - previousImage;
        // A chord or an image shorter than this has no reliable direction and is left out.
        if (chord.Norm() > q && chordImage.Norm() > q)
          largest = std::max(largest, FoldedAngle(chord, chordImage));
      }
      // Updated only for samples that project. After a gap in the middle of the curve, the next
      // chord therefore joins the last sample that did project to the current one.
      started = true;
      previous = p, previousImage = image;
    }
  }
  return largest;
}

void QORBuildPlateDeformImp::RemoveLastPointConstraint() {
  const int last = _myCldConstraints.Size();
  if (last == 0) return;
  QORICldConstraint* constraint = _myCldConstraints[last];
  // Read before the constraint is deleted, as the total below needs it.
  const int points = constraint ? constraint->GetNumberOfPoints() : 0;
  delete constraint;
  _myCldConstraints.RemovePosition(last);
  _myNbClds = _myCldConstraints.Size();
  // Both counts must follow the list: ProjectConstraints compares the projected and seen points
  // with _myNbCloudPoints, and _myNbClds at zero is a condition for introducing a point.
  _myNbCloudPoints -= points;
}
