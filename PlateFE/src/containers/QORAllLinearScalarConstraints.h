#pragma once
#include <vector>

#include "PlateFE/src/containers/QORFELinearConstraintSet.h"
#include "PlateFE/src/containers/QORFELinearConstraints.h"
#include "engines/QORMathPlateLScalarCArray.h"

class QORSingleVarBB;
class QORKnotVector;
class QORFEMatrix;
class QORMathFunctionXY;
class QORMathNxNBandSymMatrix;
class QORPlateFECutting;

/// The linear-scalar constraints of one plate solve. Constraint k of an array has m
/// pinpoints a and a grid Γ of R rows of vectors; row r asks Σ_a Γ(r, a)·(∂_a F − T_a) = 0,
/// one scalar equation that couples the three coordinates. One tolerance and one weight
/// per constraint.
///
/// The terms go into the coupled system of 3·NU·NV unknowns, coordinate c of control point
/// P being unknown 3P + c, with an interleaved second member. In compacted mode every array
/// holds two constraints of one pinpoint and one coefficient vector each.
class QORAllLinearScalarConstraints : public QORFELinearConstraints {
 public:
  explicit QORAllLinearScalarConstraints(int iCodeLevel);
  ~QORAllLinearScalarConstraints() override;
  QORAllLinearScalarConstraints(const QORAllLinearScalarConstraints&) = delete;
  QORAllLinearScalarConstraints& operator=(const QORAllLinearScalarConstraints&) = delete;

  // --- Loading, status and weights ---

  /// Adds iArray (a reference is taken) with one tolerance per constraint.
  /// @return 0; 666 for a null input or a missing pinpoint; 1 for an array without
  /// constraints or a constraint without pinpoints. A refused array leaves the container
  /// as it was, except that the status becomes 1.
  int AddLSCArray(QORIMathPlateLScalarCArray* iArray, const double* iTolerances);
  /// −1 nothing loaded; 1 assemble again; 2 only target values moved; else the status.
  int GetUpdateStatus();
  void SetCompacted(unsigned char iCompacted) { _Compacted = iCompacted; }
  /// iW when uniform; 1 for a negative iW; else iW / t², t the tolerance scaled by the
  /// orders of the constraint's first pinpoint.
  int InitWeights(double iW, QORChangementVariables* iCV, bool iUniform);
  /// One re-weighting step against the solution (user units).
  /// @return 2 a violated weight at its bound; 1 a weight raised; −1 only lowered; 0; 100
  /// on missing input.
  int UpdateWeights(const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy,
                    const QORMathFunctionXY* iFz, QORChangementVariables* iCV,
                    int& oMinViolatedOrder, double& oMaxRatio, int iMaxOrder);
  /// The current weights become the previous ones.
  int SwapWeights();
  int DumpWeights() const;
  /// Σ_k W_k Σ_r (Σ_a D_a Γ(r, a)·T_a)², the harmonic mean and the smallest of the scaled
  /// tolerances, the rows.
  int ComputeToleranceStats(double& oLeastSquares, double& oMeanTolerance, double& oMinTolerance,
                            int& oNbRows, QORChangementVariables* iCV, int& oNbTerms);

  // --- Assembly and errors ---

  int FillBandMatrix(QORMathNxNBandSymMatrix* ioM, double* ioSecondMember, QORSingleVarBB* iUBB,
                     QORSingleVarBB* iVBB, QORChangementVariables* iCV) override;
  /// The three-component linear-constraint storage, compacted pairs only.
  int FillSparseLSCMatrix(QORFEMatrix* ioM, double* ioSecondMember, QORSingleVarBB* iUBB,
                          QORSingleVarBB* iVBB, QORChangementVariables* iCV) override;
  void ComputeBasisTables(QORSingleVarBB* iUBB, QORSingleVarBB* iVBB);
  /// 3·NU·(bandV + 1); −1 on failure.
  int GetBandWidth(QORSingleVarBB* iUBB, QORSingleVarBB* iVBB, QORChangementVariables* iCV);
  /// Σ_k W_k Σ_r (Σ_a Γ(r, a)·δ_a)².
  virtual int ComputeLeastSquares(double& oLeastSquares, QORChangementVariables* iCV,
                                  const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy,
                                  const QORMathFunctionXY* iFz, bool iDivideValues);
  /// Each constraint's error spread at its pinpoints' user (u, v). @return the sum; −100.0
  /// on missing input, −1.0 on an array not in compacted pairs.
  double AddErrorsToCuttings(QORChangementVariables* iCV, const QORMathFunctionXY* iFx,
                             const QORMathFunctionXY* iFy, const QORMathFunctionXY* iFz,
                             QORPlateFECutting* ioCutU, QORPlateFECutting* ioCutV,
                             bool iDivideValues);
  /// Compacted pairs only: each constraint's weighted term on the arcs of direction iDir
  /// (1 U, 2 V). @return the sum of the arcs; −1.0 for a bad direction or input.
  double EvalErrorPerArc(QORChangementVariables* iCV, const QORMathFunctionXY* iFx,
                         const QORMathFunctionXY* iFy, const QORMathFunctionXY* iFz, int iDir,
                         const QORKnotVector* iKnots, double* ioErrorPerArc, double* ioRatioPerArc,
                         QORPlateFECutting* ioCut, double& oMaxRatio);

  unsigned char _Compacted = 0;
  int _NbLSC = 0;
  int _NbTerms = 0;

 private:
  using Loaded = QORFELinearArray<QORIMathPlateLScalarCArray>;
  /// One constraint and its coefficients.
  struct Term : QORFELinearTerm {
    const QORMathPoint* gammas = nullptr;
  };

  /// Reads constraint k of iArray into ioTerm. @return 0, or iCode after a report.
  int Fetch(QORIMathPlateLScalarCArray* iArray, int k, QORChangementVariables* iCV, Term& ioTerm,
            int iCode);
  /// Σ_a Γ(r, a)·δ_a of the first iRows rows and first iM pinpoints into _RowValues.
  void RowValues(const Term& iTerm, int iRows, int iM, QORChangementVariables* iCV,
                 const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy,
                 const QORMathFunctionXY* iFz, short iDivideValues);
  int CompactedToleranceStats(double& oLeastSquares, double& oMeanTolerance, double& oMinTolerance,
                              int& oNbRows, QORChangementVariables* iCV, int& oNbTerms);
  double CompactedErrorsToCuttings(QORChangementVariables* iCV, const QORMathFunctionXY* iFx,
                                   const QORMathFunctionXY* iFy, const QORMathFunctionXY* iFz,
                                   QORPlateFECutting* ioCutU, QORPlateFECutting* ioCutV,
                                   bool iDivideValues);
  template <class Sink>
  int Assemble(const Sink& iSink, const QORFERhs& iRhs, bool iFirstOnly, QORSingleVarBB* iUBB,
               QORSingleVarBB* iVBB, QORChangementVariables* iCV);

  std::vector<Loaded> _LSCArrays;
  // Work space, kept between calls so that the loops allocate nothing.
  Term _Term;
  std::vector<double> _RowValues;
};
