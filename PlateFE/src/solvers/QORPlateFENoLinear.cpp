// The non-linear plate solver: its data, the assembly of its three systems, the modified
// Newton iterations and their line search.
#include "PlateFE/src/solvers/QORPlateFENoLinear.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "PlateFE/src/containers/QORAllLinearScalarConstraints.h"
#include "PlateFE/src/containers/QORAllLinearXYZConstraints.h"
#include "PlateFE/src/containers/QORAllPinpointConstraintsNL.h"
#include "PlateFE/src/containers/QORPercentPinpointConstraints.h"
#include "PlateFE/src/engine/QORMathPlateFEBasic.h"
#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QOREnergy.h"
#include "PlateFE/src/numerics/QORFESolver.h"
#include "PlateFE/src/numerics/QORFESparsePPMatrix.h"
#include "PlateFE/src/numerics/QORPlateFECutting.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORMathPoint.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
constexpr int kLowestLevel = 3;
constexpr int kFailedSolve = 2000;
constexpr int kMaxNewtonIterations = 40;
// Below this largest pole move, with J lowered by less than 1 %, an iteration stalls.
constexpr double kStallMove = 1e-4;
constexpr double kStallDecrease = 0.99;
// A kept factorisation is renewed after a drop of J by more than 5 %.
constexpr double kRefactorDrop = 0.95;
// A line search that ends more than 0.1 % above J ends the iterations.
constexpr double kLineSearchLoss = 0.001;
constexpr double kStationary = 5e-5;
constexpr double kMidTolerance = 1e-5;
constexpr double kWorseThanBoth = 1.00005;
constexpr int kLineSearchPasses = 4;
constexpr double kMinUniformWeight = 1e-9;

QORHYXOutput& Trace() {
  return QORHYXOutput::GetOut();
}

// The parabola through J0 and J0 + ΔJ at the ends of the step, with the slope the second
// members give at its start, has its minimum at t = d / (2 (d − ΔJ)); outside [0, 1] the
// middle is taken.
double ParabolicStep(double iSlopeTerm, double iRise) {
  const double t = iSlopeTerm / (2.0 * (iSlopeTerm - iRise));
  return (t < 0.0 || t > 1.0 || !std::isfinite(t)) ? 0.5 : t;
}
}  // namespace

QORPlateFENoLinear::QORPlateFENoLinear(int iDegreeU, int iDegreeV, int iEnergyOrder)
    : QORMathPlateFEImp(iDegreeU, iDegreeV, iEnergyOrder) {
  _NonLinearActive = 0;
  CreatePPCContainer(0);
}

QORPlateFENoLinear::~QORPlateFENoLinear() {
  DropNLMatrices();
}

void QORPlateFENoLinear::CreatePPCContainer(short iKind) {
  if (iKind != 0) return QORMathPlateFEImp::CreatePPCContainer(iKind);
  _PPCs.reset();
  _PPCs = std::make_unique<QORAllPinpointConstraintsNL>(_CodeLevel);
  _PPCs->_NbLevels = _NbProgressiveLevels;
  _WeightPPC = 1.0;
}

QORAllPinpointConstraintsNL* QORPlateFENoLinear::NLPinpoints() const {
  return dynamic_cast<QORAllPinpointConstraintsNL*>(_PPCs.get());
}

void QORPlateFENoLinear::DropNLMatrices() {
  for (auto& s : _NLSolvers) s.reset();
  for (auto& m : _NLMatrices) m.reset();
  _SparseNL = 0;
}

int QORPlateFENoLinear::NumberOfVariables() const {
  return _NLMatrices[0] ? _NLMatrices[0]->GetSizeOfMatrix() : 0;
}

void QORPlateFENoLinear::SetCodeLevel(int iLevel) {
  _CodeLevel = std::max(iLevel, kLowestLevel);
  if (_PPCs) _PPCs->SetCodeLevel(_CodeLevel);
  if (_LSCs) _LSCs->SetCodeLevel(_CodeLevel);
  if (_LXYZs) _LXYZs->SetCodeLevel(_CodeLevel);
  if (_Engine) _Engine->SetCodeLevel(_CodeLevel);
}

void QORPlateFENoLinear::DumpHeader(int) {
  Trace() << "===== Dump PlateFE NL Puissance : " << 2 * _PowerIndex << "  (Level : " << _CodeLevel
          << ") ===========" << QORendl;
}

void QORPlateFENoLinear::DumpDetails(int) {
  Trace() << "       - Nb Phase B        " << _NbPhaseB - 1 << QORendl;
  Trace() << "       - Nb Phase C        " << _NbPhaseC - 1 << QORendl;
}

int QORPlateFENoLinear::AddErrorsToCuttings(QORPlateFECutting* ioCutU, QORPlateFECutting* ioCutV,
                                            double& oSum, bool iFlag, double* ioRatioMax) {
  if (ioRatioMax) *ioRatioMax = 1000.0;
  oSum = 0.0;
  if (!_PPCs) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  if (_NonLinearActive == 0)
    return QORMathPlateFEImp::AddErrorsToCuttings(ioCutU, ioCutV, oSum, iFlag, nullptr);
  QORAllPinpointConstraintsNL* nl = NLPinpoints();
  if (!nl) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  // The engine passes null for a direction it does not cut.
  if (ioCutU) ioCutU->ResetWeights();
  if (ioCutV) ioCutV->ResetWeights();
  nl->AddErrorsToCuttingsNL(_ChangementVariables.get(), _InitFX.get(), _InitFY.get(), _InitFZ.get(),
                            ioCutU, ioCutV, _PowerIndex);
  for (QORPlateFECutting* cut : {ioCutU, ioCutV})
    if (cut) cut->AddUniformWeight(std::max(cut->GetTotalWeight(), kMinUniformWeight));
  return kSuccess;
}

int QORPlateFENoLinear::InitNLMatrices(short) {
  if (_NonLinearActive == 0) return kSuccess;
  if (!_Engine || !_PPCs) return staticErrorPtrNULL(QOR_HERE, kFailure);
  QORSingleVarBB* u = _Engine->GetBasisU();
  QORSingleVarBB* v = _Engine->GetBasisV();
  if (!u || !v) return staticErrorPtrNULL(QOR_HERE, kFailure);
  _SparseNL = 1;
  const int band = _PPCs->GetBandWidth(u, v);
  // A solver refers to its matrix: both go, the solvers are made again on the new ones.
  for (auto& s : _NLSolvers) s.reset();
  for (auto& m : _NLMatrices) m = std::make_unique<QORFESparsePPMatrix>(u, v, band, _CodeLevel);
  return kSuccess;
}

double QORPlateFENoLinear::FillMatrixNL(bool iRhsOnly) {
  if (!_Engine) {
    staticErrorPtrNULL(QOR_HERE, kFailure);
    return 1.0;
  }
  if (!_NLMatrices[0]) _Engine->InitMember(0);
  const int n = NumberOfVariables();
  QORAllPinpointConstraintsNL* nl = NLPinpoints();
  QORSingleVarBB* u = _Engine->GetBasisU();
  QORSingleVarBB* v = _Engine->GetBasisV();
  double* rhs = _Engine->GetSecondMember();
  if (n == 0 || !nl || !u || !v || !rhs) {
    staticErrorPtrNULL(QOR_HERE, kFailure);
    return 1.0;
  }
  std::fill(rhs, rhs + 3 * static_cast<std::size_t>(n), 0.0);
  QORFEMatrix* m[3] = {nullptr, nullptr, nullptr};
  if (!iRhsOnly) {
    for (int c = 0; c < 3; ++c) {
      if (!_NLMatrices[c]) {
        staticErrorPtrNULL(QOR_HERE, kFailure);
        return 1.0;
      }
      _NLMatrices[c]->Reset();
      m[c] = _NLMatrices[c].get();
    }
  }
  return nl->FillMatrixNonLinear(_PowerIndex, rhs, rhs + n, rhs + 2 * n, _InitFX.get(),
                                 _InitFY.get(), _InitFZ.get(), u, v, _ChangementVariables.get(),
                                 m[0], m[1], m[2]);
}

int QORPlateFENoLinear::BuildSystemNL(int iMode, int iArg, bool iKeep) {
  if (!_Engine) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  if (_NonLinearActive == 0) return _Engine->BuildSystem(iMode, iArg, iKeep);
  if (iMode == 1) {
    _Engine->BuildSystem(1, 0, false);
    return kSuccess;
  }
  if (iMode == 2) {
    FillMatrixNL(iKeep);
    return kSuccess;
  }
  if (iMode != 3) return kSuccess;
  // The energy term: the second members lose E·x_c, the matrices gain E.
  double* rhs = _Engine->GetSecondMember();
  double* sol = _Engine->GetSolution();
  if (!_Engine->GetBasisU() || !_Engine->GetBasisV() || !rhs || !sol)
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  QOREnergy* energy = _Engine->GetEnergy();
  if (!energy) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  const int n = NumberOfVariables();
  energy->ComputeSecondMembers(sol, sol + n, sol + 2 * n, rhs, rhs + n, rhs + 2 * n);
  if (iKeep) return kSuccess;
  if (_AccumulateInMatrix) return kFailure;
  if (!energy->_EnergySparsePP) return staticErrorPtrNULL(QOR_HERE, kFailure);
  for (auto& m : _NLMatrices) {
    if (!m) return staticErrorPtrNULL(QOR_HERE, kFailure);
    m->Add(energy->_EnergySparsePP.get());
  }
  return kSuccess;
}

int QORPlateFENoLinear::SolutionToPoles() {
  QORSingleVarBB* u = _Engine ? _Engine->GetBasisU() : nullptr;
  QORSingleVarBB* v = _Engine ? _Engine->GetBasisV() : nullptr;
  const double* sol = _Engine ? _Engine->GetSolution() : nullptr;
  if (!u || !v || !sol || !_InitSurface) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const int nU = std::min(u->GetNumberOfVertices(), _InitSurface->GetNumberOfCPsU());
  const int nV = std::min(v->GetNumberOfVertices(), _InitSurface->GetNumberOfCPsV());
  const int n = u->GetNumberOfVertices() * v->GetNumberOfVertices();
  QORMathPoint* poles = _InitSurface->GetControlPoints();
  for (int i = 0; i < nU; ++i)
    for (int j = 0; j < nV; ++j) {
      const int k = i + u->GetNumberOfVertices() * j;
      poles[i * _InitSurface->GetNumberOfCPsV() + j].SetCoord(sol[k], sol[n + k], sol[2 * n + k]);
    }
  return SetInitSurface(nullptr);
}

int QORPlateFENoLinear::SolveStepNL(bool iKeep) {
  if (!_Engine || !_PPCs) return staticErrorPtrNULL(QOR_HERE, kFailure);
  _PPCs->_AccumulateInMatrix = (_LXYZs && _LXYZs->GetUpdateStatus() == -1) ? 1 : 0;
  _AccumulateInMatrix = 0;
  QORSingleVarBB* u = _Engine->GetBasisU();
  QORSingleVarBB* v = _Engine->GetBasisV();
  double* rhs = _Engine->GetSecondMember();
  double* sol = _Engine->GetSolution();
  if (!u || !v || !rhs || !sol) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (!iKeep || !_NLSolvers[0]) {
    for (int c = 0; c < 3; ++c) {
      if (!_NLMatrices[c]) return staticErrorPtrNULL(QOR_HERE, kFailure);
      _NLSolvers[c] = std::make_unique<QORFESolver>(_NLMatrices[c].get());
    }
  }
  const int n = NumberOfVariables();
  for (int c = 0; c < 3; ++c)
    if (_NLSolvers[c]->Solve(rhs + c * n, sol + c * n) != kSuccess) return kFailedSolve;
  if (!_InitSurface) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // The solution holds the increments: the poles move by them.
  const int nU = u->GetNumberOfVertices();
  const int nV = std::min(v->GetNumberOfVertices(), _InitSurface->GetNumberOfCPsV());
  QORMathPoint* poles = _InitSurface->GetControlPoints();
  for (int i = 0; i < nU && i < _InitSurface->GetNumberOfCPsU(); ++i)
    for (int j = 0; j < nV; ++j) {
      QORMathPoint& p = poles[i * _InitSurface->GetNumberOfCPsV() + j];
      const int k = i + nU * j;
      for (int c = 0; c < 3; ++c) sol[c * n + k] += p[c];
      p.SetCoord(sol[k], sol[n + k], sol[2 * n + k]);
    }
  return SetInitSurface(nullptr);
}

double QORPlateFENoLinear::Energy() const {
  const double e = _Engine->GetEnergyValue(nullptr);
  return e;
}

// The state of the Newton iterations: the solution and the poles of the step before, the
// criterion J = E² + N with its energy E and constraint term N, and the counts that end them.
struct QORPlateFENoLinear::Newton {
  double* sol = nullptr;
  int n = 0;
  std::vector<double> previous;
  double J = 0.0;
  double E = 0.0;
  double N = 0.0;
  int k = 1;
  int stall = 0;
  int lineSearchFailures = 0;
  bool keep = false;  // the factorisation of the last step serves the next
};

int QORPlateFENoLinear::SolveNL(double& oEE, double& oEQ) {
  if (!_Engine) return staticErrorPtrNULL(QOR_HERE, kFailure);
  _Engine->BuildSystem(1, 0, false);
  Newton s;
  s.E = Energy();
  s.N = FillMatrixNL(false);
  BuildSystemNL(3, 0, false);
  s.J = s.E * s.E + s.N;

  s.n = NumberOfVariables();
  s.sol = _Engine->GetSolution();
  if (s.n == 0 || !s.sol) return staticErrorPtrNULL(QOR_HERE, kToleranceMissed);
  try {
    s.previous.resize(3 * static_cast<std::size_t>(s.n));
  } catch (const std::bad_alloc&) {
    return staticErrorPtrNULL(QOR_HERE, kToleranceMissed);
  }

  oEE = s.E;
  oEQ = s.N;
  int st = kSuccess;
  while (true) {
    std::copy(s.sol, s.sol + 3 * s.n, s.previous.begin());
    st = SolveStepNL(s.keep);
    if (st > 0) {
      // A failed solve leaves the solution spoilt: each coordinate's solve copies its second
      // member into its block before it factorises, so a coordinate whose factorisation
      // failed holds its second member, and those solved before it hold their increments.
      // The poles of the step before come back, so that whoever reads the solution next
      // reads those poles.
      if (RestorePreviousStep(s) != kSuccess) return kFailure;
      if (s.k == 1) {
        st = kFailure;
        break;
      }
      Trace() << "Warning SolveNL : Erreur a l'iteration " << s.k << QORendl;
      st = kToleranceMissed;
      if (++s.k > kMaxNewtonIterations) break;
      continue;
    }
    const double move = LargestMove(s);
    double Jn = 0.0;
    if (const int r = MeasureStep(s, Jn)) return r;
    BuildSystemNL(3, 0, s.keep);
    s.stall = (move < kStallMove && Jn > kStallDecrease * s.J) ? s.stall + 1 : 0;
    const bool stop =
        st > 0 || s.stall >= 2 || s.k > kMaxNewtonIterations || s.lineSearchFailures > 0;
    if (s.lineSearchFailures > 0) Trace() << " XJB FIN par pbl d'OptimNL" << QORendl;
    ++s.k;
    s.J = Jn;
    oEQ = s.N;
    oEE = s.E;
    if (stop) break;
  }
  if (st > 0) return st;
  return s.stall >= 2 ? kSuccess : kToleranceMissed;
}

// The solution holds increments, partly: the poles of the last good step come back, with
// fresh matrices.
int QORPlateFENoLinear::RestorePreviousStep(Newton& ioS) {
  std::copy(ioS.previous.begin(), ioS.previous.end(), ioS.sol);
  if (SolutionToPoles() != kSuccess) return kFailure;
  FillMatrixNL(false);
  BuildSystemNL(3, 0, false);
  ioS.keep = false;
  return kSuccess;
}

// The largest distance a pole moved in the step.
double QORPlateFENoLinear::LargestMove(const Newton& iS) const {
  double move = 0.0;
  for (int i = 0; i < iS.n; ++i) {
    double d2 = 0.0;
    for (int c = 0; c < 3; ++c) d2 += std::pow(iS.sol[c * iS.n + i] - iS.previous[c * iS.n + i], 2);
    move = std::max(move, d2);
  }
  return std::sqrt(move);
}

// The criterion oJ after the step. Most steps refresh only part of the non-linear matrices
// and keep the factorisation; a large drop of J, or a rise, refreshes them whole. A rise is
// met by the line search: its point when it lowers J, otherwise the step before.
// @return 0; kNotAvailable or kFailure when the line search or the poles fail.
int QORPlateFENoLinear::MeasureStep(Newton& ioS, double& oJ) {
  const bool partial = ioS.k > 3 && ioS.k % 5 != 0;
  ioS.N = FillMatrixNL(partial);
  ioS.E = Energy();
  oJ = ioS.E * ioS.E + ioS.N;
  ioS.keep = partial;
  if (oJ < kRefactorDrop * ioS.J && partial) {
    ioS.keep = false;
    FillMatrixNL(false);
  }
  if (!(oJ > ioS.J)) return kSuccess;
  const double* old = ioS.previous.data();
  const double t = OptimNL(old, old + ioS.n, old + 2 * ioS.n, ioS.J, oJ);
  if (t < 0.0) return kNotAvailable;
  if (t <= ioS.J) {
    FillMatrixNL(false);
    oJ = t;
  } else {
    std::copy(ioS.previous.begin(), ioS.previous.end(), ioS.sol);
    if (SolutionToPoles() != kSuccess) return kFailure;
    FillMatrixNL(false);
    if ((t - ioS.J) / t > kLineSearchLoss) ++ioS.lineSearchFailures;
    oJ = ioS.J;
  }
  ioS.keep = false;
  return kSuccess;
}

double QORPlateFENoLinear::OptimNL(const double* iOldX, const double* iOldY, const double* iOldZ,
                                   double iJ0, double iJ1) {
  if (!_Engine) {
    staticErrorPtrNULL(QOR_HERE, kFailure);
    return -666.0;
  }
  const int n = NumberOfVariables();
  if (n == 0) {
    staticErrorPtrNULL(QOR_HERE, kFailure);
    return -666.0;
  }
  double* s = _Engine->GetSolution();
  const double* r = _Engine->GetSecondMember();
  if (!s || !r || !iOldX || !iOldY || !iOldZ) {
    staticErrorPtrNULL(QOR_HERE, kFailure);
    return 1.0;
  }
  const double* o[3] = {iOldX, iOldY, iOldZ};
  // d = (s − o)·r: the slope of the step as the second members see it.
  auto slope = [&] {
    double d = 0.0;
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < n; ++i) d += (s[c * n + i] - o[c][i]) * r[c * n + i];
    return d;
  };
  auto blend = [&](double t) {
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < n; ++i) s[c * n + i] = o[c][i] + t * (s[c * n + i] - o[c][i]);
    if (_Engine->GetBasisU() && _Engine->GetBasisV())
      SetSolution(s, _Engine->GetBasisU(), _Engine->GetBasisV());
    const double N = FillMatrixNL(true);
    const double E = _Engine->GetEnergyValue(s);
    return E * E + N;
  };

  double d = slope();
  int count = 0;
  double t = 0.5;
  if (kStationary * iJ0 > iJ1 - iJ0 && std::fabs(d) < kStationary)
    count = 1;
  else
    t = ParabolicStep(d, iJ1 - iJ0);
  if (std::fabs(t - 0.5) < kMidTolerance) ++count;
  double J = blend(t);
  if (J > kWorseThanBoth * iJ1 && J > kWorseThanBoth * iJ0) {
    Trace() << "QORPlateFENoLinear::OptimNL : Direction de non descente ou fonction non convexe !!"
            << QORendl;
    return J;
  }
  for (int passes = 1; J > iJ0 && count < 2 && passes <= kLineSearchPasses; ++passes) {
    d = slope();
    if (J - iJ0 < kStationary && std::fabs(d) < kStationary) {
      ++count;
      t = 0.5;
    } else {
      t = ParabolicStep(d, J - iJ0);
    }
    if (std::fabs(t - 0.5) < kMidTolerance) ++count;
    J = blend(t);
  }
  return J;
}
