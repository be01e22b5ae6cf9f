#include "math/QORMathDenseProfileCholesky.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "math/QORMathDenseKernels.h"
#include "system/QORError.h"

namespace {

using QORMathDense::Broadcast;
using QORMathDense::DotTile;
using QORMathDense::Vec4;

// Rows factorised together: their row segments stay in the second-level cache while every
// strip of earlier rows streams past. A block holds groups of four rows up to this many
// stored doubles (512 kB), and at least kMinBlockQuads groups, so that each strip read is
// used by many rows.
constexpr std::size_t kBlockDoubles = 64 * 1024;
constexpr int kMinBlockQuads = 8;

// The pivot is d − s, with s the sum of the squares already in the row. When it is
// within two units of d's last place (d's own rounding and that of s, which is close to
// d when the pivot is small) it carries no digit of the matrix. Legitimate pivots of
// systems that mix a penalty of 1e15 with an energy of 1 stand at 1e-15 d, above it.
constexpr double kPivotRoundoff = 2.0 * std::numeric_limits<double>::epsilon();

bool IsPivotAccepted(double iPivot, double iDiagonal) {
  return std::isfinite(iPivot) && iPivot > kPivotRoundoff * iDiagonal && iPivot > 0.0;
}

// The factor's layout as seen by the block kernel.
struct Layout {
  double* data;
  const int* first;
  const int* width;
  const std::size_t* offset;
  double* inverse;

  double* Row(int iRow, int iColumn) const {
    const int q = iRow / 4;
    return data + offset[q] + static_cast<std::size_t>(iRow % 4) * width[q] + (iColumn - first[q]);
  }
};

// Rows 4q .. 4q+3 against the finished strip of columns s .. s+3 (rows of an earlier
// group): l_ic = (a_ic − Σ_{k<s} l_ik l_ck − Σ_{s≤t<c} l_it l_ct) / l_cc, the four rows at
// once.
[[gnu::always_inline]] inline void UpdateQuadByStrip(const Layout& iL, int iQuad, int iStrip) {
  const int sq = iStrip / 4;
  const int start = std::max(iL.first[iQuad], iL.first[sq]);
  const int i = 4 * iQuad;
  const double* a[4];
  const double* b[4];
  double* out[4];
  for (int r = 0; r < 4; ++r) {
    a[r] = iL.Row(i + r, start);
    b[r] = iL.Row(iStrip + r, start);
    out[r] = iL.Row(i + r, iStrip);
  }
  Vec4 dot[4];
  DotTile(a, b, iStrip - start, dot);
  Vec4 column[4];
  for (int c = 0; c < 4; ++c) {
    const double* lc = iL.Row(iStrip + c, iStrip);
    Vec4 v = Vec4{out[0][c], out[1][c], out[2][c], out[3][c]} - dot[c];
    for (int t = 0; t < c; ++t) v -= column[t] * Broadcast(lc[t]);
    column[c] = v * Broadcast(iL.inverse[iStrip + c]);
    for (int r = 0; r < 4; ++r) out[r][c] = column[c][r];
  }
}

// The diagonal 4 × 4 block of group q, whose earlier columns are finished. Returns the
// row of a refused pivot, or -1.
[[gnu::always_inline]] inline int FactorizeDiagonalQuad(const Layout& iL, int iQuad) {
  const int s = 4 * iQuad;
  const int start = iL.first[iQuad];
  const double* rows[4];
  double* out[4];
  for (int r = 0; r < 4; ++r) {
    rows[r] = iL.Row(s + r, start);
    out[r] = iL.Row(s + r, s);
  }
  Vec4 dot[4];
  DotTile(rows, rows, s - start, dot);
  for (int c = 0; c < 4; ++c) {
    const double diagonal = out[c][c];
    double pivot = diagonal - dot[c][c];
    for (int t = 0; t < c; ++t) pivot -= out[c][t] * out[c][t];
    if (!IsPivotAccepted(pivot, diagonal)) return s + c;
    const double l = std::sqrt(pivot);
    out[c][c] = l;
    iL.inverse[s + c] = 1.0 / l;
    for (int r = c + 1; r < 4; ++r) {
      double v = out[r][c] - dot[c][r];
      for (int t = 0; t < c; ++t) v -= out[r][t] * out[c][t];
      out[r][c] = v * iL.inverse[s + c];
    }
  }
  return -1;
}

// Left-looking factorisation of the groups [iFirstQuad, iEndQuad): strip by strip of
// columns, the strip's four rows (finished) update every row of the block that reaches
// it; a strip on the block's own diagonal is factorised first.
QOR_MATH_CLONES int FactorizeBlockKernel(const Layout& iL, int iFirstQuad, int iEndQuad) {
  int lowest = iL.first[iFirstQuad];
  for (int q = iFirstQuad; q < iEndQuad; ++q) lowest = std::min(lowest, iL.first[q]);
  for (int s = lowest; s < 4 * iEndQuad; s += 4) {
    const int sq = s / 4;
    int q = iFirstQuad;
    if (sq >= iFirstQuad) {
      const int failed = FactorizeDiagonalQuad(iL, sq);
      if (failed >= 0) return failed;
      q = sq + 1;
    }
    for (; q < iEndQuad; ++q)
      if (iL.first[q] <= s) UpdateQuadByStrip(iL, q, s);
  }
  return -1;
}

}  // namespace

void QORMathDenseProfileCholesky::Reset(int iSize, std::span<const int> iFirstColumn) {
  QOR_REQUIRE(iSize >= 0 && iFirstColumn.size() >= static_cast<std::size_t>(iSize));
  _Size = iSize;
  _QuadCount = (iSize + 3) / 4;
  _QuadFirst.assign(_QuadCount, 0);
  _QuadWidth.assign(_QuadCount, 0);
  _QuadOffset.assign(_QuadCount, 0);
  std::size_t total = 0;
  for (int q = 0; q < _QuadCount; ++q) {
    int first = 4 * q;
    for (int i = 4 * q; i < std::min(4 * q + 4, iSize); ++i) {
      QOR_REQUIRE(iFirstColumn[i] >= 0 && iFirstColumn[i] <= i);
      first = std::min(first, iFirstColumn[i]);
    }
    _QuadFirst[q] = first - first % 4;
    _QuadWidth[q] = 4 * q + 4 - _QuadFirst[q];
    _QuadOffset[q] = total;
    total += 4 * static_cast<std::size_t>(_QuadWidth[q]);
  }
  _Data.assign(total, 0.0);
  // Rows past the size, which complete the last group, are an identity.
  for (int i = iSize; i < 4 * _QuadCount; ++i) At(i, i) = 1.0;
  _InverseDiagonal.assign(4 * static_cast<std::size_t>(_QuadCount), 0.0);
  _FailedRow = -1;
  _Factorized = false;
}

bool QORMathDenseProfileCholesky::Factorize() {
  const Layout layout{_Data.data(), _QuadFirst.data(), _QuadWidth.data(), _QuadOffset.data(),
                      _InverseDiagonal.data()};
  _Factorized = false;
  _FailedRow = -1;
  for (int q = 0, end = 0; q < _QuadCount; q = end) {
    std::size_t stored = 0;
    for (end = q; end < _QuadCount && (end - q < kMinBlockQuads || stored < kBlockDoubles); ++end)
      stored += 4 * static_cast<std::size_t>(_QuadWidth[end]);
    const int failed = FactorizeBlockKernel(layout, q, end);
    if (failed >= 0) {
      _FailedRow = failed;
      return false;
    }
  }
  _Factorized = true;
  return true;
}

void QORMathDenseProfileCholesky::Solve(double* ioX) const {
  QOR_REQUIRE(_Factorized);
  // L y = b, row by row: the group's earlier columns by a vector dot, its own by scalars.
  for (int i = 0; i < _Size; ++i) {
    const int q = i / 4, first = _QuadFirst[q];
    const double* row = _Data.data() + IndexOf(i, first);
    double v = ioX[i] - QORMathDense::Dot(row, ioX + first, 4 * q - first);
    for (int k = 4 * q; k < i; ++k) v -= row[k - first] * ioX[k];
    ioX[i] = v * _InverseDiagonal[i];
  }
  // Lᵀ x = y, from the last row: each x_i is final once the rows below it have passed.
  for (int i = _Size - 1; i >= 0; --i) {
    const int q = i / 4, first = _QuadFirst[q];
    const double* row = _Data.data() + IndexOf(i, first);
    const double x = ioX[i] * _InverseDiagonal[i];
    ioX[i] = x;
    for (int k = first; k < i; ++k) ioX[k] -= row[k - first] * x;
  }
}
