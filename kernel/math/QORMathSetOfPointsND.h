#pragma once
#include <memory>
#include <vector>

#include "math/QORMathPoint.h"

class QORMathStream;

/// A set of points of dimension 1 to 3, counted from 0, zero at first. Its owner deletes
/// it. Coordinates beyond the dimension read as 0.
class QOR_KERNEL_API QORMathSetOfPointsND {
 public:
  /// iCount points of dimension iDimension (1 to 3), all zero.
  QORMathSetOfPointsND(int iDimension, int iCount);
  QORMathSetOfPointsND(const QORMathSetOfPointsND&) = default;
  QORMathSetOfPointsND& operator=(const QORMathSetOfPointsND&) = default;
  virtual ~QORMathSetOfPointsND();

  int GetDimension() const noexcept { return _Dimension; }
  int GetNumberOfPoints() const noexcept { return _Count; }

  /// Point iIndex as a point of space (z = 0 in two dimensions).
  QORMathPoint GetPoint(int iIndex) const;
  /// Point iIndex as a point of space; its coordinates beyond the dimension are ignored.
  void SetPoint(int iIndex, const QORMathPoint& iPoint);
  /// Coordinate iCoord (0 to dimension − 1) of point iIndex.
  double GetCoordAtPoint(int iIndex, int iCoord) const;
  void SetCoordAtPoint(int iIndex, int iCoord, double iValue);
  /// The coordinates, point after point (dimension values each), from 0.
  const double* GetCoordinates() const noexcept {
    return _Coords.empty() ? nullptr : _Coords.data();
  }

  virtual const char* IsA() const { return "QORMathSetOfPointsND"; }
  /// 1 for "QORMathSetOfPointsND" and the class names of subclasses, else 0.
  virtual unsigned char IsAKindOf(const char* iClassName) const;
  /// Whether the set can be written to a stream read by software of level iLevel; every
  /// level from 0 can read it.
  virtual bool IsStreamable(int iLevel) const { return iLevel >= 0; }

  /// Writes the dimension, the count and the coordinates.
  virtual void Stream(QORMathStream& ioStream) const;
  /// A new set read from the stream, owned by the caller; null when the record is not a
  /// well-formed set (a bad dimension, a negative count or one larger than the bytes
  /// left, a truncated record), the read position then put back where it was.
  static std::unique_ptr<QORMathSetOfPointsND> UnStream(QORMathStream& ioStream);

 protected:
  /// Reads the body written by Stream; false on a malformed record.
  bool ReadBody(QORMathStream& ioStream);

 private:
  int _Dimension = 3;
  int _Count = 0;
  std::vector<double> _Coords;
};

/// A set of points with a tangent at each end. A zero tangent means that the end has none.
class QOR_KERNEL_API QORMathSetOfPointsNDTwoTangents final : public QORMathSetOfPointsND {
 public:
  QORMathSetOfPointsNDTwoTangents(int iDimension, int iCount)
      : QORMathSetOfPointsND(iDimension, iCount) {}

  const QORMathVector& GetFirstTangent() const noexcept { return _First; }
  const QORMathVector& GetLastTangent() const noexcept { return _Last; }
  void SetFirstTangent(const QORMathVector& iTangent) noexcept { _First = iTangent; }
  void SetLastTangent(const QORMathVector& iTangent) noexcept { _Last = iTangent; }

  const char* IsA() const override { return "QORMathSetOfPointsNDTwoTangents"; }
  unsigned char IsAKindOf(const char* iClassName) const override;

  /// Writes the set as its base does, then the two tangents.
  void Stream(QORMathStream& ioStream) const override;
  /// As the base's, the two tangents following the set.
  static std::unique_ptr<QORMathSetOfPointsNDTwoTangents> UnStream(QORMathStream& ioStream);

 private:
  QORMathVector _First;
  QORMathVector _Last;
};
