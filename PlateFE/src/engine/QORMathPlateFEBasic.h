#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "QORPlateFEBasicFunction.h"

class QOREnergy;
class QORFEImposedCutting;
class QORFEMatrix;
class QORFESolver;
class QORGeoFactory;
class QORHYXProgressBar;
class QORKnotVector;
namespace QORPlateFEEngine {
struct ArcMeasures;
}
class QORMathApproxCutting;
class QORMathNxNBandSymMatrix;
class QORMathPoint2D;
class QORPlateFECutting;
class QORPlateFELocalRelax;
class QORPlateProgressHolder;
class QORSingleVarBB;

/// The solve engine shared by every finite-element solver: the plate solvers on
/// tensor-product B-spline surfaces and the beam solver on B-spline curves. It owns the
/// numbers of one solve (energy, bases, system matrix, solver, second member, solution,
/// local relaxation, progress) and drives the computation: a weight search between the
/// least squares of the constraints and the plate energy (phase 1), knot refinement where
/// the errors are, phase 2 with an oracle that re-weights the constraints, and the result.
/// Everything that depends on the geometry is reached through the function object; the
/// engine never sees a surface or a curve.
///
/// A function object creates exactly one engine, passing itself, and deletes it; the
/// engine never owns the function object. A curve solver passes 0 as the V degree.
///
/// Codes: kSuccess; kToleranceMissed (a run that missed its tolerances, result built);
/// kFailure; kNotAvailable; kInterrupted, always passed straight up with a warning naming
/// the source line at every level.
class QORMathPlateFEBasic {
 public:
  /// Keeps iFunc (null is a fatal error), creates the energy of order iEnergyOrder and asks
  /// the function object for its accumulate state. Code level 3, iterations 5, 4, 9, 0.
  QORMathPlateFEBasic(int iDegreeU, int iDegreeV, int iEnergyOrder, QORPlateFEBasicFunction* iFunc);
  virtual ~QORMathPlateFEBasic();
  QORMathPlateFEBasic(const QORMathPlateFEBasic&) = delete;
  QORMathPlateFEBasic& operator=(const QORMathPlateFEBasic&) = delete;

  // ---- Own virtual operations, in slot order --------------------------------------------
  /// The code level of the engine and of its energy.
  virtual void SetCodeLevel(int iLevel);
  /// (Re)builds bases, system matrix, second member and solution. iMode: 1 first set-up of
  /// a run, 2 after a restored solution, 0 update.
  virtual int InitMember(short iMode);
  /// Assembles the constraints (forced with iForce) and the energy, then solves once.
  virtual int BuildAndSolve(int iForce);
  /// Solves for the constraint weight iW (iW ≤ 0 keeps the current assembly) and measures
  /// the least squares oEQ against the given partial systems and the energy oEE.
  virtual int SolveWithWeight(double iW, double& oEQ, double& oEE, double iSum, QORFEMatrix* iM1,
                              double* iRhs1, QORFEMatrix* iM2, double* iRhs2, QORFEMatrix* iM3,
                              double* iRhs3);
  /// Solves for the weight iW and measures the weighted error sum, the energy, the largest
  /// ratio and the fraction of pinpoints out of tolerance.
  virtual int SolveForWeightSearch(double iW, double& oErrorSum, double& oEE, double& oRatioMax,
                                   double& oOutFraction, bool& ioWithEnergy, QORFEMatrix* iM1,
                                   double* iRhs1, QORFEMatrix* iM2, double* iRhs2, QORFEMatrix* iM3,
                                   double* iRhs3);
  /// Inserts knots in one direction where the cutting holds the errors, then rebuilds.
  virtual int Insert(int iDirection, int iMultiplicity, QORPlateFECutting* iCutting,
                     int iMaxNewKnots, double iGrowth);
  /// The knot refinement of a run.
  virtual int RefineLoop(double iEQ, double iEE, double iW, double iR, int iNbCycles,
                         double iGrowth, bool iPrune, int iMaxCuts);
  /// Whether per-arc measures are computed and accepted insertions pruned: the caller's
  /// flag.
  virtual bool IsAccepted(bool iFlag);
  /// Constraint errors and plate energy arc by arc along iDir; the arrays (new[], owned by
  /// the caller afterwards) have one value per arc of the delta's knot vector.
  virtual int VerifMesure(double iEE, double iEQ, int iDir, double** ioErrPerArc,
                          double** ioEnergyPerArc, double** ioRatioPerArc, QORPlateFECutting* ioCut,
                          double* oRatioMax);

  // ---- Configuration --------------------------------------------------------------------
  void SetFactory(QORGeoFactory* iFactory) noexcept { _Factory = iFactory; }
  void SetCoefficients(double iNormalization, double iAnisotropy) noexcept;
  /// Weight of one derivative order of the energy. @return 0; 1 for an order outside
  /// 0..9 ("Wrong energy order !!"); 666 without energy.
  int SetEnergyCoefficient(int iOrder, double iCoef);
  void SetIterationsOfSteps(int iStep1, int iStep2, int iStep3, int iStep4) noexcept;
  void SetMaxNumberOfSpans(int iTotal, int iU, int iV) noexcept;
  void SetMinimalContinuities(int iU, int iV) noexcept;
  void SetImposedKnotsU(int iNb, const double* iValues, int iContinuity);
  void SetImposedKnotsV(int iNb, const double* iValues, int iContinuity);
  void SetPreferredKnotsU(int iNb, const double* iValues, int iContinuity);
  void SetPreferredKnotsV(int iNb, const double* iValues, int iContinuity);
  void SetProgressiveLoad(int iNbLevel) noexcept;
  /// @return 0; 1 below 1e-6 (" Invalid scale "), the scale unchanged.
  int SetScale(double iScale);
  void SetFilterOfCuttingByRatio(bool iFlag) noexcept { _FilterOfCuttingByRatio = iFlag; }
  void SetImposedCutting(bool iFlag) noexcept { _ImposedCutting = iFlag; }
  void SetDefineInit(bool iFlag) noexcept { _DefineInit = iFlag; }
  /// Uniform initial weights; the non-linear plate's mode (each weighted solve calls SolveNL).
  void SetUniformWeights(bool iFlag) noexcept { _UniformWeights = iFlag; }
  void SetNonLinear(bool iFlag) noexcept { SetUniformWeights(iFlag); }
  int SetPrefValuesInWeightCutting() noexcept;
  int UnsetPrefValuesInWeightCutting() noexcept;
  /// The accumulate flag becomes the function object's answer. @return 0.
  int SetAccumulateInMatrix(bool iFlag);
  int SetAccumulate(bool iFlag) { return SetAccumulateInMatrix(iFlag); }
  /// Replaces the progress holder; a null bar leaves none.
  void SetProgressBar(QORHYXProgressBar* iBar);
  /// Fixed-border row counts: U-start, U-end, V-start, V-end. @return 0.
  int SetFixedBoundaries(const int iFixed[4]);
  /// Curves: fixed start and end points (values: start x, y, z, end x, y, z).
  int SetFixedExtremities(short iMethod, bool iOn, const bool iFixed[2], const double iValues[6]);
  /// The pinpoint container works with percentages; nothing turns it off again.
  void SetPercentMode() noexcept { _PercentPinpoints = true; }
  void SetWeightOnEnergy(bool iFlag) noexcept { _WeightOnEnergy = iFlag; }
  void SetQTargetMode(bool iFlag) noexcept { _TargetMode = iFlag; }
  void SetBegingWith1(bool iFlag) noexcept { _BeginWithOne = iFlag; }

  // ---- Queries and small operations -----------------------------------------------------
  QOREnergy* GetEnergy() const noexcept { return _Energy.get(); }
  double GetLastEnergy() const noexcept { return _EE; }
  int GetCodeLevel() const noexcept { return _CodeLevel; }
  bool GetQTargetMode() const noexcept { return _TargetMode; }
  QORSingleVarBB* GetBasisU() const noexcept { return _BasisU; }
  QORSingleVarBB* GetBasisV() const noexcept { return _BasisV; }
  QORFEMatrix* GetSystemMatrix() const noexcept { return _Matrix.get(); }
  double* GetSolution() noexcept { return _Solution.empty() ? nullptr : _Solution.data(); }
  double* GetSecondMember() noexcept {
    return _SecondMember.empty() ? nullptr : _SecondMember.data();
  }
  QORGeoFactory* GetFactory() const noexcept { return _Factory; }
  /// The process-wide weight of the energy in the weight-on-energy variant.
  static double GetEnergyWeight() noexcept;

  /// Clears the accumulate flag and re-weights the function object.
  int InitWeights(double iWeight, bool iUniform);
  int InitGlobalWeight(double iWeight, bool iUniform) { return InitWeights(iWeight, iUniform); }
  /// Calls the function object's InitFunction with the engine's degrees and energy order.
  void ReInitFunction();
  void InitFunction() { ReInitFunction(); }
  /// Puts back the function object's kept delta; iEnergy above -100 becomes the energy.
  /// @return iCode.
  int RestoreInitAndEnergy(double iEnergy, int iCode);
  void DeleteLocalRelax();
  void DumpFE(int iLevel);

  // ---- Assembly and solve ---------------------------------------------------------------
  /// A basis of iKnots able to evaluate up to iOrder, from a cache of four.
  QORSingleVarBB* GetBasis(const QORKnotVector* iKnots, int iOrder);
  /// Same degree, vertices, distinct values and multiplicities.
  static bool SameKnotVector(const QORKnotVector* a, const QORKnotVector* b);
  /// iMode 1 energy matrix, 2 constraints (forced with iForce), 3 energy into the system.
  int BuildSystem(int iMode, int iForce = 0, bool iSkip = false);
  /// The system := Σ iWeight · relative weight · partial system.
  int CombineSystems(double iWeight, QORFEMatrix* iM1, const double* iB1, QORFEMatrix* iM2,
                     const double* iB2, QORFEMatrix* iM3, const double* iB3);
  /// One solve of the assembled system, stepping the progress.
  int SolveStep();
  /// Re-assembles and hands back copies of the second member and system (the caller owns
  /// them) with the least-squares constant term.
  int PrepareSolveAndEstimate(double*& ioRhsCopy, QORFEMatrix*& ioMatrixCopy,
                              double& oLeastSquares);
  /// The energy norm of iSol (null: the solution); -1e25 without energy.
  double GetEnergyValue(const double* iSol);
  /// Band Cholesky of iA into ioL. @return 0; 1 when the factorisation fails; 666 for null.
  static int Choleski(QORMathNxNBandSymMatrix* iA, QORMathNxNBandSymMatrix* ioL);
  int RebuildAndSolve();
  int SolveOnce() { return RebuildAndSolve(); }

  // ---- Measures -------------------------------------------------------------------------
  int EvalMeasure1D(double** ioEnergyPerArc, double& oSum);
  int EvalMeasure2D(int iDir, double** ioEnergyPerArc, double& oSum);
  double EnergyOnParameterInterval(double a, double b);
  double EnergyOnParameterBox(const QORMathPoint2D& p0, const QORMathPoint2D& p1);
  /// sqrt(max(0, s'Ms/2 - b's + iC)) of the solution s, M and b the sums of the given pairs.
  double EvalLeastSquares(QORFEMatrix* iM1, const double* iB1, double iC, QORFEMatrix* iM2,
                          const double* iB2, QORFEMatrix* iM3, const double* iB3);
  /// The inserted knots that did not pay off (new-knot indices from 0, increasing) and the
  /// merged per-arc lists. @return their count.
  static int CompareList(int iNbOld, int iNbNew, const double* iOldKnots, const double* iNewKnots,
                         const double* iOldE, const double* iNewE, const double* iOldL,
                         const double* iNewL, const double* iOldR, const double* iNewR,
                         std::vector<int>& oRemoved, double iSumE, double iSumL,
                         std::vector<double>& ioListE, std::vector<double>& ioListL,
                         int iCodeLevel);
  int ChooseCutDirections(double aU, double rU, double aV, double rV, double, double, bool& oCutU,
                          bool& oCutV) const;

  // ---- Weight searches ------------------------------------------------------------------
  int SearchWeight(int iMaxTrials, double& ioEQ, double& ioEE, double& ioW, double& oRatio,
                   QORFEMatrix*& oM1, double*& oRhs1, QORFEMatrix*& oM2, double*& oRhs2,
                   QORFEMatrix*& oM3, double*& oRhs3, int iForceAccept, bool iLeastSquaresOnly);
  bool KeepSearching(double iEQRatio, double iWRatio, double iEERatio, double iDeltaEQ,
                     double iDeltaEE) const;
  int Oracle(double iEnergy, double& ioEQ, double& ioEE, double& ioW, double& oRatio, int iPass);
  int SearchWeightToTarget(int iMaxTrials, double& ioEQ, double& ioEE, double& ioW, double& oRatio,
                           QORFEMatrix*& oM1, double*& oRhs1, QORFEMatrix*& oM2, double*& oRhs2,
                           QORFEMatrix*& oM3, double*& oRhs3, int iForceAccept,
                           bool iLeastSquaresOnly);
  int SearchEnergyWeight(double& oEE, double& oEQ, int iMaxTrials);

  // ---- Phases, refinement, run ----------------------------------------------------------
  int RelaxationIterations(int* ioCount, double* ioR, int iPrevState, double* ioLevelRatio,
                           int iNbIter);
  static bool IsCloseToOneOf(double iValue, int iNb, const double* iValues, double iTol);
  int ComputeCutting(QORPlateFECutting** oCutU, QORPlateFECutting** oCutV,
                     QORMathApproxCutting** oPrefU, QORMathApproxCutting** oPrefV,
                     QORMathApproxCutting** oKnotU, QORMathApproxCutting** oKnotV,
                     double* oRatioMax);
  int InsertAndSolve(int iDirection, bool iPrune, double iGrowth, int iMaxNewKnots,
                     QORPlateFECutting* iCutting, bool* ioAllowed, double* oImprovementRatio,
                     double* ioEC, double* ioEQ, double* ioEE, int* ioCount, bool* oInserted,
                     double** ioMeasure1, double** ioMeasure2, double** ioMeasure3,
                     double* ioRatioMax);
  bool IsInsertionAccepted(double iECOld, double iECNew, double iEQOld, double iEQNew,
                           double iEEOld, double iEENew, const double* iRatioMax) const;
  double PruneInsertedKnots(double* ioEE, double* ioEQ, int iDirection, int iNbOldKnots,
                            const double* iOldKnots, double** ioMeasure1, double** ioMeasure2,
                            double** ioMeasure3, QORPlateFECutting* iCutting, bool* oKeepDirection,
                            double* ioRatioMax);
  int RefineLoopWeightedEnergy(double iEQ, double iEE, double iW, double iR, int iNbCycles,
                               double iGrowth, bool iPrune, int iMaxCuts);
  int Phase1(double& ioEQ, double& ioEE, double& ioW, double& ioR, int iRestart);
  int Perform2();
  /// The whole solve. @return 0; kToleranceMissed with the result built; kInterrupted;
  /// or a failure code.
  int Run();
  /// A re-solve after a change of constraint values only.
  int RunUpdate(bool iReInit);

 private:
  struct Pass;
  struct Direction;
  struct SavedSolution;
  struct RunState;
  struct InsertionPlan;
  struct TargetSearch;
  struct WeightedRefineState;
  struct PassOutcome;
  struct RefineState;
  struct WeightSearch;
  struct EnergyTrials;
  struct Relaxation;
  struct Phase1Run;
  struct KnotRemoval;

  // Helpers of the steps, each a named piece of the procedures above.
  bool IsBand() const;
  // The code levels at which the weight-on-energy variant changes its method: up to 10 its
  // weight search starts with a series of energy trials and phase 1 does not cut; above 10
  // the search drives the error sum to its target and the refinement keeps a start copy;
  // from 13 the refinement has its own loop.
  bool EnergyTrialsStartTheSearch() const { return _WeightOnEnergy && _CodeLevel <= 10; }
  bool SearchesToTarget() const { return _WeightOnEnergy && _CodeLevel > 10; }
  bool RefinesWithWeightSteps() const { return _WeightOnEnergy && _CodeLevel >= 13; }
  int NumberOfVertices() const;
  int SolveCoupled();
  int SolveWithFixedBorders();
  int AddEnergyToSystem();
  int AddBandEnergy(QORFEMatrix* ioBand);
  double LeastSquaresFromErrors();
  double BalanceRatio(double iEQ, double iEE, double iFactor, bool iLeastSquaresOnly) const;
  double StartWeight(double iTolMean, double iTolMin, bool iAlwaysWarn) const;
  int WeightOnEnergyFirstTrials(double& ioW, double& oEQ, double& oEE, double iSum,
                                QORFEMatrix* iM1, double* iRhs1, QORFEMatrix* iM2, double* iRhs2,
                                QORFEMatrix* iM3, double* iRhs3);
  void SetEQTargetForSearch(int iNOut, bool iLeastSquaresOnly);
  double OutFraction();
  int ReweightConstraints(double iW, bool iUniform, QORFEMatrix* iM1, double* iRhs1,
                          QORFEMatrix* iM2, double* iRhs2, QORFEMatrix* iM3, double* iRhs3);
  // The steps of RefineLoopWeightedEnergy, in their order.
  void SetWeightedThresholds(WeightedRefineState& ioS, double iW, bool iPrune, int iMaxCuts);
  int OpenWeightedPass(WeightedRefineState& ioS, Pass& ioPass, int& oNU, int& oNV);
  void TryWeightedDirections(WeightedRefineState& ioS, Pass& ioPass, bool& oKeepU, bool& oKeepV,
                             bool& oInserted);
  void DecideNextWeightedStep(WeightedRefineState& ioS, bool iCutsAllowed);
  int FinishWeightedLoop(WeightedRefineState& ioS);
  // The steps of SearchEnergyWeight, in their order.
  int SeparateEnergy(EnergyTrials& ioS);
  int MeasureWithoutEnergy(EnergyTrials& ioS);
  int RunEnergyTrials(EnergyTrials& ioS, int iMaxTrials);
  bool IsEnergyTrialAccepted(const EnergyTrials& iS, double iEnergyRatio, double iRatio,
                             double iMax);
  void KeepEnergyTrial(EnergyTrials& ioS, double iEnergy, double iRatio, double iEnergyRatio);
  // The steps of RelaxationIterations.
  static int RelaxationState(const int iStatus[3]);
  void KeepRelaxedIteration(Relaxation& ioS, double iLevel, double iEE, double iRatio);
  std::optional<int> RelaxationEnd(const Relaxation& iS, int iState, double iEE, double iRatio,
                                   double iLevelRatio) const;
  int EndRelaxation(const Relaxation& iS, int iCode);
  // The steps of Phase1, in their order.
  int SearchInPhase1(Phase1Run& ioS, int iTrials, int iForce, bool iOnly);
  int CutInPhase1(Phase1Run& ioS, int iStatus);
  int RefineInPhase1(Phase1Run& ioS, int iPass, bool& oFailed);
  int RefinedSolutionStands(Phase1Run& ioS, bool& oStands);
  int CutOnceInPhase1(Phase1Run& ioS, int iPass);
  int ReweightAfterPhase1(double& ioW, bool& oFinal);
  void ReportPhase1(const Phase1Run& iS);
  // The steps of PruneInsertedKnots.
  void ChooseKnotsToRemove(const QORKnotVector& iKnots, int iNbOldKnots, const double* iOldKnots,
                           double** ioMeasure1, double** ioMeasure2, double** ioMeasure3,
                           const QORPlateFEEngine::ArcMeasures& iNew, KnotRemoval& oRemoval) const;
  double SolveWithoutRemovedKnots(const QORKnotVector& iKnots, const KnotRemoval& iRemoval,
                                  int iDirection, QORPlateFECutting* iCutting,
                                  QORPlateFEEngine::ArcMeasures& ioNew, double* ioEE, double* ioEQ,
                                  double* ioRatioMax);
  // The steps of SearchWeightToTarget, in their order.
  int PrepareTargetSearch(TargetSearch& ioS, double iW);
  int FirstTargetTrial(TargetSearch& ioS, double& ioW, double& oRatio, bool& oDone);
  int FurtherTargetTrials(TargetSearch& ioS);
  bool IsTargetTrialAccepted(const TargetSearch& iS) const;
  int FinishTargetSearch(TargetSearch& ioS, double& ioW, double& oRatio);
  int SolveTarget(TargetSearch& ioS, double iW);
  double TargetStep(const TargetSearch& iS) const;
  // The steps of Insert, in their order.
  void PlanInsertion(const QORKnotVector& iKnots, int iMultiplicity, int iMaxNewKnots,
                     double iGrowth, InsertionPlan& oPlan) const;
  void ShareAmongSpans(QORPlateFECutting& iCutting, InsertionPlan& ioPlan) const;
  void AddRemainderKnots(InsertionPlan& ioPlan) const;
  std::vector<double> PlaceKnots(QORPlateFECutting& iCutting, QORFEImposedCutting* iImposed,
                                 const InsertionPlan& iPlan) const;
  std::vector<int> KnotMultiplicities(const std::vector<double>& iKnots, int iDir, int iDegree,
                                      int iMultiplicity) const;
  // Refinement passes, shared by both refinement loops.
  int BeginPass(Pass& ioPass);
  void MeasurePerArc(Pass& ioPass, double iEQ, double iEE);
  void ComputePassCuttings(Pass& ioPass);
  void StartDirections(Pass& ioPass, double iEQ, double iEE);
  int TryDirection(Pass& ioPass, int iDir, bool iPrune, double iGrowth);
  int RebuildKeptDirections(bool iKeepU, bool iKeepV, bool iPrune, int& oStatus);
  double MeasureAfterPass(double& oEQ, double& oEE, double& ioS, bool& oHasStats, int& oCode);
  // The steps of RefineLoop, in their order.
  void SetRefineThresholds(RefineState& ioS, double iW, int iNbCycles, double iGrowth,
                           int iMaxCuts);
  int OpenRefinePass(RefineState& ioS, Pass& ioPass, bool& oEnd);
  void RunCutCycles(RefineState& ioS, Pass& ioPass);
  void AllowCuts(RefineState& ioS, Pass& ioPass, int& oNU, int& oNV);
  bool TryAllowedDirections(RefineState& ioS, Pass& ioPass, bool& oTried);
  void PlanNextCycle(const RefineState& iS, Pass& ioPass, int iNU, int iNV);
  void ChooseKeptDirections(const RefineState& iS, const Pass& iPass, bool& oKeepU, bool& oKeepV);
  int DecideNextWeightedPass(RefineState& ioS, double iSpansProduct);
  bool TakeExtraStep(RefineState& ioS);
  int FinishRefineLoop(RefineState& ioS);
  /// Tolerance statistics and the partial systems of the constraint kinds at unit weights,
  /// assembled once for a whole weight search. @return 0; the failure of either.
  int StatisticsAndPartialSystems(double& oTolMean, double& oTolMin, double& oSum, int& oNOut,
                                  QORFEMatrix*& oM1, double*& oRhs1, QORFEMatrix*& oM2,
                                  double*& oRhs2, QORFEMatrix*& oM3, double*& oRhs3);
  // The steps of SearchWeight, in their order.
  int PrepareWeightSearch(WeightSearch& ioS);
  int FirstWeightTrial(WeightSearch& ioS, bool& oDone);
  int SecondWeightTrial(WeightSearch& ioS, bool& oDone);
  int FurtherWeightTrials(WeightSearch& ioS);
  bool NextTrialWeight(const WeightSearch& iS, double& oW) const;
  int FinishWeightSearch(WeightSearch& ioS);
  int SolveAt(WeightSearch& ioS, double iW);
  void MarkStalled(WeightSearch& ioS) const;
  double RatioOf(const WeightSearch& iS, double iEQ, double iEE) const;
  // The run.
  int TargetTest(double& ioEQ, double& ioEE, double& ioW, double& ioR, int& ioN, int& ioGood,
                 SavedSolution& ioSaved, bool& oPassEnds);
  int RestoreSavedSolution(double& ioEQ, double& ioEE, double& ioW, double& ioR,
                           const SavedSolution& iSaved);
  int SecondPhase2Try(int iFirst, double& ioEQ, double& ioEE, double& ioW, double& ioR,
                      double iGrowth);
  /// The passes of a run. oAbandoned: a failure that ends the run at once, with no result
  /// built and the progress left where it stands.
  int RunPasses(double& ioEQ, double& ioEE, double& ioW, double& ioR, int iFirst, bool& oAbandoned);
  // The steps of a pass of RunPasses, in their order.
  int RefinePass(RunState& ioS, PassOutcome& ioPass, double& ioEQ, double& ioEE, double& ioW,
                 double& ioR);
  int Phase2Pass(RunState& ioS, double& ioEQ, double& ioEE, double& ioW, double& ioR);
  int AfterPhase2(RunState& ioS, PassOutcome& ioPass, double& ioEQ, double& ioEE, double& ioW,
                  double& ioR);
  bool IsDegradedPass(const RunState& iS, double iEE) const;
  int OraclePass(RunState& ioS, double& ioEQ, double& ioEE, double& ioW, double& ioR);

  // ---- The function object and owned numbers ----------------------------------------------
  QORPlateFEBasicFunction* _Func = nullptr;
  QORGeoFactory* _Factory = nullptr;
  std::vector<std::unique_ptr<QORSingleVarBB>> _BasisCache;  // oldest first, at most 4
  std::unique_ptr<QOREnergy> _Energy;
  std::unique_ptr<QORFEMatrix> _Matrix;
  std::unique_ptr<QORFEImposedCutting> _ImposedCuttingU;
  std::unique_ptr<QORFEImposedCutting> _ImposedCuttingV;
  QORSingleVarBB* _BasisU = nullptr;  // in the cache
  QORSingleVarBB* _BasisV = nullptr;  // in the cache; null for a curve
  std::unique_ptr<QORFESolver> _Solver;
  std::unique_ptr<QORPlateFELocalRelax> _LocalRelax;
  std::vector<double> _SecondMember;  // 3N: x block, y block, z block
  std::vector<double> _Solution;      // 3N, same layout
  std::vector<double> _CoupledWork;   // 3N interleaved, only for a coupled system
  std::unique_ptr<QORPlateProgressHolder> _Progress;
  QORFEWorkData _WorkData;  // released by the destructor

  // ---- Knot lists of the caller -----------------------------------------------------------
  struct KnotList {
    std::vector<double> values;
    bool given = false;
    int continuity = 2;
    int Count() const noexcept { return static_cast<int>(values.size()); }
  };
  KnotList _ImposedKnots[2];                  // U, V
  KnotList _PreferredKnots[2];                // U, V
  std::vector<double> _FixedExtremityValues;  // 6: start x, y, z, end x, y, z

  // ---- Numbers of a run ---------------------------------------------------------------------
  double _Anisotropy = 1.0;
  double _NormalizationCoefficient = 50.0;
  double _EQTarget = 0.0;
  double _EEReference = 0.0;
  double _EE = 1e25;
  double _KeptEnergy = -1e25;
  double _ImprovementRatio[2] = {1.0, 1.0};  // U, V
  double _RelativeWeights[3] = {1.0, 1.0, 1.0};
  // Acceptance thresholds of an insertion: combined, least squares, energy, EQ floor.
  double _TC = 0.961;
  double _TQ = 0.6;
  double _TE = 0.695;
  double _FQ = 1.0;
  double _Phase1Weight = 0.0;
  double _OracleEnergy = -1.0;
  double _LastRatio = 0.0;
  double _WorstErrorRatio[2] = {2.0, 2.0};  // U, V
  double _Scale = 1.0;

  int _DegreeU = 0;
  int _DegreeV = 0;
  int _CodeLevel = 3;
  int _BandBook[4] = {0, 0, 0, 0};  // energy band and offset, system band and offset
  int _Band = 0;
  int _CoupledBand = 0;
  int _NbConstraints = 0;
  int _KnotMultiplicity[2] = {2, 2};  // U, V
  int _MinimalContinuity[2] = {2, 2};
  int _IterationsStep1 = 5;
  int _IterationsStep2 = 4;
  int _IterationsStep3 = 9;
  int _IterationsStep4 = 0;
  int _MaxSpans = 256;
  int _MaxSpansUV[2] = {-1, -1};
  int _Phase2Budget = 19;
  int _ProgressiveLevels = 0;
  int _Verbose = 0;
  int _FixedBorders[4] = {0, 0, 0, 0};  // U-start, U-end, V-start, V-end
  int _FixedBorderCount = 0;

  // ---- Flags ---------------------------------------------------------------------------
  bool _UniformWeights = false;
  bool _CoupledXYZ = false;
  bool _ImposedCutting = false;
  bool _DefineInit = false;
  bool _ProgressiveLoad = false;
  bool _AccumulateInMatrix = false;
  bool _CombinedSystems = false;
  bool _LocalRelaxOn = true;
  bool _PercentPinpoints = false;
  bool _FilterOfCuttingByRatio = false;
  bool _WeightOnEnergy = false;
  bool _TargetMode = false;
  bool _PreferValuesInWeightCutting = false;
  bool _BeginWithOne = false;
};

/// Prints the knot values of iKnots separated by " ; " and a line end on the trace channel;
/// nothing for a null vector or one without values.
void DumpKnots(const QORKnotVector* iKnots);
