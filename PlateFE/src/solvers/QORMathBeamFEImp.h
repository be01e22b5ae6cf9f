/*
 * Declares the one object that is both the beam solver its caller configures and the set of
 * call-backs its engine works through. The engine owns the course of the solve, while this class
 * owns the data: curves, constraint containers, weights and the change of variables between user
 * and solver parameters. Many call-backs have a U and a V side; here U is the curve's direction,
 * and the V side is ignored or answered with an empty value. Some call-backs depend on state left
 * by earlier ones, such as _CV, _Band and the saved deltas.
 */
#pragma once

#include <memory>

#include "PlateFE/src/solvers/QORFESolverForms.h"
#include "QORMathBeamFE.h"

class QORAllLinearScalarConstraints1D;
class QORAllPinpointConstraints1D;
class QORChangementVariables;
class QORMathFunctionX;
class QORMathPlateFEBasic;
class QORTolerance;

/// The beam solver: one engine (V degree 0), the pinpoint and linear-scalar containers of
/// curves, and the curves of a solve. Vocabulary: the curve to deform is in user
/// parameters; the solver delta is the deformation in solver parameters (user × Lu); the
/// user delta is the same deformation in user parameters; the result is curve + user delta.
class QORMathBeamFEImp final : public QORMathBeamFE {
 public:
  QORMathBeamFEImp(int iDegree, int iEnergyOrder);
  // Defined in the source file, where the types only forward-declared here are complete, as
  // unique_ptr needs to delete them.
  ~QORMathBeamFEImp() override;
  // A copy would hold an engine that still calls back into the first object, and a configuration
  // reference nobody had counted.
  QORMathBeamFEImp(const QORMathBeamFEImp&) = delete;
  QORMathBeamFEImp& operator=(const QORMathBeamFEImp&) = delete;

  /// The solve engine, for the library's own drivers (progress bar, tests).
  QORMathPlateFEBasic* GetEngine() const noexcept { return _Engine.get(); }

  // ---- Call-backs --------------------------------------------------------------------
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
  int InsertionKnot(const double* iKnots, const int* iMult, int iNb, int iDir) override;
  int ComputeLeastSquares(double& oValue) override;
  int SaveDeltaSurfaceForCutU() override;
  // A curve has no V cuts, so there is nothing to keep and the call succeeds.
  int SaveDeltaSurfaceForCutV() override { return 0; }
  int SelectDeltaSurface(int iSource) override;
  int GetNumberOfPatches(int& oNb) override;
  const double* GetDeltaKnots(int iDir, int& oNb) override;
  const QORKnotVector* GetDeltaKnotVector(int iDir) override;
  int EvalErrorPerArc(int iDir, QORPlateFECutting* ioCut, double** ioErrPerArc,
                      double** ioRatioPerArc, double& ioEQ, double* oRatioMax) override;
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
  void DumpDetails(int) override {}
  void DumpBounds() override;
  void DumpResults(int iLevel) override;
  void DumpSpans() override;
  // Null until InitChangementVariables has built one. This object keeps ownership and may replace
  // it later, so the pointer should not be stored.
  QORChangementVariables* GetChangementVariables() override { return _CV.get(); }
  // Reports 0 and leaves the four output values untouched.
  int OptimUV(int, double&, double&, double&, double&) override { return 0; }
  int SolveNL(double& oEE, double& oEQ) override;
  int InitNLMatrices(short) override { return 0; }
  void SetRatio(double) override {}
  void GetParameterRanges(double& oScale) override;
  const double* GetRatioStatistics(bool) override { return nullptr; }
  double GetPercent() override;

  // ---- The beam solver's own operations ------------------------------------------------
  int AddConstraints(QORBaseUnknown* iArray, int iLevel) override;
  void RemoveAllConstraints() override;
  int SetCurve(const QORMathNurbsMultiForm* iCurve, double iNormalization) override;
  int SetEnergyCoefficient(int iOrder, double iCoef) override;
  void SetDefineInit(bool iFlag) override;
  void SetIterationsOfSteps(int iStep1, int iStep2, int iStep3, int iStep4) override;
  void SetQTargetMode(bool iFlag) override;
  void SetMaxNumberOfArcs(int iNb) override;
  void SetMinimalContinuity(int iContinuity) override;
  int SetImposedKnots(int iNb, const double* iValues, int iContinuity) override;
  void SetCodeLevel(int iLevel) override;
  void SetSoftwareConfiguration(QORSoftwareConfiguration* iConfig) override;
  int Run() override;
  int GetCodeLevel() override { return _CodeLevel; }
  // Lent, not given: null before SetCurve, and no longer valid once another SetCurve succeeds.
  const QORMathNurbsMultiForm* GetCurve() override { return _Curve.get(); }
  int GetResultCurve(QORMathNurbsMultiForm*& oCurve) override;
  int GetDeltaCurve(QORMathNurbsMultiForm*& oCurve, const bool* iUserParameters) override;
  double GetFinalEnergy() override;
  void Dump(int iLevel) override;
  // The factory is neither owned nor counted, so it must outlive its use by Tolerance.
  void SetFactory(QORGeoFactory* iFactory) override { _Factory = iFactory; }
  void SetFilterOfCuttingByRatio(bool iFlag) override;
  int SetFixedExtremities(bool iOn, const bool iFixed[2], const double iValues[6]) override;
  int SetScale(double iScale) override;
  int SetInitCurve(const QORMathNurbsMultiForm* iDelta) override;

 private:
  using Curve = std::unique_ptr<QORMathNurbsMultiForm>;
  bool HasLinearScalars() const;
  bool HasPinpoints() const;
  /// The user delta from the solver delta, when missing. @return 0; 1.
  int MakeUserDelta();
  const QORTolerance& Tolerance() const;
  /// x, y, z of vertex i at 3i + c of the band system ioM and its second member.
  int AssembleCoupled(QORFEMatrix* ioM, double* ioRhs, QORSingleVarBB* iU);
  void MakeContainers();

  // Curves of a solve, in user (curve, user delta, result, saved copies) or solver
  // parameters (solver delta and its saved copy).
  Curve _Curve;
  // Holds user parameters for a short while: InitFunction builds it on the curve's own knots, and
  // mode 1 of GetDeltaKnotVectors then converts it.
  Curve _SolverDelta;
  // Made on demand by MakeUserDelta and dropped by SetInitCurve. Knot insertion, knot removal and
  // delta selection act on this curve, so it can be ahead of the solver delta until mode 2 of
  // GetDeltaKnotVectors converts it back.
  Curve _UserDelta;
  Curve _Result;
  // One copy of the solver delta, used up by the next RestoreInitSurface whether it restores or
  // not.
  Curve _SavedInit;
  QORFESolverForms::SavedDeltas<QORMathNurbsMultiForm> _Saved;  // no V cut copy
  // The coordinate functions of the solver delta, handed to every container operation.
  std::unique_ptr<QORMathFunctionX> _Fx, _Fy, _Fz;
  // Factor _Normalization / (_UMax - _UMin) between user and solver parameters; null until
  // InitChangementVariables succeeds in making it.
  std::unique_ptr<QORChangementVariables> _CV;
  int _Degree;
  std::unique_ptr<QORAllPinpointConstraints1D> _PPCs;
  std::unique_ptr<QORAllLinearScalarConstraints1D> _LSCs;
  std::unique_ptr<QORMathPlateFEBasic> _Engine;

  // Settings.
  double _Normalization = 50.0;
  // Relative weights per constraint kind, set by GetToleranceStats from the mean tolerances.
  // InitWeights multiplies the caller's weight by the first two.
  double _PPCWeight = 1.0;
  double _LSCWeight = 1.0;
  double _ThirdWeight = 1.0;
  // The bounds start reversed, so the range is negative until SetCurve fills them and
  // InitChangementVariables builds nothing from it.
  double _UMin = 1e25;
  double _UMax = -1e25;
  double _Scale = 1.0;
  // Scalar half of the band choice: ComputeWhichMatrix writes it and AssembleCoupled reads it, so
  // they must run in that order.
  int _Band = 0;
  // Also kept in the engine; ComputeAllowedCuts uses this copy to work out how many cuts remain.
  int _MaxNumberOfArcs = 64;
  int _CodeLevel = 3;
  // Highest loading level AddConstraints accepts for pinpoints, and the count handed to their
  // container.
  int _NbLevels = 0;
  // A lower bound only: InitFunction already keeps C2 or better, so the default of 2 changes
  // nothing there.
  int _MinimalContinuity = 2;
  // True starts the delta on the curve's own knots, false on a single arc over the same range.
  bool _DefineInit = false;
  // When false, UpdateMatrix clears the system before filling it; when true, the containers add to
  // what is there. Change it through SetAccumulateInMatrix, so the containers' own flags follow.
  bool _Accumulate = false;
  QORGeoFactory* _Factory = nullptr;
  QORSoftwareConfiguration* _Config = nullptr;
};
