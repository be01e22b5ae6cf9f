#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

#include "math/QORMathPoint.h"
#include "system/QORError.h"

/// The storage of a set of points or of vectors: counted from 0, its array null while
/// it is empty. An index out of range is a broken precondition.
template <class T>
class QORMathSetOf {
 protected:
  /// iCount default (origin or null) items.
  explicit QORMathSetOf(int iCount) : _Items(CountOf(iCount)) {}
  /// A copy of the iCount items of iItems (null: default items).
  QORMathSetOf(int iCount, const T* iItems) : _Items(CountOf(iCount)) {
    if (iItems) std::copy(iItems, iItems + _Items.size(), _Items.begin());
  }

  int Count() const noexcept { return static_cast<int>(_Items.size()); }
  void Resize(int iCount) { _Items.resize(CountOf(iCount)); }
  void Put(const T& iItem, int iIndex) {
    QOR_REQUIRE(iIndex >= 0 && iIndex < Count());
    _Items[iIndex] = iItem;
  }
  const T& At(int iIndex) const {
    QOR_REQUIRE(iIndex >= 0 && iIndex < Count());
    return _Items[iIndex];
  }
  const T* Data() const noexcept { return _Items.empty() ? nullptr : _Items.data(); }
  T* Data() noexcept { return _Items.empty() ? nullptr : _Items.data(); }

 private:
  static std::size_t CountOf(int iCount) { return static_cast<std::size_t>(std::max(iCount, 0)); }

  std::vector<T> _Items;
};

/// A set of points counted from 0. Its point array is null while the set is empty.
class QOR_KERNEL_API QORMathSetOfPoints : private QORMathSetOf<QORMathPoint> {
 public:
  /// iCount points at the origin.
  explicit QORMathSetOfPoints(int iCount = 0) : QORMathSetOf(iCount) {}
  /// A copy of the iCount points of iPoints (null: at the origin).
  QORMathSetOfPoints(int iCount, const QORMathPoint* iPoints) : QORMathSetOf(iCount, iPoints) {}

  int GetNumberOfPoints() const noexcept { return Count(); }
  /// Resizes the set; new points are at the origin.
  void SetNumberOfPoints(int iCount) { Resize(iCount); }

  /// Point iIndex, from 0; the index must be in range.
  void SetPoint(const QORMathPoint& iPoint, int iIndex) { Put(iPoint, iIndex); }
  const QORMathPoint& GetPoint(int iIndex) const { return At(iIndex); }
  /// The points as one array, from 0; null when the set is empty.
  const QORMathPoint* GetPoints() const noexcept { return Data(); }
  QORMathPoint* GetPoints() noexcept { return Data(); }
};

/// A set of vectors counted from 0. Its vector array is null while the set is empty.
class QOR_KERNEL_API QORMathSetOfVectors : private QORMathSetOf<QORMathVector> {
 public:
  /// iCount null vectors.
  explicit QORMathSetOfVectors(int iCount = 0) : QORMathSetOf(iCount) {}
  /// A copy of the iCount vectors of iVectors (null: null vectors).
  QORMathSetOfVectors(int iCount, const QORMathVector* iVectors) : QORMathSetOf(iCount, iVectors) {}

  int GetNumberOfVectors() const noexcept { return Count(); }
  /// Resizes the set; new vectors are null.
  void SetNumberOfVectors(int iCount) { Resize(iCount); }

  /// Vector iIndex, from 0; the index must be in range.
  void SetVector(const QORMathVector& iVector, int iIndex) { Put(iVector, iIndex); }
  const QORMathVector& GetVector(int iIndex) const { return At(iIndex); }
  /// The vectors as one array, from 0; null when the set is empty.
  const QORMathVector* GetVectors() const noexcept { return Data(); }
  QORMathVector* GetVectors() noexcept { return Data(); }
};
