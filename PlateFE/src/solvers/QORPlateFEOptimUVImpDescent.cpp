// The optimisation of the sliding parameters: conjugate gradients on progressively and
// then fixed active sets, each line search a three-point bracket refined by safeguarded
// parabolic steps.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "PlateFE/src/containers/QORAllPinpointConstraintsUV.h"
#include "PlateFE/src/engine/QORMathPlateFEBasic.h"
#include "PlateFE/src/engine/QORMathPlateFEBasicInternal.h"
#include "PlateFE/src/solvers/QORPlateFEOptimUVImp.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORMathFunctionXY.h"
#include "math/QORTolerance.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
// The scales of the current optimisation, shared by every solver of the process: the
// line search's σ (1 / the largest active gradient) and the σ by which β is divided.
double gSigma = 1.0;
double gSigmaBeta = 1.0;

constexpr double kCriterionDivisor = 2000.0;
constexpr double kSmallDecrease = 1.0001;
constexpr double kActiveGradientDone = 1e-7;
constexpr double kAbsoluteGradient = 1e-9;
constexpr double kRelativeGradient = 1e-6;
constexpr double kOrthogonality = 1e-5;
constexpr double kStillMove = 1e-6;
constexpr double kStillCriterion = 1e-8;
constexpr double kNoMove = 1e-20;
constexpr double kFirstRatio = 0.9;
constexpr double kRatioDecrease = 0.25;
constexpr int kLineSearchPasses = 10;
constexpr double kTinyBracket = 10000.0;
constexpr double kFlatSlope = 0.002;
constexpr double kSlopeSignificant = 1e-6;
constexpr double kSlopeZero = 1e-4;
constexpr double kMinimalDisplacement = 1e-8;
// A bound on the doublings of a step, whose end the data decide.
constexpr int kMaxDoublings = 60;
// Positions of the parabolic step measured as a share of the bracket.
constexpr double kSideShare = 0.1;

QORHYXOutput& Trace() {
  return QORHYXOutput::GetOut();
}

double MaxAbs(const std::vector<double>& iV) {
  double m = 0.0;
  for (double x : iV) m = std::max(m, std::fabs(x));
  return m;
}

double Dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

// Three values within iEps of each other, the middle one lowest: the bracket of a flat
// minimum.
bool IsFlatMinimum(const double J[3], double iEps) {
  return std::fabs(J[0] - J[1]) < iEps && std::fabs(J[1] - J[2]) < iEps &&
         std::fabs(J[0] - J[2]) < iEps && J[1] < J[0] && J[1] < J[2];
}

// Three abscissas that should increase and do not.
void TraceDisorder(const char* iWho, double a0, double a1, double a2) {
  Trace() << iWho << ": les Alphak ne sont pas dans l'ordre croissant\n(Alpha0, Alpha1, Alpha2) = ("
          << a0 << ", " << a1 << ", " << a2 << ")" << QORendl;
}
}  // namespace

// ---- OptimUV ---------------------------------------------------------------------------

int QORPlateFEOptimUVImp::OptimUV(int iPhase, double& ioEQ, double& ioEE, double& ioW,
                                  double& ioR) {
  _FixedPart = FixedPart();
  _KeepFixedPart = true;
  const int r = OptimizeSlidingPoints(iPhase, ioEQ, ioEE, ioW, ioR);
  _KeepFixedPart = false;
  _FixedPart = FixedPart();
  return r;
}

// What OptimUV carries from one pass to the next.
struct QORPlateFEOptimUVImp::SlidingRun {
  double J0 = 0.0;       // J before the optimisation, known after the first run
  double Jtarget = 0.0;  // J0 / kCriterionDivisor: below it J has fallen far enough
  double g0 = 0.0;       // max |∂J/∂X_i| before the optimisation
  bool first = true;
  bool progressive = true;  // the next run chooses its active parameters as it goes
};

int QORPlateFEOptimUVImp::OptimizeSlidingPoints(int iPhase, double& ioEQ, double& ioEE, double& ioW,
                                                double& ioR) {
  Trace() << "\n################### OptimUV apres phase " << iPhase << " de PlateFE" << QORendl;
  if (!_Engine) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  _Engine->BuildSystem(1, 0, false);
  // Linear constraints need another storage than the tensor product the sliding terms
  // are assembled into: nothing can be optimised then.
  const int status = TensorSystem() ? InitOptimUVTools() : kFailure;
  if (!TensorSystem() || _NbParam == 0) {
    Trace() << "\nLes U,V ne peuvent pas etre optimises" << QORendl;
    Trace() << "\n################### FIN OptimUV apres phase " << iPhase << QORendl;
    return kSuccess;
  }
  if (status != kSuccess) return kFailure;

  SlidingRun run;
  if (!AlternateActiveSets(run)) return SlidingFailure();
  const double J = EvalJ(_X.data(), 0.0);
  if (J == -1.0 || _Interrupted) return SlidingFailure();
  TraceSlidingSummary(run, J);
  if (iPhase == 1) {
    // The plate is solved again with the moved points.
    const int r = _Engine->Phase1(ioEQ, ioEE, ioW, ioR, 0);
    if (r == kInterrupted || r == kFailure) return r;
  }
  Trace() << "\n################### FIN OptimUV apres phase " << iPhase << QORendl;
  return kSuccess;
}

// A run that chooses its active parameters from the gradient finds the points that matter;
// a run on that set then converges on them. They alternate until J has fallen to its
// target, the gradient vanishes or a run hardly lowers J.
bool QORPlateFEOptimUVImp::AlternateActiveSets(SlidingRun& ioRun) {
  // Every pass that goes on has lowered J by the factor kSmallDecrease, and J stays above
  // Jtarget > 0: the loop ends by itself.
  while (_JBest > ioRun.Jtarget) {
    bool converged = false;
    if (ioRun.progressive && !ProgressivePass(ioRun, converged)) return false;
    if ((_NbActive < 2 && _NbActive < _NbParam) || converged) break;
    if (!FixedPass(ioRun, converged)) return false;
    if (converged) break;
  }
  if (ioRun.Jtarget >= _JBest)
    Trace() << "\n\n##### Convergence sur le critere: J a ete divise par 2000" << QORendl;
  return true;
}

// The first run also fixes the start values: J0 and the gradient before any move.
bool QORPlateFEOptimUVImp::ProgressivePass(SlidingRun& ioRun, bool& oConverged) {
  const double Jbefore = _JBest;
  if (ConjugateGradient(false, NumberOfPoints() + 6) != kSuccess) return false;
  if (ioRun.first) {
    ioRun.J0 = _JStart;
    ioRun.Jtarget = ioRun.J0 / kCriterionDivisor;
    ioRun.g0 = MaxAbs(_GradInit);
    ioRun.first = false;
  }
  oConverged = PassConverged(Jbefore, "\n##### Convergence par faible diminution du critere");
  return true;
}

// Once the gradient has vanished on the fixed set, the next run looks for other points.
bool QORPlateFEOptimUVImp::FixedPass(SlidingRun& ioRun, bool& oConverged) {
  const double Jbefore = _JBest;
  PrintActive("\n\n##### Les ");
  if (ConjugateGradient(true, _NbActive + 6) != kSuccess) return false;
  double activeNorm = 0.0, inactiveNorm = 0.0;
  GradientNorms(_Grad.data(), activeNorm, inactiveNorm);
  Trace() << "Norme du gradient"
          << " sur les actifs = " << activeNorm << QORendl;
  ioRun.progressive = activeNorm <= kActiveGradientDone;
  oConverged = PassConverged(Jbefore, "\n\n##### Convergence par faible diminution du critere");
  return true;
}

// A pass converges with the gradient, or when J fell by less than the factor kSmallDecrease.
bool QORPlateFEOptimUVImp::PassConverged(double iJBefore, const char* iSmallDecrease) const {
  bool converged = GradientConverged();
  if (_JBest * kSmallDecrease > iJBefore) {
    Trace() << iSmallDecrease << QORendl;
    converged = true;
  }
  return converged;
}

// The gradient is small absolutely, or relatively to the gradient before the optimisation.
bool QORPlateFEOptimUVImp::GradientConverged() const {
  Trace() << "Norme du gradient"
          << " total = " << MaxAbs(_Grad) << QORendl;
  bool absolute = true, relative = true;
  for (int i = 0; i < _NbParam; ++i) {
    absolute = absolute && std::fabs(_Grad[i]) <= kAbsoluteGradient;
    relative = relative && std::fabs(_Grad[i]) <= kRelativeGradient * std::fabs(_GradInit[i]);
  }
  if (absolute || relative)
    Trace() << "\n\n##### Convergence sur le gradient: "
            << (relative ? "||GradJ|| < 1.e-6 * ||GradJ avant OptimUV||" : "||GradJ|| < 1.e-9")
            << QORendl;
  return absolute || relative;
}

// A criterion refused by the progress bar is an interruption, not a failure.
int QORPlateFEOptimUVImp::SlidingFailure() const {
  return _Interrupted ? QORPlateFEEngine::InterruptWarning(QOR_HERE) : kFailure;
}

void QORPlateFEOptimUVImp::TraceSlidingSummary(const SlidingRun& iRun, double iJ) const {
  const double g = MaxAbs(_Grad);
  Trace() << "#####\n##### Critere J avant OptimUV = " << iRun.J0
          << "\n##### Critere J apres OptimUV = " << iJ
          << "\n#####\n##### Gradient J avant OptimUV = " << iRun.g0
          << "\n##### Gradient J apres OptimUV = " << g << "\n#####\n##### " << _NbEvalJ
          << " evaluations du critere  (" << (_NbIter ? _NbEvalJ / _NbIter : 0) << " eval/iter)"
          << "\n##### " << _NbEvalGrad << " evaluations du gradient en U,V"
          << "\n##### " << _NbIter << " iterations\n"
          << QORendl;
}

void QORPlateFEOptimUVImp::PrintActive(const char* iHead) const {
  Trace() << iHead << _NbActive << " parametres actifs sont : \n##### ";
  for (int i = 0; i < _NbParam; ++i)
    if (_Active[i]) Trace() << i << "  ";
  Trace() << QORendl;
}

// ---- Conjugate gradient ----------------------------------------------------------------

// What the descent carries from one iteration to the next.
struct QORPlateFEOptimUVImp::DescentState {
  QORAllPinpointConstraintsUV* sliding = nullptr;
  bool activeFixed = false;
  std::vector<double> Xstart, Xline, Xprev, Gold, G, Sold, S;
  double Jprev = 0.0, ratio = 0.0, sg = 0.0;
  bool failed = false, lsFail = false, converged = false, stopped = false, decrease = false;
  int stopCount = 0, k = 0, phase = 2, lsResult = 0;
};

// Phase 2 only takes the gradient at the start, phase 1 is a steepest-descent step and
// phase 0 the conjugate steps that follow.
int QORPlateFEOptimUVImp::ConjugateGradient(bool iActiveFixed, int iMaxIter) {
  DescentState s;
  s.sliding = dynamic_cast<QORAllPinpointConstraintsUV*>(_PPCs.get());
  if (!s.sliding) return staticErrorPtrNULL(QOR_HERE, kFailure);
  StartDescent(s, iActiveFixed);
  while (!s.stopped && !s.failed && s.k < iMaxIter) {
    if (!SearchAlongDirection(s)) {
      s.failed = true;
      break;
    }
    if (GradientAfterStep(s) != 0) return kFailure;
    UpdateDescentActiveSet(s);
    if (s.phase != 2) TestDescentConvergence(s);
    ++s.k;
    s.phase = std::max(s.phase - 1, 0);
    if (s.stopCount > 2) break;
  }
  const int r = FinishDescent(s);
  SelectNextActiveSet(s.Xstart);
  return r;
}

void QORPlateFEOptimUVImp::StartDescent(DescentState& ioState, bool iActiveFixed) {
  ioState.activeFixed = iActiveFixed;
  if (!iActiveFixed) {
    _RatioInactif = 0.75;
    _NbActive = 0;
    Trace() << "\n##### Les parametres sont actives progressivement" << QORendl;
  } else {
    Trace() << "##### Les parametres actifs sont fixes" << QORendl;
  }
  const auto n = static_cast<std::size_t>(_NbParam);
  ioState.Xstart = ioState.Xline = ioState.Xprev = _X;
  ioState.Gold.assign(n, 0.0);
  ioState.G.assign(n, 0.0);
  ioState.Sold.assign(n, 0.0);
  ioState.S.assign(n, 0.0);
  _JStart = EvalJ(_X.data(), 0.0);
  ioState.failed = _JStart == -1.0;
  ioState.Jprev = _JStart;
}

// The container at the best parameters, for the gradient.
int QORPlateFEOptimUVImp::LoadBestParameters() {
  MarkMovedPinpoints(_XLoaded.data(), _X.data());
  int r = LoadMovedPinpoints(_X.data());
  if (_BestSurface) r += SetInitSurface(_BestSurface.get());
  return r;
}

int QORPlateFEOptimUVImp::DescentGradient(DescentState& ioState, std::vector<double>& oG,
                                          bool& oNull) {
  int r = ioState.sliding->ComputeGradientUV(oG.data(), _SupportFX.get(), _SupportFY.get(),
                                             _SupportFZ.get(), _InitFX.get(), _InitFY.get(),
                                             _InitFZ.get(), _ChangementVariables.get());
  oNull = AddPenaltyGradient(_X.data(), oG.data());
  return r;
}

bool QORPlateFEOptimUVImp::SearchAlongDirection(DescentState& ioState) {
  DescentState& s = ioState;
  if (s.phase == 1) {
    const double alpha = InitialStep(s.G.data(), s.S.data(), s.sg, s.Jprev, s.ratio, 1);
    s.lsResult = OptimUVOnOneDirection(s.Xline.data(), s.S.data(), alpha, s.sg);
  } else if (s.phase == 0) {
    if (!ConjugateStep(s)) return false;
  }
  if (s.phase != 0 || s.lsResult == 0)
    s.Xline = _X;
  else
    s.lsFail = true;
  return true;
}

// A failed line search, a null direction or one that does not descend restarts from the
// steepest descent.
bool QORPlateFEOptimUVImp::ConjugateStep(DescentState& ioState) {
  DescentState& s = ioState;
  const int n = _NbParam;
  bool nullDirection = false;
  if (!s.lsFail) {
    double beta = 0.0;
    if (BetaKmoins1(s.G.data(), s.Gold.data(), s.S.data(), beta, 1) != kSuccess) return false;
    s.Sold = s.S;
    for (int i = 0; i < n; ++i) s.S[i] = (beta * s.S[i] - s.G[i]) * gSigma;
    if (std::all_of(s.S.begin(), s.S.end(), [](double v) { return v == 0.0; })) {
      ++s.stopCount;
      Trace() << "OptimUV a converge " << s.stopCount << " fois par S nul\n" << QORendl;
      if (s.stopCount == 2) Trace() << "\nConvergence en " << s.k << " iterations" << QORendl;
      s.converged = nullDirection = true;
    }
    s.sg = 0.0;
    for (int i = 0; i < n; ++i)
      if (s.S[i] != 0.0 && s.G[i] != 0.0) s.sg += s.S[i] * s.G[i];
    Trace() << "  Si.Gi = " << s.sg << "   S.G.NormGrad = " << s.sg / gSigma << QORendl;
  }
  if (s.lsFail || nullDirection || s.sg >= 0.0) {
    Trace() << "  ReInitialise !! " << QORendl;
    for (int i = 0; i < n; ++i) s.S[i] = -gSigma * s.G[i];
    s.decrease = s.converged;
  } else {
    s.decrease = false;
  }
  s.Xprev = s.Xline;
  s.Gold = s.G;
  const double alpha = InitialStep(s.G.data(), s.S.data(), s.sg, s.Jprev, s.ratio, 0);
  s.Jprev = _JBest;
  s.lsFail = false;
  s.lsResult = OptimUVOnOneDirection(s.Xline.data(), s.S.data(), alpha, s.sg);
  return true;
}

// @return the sum of the failure codes of loading and of the gradient.
int QORPlateFEOptimUVImp::GradientAfterStep(DescentState& ioState) {
  DescentState& s = ioState;
  int r = s.phase != 2 ? LoadBestParameters() : kSuccess;
  bool nullGradient = false;
  r += DescentGradient(s, s.G, nullGradient);
  if (nullGradient) {
    Trace() << "Arret de OptimUV: Gradient nul donc U,V optimaux" << QORendl;
    s.stopped = true;
  }
  if (s.phase != 2) r += LoadMovedPinpoints(_XLoaded.data());
  if (r != 0) return r;

  if (s.phase == 2) {
    _GradInit = s.G;
  } else {
    const double next = Dot(s.S, s.G);
    Trace() << "  Sn+1 . Gn+1 = " << next << "  S.G.NormGrad = " << next / gSigma << QORendl;
    if (std::fabs(next / gSigma) > kOrthogonality)
      Trace() << "         S et G non orthogonaux !" << QORendl;
  }
  Trace() << _NbEvalJ << " evaluations du critere\n"
          << _NbEvalGrad << " evaluations du gradient en U,V" << QORendl;
  return 0;
}

// The gradient is scaled by the norm of its active part and cut to the active parameters.
void QORPlateFEOptimUVImp::UpdateDescentActiveSet(DescentState& ioState) {
  DescentState& s = ioState;
  const int n = _NbParam;
  double nA = 0.0, nI = 0.0;
  if (s.phase == 2 && !s.activeFixed) {
    UpdateActiveParameters(s.G.data(), nA, nI, true, true, false, s.decrease);
  } else {
    UpdateActiveParameters(s.G.data(), nA, nI, false, true, s.activeFixed, s.decrease);
    if (s.phase != 2) gSigmaBeta = gSigma;
  }
  gSigma = nA > _Eps ? 1.0 / nA : 1.0;
  if (s.phase == 2) gSigmaBeta = gSigma;
  for (int i = 0; i < n; ++i)
    if (!_Active[i]) s.G[i] = 0.0;
  if (s.phase == 2) {
    s.Gold = s.G;
    for (int i = 0; i < n; ++i) s.S[i] = -gSigma * s.G[i];
  }
  if (s.phase == 0 && !s.activeFixed && nA < nI) s.lsFail = true;
}

// Parameters that hardly move under a criterion that hardly changes also count as converged.
void QORPlateFEOptimUVImp::TestDescentConvergence(DescentState& ioState) {
  DescentState& s = ioState;
  const int n = _NbParam;
  if (!s.stopped && !s.failed)
    TestConvergenceUV(s.k, s.G.data(), s.Xprev.data(), s.converged, true, true);
  if (!s.converged) {
    double d = 0.0;
    for (int i = 0; i < n; ++i) d = std::max(d, std::fabs(_X[i] - s.Xprev[i]));
    if (d >= kStillMove && std::fabs(s.Jprev - _JBest) >= kStillCriterion) {
      s.stopCount = 0;
    } else {
      Trace() << "\nConvergence en " << s.k << " iterations" << QORendl;
      s.converged = true;
    }
  }
  if (s.converged) {
    s.lsFail = true;
    ++s.stopCount;
  }
}

// A failed iteration falls back to the parameters before it; the gradient is left at the
// best parameters for the caller.
int QORPlateFEOptimUVImp::FinishDescent(DescentState& ioState) {
  DescentState& s = ioState;
  _NbIter += s.k;
  if (s.failed) {
    _X = s.Xprev;
    _JBest = EvalJ(s.Xprev.data(), 0.0);
  }

  MarkMovedPinpoints(_XLoaded.data(), _X.data());
  int r = LoadMovedPinpoints(_X.data());
  Trace() << "Critere J avant ConjugateGradient = " << _JStart
          << "\nCritere J apres ConjugateGradient = " << _JBest << QORendl;
  if (_BestSurface) SetInitSurface(_BestSurface.get());
  bool nullGradient = false;
  r += DescentGradient(s, _Grad, nullGradient);
  r += LoadMovedPinpoints(_XLoaded.data());
  return r;
}

// The active set of the next run: the points that moved most in this one.
void QORPlateFEOptimUVImp::SelectNextActiveSet(const std::vector<double>& iXstart) {
  double total = 0.0;
  std::vector<double> moved(NumberOfPoints());
  for (int p = 0; p < NumberOfPoints(); ++p) {
    moved[p] = std::hypot(_X[2 * p] - iXstart[2 * p], _X[2 * p + 1] - iXstart[2 * p + 1]);
    total += moved[p];
  }
  const double t = _NbActive > 0 ? std::max(kMinimalDisplacement, total / (0.5 * _NbActive))
                                 : kMinimalDisplacement;
  _NbActive = 0;
  for (int p = 0; p < NumberOfPoints(); ++p) {
    const unsigned char on = moved[p] >= t ? 1 : 0;
    _Active[2 * p] = _Active[2 * p + 1] = on;
    _NbActive += 2 * on;
  }
}

void QORPlateFEOptimUVImp::UpdateActiveParameters(const double* G, double& oNormActive,
                                                  double& oNormInactive, bool iInit, bool,
                                                  bool iOnlyNorms, bool iDecrease) {
  if (!G || static_cast<int>(_Active.size()) < _NbParam) return staticWarningPtrNULL(QOR_HERE);
  if (iInit) std::fill(_Active.begin(), _Active.end(), 1);
  GradientNorms(G, oNormActive, oNormInactive);
  Trace() << "\n  Norme Actif = " << oNormActive << "  Norme InActif = " << oNormInactive
          << QORendl;
  if (iOnlyNorms) return;
  const int points = _NbParam / 2;
  if (iInit) {
    const double t = _RatioInactif * oNormActive;
    _NbActive = 0;
    for (int p = 0; p < points; ++p) {
      const unsigned char on = (std::fabs(G[2 * p]) > t || std::fabs(G[2 * p + 1]) > t) ? 1 : 0;
      _Active[2 * p] = _Active[2 * p + 1] = on;
      _NbActive += 2 * on;
    }
  } else {
    if (oNormInactive <= oNormActive && !iDecrease) return;
    if (iDecrease) {
      _RatioInactif *= kRatioDecrease;
      Trace() << "Diminution de _RatioInactif: " << _RatioInactif << QORendl;
    }
    const double t = _RatioInactif * oNormInactive;
    for (int p = 0; p < points; ++p) {
      if (std::fabs(G[2 * p]) <= t && std::fabs(G[2 * p + 1]) <= t) continue;
      for (int c = 0; c < 2; ++c)
        if (!_Active[2 * p + c]) {
          _Active[2 * p + c] = 1;
          ++_NbActive;
        }
    }
  }
  Trace() << "  --------- " << _NbActive << " parametre(s) a optimiser"
          << ":  ";
  for (int i = 0; i < _NbParam; ++i)
    if (_Active[i]) Trace() << i << "  ";
  Trace() << QORendl;
}

void QORPlateFEOptimUVImp::GradientNorms(const double* G, double& oNormActive,
                                         double& oNormInactive) const {
  oNormActive = oNormInactive = 0.0;
  for (int i = 0; i < _NbParam; ++i) {
    double& norm = _Active[i] ? oNormActive : oNormInactive;
    norm = std::max(norm, std::fabs(G[i]));
  }
}

int QORPlateFEOptimUVImp::BetaKmoins1(const double* G, const double* Gold, const double* S,
                                      double& oBeta, int iFormula) {
  if (!G || !Gold || !S) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (iFormula != 0 && iFormula != 1) {
    Trace() << "QORMathPlateFEImp::BetaKmoins1  choix de formule inexistant" << QORendl;
    return kFailure;
  }
  double N = 0.0, D = 0.0;
  for (int i = 0; i < _NbParam; ++i) {
    N += (G[i] - Gold[i]) * G[i];
    D += iFormula == 1 ? Gold[i] * Gold[i] : (G[i] - Gold[i]) * S[i];
  }
  if (D == 0.0) {
    Trace() << "QORMathPlateFEImp::BetaKmoins1 ----- tentative de division par zero" << QORendl;
    return kFailure;
  }
  oBeta = N / D / gSigmaBeta;
  return kSuccess;
}

double QORPlateFEOptimUVImp::InitialStep(const double* G, const double* S, double& oSG,
                                         double iJRef, double& ioRatio, int iFirst) {
  if (!G || !S) {
    staticErrorPtrNULL(QOR_HERE, kFailure);
    return -999.0;
  }
  double norm = 0.0;
  oSG = 0.0;
  for (int i = 0; i < _NbParam; ++i) {
    oSG += G[i] * S[i];
    norm += S[i] * S[i];
  }
  norm = std::sqrt(norm);
  if (iFirst == 1)
    ioRatio = kFirstRatio;
  else if (iJRef != 0.0)  // a null reference leaves the ratio as it was
    ioRatio = (_JBest / iJRef + ioRatio) / 2.0;
  const double slope = oSG * norm;
  if (slope == 0.0) return 1.0;
  return std::min(1.0, 2.0 * (ioRatio - 1.0) * _JBest / slope);
}

// ---- Line search -----------------------------------------------------------------------

// The line X + a·S, evaluated on one scratch vector; the failed evaluations are counted.
struct QORPlateFEOptimUVImp::Line {
  const double* X = nullptr;
  const double* S = nullptr;
  std::vector<double> at;
  int failures = 0;
};

// J(X + a·S) with the penalty that keeps the points in their box; -1.0 on a failure.
double QORPlateFEOptimUVImp::CriterionAlong(Line& ioLine, double iA) {
  for (int i = 0; i < _NbParam; ++i) ioLine.at[i] = ioLine.X[i] + iA * ioLine.S[i];
  const double j = EvalJ(ioLine.at.data(), 1.0);
  if (j == -1.0) ++ioLine.failures;
  return j;
}

// The search of α0 ≤ α1 ≤ α2 along the line with J(α1) below J(α0) and J(α2).
struct QORPlateFEOptimUVImp::BracketSearch {
  Line line;
  double alpha = 0.0;  // the step tried last
  double j = 0.0;      // J there
  double a[3] = {};    // α0, α1, α2
  double J[3] = {};    // J at each
};

int QORPlateFEOptimUVImp::InitSchema3Points(const double* X, double& ioJX, const double* S,
                                            double iSG, double& oA0, double& oA1, double& oA2,
                                            double& oJ0, double& oJ1, double& oJ2,
                                            double& ioAlpha) {
  if (!X || !S) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // A null step or direction cannot bracket anything.
  if (ioAlpha == 0.0 || !std::isfinite(ioAlpha) ||
      std::all_of(S, S + _NbParam, [](double s) { return s == 0.0; }))
    return 1;
  BracketSearch b{{X, S, std::vector<double>(_NbParam)}, ioAlpha};
  if (!LeaveFlatStart(b, ioJX)) return b.line.failures + 1;
  if (b.j < ioJX) {
    if (!DoubleWhileFalling(b, ioJX)) return b.line.failures + 1;
  } else {
    b.a[0] = 0.0, b.J[0] = ioJX, b.a[1] = b.alpha, b.J[1] = b.j, b.a[2] = 0.0, b.J[2] = 0.0;
    if (b.j == ioJX) {
      Trace() << "InitSchema3Points: pas de depart trop faible" << QORendl;
      ++b.line.failures;
    } else {
      ShrinkOvershoot(b, ioJX, iSG);
    }
  }
  ioAlpha = b.alpha;
  oA0 = b.a[0], oA1 = b.a[1], oA2 = b.a[2];
  oJ0 = b.J[0], oJ1 = b.J[1], oJ2 = b.J[2];
  return b.line.failures + BracketDefects(b);
}

// A step too short to change J doubles until it does. @return false when it cannot grow.
bool QORPlateFEOptimUVImp::LeaveFlatStart(BracketSearch& ioSearch, double iJX) {
  BracketSearch& b = ioSearch;
  b.j = CriterionAlong(b.line, b.alpha);
  for (int d = 0; std::fabs(b.j - iJX) < _Eps && b.line.failures == 0; ++d) {
    b.alpha *= 2.0;
    if (!std::isfinite(b.alpha) || d >= kMaxDoublings) return false;
    b.j = CriterionAlong(b.line, b.alpha);
  }
  return true;
}

// Descent: the step doubles while J falls, ioJX following it; the last three steps bracket
// the minimum. Each new step takes the slot of the oldest. @return false when the step
// cannot grow.
bool QORPlateFEOptimUVImp::DoubleWhileFalling(BracketSearch& ioSearch, double& ioJX) {
  BracketSearch& b = ioSearch;
  double a[3] = {0.0, b.alpha, 0.0}, v[3] = {ioJX, b.j, 0.0};
  for (int e = 2; b.j < ioJX && b.line.failures == 0; ++e) {
    ioJX = b.j;
    b.alpha *= 2.0;
    if (!std::isfinite(b.alpha) || e > kMaxDoublings) return false;
    b.j = CriterionAlong(b.line, b.alpha);
    a[e % 3] = b.alpha, v[e % 3] = b.j;
  }
  // The slots by increasing step, by insertion (ties keep their slots' order).
  int order[3] = {0, 1, 2};
  for (int k = 1; k < 3; ++k)
    for (int m = k; m > 0 && a[order[m]] < a[order[m - 1]]; --m) std::swap(order[m], order[m - 1]);
  for (int k = 0; k < 3; ++k) b.a[k] = a[order[k]], b.J[k] = v[order[k]];
  return true;
}

// Overshoot: α1 moves to the minimum of the parabola through (0, JX) with the start slope s
// and through (α2, J2), α1 = −s·α2² / (2·(J2 − JX − s·α2)), until J(α1) falls below JX or
// the three values are flat around a minimum. Steps too small for that formula divide by
// 10 instead; a bracket shrunk to nothing turns the search backwards.
void QORPlateFEOptimUVImp::ShrinkOvershoot(BracketSearch& ioSearch, double iJX, double iSG) {
  BracketSearch& b = ioSearch;
  const double tAlpha = _Eps / gSigma;
  const double slope = iSG / gSigma;
  bool flat = false, tooSmall = false;
  while (b.J[1] > iJX && b.line.failures == 0 && !flat) {
    b.a[2] = b.a[1], b.J[2] = b.J[1];
    tooSmall = tooSmall || std::fabs(b.a[1] - b.a[0]) < _Eps;
    b.a[1] = tooSmall ? b.a[1] / 10.0
                      : -slope * b.a[2] * b.a[2] / (2.0 * (b.J[2] - iJX - slope * b.a[2]));
    b.J[1] = CriterionAlong(b.line, b.a[1]);
    flat = IsFlatMinimum(b.J, _Eps);
    if (std::fabs(b.a[2] - b.a[0]) < kTinyBracket * tAlpha || !std::isfinite(b.a[1])) {
      if (!flat && b.J[1] > iJX && b.line.failures == 0) SearchBackwards(b);
      break;
    }
  }
}

// No bracket forwards: the start becomes the middle point, the mirrored step the first,
// and that one doubles while J keeps falling backwards.
void QORPlateFEOptimUVImp::SearchBackwards(BracketSearch& ioSearch) {
  BracketSearch& b = ioSearch;
  b.a[2] = b.a[1], b.J[2] = b.J[1], b.a[1] = 0.0, b.J[1] = b.J[0], b.a[0] = -b.a[2];
  b.J[0] = CriterionAlong(b.line, b.a[0]);
  if (!(b.J[0] < b.J[1] && b.line.failures == 0)) return;
  Trace() << " Mauvaise direction on part a l'envers !!" << QORendl;
  for (int d = 0; b.line.failures == 0 && d < kMaxDoublings; ++d) {
    const double further = 2.0 * b.a[0];
    const double jf = CriterionAlong(b.line, further);
    b.a[0] = further, b.J[0] = jf;
    if (!(jf < b.J[1])) break;
  }
}

// @return the number of ways in which the three points fail to bracket a minimum, each
// traced.
int QORPlateFEOptimUVImp::BracketDefects(const BracketSearch& iSearch) const {
  const double *a = iSearch.a, *J = iSearch.J;
  int defects = 0;
  if (!(a[0] <= a[1] && a[1] <= a[2])) {
    TraceDisorder("InitSchema3Points", a[0], a[1], a[2]);
    ++defects;
  }
  if (J[1] > J[0]) {
    Trace() << "Echec de InitSchema3Points: J1>J0 !" << QORendl;
    ++defects;
  }
  if (J[1] > J[2]) {
    Trace() << "Echec de InitSchema3Points: J1>J2 !" << QORendl;
    ++defects;
  }
  return defects;
}

// The refinement of a bracket α0 < α1 < α2 of the minimum along the line, named a < b < c.
struct QORPlateFEOptimUVImp::ParabolicSearch {
  Line line;
  double a = 0.0, b = 0.0, c = 0.0;     // the bracket
  double Ja = 0.0, Jb = 0.0, Jc = 0.0;  // J at each
  double s1 = 0.0, s2 = 0.0;            // the secant slopes from a to b and from a to c
  double Jt = 0.0;                      // J at the step tried last
  double tAlpha = 0.0;                  // a bracket shorter than this is the minimum
  double slope = 0.0, slope0 = 0.0;     // the slope at b, now and after the first pass
  int precision = 0;                    // the trace's, restored after a wider print
  bool done = false;
};

int QORPlateFEOptimUVImp::OptimUVOnOneDirection(const double* X, const double* S, double iAlpha,
                                                double iSG) {
  if (!X || !S) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const double Jstart = _JBest;
  double JX = _JBest, alpha = iAlpha;
  ParabolicSearch p{{X, S, {}}};
  if (InitSchema3Points(X, JX, S, iSG, p.a, p.b, p.c, p.Ja, p.Jb, p.Jc, alpha) != 0)
    return kFailure;
  // σ no smaller than the kernel's epsilon keeps tα = ε/σ finite; the raised σ stays for
  // the rest of the process.
  gSigma = std::max(gSigma, QORGetDefaultTolerance()->GetEpsilon());
  p.tAlpha = _Eps / gSigma;
  p.done = p.c - p.a < p.tAlpha;
  p.Jt = p.Jb;
  p.line.at.resize(_NbParam);
  p.precision = Trace().GetPrecision();
  for (int pass = 1; pass <= kLineSearchPasses && !p.done; ++pass)
    if (!RefineBracket(p, pass)) return kFailure;
  TraceFinalSlope(p);
  if (p.Jt < _JBest) _JBest = p.Jt;
  return _JBest > Jstart ? kFailure : kSuccess;
}

// One parabolic step: J at the safeguarded vertex replaces an end of the bracket, or the
// middle when it is lower. @return false when the bracket no longer holds a minimum.
bool QORPlateFEOptimUVImp::RefineBracket(ParabolicSearch& ioSearch, int iPass) {
  ParabolicSearch& p = ioSearch;
  if (!IsConvexBracket(p, iPass)) return false;
  const double t = SafeguardedStep(p);
  p.Jt = CriterionAlong(p.line, t);
  if (p.Jt == -1.0) return false;
  TakeStep(p, t);
  if (!IsOrderedBracket(p)) return false;
  UpdateSlopeAtMiddle(p, iPass);
  return true;
}

// The parabola through the three points must open upwards: J(b) is the lowest value and the
// second divided difference, (s1 − s2)/(c − b) = −(its leading coefficient), is negative.
bool QORPlateFEOptimUVImp::IsConvexBracket(ParabolicSearch& ioSearch, int iPass) {
  ParabolicSearch& p = ioSearch;
  if (p.Jb > p.Ja || p.Jb > p.Jc) {
    Trace().SetPrecision(15);
    Trace() << "OptimUVOnOneDirection: parabole " << iPass << " incorrecte: (J0, J1, J2) = ("
            << p.Ja << ", " << p.Jb << ", " << p.Jc << ")" << QORendl;
    Trace().SetPrecision(p.precision);
    return false;
  }
  if (p.b == p.a || p.c == p.a) return false;
  p.s1 = (p.Jb - p.Ja) / (p.b - p.a), p.s2 = (p.Jc - p.Ja) / (p.c - p.a);
  if (p.s1 == p.s2) {
    Trace() << "OptimUVOnOneDirection: a=0 la courbe n'est pas une parabole" << QORendl;
    return false;
  }
  if ((p.s1 - p.s2) / (p.c - p.b) > 0.0) {
    Trace() << "OptimUVOnOneDirection: a<0, l'extremum Alphak n'est pas un minimum" << QORendl;
    return false;
  }
  return true;
}

// The vertex of the parabola, t = (a + b + s1·(c − b)/(s1 − s2))/2, while b stands well
// inside the bracket. With b within a tenth of an end, the vertex may fall next to b and
// gain nothing: t is taken in the larger side instead, a tenth of that side away from both
// its ends, and between a ninth of the short side and nine short sides away from b.
double QORPlateFEOptimUVImp::SafeguardedStep(const ParabolicSearch& iSearch) {
  const double a = iSearch.a, b = iSearch.b, c = iSearch.c;
  if ((c - b) / (c - a) > kSideShare && (b - a) / (c - a) > kSideShare)
    return (a + b + iSearch.s1 * (c - b) / (iSearch.s1 - iSearch.s2)) / 2.0;
  if ((c - b) / (c - a) < kSideShare) {
    const double lo = std::max({a, 10.0 * b - 9.0 * c, 0.9 * a + 0.1 * b});
    const double hi = std::min({b, (10.0 * b - c) / 9.0, 0.1 * a + 0.9 * b});
    return hi > lo ? (lo + hi) / 2.0 : lo;
  }
  const double lo = std::max({b, (10.0 * b - a) / 9.0, 0.9 * b + 0.1 * c});
  const double hi = std::min({c, 10.0 * b - 9.0 * a, 0.1 * b + 0.9 * c});
  return hi > lo ? (lo + hi) / 2.0 : hi;
}

// A lower J(t) makes t the middle, the old middle the end on the other side; a higher one
// makes t the end on its own side. A step that changes nothing ends the search.
void QORPlateFEOptimUVImp::TakeStep(ParabolicSearch& ioSearch, double t) {
  ParabolicSearch& p = ioSearch;
  if (t == p.b || p.Jt == p.Jb) {
    p.done = true;
  } else if (p.Jt < p.Jb) {
    (t > p.b ? p.a : p.c) = p.b, (t > p.b ? p.Ja : p.Jc) = p.Jb;
    p.b = t, p.Jb = p.Jt;
  } else {
    (t < p.b ? p.a : p.c) = t, (t < p.b ? p.Ja : p.Jc) = p.Jt;
  }
}

// @return false, traced, when two abscissas meet or leave their order.
bool QORPlateFEOptimUVImp::IsOrderedBracket(const ParabolicSearch& iSearch) {
  const double a = iSearch.a, b = iSearch.b, c = iSearch.c;
  if (a == b || b == c || a == c) {
    Trace() << "Interpolation parabolique: points de passage non distincts" << QORendl;
    return false;
  }
  if (a > b || b > c) {
    TraceDisorder("OptimUVOnOneDirection", a, b, c);
    return false;
  }
  return true;
}

// The slope at b, the mean of the secant slopes on its two sides (the parabola's derivative
// when b is the middle), per unit of σ. The search ends on a bracket shorter than tα, or
// once that slope has fallen below a small share of the first one.
void QORPlateFEOptimUVImp::UpdateSlopeAtMiddle(ParabolicSearch& ioSearch, int iPass) {
  ParabolicSearch& p = ioSearch;
  if (p.c - p.a < p.tAlpha) {
    p.done = true;
    return;
  }
  const double a = p.a, b = p.b, c = p.c;
  p.slope = (((c - 2.0 * b + a) / (b - a)) * p.Jb + p.Jc - ((c - b) / (b - a)) * p.Ja) /
            (2.0 * (c - b) * gSigma);
  if (iPass == 1) p.slope0 = p.slope;
  if (iPass > 1 && std::fabs(p.slope) < kFlatSlope * std::fabs(p.slope0)) p.done = true;
}

// The last slope, and whether it shows a minimum: over a short right side it means little.
void QORPlateFEOptimUVImp::TraceFinalSlope(const ParabolicSearch& iSearch) {
  Trace() << "  dJ/dAlpha(Alpha1) = " << iSearch.slope << QORendl;
  if (2.0 * (iSearch.c - iSearch.b) * gSigma < kSlopeSignificant)
    Trace() << "    non significatif" << QORendl;
  else if (std::fabs(iSearch.slope) > kSlopeZero)
    Trace() << "    Alpha ne minimise pas J !" << QORendl;
}

void QORPlateFEOptimUVImp::TestConvergenceUV(int k, const double* G, const double* Xprev,
                                             bool& oConverged, bool iCheck, bool iPrint) {
  oConverged = false;
  if (!G || !Xprev || _X.empty()) return staticWarningPtrNULL(QOR_HERE);
  double d = 0.0;
  for (int i = 0; i < _NbParam; ++i) d = std::max(d, std::fabs(_X[i] - Xprev[i]));
  if (iPrint) {
    const int precision = Trace().GetPrecision();
    Trace().SetPrecision(16);
    Trace() << "  J(Uk " << k << ") = " << _JBest << QORendl;
    Trace().SetPrecision(precision);
  }
  if (d < kNoMove && iCheck) {
    oConverged = true;
    if (iPrint) Trace() << "\nOptimUV converge" << QORendl;
  }
}
