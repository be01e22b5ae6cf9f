#include "math/QORRudSkyLine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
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

bool AllFinite(const double* iX, std::size_t iN) {
  for (std::size_t i = 0; i < iN; ++i)
    if (!std::isfinite(iX[i])) return false;
  return true;
}

}  // namespace

int QORRudSkyLine::LayOut(int iN, std::span<const int> iFirst) {
  _Factor.Invalidate();
  if (iN < 0 || iFirst.size() < static_cast<std::size_t>(iN)) return kSkyLineBadInput;
  for (int r = 0; r < iN; ++r)
    if (iFirst[r] < 0 || iFirst[r] > r) return kSkyLineBadInput;
  try {
    _First.assign(iFirst.begin(), iFirst.begin() + iN);
    _Factor.Reset(iN, _First);
  } catch (const std::bad_alloc&) {
    _Factor = QORMathDenseProfileCholesky();
    return kSkyLineOutOfMemory;
  }
  return 0;
}

int QORRudSkyLine::Factorize(int iN, int iNnz, const int* iRowStart, const int* iColumns,
                             const double* iValues) {
  _Factor.Invalidate();
  std::vector<int> first;
  try {
    if (!ReadProfile(iN, iNnz, iRowStart, iColumns, iValues, first)) return kSkyLineBadInput;
  } catch (const std::bad_alloc&) {
    return kSkyLineOutOfMemory;
  }
  if (const int code = LayOut(iN, first); code != 0) return code;
  for (int r = 0; r < iN; ++r) {
    // Entry (r, c), c from 1, at row[c − 1 − first(r)].
    double* row = Row(r);
    const int begin = iRowStart[r], count = iRowStart[r + 1] - begin;
    const int* columns = iColumns + begin;
    const double* values = iValues + begin;
    // Rows given as one run of increasing columns (the usual case) are added as a block.
    int mismatch = 0;
    for (int e = 1; e < count; ++e) mismatch |= columns[e] ^ (columns[0] + e);
    if (count > 0 && mismatch == 0) {
      double* to = row + (columns[0] - 1 - first[r]);
      for (int e = 0; e < count; ++e) to[e] += values[e];
    } else {
      for (int e = 0; e < count; ++e) row[columns[e] - 1 - first[r]] += values[e];
    }
  }
  return FactorizeLaidOut();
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
    if (!AllFinite(ioX[v], static_cast<std::size_t>(iN))) return kSkyLineNonFinite;
  }
  // Solved in copies, so that a result that overflows leaves the caller's vectors as
  // they were; one block holds them all.
  std::vector<double> solutions;
  std::vector<double*> vectors;
  try {
    solutions.resize(static_cast<std::size_t>(iCount) * iN);
    vectors.resize(iCount);
  } catch (const std::bad_alloc&) {
    return kSkyLineOutOfMemory;
  }
  for (int v = 0; v < iCount; ++v) {
    vectors[v] = solutions.data() + static_cast<std::size_t>(v) * iN;
    std::copy(ioX[v], ioX[v] + iN, vectors[v]);
  }
  _Factor.Solve(iCount, vectors.data());
  if (!AllFinite(solutions.data(), solutions.size())) return kSkyLineNonFinite;
  for (int v = 0; v < iCount; ++v) std::copy(vectors[v], vectors[v] + iN, ioX[v]);
  return 0;
}
