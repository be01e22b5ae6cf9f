#pragma once
#include <vector>

#include "math/QORMathPoint.h"

/// A set of points counted from 0. Its point array is null while the set is empty.
class QOR_KERNEL_API QORMathSetOfPoints {
 public:
  /// iCount points at the origin.
  explicit QORMathSetOfPoints(int iCount = 0);
  /// A copy of the iCount points of iPoints (null: at the origin).
  QORMathSetOfPoints(int iCount, const QORMathPoint* iPoints);

  int GetNumberOfPoints() const noexcept { return static_cast<int>(_Points.size()); }
  /// Resizes the set; new points are at the origin.
  void SetNumberOfPoints(int iCount);

  /// Point iIndex, from 0; the index must be in range.
  void SetPoint(const QORMathPoint& iPoint, int iIndex);
  const QORMathPoint& GetPoint(int iIndex) const;
  /// The points as one array, from 0; null when the set is empty.
  const QORMathPoint* GetPoints() const noexcept {
    return _Points.empty() ? nullptr : _Points.data();
  }
  QORMathPoint* GetPoints() noexcept { return _Points.empty() ? nullptr : _Points.data(); }

 private:
  std::vector<QORMathPoint> _Points;
};

/// A set of vectors counted from 0. Its vector array is null while the set is empty.
class QOR_KERNEL_API QORMathSetOfVectors {
 public:
  /// iCount null vectors.
  explicit QORMathSetOfVectors(int iCount = 0);
  /// A copy of the iCount vectors of iVectors (null: null vectors).
  QORMathSetOfVectors(int iCount, const QORMathVector* iVectors);

  int GetNumberOfVectors() const noexcept { return static_cast<int>(_Vectors.size()); }
  /// Resizes the set; new vectors are null.
  void SetNumberOfVectors(int iCount);

  /// Vector iIndex, from 0; the index must be in range.
  void SetVector(const QORMathVector& iVector, int iIndex);
  const QORMathVector& GetVector(int iIndex) const;
  /// The vectors as one array, from 0; null when the set is empty.
  const QORMathVector* GetVectors() const noexcept {
    return _Vectors.empty() ? nullptr : _Vectors.data();
  }
  QORMathVector* GetVectors() noexcept { return _Vectors.empty() ? nullptr : _Vectors.data(); }

 private:
  std::vector<QORMathVector> _Vectors;
};
