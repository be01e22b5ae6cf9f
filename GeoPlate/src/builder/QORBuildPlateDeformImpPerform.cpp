// The perform: G0 bound, projections, initial fit, finite-element set-up, analysis of the
// boundary, G2 decision, cuttings and anisotropy, then the solve loop.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/checker/QORBuildPlateDeformControl.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "QORCContactLocation.h"
#include "QORGeoPlateUtilities.h"
#include "QORICContact.h"
#include "QORMathPlateFE.h"
#include "QORSurfGeoErrorMessg.h"
#include "QORSurfacicGeoUtilities.h"
#include "engines/QORMathPlateSolver.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORGeoFactoryProtected.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORSurfacePeriod.h"
#include "geometry/QORSweepSurface.h"
#include "math/QORMathGrid.h"
#include "math/QORTolerance.h"
#include "operators/QORMapX.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
// Perform also returns this code when all the curves are marked, when the support cannot be
// trimmed, or when the caller's curves cannot be carried onto a new support.
constexpr int kProjectionFailed = 2;
// Returned when the box of the constraints is no wider or no higher than the length epsilon, so
// there is no area to deform over.
constexpr int kRefusedByPerform = 100;
// Levels that change the perform.
constexpr int kInitialFitLevel = 2;
// Compared for equality, unlike the other levels: without _IntersectionSearch, level 2 analyses
// the boundary and level 3 does not.
constexpr int kAnalysisLevel = 2;
constexpr int kCornerCuttingLevel = 1;
// An exclusive bound, as are the next two: the G2 decision starts at level 4, the reset of the
// options at 9 and the rewritten energy at 10.
constexpr int kG2DecisionLevel = 3;
constexpr int kResetOptionsLevel = 8;
constexpr int kRichEnergyLevel = 9;
// Splits the linear-scalar case in two: below 3 the code level of the solver is held at 2, from 3
// on its spans are capped instead.
constexpr int kLinearScalarSpansLevel = 3;
constexpr int kExactMarginLevel = 4;
constexpr int kAnisotropyLevel = 2;
// Spans per direction, and in all, of a linear-scalar solve from level 3.
constexpr int kLinearScalarSpans = 3;
constexpr int kLinearScalarTotalSpans = 9;
// A code level of at least this lets the G2 treatment keep its settings.
constexpr int kG2CodeLevel = 5;
// Applied when G2 is dropped and also when it is kept under _IncompatibilityZoneFlag1.
constexpr double kDroppedG2Normalisation = 5.0;
// An automatic anisotropy within these bounds leaves the anisotropy as it was.
constexpr double kNearlyIsotropicLow = 0.75;
// The inverse of 0.75, so that a ratio and its inverse are judged alike: 0.8 and 1.25 both count
// as nearly isotropic.
constexpr double kNearlyIsotropicHigh = 1.3333333333333333;

// False when every curve is inactive and also when there is no curve at all, as 0 equals 0; a run
// on clouds alone therefore skips the boundary analysis.
bool IsActive(int iNbCurves, int iNbInactive) {
  return iNbCurves != iNbInactive;
}

void Trace(int iVerbose, const char* iText) {
  if (iVerbose) QORHYXOutput::GetOut() << iText << "\n";
}
}  // namespace

// A count given in the options wins, and 0 counts as given; only a negative one is replaced.
// Adding 0.5 before truncating rounds the logarithm to the nearest integer: 100 spans give 6.64,
// rounded to 7, lowered to the even 6, hence 12 iterations. The floor of 1 span keeps the
// logarithm defined.
int QORBuildPlateDeformImp::DerivedIterationsOfStep2(int iMaxNbSpans) const {
  const int given = _myOptionPlateFE.IterationsOfStep2();
  if (given >= 0) return given;
  // 2 × the even part of log2 of the spans: 64 spans give 12, 256 give 16, 5 give 4.
  const int r = static_cast<int>(std::trunc(std::log2(std::max(iMaxNbSpans, 1)) + 0.5));
  const int e = r % 2 == 0 ? r : r - 1;
  return 2 * std::max(0, e);
}

// The box of the constraints clamped to the limits of iSurf.
QORUVBox QORBuildPlateDeformImp::ClampedBox(const QORUVBox& iBox, QORSurface* iSurf) {
  QORUVBox box = iBox;
  const QORUVBox& limits = iSurf->GetLimits().GetBox();
  // Around the seam of a periodic surface the box runs on past its limits.
  const double periodU = QORSurfacePeriod(*iSurf, 1), periodV = QORSurfacePeriod(*iSurf, 2);
  // With a period of 360 and limits 0 to 360, a box from 350 to 370 is kept whole across the seam,
  // while one from -10 to 380 exceeds the period and is cut to 0 to 360. The v direction follows
  // the same rule on its own.
  if (periodU <= 0.0 || box.Width() > periodU)
    box.uMin = std::max(box.uMin, limits.uMin), box.uMax = std::min(box.uMax, limits.uMax);
  if (periodV <= 0.0 || box.Height() > periodV)
    box.vMin = std::max(box.vMin, limits.vMin), box.vMax = std::min(box.vMax, limits.vMax);
  return box;
}

// Each stage can end the run with its own code. From the finite-element set-up onwards the exits
// pass through ReleasePerformState, because the set-up may have made a support that only this run
// needs. When no stage stops the run, the code of SolvePlate is the result.
int QORBuildPlateDeformImp::Perform(int iOrderMax, int iNbMaxLoads, int iFinalRun,
                                    int iApproxContinuityU, int iApproxContinuityV, int iDegreeU,
                                    int iDegreeV, int iMaxNbSpans, double iMargin, int iPlateMode,
                                    int iPlateDegree) {
  if (!_myChecker || !_Factory) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // A punctual surface that the recomputation removed is deformed no more: the
  // constraints are then loaded on the real surface.
  if (!_myWorkSurface) _myDirectLoading = 1;
  // Loads, incompatibility counts and the G0 bound start from zero, so they describe this run
  // alone. The incompatibility records are not cleared here, since a later step may still read
  // those of an earlier analysis.
  _LoadLoopDone = 0;
  _myNbLoads = 0;
  _NbG0G0Incompatibilities = _NbG0G1Incompatibilities = _NbG1G1Incompatibilities = 0;
  _myG0Bound = 0.0;
  ReleasePlateFunctionCopy();

  if (int code = ComputeG0BoundAndTolerances(); code) return code;

  PerformState state;
  // Read before the set-up can create a solver; at the end it tells whether the energy
  // coefficients must still be written into a new one.
  state.solverExisted = _myPlateFE != nullptr;
  if (_myInitialNurbs) {
    // Two pointers hold the converted surface because ChooseSupportForm may redirect candidate to
    // another surface, while ownedCandidate still names the one to remove.
    state.candidate = _myInitialNurbs->ConvertToNurbsSurface(_Factory);
    state.ownedCandidate = state.candidate;
  }
  _myChecker->SetIncompatibilityOptions(_IncompatibilityZoneFlag1, _IncompatibilityZoneFlag2,
                                        _myIncompatibilityOption);
  if (!_mySurfInit) return staticErrorPtrNULL(QOR_HERE, kProjectionFailed);
  state.initialPlane = _mySurfInit->IsAKindOf("QORPlane") ? _mySurfInit : nullptr;
  if (ProjectConstraints() != 0) return kProjectionFailed;
  // Having every curve marked counts as a failed projection. The test on _myNbCurves lets a run
  // without curves through, which 0 >= 0 would otherwise refuse.
  if (_myNbCurves > 0 && _myMarkedConstraints.Size() >= _myNbCurves) return kProjectionFailed;

  // kSuccess ends the perform here, with the initial surface as the result; only kContinue leads
  // on to the solve.
  if (int code = TestInitialFit(iMargin, iPlateMode); code != kContinue) return code;
  // A finite-element run that the initial surface satisfied at once dropped the analytic
  // solver; an analytic run makes it again.
  if (iPlateMode != 2 && !_myPlate) _myPlate = CreateQORMathPlateSolver();

  // A finite-element solver held from an earlier perform is reused without set-up. state.form then
  // stays empty, and the solver is not handed a new surface further down.
  if (iPlateMode == 2 && !_myPlateFE) {
    const int code = SetUpFESolver(state, iDegreeU, iDegreeV, iMaxNbSpans, iMargin, iPlateDegree);
    if (code) {
      ReleasePerformState(state);
      return code;
    }
  }
  // Cuttings of an earlier run must not constrain this boundary. They are filled again only if the
  // analysis below takes place; a run without active curves keeps the lists as they are.
  if (IsActive(_myNbCurves, _myNbInactive)) {
    _ImposedKnotsU.clear(), _ImposedKnotsV.clear();
    _PreferredKnotsU.clear(), _PreferredKnotsV.clear();
  }
  // A negative diagonal means that TrimSupport has not measured it, as in an analytic run or when
  // the solver is reused.
  if (state.boxDiagonal < 0.0) state.boxDiagonal = ConstraintBoxDiagonal(iMargin);
  // Without a resolution from the caller, the diagonal of the constraint box serves as one; a
  // value of zero or less is not passed to the checker.
  if (!_myResolutionGiven) _myResolution = state.boxDiagonal;
  if (_myResolution > 0.0) _myChecker->SetResolution(_myResolution);

  // The stop and the G2 decision read the records held, made by this perform's analysis
  // or by an earlier one: they measure the boundary as long as no curve constraint has
  // since been added, replaced or set active or inactive. Records of a boundary since
  // changed are read as none, so that no run fails or drops G2 on gaps it no longer has.
  const bool analysed = AnalyseBoundary();
  if (StopsOnSelfIntersection(iFinalRun)) {
    ReleasePerformState(state);
    return kFailure;
  }
  // Has to come before the energy coefficients are written into a new solver, since it may change
  // the options they are read from as well as the continuity order.
  DecideG2(state.boxDiagonal);
  if (analysed) ComputeCuttings();

  QORUVBox box;
  ComputeUVBox(box, iMargin, 1);
  // Only a surface given by the caller limits the box; around one made by the builder it keeps its
  // full margin.
  if (_mySurfInitIsGive) box = ClampedBox(box, _mySurfInit);
  // Comes before SetSurface, which takes the anisotropy as an argument.
  UpdateAnisotropy(box);
  // The solver gets a plain pointer to the form. The form belongs to state, which lives until
  // SolvePlate returns, and ReleasePerformState does not touch it.
  if (iPlateMode == 2 && state.form) {
    _myPlateFE->SetSurface(state.form.get(), _myAnisotropy,
                           _myOptionPlateFE.NormalizationCoefficient());
    _myPlateFE->SetDefineInit(state.defineInit);
    if (_myImposedSpans) _myPlateFE->SetFixedBoundaries(_myImposedSpans.get());
  }
  ReleasePerformState(state);
  // A reused solver keeps the coefficients it already has; a new one receives them now that
  // DecideG2 has settled the options.
  if (!state.solverExisted && _myPlateFE) SetEnergyOfNewSolver();
  return SolvePlate(iOrderMax, iNbMaxLoads, iFinalRun, iApproxContinuityU, iApproxContinuityV,
                    iDegreeU, iDegreeV, iMaxNbSpans, iPlateMode, iPlateDegree, box, 0,
                    state.initialPlane, state.solverExisted, state.supportConverted);
}

// The gap left at the junctions of a closed chain widens the G0 bound. An open chain's
// "gap" is its missing side, which would let any deviation pass: it widens nothing.
int QORBuildPlateDeformImp::ComputeG0BoundAndTolerances() {
  // With a resolution of 0.001 and a chaining gap of 0.02 the bound starts at 0.021. The loop over
  // the curves can only raise it: a curve tolerance of 0.05 makes it 0.05, one of 0.01 leaves it
  // alone.
  if (_ChainingGapTolerance && _BoundariesJoined)
    _myG0Bound = _Factory->GetResolution() + _myChainingGap;
  if (_myNbCurves == 0) return kSuccess;
  double largest = 0.0;
  for (QORCurveConstraint* c : _myCurveConstraints) {
    if (!c || !c->GetContact()) continue;
    double tol = 0.0;
    // The tolerance is sampled at the start parameter of each curve only, and counts as 0 if the
    // contact sets none.
    c->GetContact()->GetToleranceG0(c->GetStartParam(), &tol);
    largest = std::max(largest, tol);
  }
  if (largest > _myG0Bound) _myG0Bound = largest;
  return WriteStartTolerances();
}

// From level 1 the curves are measured on the surface to deform; from level 2 a surface
// that already holds every constraint is the result.
int QORBuildPlateDeformImp::TestInitialFit(double iMargin, int iPlateMode) {
  if (_level <= 0) return kContinue;
  // Without curves there is nothing to measure, so the ratio table is switched off and the solve
  // goes on.
  if (_myNbCurves == 0) {
    _myUseRatioTable = 0;
    return kContinue;
  }
  _myUseRatioTable = 1;
  _InitialDeviationShares.reset(new (std::nothrow) double[_myNbCurves]());
  double dev[3] = {0.0, 0.0, 0.0};
  bool ok[4] = {true, true, true, true};
  _myChecker->CheckCurveConstraints(_myCurveConstraints, _mySurfInit, _myMaxOrder, &dev[0], &dev[1],
                                    &dev[2], &ok[0], &ok[1], &ok[2], &ok[3],
                                    _InitialDeviationShares.get(), nullptr);
  // ok[3] takes no part in the decision. An open chain or a disabled _ResultCheck always leads to
  // a solve, however well the surface fits.
  if (_level < kInitialFitLevel || !ok[0] || !ok[1] || !ok[2] || !_ResultCheck ||
      !_BoundariesJoined)
    return kContinue;
  // Taken as the result, the initial surface is handed out as it is and judged by the
  // check of the surface handed out, which reads more than the even samples above: a
  // surface that check refutes would be handed out with a failure reported as success, so
  // it is taken only when both checks hold. This is the one decision of the solve that
  // reads beyond the even samples.
  const unsigned char saved = _myUseRatioTable;
  // Both arrays are rewritten, so the deviations stored in _myMaxDev below come from this check
  // and not from the first one.
  CheckOn(_mySurfInit, dev, ok);
  // Put back before the outcome is tested, so that the solve finds the ratio table setting chosen
  // above even when this check refuses the surface.
  _myUseRatioTable = saved;
  if (!ok[0] || !ok[1] || !ok[2]) return kContinue;
  if (iPlateMode == 2) {
    RemoveQORMathPlateSolver(_myPlate);
    _myPlate = nullptr;
  }
  QORUVBox box;
  ComputeUVBox(box, iMargin, 1);
  const double eps = Tolerance()->GetLengthEpsilon();
  // Even a surface that fits is refused when the constraints span no area in (u, v).
  if (box.Width() <= eps || box.Height() <= eps) return kRefusedByPerform;
  Trace(_myVerbose, "la surface d'init convient des le depart");
  std::copy(dev, dev + 3, _myMaxDev);
  _mySurfInitIsResult = 2;
  return kSuccess;
}

// The length of the clamped box's diagonal: a box 3 wide and 4 high gives 5.
double QORBuildPlateDeformImp::ConstraintBoxDiagonal(double iMargin) {
  QORUVBox box;
  ComputeUVBox(box, iMargin, 1);
  box = ClampedBox(box, _mySurfInit);
  return std::hypot(box.Width(), box.Height());
}

// Returns true only when new records were made by this call. On false, _myRecordsCurrent stays as
// it was, so records of an earlier analysis remain readable if the boundary has not changed.
bool QORBuildPlateDeformImp::AnalyseBoundary() {
  if (!IsActive(_myNbCurves, _myNbInactive) || (_level != kAnalysisLevel && !_IntersectionSearch))
    return false;
  if (_IntersectionSearch) _myChecker->SearchIntersectionsAndIncompatibilities(_myCurveConstraints);
  _myChecker->ComputeIncompatibilities(_myCurveConstraints, _myIncompatibilities);
  _myRecordsCurrent = 1;
  return true;
}

// Only a final run can stop here, and only on a G0G0 record strictly above the threshold: with a
// threshold of 0.1, a value of 0.1 passes and 0.11 stops.
bool QORBuildPlateDeformImp::StopsOnSelfIntersection(int iFinalRun) {
  if (!_ContourCrossing || !iFinalRun || !_myRecordsCurrent) return false;
  for (const QORFillingIncompatibility* record : _myIncompatibilities) {
    if (record && record->GetType() == G0G0 && record->GetValue() > _myIncompatibilityThreshold) {
      Trace(_myVerbose, "ATTENTION AUTO INTERSECTION et INCOMPATIBILITE , on arrete ");
      return true;
    }
  }
  return false;
}

// G2 is dropped when the boundary holds an incompatibility other than G2G0 or G2G2; when
// kept under the curvature-based treatment, the energy favours curvature.
void QORBuildPlateDeformImp::DecideG2(double iBoxDiagonal) {
  // The order on entry is kept to detect, at the end, that G2 was dropped and the resolution must
  // follow.
  const int before = _myMaxOrder;
  bool g2Incompatibility = false;
  if (_myPlateMode != 1 && _level > kG2DecisionLevel && before > 1) {
    if (!_IncompatibilityZoneFlag1) return;
    bool other = false;
    // Records of a boundary changed since its analysis are read as none.
    if (_myRecordsCurrent) {
      for (const QORFillingIncompatibility* record : _myIncompatibilities) {
        if (!record) continue;
        // One record of another type is enough to decide, so the loop ends there.
        // g2Incompatibility may then be incomplete, which does not matter: the order falls to 1
        // and the block that reads it is skipped.
        if (record->GetType() != G2G0 && record->GetType() != G2G2) {
          other = true;
          break;
        }
        g2Incompatibility = true;
      }
    }
    if (other) {
      _myMaxOrder = 1;
      if (_level > kResetOptionsLevel) ApplyIncompatibilityOptions(0, 1, 0.05);
      // Along with this normalisation, the energy is reduced to orders 1 and 3 with weight 1 each.
      // The other orders are set to 0 and not to a negative value, because a negative coefficient
      // is never passed on to a new solver.
      _myOptionPlateFE.SetNormalizationCoefficient(kDroppedG2Normalisation);
      for (int k = 0; k < QOROptionPlateFE::kNbEnergyOrders; ++k)
        _myOptionPlateFE.SetEnergyCoefficient(k, k == 1 || k == 3 ? 1.0 : 0.0);
      Trace(_myVerbose, " ****** InComp autre que GiG2 => Pas de chargement G2 ");
      _myG2Status = 3;
    }
  }
  // Also reached when the decision above was skipped, by a low level or by plate mode 1, as long
  // as the order is still above 1.
  if (_IncompatibilityZoneFlag1 && _myMaxOrder > 1) {
    // Raises the code level but never lowers it: 3 becomes 5, while 7 stays.
    if (GetFECodeLevel() < kG2CodeLevel) _myOptionPlateFE.SetCodeLevel(kG2CodeLevel);
    _myOptionPlateFE.SetIterationsOfStep4(0);
    if (_level > kRichEnergyLevel) {
      for (int k = 0; k < QOROptionPlateFE::kNbEnergyOrders; ++k)
        _myOptionPlateFE.SetEnergyCoefficient(k, 0.0);
      // With a G2 incompatibility, order 4 gets a weight a hundred times smaller, 0.0001 against
      // 0.01, and order 3 gets none. Order 2 receives 1 in both cases, just below.
      if (g2Incompatibility) {
        _myOptionPlateFE.SetEnergyCoefficient(4, 0.0001);
      } else {
        _myOptionPlateFE.SetEnergyCoefficient(4, 0.01);
        _myOptionPlateFE.SetEnergyCoefficient(3, 1.0);
      }
    }
    _myOptionPlateFE.SetEnergyCoefficient(2, 1.0);
    _myOptionPlateFE.SetNormalizationCoefficient(kDroppedG2Normalisation);
  }
  // The diagonal replaces the resolution here even if the caller gave one, and the checker must be
  // told as well, since it received the former value earlier.
  if (_myMaxOrder < before) {
    _myResolution = iBoxDiagonal;
    _myChecker->SetResolution(_myResolution);
  }
}

// Up to level 1 only imposed knots are produced, from the corners. Above it the C2 search also
// fills the preferred knots and needs the size of the (u, v) box.
void QORBuildPlateDeformImp::ComputeCuttings() {
  if (_level <= kCornerCuttingLevel) {
    _myChecker->ComputeCornerCuttings(_myCurveConstraints, _ImposedKnotsU, _ImposedKnotsV);
  } else {
    const double size = ComputeUVBoxSize();
    _myChecker->ComputeC2Cuttings(_myCurveConstraints, _ImposedKnotsU, _ImposedKnotsV,
                                  _PreferredKnotsU, _PreferredKnotsV, &size);
  }
  if (_myVerbose && !_ImposedKnotsU.empty())
    QORHYXOutput::GetOut() << static_cast<int>(_ImposedKnotsU.size())
                           << " discontinuites C2 detectees "
                           << "\n";
}

void QORBuildPlateDeformImp::UpdateAnisotropy(const QORUVBox& iBox) {
  if (!_ComputeAnisotropy && !_AutomaticAnisotropy) return;
  const double kept = _myAnisotropy;
  double a = 1.0;
  const QORSurLimits limits(iBox);
  ComputeSupportAnisotropy(_mySurfInit, &limits, a);
  _myAnisotropy = a;
  if (!_ComputeAnisotropy && a > kNearlyIsotropicLow && a < kNearlyIsotropicHigh)
    _myAnisotropy = kept;
}

void QORBuildPlateDeformImp::ComputeSupportAnisotropy(QORSurface* iSurface,
                                                      const QORSurLimits* iLimits,
                                                      double& oAnisotropy) {
  oAnisotropy = QORSurfacicGeoUtilities::ComputeAnisotropie(
      _Factory, _myConfig, iSurface, iLimits, _AnisotropyMode, _level >= kAnisotropyLevel ? 1 : 0);
}

void QORBuildPlateDeformImp::SetEnergyOfNewSolver() {
  // A negative coefficient means that none was chosen, and the solver keeps its own.
  for (int k = 0; k < QOROptionPlateFE::kNbEnergyOrders; ++k)
    if (_myOptionPlateFE.EnergyCoefficient(k) >= 0.0)
      _myPlateFE->SetEnergyCoefficient(k, _myOptionPlateFE.EnergyCoefficient(k));
  // Written after the loop so that it overrides the order 1 coefficient of the options; it applies
  // only above or below level 0 and when the constraints are not loaded directly.
  if (_level != 0 && !_myDirectLoading && _Order1EnergyCoefficient != 0.0)
    _myPlateFE->SetEnergyCoefficient(1, _Order1EnergyCoefficient);
}

void QORBuildPlateDeformImp::ReleasePerformState(PerformState& ioState) {
  // A support that has become _mySurfInit stays, because the builder still works on it. The
  // pointer is then cleared, so a second call does nothing.
  if (ioState.ownedCandidate && _Factory && ioState.ownedCandidate != _mySurfInit)
    _Factory->Remove(ioState.ownedCandidate);
  ioState.ownedCandidate = nullptr;
}

// ---- finite-element set-up

namespace {
// The NURBS surface behind iSurf: itself, or the one a sweep gives; null otherwise.
QORNurbsSurface* NurbsBehind(QORSurface* iSurf, int iVerbose) {
  if (!iSurf) return nullptr;
  if (auto* nurbs = dynamic_cast<QORNurbsSurface*>(iSurf)) return nurbs;
  if (auto* sweep = dynamic_cast<QORSweepSurface*>(iSurf)) {
    Trace(iVerbose, "BuildPlateDeform SweepSurface <=> NurbsSurface");
    return sweep->GetNurbsSurface();
  }
  return nullptr;
}

// Whether a weight differs from 1 beyond the squared epsilon.
bool IsTrulyRational(const QORNurbsSurface& iSurf, double iSquaredEpsilon) {
  // A null weight array ends the loop at once and counts as not rational. Differences are squared
  // because the epsilon is: against 1e-12, a weight of 1.00001 differs by 1e-10 and makes the
  // surface rational.
  const double* w = iSurf.GetWeights();
  const int n = iSurf.GetNumberOfCPsU() * iSurf.GetNumberOfCPsV();
  for (int k = 0; w && k < n; ++k)
    if ((w[k] - 1.0) * (w[k] - 1.0) > iSquaredEpsilon) return true;
  return false;
}
}  // namespace

// Sets candidate, which tells ConvertSupport what to do. A polynomial NURBS is used as it stands;
// a rational one whose weights are all 1 stays as candidate, to be rebuilt without weights; a
// truly rational one is set to null, which asks for an approximation.
int QORBuildPlateDeformImp::ChooseSupportForm(PerformState& ioState, int& ioDegU, int& ioDegV) {
  if (!_myDirectLoading) {
    ioState.candidate = dynamic_cast<QORNurbsSurface*>(_myWorkSurface);
    return kSuccess;
  }
  QORNurbsSurface* nurbs = NurbsBehind(_mySurfInit, _myVerbose);
  if (!nurbs) return kSuccess;
  ioState.candidate = nurbs;
  if (!nurbs->IsRational()) {
    // The solver must not work below the degree of its support: 5 asked for on a surface of degree
    // 7 gives 7.
    ioDegU = std::max(ioDegU, nurbs->GetDegreeU());
    ioDegV = std::max(ioDegV, nurbs->GetDegreeV());
    return kSuccess;
  }
  Trace(_myVerbose, "Warning the surface to deform is rational");
  ioState.rational = true;
  // Without _RationalCheck the weights are not examined, and any rational surface is treated as
  // truly rational.
  bool truly = true;
  if (_RationalCheck) {
    if (!nurbs->GetKnotVectorU() || !nurbs->GetKnotVectorV())
      return staticErrorPtrNULL(QOR_HERE, kFailure);
    truly = IsTrulyRational(*nurbs, Tolerance()->GetSquareEpsilon());
    if (!truly)
      Trace(_myVerbose,
            "\t => the surface to deform is no real rational => convertion without approx");
  }
  if (truly) ioState.candidate = nullptr;
  ioState.trulyRational = truly;
  return kSuccess;
}

void QORBuildPlateDeformImp::SetSolverOptions(int iMaxNbSpans) {
  int codeLevel = GetFECodeLevel();
  // Lowers a code level of 5 to 2 but leaves 1 alone; from level 3 the caps on the spans below
  // take over.
  if (_myLinearScalar && codeLevel > 1 && _level < kLinearScalarSpansLevel) {
    codeLevel = 2;
    Trace(_myVerbose, " LinarScalar Bloquage du Level de PlateFE a 2 !");
  }
  _myPlateFE->SetFactory(_Factory);
  _myPlateFE->SetSoftwareConfiguration(_myConfig);
  _myPlateFE->SetCodeLevel(codeLevel);
  // Both counts must be given; if either is negative, the solver gets a total number of spans
  // instead.
  const bool perDirection = _mySpansU >= 0 && _mySpansV >= 0;
  // The counts given are capped and never raised: 8 by 2 spans become 3 by 2.
  if (_level >= kLinearScalarSpansLevel && _myLinearScalar) {
    if (perDirection)
      _myPlateFE->SetMaxNumberOfSpansUV(std::min(_mySpansU, kLinearScalarSpans),
                                        std::min(_mySpansV, kLinearScalarSpans));
    else
      _myPlateFE->SetMaxNumberOfSpans(kLinearScalarTotalSpans);
  } else if (perDirection) {
    _myPlateFE->SetMaxNumberOfSpansUV(_mySpansU, _mySpansV);
  } else {
    _myPlateFE->SetMaxNumberOfSpans(_myMaxSpans);
  }
  int cu = 2, cv = 2;
  _myOptionPlateFE.GetMinimalContinuities(cu, cv);
  _myPlateFE->SetMinimalContinuities(cu, cv);
  if (_myLinearScalar) _myPlateFE->SetLSCCompacted(1);
  _myPlateFE->SetFilterOfCuttingByRatio(_myOptionPlateFE.GetFilterOfCuttingByRatio());
  _myPlateFE->SetWeightOnEnergy(_myOptionPlateFE.WeightOnEnergy());
  _myPlateFE->SetQTargetMode(_myOptionPlateFE.IsQTargetMode());
  _myPlateFE->SetBegingWith1(_myOptionPlateFE.BegingWith1());
  (void)iMaxNbSpans;
}

// Replaces the support by a polynomial NURBS when ChooseSupportForm asked for one; otherwise it
// leaves the state untouched. supportConverted records the change, so that the caller's curves can
// be carried over afterwards.
int QORBuildPlateDeformImp::ConvertSupport(PerformState& ioState, const QORUVBox& iBox,
                                           int iDegreeU, int iDegreeV, int iMaxNbSpans) {
  QORSurface* made = nullptr;
  const QORSurLimits limits(iBox);
  if (!ioState.candidate) {
    QORGeoPlateUtilities::ConvertSupportToNurbs(iDegreeU, iDegreeV, iMaxNbSpans, limits,
                                                _mySurfInit, _myKnotMode, _Factory, _myConfig,
                                                made);
  } else if (ioState.rational && !ioState.trulyRational && ioState.candidate) {
    const QORNurbsSurface& source = *ioState.candidate;
    if (!source.GetKnotVectorU() || !source.GetKnotVectorV())
      return staticErrorPtrNULL(QOR_HERE, kFailure);
    // Control points are numbered from 1 and the grid from 0, hence the shift by one.
    QORMathGridOfPoints poles(source.GetNumberOfCPsU(), source.GetNumberOfCPsV());
    for (int i = 1; i <= source.GetNumberOfCPsU(); ++i)
      for (int j = 1; j <= source.GetNumberOfCPsV(); ++j)
        poles.SetPoint(source.GetControlPoint(i, j), i - 1, j - 1);
    // Dropping the weights keeps the shape within the epsilon, since they are all 1 to that
    // precision and the knots and poles are unchanged.
    QORNurbsSurface* rebuilt =
        QORGeoFactoryProtected::GetFactoryProtectedInterface(_Factory)->CreateNurbsSurface(
            *source.GetKnotVectorU(), *source.GetKnotVectorV(), 0, poles, nullptr);
    if (rebuilt) rebuilt->SetLimits(limits);
    made = rebuilt;
  } else {
    return kSuccess;
  }
  auto* nurbs = dynamic_cast<QORNurbsSurface*>(made);
  if (!nurbs) return kSuccess;
  ioState.candidate = nurbs;
  ioState.supportConverted = true;
  // A plane computed by the builder remains the initial surface, and its NURBS version belongs to
  // this run only. Any other support is replaced by the converted one, which then outlives the
  // run.
  if (_mySurfInitIsGive || !_mySurfInit->IsAKindOf("QORPlane")) {
    _mySurfInit = nurbs;
  } else {
    ioState.ownedCandidate = nurbs;
  }
  if (_myVerbose) {
    QORHYXOutput::GetOut() << " UDegree lors de la conversion " << nurbs->GetDegreeU() << "\n"
                           << " VDegree lors de la conversion " << nurbs->GetDegreeV() << "\n"
                           << " Nb U Spans lors de la conversion "
                           << nurbs->GetKnotVectorU()->GetNumberOfArcs() << "\n"
                           << " Nb V Spans lors de la conversion "
                           << nurbs->GetKnotVectorV()->GetNumberOfArcs() << "\n";
  }
  return kSuccess;
}

// Cuts the support to the box and leaves the result in form for the solver. The diagonal measured
// here is the one Perform goes on to use for the resolution.
int QORBuildPlateDeformImp::TrimSupport(PerformState& ioState, QORUVBox iBox) {
  if (_mySurfInitIsGive) iBox = ClampedBox(iBox, _mySurfInit);
  ioState.boxDiagonal = std::hypot(iBox.Width(), iBox.Height());
  const unsigned char exact = _level >= kExactMarginLevel || _ExactUVBox ? 1 : 0;
  ioState.form = QORGeoPlateUtilities::ExteriorCorrection(_myConfig, ioState.candidate, iBox.uMin,
                                                          iBox.uMax, iBox.vMin, iBox.vMax,
                                                          ioState.merges, exact, Tolerance());
  // A failed trim is not fatal: the solver then works on a copy of the whole, untrimmed form.
  if (!ioState.form) {
    Trace(_myVerbose, " La surface ne peut etre trimmee ");
    ioState.form.reset(new (std::nothrow) QORDmxNurbsBipar(ioState.candidate->GetForm()));
    if (!ioState.form) return staticErrorPtrNULL(QOR_HERE, kProjectionFailed);
  }
  // Without merges the initial surface still matches the form. With them the form has changed, so
  // a new surface is made from it and becomes the initial one.
  if (ioState.merges <= 0) return kSuccess;
  QORSurface* trimmed = ioState.form->ConvertToNurbsSurface(_Factory);
  if (!trimmed) return staticErrorPtrNULL(QOR_HERE, kProjectionFailed);
  // The surface replaced goes when the builder made it and nobody holds it.
  QORSurface* replaced = ioState.ownedCandidate ? _mySurfInit : nullptr;
  if (ioState.supportConverted && !ioState.ownedCandidate) replaced = _mySurfInit;
  RemoveOwnSurface(replaced);
  _mySurfInit = trimmed;
  return kSuccess;
}

// The caller's curves on the old surface are carried onto the new one.
int QORBuildPlateDeformImp::MovePCurvesToSupport() {
  Trace(_myVerbose, " on est dans le test IsSurfInitConvert && _mySurfInitIsGive");
  std::vector<QORPCurve*> removed;
  int code = kSuccess;
  for (QORCurveConstraint* c : _myCurveConstraints) {
    // Ignored constraints and those without a location are left on the old surface.
    if (!c || c->IsIgnored() || !c->GetLocation()) continue;
    QORPCurve* pcurve = nullptr;
    QORCrvLimits limits;
    c->GetLocation()->GetPCurve(&pcurve, &limits);
    if (!pcurve) continue;
    QORPCurve* clone = nullptr;
    QORCrvLimits cloneLimits;
    QORSurfacicGeoUtilities::ClonePCurve(_Factory, _myConfig, pcurve, limits, _mySurfInit, clone,
                                         cloneLimits);
    if (!clone) {
      code = SurfGeoErrorMessg("ClonePCurve failed stop def", kFailure, QOR_HERE);
      break;
    }
    // Only curves that came from a projection are listed for removal; those supplied by the caller
    // are left to the caller.
    if (c->IsPCurveProjected()) removed.push_back(pcurve);
    c->GetLocation()->SetPCurve(clone, &cloneLimits);
    // The map was built for the former curve, so it is deleted and its pointer cleared before the
    // new projection.
    delete c->GetMapX();
    c->SetMapX(nullptr);
  }
  // Removal waits until the loop is over, when the constraints concerned point to their clones. It
  // also takes place after a failed clone, for the curves already replaced.
  for (QORPCurve* pcurve : removed) _Factory->Remove(pcurve);
  if (code) return kProjectionFailed;
  // The constraints are projected again because the projections made at the start of the perform
  // refer to the surface that was replaced.
  return ProjectConstraints() != 0 ? kProjectionFailed : kSuccess;
}

int QORBuildPlateDeformImp::SetUpFESolver(PerformState& ioState, int iDegreeU, int iDegreeV,
                                          int iMaxNbSpans, double iMargin, int iPlateDegree) {
  // Local copies, because ChooseSupportForm may raise the degrees given to the solver, while a
  // conversion works with the degrees asked for.
  int degU = iDegreeU, degV = iDegreeV;
  if (int code = ChooseSupportForm(ioState, degU, degV); code) return code;
  delete _myPlateFE;
  _myPlateFE = CreatePlateFESolver(degU, degV, iPlateDegree);
  if (!_myPlateFE) return staticErrorPtrNULL(QOR_HERE, kFailure);
  SetSolverOptions(iMaxNbSpans);
  ioState.defineInit = _myOptionPlateFE.DefineInit();
  const int step2 = DerivedIterationsOfStep2(iMaxNbSpans);

  QORUVBox box;
  ComputeUVBox(box, iMargin, 1);
  const double eps = Tolerance()->GetLengthEpsilon();
  // Tested before clamping, so it judges the extent of the constraints themselves with their
  // margin.
  if (box.Width() <= eps || box.Height() <= eps) return kRefusedByPerform;
  box = ClampedBox(box, _mySurfInit);
  if (int code = ConvertSupport(ioState, box, iDegreeU, iDegreeV, iMaxNbSpans); code) return code;
  // Without a candidate no form is made, and Perform then gives the solver no surface.
  if (ioState.candidate)
    if (int code = TrimSupport(ioState, box); code) return code;
  _myPlateFE->SetIterationsOfSteps(_myOptionPlateFE.IterationsOfStep1(), step2,
                                   _myOptionPlateFE.IterationsOfStep3(),
                                   _myOptionPlateFE.IterationsOfStep4());
  _myPlateFE->SetImposedCutting(_myOptionPlateFE.ImposedCutting());
  // Only a surface given by the caller carries curves that must follow it, and only a trim with
  // merges or a conversion changes that surface.
  if ((ioState.merges > 0 || ioState.supportConverted) && _mySurfInitIsGive)
    return MovePCurvesToSupport();
  return kSuccess;
}
