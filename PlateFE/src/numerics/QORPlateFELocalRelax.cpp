/*
 * Re-solves a linear system for x, y and z at selected poles while the other poles keep their
 * values. Points gathered by AddUV become marked poles in MarkPoles, which must run first because
 * it sizes the flag table the later steps use. localRelax then marks further poles with large
 * residuals, groups the marked poles into components and solves these one after another, or solves
 * the whole system when nearly all poles are free. The flag table carries the state between steps:
 * 0 is fixed, 1 is marked, and 11 upward is a component label.
 */
#include "PlateFE/src/numerics/QORPlateFELocalRelax.h"

#include <cmath>
#include <new>
#include <utility>

#include "PlateFE/src/numerics/QORFEAssert.h"
#include "PlateFE/src/numerics/QORFEMatrix.h"
#include "PlateFE/src/numerics/QORFESolver.h"
#include "PlateFE/src/numerics/QORSingleVarBB.h"
#include "QORSurfGeoErrorMessg.h"
#include "system/QORDebug.h"
#include "system/QORHYXOutput.h"

namespace {
// Above this share of free poles, one global solve costs less than the local ones.
constexpr double kGlobalSolveRatio = 0.9;
// A pole is freed when its squared residual exceeds this share of the total.
constexpr double kResidualFraction = 1e-8;
// Component labels start here, above the marks 0 and 1.
constexpr int kFirstLabel = 11;
constexpr int kMarked = 1;
constexpr int kNoSolver = 3;
constexpr int kNoRhs = 2;
constexpr int kNoSolution = 1;
constexpr int kNoMarks = 4;
// Covers a solver without a matrix, a matrix coupling x, y and z, a size other than the pole
// count, and a failed matrix product.
constexpr int kUnusableSystem = 5;
constexpr int kNoPoles = 333;
constexpr int kNoTable = 666;

// The system matrix the solver was built on.
QORFEMatrix* SystemMatrixOf(const QORFESolver& iSolver) {
  return iSolver.GetMatrix();
}

// The solver is tested first, then the right-hand sides, then the solutions, so the code returned
// names the first gap found. File and line come from the caller through QOR_HERE, so the report
// points there.
int CheckArguments(const QORFESolver* iSolver, const double* iRhsX, const double* iSolX,
                   const double* iRhsY, const double* iSolY, const double* iRhsZ,
                   const double* iSolZ, const char* iFile, int iLine) {
  if (iSolver == nullptr) return staticErrorPtrNULL(iFile, iLine, kNoSolver);
  if (!iRhsX || !iRhsY || !iRhsZ) return staticErrorPtrNULL(iFile, iLine, kNoRhs);
  if (!iSolX || !iSolY || !iSolZ) return staticErrorPtrNULL(iFile, iLine, kNoSolution);
  return 0;
}
}  // namespace

QORPlateFELocalRelax::QORPlateFELocalRelax(QORSingleVarBB* iU, QORSingleVarBB* iV, int iSize)
    : _Ubb(iU), _Vbb(iV), _ListU(iSize), _ListV(iSize) {
  // Read once per object: changing the variable later does not affect an existing one.
  if (QORHYXDebugAvailable()) _Verbose = QORMathDebug::_integerGetEnv("ZRW_Algos_Verbose");
}

QORPlateFELocalRelax::~QORPlateFELocalRelax() = default;

int QORPlateFELocalRelax::AddUV(const double iUV[2]) {
  _ListU.Append(iUV[0]);
  _ListV.Append(iUV[1]);
  return 0;
}

// Frees the poles whose basis product exceeds iThreshold at one of the points. The flags and the
// component count restart here, but the points do not: each call goes through all those added so
// far.
int QORPlateFELocalRelax::MarkPoles(double iThreshold) {
  _FreeRatio = 0.0;
  if (_Ubb == nullptr || _Vbb == nullptr || _ListU.Size() < 1) return 1;
  _NbPolesU = _Ubb->GetNumberOfVertices();
  _NbPolesV = _Vbb->GetNumberOfVertices();
  _NbPoles = _NbPolesU * _NbPolesV;
  _NbComponents = 0;
  std::vector<double> nu;
  std::vector<double> nv;
  try {
    _PoleFlags.assign(static_cast<size_t>(_NbPoles), 0);
    nu.resize(static_cast<size_t>(_Ubb->GetDegree()) + 1);
    nv.resize(static_cast<size_t>(_Vbb->GetDegree()) + 1);
  } catch (const std::bad_alloc&) {
    // An empty table makes the later steps refuse to run instead of working on partial marks.
    _PoleFlags.clear();
    return staticErrorPtrNULL(QOR_HERE, kNoTable);
  }
  double* tabU[1] = {nu.data()};
  double* tabV[1] = {nv.data()};
  for (int p = 1; p <= _ListU.Size(); ++p) {
    int firstU = 0;
    int firstV = 0;
    _Ubb->EvalBasis(0, _ListU[p], firstU, tabU);
    _Vbb->EvalBasis(0, _ListV[p], firstV, tabV);
    for (size_t b = 0; b < nv.size(); ++b)
      for (size_t a = 0; a < nu.size(); ++a)
        if (nu[a] * nv[b] > iThreshold) {
          // EvalBasis gives the first vertex counted from 1, while the table counts from 0, U
          // running fastest. With 5 poles in U, firstU = 2, a = 1, firstV = 2 and b = 0 give i =
          // 2, j = 1 and entry 7.
          const int i = firstU - 1 + static_cast<int>(a);
          const int j = firstV - 1 + static_cast<int>(b);
          _PoleFlags[j * _NbPolesU + i] = kMarked;
        }
  }
  return 0;
}

// Adds the squared residuals to ioUnmarked and ioMarked, so both must come in as 0 for a plain
// measure; they go out as square roots. Every failure returns before the sums or the flags are
// touched.
int QORPlateFELocalRelax::MarkPolesByResidual(QORFESolver* iSolver, const double* iRhsX,
                                              const double* iSolX, const double* iRhsY,
                                              const double* iSolY, const double* iRhsZ,
                                              const double* iSolZ, double& ioUnmarked,
                                              double& ioMarked, double iFraction) {
  if (_PoleFlags.empty()) return staticErrorPtrNULL(QOR_HERE, kNoMarks);
  if (const int r = CheckArguments(iSolver, iRhsX, iSolX, iRhsY, iSolY, iRhsZ, iSolZ, QOR_HERE))
    return r;
  QORFEMatrix* m = SystemMatrixOf(*iSolver);
  if (m == nullptr) return staticErrorPtrNULL(QOR_HERE, kUnusableSystem);
  // The residual applies one pole-sized matrix to each coordinate in turn, which needs x, y and z
  // to be independent.
  if (m->IsCoupledXYZ())
    return SurfGeoErrorMessg(" utilisation localrelax deans les cas 3D", kUnusableSystem, QOR_HERE);
  if (m->GetSizeOfMatrix() != _NbPoles) return staticErrorPtrNULL(QOR_HERE, kUnusableSystem);
  const double* rhs[3] = {iRhsX, iRhsY, iRhsZ};
  const double* sol[3] = {iSolX, iSolY, iSolZ};
  std::vector<double> d;
  std::vector<double> r;
  try {
    d.assign(static_cast<size_t>(_NbPoles), 0.0);
    r.resize(static_cast<size_t>(_NbPoles));
  } catch (const std::bad_alloc&) {
    return staticErrorPtrNULL(QOR_HERE, kNoTable);
  }
  for (int c = 0; c < 3; ++c) {
    if (m->MultiplyVector(sol[c], r.data()) != 0) return kUnusableSystem;
    for (int k = 0; k < _NbPoles; ++k) d[k] += (r[k] - rhs[c][k]) * (r[k] - rhs[c][k]);
  }
  // The split uses the marks as they were on entry, so a pole freed just below still counts as
  // unmarked.
  for (int k = 0; k < _NbPoles; ++k) (_PoleFlags[k] != 0 ? ioMarked : ioUnmarked) += d[k];
  // The limit is on squares: with a total of 4 and a fraction of 1e-8, a pole is freed above 4e-8,
  // a residual length of 2e-4. It must be computed before the square roots are taken.
  const double t = (ioUnmarked + ioMarked) * iFraction;
  for (int k = 0; k < _NbPoles; ++k)
    if (d[k] > t) _PoleFlags[k] = kMarked;
  ioUnmarked = std::sqrt(ioUnmarked);
  ioMarked = std::sqrt(ioMarked);
  return 0;
}

int QORPlateFELocalRelax::LabelComponents() {
  if (_PoleFlags.empty()) return staticErrorPtrNULL(QOR_HERE, kNoTable);
  if (_NbPoles < 1) return kNoPoles;
  // One scan finds the components in the order a restarted scan would.
  for (int j = 0; j < _NbPolesV; ++j)
    for (int i = 0; i < _NbPolesU; ++i)
      if (_PoleFlags[j * _NbPolesU + i] == kMarked) {
        ++_NbComponents;
        // The first component gets label 11, the second 12. A filled pole no longer equals
        // kMarked, so the scan cannot start the same component twice.
        FloodFillPoles(_PoleFlags.data(), i, j, _NbComponents + kFirstLabel - 1);
      }
  int labelled = 0;
  try {
    _ComponentSizes.assign(static_cast<size_t>(_NbComponents), 0);
    _ComponentPoles.assign(static_cast<size_t>(_NbComponents), {});
    for (int k = 0; k < _NbPoles; ++k) {
      // Label 11 maps to index 0; a fixed pole gives -11 and is skipped.
      const int c = _PoleFlags[k] - kFirstLabel;
      if (c < 0) continue;
      ++_ComponentSizes[c];
      _ComponentPoles[c].push_back(k);
      ++labelled;
    }
  } catch (const std::bad_alloc&) {
    _ComponentSizes.clear();
    _ComponentPoles.clear();
    return staticErrorPtrNULL(QOR_HERE, kNoTable);
  }
  _FreeRatio = static_cast<double>(labelled) / _NbPoles;
  return 0;
}

void QORPlateFELocalRelax::FloodFillPoles(int* ioTabPole, int iI, int iJ, int iLabel) {
  QOR_REQUIRE_AS(nullptr != ioTabPole, "NULL != tabpole");
  QOR_REQUIRE_AS(nullptr != _Ubb, "NULL != _Ubb");
  QOR_REQUIRE_AS(nullptr != _Vbb, "NULL != _Vbb");
  // An explicit stack: a component may hold every pole of a large system.
  std::vector<std::pair<int, int>> stack{{iI, iJ}};
  // Labelling a pole before it is stacked, here and in the loop, ensures that it is stacked once
  // only and that the fill ends.
  ioTabPole[iJ * _NbPolesU + iI] = iLabel;
  while (!stack.empty()) {
    // Taken by copy, since the pop and the later pushes would invalidate a reference into the
    // stack.
    const auto [i, j] = stack.back();
    stack.pop_back();
    int i0 = 0;
    int i1 = 0;
    int j0 = 0;
    int j1 = 0;
    // GetIMinMax counts from 1 with both ends included, hence the shifts. Marked poles anywhere in
    // this U by V box join the component, diagonal ones too.
    _Ubb->GetIMinMax(i + 1, i0, i1);
    _Vbb->GetIMinMax(j + 1, j0, j1);
    for (int jj = j0 - 1; jj <= j1 - 1; ++jj)
      for (int ii = i0 - 1; ii <= i1 - 1; ++ii) {
        int& flag = ioTabPole[jj * _NbPolesU + ii];
        if (flag != kMarked) continue;
        flag = iLabel;
        stack.emplace_back(ii, jj);
      }
  }
}

int QORPlateFELocalRelax::GlobalSolve(QORFESolver* iSolver, const double* iRhsX, double* ioSolX,
                                      const double* iRhsY, double* ioSolY, const double* iRhsZ,
                                      double* ioSolZ) {
  if (const int r = CheckArguments(iSolver, iRhsX, ioSolX, iRhsY, ioSolY, iRhsZ, ioSolZ, QOR_HERE))
    return r;
  const double* rhs[3] = {iRhsX, iRhsY, iRhsZ};
  double* sol[3] = {ioSolX, ioSolY, ioSolZ};
  return iSolver->Solve(3, rhs, sol);
}

// Needs a preceding MarkPoles: without flags, LabelComponents fails and its code is returned. The
// solutions passed in are both the starting values and the output.
int QORPlateFELocalRelax::localRelax(QORFESolver* iSolver, const double* iRhsX, double* ioSolX,
                                     const double* iRhsY, double* ioSolY, const double* iRhsZ,
                                     double* ioSolZ) {
  if (const int r = CheckArguments(iSolver, iRhsX, ioSolX, iRhsY, ioSolY, iRhsZ, ioSolZ, QOR_HERE))
    return r;
  double unmarked = 0.0;
  double marked = 0.0;
  // A system that cannot be read keeps the marks already made.
  MarkPolesByResidual(iSolver, iRhsX, ioSolX, iRhsY, ioSolY, iRhsZ, ioSolZ, unmarked, marked,
                      kResidualFraction);
  if (const int r = LabelComponents()) return r;
  if (_Verbose != 0)
    QORHYXOutput::GetOut() << "localRelax : Ratio of free poles = " << _FreeRatio << QORendl;
  // The comparison is strict: 45 free poles of 50 are still solved locally, 46 go to the global
  // solve.
  if (_FreeRatio > kGlobalSolveRatio) {
    if (_Verbose != 0) QORHYXOutput::GetOut() << "localRelax : On fait un globalSolve" << QORendl;
    return GlobalSolve(iSolver, iRhsX, ioSolX, iRhsY, ioSolY, iRhsZ, ioSolZ);
  }
  const double* rhs[3] = {iRhsX, iRhsY, iRhsZ};
  double* sol[3] = {ioSolX, ioSolY, ioSolZ};
  std::vector<int> active;
  try {
    active.resize(static_cast<size_t>(_NbPoles));
  } catch (const std::bad_alloc&) {
  }
  QOR_REQUIRE_AS(active.size() == static_cast<size_t>(_NbPoles), "NULL != iF");
  std::vector<double> kept;
  for (int c = 0; c < _NbComponents; ++c) {
    // Clears the previous component's poles, which must count as fixed in this solve.
    std::fill(active.begin(), active.end(), 0);
    kept.clear();
    for (const int p : _ComponentPoles[c]) {
      active[p] = 1;
      for (int x = 0; x < 3; ++x) {
        kept.push_back(sol[x][p]);
        // LocalSolve takes one array per coordinate for both roles: right-hand sides at the active
        // poles, current values at the others. The old values are saved first, x, y, z pole by
        // pole.
        sol[x][p] = rhs[x][p];
      }
    }
    if (const int r = iSolver->LocalSolve(sol, active.data(), _ComponentSizes[c])) {
      // The free poles held their right-hand sides for the solve: give back their values.
      auto value = kept.begin();
      // Reads back in the order of saving. Components solved earlier keep their new values, so a
      // failure can leave the solution partly updated.
      for (const int p : _ComponentPoles[c])
        for (int x = 0; x < 3; ++x) sol[x][p] = *value++;
      return r;
    }
  }
  return 0;
}
