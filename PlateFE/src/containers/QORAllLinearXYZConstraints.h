#pragma once
#include <vector>

#include "PlateFE/src/containers/QORFELinearConstraintSet.h"
#include "PlateFE/src/containers/QORFELinearConstraints.h"
#include "engines/QORMathPlateLXYZCArray.h"

class QORSingleVarBB;
class QORKnotVector;
class QORFEMatrix;
class QORMathFunctionXY;
class QORMathNxNBandSymMatrix;
class QORPlateFECutting;
class QORPlateFELocalRelax;

/// The linear-XYZ constraints of one plate solve. Constraint k of an array has m pinpoints
/// a and a matrix Λ of R rows; row r asks Σ_a λ(r, a) (∂_a F − T_a) = 0 as a vector, the
/// same scalar combination for x, y and z. One tolerance and one weight per constraint.
///
/// The terms act alike on the three coordinates: they go into one scalar matrix of NU·NV
/// unknowns and three blocks of the second member. From code level 7 on the coefficients
/// are normalised, λ'(r, a) = λ(r, a) / (d_a S) with d_a = max(D_a, ε) and S = Σ 1/d_a,
/// and the tolerances divided by Σ 1/D_a, so that a row reads in user parameters.
class QORAllLinearXYZConstraints : public QORFELinearConstraints {
 public:
  explicit QORAllLinearXYZConstraints(int iCodeLevel);
  ~QORAllLinearXYZConstraints() override;
  QORAllLinearXYZConstraints(const QORAllLinearXYZConstraints&) = delete;
  QORAllLinearXYZConstraints& operator=(const QORAllLinearXYZConstraints&) = delete;

  // --- Loading and status ---

  /// Adds iArray (a reference is taken) with one tolerance per constraint.
  /// @return 0; 1 after a report (null input, no constraint, a matrix without one column
  /// per pinpoint, a missing pinpoint); a refused array leaves the container as it was,
  /// except that the status becomes 1.
  int AddLXYZArray(QORIMathPlateLXYZCArray* iArray, const double* iTolerances);
  /// −1 nothing loaded; 1 assemble again; 2 only target values moved; else the status.
  int GetUpdateStatus();
  /// @return 1 (refused) above 0.9; else stores max(0.1, iRatio) and 0.
  int SetRatio(const double& iRatio);
  /// λ' of constraint k of iArray into the scratch of the normalised coefficients.
  int NormalizeCoefficients(QORIMathPlateLXYZCArray* iArray, int k, QORChangementVariables* iCV);
  /// From code level 7 on, ioTolerance /= Σ_a 1/D_a over the pinpoints of constraint k.
  int ScaleTolerance(QORIMathPlateLXYZCArray* iArray, int k, QORChangementVariables* iCV,
                     double& ioTolerance);

  // --- Weights and statistics ---

  /// The weights of all constraints (current and previous), 0.
  int AllocateWeights();
  /// iW itself when uniform, else iW / max(t', ε)².
  int InitWeights(double iW, QORChangementVariables* iCV, bool iUniform);
  /// One re-weighting step against the solution; iMaxOrder is not used.
  /// @return 2 a violated weight at its bound; 1 a weight raised; −1 only lowered; 0; 100
  /// on missing input.
  int UpdateWeights(const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy,
                    const QORMathFunctionXY* iFz, QORChangementVariables* iCV,
                    int& oMinViolatedOrder, double& oMaxRatio, int iMaxOrder,
                    QORPlateFELocalRelax* iRelax);
  int DumpWeights() const;
  /// The weighted square of the constraints applied to their own targets, the harmonic
  /// mean of the (scaled) tolerances over the rows, the smallest, the rows and the
  /// constraints above their tolerance. Cached until the weights change.
  int ComputeToleranceStats(double& oLeastSquares, double& oMeanTolerance, double& oMinTolerance,
                            int& oNbRows, QORChangementVariables* iCV, int& oNbViolated);

  // --- Assembly and errors ---

  int FillBandMatrix(QORMathNxNBandSymMatrix* ioM, double* ioSecondMember, QORSingleVarBB* iUBB,
                     QORSingleVarBB* iVBB, QORChangementVariables* iCV) override;
  /// Only while every constraint has its pinpoints at one parameter point.
  int FillSparseLSCMatrix(QORFEMatrix* ioM, double* ioSecondMember, QORSingleVarBB* iUBB,
                          QORSingleVarBB* iVBB, QORChangementVariables* iCV) override;
  int ComputeBasisTables(QORSingleVarBB* iUBB, QORSingleVarBB* iVBB);
  /// (bandV + 1)·NU, the diagonals that cover every constraint's supports; −1 on failure.
  int GetBandWidth(QORSingleVarBB* iUBB, QORSingleVarBB* iVBB, QORChangementVariables* iCV);
  /// Σ_k W_k Σ_r ‖Σ_a κ(r, a) δ_a‖², κ = λ' from code level 7 on in solver units, else λ.
  virtual int ComputeLeastSquares(double& oLeastSquares, QORChangementVariables* iCV,
                                  const QORMathFunctionXY* iFx, const QORMathFunctionXY* iFy,
                                  const QORMathFunctionXY* iFz, bool iDivideValues);
  /// Each constraint's squared error ratio spread at its pinpoints' user (u, v).
  /// @return the sum; −999.0 on missing input.
  double AddErrorsToCuttings(QORChangementVariables* iCV, const QORMathFunctionXY* iFx,
                             const QORMathFunctionXY* iFy, const QORMathFunctionXY* iFz,
                             QORPlateFECutting* ioCutU, QORPlateFECutting* ioCutV,
                             bool iDivideValues, double& oMaxError);
  /// Each constraint's weighted term on the knot arcs of its pinpoints in both directions.
  /// @return the U and V sums added together; −999.0 or −1.0 on failure.
  virtual double EvalErrorPerArc(QORChangementVariables* iCV, const QORMathFunctionXY* iFx,
                                 const QORMathFunctionXY* iFy, const QORMathFunctionXY* iFz,
                                 const QORKnotVector* iKnotsU, const QORKnotVector* iKnotsV,
                                 double* ioErrorPerArcU, double* ioErrorPerArcV,
                                 double* ioRatioPerArcU, double* ioRatioPerArcV,
                                 QORPlateFECutting* ioCutU, QORPlateFECutting* ioCutV,
                                 double& oMaxRatio);

  /// All pinpoints of every constraint lie at one parameter point; cleared for good.
  unsigned char _SamePoint = 1;
  int _NbLXYZ = 0;
  int _NbRows = 0;

 private:
  using Loaded = QORFELinearArray<QORIMathPlateLXYZCArray>;
  /// How the coefficients of a row are read.
  enum class Coefficients { kStored, kOverFactor, kNormalised };
  /// One constraint and its coefficients.
  struct Term : QORFELinearTerm {
    const double* lambda = nullptr;
  };

  bool IsNormalised() const noexcept { return _CodeLevel >= 7; }
  /// Reads constraint k of iArray into ioTerm. @return 0, or 1 after a report.
  int Fetch(QORIMathPlateLXYZCArray* iArray, int k, QORChangementVariables* iCV, Term& ioTerm);
  /// κ of ioTerm into _Kappa. @return 0, or 1 when the normalisation fails.
  int ReadCoefficients(QORIMathPlateLXYZCArray* iArray, int k, QORChangementVariables* iCV,
                       const Term& iTerm, Coefficients iHow);
  /// Per row r, ‖Σ_a κ(r, a) δ_a‖² into _RowErrors, the δ_a residuals of iTerm.
  void RowErrors(const Term& iTerm, QORChangementVariables* iCV, const QORMathFunctionXY* iFx,
                 const QORMathFunctionXY* iFy, const QORMathFunctionXY* iFz, short iDivideValues);
  /// iAtFirstPoint: the bases of every pinpoint of a constraint are those at its first
  /// pinpoint's (u, v), so that all its terms fall on one support (the sparse storage).
  template <class Sink>
  int Assemble(const Sink& iSink, const QORFERhs& iRhs, QORSingleVarBB* iUBB, QORSingleVarBB* iVBB,
               QORChangementVariables* iCV, bool iAtFirstPoint);

  std::vector<Loaded> _LXYZArrays;
  double _Ratio = 0.1;
  double _CachedMeanTolerance = 0.0;
  double _CachedMinTolerance = 1e25;
  double _CachedLeastSquares = 0.0;
  int _MaxRowsPerLXYZ = 0;
  int _NbViolated = 0;
  unsigned char _StatsCached = 0;
  std::vector<double> _ScaledCoeffs;  // λ', row-major
  // Work space, kept between calls so that the loops allocate nothing.
  Term _Term;
  std::vector<double> _Kappa;
  std::vector<QORMathVector> _Residuals;
  std::vector<double> _RowErrors;
};
