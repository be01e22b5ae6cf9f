#pragma once

#include <functional>
#include <memory>

#include "PlateFE/src/solvers/QORFESolverForms.h"
#include "QORMathPlateFE.h"

class QORAllLinearScalarConstraints;
class QORAllLinearXYZConstraints;
class QORAllPinpointConstraints;
class QORChangementVariables;
class QORDmxNurbsBipar;
class QORMathFunctionXY;
class QORMathPlateFEBasic;
class QORTolerance;

/// The linear plate solver: one engine, the three constraint containers and the surfaces
/// of a solve. Vocabulary: the surface to deform (_Surface, user parameters); the
/// deformation in solver parameters (_InitSurface, the poles solved for; U and V may be
/// exchanged, parameters scaled by the change of variables); the same deformation in user
/// parameters (_DeltaSurface, a cache dropped whenever _InitSurface changes); the result
/// (_ResultSurface = _Surface + deformation).
///
/// The non-linear and parameter-optimising solvers derive from this class: every
/// operation is virtual and the members below are theirs too.
class QORMathPlateFEImp : public QORMathPlateFE {
 public:
  QORMathPlateFEImp(int iDegreeU, int iDegreeV, int iEnergyOrder);
  ~QORMathPlateFEImp() override;
  QORMathPlateFEImp(const QORMathPlateFEImp&) = delete;
  QORMathPlateFEImp& operator=(const QORMathPlateFEImp&) = delete;

  /// The solve engine, for the library's own drivers (tests, variants).
  QORMathPlateFEBasic* GetEngine() const noexcept { return _Engine.get(); }

  // ---- Call-backs of the engine ---------------------------------------------------------
  int GetNumberOfArcs(int iDir, int& oNb) override;
  int ComputeResult() override;
  int InitWeights(double iWeight, bool iUniform) override;
  int InitChangementVariables() override;
  int AddErrorsToCuttings(QORPlateFECutting* ioCutU, QORPlateFECutting* ioCutV, double& oSum,
                          bool iFlag, double* ioRatioMax) override;
  int ComputeLinearLeastSquares(double& oValue, bool iFlag) override;
  int SetSolution(const double* iSol, QORSingleVarBB* iU, QORSingleVarBB* iV) override;
  int InitFunction(int iDegreeU, int iDegreeV, int iEnergyOrder, int& oMultU, int& oMultV) override;
  int GetMaxTotalOrder() override;
  int GetToleranceStats(double& oTolMean, double& oTolMin, int& oNbConstraint, double& oSum,
                        double& oW1, double& oW2, double& oW3, int& oNb) override;
  int GetMaxOrders(int& oU, int& oV) override;
  int GetKnotVectorsAndBounds(const QORKnotVector*& oU, const QORKnotVector*& oV, double& oUMin,
                              double& oUMax, double& oVMin, double& oVMax) override;
  int GetDeltaKnotVectors(bool& ioNeedsV, const QORKnotVector*& oU, const QORKnotVector*& oV,
                          int iEnergyOrder, short iMode) override;
  int ComputeWhichMatrix(int& oWhich, int& oBand, bool& oCoupled, int& oBandCoupled,
                         QORSingleVarBB* iU, QORSingleVarBB* iV) override;
  int InitSol(double* ioSol) override;
  int RestoreInitSurface(bool iRestore) override;
  int SaveInitSurface() override;
  int SaveDeltaSurface() override;
  int SaveCurrentDeltaSurface() override;
  int UpdateWeights(double& oRatioMax, int& oStatus1, int& oStatus2, int& oStatus3, int& ioOrder,
                    QORPlateFELocalRelax* ioRelax) override;
  int EvalLevelRatios(double& oRatio) override;
  /// Knot insertion into the deformation in user parameters (iDir 1: U).
  int InsertionKnot(const double* iKnots, const int* iMult, int iNb, int iDir) override;
  int ComputeLeastSquares(double& oValue) override;
  int SaveDeltaSurfaceForCutU() override;
  int SaveDeltaSurfaceForCutV() override;
  /// The deformation in user parameters made anew from a source (1 to 6).
  int SelectDeltaSurface(int iSource) override;
  int GetNumberOfPatches(int& oNb) override;
  const double* GetDeltaKnots(int iDir, int& oNb) override;
  const QORKnotVector* GetDeltaKnotVector(int iDir) override;
  int EvalErrorPerArc(int iDir, QORPlateFECutting* ioCut, double** ioErrPerArc,
                      double** ioRatioPerArc, double& ioEQ, double* oRatioMax) override;
  /// Replaces one knot vector of the deformation in user parameters.
  void SetReturnedDeltaKnotVector(int iDir, const QORKnotVector* iKnots) override;
  int ActivateViolatedArrays(int iMaxOrder, QORPlateFELocalRelax* ioRelax) override;
  int FillMatrix(QORFEMatrix* iModel, QORFEMatrix** oM1, double** oRhs1, QORFEMatrix** oM2,
                 double** oRhs2, QORFEMatrix** oM3, double** oRhs3, QORSingleVarBB* iU,
                 QORSingleVarBB* iV) override;
  int UpdateMatrix(QORFEMatrix* ioM, double* ioRhs, QORSingleVarBB* iU, QORSingleVarBB* iV,
                   int iForce) override;
  bool SetAccumulateInMatrix(bool iOn) override;
  int ComputeAllowedCuts(bool iU, bool iV, int& oNbU, int& oNbV, int iMax) override;
  void SetGlobalPPCWeight(double iWeight) override;
  bool ActivateNextLevel() override;
  void DumpWeights() override;
  void DumpHeader(int iLevel) override;
  void DumpDetails(int iLevel) override;
  void DumpBounds() override;
  void DumpResults(int iLevel) override;
  void DumpSpans() override;
  QORChangementVariables* GetChangementVariables() override { return _ChangementVariables.get(); }
  int OptimUV(int iPhase, double& ioEQ, double& ioEE, double& ioW, double& ioR) override;
  int SolveNL(double& oEE, double& oEQ) override;
  int InitNLMatrices(short iMode) override;
  void SetRatio(double iRatio) override;
  void GetParameterRanges(double& oScale) override;
  const double* GetRatioStatistics(bool iPrint) override;
  double GetPercent() override;

  // ---- The plate solver's own operations ------------------------------------------------
  void SetFactory(QORGeoFactory* iFactory) override;
  void SetSoftwareConfiguration(QORSoftwareConfiguration* iConfig) override;
  void AddPercentPinpointConstraints(QORIMathPlatePPCArray* iArray, const double* iTolerances,
                                     const double* iPercent) override;
  void AddLinearScalarConstraints(QORIMathPlateLScalarCArray* iArray,
                                  const double* iTolerances) override;
  void AddLinearXYZConstraints(QORIMathPlateLXYZCArray* iArray, const double* iTolerances) override;
  void AddPinpointConstraints(QORIMathPlatePPCArray* iArray, const double* iTolerances,
                              int iLevel) override;
  void RemoveAllConstraints() override;
  int SetSurface(const QORMathNurbsBipar* iSurface, double iAnisotropy,
                 double iNormalizationCoefficient) override;
  int SetEnergyCoefficient(int iOrder, double iCoefficient) override;
  void SetDefineInit(unsigned char iDefine) override;
  void SetIterationsOfSteps(int iStep1, int iStep2, int iStep3, int iStep4) override;
  void SetQTargetMode(unsigned char iMode) override;
  void SetMaxNumberOfSpansUV(int iU, int iV) override;
  void SetMaxNumberOfSpans(int iTotal) override;
  void SetMinimalContinuities(int iU, int iV) override;
  void SetImposedKnotsU(int iNb, const double* iValues, int iContinuity) override;
  void SetImposedKnotsV(int iNb, const double* iValues, int iContinuity) override;
  void SetImposedCutting(unsigned char iOn) override;
  int GetCodeLevel() override { return _CodeLevel; }
  void SetCodeLevel(int iLevel) override;
  QORPlateFEOptimUVOption* GetOptimUVOption() override { return nullptr; }
  int Run() override;
  int RunUpdate() override;
  const QORMathNurbsBipar* GetSurface() override;
  void GetResultSurface(QORMathNurbsBipar*& oSurface) override;
  void GetDeltaSurface(QORMathNurbsBipar*& oSurface) override;
  int GetMaxPoleNorm(double& oNorm) override;
  double GetFinalEnergy() override;
  void Dump(int iLevel) override;
  void SetProgressiveLoad(int iNbLevels) override;
  void SetPreferredKnotsU(int iNb, const double* iValues, int iContinuity) override;
  void SetPreferredKnotsV(int iNb, const double* iValues, int iContinuity) override;
  void SetLSCCompacted(unsigned char iOn) override { _LSCCompacted = iOn; }
  void SetFilterOfCuttingByRatio(unsigned char iOn) override;
  void SetWeightOnEnergy(unsigned char iOn) override;
  int GetImplementationKind() override { return 1; }
  void SetProgressBar(QORHYXProgressBar* iBar) override;
  int SetFixedBoundaries(const int iFixed[4]) override;
  int SetPrefValuesInWeightCutting() override;
  int UnsetPrefValuesInWeightCutting() override;
  void SetMaxContinuity(int iContinuity) override { _MaxContinuity = iContinuity; }
  void SetBegingWith1(unsigned char iOn) override;
  int SetScale(double iScale) override;

  // ---- Of the implementation ------------------------------------------------------------
  /// A non-null iSurface replaces the deformation in solver parameters by a copy; in every
  /// case the user-parameter cache and the coordinate functions are rebuilt from it.
  /// @return 0; 1 without deformation.
  virtual int SetInitSurface(const QORMathNurbsBipar* iSurface);

 protected:
  using Surface = std::unique_ptr<QORDmxNurbsBipar>;

  /// Runs iSolve, a solve of this plate: exhausted memory or a kernel refusal below it (a
  /// degree beyond what a NURBS carries, say) ends it with 1 and a trace, and any other
  /// exception with 1, so that none leaves the solver. @return iSolve's code, or 1.
  static int SolveInFrame(const std::function<int()>& iSolve);

  /// The pinpoint container of kind 0 (plain) or 1 (percent), replacing any other.
  virtual void CreatePPCContainer(short iKind);
  virtual void CreateLSCContainer();
  virtual void CreateLXYZContainer();
  /// Pinpoint and linear-XYZ terms into one scalar band matrix, spread over the three
  /// diagonal blocks of the coupled matrix ioM (3q + c), then the linear-scalar terms.
  /// @return 0; 1 for a missing or unfit matrix.
  virtual int FillCoupledBandMatrix(QORFEMatrix* ioM, double* ioRhs, QORSingleVarBB* iU,
                                    QORSingleVarBB* iV);
  /// In each direction the limits of a limited surface, else its first and last knot.
  /// @return 0; 666 for a null surface (bounds 0).
  static int GetSurfaceBounds(const QORMathNurbsBipar* iSurface, double& oUMin, double& oUMax,
                              double& oVMin, double& oVMax);
  /// The deformation in user parameters, made from _InitSurface when missing.
  /// @return it; null when impossible.
  QORDmxNurbsBipar* DeltaSurface();
  /// The model tolerance: the factory's, or the kernel's default.
  const QORTolerance& Tolerance() const;
  /// ioSurface's knot vector in iDir (1 U, else V) changed to iKnots, the poles
  /// approximated by the kernel.
  void ChangeKnotVector(QORDmxNurbsBipar& ioSurface, int iDir, const QORKnotVector& iKnots) const;

  // ---- Outside references --------------------------------------------------------------
  QORGeoFactory* _Factory = nullptr;
  QORSoftwareConfiguration* _SoftwareConfiguration = nullptr;  // referenced

  // ---- Constraints and the change of variables -----------------------------------------
  std::unique_ptr<QORAllPinpointConstraints> _PPCs;
  std::unique_ptr<QORAllLinearXYZConstraints> _LXYZs;
  std::unique_ptr<QORAllLinearScalarConstraints> _LSCs;
  std::unique_ptr<QORChangementVariables> _ChangementVariables;

  // ---- Surfaces of a solve -------------------------------------------------------------
  Surface _Surface;
  Surface _InitSurface;
  std::unique_ptr<QORMathFunctionXY> _InitFX, _InitFY, _InitFZ;
  Surface _ResultSurface;
  Surface _SavedInitSurface;
  Surface _UpdateInitSurface;
  Surface _DeltaSurface;
  // In user parameters: the copies whose knots the U and V cuttings compare, the best
  // solution and the current one.
  QORFESolverForms::SavedDeltas<QORDmxNurbsBipar> _SavedDeltas;

  std::unique_ptr<QORMathPlateFEBasic> _Engine;

  // ---- Settings ------------------------------------------------------------------------
  double _WeightPPC = 1.0;
  double _WeightLSC = 1.0;
  double _WeightLXYZ = 1.0;
  double _Anisotropy = 1.0;
  double _NormalizationCoefficient = 50.0;
  int _DegreeU = 0;
  int _DegreeV = 0;
  int _CodeLevel = 3;
  int _NonLinearActive = 0;  // set by the non-linear variant during its power phases
  int _NbProgressiveLevels = 0;
  unsigned char _DefineInit = 0;
  unsigned char _ProgressiveLoad = 0;
  unsigned char _AccumulateInMatrix = 0;
  double _Scale = 1.0;
  int _ScalarBand = 0;
  int _MinContinuityU = 2;
  int _MinContinuityV = 2;
  int _MaxNbSpans = 256;
  int _MaxNbSpansU = -1;
  int _MaxNbSpansV = -1;
  int _MaxContinuity = -1;
  unsigned char _LSCCompacted = 0;
};
