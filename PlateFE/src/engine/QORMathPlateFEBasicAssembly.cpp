/*
 * Assembles and solves the linear system whose solution gives the x, y and z coordinates of the
 * poles of a curve or surface. InitMember chooses the bases and the matrix storage and sizes the
 * vectors, so it has to succeed before anything else runs. BuildSystem then works in stages: it
 * fills the energy, lets _Func add its terms to _Matrix and _SecondMember, and adds the energy to
 * the matrix. SolveStep factors the result along one of four paths and hands _Solution back to
 * _Func. CombineSystems instead rebuilds the system from up to three partial ones kept apart. An
 * uncoupled system has one scalar matrix shared by the three components, while a coupled one has a
 * single matrix three times as large.
 */
#include <algorithm>
#include <new>

#include "PlateFE/src/engine/QORMathPlateFEBasic.h"
#include "PlateFE/src/engine/QORMathPlateFEBasicInternal.h"
#include "PlateFE/src/engine/QORPlateProgressHolder.h"
#include "PlateFE/src/numerics/QORChangementVariables.h"
#include "PlateFE/src/numerics/QOREnergy.h"
#include "PlateFE/src/numerics/QORFEBandSymMatrix.h"
#include "PlateFE/src/numerics/QORFEMatrix.h"
#include "PlateFE/src/numerics/QORFESolver.h"
#include "PlateFE/src/numerics/QORFESparseLSCMatrix.h"
#include "PlateFE/src/numerics/QORFESparsePPMatrix.h"
#include "PlateFE/src/numerics/QORPlateFELocalRelax.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORMathNxNBandSymMatrix.h"
#include "system/QORError.h"

using namespace QORPlateFEEngine;

namespace {
constexpr int kBasisCacheSize = 4;
constexpr double kMarkThreshold = 1e-6;
// A normalisation coefficient of 50 leaves the energy scale at 1; a coefficient of 100 gives 2.
constexpr double kNominalCoefficient = 50.0;
// Any other value of the choice means band storage; InitMember starts from 2, so band is what
// remains if ComputeWhichMatrix leaves the value alone.
enum MatrixChoice { kTensorProduct = 0, kLinearConstraint = 1 };

// Above code level 2 the energy follows the normalisation coefficient and, above 3, the
// anisotropy; the weight-on-energy variant keeps the raw energy from level 7 up to 10.
bool ScalesEnergy(int iLevel, bool iWeightOnEnergy) {
  return !(iWeightOnEnergy && iLevel >= 7) || iLevel > 10;
}
}  // namespace

// Gives 0 until a U basis exists. A curve has no V basis and counts as a single row, so 5 by 4
// vertices give 20 and a curve of 5 gives 5.
int QORMathPlateFEBasic::NumberOfVertices() const {
  if (!_BasisU) return 0;
  return _BasisU->GetNumberOfVertices() * (_BasisV ? _BasisV->GetNumberOfVertices() : 1);
}

// AddBandEnergy casts the matrix to QORFEBandSymMatrix on the strength of this test, so type 2
// must stay reserved for that class.
bool QORMathPlateFEBasic::IsBand() const {
  return _Matrix && _Matrix->GetMatrixType() == 2;
}

// Can be called again to start over: the old system is dropped and the bases are taken from the
// cache when they still fit. A non-zero return means the object is not ready to solve.
int QORMathPlateFEBasic::InitMember(short iMode) {
  if (!_Energy) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  _AccumulateInMatrix = _Func->SetAccumulateInMatrix(false);
  _Func->InitChangementVariables();

  const int e = _Energy->GetMaxOrder();
  int oU = -1, oV = -1;
  if (const int r = _Func->GetMaxOrders(oU, oV)) return r;
  // Each basis must serve both the energy and the constraints, so the higher order wins: an energy
  // order of 2 with constraint orders 1 and 3 gives 2 in U and 3 in V.
  const int orderU = std::max(e, oU), orderV = std::max(e, oV);

  bool needsV = true;
  const QORKnotVector* kU = nullptr;
  const QORKnotVector* kV = nullptr;
  _Func->GetDeltaKnotVectors(needsV, kU, kV, e, iMode);
  if (!kU || (needsV && !kV)) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);

  _BasisU = GetBasis(kU, orderU);
  if (!_BasisU) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  // Stays null for a curve, and the rest of the code reads a null V basis as the curve case.
  _BasisV = nullptr;
  if (kV) {
    // This second request may evict a cached basis, but _BasisU has just been placed at the back
    // of the cache and the front one goes, so the pointer stays valid.
    _BasisV = GetBasis(kV, orderV);
    if (!_BasisV) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  }
  const int n = NumberOfVertices();

  int which = 2;
  if (_Func->ComputeWhichMatrix(which, _Band, _CoupledXYZ, _CoupledBand, _BasisU, _BasisV)) {
    Trace() << " *** QORMathPlateFEBasic::InitMember ERROR! WhichMatrix " << QORendl;
    return kFailure;
  }

  _SecondMember.clear();
  _Solution.clear();
  _CoupledWork.clear();
  // The solver was built on a raw pointer to the matrix, so it goes first.
  _Solver.reset();
  _Matrix.reset();
  if (which == kTensorProduct) {
    _Matrix = std::make_unique<QORFESparsePPMatrix>(_BasisU, _BasisV, _Band, _CodeLevel);
  } else if (which == kLinearConstraint) {
    _Matrix = std::make_unique<QORFESparseLSCMatrix>(
        _BasisU, _BasisV, _CoupledXYZ ? _CoupledBand : _Band, _CoupledXYZ, _CodeLevel);
  } else if (_CoupledXYZ) {
    // Coupled unknowns are interleaved by vertex, x, y, z of vertex 0, then of vertex 1, hence the
    // size 3n and a bandwidth of its own.
    _Matrix = std::make_unique<QORFEBandSymMatrix>(3 * n, _CoupledBand);
  } else {
    _Matrix = std::make_unique<QORFEBandSymMatrix>(n, _Band);
  }
  _SecondMember.assign(3 * static_cast<size_t>(n), 0.0);
  _Solution.assign(3 * static_cast<size_t>(n), 0.0);
  if (_CoupledXYZ) _CoupledWork.assign(3 * static_cast<size_t>(n), 0.0);

  // InitSol writes straight into the vector, which must therefore already have its 3n entries.
  if (const int r = _Func->InitSol(_Solution.data())) return r;
  return _Func->InitNLMatrices(iMode);
}

// Compares exactly, with no tolerance: a knot that differs by rounding makes the vectors different
// and costs a new basis. A null vector matches nothing, not even another null.
bool QORMathPlateFEBasic::SameKnotVector(const QORKnotVector* a, const QORKnotVector* b) {
  if (!a || !b) return false;
  // Equal knot counts also keep the loop below within both arrays.
  if (a->GetDegree() != b->GetDegree() || a->GetNumberOfVertices() != b->GetNumberOfVertices() ||
      a->GetNumberOfKnots() != b->GetNumberOfKnots()) {
    return false;
  }
  if (!a->GetKnots() || !b->GetKnots()) return false;
  for (int k = 0; k < a->GetNumberOfKnots(); ++k) {
    if (a->GetKnots()[k] != b->GetKnots()[k]) return false;
    // Multiplicities are numbered from 1, the knot array from 0.
    if (a->GetKnotMultiplicity(k + 1) != b->GetKnotMultiplicity(k + 1)) return false;
  }
  return true;
}

// The cache owns the basis and the caller gets a borrowed pointer, valid until eviction. Entries
// run from least to most recently used; a hit moves to the back, and a miss on a full cache drops
// the front. Keep kBasisCacheSize at 2 or more, since U and V are held together.
QORSingleVarBB* QORMathPlateFEBasic::GetBasis(const QORKnotVector* iKnots, int iOrder) {
  // A cached basis serves only a request it can evaluate: same knots, order high enough.
  for (auto it = _BasisCache.begin(); it != _BasisCache.end(); ++it) {
    if (SameKnotVector(iKnots, (*it)->GetKnotVector()) && (*it)->GetDerivativeOrder() >= iOrder) {
      std::unique_ptr<QORSingleVarBB> found = std::move(*it);
      _BasisCache.erase(it);
      _BasisCache.push_back(std::move(found));
      return _BasisCache.back().get();
    }
  }
  auto basis = std::make_unique<QORSingleVarBB>(iKnots, iOrder);
  if (static_cast<int>(_BasisCache.size()) == kBasisCacheSize)
    _BasisCache.erase(_BasisCache.begin());
  _BasisCache.push_back(std::move(basis));
  return _BasisCache.back().get();
}

// Runs one stage per call: 1 fills the energy, 2 lets _Func update the matrix and second member, 3
// adds the energy to the matrix. Stage 3 needs the energy of stage 1. iForce matters only to stage
// 2 and iSkip only to stage 3; other modes do nothing and succeed.
int QORMathPlateFEBasic::BuildSystem(int iMode, int iForce, bool iSkip) {
  if (!_Energy || !_Matrix) return staticErrorPtrNULL(QOR_HERE, kNotAvailable);
  switch (iMode) {
    case 1: {
      const bool scales = ScalesEnergy(_CodeLevel, _WeightOnEnergy);
      if (_CodeLevel > 2 && scales) {
        _Energy->SetScaleCoefficient(_NormalizationCoefficient / kNominalCoefficient);
      }
      if (_CodeLevel > 3 && scales) {
        const double a = _Anisotropy;
        // The coefficient passed on is never below 1: 0.25 and 4 both give 4, and zero or a
        // negative value means no anisotropy, 1.
        _Energy->SetAnisotropyCoefficient(a <= 0.0 ? 1.0 : (a > 1.0 ? a : 1.0 / a));
      }
      _Energy->FillMatrix(_BasisU, _BasisV);
      return kSuccess;
    }
    case 2:
      return _Func->UpdateMatrix(_Matrix.get(), _SecondMember.data(), _BasisU, _BasisV, iForce);
    case 3:
      return iSkip ? kSuccess : AddEnergyToSystem();
    default:
      return kSuccess;
  }
}

// With _AccumulateInMatrix set the energy is not added here, except for a coupled band system,
// which receives it whatever the flag says.
int QORMathPlateFEBasic::AddEnergyToSystem() {
  if (IsBand()) {
    // A band system takes the energy as it is (no energy weight).
    if (!_CoupledXYZ && _AccumulateInMatrix) return kSuccess;
    return AddBandEnergy(_Matrix.get());
  }
  if (_AccumulateInMatrix) return kSuccess;
  QORFEMatrix* e = _Energy->_EnergySparsePP.get();
  if (!e) return staticErrorPtrNULL(QOR_HERE, kFailure);
  return _WeightOnEnergy ? _Matrix->Add(e, EnergyWeight()) : _Matrix->Add(e);
}

// Adds to what ioBand already holds. The argument must be a band matrix, either _Matrix itself or
// a clone of it, because the cast is unchecked.
int QORMathPlateFEBasic::AddBandEnergy(QORFEMatrix* ioBand) {
  QORMathNxNBandSymMatrix* E = _Energy->GetBandMatrix();
  QORMathNxNBandSymMatrix* M = static_cast<QORFEBandSymMatrix*>(ioBand)->GetBandSymMatrix();
  if (!E || !M) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const int be = E->GetBandOfMatrix(), n = E->GetSize();
  if (_CoupledXYZ) {
    // Each component of the coupled system receives the scalar energy.
    for (int i = 0; i < n; ++i) {
      // Only the lower triangle within the band is visited. The bandwidth counts the diagonal, so
      // be = 3 reads columns i-2 to i.
      for (int j = std::max(0, i + 1 - be); j <= i; ++j) {
        const double e = E->GetCoef(i, j);
        if (e == 0.0) continue;
        for (int c = 0; c < 3; ++c) {
          // The energy never links two components: scalar term (2,1) goes to (6,3), (7,4) and
          // (8,5). The furthest term lies 3(be-1) below the diagonal, which the coupled band has
          // to cover.
          M->SetCoef(3 * i + c, 3 * j + c, M->GetCoef(3 * i + c, 3 * j + c) + e);
        }
      }
    }
    return kSuccess;
  }
  const int bm = M->GetBandOfMatrix();
  _BandBook[0] = be;
  // With a bandwidth of 3 the offset is -1: row 3 starts at 2*3-1 = 5, and its first stored
  // column, 1, falls at 6, right after the 1+2+3 terms of rows 0 to 2.
  _BandBook[1] = (3 - be) * be / 2 - 1;
  _BandBook[2] = bm;
  _BandBook[3] = (3 - bm) * bm / 2 - 1;
  double* ec = E->GetBandSymCoef();
  double* mc = M->GetBandSymCoef();
  if (!ec || !mc) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // Packed row i starts at i(i+1)/2 while i < B, at (B-1)i + offset after; only the
  // diagonals both bands hold are copied.
  const int b = std::min(be, bm);
  for (int i = 0; i < std::min(n, M->GetSize()); ++i) {
    for (int j = std::max(0, i + 1 - b); j <= i; ++j) mc[M->IndexOf(i, j)] += ec[E->IndexOf(i, j)];
  }
  return kSuccess;
}

// Replaces the current system by the weighted sum of the partial ones. A pair counts only if both
// its matrix and its vector are given, and at least one such pair is required. Each vector must be
// as long as _SecondMember.
int QORMathPlateFEBasic::CombineSystems(double iWeight, QORFEMatrix* iM1, const double* iB1,
                                        QORFEMatrix* iM2, const double* iB2, QORFEMatrix* iM3,
                                        const double* iB3) {
  if (!_BasisU || !_Matrix || _SecondMember.empty() || iWeight < 0.0) {
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  }
  int r = _Matrix->Reset();
  std::fill(_SecondMember.begin(), _SecondMember.end(), 0.0);
  QORFEMatrix* m[3] = {iM1, iM2, iM3};
  const double* b[3] = {iB1, iB2, iB3};
  bool any = false;
  for (int k = 0; k < 3; ++k) {
    if (!m[k] || !b[k]) continue;
    any = true;
    // Matrix and second member take the same factor, otherwise the partial system would pull
    // towards a different solution.
    const double d = iWeight * _RelativeWeights[k];
    r += _Matrix->Add(m[k], d);
    for (size_t q = 0; q < _SecondMember.size(); ++q) _SecondMember[q] += d * b[k][q];
  }
  if (any && r == 0) return kSuccess;
  return staticErrorPtrNULL(QOR_HERE, kFailure);
}

int QORMathPlateFEBasic::SolveWithFixedBorders() {
  const int nu = _BasisU->GetNumberOfVertices();
  const int n = NumberOfVertices();
  const int nv = n / nu;
  // LocalSolve gets the _Solution arrays and no separate right-hand side, so they start as a copy
  // of the second member, and fixed poles are then overwritten with their imposed values.
  _Solution = _SecondMember;
  std::vector<int> active(n, 1);
  int deactivated = 0;
  // Reports whether the pole was still free, so a corner shared by two borders is counted once.
  // With 5 by 4 poles, one column fixed at each U end and the first V row, 8 + 3 = 11 poles are
  // fixed and 9 stay free.
  auto fix = [&](int q) {
    if (!active[q]) return false;
    active[q] = 0;
    ++deactivated;
    return true;
  };
  double* x = _Solution.data();
  double* y = x + n;
  double* z = y + n;
  if (_FixedExtremityValues.empty()) {
    int uStart = _FixedBorders[0], uEnd = _FixedBorders[1];
    int vStart = _FixedBorders[2], vEnd = _FixedBorders[3];
    QORChangementVariables* cv = _Func->GetChangementVariables();
    // The border counts refer to U and V before the exchange, while nu and nv follow the bases, so
    // the swap must come before the clamping.
    if (cv && cv->IsExchanged()) {
      std::swap(uStart, vStart);
      std::swap(uEnd, vEnd);
    }
    // Row counts beyond the vertices of their direction fix the whole direction.
    uStart = std::clamp(uStart, 0, nu);
    uEnd = std::clamp(uEnd, 0, nu);
    vStart = std::clamp(vStart, 0, nv);
    vEnd = std::clamp(vEnd, 0, nv);
    auto fixZero = [&](int q) {
      if (fix(q)) x[q] = y[q] = z[q] = 0.0;
    };
    for (int k = 0; k < nv; ++k) {
      for (int i = 0; i < uStart; ++i) fixZero(k * nu + i);
      for (int i = nu - uEnd; i < nu; ++i) fixZero(k * nu + i);
    }
    for (int k = 0; k < vStart; ++k)
      for (int i = 0; i < nu; ++i) fixZero(k * nu + i);
    for (int k = nv - vEnd; k < nv; ++k)
      for (int i = 0; i < nu; ++i) fixZero(k * nu + i);
  } else {
    // Two points of three coordinates, for the first and the last pole; each is used only if its
    // border count is positive.
    const double* p = _FixedExtremityValues.data();
    auto fixPoint = [&](int q, const double* iP) {
      if (fix(q)) x[q] = iP[0], y[q] = iP[1], z[q] = iP[2];
    };
    if (_FixedBorders[0] > 0) fixPoint(0, p);
    if (_FixedBorders[1] > 0) fixPoint(n - 1, p + 3);
  }
  // With no free pole left, _Solution already holds the complete answer.
  if (deactivated >= n) return kSuccess;
  double* xyz[3] = {x, y, z};
  return _Solver->LocalSolve(xyz, active.data(), n - deactivated);
}

// The solver works on interleaved unknowns, whereas the rest of the code expects all x, then all
// y, then all z. With n = 10, entry 7 of the work vector, the y of vertex 2, lands at 12.
int QORMathPlateFEBasic::SolveCoupled() {
  if (_FixedBorderCount != 0) {
    SurfGeoErrorMessg("WWWW : extremiter  fixed non gerer  pour  3d", kFailure, nullptr, 0);
  }
  if (_CoupledWork.empty() || _SecondMember.empty()) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const int r = _Solver->Solve(_SecondMember.data(), _CoupledWork.data());
  const int n = NumberOfVertices();
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) _Solution[c * n + i] = _CoupledWork[3 * i + c];
  }
  return r;
}

int QORMathPlateFEBasic::SolveStep() {
  if (!_BasisU || !_Matrix || _SecondMember.empty() || _Solution.empty()) {
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  }
  SetAccumulateInMatrix(true);
  // Comes before the choice of path below, as fixed borders have a solve of their own.
  if (_FixedBorderCount != 0) DeleteLocalRelax();
  const int n = NumberOfVertices();
  const bool local = !_CoupledXYZ && _LocalRelax;

  _Solver.reset(new (std::nothrow) QORFESolver(_Matrix.get()));
  if (!_Solver) return staticErrorPtrNULL(QOR_HERE, kFailure);

  int r = kSuccess;
  double* s = _Solution.data();
  const double* b = _SecondMember.data();
  if (local) {
    // Only the poles near the violated constraints move; a failed marking keeps them all.
    if (_LocalRelax->MarkPoles(kMarkThreshold) == 0) {
      r = _LocalRelax->localRelax(_Solver.get(), b, s, b + n, s + n, b + 2 * n, s + 2 * n);
    }
    // The marking serves one solve only; the relaxation loop creates a new one for each iteration
    // that needs it.
    _LocalRelax.reset();
  } else if (!_CoupledXYZ && _FixedBorderCount == 0) {
    const double* rhs[3] = {b, b + n, b + 2 * n};
    double* sol[3] = {s, s + n, s + 2 * n};
    r = _Solver->Solve(3, rhs, sol);
  } else if (!_CoupledXYZ) {
    r = SolveWithFixedBorders();
  } else {
    r = SolveCoupled();
  }
  // A failed solve is not passed on to _Func.
  if (r == 0) r = _Func->SetSolution(_Solution.data(), _BasisU, _BasisV);
  // Checked last, so an interruption takes precedence over r, and by then a successful solution
  // has already been handed over.
  if (_Progress && !_Progress->StepProgress()) return InterruptWarning(QOR_HERE);
  return r;
}

// Fills the energy, updates the system and keeps a copy of it. The caller owns both copies; on
// entry each pointer must be null or come from an earlier call, since it is deleted here.
int QORMathPlateFEBasic::PrepareSolveAndEstimate(double*& ioRhsCopy, QORFEMatrix*& ioMatrixCopy,
                                                 double& oLeastSquares) {
  delete[] ioRhsCopy;
  ioRhsCopy = nullptr;
  delete ioMatrixCopy;
  ioMatrixCopy = nullptr;
  oLeastSquares = kUnset;
  int r = BuildSystem(1);
  if (r) {
    Trace() << "** QORMathPlateFEBasic::PrepareSolveAndEstimate " << QORendl;
    return r;
  }
  // With uniform weights only the energy is filled: the copies stay null and oLeastSquares stays
  // kUnset, although the call succeeds.
  if (_UniformWeights) return kSuccess;
  r = _Func->UpdateMatrix(_Matrix.get(), _SecondMember.data(), _BasisU, _BasisV, 1);
  if (r) {
    Trace() << "** QORMathPlateFEBasic::PrepareSolveAndEstimate " << QORendl;
    return r;
  }
  if (!_Matrix || _SecondMember.empty()) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // Both cases come to 3n: 20 vertices give a coupled matrix of size 60, or an uncoupled one of
  // size 20 with three right-hand sides.
  const size_t size = static_cast<size_t>(_Matrix->GetSizeOfMatrix()) * (_CoupledXYZ ? 1 : 3);
  ioRhsCopy = new (std::nothrow) double[size];
  if (!ioRhsCopy) return staticErrorPtrNULL(QOR_HERE, kFailure);
  ioMatrixCopy = _Matrix->Clone();
  if (!ioMatrixCopy) {
    delete[] ioRhsCopy;
    ioRhsCopy = nullptr;
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  }
  std::copy(_SecondMember.begin(), _SecondMember.begin() + static_cast<std::ptrdiff_t>(size),
            ioRhsCopy);
  r = _Func->ComputeLeastSquares(oLeastSquares);
  // Must follow the cloning, so that the copy holds the system before this energy is added.
  if (_CodeLevel == 0) r += BuildSystem(3);
  return r;
}

// A null iSol means the current _Solution.
double QORMathPlateFEBasic::GetEnergyValue(const double* iSol) {
  if (!_Energy) {
    staticWarningPtrNULL(QOR_HERE);
    return kNoValue;
  }
  return _Energy->ComputeEnergyNorm(iSol ? iSol : _Solution.data());
}

// Turns a QORError raised by the factorisation into kFailure, so callers test a return code; other
// exceptions pass through.
int QORMathPlateFEBasic::Choleski(QORMathNxNBandSymMatrix* iA, QORMathNxNBandSymMatrix* ioL) {
  if (!iA || !ioL) return kNotAvailable;
  try {
    iA->PrepareCholesky(*ioL);
    iA->CholeskyFactor(*ioL);
  } catch (const QORError&) {
    Trace() << "********** Exception in Choleski !" << QORendl;
    Trace() << " ### ********** Choleski : 1" << QORendl;
    return kFailure;
  }
  return kSuccess;
}
