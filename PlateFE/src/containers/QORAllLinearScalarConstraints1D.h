#pragma once
#include <vector>

#include "PlateFE/src/containers/QORFEAllConstraints1D.h"
#include "PlateFE/src/containers/QORFELinearConstraintSet.h"
#include "PlateFE/src/containers/QORFEOuterProduct.h"
#include "engines/QORMathPlateCurvLSCArray.h"

class QORSingleVarBB;
class QORFEMatrix;
class QORMathFunctionX;
class QORMathNxNBandSymMatrix;
class QORPlateFECutting;

/// The linear-scalar constraints of a beam solve: constraint k has m curve pinpoints a and
/// a grid Γ; row r asks Σ_a Γ(r, a)·(F^(o_a)(t_a) − T_a) = 0, within the tolerance of its
/// record. The terms go into the coupled system of 3N unknowns (3i + c), with an
/// interleaved second member.
class QORAllLinearScalarConstraints1D : public QORFEAllConstraints1D {
 public:
  explicit QORAllLinearScalarConstraints1D(int iCodeLevel);
  virtual ~QORAllLinearScalarConstraints1D();
  QORAllLinearScalarConstraints1D(const QORAllLinearScalarConstraints1D&) = delete;
  QORAllLinearScalarConstraints1D& operator=(const QORAllLinearScalarConstraints1D&) = delete;

  /// Adds iArray (a reference is taken). @return 0; 1 after a report; a refused array
  /// leaves the container as it was, except that the status becomes 1.
  int AddCurvLSCArray(QORIMathPlateCurvLSCArray* iArray);
  /// −1 nothing loaded; 1 assemble again; 2 only values moved; else the status; 666 for a
  /// missing pinpoint array.
  int GetUpdateStatus();
  virtual int SetCodeLevel(const int& iLevel) { return _CodeLevel = iLevel; }
  int GetMaxOrder() const noexcept { return _MaxOrder; }
  /// iW when uniform, else iW / t², t the first pinpoint's tolerance scaled by its order.
  /// @return 0; 1 for a null input or a scaled tolerance below 1e-15.
  int InitWeights(double iW, QORChangementVariables* iCV, bool iUniform);
  /// One step of the weight-ratio law; iMaxOrder is not read; the status is left alone.
  /// @return −1 when every ratio is below 1; else 2 a violated weight at its bound; 1; −1
  /// only satisfied; 0; 3 on missing input.
  int UpdateWeights(const QORMathFunctionX* iFx, const QORMathFunctionX* iFy,
                    const QORMathFunctionX* iFz, QORChangementVariables* iCV,
                    int& oMinViolatedOrder, double& oMaxRatio, int iMaxOrder);
  int SwapWeights();
  int DumpWeights() const;
  int ComputeToleranceStats(double& oLeastSquares, double& oMeanTolerance, double& oMinTolerance,
                            int& oNbTerms, QORChangementVariables* iCV);

  /// By the storage: 1 (three-component linear-constraint) or 2 (band).
  int FillMatrix(QORFEMatrix* ioM, double* ioSecondMember, QORSingleVarBB* iBB,
                 QORChangementVariables* iCV);
  int FillBandMatrix(QORMathNxNBandSymMatrix* ioM, double* ioSecondMember, QORSingleVarBB* iBB,
                     QORChangementVariables* iCV);
  /// Only constraints whose pinpoints lie on one knot arc. @return 0; 1.
  int FillSparseLSCMatrix(QORFEMatrix* ioM, double* ioSecondMember, QORSingleVarBB* iBB,
                          QORChangementVariables* iCV);
  int ComputeBasisTables(QORSingleVarBB* iBB);
  /// 3·(band + 1); 1 after a report on failure.
  int GetBandWidth(QORSingleVarBB* iBB, QORChangementVariables* iCV);
  virtual int ComputeLeastSquares(double& oLeastSquares, QORChangementVariables* iCV,
                                  const QORMathFunctionX* iFx, const QORMathFunctionX* iFy,
                                  const QORMathFunctionX* iFz, bool iDivideValues);
  /// Each constraint's error spread at its pinpoints' user parameters. @return the sum;
  /// −1.0 on a failure.
  double AddErrorsToCutting(QORChangementVariables* iCV, const QORMathFunctionX* iFx,
                            const QORMathFunctionX* iFy, const QORMathFunctionX* iFz,
                            QORPlateFECutting* ioCut, bool iDivideValues);

  unsigned char _AccumulateInMatrix = 0;
  int _CodeLevel = 0;
  int _NbLSC = 0;

 private:
  using Loaded = QORFELinearArray<QORIMathPlateCurvLSCArray>;
  struct Term {
    std::vector<QORMathPlateCurvPinpointConstraint> ppcs;  // converted
    std::vector<const QORMathPlateCurvPinpointConstraint*> stored;
    const QORMathPoint* gammas = nullptr;
    double tolerance = 0.0;
    int rows = 0;
    int m = 0;
  };
  bool IsLoaded() const noexcept { return _Status != -1; }
  int Fetch(const Loaded& iArray, int k, QORChangementVariables* iCV, Term& ioTerm) const;
  /// Σ_a Γ(r, a)·δ_a per row into _RowValues. @return 0; 1 for a failed residual.
  int RowValues(const Term& iTerm, QORChangementVariables* iCV, const QORMathFunctionX* iFx,
                const QORMathFunctionX* iFy, const QORMathFunctionX* iFz, bool iDivideValues);
  template <class Sink>
  int Assemble(const Sink& iSink, const QORFERhs& iRhs, bool iOneArc, QORSingleVarBB* iBB,
               QORChangementVariables* iCV);

  std::vector<Loaded> _LSCArrays;
  int _MaxOrder = 0;
  int _Status = -1;
  double _MaxWeight = -1e25;
  double _MinWeight = 1e25;
  std::vector<double> _PreventWeights;
  std::vector<double> _CurrentWeights;
  int _MaxPPCPerLSC = 0;
  Term _Term;
  std::vector<double> _RowValues;
  std::vector<std::vector<double>> _TabB;
  std::vector<double*> _TabBRows;
  std::vector<QORFESparseVector> _Psi;
  QORFESparseVector _Row;
  QORFESparseCombination _Combination;
};
