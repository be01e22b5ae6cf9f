#include "math/QORRudSkyLine.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// The input is only read: a bad row start or column is refused before anything is kept.
bool IsValidInput(int iN, int iNnz, const int* iRowStart, const int* iColumns,
                  const double* iValues) {
  if (iN < 0 || iNnz < 0 || !iRowStart) return false;
  if (iNnz > 0 && (!iColumns || !iValues)) return false;
  if (iRowStart[0] != 0 || iRowStart[iN] != iNnz) return false;
  for (int r = 0; r < iN; ++r) {
    if (iRowStart[r + 1] < iRowStart[r]) return false;
    for (int e = iRowStart[r]; e < iRowStart[r + 1]; ++e)
      if (iColumns[e] < 1 || iColumns[e] > r + 1) return false;
  }
  return true;
}

bool AllFinite(const double* iX, int iN) {
  for (int i = 0; i < iN; ++i)
    if (!std::isfinite(iX[i])) return false;
  return true;
}

}  // namespace

int QORRudSkyLine::Factorize(int iN, int iNnz, const int* iRowStart, const int* iColumns,
                             const double* iValues) {
  _Factor = QORMathDenseProfileCholesky();
  if (!IsValidInput(iN, iNnz, iRowStart, iColumns, iValues)) return kSkyLineBadInput;
  try {
    std::vector<int> first(iN);
    for (int r = 0; r < iN; ++r) {
      first[r] = r;
      for (int e = iRowStart[r]; e < iRowStart[r + 1]; ++e)
        first[r] = std::min(first[r], iColumns[e] - 1);
    }
    _Factor.Reset(iN, first);
  } catch (const std::bad_alloc&) {
    _Factor = QORMathDenseProfileCholesky();
    return kSkyLineOutOfMemory;
  }
  for (int r = 0; r < iN; ++r)
    for (int e = iRowStart[r]; e < iRowStart[r + 1]; ++e)
      _Factor.At(r, iColumns[e] - 1) += iValues[e];
  return _Factor.Factorize() ? 0 : kSkyLineNotPositive;
}

int QORRudSkyLine::Solve(int iN, double* ioX) const {
  return MultiSolve(iN, 1, &ioX);
}

int QORRudSkyLine::MultiSolve(int iN, int iCount, double** ioX) const {
  if (!_Factor.IsFactorized()) return kSkyLineNotFactorized;
  if (iN != _Factor.Size()) return kSkyLineSizeMismatch;
  if (iCount < 0 || (iCount > 0 && !ioX)) return kSkyLineBadInput;
  for (int v = 0; v < iCount; ++v) {
    if (!ioX[v]) return kSkyLineBadInput;
    if (!AllFinite(ioX[v], iN)) return kSkyLineNonFinite;
  }
  // Solved in copies, so that a result that overflows leaves the caller's vectors as
  // they were.
  std::vector<std::vector<double>> solutions;
  try {
    solutions.resize(iCount);
    for (int v = 0; v < iCount; ++v) solutions[v].assign(ioX[v], ioX[v] + iN);
  } catch (const std::bad_alloc&) {
    return kSkyLineOutOfMemory;
  }
  for (auto& x : solutions) {
    _Factor.Solve(x.data());
    if (!AllFinite(x.data(), iN)) return kSkyLineNonFinite;
  }
  for (int v = 0; v < iCount; ++v) std::copy(solutions[v].begin(), solutions[v].end(), ioX[v]);
  return 0;
}
