#include "math/QORMathDenseLU.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "math/QORMathDenseKernels.h"

namespace {

using QORMathDense::Broadcast;
using QORMathDense::Load;
using QORMathDense::Store;
using QORMathDense::Vec4;

// Columns factorised per panel: the trailing update does 2·kPanel flops per entry it
// reads and writes.
constexpr int kPanel = 64;
// Columns of the packed block row of U that stay in the second-level cache together.
constexpr int kColumnBlock = 512;
// A pivot at most this fraction of the largest entry is lost in the entries' rounding.
constexpr double kPivotRoundoff = std::numeric_limits<double>::epsilon();

int RoundUp(int iValue, int iMultiple) {
  return (iValue + iMultiple - 1) / iMultiple * iMultiple;
}

// C −= L·U over R rows and one strip of 8 columns: c_ij − l_i0 u_0j − l_i1 u_1j − …, in
// that order for every entry.
template <int R>
[[gnu::always_inline]] inline void UpdateTile(double* const* ioC, const double* const* iL,
                                              const double* iStrip, int iDepth) {
  Vec4 acc[R][2];
  for (int r = 0; r < R; ++r) {
    acc[r][0] = Load(ioC[r]);
    acc[r][1] = Load(ioC[r] + 4);
  }
  for (int t = 0; t < iDepth; ++t) {
    const Vec4 u0 = Load(iStrip + 8 * t), u1 = Load(iStrip + 8 * t + 4);
    for (int r = 0; r < R; ++r) {
      const Vec4 l = Broadcast(iL[r][t]);
      acc[r][0] -= l * u0;
      acc[r][1] -= l * u1;
    }
  }
  for (int r = 0; r < R; ++r) {
    Store(ioC[r], acc[r][0]);
    Store(ioC[r] + 4, acc[r][1]);
  }
}

struct TrailingUpdate {
  double* lu;
  int stride;
  int first;    // first row and column of the trailing matrix
  int size;     // rows of the whole matrix
  int depth;    // columns of the panel
  int columns;  // padded columns of the trailing matrix, a multiple of 8
  const double* pack;
};

template <int R>
[[gnu::always_inline]] inline void UpdateRows(const TrailingUpdate& iU, int iRow, int iFromColumn,
                                              int iToColumn) {
  double* c[R];
  const double* l[R];
  for (int r = 0; r < R; ++r) {
    double* row = iU.lu + static_cast<std::size_t>(iRow + r) * iU.stride;
    c[r] = row + iU.first + iFromColumn;
    l[r] = row + iU.first - iU.depth;
  }
  for (int j = iFromColumn; j < iToColumn; j += 8) {
    UpdateTile<R>(c, l, iU.pack + static_cast<std::size_t>(j) * iU.depth, iU.depth);
    for (int r = 0; r < R; ++r) c[r] += 8;
  }
}

QOR_MATH_CLONES void UpdateTrailingKernel(const TrailingUpdate& iU) {
  for (int j0 = 0; j0 < iU.columns; j0 += kColumnBlock) {
    const int j1 = std::min(j0 + kColumnBlock, iU.columns);
    int i = iU.first;
    for (; i + 6 <= iU.size; i += 6) UpdateRows<6>(iU, i, j0, j1);
    for (; i + 2 <= iU.size; i += 2) UpdateRows<2>(iU, i, j0, j1);
    for (; i < iU.size; ++i) UpdateRows<1>(iU, i, j0, j1);
  }
}

// Columns iFirst .. iFirst + iWidth − 1 of the rows iFirst .. iSize − 1: partial pivoting
// on whole rows, the multipliers, and the rank-one updates inside the panel. Returns the
// column of a refused pivot, or -1.
QOR_MATH_CLONES int FactorizePanelKernel(double* ioLU, int iStride, int iSize, int iFirst,
                                         int iWidth, double iPivotFloor, int* oPivot) {
  const auto row = [=](int i) { return ioLU + static_cast<std::size_t>(i) * iStride; };
  for (int j = iFirst; j < iFirst + iWidth; ++j) {
    int pivot = j;
    for (int i = j + 1; i < iSize; ++i)
      if (std::abs(row(i)[j]) > std::abs(row(pivot)[j])) pivot = i;
    oPivot[j] = pivot;
    const double p = row(pivot)[j];
    if (!(std::abs(p) > iPivotFloor) || !std::isfinite(p)) return j;
    if (pivot != j) std::swap_ranges(row(j), row(j) + iSize, row(pivot));
    const double* u = row(j);
    for (int i = j + 1; i < iSize; ++i) {
      double* r = row(i);
      const double l = r[j] / p;
      r[j] = l;
      for (int c = j + 1; c < iFirst + iWidth; ++c) r[c] -= l * u[c];
    }
  }
  return -1;
}

// U12 = L11⁻¹ A12 for the panel's rows, right of the panel.
QOR_MATH_CLONES void SolveUpperRowsKernel(double* ioLU, int iStride, int iSize, int iFirst,
                                          int iWidth) {
  const int from = iFirst + iWidth;
  for (int i = iFirst + 1; i < iFirst + iWidth; ++i) {
    double* r = ioLU + static_cast<std::size_t>(i) * iStride;
    for (int t = iFirst; t < i; ++t) {
      const double l = r[t];
      const double* u = ioLU + static_cast<std::size_t>(t) * iStride;
      for (int c = from; c < iSize; ++c) r[c] -= l * u[c];
    }
  }
}

}  // namespace

int QORMathDenseLU::Factorize(int iSize, const double* iRowMajor) {
  _Factorized = false;
  _FailedColumn = -1;
  if (iSize < 0 || (iSize > 0 && !iRowMajor)) return kDenseLUBadInput;
  _Size = iSize;
  _Stride = RoundUp(std::max(iSize, 1), 8);
  _LU.assign(static_cast<std::size_t>(iSize) * _Stride, 0.0);
  _Pivot.assign(iSize, 0);
  double largest = 0.0;
  for (int i = 0; i < iSize; ++i)
    for (int j = 0; j < iSize; ++j) {
      const double a = iRowMajor[static_cast<std::size_t>(i) * iSize + j];
      if (!std::isfinite(a)) return kDenseLUNonFinite;
      largest = std::max(largest, std::abs(a));
      _LU[static_cast<std::size_t>(i) * _Stride + j] = a;
    }
  const double pivotFloor = kPivotRoundoff * largest;
  for (int k = 0; k < iSize; k += kPanel) {
    const int width = std::min(kPanel, iSize - k);
    FactorizePanel(k, width, pivotFloor);
    if (_FailedColumn >= 0) return kDenseLUSingular;
    SolveUpperRows(k, width);
    UpdateTrailing(k, width);
  }
  _Factorized = true;
  return 0;
}

void QORMathDenseLU::FactorizePanel(int iFirst, int iWidth, double iPivotFloor) {
  _FailedColumn =
      FactorizePanelKernel(_LU.data(), _Stride, _Size, iFirst, iWidth, iPivotFloor, _Pivot.data());
}

void QORMathDenseLU::SolveUpperRows(int iFirst, int iWidth) {
  SolveUpperRowsKernel(_LU.data(), _Stride, _Size, iFirst, iWidth);
}

// A22 −= L21·U12. U12 is packed by strips of 8 columns, each strip row after row of the
// panel, so that the tiled kernel reads it contiguously.
void QORMathDenseLU::UpdateTrailing(int iFirst, int iWidth) {
  const int from = iFirst + iWidth;
  if (from >= _Size) return;
  const int columns = RoundUp(_Size - from, 8);
  _Pack.assign(static_cast<std::size_t>(columns) * iWidth, 0.0);
  for (int j = 0; j < _Size - from; ++j) {
    double* strip = &_Pack[static_cast<std::size_t>(j / 8) * 8 * iWidth + j % 8];
    for (int t = 0; t < iWidth; ++t)
      strip[8 * t] = _LU[static_cast<std::size_t>(iFirst + t) * _Stride + from + j];
  }
  UpdateTrailingKernel(
      TrailingUpdate{_LU.data(), _Stride, from, _Size, iWidth, columns, _Pack.data()});
}

int QORMathDenseLU::Solve(double* ioB) const {
  return Solve(1, &ioB);
}

int QORMathDenseLU::Solve(int iCount, double* const* ioB) const {
  if (!_Factorized) return kDenseLUNotFactorized;
  if (iCount < 0 || (iCount > 0 && !ioB)) return kDenseLUBadInput;
  std::vector<double> x(_Size);
  std::vector<std::vector<double>> solutions(iCount);
  for (int v = 0; v < iCount; ++v) {
    if (!ioB[v]) return kDenseLUBadInput;
    x.assign(ioB[v], ioB[v] + _Size);
    for (int k = 0; k < _Size; ++k) std::swap(x[k], x[_Pivot[k]]);
    for (int i = 0; i < _Size; ++i) {
      const double* row = &_LU[static_cast<std::size_t>(i) * _Stride];
      double s = x[i];
      for (int k = 0; k < i; ++k) s -= row[k] * x[k];
      x[i] = s;
    }
    for (int i = _Size - 1; i >= 0; --i) {
      const double* row = &_LU[static_cast<std::size_t>(i) * _Stride];
      double s = x[i];
      for (int k = i + 1; k < _Size; ++k) s -= row[k] * x[k];
      x[i] = s / row[i];
    }
    for (double value : x)
      if (!std::isfinite(value)) return kDenseLUNonFinite;
    solutions[v] = x;
  }
  for (int v = 0; v < iCount; ++v) std::copy(solutions[v].begin(), solutions[v].end(), ioB[v]);
  return 0;
}
