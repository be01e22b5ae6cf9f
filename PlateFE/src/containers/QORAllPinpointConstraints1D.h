#pragma once
#include <vector>

#include "PlateFE/src/containers/QORFEAllConstraints1D.h"
#include "PlateFE/src/containers/QORFEOuterProduct.h"
#include "PlateFE/src/containers/QORFEPinpointWeighting.h"
#include "system/QORList.h"

class QORSingleVarBB;
class QORKnotVector;
class QORFEMatrix;
class QORMathFunctionX;
class QORMathNxNBandSymMatrix;
class QORPlateFECutting;
class QORPlateFELocalRelax;

/// The pinpoint constraints of a beam (curve) solve: the surface pinpoint container with
/// one parameter. Each pinpoint carries its own tolerance; arrays wait for activation in
/// loading levels; weights start from the tolerances (corrected per derivative order by the
/// tolerance statistics) and follow the weight-ratio law both ways.
///
/// Arrays count from 1, pinpoints from 0. The unknowns are the N control points; the second
/// member holds x, y, z blocks of N, interleaved (3i + c) for the linear-constraint storage.
class QORAllPinpointConstraints1D : public QORFEAllConstraints1D, public QORFEPinpointWeighting {
 public:
  explicit QORAllPinpointConstraints1D(int iCodeLevel);
  virtual ~QORAllPinpointConstraints1D();
  QORAllPinpointConstraints1D(const QORAllPinpointConstraints1D&) = delete;
  QORAllPinpointConstraints1D& operator=(const QORAllPinpointConstraints1D&) = delete;

  // --- Loading and status ---

  /// Adds iArray (a reference is taken) at level iLevel (0: in the solve).
  /// @return 0; 1 after a report (null array, a pinpoint that cannot be fetched); a refused
  /// array leaves the container as it was, except that the status becomes 1.
  int AddCurvPPCArray(QORIMathPlateCurvPPCArray* iArray, int iLevel);
  /// 0 nothing changed; 1 a structure changed; 2 values changed (also over a structure
  /// change of the same array). The visit stops after an array that gives 1.
  int GetUpdateStatus();
  virtual void SetCodeLevel(const int& iLevel) { _CodeLevel = iLevel; }
  virtual double GetPercent() { return _Percent; }
  virtual void OnArrayAdded() {}
  int GetMaxOrder() const noexcept { return _MaxOrder; }
  /// Degree + 1; −1 for a null basis.
  int GetBandWidth(QORSingleVarBB* iBasis) const;

  // --- Weights and levels ---

  /// iW when uniform, else iW / max(1e-15, s²) times the per-order ratio when known;
  /// 1e-25 for arrays not yet active.
  int InitWeights(double iW, QORChangementVariables* iCV, bool iUniform);
  /// The weights of a just activated array, _GlobalWeight / s².
  int InitArrayWeights(QORIMathPlateCurvPPCArray* iArray, double* ioWeights,
                       QORChangementVariables* iCV);
  /// One re-weighting step. @return −1 when every ratio is below 1; else 2 a violated
  /// weight at its bound; 1 raised or activated; −1 only lowered; 0; 3 on missing input.
  int UpdateWeights(const QORMathFunctionX* iFx, const QORMathFunctionX* iFy,
                    const QORMathFunctionX* iFz, QORChangementVariables* iCV, int& oMinOrder,
                    double& oMaxRatio, int iMaxOrder, QORPlateFELocalRelax* iUnused);
  bool ActivateNextLevel();
  int ActivateViolatedArrays(const QORMathFunctionX* iFx, const QORMathFunctionX* iFy,
                             const QORMathFunctionX* iFz, QORChangementVariables* iCV,
                             int iMaxOrder, QORPlateFELocalRelax* iUnused);
  /// √ of the largest squared ratio over the arrays of levels 1 and 2; −1.0 on failure.
  double EvalLevelRatios(const QORMathFunctionX* iFx, const QORMathFunctionX* iFy,
                         const QORMathFunctionX* iFz, QORChangementVariables* iCV);
  void DumpWeights() const;

  // --- Statistics and errors ---

  /// Over the active arrays: Σ |V|² f² w, the harmonic mean and the smallest tolerance of
  /// order 0 (of order 1 when its mean is larger) and the count; rebuilds the per-order
  /// tolerance ratios. Cached: an unforced later call gives the sum only.
  int ComputeToleranceStats(double& oSumSq, double& oMeanTol, double& oMinTol, int& oCount,
                            QORChangementVariables* iCV, bool iForce);
  /// Σ w e / s², e = |r|², s the scaled tolerance (t when dividing values).
  virtual int ComputeLeastSquares(double& oValue, QORChangementVariables* iCV,
                                  const QORMathFunctionX* iFx, const QORMathFunctionX* iFy,
                                  const QORMathFunctionX* iFz, bool iDivideValues);
  /// Each pinpoint's (squared) ratio into the cutting at its user parameter.
  /// @return the sum; −1.0 on failure.
  virtual double AddErrorsToCutting(QORChangementVariables* iCV, const QORMathFunctionX* iFx,
                                    const QORMathFunctionX* iFy, const QORMathFunctionX* iFz,
                                    QORPlateFECutting* ioCutting, double* oMaxRatio,
                                    bool iDivideValues, bool iSquaredRatio);
  /// Each pinpoint's weighted term on the knot arc of its user parameter (halves on an
  /// inner knot) and its squared ratio into the cutting. @return the sum over the arcs.
  virtual double EvalErrorPerArc(QORChangementVariables* iCV, const QORMathFunctionX* iFx,
                                 const QORMathFunctionX* iFy, const QORMathFunctionX* iFz,
                                 const QORKnotVector* iKnots, double* ioArcErrors,
                                 QORPlateFECutting* ioCutting, double* oMaxRatio);

  // --- Assembly ---

  /// By the storage: 0 tensor-product (active arrays), 1 linear-constraint (three
  /// components, interleaved), 2 band. @return 0; 1 on a failure.
  int FillMatrix(QORFEMatrix* ioMatrix, double* ioSecondMember, QORSingleVarBB* iBasis,
                 QORChangementVariables* iCV, int iFromLast);
  int FillBandMatrix(QORMathNxNBandSymMatrix* ioMatrix, double* ioSecondMember,
                     QORSingleVarBB* iBasis, QORChangementVariables* iCV, int iFromLast);
  int FillSparseLSCMatrix(QORFEMatrix* ioMatrix, double* ioSecondMember, QORSingleVarBB* iBasis,
                          QORChangementVariables* iCV, int iFromLast);
  int FillSparsePPMatrix(QORFEMatrix* ioMatrix, double* ioSecondMember, QORSingleVarBB* iBasis,
                         QORChangementVariables* iCV, int iFromLast);
  int ComputeBasisTables(QORSingleVarBB* iBasis);

  int _CurrentLevel = 0;

 private:
  struct Array {
    QORHolder<QORIMathPlateCurvPPCArray> array;
    int valueStamp = 0;
    int structureStamp = 0;
    int count = 0;
    std::vector<double> current;
    std::vector<double> previous;
  };
  /// The residual of pinpoint j of array i (converted); the pinpoint in oPPC. @return 0; 1.
  int Measure(int i, int j, QORChangementVariables* iCV, const QORMathFunctionX* iFx,
              const QORMathFunctionX* iFy, const QORMathFunctionX* iFz, bool iDivideValues,
              QORMathPlateCurvPinpointConstraint& oPPC, double& oSquared) const;
  /// The same, a squared residual below 1e-20 taken as 0, and the pinpoint's tolerance in the
  /// units of the residual (scaled unless iDivideValues), floored at 1e-25.
  int MeasureAgainstTolerance(int i, int j, QORChangementVariables* iCV,
                              const QORMathFunctionX* iFx, const QORMathFunctionX* iFy,
                              const QORMathFunctionX* iFz, bool iDivideValues,
                              QORMathPlateCurvPinpointConstraint& oPPC, double& oSquared,
                              double& oTolerance) const;
  /// Scans a waiting array until its first violated pinpoint of order up to iMaxOrder and
  /// activates it. @return 1 activated, 0 not, −1 on a failure.
  int ActivateIfViolated(int i, QORChangementVariables* iCV, const QORMathFunctionX* iFx,
                         const QORMathFunctionX* iFy, const QORMathFunctionX* iFz, int iMaxOrder,
                         double& ioRatio, int& ioMinOrder);
  bool HasBasisTables(QORSingleVarBB* iBasis) const noexcept;
  template <class Sink>
  int Assemble(const Sink& iSink, const QORFERhs& iRhs, bool iActiveOnly, int iFromLast,
               QORSingleVarBB* iBasis, QORChangementVariables* iCV);
  template <class Matrix, class Sink>
  int FillSparse(QORFEMatrix* ioMatrix, double* ioSecondMember, QORSingleVarBB* iBasis,
                 QORChangementVariables* iCV, int iFromLast, bool iActiveOnly);

  std::vector<Array> _PPCArrays;
  int _MaxOrder = 0;
  std::vector<std::vector<double>> _TabU;
  std::vector<double*> _TabURows;
  std::vector<double> _OrderTolRatios;
  QORFESparseVector _Psi;
};
