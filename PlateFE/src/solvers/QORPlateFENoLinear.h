#pragma once
#include <array>
#include <memory>

#include "PlateFE/src/solvers/QORMathPlateFEImp.h"

class QORAllPinpointConstraintsNL;
class QORFESolver;
class QORFESparsePPMatrix;

/// The non-linear plate solver: the pinpoint term of the criterion grows as
/// (r_c / (t/2))^(2p) for a residual coordinate r_c of a pinpoint of tolerance t, so that
/// with p = 2 and then p = 4 the largest deviations dominate. It minimises
/// J = E² + N (E the energy norm, N the pinpoint term) by modified Newton steps with a
/// parabolic line search, after a quadratic phase (p = 1) that places the knots, then
/// adjusts the weight of N and refines until the changes become small.
///
/// Pinpoint constraints only: with linear-scalar or linear-XYZ constraints Run is the
/// linear solver's. Everything else is the linear solver's.
///
/// Run prints its phases on the trace channel.
class QORPlateFENoLinear : public QORMathPlateFEImp {
 public:
  QORPlateFENoLinear(int iDegreeU, int iDegreeV, int iEnergyOrder);
  ~QORPlateFENoLinear() override;

  // ---- Overrides of the linear solver -----------------------------------------------------
  /// The linear solver's errors during the quadratic phase, the non-linear errors (exponent
  /// 2p) into the given cuttings afterwards. @return 0; the base's code; 666 without
  /// pinpoints.
  int AddErrorsToCuttings(QORPlateFECutting* ioCutU, QORPlateFECutting* ioCutV, double& oSum,
                          bool iFlag, double* ioRatioMax) override;
  void DumpHeader(int iLevel) override;
  void DumpDetails(int iLevel) override;
  /// The Newton iterations at the current weight. @return 0 converged (J stalled); -1 not
  /// converged in 40 iterations; 1 no engine or a failed first step; 666 a failed line
  /// search.
  int SolveNL(double& oEE, double& oEQ) override;
  /// The three non-linear matrices, during the power phases only. @return 0; 1.
  int InitNLMatrices(short iMode) override;
  /// Stores at least 3 (a negative level gives 3) and pushes it into the containers and
  /// the engine.
  void SetCodeLevel(int iLevel) override;
  /// The schedule: initial weight, quadratic phase, power phases 4 and 8, then weight
  /// adjustments and refinements. @return 0; a positive code of a failed step; 3 for a
  /// rational surface; the linear run's code with linear constraints or a percent container;
  /// 1 when memory runs out or the kernel refuses a step.
  int Run() override;

  // ---- The non-linear steps ---------------------------------------------------------------
  /// Assembles the pinpoint term (second members only when iRhsOnly). @return N; 1.0 on a
  /// failure.
  double FillMatrixNL(bool iRhsOnly);
  /// Assembly step by mode: 1 energy matrix, 2 pinpoint term, 3 energy term.
  int BuildSystemNL(int iMode, int iArg, bool iKeep);
  /// One Newton step: solves for the increments and moves the poles. @return 0; 1; 2000
  /// for a failed solve.
  int SolveStepNL(bool iKeep);
  /// The parabolic line search between the previous poles and the full step. @return the
  /// criterion reached; -666.0 on a failure.
  double OptimNL(const double* iOldX, const double* iOldY, const double* iOldZ, double iJ0,
                 double iJ1);

  /// The phases of Run (Run passes iX = 1.0).
  double InitialWeight();
  int PhaseAQuadratique(double iW, double iX, double* ioEE, double* ioEQ, double* ioErrMax);
  int PhaseAPuissance(double iW, double iX, double* ioEE, double* ioEQ, double* ioErrMax);
  int PhaseB(double* ioW, double iX, double* ioEE, double* ioEQ, double* ioErrMax, double* oDiffEE,
             double* oDiffErr);
  int PhaseC(double iW, double iX, double* ioEE, double* ioEQ, double* ioErrMax, double* oDiffEE,
             double* oDiffErr);

  int GetPowerIndex() const noexcept { return _PowerIndex; }
  int GetNumberOfPhasesB() const noexcept { return _NbPhaseB - 1; }
  int GetNumberOfPhasesC() const noexcept { return _NbPhaseC - 1; }
  bool IsNonLinearActive() const noexcept { return _NonLinearActive != 0; }
  bool HasNonLinearMatrices() const noexcept { return _SparseNL != 0; }

 protected:
  /// Kind 0 makes the non-linear pinpoint container, so that it comes back after
  /// RemoveAllConstraints; kind 1 the percent container.
  void CreatePPCContainer(short iKind) override;

 private:
  // The body of Run, which runs it in the solver's frame.
  int RunPhases();
  struct Newton;
  // The steps of SolveNL.
  int RestorePreviousStep(Newton& ioS);
  double LargestMove(const Newton& iS) const;
  int MeasureStep(Newton& ioS, double& oJ);

  QORAllPinpointConstraintsNL* NLPinpoints() const;
  /// The largest |r_c| / (t/2); a negative value on a failure.
  double ErrorNL() const;
  /// ErrMax^(2p) by repeated multiplication.
  double PowerOfError(double iErrMax) const;
  /// The energy norm of the engine's current solution.
  double Energy() const;
  /// Writes the engine's solution into the poles of the working surface. @return 0; 1.
  int SolutionToPoles();
  void DropNLMatrices();
  int NumberOfVariables() const;
  /// Prints the spans of the working surface. @return spans U × spans V (iPatches without one).
  int PrintSpans(int iPatches) const;

  int _PowerIndex = 1;
  double _PhaseAThreshold = 10.0;
  double _ErrMaxTarget = 0.075;
  int _NbPhaseB = 1;
  int _NbPhaseC = 1;
  std::array<std::unique_ptr<QORFESolver>, 3> _NLSolvers;           // x, y, z
  std::array<std::unique_ptr<QORFESparsePPMatrix>, 3> _NLMatrices;  // x, y, z
  unsigned char _SparseNL = 0;
};
