#pragma once
#include <cstddef>
#include <new>
#include <span>
#include <vector>

#include "system/QORExport.h"

/// Storage for the dense kernels: 64-byte aligned, so that rows laid out in groups of
/// four doubles are read with aligned vector loads.
template <class T>
struct QORMathAlignedAllocator {
  using value_type = T;
  static constexpr std::align_val_t kAlignment{64};
  QORMathAlignedAllocator() = default;
  template <class U>
  QORMathAlignedAllocator(const QORMathAlignedAllocator<U>&) noexcept {}
  T* allocate(std::size_t iCount) {
    return static_cast<T*>(::operator new(iCount * sizeof(T), kAlignment));
  }
  void deallocate(T* iData, std::size_t) noexcept { ::operator delete(iData, kAlignment); }
  template <class U>
  bool operator==(const QORMathAlignedAllocator<U>&) const noexcept {
    return true;
  }
};

using QORMathAlignedVector = std::vector<double, QORMathAlignedAllocator<double>>;

/// Cholesky factorisation A = L·Lᵀ, without permutation, of a symmetric matrix held by its
/// lower profile: row i may be non-zero from its first column f(i) to the diagonal. The
/// factor keeps that profile, so the band and skyline solvers share this one kernel.
///
/// Inside, rows go by groups of four that share a first column rounded down to a multiple
/// of four; the factorisation runs left-looking over blocks of rows, with a register-tiled
/// kernel for the products C −= A·Bᵀ of row segments. The order of every sum is fixed by
/// the code, so a given input gives the same bits on every machine and instruction set.
///
/// A pivot is refused when it is not finite, not positive, or lost in the rounding of its
/// own diagonal entry (p ≤ 2ε·a_ii): legitimate systems mix weights many orders of
/// magnitude apart, so no absolute threshold is used.
class QOR_KERNEL_API QORMathDenseProfileCholesky {
 public:
  QORMathDenseProfileCholesky() = default;

  /// Lays out a matrix of iSize rows, every entry 0. iFirstColumn[i], from 0 to i, is the
  /// first column of row i that may be non-zero (counted from 0).
  void Reset(int iSize, std::span<const int> iFirstColumn);

  int Size() const noexcept { return _Size; }
  /// The first column of row i as laid out (it may be lower than the one asked for).
  int FirstColumn(int iRow) const noexcept { return _QuadFirst[iRow / 4]; }

  /// Entry (i, j), FirstColumn(i) ≤ j ≤ i, counted from 0: of A before Factorize, of L
  /// after it.
  double& At(int iRow, int iColumn) noexcept { return _Data[IndexOf(iRow, iColumn)]; }
  double At(int iRow, int iColumn) const noexcept { return _Data[IndexOf(iRow, iColumn)]; }

  /// Row i from its first stored column: entry (i, j) is RowFrom(i)[j − FirstColumn(i)].
  double* RowFrom(int iRow) noexcept { return _Data.data() + IndexOf(iRow, FirstColumn(iRow)); }

  /// Factorises in place. false when a pivot is refused; FailedRow() then names its row,
  /// and the entries hold a partial factor.
  bool Factorize();
  /// The row of the refused pivot, -1 after a successful factorisation.
  int FailedRow() const noexcept { return _FailedRow; }
  bool IsFactorized() const noexcept { return _Factorized; }
  /// Forgets the factorisation, keeping the storage for the next Reset.
  void Invalidate() noexcept {
    _Factorized = false;
    _FailedRow = -1;
  }

  /// Solves L·Lᵀ x = b in place; ioX holds Size() values. Requires a successful Factorize.
  void Solve(double* ioX) const;

  /// Stored doubles, a measure of the memory the factor takes.
  std::size_t StoredCount() const noexcept { return _Data.size(); }

 private:
  std::size_t IndexOf(int iRow, int iColumn) const noexcept {
    const int q = iRow / 4;
    return _QuadOffset[q] + static_cast<std::size_t>(iRow % 4) * _QuadWidth[q] +
           static_cast<std::size_t>(iColumn - _QuadFirst[q]);
  }

  int _Size = 0;
  int _QuadCount = 0;           // padded rows / 4; rows past _Size form an identity
  std::vector<int> _QuadFirst;  // first stored column of each group of four rows
  std::vector<int> _QuadWidth;  // stored columns of each group: 4q + 4 − first
  std::vector<std::size_t> _QuadOffset;
  QORMathAlignedVector _Data;
  std::vector<double> _InverseDiagonal;  // 1 / l_ii
  int _FailedRow = -1;
  bool _Factorized = false;
};
