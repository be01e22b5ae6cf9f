#pragma once
#include <vector>

#include "system/QORExport.h"

/// A rectangular matrix of m rows and n columns, its values row-major from 0: entry
/// (r, c) at r·n + c. Zero at first.
class QOR_KERNEL_API QORMathMxNMatrix {
 public:
  /// iRows × iColumns values, copied from iValues (row-major) or zero when it is null.
  QORMathMxNMatrix(int iRows, int iColumns, const double* iValues = nullptr);

  int GetNumberOfRows() const noexcept { return _Rows; }
  int GetNumberOfColumns() const noexcept { return _Columns; }
  /// The values, row-major; null for an empty matrix.
  double* GetValues() noexcept { return _Values.empty() ? nullptr : _Values.data(); }
  const double* GetValues() const noexcept { return _Values.empty() ? nullptr : _Values.data(); }
  double GetValue(int iRow, int iColumn) const { return _Values[Index(iRow, iColumn)]; }
  void SetValue(int iRow, int iColumn, double iValue) { _Values[Index(iRow, iColumn)] = iValue; }

  /// y = A x (x of n values, y of m).
  void Multiply(const double* iX, double* oY) const;
  /// y = Aᵀ x (x of m values, y of n).
  void MultiplyTranspose(const double* iX, double* oY) const;
  /// AᵀA, n × n.
  QORMathMxNMatrix TransGramProduct() const;

  /// The thin singular value decomposition A = U Σ Vᵀ by one-sided Jacobi rotations,
  /// k = min(m, n): oSingular gets the k singular values in decreasing order, oU (m × k)
  /// and oV (n × k) the left and right singular vectors in their columns. Rank-deficient
  /// matrices are accepted: a zero singular value gets a unit left vector orthogonal to
  /// the others.
  /// @return 0; 1 when the sweeps did not converge (the best estimate is still written).
  int SVD(double* oSingular, QORMathMxNMatrix& oU, QORMathMxNMatrix& oV) const;

 private:
  int Index(int iRow, int iColumn) const;

  int _Rows = 0;
  int _Columns = 0;
  std::vector<double> _Values;
};
