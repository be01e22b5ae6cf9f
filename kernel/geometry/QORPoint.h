#pragma once
#include <span>
#include <vector>

#include "geometry/QORGeoObject.h"
#include "geometry/QORSurface.h"
#include "math/QORMathPoint.h"

/// A cartesian point.
class QOR_KERNEL_API QORPoint : public QORGeoObject {
 public:
  /// @throws QORMathInputError on a non-finite coordinate.
  explicit QORPoint(const QORMathPoint& iPoint);
  virtual QORMathPoint GetCoordinates() const { return _Point; }
  const char* IsA() const override { return "QORPoint"; }
  unsigned char IsAKindOf(const char* iClassName) const override;

 protected:
  QORPoint() = default;

 private:
  QORMathPoint _Point;
};

/// The point of a surface at a parameter; it holds a reference to the surface.
class QOR_KERNEL_API QORPointOnSurface final : public QORPoint {
 public:
  /// @throws QORMathInputError on a null surface or a non-finite parameter.
  QORPointOnSurface(QORSurface* iSurface, const QORSurParam& iParam);
  QORSurface* GetSupport() const noexcept { return _Surface.get(); }
  const QORSurParam& GetSurParam() const noexcept { return _Param; }
  QORMathPoint GetCoordinates() const override { return _Surface->EvalPoint(_Param); }
  const char* IsA() const override { return "QORPointOnSurface"; }
  unsigned char IsAKindOf(const char* iClassName) const override;

 private:
  QORHolder<QORSurface> _Surface;
  QORSurParam _Param;
};

/// A cloud of points, counted from 0.
class QOR_KERNEL_API QORCloudOfPoints final : public QORGeoObject {
 public:
  /// @throws QORMathInputError on a non-finite coordinate.
  explicit QORCloudOfPoints(std::span<const QORMathPoint> iPoints);
  int GetNumberOfPoints() const noexcept { return static_cast<int>(_Points.size()); }
  /// Point iIndex, from 0.
  const QORMathPoint& GetPoint(int iIndex) const;
  const char* IsA() const override { return "QORCloudOfPoints"; }
  unsigned char IsAKindOf(const char* iClassName) const override;

 private:
  std::vector<QORMathPoint> _Points;
};
