// The optimisation of the sliding parameters: conjugate gradients on progressively and
// then fixed active sets, each line search a three-point bracket refined by safeguarded
// parabolic steps.
#include <algorithm>
#include <cmath>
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

  // The gradient test: small absolutely, or relatively to the gradient before.
  auto gradientConverged = [this] {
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
  };

  // A criterion refused by the progress bar is an interruption, not a failure.
  auto failed = [this] {
    return _Interrupted ? QORPlateFEEngine::InterruptWarning(QOR_HERE) : kFailure;
  };
  const int m = _NbParam / 2;
  double J0 = 0.0, Jtarget = 0.0, g0 = 0.0;
  bool first = true, progressive = true, converged = false;
  // Every pass that goes on has lowered J by the factor kSmallDecrease, and J stays above
  // Jtarget > 0: the loop ends by itself.
  while (true) {
    double Jcur = _JBest;
    if (!(_JBest > Jtarget)) break;
    if (progressive) {
      if (ConjugateGradient(false, m + 6) != kSuccess) return failed();
      if (first) {
        J0 = _JStart;
        Jtarget = J0 / kCriterionDivisor;
        g0 = MaxAbs(_GradInit);
      }
      converged = gradientConverged();
      if (_JBest * kSmallDecrease > Jcur) {
        Trace() << "\n##### Convergence par faible diminution du critere" << QORendl;
        converged = true;
      }
      first = false;
    }
    if ((_NbActive < 2 && _NbActive < _NbParam) || converged) break;
    Jcur = _JBest;
    PrintActive("\n\n##### Les ");
    if (ConjugateGradient(true, _NbActive + 6) != kSuccess) return failed();
    double activeNorm = 0.0;
    for (int i = 0; i < _NbParam; ++i)
      if (_Active[i]) activeNorm = std::max(activeNorm, std::fabs(_Grad[i]));
    Trace() << "Norme du gradient"
            << " sur les actifs = " << activeNorm << QORendl;
    progressive = activeNorm <= kActiveGradientDone;
    converged = gradientConverged();
    if (_JBest * kSmallDecrease > Jcur) {
      Trace() << "\n\n##### Convergence par faible diminution du critere" << QORendl;
      break;
    }
    if (converged) break;
  }
  if (Jtarget >= _JBest)
    Trace() << "\n\n##### Convergence sur le critere: J a ete divise par 2000" << QORendl;

  const double J = EvalJ(_X.data(), 0.0);
  if (J == -1.0 || _Interrupted) return failed();
  const double g = MaxAbs(_Grad);
  Trace() << "#####\n##### Critere J avant OptimUV = " << J0
          << "\n##### Critere J apres OptimUV = " << J
          << "\n#####\n##### Gradient J avant OptimUV = " << g0
          << "\n##### Gradient J apres OptimUV = " << g << "\n#####\n##### " << _NbEvalJ
          << " evaluations du critere  (" << (_NbIter ? _NbEvalJ / _NbIter : 0) << " eval/iter)"
          << "\n##### " << _NbEvalGrad << " evaluations du gradient en U,V"
          << "\n##### " << _NbIter << " iterations\n"
          << QORendl;
  if (iPhase == 1) {
    // The plate is solved again with the moved points.
    const int r = _Engine->Phase1(ioEQ, ioEE, ioW, ioR, 0);
    if (r == kInterrupted || r == kFailure) return r;
  }
  Trace() << "\n################### FIN OptimUV apres phase " << iPhase << QORendl;
  return kSuccess;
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
  oNormActive = oNormInactive = 0.0;
  for (int i = 0; i < _NbParam; ++i)
    (_Active[i] ? oNormActive : oNormInactive) =
        std::max(_Active[i] ? oNormActive : oNormInactive, std::fabs(G[i]));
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

int QORPlateFEOptimUVImp::InitSchema3Points(const double* X, double& ioJX, const double* S,
                                            double iSG, double& oA0, double& oA1, double& oA2,
                                            double& oJ0, double& oJ1, double& oJ2,
                                            double& ioAlpha) {
  if (!X || !S) return staticErrorPtrNULL(QOR_HERE, kFailure);
  int failures = 0;
  std::vector<double> at(_NbParam);
  auto J = [&](double a) {
    for (int i = 0; i < _NbParam; ++i) at[i] = X[i] + a * S[i];
    const double j = EvalJ(at.data(), 1.0);
    if (j == -1.0) ++failures;
    return j;
  };
  // A null step or direction cannot bracket anything.
  if (ioAlpha == 0.0 || !std::isfinite(ioAlpha) ||
      std::all_of(S, S + _NbParam, [](double s) { return s == 0.0; }))
    return 1;
  const double tAlpha = _Eps / gSigma;
  const double slope = iSG / gSigma;
  double alpha = ioAlpha;
  double j = J(alpha);
  for (int d = 0; std::fabs(j - ioJX) < _Eps && failures == 0; ++d) {
    alpha *= 2.0;
    if (!std::isfinite(alpha) || d >= kMaxDoublings) return failures + 1;
    j = J(alpha);
  }
  double a[3] = {0.0, alpha, 0.0}, v[3] = {ioJX, j, 0.0};
  if (j < ioJX) {
    // Descent: double the step while J falls; the last three steps bracket the minimum.
    for (int e = 2; j < ioJX && failures == 0; ++e) {
      ioJX = j;
      alpha *= 2.0;
      if (!std::isfinite(alpha) || e > kMaxDoublings) return failures + 1;
      j = J(alpha);
      a[e % 3] = alpha, v[e % 3] = j;
    }
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int x, int y) { return a[x] < a[y]; });
    oA0 = a[order[0]], oA1 = a[order[1]], oA2 = a[order[2]];
    oJ0 = v[order[0]], oJ1 = v[order[1]], oJ2 = v[order[2]];
  } else {
    oA0 = 0.0, oJ0 = ioJX, oA1 = alpha, oJ1 = j, oA2 = 0.0, oJ2 = 0.0;
    if (j == ioJX) {
      Trace() << "InitSchema3Points: pas de depart trop faible" << QORendl;
      ++failures;
    } else {
      // Overshoot: the minimum of the parabola through J0 with the start slope and the far
      // point, until a point below J0 is found.
      bool flat = false, tooSmall = false;
      while (oJ1 > ioJX && failures == 0 && !flat) {
        oA2 = oA1, oJ2 = oJ1;
        tooSmall = tooSmall || std::fabs(oA1 - oA0) < _Eps;
        oA1 = tooSmall ? oA1 / 10.0 : -slope * oA2 * oA2 / (2.0 * (oJ2 - ioJX - slope * oA2));
        oJ1 = J(oA1);
        flat = std::fabs(oJ0 - oJ1) < _Eps && std::fabs(oJ1 - oJ2) < _Eps &&
               std::fabs(oJ0 - oJ2) < _Eps && oJ1 < oJ0 && oJ1 < oJ2;
        if (std::fabs(oA2 - oA0) < kTinyBracket * tAlpha || !std::isfinite(oA1)) {
          if (!flat && oJ1 > ioJX && failures == 0) {
            // No bracket forwards: try backwards.
            oA2 = oA1, oJ2 = oJ1, oA1 = 0.0, oJ1 = oJ0, oA0 = -oA2, oJ0 = J(oA0);
            if (oJ0 < oJ1 && failures == 0) {
              Trace() << " Mauvaise direction on part a l'envers !!" << QORendl;
              for (int d = 0; failures == 0 && d < kMaxDoublings; ++d) {
                const double further = 2.0 * oA0;
                const double jf = J(further);
                oA0 = further, oJ0 = jf;
                if (!(jf < oJ1)) break;
              }
            }
          }
          break;
        }
      }
    }
  }
  ioAlpha = alpha;
  if (!(oA0 <= oA1 && oA1 <= oA2)) {
    Trace() << "InitSchema3Points: les Alphak ne sont pas dans l'ordre croissant\n(Alpha0, Alpha1, "
               "Alpha2) = ("
            << oA0 << ", " << oA1 << ", " << oA2 << ")" << QORendl;
    ++failures;
  }
  if (oJ1 > oJ0) {
    Trace() << "Echec de InitSchema3Points: J1>J0 !" << QORendl;
    ++failures;
  }
  if (oJ1 > oJ2) {
    Trace() << "Echec de InitSchema3Points: J1>J2 !" << QORendl;
    ++failures;
  }
  return failures;
}

int QORPlateFEOptimUVImp::OptimUVOnOneDirection(const double* X, const double* S, double iAlpha,
                                                double iSG) {
  if (!X || !S) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const double Jstart = _JBest;
  double JX = _JBest, alpha = iAlpha;
  double a = 0.0, b = 0.0, c = 0.0, Ja = 0.0, Jb = 0.0, Jc = 0.0;
  if (InitSchema3Points(X, JX, S, iSG, a, b, c, Ja, Jb, Jc, alpha) != 0) return kFailure;
  gSigma = std::max(gSigma, QORGetDefaultTolerance()->GetEpsilon());
  const double tAlpha = _Eps / gSigma;
  bool done = c - a < tAlpha;
  double slope = 0.0, slope0 = 0.0, Jt = Jb;
  std::vector<double> at(_NbParam);
  const int precision = Trace().GetPrecision();
  for (int pass = 1; pass <= kLineSearchPasses && !done; ++pass) {
    if (Jb > Ja || Jb > Jc) {
      Trace().SetPrecision(15);
      Trace() << "OptimUVOnOneDirection: parabole " << pass << " incorrecte: (J0, J1, J2) = (" << Ja
              << ", " << Jb << ", " << Jc << ")" << QORendl;
      Trace().SetPrecision(precision);
      return kFailure;
    }
    if (b == a || c == a) return kFailure;
    const double s1 = (Jb - Ja) / (b - a), s2 = (Jc - Ja) / (c - a);
    if (s1 == s2) {
      Trace() << "OptimUVOnOneDirection: a=0 la courbe n'est pas une parabole" << QORendl;
      return kFailure;
    }
    if ((s1 - s2) / (c - b) > 0.0) {
      Trace() << "OptimUVOnOneDirection: a<0, l'extremum Alphak n'est pas un minimum" << QORendl;
      return kFailure;
    }
    // The vertex of the parabola, or, with b near an end, a point kept away from it.
    double t = 0.0;
    if ((c - b) / (c - a) > kSideShare && (b - a) / (c - a) > kSideShare) {
      t = (a + b + s1 * (c - b) / (s1 - s2)) / 2.0;
    } else if ((c - b) / (c - a) < kSideShare) {
      const double lo = std::max({a, 10.0 * b - 9.0 * c, 0.9 * a + 0.1 * b});
      const double hi = std::min({b, (10.0 * b - c) / 9.0, 0.1 * a + 0.9 * b});
      t = hi > lo ? (lo + hi) / 2.0 : lo;
    } else {
      const double lo = std::max({b, (10.0 * b - a) / 9.0, 0.9 * b + 0.1 * c});
      const double hi = std::min({c, 10.0 * b - 9.0 * a, 0.1 * b + 0.9 * c});
      t = hi > lo ? (lo + hi) / 2.0 : hi;
    }
    for (int i = 0; i < _NbParam; ++i) at[i] = X[i] + t * S[i];
    Jt = EvalJ(at.data(), 1.0);
    if (Jt == -1.0) return kFailure;
    if (t == b || Jt == Jb) {
      done = true;
    } else if (Jt < Jb) {
      (t > b ? a : c) = b, (t > b ? Ja : Jc) = Jb;
      b = t, Jb = Jt;
    } else {
      (t < b ? a : c) = t, (t < b ? Ja : Jc) = Jt;
    }
    if (a == b || b == c || a == c) {
      Trace() << "Interpolation parabolique: points de passage non distincts" << QORendl;
      return kFailure;
    }
    if (a > b || b > c) {
      Trace() << "OptimUVOnOneDirection: les Alphak ne sont pas dans l'ordre croissant\n(Alpha0, "
                 "Alpha1, Alpha2) = ("
              << a << ", " << b << ", " << c << ")" << QORendl;
      return kFailure;
    }
    if (c - a < tAlpha) {
      done = true;
    } else {
      slope = (((c - 2.0 * b + a) / (b - a)) * Jb + Jc - ((c - b) / (b - a)) * Ja) /
              (2.0 * (c - b) * gSigma);
      if (pass == 1) slope0 = slope;
      if (pass > 1 && std::fabs(slope) < kFlatSlope * std::fabs(slope0)) done = true;
    }
  }
  Trace() << "  dJ/dAlpha(Alpha1) = " << slope << QORendl;
  if (2.0 * (c - b) * gSigma < kSlopeSignificant)
    Trace() << "    non significatif" << QORendl;
  else if (std::fabs(slope) > kSlopeZero)
    Trace() << "    Alpha ne minimise pas J !" << QORendl;
  if (Jt < _JBest) _JBest = Jt;
  return _JBest > Jstart ? kFailure : kSuccess;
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
