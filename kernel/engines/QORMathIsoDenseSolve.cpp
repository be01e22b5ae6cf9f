#include "engines/QORMathIsoDenseSolve.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kPanelWidth = 64;  // columns factorised together
constexpr int kTileRows = 4;     // rows of a register tile of the trailing update
constexpr int kTileCols = 8;     // columns of a register tile

// C (rows x cols, stride ldc) -= L (rows x depth, stride ldl) * U (depth x cols, stride
// ldu), on full register tiles; each entry sums over the depth in increasing order,
// whatever the instruction set.
__attribute__((target_clones("avx2", "default"))) void SubtractProduct(
    double* c, int ldc, const double* l, int ldl, const double* u, int ldu, int rows, int cols,
    int depth) {
  const int fullRows = rows - rows % kTileRows;
  const int fullCols = cols - cols % kTileCols;
  for (int i = 0; i < fullRows; i += kTileRows) {
    for (int j = 0; j < fullCols; j += kTileCols) {
      double acc[kTileRows][kTileCols];
      for (int r = 0; r < kTileRows; ++r)
        for (int q = 0; q < kTileCols; ++q) acc[r][q] = c[(i + r) * ldc + j + q];
      for (int p = 0; p < depth; ++p) {
        const double* up = u + p * ldu + j;
        for (int r = 0; r < kTileRows; ++r) {
          const double lr = l[(i + r) * ldl + p];
          for (int q = 0; q < kTileCols; ++q) acc[r][q] -= lr * up[q];
        }
      }
      for (int r = 0; r < kTileRows; ++r)
        for (int q = 0; q < kTileCols; ++q) c[(i + r) * ldc + j + q] = acc[r][q];
    }
  }
  // The margins, entry by entry in the same order of summation.
  for (int i = 0; i < rows; ++i) {
    const int jFrom = i < fullRows ? fullCols : 0;
    for (int j = jFrom; j < cols; ++j) {
      double acc = c[i * ldc + j];
      for (int p = 0; p < depth; ++p) acc -= l[i * ldl + p] * u[p * ldu + j];
      c[i * ldc + j] = acc;
    }
  }
}

}  // namespace

bool QORMathIsoDenseLU::Factor(int iN, std::vector<double> iA) {
  _N = iN;
  _LU = std::move(iA);
  _Pivot.assign(iN, 0);
  double largest = 0.0;
  for (double v : _LU) largest = std::max(largest, std::abs(v));
  _PivotFloor = kSingularPivot * largest;
  _Singular = largest == 0.0 && iN > 0;
  for (int k = 0; k < iN && !_Singular; k += kPanelWidth) {
    const int width = std::min(kPanelWidth, iN - k);
    FactorPanel(k, width);
    if (_Singular) break;
    SolveUpperBlockRow(k, width);
    UpdateTrailing(k, width);
  }
  return !_Singular;
}

// Unblocked elimination of columns iFirst .. iFirst + iWidth - 1, rows iFirst to the end;
// the row exchanges are applied to whole rows.
void QORMathIsoDenseLU::FactorPanel(int iFirst, int iWidth) {
  const int n = _N;
  double* a = _LU.data();
  for (int k = iFirst; k < iFirst + iWidth; ++k) {
    int best = k;
    for (int i = k + 1; i < n; ++i)
      if (std::abs(a[i * n + k]) > std::abs(a[best * n + k])) best = i;
    _Pivot[k] = best;
    if (!(std::abs(a[best * n + k]) > _PivotFloor)) {
      _Singular = true;
      return;
    }
    if (best != k) std::swap_ranges(a + k * n, a + (k + 1) * n, a + best * n);
    const double inverse = 1.0 / a[k * n + k];
    const int end = iFirst + iWidth;
    for (int i = k + 1; i < n; ++i) {
      double* row = a + i * n;
      const double factor = row[k] * inverse;
      row[k] = factor;
      const double* pivotRow = a + k * n;
      for (int j = k + 1; j < end; ++j) row[j] -= factor * pivotRow[j];
    }
  }
}

// U12 = L11^-1 A12 for the rows of the panel.
void QORMathIsoDenseLU::SolveUpperBlockRow(int iFirst, int iWidth) {
  const int n = _N;
  double* a = _LU.data();
  const int from = iFirst + iWidth;
  for (int r = iFirst + 1; r < from; ++r) {
    double* row = a + r * n;
    for (int p = iFirst; p < r; ++p) {
      const double factor = row[p];
      const double* upper = a + p * n;
      for (int j = from; j < n; ++j) row[j] -= factor * upper[j];
    }
  }
}

void QORMathIsoDenseLU::UpdateTrailing(int iFirst, int iWidth) {
  const int n = _N;
  const int from = iFirst + iWidth;
  if (from >= n) return;
  double* a = _LU.data();
  SubtractProduct(a + from * n + from, n, a + from * n + iFirst, n, a + iFirst * n + from, n,
                  n - from, n - from, iWidth);
}

void QORMathIsoDenseLU::Solve(double* ioB) const {
  const int n = _N;
  const double* a = _LU.data();
  for (int k = 0; k < n; ++k)
    if (_Pivot[k] != k) std::swap(ioB[k], ioB[_Pivot[k]]);
  for (int i = 0; i < n; ++i) {
    double sum = ioB[i];
    for (int j = 0; j < i; ++j) sum -= a[i * n + j] * ioB[j];
    ioB[i] = sum;
  }
  for (int i = n - 1; i >= 0; --i) {
    double sum = ioB[i];
    for (int j = i + 1; j < n; ++j) sum -= a[i * n + j] * ioB[j];
    ioB[i] = sum / a[i * n + i];
  }
}
