#pragma once
#include <vector>

#include "system/QORExport.h"

/// A square matrix of size n, entries counted from 0.
class QOR_KERNEL_API QORMathNxNMatrix {
 public:
  virtual ~QORMathNxNMatrix();
  int GetSize() const noexcept { return _Size; }
  virtual double GetValue(int iRow, int iColumn) const = 0;

  /// Solves M x = b by LU factorisation with partial pivoting on a copy of M.
  /// @return 0; 1 when M is singular (a pivot below 1e-14 times the largest entry of its
  /// column, or not finite), oSolution then untouched.
  int Solve(const double* iRhs, double* oSolution) const;

 protected:
  explicit QORMathNxNMatrix(int iSize) noexcept : _Size(iSize > 0 ? iSize : 0) {}
  QORMathNxNMatrix(const QORMathNxNMatrix&) = default;
  QORMathNxNMatrix& operator=(const QORMathNxNMatrix&) = default;

 private:
  int _Size = 0;
};

/// A dense square matrix, row-major: entry (r, c) at r·n + c. Zero at first.
class QOR_KERNEL_API QORMathNxNFullMatrix final : public QORMathNxNMatrix {
 public:
  explicit QORMathNxNFullMatrix(int iSize);

  double GetValue(int iRow, int iColumn) const override;
  void SetValue(int iRow, int iColumn, double iValue);
  double* GetValues() noexcept { return _Values.empty() ? nullptr : _Values.data(); }
  const double* GetValues() const noexcept { return _Values.empty() ? nullptr : _Values.data(); }

 private:
  std::vector<double> _Values;
};
