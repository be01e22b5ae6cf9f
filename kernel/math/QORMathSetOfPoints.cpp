/*
 * Stores points and vectors in contiguous arrays addressed by an int index from 0. Constructors
 * and resizing pass their count through one clamp, so a negative count means an empty set. Reading
 * and writing an item first require the index to be in range.
 */
#include "math/QORMathSetOfPoints.h"

#include <algorithm>

#include "system/QORError.h"

namespace {
// Clamps before the cast: -1 converted directly would become a huge size.
std::size_t CountOf(int iCount) {
  return static_cast<std::size_t>(std::max(iCount, 0));
}
}  // namespace

QORMathSetOfPoints::QORMathSetOfPoints(int iCount) : _Points(CountOf(iCount)) {}

QORMathSetOfPoints::QORMathSetOfPoints(int iCount, const QORMathPoint* iPoints)
    : _Points(CountOf(iCount)) {
  // Copies the clamped size, so iPoints must hold at least that many items.
  if (iPoints) std::copy(iPoints, iPoints + _Points.size(), _Points.begin());
}

void QORMathSetOfPoints::SetNumberOfPoints(int iCount) {
  // Shrinking drops the last points; growing may move the array, invalidating references from
  // GetPoint.
  _Points.resize(CountOf(iCount));
}

void QORMathSetOfPoints::SetPoint(const QORMathPoint& iPoint, int iIndex) {
  QOR_REQUIRE(iIndex >= 0 && iIndex < GetNumberOfPoints());
  _Points[iIndex] = iPoint;
}

const QORMathPoint& QORMathSetOfPoints::GetPoint(int iIndex) const {
  QOR_REQUIRE(iIndex >= 0 && iIndex < GetNumberOfPoints());
  return _Points[iIndex];
}

QORMathSetOfVectors::QORMathSetOfVectors(int iCount) : _Vectors(CountOf(iCount)) {}

QORMathSetOfVectors::QORMathSetOfVectors(int iCount, const QORMathVector* iVectors)
    : _Vectors(CountOf(iCount)) {
  if (iVectors) std::copy(iVectors, iVectors + _Vectors.size(), _Vectors.begin());
}

void QORMathSetOfVectors::SetNumberOfVectors(int iCount) {
  _Vectors.resize(CountOf(iCount));
}

void QORMathSetOfVectors::SetVector(const QORMathVector& iVector, int iIndex) {
  QOR_REQUIRE(iIndex >= 0 && iIndex < GetNumberOfVectors());
  _Vectors[iIndex] = iVector;
}

const QORMathVector& QORMathSetOfVectors::GetVector(int iIndex) const {
  QOR_REQUIRE(iIndex >= 0 && iIndex < GetNumberOfVectors());
  return _Vectors[iIndex];
}
