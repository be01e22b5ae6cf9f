#pragma once
#include <memory>
#include <vector>

#include "PlateFE/src/solvers/QORMathPlateFEImp.h"
#include "QORPlateFEOptimUVOption.h"

class QORAllPinpointConstraintsUV;
class QORFEMatrix;

/// The plate solver that also moves the (u, v) of the pinpoints of chosen arrays along the
/// surface to deform, to lower the plate criterion J (half the weighted least squares plus
/// the energy, at the solved poles). A sliding point keeps its orders; its targets follow
/// the surface to deform at its new (u, v).
///
/// The unknowns X = (u_1, v_1, ..., u_m, v_m) are the solver parameters of the m sliding
/// points, in the container's order. After phase 1 of the engine, OptimUV runs conjugate
/// gradients with three-point line searches, first on parameters activated progressively
/// by their gradient, then on a fixed active set; a penalty r⁴ keeps the points in the
/// band between the internal box (the surface before its extension) and the external box
/// (the surface to deform). Then phase 1 runs again on the moved points.
///
/// Traces: every step prints on the trace channel.
class QORPlateFEOptimUVImp : public QORMathPlateFEImp {
 public:
  QORPlateFEOptimUVImp(int iDegreeU, int iDegreeV, int iEnergyOrder);
  ~QORPlateFEOptimUVImp() override;

  void DumpHeader(int iLevel) override;
  void DumpDetails(int iLevel) override;
  /// The optimisation, after phase iPhase of the engine.
  /// @return 0 (also when nothing can be optimised, the plate untouched); 1 when a step
  /// failed; -110 when the re-run phase 1 was interrupted; 666 without engine.
  int OptimUV(int iPhase, double& ioEQ, double& ioEE, double& ioW, double& ioR) override;
  QORPlateFEOptimUVOption* GetOptimUVOption() override { return _Option.get(); }
  /// Also unbinds the option; the next Add of pinpoints binds it to a new container.
  void RemoveAllConstraints() override;
  /// The sliding container made at construction holds nothing yet, so a first percent
  /// array still makes the percent kind, as on the linear solver; nothing slides then.
  void AddPercentPinpointConstraints(QORIMathPlatePPCArray* iArray, const double* iTolerances,
                                     const double* iPercent) override;
  /// The linear solver's run; 666 also when the sliding container holds no array.
  int Run() override;

  // ---- Data and criterion ---------------------------------------------------------------
  /// Arrays, boxes and X for a new optimisation. @return 0; 1 (also without sliding
  /// points).
  int InitOptimUVTools();
  /// The internal and external boxes, once per object. @return 0; 1.
  int ComputeBounds();
  /// The limits of a limited surface, else its knot range. @return 0; 1 without surface.
  static int GetSurfaceLimits(const QORMathNurbsBipar* iSurface, double& a0, double& a1, double& b0,
                              double& b1);
  /// @return 1 when a point of X lies outside the external box; 0 inside; -1 on error.
  int IsOutsideExternalDomain(const double* X);
  /// Per coordinate of X outside its internal interval, r = the share of the band it has
  /// crossed and der = ±1/band: pen = r⁴ (iGradientForm 0) or r³. The arrays are made
  /// when null. @return true when a coordinate lies outside its internal interval.
  bool BoundPenalty(const double* X, std::vector<double>& ioPen, std::vector<double>& ioDer,
                    int iGradientForm);
  /// Adds the penalty's gradient to ioGrad. @return true when the gradient is null.
  bool AddPenaltyGradient(const double* X, double* ioGrad);
  void MarkMovedPinpoints(const double* iLoaded, const double* X);
  /// Moves the marked points of the container to X. @return 0; 1; -1.
  int LoadMovedPinpoints(const double* X);
  /// The criterion at X (with the penalty when iPenalty is not 0); -1.0 on a failure.
  double EvalJ(const double* X, double iPenalty);
  /// Σ (½ M x − b)·x + c over the three blocks; -1.0 on a failure, 0 for a negative value.
  static double myStaticComputeValue(QORFEMatrix* iM, const double* iB, const double* iX,
                                     double iC);

  // ---- Descent -----------------------------------------------------------------------------
  int ConjugateGradient(bool iActiveFixed, int iMaxIter);
  void UpdateActiveParameters(const double* G, double& oNormActive, double& oNormInactive,
                              bool iInit, bool iByPair, bool iOnlyNorms, bool iDecrease);
  int BetaKmoins1(const double* G, const double* Gold, const double* S, double& oBeta,
                  int iFormula);
  double InitialStep(const double* G, const double* S, double& oSG, double iJRef, double& ioRatio,
                     int iFirst);
  /// A bracket α0 < α1 < α2 of the minimum of J along S from X. @return the number of
  /// failures (0 when the bracket holds).
  int InitSchema3Points(const double* X, double& ioJX, const double* S, double iSG, double& oA0,
                        double& oA1, double& oA2, double& oJ0, double& oJ1, double& oJ2,
                        double& ioAlpha);
  /// The line search along S from X. @return 0 when it lowered J; 1.
  int OptimUVOnOneDirection(const double* X, const double* S, double iAlpha, double iSG);
  void TestConvergenceUV(int k, const double* G, const double* Xprev, bool& oConverged, bool iCheck,
                         bool iPrint);

  // ---- Read by the tests ------------------------------------------------------------------
  int GetNumberOfParameters() const noexcept { return _NbParam; }
  const double* GetParameters() const noexcept { return _X.empty() ? nullptr : _X.data(); }
  const double* GetGradient() const noexcept { return _Grad.empty() ? nullptr : _Grad.data(); }
  const double* GetBounds() const noexcept { return _Bounds.empty() ? nullptr : _Bounds.data(); }
  double GetBestCriterion() const noexcept { return _JBest; }
  double GetStartCriterion() const noexcept { return _JStart; }
  void SetStartCriterion(double iJ) noexcept { _JStart = iJ; }
  int GetNumberOfEvaluations() const noexcept { return _NbEvalJ; }
  /// OptimUV keeps the system of the points that do not move between its criteria; outside
  /// it every complete fill assembles all points, unless this switches the keeping on.
  void SetKeepFixedPart(bool iKeep) {
    _KeepFixedPart = iKeep;
    _FixedPart = FixedPart();
  }
  /// The gradient of the criterion at the loaded parameters: the container's, then the
  /// penalty's. @return 0; 1.
  int ComputeGradient(const double* X, double* oGrad);

 protected:
  /// Kind 0 makes the sliding container and binds the option to it.
  void CreatePPCContainer(short iKind) override;

 private:
  QORAllPinpointConstraintsUV* SlidingPinpoints() const;
  /// OptimUV, its fixed part kept from one criterion to the next.
  int OptimizeSlidingPoints(int iPhase, double& ioEQ, double& ioEE, double& ioW, double& ioR);
  // OptimUV, step by step; they share one state.
  struct SlidingRun;
  /// @return false when a conjugate-gradient run failed.
  bool AlternateActiveSets(SlidingRun& ioRun);
  bool ProgressivePass(SlidingRun& ioRun, bool& oConverged);
  bool FixedPass(SlidingRun& ioRun, bool& oConverged);
  bool PassConverged(double iJBefore, const char* iSmallDecrease) const;
  bool GradientConverged() const;
  int SlidingFailure() const;
  void TraceSlidingSummary(const SlidingRun& iRun, double iJ) const;
  /// max |G_i| over the active parameters, and over the inactive ones; 0 over none.
  void GradientNorms(const double* G, double& oNormActive, double& oNormInactive) const;
  int NumberOfPoints() const noexcept { return _NbParam / 2; }
  int FillPartially(const double* X);
  int FillCompletely(const double* X);
  /// True when the fixed part holds every term but those of the points marked moved, at
  /// their loaded positions.
  bool FixedPartServes(QORFEMatrix& iSystem) const;
  /// The complete fill without the moved points' terms, kept as the fixed part, then those
  /// terms. @return 0; 1.
  int FillKeepingFixedPart(QORFEMatrix& ioSystem);
  /// The system matrix when it is of the tensor-product type, else null.
  QORFEMatrix* TensorSystem() const;
  void PrintActive(const char* iHead) const;
  // The descent, step by step; they share one state.
  struct DescentState;
  void StartDescent(DescentState& ioState, bool iActiveFixed);
  int LoadBestParameters();
  int DescentGradient(DescentState& ioState, std::vector<double>& oG, bool& oNull);
  /// @return false when the conjugate coefficient cannot be computed.
  bool SearchAlongDirection(DescentState& ioState);
  bool ConjugateStep(DescentState& ioState);
  int GradientAfterStep(DescentState& ioState);
  void UpdateDescentActiveSet(DescentState& ioState);
  void TestDescentConvergence(DescentState& ioState);
  int FinishDescent(DescentState& ioState);
  void SelectNextActiveSet(const std::vector<double>& iXstart);
  // The criterion along a line, and the bracket's steps on it.
  struct Line;
  double CriterionAlong(Line& ioLine, double iA);
  struct BracketSearch;
  bool LeaveFlatStart(BracketSearch& ioSearch, double iJX);
  bool DoubleWhileFalling(BracketSearch& ioSearch, double& ioJX);
  void ShrinkOvershoot(BracketSearch& ioSearch, double iJX, double iSG);
  void SearchBackwards(BracketSearch& ioSearch);
  int BracketDefects(const BracketSearch& iSearch) const;
  // The line search's parabolic refinement, step by step; they share one state.
  struct ParabolicSearch;
  bool RefineBracket(ParabolicSearch& ioSearch, int iPass);
  static bool IsConvexBracket(ParabolicSearch& ioSearch, int iPass);
  static double SafeguardedStep(const ParabolicSearch& iSearch);
  static void TakeStep(ParabolicSearch& ioSearch, double t);
  static bool IsOrderedBracket(const ParabolicSearch& iSearch);
  static void UpdateSlopeAtMiddle(ParabolicSearch& ioSearch, int iPass);
  static void TraceFinalSlope(const ParabolicSearch& iSearch);

  std::unique_ptr<QORPlateFEOptimUVOption> _Option;
  double _JStart = 0.0;
  std::vector<double> _X;
  double _JBest = 1.3e101;
  double _Eps = 1e-9;
  int _NbParam = 0;
  std::vector<double> _Grad;
  std::vector<double> _GradInit;
  std::vector<double> _Bounds;  // internal u0, u1, v0, v1, then external, solver parameters
  std::unique_ptr<QORMathFunctionXY> _SupportFX, _SupportFY, _SupportFZ;
  std::unique_ptr<QORDmxNurbsBipar> _BestSurface;
  double _RatioInactif = 0.75;
  std::vector<unsigned char> _Active;  // per parameter
  std::vector<unsigned char> _Moved;   // per sliding point
  unsigned char _Filled = 0;
  int _NbActive = 0;
  int _NbEvalJ = 0;
  int _NbEvalGrad = 0;
  int _NbIter = 0;
  std::vector<double> _XLoaded;
  // Along one line search the same points move while the others keep their terms: the
  // system of the others (and of the energy) is kept and the moved points' terms are added
  // to it, instead of assembling every point at each criterion.
  struct FixedPart {
    std::unique_ptr<QORFEMatrix> matrix;
    std::vector<double> rhs;
    std::vector<unsigned char> moved;  // the points left out
    std::vector<unsigned> loads;       // the loads of every point when it was made
    const QORSingleVarBB* basisU = nullptr;
    const QORSingleVarBB* basisV = nullptr;
  };
  FixedPart _FixedPart;
  bool _KeepFixedPart = false;   // only while OptimUV runs: the engine's own phases change
                                 // weights and knots
  std::vector<unsigned> _Loads;  // per sliding point, the moves loaded into the container
  bool _Interrupted = false;     // a solve of the criterion was refused by the progress bar
};
