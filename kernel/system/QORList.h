#pragma once
#include <algorithm>
#include <concepts>
#include <string>
#include <vector>

#include "system/QORError.h"

/// The kernel's list: positions count from 1. Lists of pointers hold them shallowly:
/// null entries are allowed, a copy copies the pointers, and a list never frees what
/// they address. A position out of range is a broken precondition.
template <class T>
class QORList {
 public:
  QORList() = default;
  explicit QORList(int iInitialCapacity) {
    _Items.reserve(iInitialCapacity > 0 ? iInitialCapacity : 0);
  }

  int Size() const noexcept { return static_cast<int>(_Items.size()); }
  bool IsEmpty() const noexcept { return _Items.empty(); }

  void Append(const T& iValue) { _Items.push_back(iValue); }

  /// Position iPosition, from 1.
  T& operator[](int iPosition) {
    QOR_REQUIRE(iPosition >= 1 && iPosition <= Size());
    return _Items[iPosition - 1];
  }
  const T& operator[](int iPosition) const {
    QOR_REQUIRE(iPosition >= 1 && iPosition <= Size());
    return _Items[iPosition - 1];
  }

  /// The first position at or after iFrom holding iValue; 0 when absent.
  int Locate(const T& iValue, int iFrom = 1) const {
    for (int i = std::max(iFrom, 1); i <= Size(); ++i)
      if (_Items[i - 1] == iValue) return i;
    return 0;
  }

  void Swap(int iFirst, int iSecond) { std::swap((*this)[iFirst], (*this)[iSecond]); }

  /// Inserts before position iPosition; Size() + 1 appends.
  void InsertAt(int iPosition, const T& iValue) {
    QOR_REQUIRE(iPosition >= 1 && iPosition <= Size() + 1);
    _Items.insert(_Items.begin() + (iPosition - 1), iValue);
  }

  void RemovePosition(int iPosition) {
    QOR_REQUIRE(iPosition >= 1 && iPosition <= Size());
    _Items.erase(_Items.begin() + (iPosition - 1));
  }

  void RemoveAll() noexcept { _Items.clear(); }

  /// Sorts in increasing order.
  void QuickSort() requires std::totally_ordered<T> { std::sort(_Items.begin(), _Items.end()); }

  // The values as a contiguous range, from 0.
  T* Data() noexcept { return _Items.data(); }
  const T* Data() const noexcept { return _Items.data(); }
  auto begin() noexcept { return _Items.begin(); }
  auto end() noexcept { return _Items.end(); }
  auto begin() const noexcept { return _Items.begin(); }
  auto end() const noexcept { return _Items.end(); }

  friend bool operator==(const QORList&, const QORList&) = default;

 private:
  std::vector<T> _Items;
};

class QORSurParam;
class QORMathPoint;
class QORPCurve;

using QORString = std::string;
using QORUnicodeString = std::string;  // UTF-8

using QORRawCollint = QORList<int>;
using QORRawColldouble = QORList<double>;
using QORRawCollPV = QORList<void*>;
using QORListPtrHYXVoidP = QORList<void*>;
using QORListPtrDoubleArray = QORList<double*>;
using QORListPtrQORSurParam = QORList<QORSurParam*>;
using QORListPtrQORMathPoint = QORList<QORMathPoint*>;
using QORListPtrQORPCurve = QORList<QORPCurve*>;
using QORListValQORString = QORList<QORString>;
using QORListValQORUnicodeString = QORList<QORUnicodeString>;
// QORListValQORMathPoint is declared with QORMathPoint (math/QORMathPoint.h).
