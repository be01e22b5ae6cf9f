#pragma once

class QORChangementVariables;
class QORFEMatrix;
class QORKnotVector;
class QORPlateFECutting;
class QORPlateFELocalRelax;
class QORSingleVarBB;

/// What the solve engine (QORMathPlateFEBasic) asks of the geometry of one solve: the
/// surface or curve to deform, the deformation being solved for (the delta), the constraint
/// containers and their weights, the change of variables, knot vectors, saved copies and
/// dumps. The engine owns the numbers (bases, matrices, solution); the function object owns
/// the geometry. A function object creates its engine with itself and deletes it in its own
/// destructor; the engine never deletes the function object.
///
/// Conventions of every operation:
/// - int results are status codes: 0 success, anything else failure.
/// - Directions: 1 selects U, any other value V; a curve implements direction 1 only.
/// - Objects handed out (knot vectors, knot arrays, the change of variables, statistics)
///   stay owned by the function object and are valid until the next call that may change
///   them. Arrays handed in (second member, solution, per-arc arrays) stay the engine's.
/// - The solution holds 3N doubles, N the number of vertices (U vertices × V vertices for
///   a surface): the x block, then y, then z; vertex (i, k), from 0, is at k·NU + i.
/// - The solved quantity is the deformation added to the initial geometry, in solver
///   parameters (user parameters scaled by the change of variables).
///
/// Within one run the engine calls InitFunction, then InitChangementVariables,
/// GetMaxOrders, GetDeltaKnotVectors, ComputeWhichMatrix, InitSol and InitNLMatrices; then
/// any number of assemblies, solves, checks, saves, selections and knot changes; last
/// ComputeResult. After SetSolution or a knot change the implementation drops whatever it
/// derived from the old delta.
class QORPlateFEBasicFunction {
 protected:
  /// Never called by the engine: the owner deletes its function object as its own type.
  virtual ~QORPlateFEBasicFunction() = default;
  QORPlateFEBasicFunction() = default;
  QORPlateFEBasicFunction(const QORPlateFEBasicFunction&) = default;
  QORPlateFEBasicFunction& operator=(const QORPlateFEBasicFunction&) = default;

 public:
  /// oNb = the interior knot values of the initial knot vector in iDir (distinct values
  /// minus 2).
  virtual int GetNumberOfArcs(int iDir, int& oNb) = 0;
  /// Builds the result: the initial surface or curve plus the delta in user parameters.
  virtual int ComputeResult() = 0;
  /// Resets the weights of every container to iWeight times the relative weight of its
  /// kind (uniformly when iUniform).
  virtual int InitWeights(double iWeight, bool iUniform) = 0;
  /// Builds or rebuilds the change of variables from the parameter ranges.
  virtual int InitChangementVariables() = 0;
  /// oSum = the weighted sum of the constraint errors on the current result; ioRatioMax,
  /// when given, receives the largest residual-to-tolerance ratio. A given cutting has its
  /// weights reset, receives each error at its parameter, then a uniform weight equal to
  /// its total weight (at least 1e-9). iFlag is handed to the containers.
  virtual int AddErrorsToCuttings(QORPlateFECutting* ioCutU, QORPlateFECutting* ioCutV,
                                  double& oSum, bool iFlag, double* ioRatioMax) = 0;
  /// oValue = the containers' own least-squares values of the current deformation; iFlag
  /// is their divide-values choice.
  virtual int ComputeLinearLeastSquares(double& oValue, bool iFlag) = 0;
  /// Writes the solved poles (x, y, z blocks, solver parameters) into the delta.
  virtual int SetSolution(const double* iSol, QORSingleVarBB* iU, QORSingleVarBB* iV) = 0;
  /// Makes the delta to solve for, with zero poles, of a degree high enough for the energy
  /// order and the minimal continuity; oMult = degree minus the continuity kept at interior
  /// knots.
  virtual int InitFunction(int iDegreeU, int iDegreeV, int iEnergyOrder, int& oMultU,
                           int& oMultV) = 0;
  /// The highest total derivative order of the loaded constraints; -1 when none.
  virtual int GetMaxTotalOrder() = 0;
  /// Tolerance statistics: reference and smallest tolerance, number of constraints, oSum the
  /// weighted least-squares value of a zero deformation, one relative weight per constraint
  /// kind (each at most 1), oNb the number of constraints the undeformed state violates.
  virtual int GetToleranceStats(double& oTolMean, double& oTolMin, int& oNbConstraint, double& oSum,
                                double& oW1, double& oW2, double& oW3, int& oNb) = 0;
  /// The highest derivative orders of the constraints in U and V; -1 when none.
  virtual int GetMaxOrders(int& oU, int& oV) = 0;
  /// Knot vectors and parameter bounds of the initial surface or curve (oV null for a curve).
  virtual int GetKnotVectorsAndBounds(const QORKnotVector*& oU, const QORKnotVector*& oV,
                                      double& oUMin, double& oUMax, double& oVMin,
                                      double& oVMax) = 0;
  /// Knot vectors of the delta in solver parameters; a curve clears ioNeedsV. iMode: 1 first
  /// set-up (the delta is brought to solver parameters first), 2 after a restored solution
  /// (the selected delta is), 0 update.
  virtual int GetDeltaKnotVectors(bool& ioNeedsV, const QORKnotVector*& oU,
                                  const QORKnotVector*& oV, int iEnergyOrder, short iMode) = 0;
  /// The storage of the system matrix: oWhich 0 sparse tensor-product, 1 sparse
  /// linear-constraint, other values band; oBand the band of one component; oCoupled
  /// whether x, y and z are coupled; oBandCoupled the band of the coupled system.
  virtual int ComputeWhichMatrix(int& oWhich, int& oBand, bool& oCoupled, int& oBandCoupled,
                                 QORSingleVarBB* iU, QORSingleVarBB* iV) = 0;
  /// Writes the current poles of the delta into ioSol (3N doubles).
  virtual int InitSol(double* ioSol) = 0;
  /// Puts back the delta kept by SaveInitSurface when iRestore; always drops the copy.
  virtual int RestoreInitSurface(bool iRestore) = 0;
  /// Keeps a copy of the current delta (solver parameters).
  virtual int SaveInitSurface() = 0;
  /// Keeps a copy of the current delta in user parameters as the saved best.
  virtual int SaveDeltaSurface() = 0;
  /// Keeps a copy of the current delta in user parameters as the saved current.
  virtual int SaveCurrentDeltaSurface() = 0;
  /// One re-weighting step of every container: oRatioMax the largest residual-to-tolerance
  /// ratio; one status per kind, pinpoints, linear-scalar, linear-XYZ; violated parameters
  /// go into ioRelax when given; ioOrder is the order limit later handed to
  /// ActivateViolatedArrays. 0, or 100 when a re-weighting failed.
  virtual int UpdateWeights(double& oRatioMax, int& oStatus1, int& oStatus2, int& oStatus3,
                            int& ioOrder, QORPlateFELocalRelax* ioRelax) = 0;
  /// The largest residual-to-tolerance ratio of the constraints of the next loading levels.
  virtual int EvalLevelRatios(double& oRatio) = 0;
  /// Inserts the knots with their multiplicities into the delta, in user parameters.
  virtual int InsertionKnot(const double* iKnots, const int* iMult, int iNb, int iDir) = 0;
  /// The sum of the weighted least-squares values of the containers.
  virtual int ComputeLeastSquares(double& oValue) = 0;
  /// Keeps a copy of the delta whose U knots the cutting compares.
  virtual int SaveDeltaSurfaceForCutU() = 0;
  /// The same for V (a curve does nothing).
  virtual int SaveDeltaSurfaceForCutV() = 0;
  /// Drops the current delta in user parameters and makes it anew from iSource: 1 the
  /// solution, 2 the U-cut copy, 3 the V-cut copy, 4 their mean, 5 the saved best, 6 the
  /// saved current (5 and 6 consume their copy; 5 falls back to 1); anything else: 1.
  virtual int SelectDeltaSurface(int iSource) = 0;
  /// oNb = the number of arcs of the delta (U arcs × V arcs); 1 with oNb = 0 when none.
  virtual int GetNumberOfPatches(int& oNb) = 0;
  /// The distinct knot values of the delta in iDir and their count; null on failure.
  virtual const double* GetDeltaKnots(int iDir, int& oNb) = 0;
  /// The knot vector of the delta in iDir (user parameters).
  virtual const QORKnotVector* GetDeltaKnotVector(int iDir) = 0;
  /// Resets the cutting's weights, adds every error into the arc holding its parameter,
  /// and gives the least-squares value in ioEQ; oRatioMax is set to 0 and then receives
  /// the largest error-to-tolerance ratio.
  virtual int EvalErrorPerArc(int iDir, QORPlateFECutting* ioCut, double** ioErrPerArc,
                              double** ioRatioPerArc, double& ioEQ, double* oRatioMax) = 0;
  /// Removes every interior knot of the delta that iKnots does not hold (within 1e-15).
  virtual void SetReturnedDeltaKnotVector(int iDir, const QORKnotVector* iKnots) = 0;
  /// Activates the arrays of the current loading level that hold a violated constraint of
  /// total order at most iMaxOrder; their parameters go into ioRelax when given.
  virtual int ActivateViolatedArrays(int iMaxOrder, QORPlateFELocalRelax* ioRelax) = 0;
  /// The partial systems of the constraint kinds, each a reset clone of iModel with a
  /// second member of 3N zeros; unused pairs stay null; earlier objects are deleted first.
  virtual int FillMatrix(QORFEMatrix* iModel, QORFEMatrix** oM1, double** oRhs1, QORFEMatrix** oM2,
                         double** oRhs2, QORFEMatrix** oM3, double** oRhs3, QORSingleVarBB* iU,
                         QORSingleVarBB* iV) = 0;
  /// Assembles the constraint terms into ioM and ioRhs; without iForce only when the
  /// containers' update status asks for it.
  virtual int UpdateMatrix(QORFEMatrix* ioM, double* ioRhs, QORSingleVarBB* iU, QORSingleVarBB* iV,
                           int iForce) = 0;
  /// From now on the containers add to what the matrix holds instead of resetting it.
  /// @return the state in force.
  virtual bool SetAccumulateInMatrix(bool iOn) = 0;
  /// How many spans may still be added in each direction, at most iMax.
  virtual int ComputeAllowedCuts(bool iU, bool iV, int& oNbU, int& oNbV, int iMax) = 0;
  /// The global weight of the pinpoint container.
  virtual void SetGlobalPPCWeight(double iWeight) = 0;
  /// Activates the next loading level of the pinpoints; false when none is left.
  virtual bool ActivateNextLevel() = 0;
  virtual void DumpWeights() = 0;
  virtual void DumpHeader(int iLevel) = 0;
  virtual void DumpDetails(int iLevel) = 0;
  virtual void DumpBounds() = 0;
  virtual void DumpResults(int iLevel) = 0;
  virtual void DumpSpans() = 0;
  /// The change of variables between user and solver parameters.
  virtual QORChangementVariables* GetChangementVariables() = 0;
  /// Optional optimisation of the constraint parameters after phase 1; 0 when nothing is
  /// done.
  virtual int OptimUV(int iPhase, double& ioEQ, double& ioEE, double& ioW, double& ioR) = 0;
  /// Non-linear solve; without one: 1 with both values -1e25.
  virtual int SolveNL(double& oEE, double& oEQ) = 0;
  /// Prepares the non-linear matrices; 0 when there are none.
  virtual int InitNLMatrices(short iMode) = 0;
  /// The ratio below which a constraint's weight may decrease.
  virtual void SetRatio(double iRatio) = 0;
  /// The normalisation coefficient over the parameter range (the larger quotient of U, V).
  virtual void GetParameterRanges(double& oScale) = 0;
  /// Four fractions of the pinpoint ratios (below 0.3, 0.7, 1.0, above 1.0); null when none
  /// are kept.
  virtual const double* GetRatioStatistics(bool iPrint) = 0;
  /// The fraction of the pinpoints that are active (1.0 without pinpoints).
  virtual double GetPercent() = 0;
};
