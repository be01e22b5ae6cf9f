#pragma once
#include <vector>

#include "math/QORMathPoint.h"

/// The shape of a grid: rows × columns, counted from 0.
class QOR_KERNEL_API QORMathGrid {
 public:
  virtual ~QORMathGrid();
  int GetNumberOfRow() const noexcept { return _Rows; }
  int GetNumberOfColumn() const noexcept { return _Columns; }

 protected:
  QORMathGrid(int iRows, int iColumns) noexcept;
  QORMathGrid(const QORMathGrid&) = default;
  QORMathGrid& operator=(const QORMathGrid&) = default;
  /// The position of (iRow, iColumn) in row-major order; both must be in range.
  int IndexOf(int iRow, int iColumn) const;

 private:
  int _Rows = 0;
  int _Columns = 0;
};

/// A grid of points in row-major order: point (r, a) is at r·columns + a. A grid of poles
/// is nU rows by nV columns.
class QOR_KERNEL_API QORMathGridOfPoints final : public QORMathGrid {
 public:
  /// iRows × iColumns points at the origin (a negative count counts as 0).
  QORMathGridOfPoints(int iRows, int iColumns);

  /// The points from 0 in row-major order; null for an empty grid.
  const QORMathPoint* GetPoints() const noexcept {
    return _Points.empty() ? nullptr : _Points.data();
  }
  QORMathPoint* GetPoints() noexcept { return _Points.empty() ? nullptr : _Points.data(); }
  const QORMathPoint& GetPoint(int iRow, int iColumn) const {
    return _Points[IndexOf(iRow, iColumn)];
  }
  void SetPoint(const QORMathPoint& iPoint, int iRow, int iColumn) {
    _Points[IndexOf(iRow, iColumn)] = iPoint;
  }

 private:
  std::vector<QORMathPoint> _Points;
};
