#pragma once
#include <algorithm>
#include <vector>

#include "PlateFE/src/containers/QORFEAllConstraints.h"
#include "PlateFE/src/containers/QORFEAllConstraints1D.h"
#include "PlateFE/src/containers/QORFEPinpointWeighting.h"
#include "PlateFE/src/containers/QORFETensorBasis.h"
#include "engines/QORMathPlatePPCArray.h"
#include "system/QORList.h"

class QORSingleVarBB;
class QORKnotVector;
class QORFEMatrix;
class QORMathNxNBandSymMatrix;
class QORPlateFECutting;
class QORPlateFELocalRelax;

/// The pinpoint constraints of one plate solve: the kernel arrays of pinpoints with a copy
/// of their tolerances, a loading level per array (0: in the solve; k > 0: activated with
/// level k), and a weight per pinpoint that starts from the tolerances and is raised or
/// lowered by the residuals of the solution.
///
/// Arrays count from 1, pinpoints inside an array from 0; the weights of all arrays lie in
/// one array, array 1 first. Assembled terms and least-squares values are in solver
/// parameters; errors, cuttings and tolerances in user parameters.
class QORAllPinpointConstraints : public QORFEAllConstraints, public QORFEPinpointWeighting {
 public:
  explicit QORAllPinpointConstraints(int iCodeLevel);
  /// Writes the dump file when asked (DumpConstraintsFile), then releases the arrays.
  virtual ~QORAllPinpointConstraints();
  QORAllPinpointConstraints(const QORAllPinpointConstraints&) = delete;
  QORAllPinpointConstraints& operator=(const QORAllPinpointConstraints&) = delete;

  // --- Loading and status ---

  /// Adds iArray (a reference is taken) with one tolerance per pinpoint and its level;
  /// iPercent is the fraction of pinpoints to impose, which only the percentage container
  /// uses. Weights already allocated are kept; the new pinpoints start at weight 0.
  /// @return 0; 666 for a null input; 1 for an empty array (the container is unchanged).
  virtual int AddPPCArray(QORIMathPlatePPCArray* iArray, const double* iTolerances, int iLevel,
                          double iPercent = 1.0);
  /// 0 nothing changed since the arrays were added, 1 the structure of an array (assemble
  /// again), 2 only target values (the second member); 666 for a null array.
  int GetUpdateStatus();
  int GetLevels(QORRawCollint& oLevels) const;
  int SetLevels(const QORRawCollint& iLevels);
  /// The tolerances of array i (from 1).
  double* GetTolerances(int i);
  /// The sum of the two highest orders after the U/V exchange; −2 without iCV.
  int GetMaxTotalOrder(const QORChangementVariables* iCV) const;
  /// The highest orders in the solver's u and v; a null iCV throws.
  int GetMaxOrderU(const QORChangementVariables* iCV) const;
  int GetMaxOrderV(const QORChangementVariables* iCV) const;
  /// NU × (degree V + 1); −1 before any array or with a null basis.
  int GetBandWidth(QORSingleVarBB* iUBB, QORSingleVarBB* iVBB) const;
  virtual bool IsAKindOf(const char* iClassName) const;
  virtual double* GetRatioStatistics(bool iPrint);
  virtual void SetScaledTolerances(const unsigned char& iFlag) { _ScaledTolerances = iFlag; }
  virtual void SetCodeLevel(const int& iLevel) { _CodeLevel = iLevel; }
  virtual double GetPercent() { return _Percent; }

  // --- Weights and levels ---

  /// Allocates the weights of the pinpoints present, all 0.
  virtual int ResetWeights(QORChangementVariables* iCV);
  /// Initial weights: iW / t² (iW ≥ 0), the existing weights times −iW (iW < 0), or iW
  /// itself when uniform; 1e-25 for arrays not yet active.
  int InitWeights(double iW, QORChangementVariables* iCV, bool iUniform);
  /// One re-weighting step against the solution (x, y, z functions).
  /// @return −1 when every considered ratio is below 1; else 2 when a violated pinpoint
  /// stood at the upper bound, 1 when one was raised or an array activated, −1 when
  /// weights were only lowered, 0 when nothing changed; 100 on missing input.
  virtual int UpdateWeights(const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy,
                            const QORMathFunctionXY* iFz, QORChangementVariables* iCV,
                            int& oMinViolatedOrder, double& oMaxRatio, int iMaxOrder,
                            QORPlateFELocalRelax* iRelax);
  /// @return 1 (refused) above 0.9; else stores max(iRatio, 0.1) and 0.
  virtual int SetRatio(double iRatio);
  /// Frees *oW and gives a new copy of the current (or previous) weights; null without
  /// pinpoints.
  int GetWeightArray(double*& oW, bool iPrevious) const;
  int SetWeightArray(const double* iW, bool iPrevious);
  bool ActivateNextLevel();
  int ActivateViolatedArrays(const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy,
                             const QORMathFunctionXY* iFz, QORChangementVariables* iCV,
                             int iMaxOrder, QORPlateFELocalRelax* iRelax);
  /// The largest residual-to-tolerance ratio over the arrays of levels 1 and 2.
  double EvalLevelRatios(const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy,
                         const QORMathFunctionXY* iFz, QORChangementVariables* iCV);
  int DumpWeights() const;

  // --- Assembly ---

  /// Rebuilds the basis tables for the current orders, degrees and array sizes.
  virtual void ComputeBasisTables(QORSingleVarBB* iUBB, QORSingleVarBB* iVBB);
  /// Adds the weighted terms w·s·φφᵀ and w·s·f·φ·T by the storage of iM.
  /// @return 0; 1 before any array, for an unknown storage or missing tables; 666 for a
  /// null input.
  int FillMatrix(QORFEMatrix* iM, double* ioSecondMember, QORSingleVarBB* iUBB,
                 QORSingleVarBB* iVBB, QORChangementVariables* iCV, int iFromLast);
  /// The same into a kernel band matrix of band at least GetBandWidth.
  int FillBandMatrix(QORMathNxNBandSymMatrix* ioM, double* ioSecondMember, QORSingleVarBB* iUBB,
                     QORSingleVarBB* iVBB, QORChangementVariables* iCV, int iFromLast);
  int FillSparsePPMatrix(QORFEMatrix* ioM, double* ioSecondMember, QORSingleVarBB* iUBB,
                         QORSingleVarBB* iVBB, QORChangementVariables* iCV, int iFromLast);
  int FillSparseLSCMatrix(QORFEMatrix* ioM, double* ioSecondMember, QORSingleVarBB* iUBB,
                          QORSingleVarBB* iVBB, QORChangementVariables* iCV, int iFromLast);
  int FillSparseLSCMatrixXYZ(QORFEMatrix* ioM, double* ioSecondMember, QORSingleVarBB* iUBB,
                             QORSingleVarBB* iVBB, QORChangementVariables* iCV, int iFromLast);

  // --- Errors and statistics ---

  /// Σ w·e² over the active pinpoints, e the residual in solver units.
  virtual int ComputeLeastSquares(double& oValue, QORChangementVariables* iCV,
                                  const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy,
                                  const QORMathFunctionXY* iFz, bool iFlag);
  /// Adds each active pinpoint's squared ratio (its square with iSquaredRatio) as a weight
  /// at its user (u, v) into the cuttings. @return the sum, −666.0 on a null array.
  virtual double AddErrorsToCuttings(QORChangementVariables* iCV, const QORMathFunctionXY* iFx,
                                     const QORMathFunctionXY* iFy, const QORMathFunctionXY* iFz,
                                     QORPlateFECutting* ioCutU, QORPlateFECutting* ioCutV,
                                     double& oMaxRatio, bool iSquaredRatio,
                                     QORPlateFELocalRelax* iRelax, short iDivideValues);
  /// Adds each active pinpoint's weighted term to its knot arc in u and in v (split in two
  /// on a knot) and its squared ratio into the cuttings. @return the sum over the V arcs
  /// (else U), −1.0 on failure.
  virtual double EvalErrorPerArc(QORChangementVariables* iCV, const QORMathFunctionXY* iFx,
                                 const QORMathFunctionXY* iFy, const QORMathFunctionXY* iFz,
                                 const QORKnotVector* iKnotsU, const QORKnotVector* iKnotsV,
                                 double* ioErrU, double* ioErrV, double* ioMaxU, double* ioMaxV,
                                 QORPlateFECutting* ioCutU, QORPlateFECutting* ioCutV,
                                 double& oMaxRatio);
  /// Over the active arrays: the weighted sum of squared targets (the least squares of a
  /// zero solution), the mean tolerance, the smallest, the count and the number of
  /// targets above their tolerance. Cached: an unforced later call gives the sum only.
  int ComputeToleranceStats(double& oSumSq, double& oTolerance, double& oTolMin, int& oCount,
                            QORChangementVariables* iCV, int& oNbAbove, bool iForce);

  /// Called after every successful AddPPCArray.
  virtual void OnArrayAdded() {}

  /// With ZRW_FE_DumpCsts, writes every pinpoint as the arrays hold it (user parameters)
  /// with its tolerance into e:/tmp/PPCArray_<k>.txt, k counting the dumps of the process
  /// from 1; a file that cannot be created costs a trace line. Nothing without arrays.
  void DumpConstraintsFile() const;

 protected:
  /// One array with its tolerances, stamps and level, in the order of addition.
  struct Array {
    QORHolder<QORIMathPlatePPCArray> array;
    std::vector<double> tolerances;
    int valueStamp = 0;
    int structureStamp = 0;
    int count = 0;
  };
  /// The residual length of one pinpoint (converted) against the solution.
  struct Residual {
    QORMathPlatePinpointConstraint ppc;  // in solver parameters
    double squared = 0.0;
  };

  /// The offset of array i's (from 1) first weight.
  int WeightOffset(int i) const noexcept { return _WeightOffsets[i - 1]; }
  /// Converts pinpoint j of array i and measures its squared residual.
  Residual Measure(int i, int j, QORChangementVariables* iCV, const QORMathFunctionXY* iFx,
                   const QORMathFunctionXY* iFy, const QORMathFunctionXY* iFz,
                   short iDivideValues) const;
  /// Initial weights of array i after its activation.
  int InitArrayWeights(int i, QORChangementVariables* iCV, QORPlateFELocalRelax* iRelax);
  /// The first pinpoint of array i, of total order up to iMaxOrder, violated by the
  /// solution; −1 when none.
  int FirstViolated(int i, QORChangementVariables* iCV, const QORMathFunctionXY* iFx,
                    const QORMathFunctionXY* iFy, const QORMathFunctionXY* iFz, int iMaxOrder,
                    double& oRatio, int& oOrder) const;
  void RegisterUV(QORPlateFELocalRelax* iRelax, const QORMathPlatePinpointConstraint& iPPC) const;
  /// Opens the range of the weights, closed again by TrackWeight over one update.
  void ResetWeightExtremes() noexcept {
    _HighestWeight = 1e-9;
    _LowestWeight = 1e9;
  }
  void TrackWeight(double iW) noexcept {
    _HighestWeight = std::max(_HighestWeight, iW);
    _LowestWeight = std::min(_LowestWeight, iW);
  }
  /// What one weight update reads: the solution, the change of variables, where violated
  /// pinpoints are registered, the highest order measured, the decrease law and the floor
  /// of the tolerances.
  struct WeightInputs {
    const QORMathFunctionXY* fx;
    const QORMathFunctionXY* fy;
    const QORMathFunctionXY* fz;
    QORChangementVariables* cv;
    QORPlateFELocalRelax* relax;
    int maxOrder;
    QORFEDecreaseLaw decrease;
    double epsilon;
  };
  /// The inputs and running results of one weight update.
  struct WeightPass;
  /// Activates pending array i when the solution violates one of its pinpoints.
  /// @return false when the array is not pending.
  bool ActivateIfViolated(int i, WeightPass& ioPass);
  /// Raises the weights of array i where violated, lowers them where met with margin.
  void UpdateActiveArray(int i, WeightPass& ioPass);
  /// Adds iValue to the cuttings given at the user (u, v) of pinpoint j of iArray.
  /// @return false, adding nothing, when the pinpoint is missing.
  static bool AddToCuttingsAt(const Array& iArray, int j, double iValue, QORPlateFECutting* ioCutU,
                              QORPlateFECutting* ioCutV);
  /// The scalar (iCoupled false) or three-component linear-constraint assembly.
  int FillLinearConstraintStorage(QORFEMatrix* ioM, double* ioSecondMember, QORSingleVarBB* iUBB,
                                  QORSingleVarBB* iVBB, QORChangementVariables* iCV, bool iCoupled);
  /// The outline of every assembly, with the storage's sink.
  template <class Sink>
  int Assemble(const Sink& iSink, const QORFERhs& iRhs, bool iActiveOnly, bool iAbsoluteChange,
               QORSingleVarBB* iUBB, QORSingleVarBB* iVBB, QORChangementVariables* iCV);
  bool HasBasisTables(QORSingleVarBB* iUBB, QORSingleVarBB* iVBB) const noexcept;

  std::vector<Array> _PPCArrays;
  int _MaxOrderU = 0;
  int _MaxOrderV = 0;
  int _MaxTotalOrder = 0;
  int _CurrentLevel = 0;
  double _Ratio = 0.1;
  // The tables _TabU and _TabV: the derivatives of the non-zero basis functions.
  QORFETensorBasis _TabUV;
  unsigned char _WeightsAllocated = 0;
  unsigned char _ScaledTolerances = 1;
  std::vector<double> _CurrentWeights;
  std::vector<double> _PreventWeights;
  std::vector<int> _WeightOffsets;
  int _NbAboveTolerance = 0;
  int _NbPPC = 0;
  QORFESparseVector _ValUV;
};
