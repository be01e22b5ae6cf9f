#include "math/QORRudSkyLine.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// The input is only read. Fills the first column (from 0) of each row, and refuses a bad
// row start or a column out of 1 .. r + 1 before anything is kept.
bool ReadProfile(int iN, int iNnz, const int* iRowStart, const int* iColumns, const double* iValues,
                 std::vector<int>& oFirst) {
  if (iN < 0 || iNnz < 0 || !iRowStart) return false;
  if (iNnz > 0 && (!iColumns || !iValues)) return false;
  if (iRowStart[0] != 0 || iRowStart[iN] != iNnz) return false;
  oFirst.resize(iN);
  for (int r = 0; r < iN; ++r) {
    const int begin = iRowStart[r], end = iRowStart[r + 1];
    if (end < begin) return false;
    int lowest = r + 1, highest = 1;
    for (int e = begin; e < end; ++e) {
      lowest = std::min(lowest, iColumns[e]);
      highest = std::max(highest, iColumns[e]);
    }
    if (lowest < 1 || highest > r + 1) return false;
    oFirst[r] = lowest - 1;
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
  _Factor.Invalidate();
  try {
    if (!ReadProfile(iN, iNnz, iRowStart, iColumns, iValues, _First)) return kSkyLineBadInput;
    _Factor.Reset(iN, _First);
  } catch (const std::bad_alloc&) {
    _Factor = QORMathDenseProfileCholesky();
    return kSkyLineOutOfMemory;
  }
  for (int r = 0; r < iN; ++r) {
    double* row = _Factor.RowFrom(r);
    const int shift = _Factor.FirstColumn(r) + 1;  // columns count from 1
    for (int e = iRowStart[r]; e < iRowStart[r + 1]; ++e) row[iColumns[e] - shift] += iValues[e];
  }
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
