#pragma once

#include <array>
#include <memory>
#include <vector>

#include "PlateFE/src/engine/QORMathPlateFEBasic.h"
#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "QORPlateFEBasicFunction.h"
#include "nurbs/QORKnotVector.h"

// A least-squares fit of a deformation surface through pinpoints, written directly on the
// call-backs: the smallest function object that drives the solve engine. Solver and user
// parameters coincide, each pinpoint carries a position target (a difference to the initial
// surface) and a tolerance, and the re-weighting of phase 2 raises the weight of a violated
// pinpoint by its squared ratio.
struct FitPinpoint {
  double u = 0.0, v = 0.0;
  std::array<double, 3> target{};
  double tolerance = 0.01;
};

class QOREngineFitFunction final : public QORPlateFEBasicFunction {
 public:
  QOREngineFitFunction(int iDegree, int iArcsU, int iArcsV, double iU0, double iU1, double iV0,
                       double iV1, std::vector<FitPinpoint> iPoints, int iStorage = 2);
  /// A curve: one direction, the engine without V basis; v is ignored.
  QOREngineFitFunction(int iDegree, int iArcs, double iU0, double iU1,
                       std::vector<FitPinpoint> iPoints);
  ~QOREngineFitFunction() override;

  QORMathPlateFEBasic& Engine() { return *_Engine; }
  /// The deformation at (u, v), from the poles of the current delta.
  std::array<double, 3> Evaluate(double u, double v) const;
  const std::vector<double>& Poles() const { return _Delta.poles; }
  const QORKnotVector& KnotsU() const { return _Delta.knotsU; }
  const QORKnotVector& KnotsV() const { return _Delta.knotsV; }
  int NumberOfVertices() const;
  /// Per-pinpoint weight of the last assembly.
  const std::vector<double>& Weights() const { return _Weights; }
  const std::vector<FitPinpoint>& Points() const { return _Points; }
  int ResultCalls() const { return _ResultCalls; }
  /// Every target times iFactor (a change of values only).
  void ScaleTargets(double iFactor) {
    for (FitPinpoint& p : _Points) {
      for (double& t : p.target) t *= iFactor;
    }
  }
  int SolutionCalls() const { return _SolutionCalls; }
  /// A solve that followed a re-weighting handed a local relaxation: the poles before and
  /// after it, and per pole whether a violated pinpoint of that re-weighting lies in its
  /// support (pole index i + nu j, one block of poles per coordinate).
  struct Relaxation {
    std::vector<double> before, after;
    std::vector<bool> nearViolated;
    int nu = 0;  // poles along U
  };
  const std::vector<Relaxation>& Relaxations() const { return _Relaxations; }
  /// Re-weightings answered from a script, in order: the ratio and the state of the
  /// pinpoints (1 out of tolerance, -1 stalled), the other two kinds reporting 0.
  struct ScriptedUpdate {
    double ratio = 0.0;
    int status = 0;
  };
  void ScriptUpdates(std::vector<ScriptedUpdate> iScript) { _Script = std::move(iScript); }
  /// The measures of a whole solution that ask for its largest ratio (errors added to no
  /// cutting) report a failure (1) from now on, their sum and ratio still given.
  void FailMeasures(bool iFail) { _FailMeasures = iFail; }
  /// Once the run has handed out the weight of its first phase, the count of patches at the
  /// start of a refinement pass reports a failure (1).
  void FailRefinementAfterFirstPhase(bool iFail) { _FailPatchesOnWeight = iFail; }
  /// From its iCount-th call on (0: never), the count of patches at the start of a
  /// refinement reports a failure (1).
  void FailRefinementFromCall(int iCount) { _FailPatchesFromCall = iCount; }
  /// The choice of the best solution saved (source 5) reports a failure (1).
  void FailBestSelection(bool iFail) { _FailBest = iFail; }
  /// Knot insertions are refused (1) unless allowed; the insertions made since construction.
  void AllowInsertion(bool iAllow) { _Inserts = iAllow; }
  int Insertions() const { return _Insertions; }
  /// Dense independent solve of (Σ w N Nᵀ + E) x = Σ w N t with the given weights.
  std::vector<double> DenseSolve(const std::vector<double>& iWeights,
                                 QORMathPlateFEBasic& iEngine) const;
  /// sqrt(½ Σ |N x - t|² / tol²) of the poles x.
  double LeastSquares(const std::vector<double>& iPoles) const;

  // ---- Call-backs --------------------------------------------------------------------
  int GetNumberOfArcs(int iDir, int& oNb) override;
  int ComputeResult() override;
  int InitWeights(double iWeight, bool iUniform) override;
  int InitChangementVariables() override { return 0; }
  int AddErrorsToCuttings(QORPlateFECutting* ioCutU, QORPlateFECutting* ioCutV, double& oSum,
                          bool iFlag, double* ioRatioMax) override;
  int ComputeLinearLeastSquares(double& oValue, bool) override {
    oValue = 0.0;
    return 0;
  }
  int SetSolution(const double* iSol, QORSingleVarBB*, QORSingleVarBB*) override;
  int InitFunction(int iDegreeU, int iDegreeV, int iEnergyOrder, int& oMultU, int& oMultV) override;
  int GetMaxTotalOrder() override { return _Points.empty() ? -1 : 0; }
  int GetToleranceStats(double& oTolMean, double& oTolMin, int& oNbConstraint, double& oSum,
                        double& oW1, double& oW2, double& oW3, int& oNb) override;
  int GetMaxOrders(int& oU, int& oV) override;
  int GetKnotVectorsAndBounds(const QORKnotVector*& oU, const QORKnotVector*& oV, double& oUMin,
                              double& oUMax, double& oVMin, double& oVMax) override;
  int GetDeltaKnotVectors(bool& ioNeedsV, const QORKnotVector*& oU, const QORKnotVector*& oV, int,
                          short) override;
  int ComputeWhichMatrix(int& oWhich, int& oBand, bool& oCoupled, int& oBandCoupled,
                         QORSingleVarBB*, QORSingleVarBB*) override;
  int InitSol(double* ioSol) override;
  int RestoreInitSurface(bool iRestore) override;
  int SaveInitSurface() override;
  int SaveDeltaSurface() override;
  int SaveCurrentDeltaSurface() override;
  int UpdateWeights(double& oRatioMax, int& oStatus1, int& oStatus2, int& oStatus3, int& ioOrder,
                    QORPlateFELocalRelax*) override;
  int EvalLevelRatios(double& oRatio) override {
    oRatio = 0.0;
    return 0;
  }
  /// The knots join the delta's knot vector of direction iDir and its poles start again
  /// from 0, for the solve that follows.
  int InsertionKnot(const double* iKnots, const int* iMults, int iNb, int iDir) override;
  int ComputeLeastSquares(double& oValue) override;
  int SaveDeltaSurfaceForCutU() override;
  int SaveDeltaSurfaceForCutV() override;
  int SelectDeltaSurface(int iSource) override;
  int GetNumberOfPatches(int& oNb) override;
  const double* GetDeltaKnots(int iDir, int& oNb) override;
  const QORKnotVector* GetDeltaKnotVector(int iDir) override;
  int EvalErrorPerArc(int iDir, QORPlateFECutting*, double** ioErrPerArc, double**, double& ioEQ,
                      double* oRatioMax) override;
  void SetReturnedDeltaKnotVector(int, const QORKnotVector*) override {}
  int ActivateViolatedArrays(int, QORPlateFELocalRelax*) override { return 0; }
  int FillMatrix(QORFEMatrix* iModel, QORFEMatrix** oM1, double** oRhs1, QORFEMatrix** oM2,
                 double** oRhs2, QORFEMatrix** oM3, double** oRhs3, QORSingleVarBB* iU,
                 QORSingleVarBB* iV) override;
  int UpdateMatrix(QORFEMatrix* ioM, double* ioRhs, QORSingleVarBB* iU, QORSingleVarBB* iV,
                   int iForce) override;
  bool SetAccumulateInMatrix(bool iOn) override {
    _Accumulate = iOn;
    return iOn;
  }
  int ComputeAllowedCuts(bool iU, bool iV, int& oNbU, int& oNbV, int iMax) override;
  void SetGlobalPPCWeight(double) override { _FailPatches = _FailPatchesOnWeight; }
  bool ActivateNextLevel() override { return false; }
  void DumpWeights() override {}
  void DumpHeader(int) override {}
  void DumpDetails(int) override {}
  void DumpBounds() override {}
  void DumpResults(int) override {}
  void DumpSpans() override {}
  QORChangementVariables* GetChangementVariables() override { return &_Change; }
  int OptimUV(int, double&, double&, double&, double&) override { return 0; }
  int SolveNL(double& oEE, double& oEQ) override {
    oEE = oEQ = -1e25;
    return 1;
  }
  int InitNLMatrices(short) override { return 0; }
  void SetRatio(double) override {}
  void GetParameterRanges(double& oScale) override { oScale = 1.0; }
  const double* GetRatioStatistics(bool) override { return nullptr; }
  double GetPercent() override { return 1.0; }

 private:
  struct Delta {
    QORKnotVector knotsU, knotsV;
    std::vector<double> poles;
  };
  // Basis values of the pinpoint k: the first vertex (from 0) in U and V and the values.
  struct Row {
    int firstU = 0, firstV = 0;
    std::vector<double> bu, bv;
  };
  Row BasisRow(double u, double v) const;
  void Assemble(QORFEMatrix* ioM, double* ioRhs, const std::vector<double>& iWeights) const;
  std::vector<double> Residual(int k) const;

  int _Degree;
  int _Storage;  // 0 tensor-product, 1 linear-constraint, 2 band, 3 band coupling x, y, z
  bool _Curve = false;
  int _ArcsU, _ArcsV;
  double _U0, _U1, _V0, _V1;
  std::vector<FitPinpoint> _Points;
  QORKnotVector _InitialU, _InitialV;
  Delta _Delta;
  std::unique_ptr<Delta> _Init, _Best, _Current, _CutU, _CutV;
  std::vector<double> _Weights;    // in force
  std::vector<double> _Assembled;  // in the matrix
  std::vector<double> _Knots[2];
  QORChangementVariables _Change{1.0, 1.0, 0};
  bool _Accumulate = false;
  int _ResultCalls = 0;
  int _SolutionCalls = 0;
  std::vector<Relaxation> _Relaxations;
  std::vector<ScriptedUpdate> _Script;
  size_t _ScriptAt = 0;
  bool _FailMeasures = false;
  bool _FailPatchesOnWeight = false, _FailPatches = false;
  bool _FailBest = false;
  int _FailPatchesFromCall = 0, _PatchCalls = 0;
  bool _Inserts = false;
  int _Insertions = 0;
  bool _RelaxationPending = false;
  std::unique_ptr<QORMathPlateFEBasic> _Engine;
};
