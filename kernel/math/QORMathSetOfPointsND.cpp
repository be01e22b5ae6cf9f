/*
 * Keeps points of dimension 1 to 3 in one flat array of doubles, point after point. The accessors
 * share the offset index × dimension + coordinate, after requiring both to be in range. Class
 * names are matched as text, from the subclass up to its base.
 */
#include "math/QORMathSetOfPointsND.h"

#include <algorithm>
#include <cstring>

#include "system/QORError.h"

namespace {
constexpr int kMaxDimension = 3;
}  // namespace

QORMathSetOfPointsND::QORMathSetOfPointsND(int iDimension, int iCount)
    : _Dimension(iDimension), _Count(std::max(iCount, 0)) {
  QOR_REQUIRE(iDimension >= 1 && iDimension <= kMaxDimension);
  // Widened before multiplying, so the product is not computed in int.
  _Coords.assign(static_cast<std::size_t>(_Count) * _Dimension, 0.0);
}

QORMathSetOfPointsND::~QORMathSetOfPointsND() = default;

QORMathPoint QORMathSetOfPointsND::GetPoint(int iIndex) const {
  QOR_REQUIRE(iIndex >= 0 && iIndex < _Count);
  QORMathPoint p;
  // Coordinates past the dimension keep the 0 of a default point. In dimension 2, point 3 is read
  // from offsets 6 and 7.
  for (int c = 0; c < _Dimension; ++c) p[c] = _Coords[iIndex * _Dimension + c];
  return p;
}

void QORMathSetOfPointsND::SetPoint(int iIndex, const QORMathPoint& iPoint) {
  QOR_REQUIRE(iIndex >= 0 && iIndex < _Count);
  for (int c = 0; c < _Dimension; ++c) _Coords[iIndex * _Dimension + c] = iPoint[c];
}

double QORMathSetOfPointsND::GetCoordAtPoint(int iIndex, int iCoord) const {
  QOR_REQUIRE(iIndex >= 0 && iIndex < _Count && iCoord >= 0 && iCoord < _Dimension);
  return _Coords[iIndex * _Dimension + iCoord];
}

void QORMathSetOfPointsND::SetCoordAtPoint(int iIndex, int iCoord, double iValue) {
  QOR_REQUIRE(iIndex >= 0 && iIndex < _Count && iCoord >= 0 && iCoord < _Dimension);
  _Coords[iIndex * _Dimension + iCoord] = iValue;
}

unsigned char QORMathSetOfPointsND::IsAKindOf(const char* iClassName) const {
  return iClassName && std::strcmp(iClassName, "QORMathSetOfPointsND") == 0;
}

unsigned char QORMathSetOfPointsNDTwoTangents::IsAKindOf(const char* iClassName) const {
  if (iClassName && std::strcmp(iClassName, "QORMathSetOfPointsNDTwoTangents") == 0) return 1;
  // Falls back to the base, so the base name is accepted too.
  return QORMathSetOfPointsND::IsAKindOf(iClassName);
}
