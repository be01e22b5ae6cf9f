#pragma once
#include <map>
#include <memory>
#include <optional>
#include <set>

#include <vector>

#include "GeoPlate/src/checker/QORBuildPlateDeformServices.h"
#include "QORBuildPlateDeform.h"
#include "engines/QOROptionPlateFE.h"
#include "geometry/QORGeoParams.h"
#include "math/QORMathPlane.h"
#include "math/QORMathPoint.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "system/QORBaseUnknown.h"
#include "system/QORList.h"

class QORApproxSurface;
class QORBuildAveragePlane;
class QORBuildPlateDeformControl;  // the checker
class QORCurve;
class QORCurveConstraint;
class QORDmxNurbsBipar;
class QORICldConstraint;
class QORLazyPointSurfaceDistance;
class QORIMathPlateLScalarCArray;
class QORIMathPlatePPCArray;
struct QORMathPlateD1;
struct QORMathPlateD2;
class QORMapX;
struct QORTargetFrame;
class QORMathPlateFE;
class QORMathPlateFunction;
class QORMathPlateSolver;
class QORMathSetOfVectors;
class QORNurbsSurface;
class QORPlateProgressHolder;
class QORTolerance;

/// The plate-deformation builder. Its state is grouped by concern below; each concern's
/// operations live in a file of their own (QORBuildPlateDeformImp<Concern>.cpp):
///
///   lifecycle (this file's .cpp), Run, Load, Perform, Solve, Set, Options, Results,
///   Report; Projection, Discretise, InitialSurface, Recompute, Plane, Support, PointSet;
///   Approx.
///
/// Conventions. Lists are 1-based (QORList). A caller's curve index i designates the
/// constraint at position _myCurveIndexMap[i] of _myCurveConstraints; the chaining
/// reorders the list and keeps the map in step. Cloud points are 0-based. UV boxes are
/// QORUVBox, read by name whatever order a caller speaks of. Tolerances by role (see
/// design): the scale factor (1), the resolution (two points closer are one, 1e-3), the
/// factory's own resolution (a query of the factory).
class QORBuildPlateDeformImp final : public QORBuildPlateDeform,
                                     public QORBuildPlateDeformServices {
 public:
  QORBuildPlateDeformImp(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig);
  ~QORBuildPlateDeformImp() override;
  QORBuildPlateDeformImp(const QORBuildPlateDeformImp&) = delete;
  QORBuildPlateDeformImp& operator=(const QORBuildPlateDeformImp&) = delete;

  int Run() override;

  // ---- plate and discretisation (Options)
  int SetDiscretisationParameters(int iNbMaxLoads, int iNbPointsPerConstraint) override;
  int SetPlateDegree(int iDegree) override;  // Set
  int SetAnisotropy(unsigned char iOn, double iValue, unsigned char iMode) override;
  int SetAutomaticAnisotropy(unsigned char iOn) override;
  void SetDegreesAndSpansUV(int iApproxContinuityU, int iApproxContinuityV, int iDegU, int iDegV,
                            int iNbSpansU, int iNbSpansV) override;
  void SetDegreesAndSpans(int iApproxContinuityU, int iApproxContinuityV, int iDegU, int iDegV,
                          int iMaxSpans) override;
  int SetContinuity(int iContinuity) override;

  // ---- constraints (Set; ChangeInitialSurface: Projection)
  void ReleaseContacts() override;  // lifecycle
  void SetInitialSurface(QORSurface* iSurf, unsigned char iFlag) override;
  int ChangeInitialSurface(QORSurface* iSurf, unsigned char iFlag) override;
  int AddCldConstraint(QORICldLocation* iLoc, QORICldContact* iContact,
                       QORICldContact* iSecondContact) override;
  int AddPointConstraint(QORPContactLocation* iLoc, QORIPContact* iContact,
                         QORIPContact* iSecondContact) override;
  int AddCurveConstraint(QORCContactLocation* iLoc, QORICContact* iContact,
                         QORICContact* iInitialContact) override;
  int SetContact(int i, QORICContact* iContact) override;
  int SetInitialContact(int i, QORICContact* iContact) override;
  int SetLocation(int i, QORCContactLocation* iLoc) override;
  int SetPointContact(int i, QORIPContact* iContact) override;
  int SetPointSecondContact(int i, QORIPContact* iContact) override;
  int SetPointLocation(int i, QORPContactLocation* iLoc) override;
  QORICContact* GetContact(int i) override;  // Results
  QORICContact* GetInitialContact(int i) override;
  QORCContactLocation* GetLocation(int i) override;
  QORIPContact* GetPointContact(int i) override;
  QORIPContact* GetPointSecondContact(int i) override;
  QORPContactLocation* GetPointLocation(int i) override;
  QORSurface* GetInitialSurface() override;  // Set

  // ---- run modes and options (Options)
  void SetPlateMode(int iMode) override;
  void SetIntersectionSearch(unsigned char iOn) override;
  void SetTangentAngleTest(unsigned char iOn) override;
  void SetResultCheck(unsigned char iOn) override;
  void SetToleranceFactor(double iFactor) override;
  void SetMinimalStepFactor(double iFactor) override;
  int SetTangentCuttingTest(unsigned char iOn) override;
  int SetChainingOnSupports() override;
  void SetArcLengthDiscretisation() override;
  void SetFilterCloudPoints(unsigned char iOn) override;
  void SetLevel(int iLevel) override;
  int GetLevel() override;
  void SetContourIntersectionMode() override;
  void SetNurbsResult() override;
  int SetInitialNurbs(const QORMathNurbsBipar* iNurbs) override;  // Set
  void SetChainingGapTolerance(unsigned char iOn) override;
  void SetKeepInitialSurface(unsigned char iOn) override;
  void SetExactUVBox(unsigned char iOn) override;
  void SetRationalCheck(unsigned char iOn) override;
  void SetConversionKnotMode(int iMode) override;
  void SetSingularContactMode(unsigned char iOn) override;
  void SetChainingEndTest(unsigned char iOn) override;
  void SetFineG0Threshold(unsigned char iOn) override;

  // ---- initial plane and incompatibilities (IsInitialSurfacePlane: Plane; rest: Results)
  int IsInitialSurfacePlane() override;
  int GetTooSmallProjectionIndex() override;
  void GetInitialPlane(QORPlane*& oPlane, double& oAnglePoints, double& oAngleNormals) override;
  /// The limits of the plane surface GetInitialPlane hands out.
  QORSurLimits InitialPlaneLimits() const;
  int GetNumberOfIncompatibilities() override;
  void BeginningIncompatibility() override;
  bool GetNextIncompatibility(int& oIndex1, int& oIndex2, double& oParam1, double& oParam2,
                              FillingIncompatibilityType& oType, double& oValue) override;
  int Update() override;  // lifecycle

  // ---- results (Results)
  QORSurface* GetSurface() override;
  unsigned char IsG0Reached() override;
  unsigned char IsG1Reached() override;
  unsigned char IsG2Reached() override;
  double GetG0MidDeviation(int i) override;
  double GetPointG0MaxDeviation() override;
  double GetG1MidDeviation(int i) override;
  double GetPointG1MaxDeviation() override;
  double GetG2MidDeviation(int i) override;
  double GetPointG2MaxDeviation() override;
  double GetG0MaxDeviation(int i, QORMathPoint* oWhere) override;
  double GetG0MaxDeviation() override;
  double GetG1MaxDeviation(int i, QORMathPoint* oWhere) override;
  double GetG1MaxDeviation() override;
  double GetG2MaxDeviation(int i, QORMathPoint* oWhere) override;
  double GetG2MaxDeviation() override;
  double GetG0Bound() override;
  double GetInitialG1Measure(int i) override;
  double GetInitialG2Measure(int i) override;
  double GetFERatio() override;
  QORMathSetOfPoints* GetProjectionMap(int i) override;
  QORMathSetOfPoints* GetTotalProjectionMap(int i) override;
  QOROptionPlateFE* GetOptionPlateFE() override;
  double GetAnisotropy() override;
  int GetPointProjectionState() override;

  // ---- further options (Options; the two constraint ones: Set)
  void SetProgressiveLoad(bool iOn, int iNbLevel, unsigned char iOption) override;
  void SetPlaneSampling(int iSampling) override;
  void SetCurveConstraintInactive(int iPosition, unsigned char iInactive) override;
  int IsCurveConstraintOutside(const int& i) override;  // Results
  int IsPointConstraintIgnored(const int& i) override;  // Results
  void SetIgnoreInvalidPoints() override;
  void SetCurveConstraintMode(const int& iPosition, const int& iMode) override;
  void SetOrientation(unsigned char iOrientation) override;
  void SetResolution(const double& iLength) override;
  int SetIncompatibilityOptions(unsigned char iFlag1, unsigned char iFlag2, double iValue) override;
  int SetMinimalLength(double iLength) override;
  int G2ConstraintsLoaded() override;  // Results
  void SetNoBorderCheck() override;
  int GetReserved() override;  // Results
  void SetProgressBar(QORHYXProgressBar* iBar) override;
  void SetStatistics(unsigned char iOn) override;
  void SetLocalToleranceZones() override;
  double GetRatioMax() override;  // Results
  void SetRatioValue(double iValue) override;
  void SetInitialPlaneThresholds(double iMaxAnglePoints, double iMaxAngleNormals) override;
  QORPCurve* GetProjectedCurve(int i) override;  // Results
  int SetFixedBoundaries(const int iFixed[4]) override;
  int SetCloudFiltering(unsigned char iOn) override;
  int SetIncompatibilityThreshold(double iThreshold) override;
  void SetClosedBoundaryCheck(unsigned char iOn) override;
  void SetTotalReprojection() override;
  void SetPlaneOrientationFromSupport() override;
  void SetC2CuttingsForNotClosedBoundaries() override;

  // ---- records of the checker and of the run (Results)
  int GetNbInactiveConstraints() override { return _myNbInactive; }
  unsigned char HasSeveralClosedBoundaries() const { return _mySeveralClosed; }
  void MarkSeveralClosedBoundaries() override { _mySeveralClosed = 1; }
  /// 1 until SetClosedBoundaryCheck was called, then its value.
  unsigned char IsClosedBoundaryCheckOn() override;
  unsigned char GetIntersectionSearch() override { return _IntersectionSearch; }
  int GetMaxContactOrder() override { return _myMaxOrder; }
  /// Per curve position - 1: the tolerances at the start of each contact; null before a run.
  double* GetInitialG0Measures() override { return _myStartTolerances[0].get(); }
  double* GetInitialG1Measures() override { return _myStartTolerances[1].get(); }
  double* GetInitialG2Measures() override { return _myStartTolerances[2].get(); }
  void SetNbIncompatibilities(const int& iCount) override { _myNbIncompatibilities = iCount; }
  void SetNbG0G0Incompatibilities(const int& iCount) override { _NbG0G0Incompatibilities = iCount; }
  void SetNbG0G1Incompatibilities(const int& iCount) override { _NbG0G1Incompatibilities = iCount; }
  void SetNbG1G1Incompatibilities(const int& iCount) override { _NbG1G1Incompatibilities = iCount; }
  /// Stored when positive, else 0.0.
  void SetRatioMax(double iRatio) override { _myRatioMax = iRatio > 0.0 ? iRatio : 0.0; }
  void SetInitialFitCheck(unsigned char iOn) override { _myUseRatioTable = iOn; }
  void SetChainingGap(const double& iGap) override { _myChainingGap = iGap; }
  unsigned char GetChainingEndTest() override { return _ChainingEndTest; }
  unsigned char GetSingularContactMode() override { return _SingularContactMode; }
  /// The position in the chained list of the caller's curve i; 0 for a bad index.
  int PositionOfCurve(int i) const {
    return i >= 1 && i <= _myCurveIndexMap.Size() ? _myCurveIndexMap[i] : 0;
  }
  /// The surface to deform, not marked as handed out.
  QORSurface* GetSurfInit() const override { return _mySurfInit; }

  // ---- services the checker and the builder's files share (Set)
  /// The parameter on the other curve of the constraint at position iPosition: direction 1
  /// from the contact to the location's PCurve, 2 back. -1e25 for a missing part.
  double mapx(int iDirection, int iPosition, double iParam, unsigned char iSameSense,
              unsigned char iMapOption) override;
  /// The affine map taking p1 to q1 and p2 to q2, at t; p1 when p1 == p2.
  static double LinearMap(double t, double p1, double p2, double q1, double q2);
  /// *oAvailable := whether the contact offers iOrder (above level 9, also asked by some
  /// constraint). @return 0; 1 for a null argument.
  int IsContactOrderAvailable(QORICContact* iContact, short iOrder,
                              unsigned char* oAvailable) override;
  /// Drops every product of the projections. @return 0.
  int ClearProjections();
  /// Every curve constraint forgets its projection (a PCurve the projection made goes from
  /// the factory), chain sense, samples, mid points and zones; the points keep their (u, v).
  void ClearCurveProjections();
  /// Gives every curve constraint the reference length of the model. @return 0.
  int ApplyLengthScale();
  /// The surface, collapsed to the centre of the box of the surface to deform, that the
  /// initial-surface phases deform instead of it.
  void SetPunctualSurf(QORSurface* iSurf);
  /// A NURBS version of the surface (itself when it is one); null when it fails.
  QORSurface* ConvertToNurbs(QORSurface* iSurf);

  // ---- projection (Projection)
  int ProjectConstraints();
  /// @return 0; 1 when nothing could be projected (outputs then unusable).
  int ProjectConstraint(QORSurface* iSurf, QORCurve* iCurve, const QORCrvLimits& iLimits,
                        QORPCurve*& oPCurve, QORCrvLimits& oPCurveLimits, int& oSameSense,
                        QORMathSetOfPoints*& oPairs, QORMapX*& oMap);
  int ReprojectMarkedConstraints(QORSurface* iSurf);
  /// A run starts with no curve marked: each one whose projection failed in an earlier
  /// run is active again, unless the caller has set it inactive since.
  void ForgetMarkedConstraints();
  /// The positions of the curves marked in this run that the caller has not set inactive:
  /// the result is judged along them too.
  std::vector<int> MarkedActiveConstraints() const;
  int ReprojectAllConstraints(QORSurface* iSurf);
  /// The UV box of the constraints on the surface to deform, enlarged by iMargin times its
  /// sides; with iWithPoints the points and clouds count too. @return 0 or an error code.
  int ComputeUVBox(QORUVBox& oBox, double iMargin, unsigned char iWithPoints);
  int ComputeBoundaryUVBox(QORUVBox& oBox, double iMargin);
  double ComputeUVBoxSize() override;
  int CheckInnerCurvesInUVBox();
  double MapXDerivative(int iDirection, int iPosition, double iParam, unsigned char iSameSense);

  // ---- discretisation (Discretise)
  void ComputeNbPointsPerConstraint(int iMinPerConstraint, int iTotal, unsigned char iWithG2);
  void Discretise();
  int FilterConstraintPoints();

  // ---- initial surface (InitialSurface, Recompute, Plane)
  int ComputeSurfinit();
  int ComputePlaneWithNormal(QORMathSetOfPoints** oPoints);
  int SampleConstraintForPlane(QORCurveConstraint* iConstraint, QORMathSetOfPoints* ioPoints,
                               int& ioNextPoint, QORMathSetOfVectors* ioVectors, int& ioNextVector);
  /// @return 1 ready (or nothing to do); 0 failure; -100 limited; kInterrupted.
  int RecomputeSurfInit(int iPlaneMethod, int iNoSlopeZones);
  int IntroducePoints(double iMargin, double iOrder1Energy, int iDegree, double iAnisotropy,
                      QORDmxNurbsBipar* iSurface);
  double MaxChordAngleOnSurface(QORSurface* iSurf);
  void RemoveLastPointConstraint();
  int Parameterization();
  int FilterCloudPoints();
  int SolveInitSurfaceFit(QORICldConstraint* iPolygon, QORMathPoint& oOrigin, QORMathVector& oFirst,
                          QORMathVector& oSecond);
  double AngleFromNearestBoundary(const QORMathPoint& iPoint);
  int UpdateInitialPlane(QORMathSetOfPoints* iPoints, double iMarginFactor, int iMode);

  // (support conversion and point-set tests: QORGeoPlateUtilities)

  // ---- analytic result approximation (Approx)
  int ApproximatePlateResult(int iTarget, int iWithCriterion, int iContinuityU, int iContinuityV,
                             int iDegreeU, int iDegreeV, int iNbArcs, int iDiscretisationOption);

  // ---- perform, solve loop, loading, report
  /// @return 0 or negative: done; kInterrupted; 1, 2, 3, 4, 100: failure.
  int Perform(int iOrderMax, int iNbMaxLoads, int iFinalRun, int iApproxContinuityU,
              int iApproxContinuityV, int iDegreeU, int iDegreeV, int iMaxNbSpans, double iMargin,
              int iPlateMode, int iPlateDegree);
  void ComputeSupportAnisotropy(QORSurface* iSurface, const QORSurLimits* iLimits,
                                double& oAnisotropy);
  /// The solve and reload loop over the box (read by name).
  int SolvePlate(int iOrderMax, int iNbMaxLoads, int iFinalRun, int iApproxContinuityU,
                 int iApproxContinuityV, int iDegreeU, int iDegreeV, int iMaxNbSpans,
                 int iPlateMode, int iPlateDegree, const QORUVBox& iBox, unsigned char iUpdateOnly,
                 QORSurface* iInitialPlane, unsigned char iSolverExisted,
                 unsigned char iSupportConverted);
  QORMathPlateFE* CreatePlateFESolver(int iDegreeU, int iDegreeV, int iEnergyOrder);
  QORSurface* CreateResultSurface(const QORUVBox& iBox, int iPlateMode);
  int GetFECodeLevel() const;
  /// @return 1 when a radius stop ended the loading, else 0.
  int LoadCurve(int iPass, int iOrderMax);
  int LoadCloudPolygons(int iPass, unsigned char iKeep, int iOther);
  int LoadPoints(int iPass, unsigned char iKeep, int iOther);
  void PrintResultReport(QORSurface* iSurf, double iG0, double iG1, double iG2, unsigned char iG0Ok,
                         unsigned char iG1Ok, unsigned char iG2Ok, unsigned char iInteriorG0Ok);

  /// Measures iSurf, a surface handed out without the final report (or the conversion a
  /// caller hands out in its place), and records its deviations and reached flags;
  /// nothing without result check or checker.
  void MeasureHandedOut(QORSurface* iSurf);
  /// The surface GetSurface hands out, without marking it handed out.
  QORSurface* HandedOutSurface() const;
  /// Ends a run or update that an exception broke off, or whose result its caller cannot
  /// hand out: the results leave the factory (unless handed out), GetSurface hands out
  /// nothing, the deviations read as not measured and the reached flags as missed, and the
  /// progress bar is ended.
  void DiscardRun() noexcept;

  /// The factory's tolerance object, else the kernel's default one.
  const QORTolerance* Tolerance() const;
  /// The software configuration of the version gates.
  QORSoftwareConfiguration* Config() const { return _myConfig; }

  // The checker reads and writes the builder's state directly.
  friend class QORBuildPlateDeformControl;

 private:
  // The bodies of the exported operations, which run them under the error frame.
  int RunUnframed();
  int UpdateUnframed();
  int AddCurveConstraintUnframed(QORCContactLocation* iLoc, QORICContact* iContact,
                                 QORICContact* iInitialContact);
  int AddPointConstraintUnframed(QORPContactLocation* iLoc, QORIPContact* iContact,
                                 QORIPContact* iSecondContact);
  int AddCldConstraintUnframed(QORICldLocation* iLoc, QORICldContact* iContact,
                               QORICldContact* iSecondContact);
  int IsInitialSurfacePlaneUnframed();
  int ChangeInitialSurfaceUnframed(QORSurface* iSurf, unsigned char iFlag);

  // Filtering of constraint points closer than the minimal step.
  struct FilterPoints;
  int ResetFilterMarks(bool& relaxZones);
  void GatherCurveFilterPoints(FilterPoints& points, bool relaxZones);
  int GatherCloudFilterPoints(FilterPoints& points);
  void ApplyFilterMarks(const FilterPoints& points);

  // Helpers of each concern, each in its own block (add to the end of yours).

  // ---- lifecycle, Run, Load, Perform, Solve, Set, Options, Results, Report: helpers
  // lifecycle, Set
  void RemoveProjectedCurves(QORCurveConstraint& ioConstraint);
  void RecordCallerPCurve(const QORCurveConstraint* iC, QORCContactLocation* iLoc);
  // Run
  void ApplyDebugPlateMode();
  int RecordStartTolerances();
  int WriteStartTolerances();
  int TakePlaneAsResult();
  /// Projects the constraint's curve on iSurf when its location has no PCurve yet.
  int ProjectIfWithoutPCurve(QORCurveConstraint* iConstraint, QORSurface* iSurf);
  int RecomputeInitialSurface();
  double RunMargin() const;
  int PerformAndCheckFillingMode();
  int PerformAndCheckOtherModes();
  /// The checker's verification of iSurf; its deviations become the builder's maxima.
  void CheckOn(QORSurface* iSurf, double oDev[3], bool oOk[4]);
  void RemoveWorkSurface();
  void ForgetDeviations();
  void MeasureNothing();
  void MeasureWhatIsLeft();
  int MeasureFailedPerform(int iCode);
  int FinishRun(int iCode);
  // Perform
  /// What one perform's set-up of the finite-element plate leaves for its later steps.
  struct PerformState {
    bool solverExisted = false;
    bool supportConverted = false;
    bool rational = false, trulyRational = false;
    QORSurface* initialPlane = nullptr;      ///< _mySurfInit at entry when it is a plane
    QORNurbsSurface* candidate = nullptr;    ///< the NURBS form of the support
    QORSurface* ownedCandidate = nullptr;    ///< made by this perform, removed at its end
    std::unique_ptr<QORDmxNurbsBipar> form;  ///< the trimmed form handed to the solver
    int merges = 0;
    double boxDiagonal = -1.0;
    unsigned char defineInit = 0;
  };
  static constexpr int kContinue = -1000;  ///< a step's answer: go on
  int DerivedIterationsOfStep2(int iMaxNbSpans) const;
  static QORUVBox ClampedBox(const QORUVBox& iBox, QORSurface* iSurf);
  int ComputeG0BoundAndTolerances();
  int TestInitialFit(double iMargin, int iPlateMode);
  double ConstraintBoxDiagonal(double iMargin);
  bool AnalyseBoundary();
  bool StopsOnSelfIntersection(int iFinalRun);
  void DecideG2(double iBoxDiagonal);
  /// The curvature options of the loading and the checker, without changing the sense in
  /// which the caller asked G2 (a drop of G2 sets them). @return 0.
  int ApplyIncompatibilityOptions(unsigned char iFlag1, unsigned char iFlag2, double iValue);
  void ComputeCuttings();
  void UpdateAnisotropy(const QORUVBox& iBox);
  void SetEnergyOfNewSolver();
  void ReleasePerformState(PerformState& ioState);
  int ChooseSupportForm(PerformState& ioState, int& ioDegU, int& ioDegV);
  void SetSolverOptions(int iMaxNbSpans);
  int ConvertSupport(PerformState& ioState, const QORUVBox& iBox, int iDegreeU, int iDegreeV,
                     int iMaxNbSpans);
  int TrimSupport(PerformState& ioState, QORUVBox iBox);
  int MovePCurvesToSupport();
  int SetUpFESolver(PerformState& ioState, int iDegreeU, int iDegreeV, int iMaxNbSpans,
                    double iMargin, int iPlateDegree);
  void ReleasePlateFunctionCopy();
  // Solve
  struct SolveLoop;
  int RunPasses(SolveLoop& ioLoop, int iOrderMax, int iNbMaxLoads, int iPlateMode, int iPlateDegree,
                const QORUVBox& iBox, unsigned char iUpdateOnly, QORSurface* iInitialPlane,
                unsigned char iSolverExisted, unsigned char iSupportConverted);
  void ClearLoads();
  void RemovePlateResult();
  int SolvePass(SolveLoop& ioLoop, unsigned char iUpdateOnly, unsigned char iSolverExisted,
                int iPlateDegree, bool& oFallBack);
  void SetSolverKnotsAndIterations(SolveLoop& ioLoop, bool iWithPreferred);
  void ClearMidPoints();
  void MeasureAndRefine(SolveLoop& ioLoop, int iPlateMode, int iOrderMax);
  int EndOnNullDeformations(QORSurface* iInitialPlane, unsigned char iSupportConverted);
  int EndOnTranslation();
  int SolvePointsOnly(SolveLoop& ioLoop, unsigned char iUpdateOnly, unsigned char iSolverExisted,
                      int iPlateMode);
  int PlaneForPunctualSurface();
  int FinishSolve(SolveLoop& ioLoop, int iOrderMax, int iFinalRun, int iApproxContinuityU,
                  int iApproxContinuityV, int iDegreeU, int iDegreeV, int iMaxNbSpans,
                  int iPlateMode);
  /// Removes the NURBS result unless it was handed out.
  void RemoveNurbsResultUnlessTaken();
  /// The surface of the factory over the analytic plate's function; null when it fails.
  QORSurface* MakePlateSurface(const QORUVBox& iBox, QORMathPlateFunction* iFunction,
                               double iTolerance);
  // Load
  struct CurveLoad;
  QORIMathPlatePPCArray* Expressed(CurveLoad& ioLoad, QORIMathPlatePPCArray* iArray);
  QORIMathPlateLScalarCArray* Expressed(CurveLoad& ioLoad, QORIMathPlateLScalarCArray* iArray);
  bool PrepareConstraintLoad(CurveLoad& ioLoad, QORCurveConstraint* iC);
  void ApplyPhaseToG0(double& ioTolerance) const;
  double PhaseG1Tolerance(double iTolerance) const;
  bool LoadsPinpointForm(int iPass) const;
  void LoadSample(CurveLoad& ioLoad, int j);
  QORIMathPlatePPCArray* LoadG0(CurveLoad& ioLoad, double iT, const QORSurParam& iUV,
                                const QORMathPoint& iPoint);
  void AddMerged(CurveLoad& ioLoad, QORHolder<QORIMathPlatePPCArray> iWaiting,
                 QORIMathPlatePPCArray* iDerivatives, int iCount, int iLevel);
  QORIMathPlatePPCArray* TakeConversionArray(CurveLoad& ioLoad);
  void LoadG1(CurveLoad& ioLoad, int j, double iT, const QORSurParam& iUV,
              QORHolder<QORIMathPlatePPCArray> iWaiting, bool iPinpointForm, int iLevel);
  void RegisterTransverse(CurveLoad& ioLoad, int j, double iT);
  int PositionOf(const QORCurveConstraint* iC) const;
  void LoadG2(CurveLoad& ioLoad, int j, double iT, const QORSurParam& iUV,
              QORHolder<QORIMathPlatePPCArray> iWaiting, bool iPinpointForm, int iLevel);
  struct G2Sample;
  G2Sample ReadG2Sample(CurveLoad& ioLoad, double iT, const QORSurParam& iUV);
  void TestInclinedTarget(const CurveLoad& iLoad, const QORSurParam& iUV, const G2Sample& iS);
  void LoadG2LinearScalar(CurveLoad& ioLoad, const G2Sample& iS,
                          QORHolder<QORIMathPlatePPCArray> iWaiting, int iLevel);
  void LoadG2Converted(CurveLoad& ioLoad, const G2Sample& iS,
                       QORHolder<QORIMathPlatePPCArray> iWaiting, int iLevel);
  void LoadG2Transverse(CurveLoad& ioLoad, const G2Sample& iS,
                        QORHolder<QORIMathPlatePPCArray> iWaiting, int iLevel);
  bool TransverseDirection(CurveLoad& ioLoad, double iT, const QORMathPlateD1& iTarget,
                           const QORMathVector& iTargetDuv, QORMathVector& oAcross);
  /// What the test of the surface to deform at a G2 sample leaves to the loading: go on,
  /// load the sample's G0 alone, or drop the sample.
  enum class InitialG2 { kTested, kG0Only, kDropped };
  InitialG2 MeasureInitialG2(CurveLoad& ioLoad, double iT, const QORMathPlateD1& iS,
                             const QORMathPlateD2& iS2, const QORMathPlateD1& iTarget,
                             const QORMathPlateD2& iTarget2, bool iBound, double iTol2C);
  InitialG2 MeasureInitialG2Across(CurveLoad& ioLoad, double iT, const QORTargetFrame& iTarget,
                                   double iTol2C);
  void MeasurePointDisplacement(const QORMathVector& iD, double iThreshold, bool& ioFirst);
  struct CloudLoad;
  struct CloudPointFrame;
  void LoadCloudPoint(CloudLoad& ioL, QORICldLocation& iLocation, int k);
  void AddCloudArray(CloudLoad& ioL, QORIMathPlatePPCArray* iArray, const double* iTolerances);
  void AddConversionArray(CloudLoad& ioL, int iFirst);
  void LoadCloudG0(CloudLoad& ioL, int k, const QORSurParam& iUV, const QORMathPoint2D& iUV2,
                   const QORMathPoint& iP);
  void LoadCloudG1(CloudLoad& ioL, int k, const QORSurParam& iUV, const QORMathPoint2D& iUV2,
                   bool iPinpointForm, CloudPointFrame& ioF);
  void LoadCloudG2(CloudLoad& ioL, int k, const QORSurParam& iUV, const QORMathPoint2D& iUV2,
                   bool iPinpointForm, bool iG1, CloudPointFrame& ioF);
  // (end of block)

  // ---- Projection: helpers
  /// Projects the constraint's curve on iSurf and stores the products on the constraint
  /// (on failure too with iStoreOnFailure). @return the projection's code.
  int ProjectAndStore(QORCurveConstraint* ioConstraint, QORSurface* iSurf, bool iStoreOnFailure);
  /// The limits within which the points are projected.
  QORSurLimits PointProjectionLimits();
  /// The (u, v) of the points and their near-border test. @return 0; 1 on a missing part.
  int ProjectPoints();
  bool AnyBoundCurve() const;
  /// Whether iPoint, at iUV on the surface to deform, is seen from the nearest boundary
  /// PCurve under less than 30 degrees from the normal there.
  bool IsNearBorder(const QORMathPoint& iPoint, const QORSurParam& iUV);
  // (end of block)

  // ---- Discretise: helpers
  /// The samples of the constraint at position i (iSingular: position of the singular
  /// contact, 0 none), projected with the pass's shared operator.
  void DiscretiseConstraint(int i, QORCurveConstraint& ioConstraint, int iSingular,
                            class QORLazyPointSurfaceDistance& ioDistance);
  struct ConstraintSampling;
  /// The parameter range of the constraint's samples. @return false for a procedural
  /// location without initial contact.
  bool SamplingRange(QORCurveConstraint& ioConstraint, ConstraintSampling& ioS);
  /// The (length, parameter) table that places samples by arc length.
  void BuildArcTable(ConstraintSampling& ioS);
  /// The PCurve parameter of sample j of the constraint at position i.
  double SampleParam(int i, int j, QORCurveConstraint& ioConstraint, ConstraintSampling& ioS);
  /// Sample j: parameters, zone, orders, (u, v) and load level.
  void AddSample(int i, int j, QORCurveConstraint& ioConstraint, int iSingular,
                 class QORLazyPointSurfaceDistance& ioDistance, ConstraintSampling& ioS);
  /// The (u, v) of the sample at iT. @return false when its projection failed.
  bool SampleUV(QORCurveConstraint& ioConstraint, double iT, double iContactParam,
                class QORLazyPointSurfaceDistance& ioDistance, const ConstraintSampling& iS,
                QORSurParam& oUV);
  /// The progressive-load level of sample j of n.
  int SampleLoadLevel(int j, int n) const;
  /// The (u, v) of the contact's point at iContactParam on the surface to deform, from
  /// iSeed. @return false on a kernel error (oUV then iSeed).
  bool ProjectSample(QORICContact& iContact, double iContactParam, const QORSurParam& iSeed,
                     class QORLazyPointSurfaceDistance& ioDistance, QORSurParam& oUV);
  /// The minimal step of the filter as a fraction of the points' box.
  double RelativeMinimalStep() const;
  // (end of block)

  // ---- InitialSurface, Recompute, Plane: helpers
  /// What the initial-surface computation learnt of the constraints before fitting.
  struct PlaneSurvey {
    int onSupport = 0;  ///< constraints on a support (ignored ones from level 9)
    bool noG1 = true;   ///< no constraint on a support asks G1
    bool allG1 = true;  ///< every constraint on a support asks G1
    bool normalRan = false;
    int method = 2;  ///< 1 inertia, 2 flux, 3 normals (or a code of the normals)
  };
  /// The two angles of the verification, degrees, and whether every sample lies on the
  /// plane within a tenth of its G0 tolerance.
  struct PlaneAngles {
    double points = 0.0, normals = 0.0;
    bool exact = true;
  };
  int PlaneFromPoints(PlaneSurvey& ioSurvey);
  // PlaneFromPoints, step by step.
  struct PlaneSamples;
  void ChoosePlaneMethod(PlaneSurvey& ioSurvey);
  /// @return kSuccess; a code when a cloud cannot give its points.
  int SamplePlanePoints(PlaneSamples& ioSamples);
  /// Whether the contour seen on iPlane crosses itself (oDistance: by how much).
  bool ContourCrosses(const QORMathPlane& iPlane, const PlaneSamples& iSamples, double& oDistance);
  void TryPlaneOfTangents(const PlaneSurvey& iSurvey, PlaneSamples& ioSamples,
                          QORBuildAveragePlane& ioBuilder, const QORMathVector& iNormal,
                          bool iCrossingOfInertia, QORMathPlane& ioPlane, QORUVBox& ioBox);
  /// The plane surface of iPlane over iBox grown by iMarginFactor of its smaller side and
  /// 100 resolutions, as the surface to deform. @return it; null when it cannot be made.
  QORSurface* MakePlaneSurface(const QORMathPlane& iPlane, const QORUVBox& iBox,
                               double iMarginFactor);
  /// Makes iSurface the surface to deform, removing the one it replaces when the builder
  /// made it and never handed it out.
  void ReplaceSurfInit(QORSurface* iSurface);
  void MarkHandedOut(const QORSurface* iSurface);
  bool IsHandedOut(const QORSurface* iSurface) const;
  /// Removes a surface the builder made and never handed out; the caller's surface stays.
  void RemoveOwnSurface(QORSurface* iSurface);
  /// The unit normal of a contact's support at t (Su × Sv, or the contact's own).
  QORMathVector SupportNormal(QORICContact& iContact, double t) const;
  // ComputePlaneWithNormal, step by step.
  struct NormalField;
  void SampleSupportNormals(NormalField& ioField);
  void WarnNormalChainUndetermined(NormalField& ioField) const;
  /// @return false when the plane surface cannot be made.
  bool FitPlaneToNormals(NormalField& ioField);
  /// "Normal is ( x , y , z )" when verbose.
  void TraceNormal(const QORMathVector& iNormal) const;
  /// The points of the point and cloud constraints, in position order, appended to
  /// ioPoints from ioNext. @return kSuccess; iMissingCode (reported) for a constraint
  /// without contact; for a point that cannot be evaluated, iFailureCode reported with
  /// iFailureMessage, or the evaluation's own code when iFailureCode is 0.
  int AppendCloudPoints(QORMathSetOfPoints& ioPoints, int& ioNext, int iMissingCode,
                        const char* iFailureMessage, int iFailureCode) const;
  void VerifyInitialPlane(const PlaneSurvey& iSurvey);
  PlaneAngles MeasurePlaneAngles(const QORMathVector& iNormal, const PlaneSurvey& iSurvey);
  /// A G0 relaxation zone between two contact parameters of the constraint at iPosition.
  void AddSlopeZone(int iPosition, QORCurveConstraint& ioConstraint, double iStart, double iEnd,
                    double iValue);
  bool HasTooSmallProjection();
  /// Whether two joined boundaries meet at a corner whose plane stands steep on the plane.
  bool HasSteepCorner(const QORMathVector& iNormal);
  void OrientPlaneBySupport();
  /// The initial surface of a lone cloud over its grown (u, v) box.
  bool MakeCloudSurface(QORICldConstraint& iConstraint, const QORMathPoint& iCentre, double iMeanU,
                        double iMeanV, const QORUVBox& iBox);
  // Recompute: the phases share one state; kGoOn lets the next phase run.
  struct RecomputeState;
  static constexpr int kGoOn = 2;
  int RecomputePhaseOne(RecomputeState& ioState, int iPlaneMethod);
  void SetPhaseOneTolerances(RecomputeState& ioState, int iPlaneMethod);
  int PerformPhaseOne(const RecomputeState& iState);
  int EndPhaseOneAtLevelZero(RecomputeState& ioState);
  void AdoptPhaseResult();
  void DropStartSurface();
  /// The point introduction above a plane at right angles, and the second linear solve.
  int SolveAgainIfPerpendicular(RecomputeState& ioState);
  /// The checker's measure of the NURBS result into the state and the builder's maxima.
  /// @return the perpendicular flag when asked.
  bool MeasurePhaseResult(RecomputeState& ioState, int iOrder, bool iPerpendicular);
  /// The clean-up of a failed phase. @return kInterrupted or 0.
  int FailRecomputation(RecomputeState& ioState, int iCode);
  void RemoveIntroducedPoint(RecomputeState& ioState);
  int RecomputePhaseTwo(RecomputeState& ioState);
  int RecomputeEnd(RecomputeState& ioState);
  void SetPunctualSurfTraced(QORSurface* iSurf);
  /// The tests' view of the initial-surface state.
  friend struct QORInitialSurfaceProbe;
  // (end of block)

  // ---- Support, PointSet: helpers
  // (end of block)

  // ---- Approx: helpers
  // (end of block)

  // ---- Recompute, lone cloud, report: the steps of their outlines
  void StartPhaseOne(RecomputeState& ioState, int iPlaneMethod);
  bool AnyActiveContactOffersG1();
  double PhaseOneAnisotropy(const RecomputeState& iState);
  /// The plane's NURBS form and its math form. @return false when it cannot be made.
  bool MakePhaseOneForm(RecomputeState& ioState);
  void MakePhaseOneSolver(RecomputeState& ioState);
  int CoarseCodeLevel() const;
  void SetUpCoarseSolver(int iCodeLevel, double iOrder1Energy, QORDmxNurbsBipar* iForm,
                         double iAnisotropy, bool iTraceCompaction);
  struct LoneCloud;
  std::optional<int> FindLoneCloud(LoneCloud& oCloud);
  std::optional<int> SumCloudPoints(LoneCloud& ioCloud);
  QORUVBox WidenedCloudBox(const QORUVBox& iBox);
  void SetCloudAnisotropy(const QORUVBox& iBox);
  struct CloudUV;
  std::optional<int> GatherCloudUV(CloudUV& oCloud);
  void FilterSteps(const QORUVBox& iBox, int iCount, double& oStepU, double& oStepV) const;
  int DropCoincidentPoints(const CloudUV& iCloud);
  struct ResultSizes;
  void PrintReachedDeviations(double iG0, double iG1, double iG2, unsigned char iG0Ok,
                              unsigned char iG1Ok, unsigned char iG2Ok,
                              unsigned char iInteriorG0Ok);
  void PrintFillCounts(int iNbC2, bool iG0G1Ok);
  ResultSizes PrintResultSizes(QORSurface* iSurf);
  void PrintResultStatistics(double iG0, double iG1, double iG2, const ResultSizes& iSizes,
                             int iNbC2);
  // (end of block)

  // =====================================================================================
  // Options: what the caller sets; read by the run.
  // =====================================================================================
  QOROptionPlateFE _myOptionPlateFE;  ///< handed out by GetOptionPlateFE
  int _myNbMaxLoads = 3;
  int _myNbPointsPerConstraint = 10;
  int _myPlateDegree = 3;
  int _myPlateMode = 3;  ///< 0 analytic, 1 analytic + approximation, 2 FE, 3 FE for the filling
  int _level = 1;
  int _myI1 = 2, _myI2 = 2;  ///< continuities of an approximated analytic result (U, V)
  int _myDegU = 8, _myDegV = 8;
  int _myMaxSpans = 64;
  int _mySpansU = -1, _mySpansV = -1;  ///< -1: unset
  int _myContinuity = 2;
  int _myProgressiveLevels = 0;  ///< 0 off, else levels - 1 (3 for a wrong count)
  int _myPlaneSampling = 0;
  int _myKnotMode = 0;     ///< support conversion
  int _myContourMode = 0;  ///< 2D self-intersection test of the projected contour
  int _myIgnoreInvalidPoints = 0;
  int _myTotalReprojection = 0;
  int _myVerbose = 0;  ///< ZRW_Algos_Verbose when debugging is available
  double _myAnisotropy = 1.0;
  double _myMinimalStepFactor = 1.0;
  double _myIncompatibilityOption = 0.05;
  double _myToleranceFactor = 0.95;
  double _myRatioValue = -1.0;  ///< UV-box margin from level 12; negative: unset
  double _myMinimalLength = 8e-06;
  double _myIncompatibilityThreshold = 0.0;  ///< scale factor × 0.1 (constructor)
  double _myMaxAnglePoints = 60.0, _myMaxAngleNormals = 69.9;  ///< degrees
  double _myResolution = 0.0;                                  ///< working length of the checker
  std::unique_ptr<int[]> _myImposedSpans;  ///< four rows of fixed poles; null when unset
  QORPlateProgressHolder* _myProgressHolder = nullptr;  ///< owned
  unsigned char _myResolutionGiven = 0;
  unsigned char _myClosedCheckSet = 0;  ///< SetClosedBoundaryCheck was called
  unsigned char _myLevelMinus8 = 0;
  unsigned char _IntersectionSearch = 1;
  unsigned char _TangentAngleTest = 0;
  unsigned char _ResultCheck = 1;
  unsigned char _ArcLengthDiscretisation = 0;
  unsigned char _FilterCloudPoints = 1;
  unsigned char _NurbsResult = 0;
  unsigned char _ChainingGapTolerance = 1;
  unsigned char _KeepInitialSurface = 0;
  unsigned char _ExactUVBox = 0;
  unsigned char _RationalCheck = 0;
  unsigned char _SingularContactMode = 0;
  unsigned char _ChainingEndTest = 0;
  unsigned char _FineG0Threshold = 0;
  unsigned char _ProgressiveLoad = 0;
  unsigned char _ProgressiveLoadOption = 0;
  unsigned char _NoBorderCheck = 0;
  unsigned char _Statistics = 1;
  unsigned char _LocalToleranceZones = 0;
  unsigned char _CloudFiltering = 0;
  unsigned char _ClosedBoundaryCheck = 0;
  unsigned char _PlaneOrientationFromSupport = 0;
  unsigned char _C2CuttingsForNotClosedBoundaries = 0;
  unsigned char _Orientation = 1;
  unsigned char _IncompatibilityZoneFlag1 = 0;
  unsigned char _IncompatibilityZoneFlag2 = 1;
  unsigned char _ComputeAnisotropy = 0;
  unsigned char _AnisotropyMode = 1;
  unsigned char _AutomaticAnisotropy = 0;

  // =====================================================================================
  // Constraints and their bookkeeping.
  // =====================================================================================
  QORList<QORCurveConstraint*> _myCurveConstraints;  ///< owned; in chain order after chaining
  QORList<QORICldConstraint*> _myCldConstraints;     ///< owned; points and clouds
  QORList<int> _myCurveIndexMap;      ///< caller's index -> position in _myCurveConstraints
  QORList<int> _myBoundConstraints;   ///< indices of the curves whose location is a bound
  QORList<int> _myMarkedConstraints;  ///< curves whose projection failed (set ignored)
  int _myNbCurves = 0;
  int _myNbClds = 0;
  int _myNbBound = 0;
  int _myNbCloudPoints = 0;  ///< one per point constraint, a cloud's count per cloud
  int _myNbInactive = 0;     ///< constraints the caller has set inactive at present
  std::set<const QORCurveConstraint*> _myCallerInactive;  ///< set inactive by the caller now
  /// The curve on the surface that the caller's location carried, per constraint.
  std::map<const QORCurveConstraint*, QORPCurve*> _myCallerPCurves;
  int _myFirstBoundG1 = -1;  ///< first bound curve asking G1; -1 none
  int _myMaxOrder = 0;       ///< highest order asked (0, 1, 2); lowered when G2 is dropped
  int _myAskedOrder = 0;     ///< highest order the constraints asked, G2 dropped or not
  /// The curvature options the caller gave: the sense in which G2 was asked, which judges
  /// the result even when a run drops G2 from the loading, in that run and the next.
  struct AskedMeasure {
    unsigned char flag1 = 0, flag2 = 1;
    double value = 0.05;
  } _myAskedMeasure;
  int _myG2Status = 0;     ///< G2ConstraintsLoaded
  int _myPercentFlag = 0;  ///< a cloud asks a ratio of its points
  /// Change marks since the last solve: curve locations, point locations, curve contacts,
  /// point contacts (2 after an add, 1 after a replacement).
  int _myChanges[4] = {0, 0, 0, 0};

  // =====================================================================================
  // Initial surface and plane.
  // =====================================================================================
  QORSurface* _myGivenSurface = nullptr;  ///< the caller's, held and in use
  QORSurface* _mySurfInit = nullptr;      ///< the surface to deform
  QORSurface* _myWorkSurface = nullptr;   ///< the punctual surface of the phases (factory)
  std::unique_ptr<QORDmxNurbsBipar> _myInitialNurbs;  ///< SetInitialNurbs
  QORMathPlane _myInitialPlane;
  QORMathPlane _mySupportPlane;  ///< the plane as the verification left it (Run restores it)
  QORMathSetOfPoints* _myPlanePoints = nullptr;        ///< owned; samples of the initial plane
  double _myPlaneRatio = 0.4;                          ///< margin factor of the plane's box
  QORMathPoint _myTranslationOrigin;                   ///< centre of the punctual surface
  double _myAnglePoints = 0.0, _myAngleNormals = 0.0;  ///< degrees, against the plane
  int _myPhaseParam = 0;      ///< how the plane was obtained; handed to the recomputation
  int _myTooSmallIndex = 0;   ///< position of a curve too small on the plane
  int _myPointSeen = 0;       ///< points seen under at least 30 degrees
  int _myPointProjected = 0;  ///< points that could be projected
  unsigned char _mySurfInitIsGive = 0;
  unsigned char _myKeepSurfInit = 1;  ///< the plane was accepted (no recomputation)
  unsigned char _myPlaneDone = 0;     ///< ChangeInitialSurface re-projected: skip the plane
  unsigned char _mySurfNotPlane = 0;  ///< the given surface is not a plane
  unsigned char _GivenSurfaceFlag = 0;
  unsigned char _myValidProjection = 1;
  unsigned char _ProjectionTooSmall = 0;
  unsigned char _ContourCrossing = 0;
  unsigned char _SurfInitIsPunctual = 0;
  unsigned char _mySeveralClosed = 0;
  unsigned char _BoundariesJoined = 0;
  unsigned char _SkipBorderAngleTest = 0;
  unsigned char _StrictProjection = 0;
  double _myPhaseG0Factor = 1000.0;        ///< phase 1: G0 tolerances multiplied
  double _myPhaseG0Value = 100.0;          ///< phase 2: G0 tolerance
  double _myPhaseG1Value[2] = {0.0, 0.0};  ///< phases 1 and 2: G1 tolerance, radians
  double _Order1EnergyCoefficient = 0.0;
  int _myToleranceMode = 0;  ///< phase being loaded: 0 none, 1, 2, 3 (G0 × 0.9)

  // =====================================================================================
  // Load and solve state.
  // =====================================================================================
  QORMathPlateSolver* _myPlate = nullptr;            ///< the analytic solver; owned; may be null
  QORMathPlateFE* _myPlateFE = nullptr;              ///< the finite-element solver; owned
  QORMathPlateFunction* _myGToCSolver = nullptr;     ///< copy of the analytic plate function
  QORBuildPlateDeformControl* _myChecker = nullptr;  ///< owned
  QORSoftwareConfiguration* _myConfig = nullptr;     ///< borrowed
  std::unique_ptr<double[]> _myStartTolerances[3];   ///< G0, G1, G2 per curve position - 1
  std::unique_ptr<double[]> _InitialDeviationShares;
  std::vector<double> _ImposedKnotsU, _ImposedKnotsV;  ///< knots the FE cutting must reach
  std::vector<double> _PreferredKnotsU, _PreferredKnotsV;
  QORMathVector _myRefDisplacement;  ///< displacement of the first loaded G0 sample
  double _myMaxDisplacement = 0.0;   ///< largest displacement met while loading
  double _myChainingGap = 0.0;
  double _myG0Bound = 0.0;
  int _myNbLoads = 0;  ///< load passes of the current solve
  unsigned char _myInitG0Ok = 1, _myInitG1Ok = 1, _myInitG2Ok = 1;  ///< null deformations
  unsigned char _mySameDisplacement = 1;  ///< every G0 displacement equals the first
  unsigned char _myDirectLoading = 1;     ///< 0: arrays expressed on the punctual surface
  unsigned char _myLinearScalar = 0;      ///< G1 as linear-scalar constraints
  unsigned char _myUseRatioTable = 0;     ///< the initial-fit check is running
  unsigned char _LoadLoopDone = 1;
  unsigned char _RefineAfterSolve = 1;
  /// A result was made by the current Run or Update (a failed FE pass may fall back on it).
  unsigned char _ResultMadeThisRun = 0;

  // =====================================================================================
  // Results.
  // =====================================================================================
  QORList<QORFillingIncompatibility*> _myIncompatibilities;  ///< owned
  /// The records describe the curve constraints as they stand: set by the analysis, cleared
  /// when a curve constraint is added, replaced, or set active or inactive.
  unsigned char _myRecordsCurrent = 0;
  int _myNbIncompatibilities = 0;
  int _myIncompatibilityCursor = 1;
  int _NbG0G0Incompatibilities = 0, _NbG0G1Incompatibilities = 0, _NbG1G1Incompatibilities = 0;
  QORSurface* _myPlateResult = nullptr;  ///< plate mode 0 (the caller's)
  QORSurface* _myNurbsResult = nullptr;  ///< plate modes 1 to 3 (the caller's)
  /// Every surface handed out (GetSurface, GetInitialSurface, the checker's fetch): the
  /// builder never removes them. The mark is the surface's own, whichever of the builder's
  /// fields holds it, or none.
  std::vector<const QORSurface*> _myHandedOut;
  /// While the surface to deform is recomputed: the plane at entry, which only the end of
  /// the recomputation removes, and how many surfaces had been handed out before it began.
  /// The checker's fetches during its phases concern surfaces the builder drops itself.
  struct Recomputation {
    QORSurface* start = nullptr;
    std::size_t handedOutBefore = 0;
    bool active = false;
  };
  Recomputation _myRecomputation;
  class RecomputationScope;
  int _mySurfInitIsResult = 0;  ///< 1 null deformations, 2 fit at once
  unsigned char _myResultIsTranslation = 0;
  double _myMaxDev[3] = {0.0, 0.0, 0.0};       ///< G0, G1 (degrees), G2 of the last check
  double _myPointMaxDev[3] = {0.0, 0.0, 0.0};  ///< of the point constraints
  double _myMaxPoleNorm = 0.0;
  double _myRatioMax = 0.0;
  double _CriterionError = 0.0;
  unsigned char _G0Reached = 1, _G1Reached = 1, _G2Reached = 1;
  unsigned char _InteriorG0Reached = 1;
};
