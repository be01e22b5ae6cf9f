// The solve and reload loop: discretise, load, solve, make the result, measure, refine and
// load again until the tolerances hold or a limit is reached.
#include <algorithm>
#include <cmath>
#include <memory>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/checker/QORBuildPlateDeformControl.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "GeoPlate/src/surface/QORPlateSurfaceData.h"
#include "PlateFE/src/engine/QORPlateProgressHolder.h"
#include "QORCContactLocation.h"
#include "QORFillingDebugOptions.h"
#include "QORMathPlateFE.h"
#include "QORSurfGeoErrorMessg.h"
#include "engines/QORMathPlateFunction.h"
#include "engines/QORMathPlateSolver.h"
#include "geometry/QORCloneManager.h"
#include "geometry/QORForeignSurface.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "math/QORMathSetOfPoints.h"
#include "math/QORMathTransformation.h"
#include "math/QORTolerance.h"
#include "nurbs/QORKnotVector.h"
#include "nurbs/QORMathNurbsBipar.h"
#include "operators/QORMapX.h"
#include "system/QORHYXOutput.h"
#include "system/QORHYXProgressBar.h"
#include "system/QORStatus.h"

namespace {
// Exit codes that reach the caller through SolvePlate. The pass methods return kContinue to mean
// "go on", so a value other than kContinue, kSuccess included, ends the solve at that point.
constexpr int kReprojectionFailed = 2;
constexpr int kSolveFailed = 3;
constexpr int kApproximationFailed = 4;
// From this level a failed finite-element pass falls back on the result of an earlier one.
constexpr int kFallbackLevel = 10;
// Above this many loads the analytic plate is not loaded again.
constexpr int kMaxAnalyticLoads = 499;
// A pass's deviations before any measurement.
constexpr double kNoDeviation = 2.123e+200;
// The solver's working degrees of the reduced first pass of a linear-scalar load.
constexpr int kReducedIterations = 2;
// The type of the clone manager that moves copies.
constexpr int kMovedCopies = 50;

void Trace(int iVerbose, const char* iText) {
  if (iVerbose) QORHYXOutput::GetOut() << iText << "\n";
}
}  // namespace

// A negative option reads as unset and becomes level 4, while 0 is a real level and is kept: -1
// gives 4, 0 gives 0.
int QORBuildPlateDeformImp::GetFECodeLevel() const {
  const int level = _myOptionPlateFE.CodeLevel();
  return level < 0 ? 4 : level;
}

// Checks the degrees, picks the non-linear or the linear solver, connects progress, then sets the
// scale. Null comes back, with the error reported, for a degree out of range or a solver that
// could not be made.
QORMathPlateFE* QORBuildPlateDeformImp::CreatePlateFESolver(int iDegreeU, int iDegreeV,
                                                            int iEnergyOrder) {
  // The solver's result is a NURBS of these degrees: beyond what a NURBS carries it cannot
  // be made.
  const auto carried = [](int iDegree) {
    return iDegree >= 1 && iDegree <= QORKnotVector::kMaxDegree;
  };
  if (!carried(iDegreeU) || !carried(iDegreeV))
    return staticErrorPtrNULL(QOR_HERE, kFailure), nullptr;
  QORMathPlateFE* solver = QORFillingDebugOptions::HigherExponent == 1
                               ? CreatePlateFENonLin(iDegreeU, iDegreeV, iEnergyOrder)
                               : CreatePlateFE(iDegreeU, iDegreeV, iEnergyOrder);
  if (_myProgressHolder) {
    // Tested before StartSubBar, because the solver is dereferenced as soon as a bar is obtained.
    if (!solver) return staticErrorPtrNULL(QOR_HERE, kFailure), nullptr;
    // Only the builder's first solver is connected to the caller's bar.
    if (QORHYXProgressBar* bar = _myProgressHolder->StartSubBar()) {
      solver->SetProgressBar(bar);
      bar->Release();
    }
  }
  if (solver && _Factory) {
    solver->SetScale(Tolerance()->GetScaleFactor());
    return solver;
  }
  staticErrorPtrNULL(QOR_HERE, kFailure);
  return solver;
}

// The pointer is cleared after the release, so a second call does nothing. That matters because
// this runs both before a new hand-over and at the end of FinishSolve.
void QORBuildPlateDeformImp::ReleasePlateFunctionCopy() {
  if (_myGToCSolver) _myGToCSolver->Release();
  _myGToCSolver = nullptr;
}

void QORBuildPlateDeformImp::RemoveNurbsResultUnlessTaken() {
  RemoveOwnSurface(_myNurbsResult);
  _myNurbsResult = nullptr;
}

// Two routes, with the finite-element solver taking precedence. It yields a NURBS kept in
// _myNurbsResult; the analytic plate yields a foreign surface, evaluated from the plate function,
// kept in _myPlateResult. Null means there is no result, and the callers turn it into
// kSolveFailed.
QORSurface* QORBuildPlateDeformImp::CreateResultSurface(const QORUVBox& iBox, int iPlateMode) {
  if (!_Factory) return nullptr;
  if (_myPlateFE) {
    QORMathNurbsBipar* form = nullptr;
    _myPlateFE->GetResultSurface(form);
    if (!form) return nullptr;
    // A result the caller took is theirs: it stays in the factory.
    RemoveNurbsResultUnlessTaken();
    _myNurbsResult = form->ConvertToNurbsSurface(_Factory);
    // The form was handed out by the solver for this method to delete; the surface converted from
    // it lives in the factory.
    delete form;
    return _myNurbsResult;
  }
  if (!_myPlate) return nullptr;
  // The hand-over below overwrites _myGToCSolver, so the copy of the previous pass has to be
  // released first or its reference would be lost.
  ReleasePlateFunctionCopy();
  QORMathPlateFunction* function = _myPlate->GetPlateFunction();
  if (!function) return nullptr;
  // The hand-over gives the copy its one reference, released by ReleasePlateFunctionCopy.
  function->HandOver(_myGToCSolver);
  // In mode 1 the plate is approximated afterwards and gets the coarser tolerance. With both
  // resolutions at 0.001, mode 1 gives 0.00002 and the other modes give 1e-9.
  const double tolerance =
      iPlateMode == 1 ? _Factory->GetResolution() / 50.0 : Tolerance()->GetResolution() * 1e-6;
  RemovePlateResult();
  _myPlateResult = MakePlateSurface(iBox, function, tolerance);
  return _myPlateResult;
}

// ---- the loop

struct QORBuildPlateDeformImp::SolveLoop {
  // Pass number at which the loop gives up: first the caller's limit, then, after a restart, the
  // number of the pass to reproduce.
  int loadLimit = 0;
  // Stays at -1 unless a pass brought no improvement; a positive value makes RunPasses start
  // again.
  int restartPass = -1;
  // G0, G1 and G2 deviations of the last pass that improved at least one of them. The huge start
  // value lets the first pass count as an improvement.
  double previous[3] = {kNoDeviation, kNoDeviation, kNoDeviation};
  // Remains -1 when the finite-element solver is used, so the kMaxAnalyticLoads test cannot stop
  // that solver.
  int analyticLoads = -1;
  bool reducedPass = false;
  // True when the last finite-element run returned exactly 0. A negative code is accepted as a
  // result too, but makes this false.
  bool lastFEZero = true;
  // Outcome of the tolerance check in the last measured pass. It selects the final argument of the
  // later RefineConstraints calls and is passed on to the approximation.
  bool within = false;
  int step2 = 0;
  int result = kSuccess;
};

// Chooses between the points-only solve and the pass loop, then finishes. FinishSolve is reached
// on kContinue alone: null deformations, a translation, an interruption and a failure all return
// before it, so its clean-up does not run for them.
int QORBuildPlateDeformImp::SolvePlate(int iOrderMax, int iNbMaxLoads, int iFinalRun,
                                       int iApproxContinuityU, int iApproxContinuityV, int iDegreeU,
                                       int iDegreeV, int iMaxNbSpans, int iPlateMode,
                                       int iPlateDegree, const QORUVBox& iBox,
                                       unsigned char iUpdateOnly, QORSurface* iInitialPlane,
                                       unsigned char iSolverExisted,
                                       unsigned char iSupportConverted) {
  SolveLoop loop;
  loop.step2 = iPlateMode == 2 ? DerivedIterationsOfStep2(iMaxNbSpans)
                               : _myOptionPlateFE.IterationsOfStep2();
  if (!_Factory || !_myChecker) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (_myPlateFE) {
    _myPlateFE->SetProgressiveLoad(_myProgressiveLevels);
  } else {
    _ProgressiveLoad = 0;
    _myProgressiveLevels = 0;
  }
  // Also true when there are no curves at all, since both counts are then 0.
  if (_myNbCurves == _myNbInactive) {
    const int code = SolvePointsOnly(loop, iUpdateOnly, iSolverExisted, iPlateMode);
    if (code != kContinue) return code;
  } else {
    const int code = RunPasses(loop, iOrderMax, iNbMaxLoads, iPlateMode, iPlateDegree, iBox,
                               iUpdateOnly, iInitialPlane, iSolverExisted, iSupportConverted);
    if (code != kContinue) return code;
  }
  return FinishSolve(loop, iOrderMax, iFinalRun, iApproxContinuityU, iApproxContinuityV, iDegreeU,
                     iDegreeV, iMaxNbSpans, iPlateMode);
}

// The inner loop runs passes until _LoadLoopDone; the outer one replays them up to a better pass.
// If pass 3 improves nothing, restartPass is 2, loadLimit becomes 2, and passes 1 and 2 are
// rebuilt so that the surface of pass 2 is the one left. A restart has a smaller limit than the
// run before it, so the outer loop ends.
int QORBuildPlateDeformImp::RunPasses(SolveLoop& ioLoop, int iOrderMax, int iNbMaxLoads,
                                      int iPlateMode, int iPlateDegree, const QORUVBox& iBox,
                                      unsigned char iUpdateOnly, QORSurface* iInitialPlane,
                                      unsigned char iSolverExisted,
                                      unsigned char iSupportConverted) {
  ioLoop.loadLimit = iNbMaxLoads;
  for (;;) {  // a start, or a restart that reproduces the best pass
    if (!iUpdateOnly && _myNbPointsPerConstraint != 0) ComputeNbPointsPerConstraint(0, 0, 1);
    _myNbLoads = 0;
    ioLoop.restartPass = -1;
    bool passesDone = false;
    while (!passesDone) {
      // An update keeps the discretisation and the loads already in the solver. Otherwise both are
      // emptied first, or this pass would add its points to those of the pass before.
      if (!iUpdateOnly) ClearLoads();
      ++_myNbLoads;
      if (!iUpdateOnly) {
        _myMaxDisplacement = 0.0;
        Discretise();
        FilterConstraintPoints();
        // A stop of the curve loading leaves part of the boundary unloaded: no solve.
        if (LoadCurve(_myNbLoads, iOrderMax)) return kSolveFailed;
      }
      if (_myNbClds > 0) LoadCloudPolygons(_myNbLoads, iUpdateOnly, iOrderMax);
      // Tested after both curves and clouds are loaded, since either may find a deviation from the
      // initial surface.
      if (_myInitG0Ok && _myInitG1Ok && _myInitG2Ok)
        return EndOnNullDeformations(iInitialPlane, iSupportConverted);
      _mySurfInitIsResult = 0;
      // The case of three satisfied orders has already returned, so G1 and G2 holding here means
      // that G0 is the one missing. With one common displacement, moving the initial surface is
      // enough. Imposed spans rule this out, because the moved surface would not carry them.
      _myResultIsTranslation =
          _mySameDisplacement && _myInitG1Ok && _myInitG2Ok && !_myImposedSpans;
      if (_myResultIsTranslation) return EndOnTranslation();

      bool fallBack = false;
      const int solved = SolvePass(ioLoop, iUpdateOnly, iSolverExisted, iPlateDegree, fallBack);
      if (solved != kContinue) return solved;
      // Leaves with restartPass still -1, so the method returns kContinue and FinishSolve works on
      // the NURBS and the deviations of the earlier pass.
      if (fallBack) break;
      if (!CreateResultSurface(iBox, iPlateMode)) return kSolveFailed;
      _ResultMadeThisRun = 1;
      // -1 marks an order as not measured; the traces skip such values. It must be set before the
      // checker writes its deviations.
      std::fill(std::begin(_myPointMaxDev), std::end(_myPointMaxDev), -1.0);
      MeasureAndRefine(ioLoop, iPlateMode, iOrderMax);
      // Placed after the measurement so that the pass at the limit is still measured and its
      // surface kept: with a limit of 3, the third pass is the last. For the analytic plate, 499
      // loads may still go on and 500 stop.
      if (!_LoadLoopDone &&
          (_myNbLoads >= ioLoop.loadLimit || ioLoop.analyticLoads > kMaxAnalyticLoads)) {
        Trace(_myVerbose, "Warning precision not reached ");
        _LoadLoopDone = 1;
      }
      // Clouds are verified on the surface of the closing pass; they do not drive the refinement.
      if (_LoadLoopDone && _myNbClds > 0) {
        QORSurface* result = _myPlateFE ? _myNurbsResult : _myPlateResult;
        if (_myChecker->VerifPoint(_myCldConstraints, result, _myMaxOrder, &_myPointMaxDev[0],
                                   &_myPointMaxDev[1], &_myPointMaxDev[2]))
          return SurfGeoErrorMessg(" Dans le calcul dans VerifPoint ", kFailure, QOR_HERE);
      }
      if (_LoadLoopDone) {
        passesDone = true;
      } else {
        // The next pass makes its own analytic surface. A NURBS result stays until
        // CreateResultSurface replaces it, which is what allows the fallback after a failed pass.
        RemovePlateResult();
      }
    }
    // A value of 0 would mean replaying no pass, so it ends the loop just as -1 does.
    if (ioLoop.restartPass <= 0) return kContinue;
    ioLoop.loadLimit = ioLoop.restartPass;
    _LoadLoopDone = 0;
    // The replay has to discretise, load and solve from the beginning, even if the call came in as
    // an update.
    iUpdateOnly = 0;
    RemovePlateResult();
  }
}

void QORBuildPlateDeformImp::ClearLoads() {
  for (QORCurveConstraint* c : _myCurveConstraints)
    if (c) c->ClearDiscretisation();
  if (_myPlate) _myPlate->Reset();
  if (_myPlateFE) _myPlateFE->RemoveAllConstraints();
}

void QORBuildPlateDeformImp::RemovePlateResult() {
  RemoveOwnSurface(_myPlateResult);
  _myPlateResult = nullptr;
}

// Runs whichever solver exists. An analytic failure ends the solve, while a finite-element failure
// may set oFallBack and still return kContinue, so the caller must test both.
int QORBuildPlateDeformImp::SolvePass(SolveLoop& ioLoop, unsigned char iUpdateOnly,
                                      unsigned char iSolverExisted, int iPlateDegree,
                                      bool& oFallBack) {
  oFallBack = false;
  if (!_myPlateFE) {
    if (!_myPlate) return staticErrorPtrNULL(QOR_HERE, kFailure);
    const int failed =
        iUpdateOnly ? _myPlate->Resolve() : _myPlate->Solve(iPlateDegree, _myAnisotropy);
    ioLoop.analyticLoads = _myPlate->GetNumberOfLoads();
    if (failed) {
      QORHYXOutput::GetOut() << "Pb dans le calcul de Plate  "
                             << "\n";
      return kSolveFailed;
    }
    return kContinue;
  }
  // A solver that existed before the call keeps its own knots and iteration counts; reducedPass
  // then stays false.
  if (!iSolverExisted) SetSolverKnotsAndIterations(ioLoop, true);
  const int r = iUpdateOnly ? _myPlateFE->RunUpdate() : _myPlateFE->Run();
  // Tested ahead of the failure branch, so that an interruption is reported as such and not hidden
  // by an earlier result.
  if (r == kInterrupted) return kInterrupted;
  if (r > 0) {
    QORHYXOutput::GetOut() << "Pb dans le calcul de PlateFE  "
                           << "\n";
    // Only a result of this run may stand in for a failed pass.
    if (_level < kFallbackLevel) return kSolveFailed;
    if (!_myNurbsResult || !_ResultMadeThisRun) {
      Trace(_myVerbose, " ps  de solution ");
      return kSolveFailed;
    }
    oFallBack = true;
    return kContinue;
  }
  ioLoop.lastFEZero = r == 0;
  if (_myVerbose) _myPlateFE->Dump(1);
  return kContinue;
}

// Passes the options to the finite-element solver before it runs. Curve passes ask for the
// preferred values; the points-only solve does not, and then goes without preferred knots, weight
// cutting, the continuity limit and, unless the pass is reduced, step 4.
void QORBuildPlateDeformImp::SetSolverKnotsAndIterations(SolveLoop& ioLoop, bool iWithPreferred) {
  if (!_ImposedKnotsU.empty())
    _myPlateFE->SetImposedKnotsU(static_cast<int>(_ImposedKnotsU.size()), _ImposedKnotsU.data(),
                                 _myContinuity);
  if (!_ImposedKnotsV.empty())
    _myPlateFE->SetImposedKnotsV(static_cast<int>(_ImposedKnotsV.size()), _ImposedKnotsV.data(),
                                 _myContinuity);
  const int step1 = _myOptionPlateFE.IterationsOfStep1();
  const int step3 = _myOptionPlateFE.IterationsOfStep3();
  const int step4 = _myOptionPlateFE.IterationsOfStep4();
  const bool reduced = _myNbLoads == 1 && _level != 0 && _myLinearScalar;
  if (iWithPreferred) {
    if ((_level > 9 && _BoundariesJoined) || _C2CuttingsForNotClosedBoundaries)
      _myPlateFE->SetPrefValuesInWeightCutting();
    if (!_PreferredKnotsU.empty())
      _myPlateFE->SetPreferredKnotsU(static_cast<int>(_PreferredKnotsU.size()),
                                     _PreferredKnotsU.data(), _myContinuity);
    if (!_PreferredKnotsV.empty())
      _myPlateFE->SetPreferredKnotsV(static_cast<int>(_PreferredKnotsV.size()),
                                     _PreferredKnotsV.data(), _myContinuity);
    // -1 means no limit was chosen, and the solver's own setting is left alone.
    if (_myOptionPlateFE.GetMaxContinuity() != -1)
      _myPlateFE->SetMaxContinuity(_myOptionPlateFE.GetMaxContinuity());
  }
  // Caps steps 2 and 3 without raising them: 5 and 1 become 2 and 1. Steps 1 and 4 keep their
  // counts.
  if (reduced)
    _myPlateFE->SetIterationsOfSteps(step1, std::min(ioLoop.step2, kReducedIterations),
                                     std::min(step3, kReducedIterations), step4);
  else
    _myPlateFE->SetIterationsOfSteps(step1, ioLoop.step2, step3, iWithPreferred ? step4 : 0);
  // Remembered so that MeasureAndRefine skips the comparison with the solver's own verdict after a
  // shortened run.
  ioLoop.reducedPass = reduced;
}

void QORBuildPlateDeformImp::ClearMidPoints() {
  for (QORCurveConstraint* c : _myCurveConstraints)
    if (c) c->ClearMidPoints();
}

// Measures the pass through successive RefineConstraints calls that share one deviation array, and
// decides whether another pass follows. Mid points are cleared between the calls so that those of
// one check do not enter the next. The values left by the last call are the ones compared with the
// previous pass.
void QORBuildPlateDeformImp::MeasureAndRefine(SolveLoop& ioLoop, int iPlateMode, int iOrderMax) {
  // Without refinement a single pass is made, and its deviations keep their -1.
  if (!_RefineAfterSolve) {
    _LoadLoopDone = 1;
    return;
  }
  _LoadLoopDone = 0;
  QORSurface* result = _myPlateFE ? _myNurbsResult : _myPlateResult;
  double* dev = _myPointMaxDev;
  if (!ioLoop.reducedPass && iPlateMode == 2 && iOrderMax == 2) {
    const bool holds = _myChecker->RefineConstraints(_myCurveConstraints, result, _myMaxOrder,
                                                     &dev[0], &dev[1], &dev[2], _myNbLoads, 2, 0);
    // Both should agree on whether the constraints hold; a mismatch is traced and changes nothing
    // else.
    if (ioLoop.lastFEZero != holds) Trace(_myVerbose, " Fe et Builder en contradiction");
    if (!holds) {
      Trace(_myVerbose, "erreur de PlateFE aux contraintes");
      _LoadLoopDone = 1;
    }
    ClearMidPoints();
  }
  ioLoop.within = _myChecker->RefineConstraints(_myCurveConstraints, result, _myMaxOrder, &dev[0],
                                                &dev[1], &dev[2], _myNbLoads, 0, 2);
  if (!ioLoop.within) Trace(_myVerbose, " Tolerances non atteinte aux pas minis ...");
  if (_myVerbose) {
    const char* names[3] = {" G0 ", " G1 ", " G2 "};
    for (int k = 0; k < 3; ++k)
      if (dev[k] > 0.0)
        QORHYXOutput::GetOut() << " Erreur entre les points Minis " << names[k] << dev[k] << "\n";
  }
  ClearMidPoints();
  const bool refined =
      _myChecker->RefineConstraints(_myCurveConstraints, result, _myMaxOrder, &dev[0], &dev[1],
                                    &dev[2], _myNbLoads, 0, ioLoop.within ? 1 : 0);
  // The second operand keeps the stop decided by the solver check above, even when this last call
  // asks for more.
  _LoadLoopDone = refined || _LoadLoopDone;
  if (_LoadLoopDone) return;
  // A pass that improves none of the deviations ends the loop; the loop restarts once to
  // reproduce the pass before it.
  if (dev[0] >= ioLoop.previous[0] && dev[1] >= ioLoop.previous[1] &&
      dev[2] >= ioLoop.previous[2]) {
    Trace(_myVerbose, "Erreur Raffinement errone !! ");
    _LoadLoopDone = 1;
    // The pass before this one becomes the target of the replay: at pass 4 this gives 3.
    ioLoop.restartPass = _myNbLoads - 1;
    // The replay begins again at pass 1, which would look like a step back if compared with the
    // best deviations reached so far.
    std::fill(std::begin(ioLoop.previous), std::end(ioLoop.previous), kNoDeviation);
  } else {
    // All three are stored, even those that got worse. From 0.10, 0.02, 0.5 to 0.12, 0.01, 0.6 the
    // G1 gain alone lets the loop go on, and 0.12 is the next G0 reference. An equal value is not
    // a gain.
    std::copy(dev, dev + 3, ioLoop.previous);
  }
}

// The initial surface itself becomes the result. It may be converted to NURBS first, and the
// curves are projected afterwards, because their parameter curves must lie on the surface that is
// finally returned.
int QORBuildPlateDeformImp::EndOnNullDeformations(QORSurface* iInitialPlane,
                                                  unsigned char iSupportConverted) {
  _mySurfInitIsResult = 1;
  Trace(_myVerbose, "les deformations sont nulles, la surface resultat est la surface d'init");
  // Conversion is limited to a surface the caller did not give and that is still the initial
  // plane; a given surface is returned as it is.
  if (iInitialPlane == _mySurfInit && !_mySurfInitIsGive && iSupportConverted && _NurbsResult) {
    QORSurface* nurbs = ConvertToNurbs(_mySurfInit);
    if (nurbs && nurbs != _mySurfInit) ReplaceSurfInit(nurbs);
  }
  for (QORCurveConstraint* c : _myCurveConstraints) {
    if (!c || c->IsIgnored() || !c->GetLocation()) continue;
    if (ProjectIfWithoutPCurve(c, _mySurfInit)) return kReprojectionFailed;
  }
  return kSuccess;
}

// The moved copy takes the place of _mySurfInit, which carries the result in this case; no plate
// or NURBS result is made. If the manager yields no image, _mySurfInit is left unchanged.
int QORBuildPlateDeformImp::EndOnTranslation() {
  Trace(_myVerbose, "le resultat est la surface d'init translatee");
  QORTransfoManager mover(QORMathTransformation(_myRefDisplacement), kMovedCopies, _Factory);
  mover.Add(_mySurfInit);
  mover.Run();
  if (auto* moved = static_cast<QORSurface*>(mover.ReadImage(_mySurfInit))) _mySurfInit = moved;
  return kSuccess;
}

// One load, one solve and one verification: with no active curve there is nothing to refine, so no
// pass loop is needed. The early exits mirror those of RunPasses, except that a punctual initial
// surface is replaced by a plane.
int QORBuildPlateDeformImp::SolvePointsOnly(SolveLoop& ioLoop, unsigned char iUpdateOnly,
                                            unsigned char iSolverExisted, int iPlateMode) {
  // A run that ended early may have left points in the analytic plate.
  if (!iUpdateOnly && _myPlate) _myPlate->Reset();
  LoadCloudPolygons(_myNbLoads, iUpdateOnly, 2);
  if (_myInitG0Ok && _myInitG1Ok && _myInitG2Ok) {
    _mySurfInitIsResult = 1;
    Trace(_myVerbose, "les deformations sont nulles, la surface resultat est la surface d'init");
    if (_SurfInitIsPunctual) return PlaneForPunctualSurface();
    return kSuccess;
  }
  _mySurfInitIsResult = 0;
  _myResultIsTranslation = _mySameDisplacement && _myInitG1Ok && _myInitG2Ok && !_myImposedSpans;
  if (_myResultIsTranslation) return EndOnTranslation();
  if (!_myPlateFE) {
    if (!_myPlate) return staticErrorPtrNULL(QOR_HERE, kFailure);
    ioLoop.analyticLoads = _myPlate->GetNumberOfLoads();
    const int failed =
        iUpdateOnly ? _myPlate->Resolve() : _myPlate->Solve(_myPlateDegree, _myAnisotropy);
    if (failed) {
      QORHYXOutput::GetOut() << "Pb dans le calcul de Plate  "
                             << "\n";
      return kSolveFailed;
    }
  } else {
    if (!iSolverExisted) SetSolverKnotsAndIterations(ioLoop, false);
    const int r = _myPlateFE->Run();
    if (r == kInterrupted) return kInterrupted;
    if (r > 0) {
      QORHYXOutput::GetOut() << "Pb dans le calcul de PlateFE  "
                             << "\n";
      return kSolveFailed;
    }
    // Zero or negative at this point. FinishSolve returns it, so a negative code from the solver
    // reaches the caller of SolvePlate, whereas the curve passes leave kSuccess here.
    ioLoop.result = r;
    if (_myVerbose) _myPlateFE->Dump(1);
  }
  QORUVBox box;
  ComputeUVBox(box, 0.0, 1);
  QORSurface* result = CreateResultSurface(box, iPlateMode);
  if (!result) return kSolveFailed;
  _ResultMadeThisRun = 1;
  if (_myChecker->VerifPoint(_myCldConstraints, result, _myMaxOrder, &_myPointMaxDev[0],
                             &_myPointMaxDev[1], &_myPointMaxDev[2]))
    return SurfGeoErrorMessg(" Dans le calcul dans VerifPoint ", kFailure, QOR_HERE);
  return kContinue;
}

// A surface reduced to a point cannot serve as a result, so the initial surface is dropped and
// computed again, then converted to NURBS where possible.
int QORBuildPlateDeformImp::PlaneForPunctualSurface() {
  Trace(_myVerbose, "la surface d'init est ponctuelle  ===> on retourne un plan ");
  ReplaceSurfInit(nullptr);
  ComputeSurfinit();
  if (!_mySurfInit) return staticErrorPtrNULL(QOR_HERE, kFailure);
  QORSurface* plane = _mySurfInit;
  QORSurface* nurbs = ConvertToNurbs(plane);
  // The plane is removed once a distinct NURBS exists. A null or identical conversion keeps it, so
  // _mySurfInit stays valid.
  if (nurbs && nurbs != plane) {
    _Factory->Remove(plane);
    _mySurfInit = nurbs;
  }
  return kSuccess;
}

// In mode 1 the analytic surface is approximated by a NURBS and the deviations are measured again
// on that NURBS, since the earlier ones describe the plate. In the other modes the deviations of
// the loop stand.
int QORBuildPlateDeformImp::FinishSolve(SolveLoop& ioLoop, int iOrderMax, int iFinalRun,
                                        int iApproxContinuityU, int iApproxContinuityV,
                                        int iDegreeU, int iDegreeV, int iMaxNbSpans,
                                        int iPlateMode) {
  if (_myVerbose) {
    const char* names[3] = {"erreur de Plate G0 ", "erreur de Plate G1 ", "erreur de Plate G2 "};
    for (int k = 0; k < 3; ++k)
      if (_myPointMaxDev[k] >= 0.0) QORHYXOutput::GetOut() << names[k] << _myPointMaxDev[k] << "\n";
    QORHYXOutput::GetOut() << "nbr d'iterations : " << _myNbLoads << "\n"
                           << "Nombre de chargements dans plate : " << ioLoop.analyticLoads << "\n";
  }
  if (iPlateMode == 1 &&
      ApproximatePlateResult(iOrderMax, iFinalRun, iApproxContinuityU, iApproxContinuityV, iDegreeU,
                             iDegreeV, iMaxNbSpans, ioLoop.within ? 1 : 0))
    return kApproximationFailed;
  if (iOrderMax != 0) {
    ClearMidPoints();
    if (iPlateMode == 1) {
      // The figures of the analytic surface must not survive into those of the approximation. An
      // order that is not measured therefore reads 0 here, not -1.
      std::fill(std::begin(_myPointMaxDev), std::end(_myPointMaxDev), 0.0);
      if (_myNbCurves != _myNbInactive)
        _myChecker->RefineConstraints(_myCurveConstraints, _myNurbsResult, _myMaxOrder,
                                      &_myPointMaxDev[0], &_myPointMaxDev[1], &_myPointMaxDev[2],
                                      _myNbLoads, 0, ioLoop.within ? 1 : 0);
      if (_myNbClds > 0)
        _myChecker->VerifPoint(_myCldConstraints, _myNurbsResult, _myMaxOrder, &_myPointMaxDev[0],
                               &_myPointMaxDev[1], &_myPointMaxDev[2]);
    }
    if (iPlateMode > 0 && _myNurbsResult && _myVerbose) {
      // The result is held as a general surface; degrees and spans are printed when it really is a
      // NURBS.
      if (auto* nurbs = dynamic_cast<QORNurbsSurface*>(_myNurbsResult))
        QORHYXOutput::GetOut() << " UDegree " << nurbs->GetDegreeU() << "\n"
                               << " VDegree " << nurbs->GetDegreeV() << "\n"
                               << " Nb U Spans " << nurbs->GetKnotVectorU()->GetNumberOfArcs()
                               << "\n"
                               << " Nb V Spans " << nurbs->GetKnotVectorV()->GetNumberOfArcs()
                               << "\n";
    }
    if (_RefineAfterSolve && _myVerbose)
      QORHYXOutput::GetOut() << "erreur G0 sur la surface resultat " << GetPointG0MaxDeviation()
                             << "\n"
                             << "erreur G1 sur la surface resultat " << GetPointG1MaxDeviation()
                             << "\n"
                             << "erreur G2 sur la surface resultat " << GetPointG2MaxDeviation()
                             << "\n";
  }
  // Done last, because the approximation needs the analytic surface as its source.
  if (iPlateMode == 1) RemovePlateResult();
  ReleasePlateFunctionCopy();
  _myPlaneDone = 0;
  _CriterionError = 0.0;
  return ioLoop.result;
}

// Wraps the deformed surface and the plate function in a foreign surface over the box. The strict
// comparisons refuse an empty box, such as u from 0 to 0, and also NaN bounds; the finite test
// refuses infinite widths, which would pass the comparisons. Null then travels up as kSolveFailed.
QORSurface* QORBuildPlateDeformImp::MakePlateSurface(const QORUVBox& iBox,
                                                     QORMathPlateFunction* iFunction,
                                                     double iTolerance) {
  // The analytic plate deforms the punctual surface while the phases use it.
  QORSurface* deformed = !_myDirectLoading && _myWorkSurface ? _myWorkSurface : _mySurfInit;
  if (!deformed || !iFunction) return nullptr;
  // Constraints that span no area (one straight open side) give a box that carries no
  // surface: the solve has no result.
  if (!(iBox.uMin < iBox.uMax && iBox.vMin < iBox.vMax) || !std::isfinite(iBox.uMax - iBox.uMin) ||
      !std::isfinite(iBox.vMax - iBox.vMin))
    return nullptr;
  auto data = std::make_unique<QORPlateSurfaceData>(iBox.uMin, iBox.vMin, iBox.uMax, iBox.vMax,
                                                    deformed, iFunction, iTolerance);
  // Ownership of the data passes to the factory call; nothing is left here to delete.
  return _Factory->CreateForeignSurface(std::move(data));
}
