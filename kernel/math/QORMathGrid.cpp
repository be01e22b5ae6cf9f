/*
 * Clamps grid dimensions at zero and computes range-checked row-major positions.
 */
#include "math/QORMathGrid.h"

#include <algorithm>

#include "system/QORError.h"

QORMathGrid::QORMathGrid(int iRows, int iColumns) noexcept
    : _Rows(std::max(iRows, 0)), _Columns(std::max(iColumns, 0)) {}

QORMathGrid::~QORMathGrid() = default;

int QORMathGrid::IndexOf(int iRow, int iColumn) const {
  QOR_REQUIRE(iRow >= 0 && iRow < _Rows && iColumn >= 0 && iColumn < _Columns);
  // With 4 columns, (2, 3) gives 2·4 + 3 = 11.
  return iRow * _Columns + iColumn;
}

// Sized from the base's clamped counts, as a raw negative would become a huge size_t.
QORMathGridOfPoints::QORMathGridOfPoints(int iRows, int iColumns)
    : QORMathGrid(iRows, iColumns),
      _Points(static_cast<std::size_t>(GetNumberOfRow()) * GetNumberOfColumn()) {}
