#pragma once
#include "math/QORMathPoint.h"

/// A plane of space: an origin and two directions, the point of parameters (u, v) being
/// origin + u first + v second. The normal lies along first × second.
///
/// Built from a point and a normal, the directions are orthonormal and perpendicular to
/// the normal. Built from two directions, the plane keeps them as given: they are unit
/// vectors but need not be orthogonal, and the parameters are then oblique coordinates.
class QOR_KERNEL_API QORMathPlane {
 public:
  /// The plane z = 0 with the directions x and y.
  QORMathPlane() noexcept = default;
  /// The plane through iOrigin perpendicular to iNormal, which need not be a unit vector.
  /// A null normal gives the directions x and y.
  QORMathPlane(const QORMathPoint& iOrigin, const QORMathVector& iNormal) noexcept;
  /// The plane through iOrigin spanned by the two directions, kept as they are.
  QORMathPlane(const QORMathPoint& iOrigin, const QORMathVector& iFirst,
               const QORMathVector& iSecond) noexcept;

  const QORMathPoint& GetOrigin() const noexcept { return _Origin; }
  void SetOrigin(const QORMathPoint& iOrigin) noexcept { _Origin = iOrigin; }

  /// The unit normal along first × second; null when the directions are parallel.
  const QORMathVector& GetNormal() const noexcept { return _Normal; }
  void GetDirections(QORMathVector& oFirst, QORMathVector& oSecond) const noexcept {
    oFirst = _First;
    oSecond = _Second;
  }
  const QORMathVector& GetFirstDirection() const noexcept { return _First; }
  const QORMathVector& GetSecondDirection() const noexcept { return _Second; }
  /// Replaces both directions, kept as they are; the normal follows.
  void SetDirections(const QORMathVector& iFirst, const QORMathVector& iSecond) noexcept;

  /// The point of parameters (u, v).
  QORMathPoint EvalPoint(double iU, double iV) const noexcept {
    return _Origin + iU * _First + iV * _Second;
  }
  /// The (u, v) of the orthogonal projection of iPoint, in the plane's own directions
  /// (oblique coordinates when they are not orthogonal). Parallel directions give the
  /// coordinates along the first one and v = 0.
  void Projection(const QORMathPoint& iPoint, double& oU, double& oV) const noexcept;
  /// The orthogonal projection of iPoint on the plane.
  QORMathPoint Project(const QORMathPoint& iPoint) const noexcept;
  /// The signed distance from the plane to iPoint, along the normal.
  double SignedDistanceTo(const QORMathPoint& iPoint) const noexcept {
    return (iPoint - _Origin).Dot(_Normal);
  }

 private:
  void UpdateNormal() noexcept;

  QORMathPoint _Origin;
  QORMathVector _First{1.0, 0.0, 0.0};
  QORMathVector _Second{0.0, 1.0, 0.0};
  QORMathVector _Normal{0.0, 0.0, 1.0};
};
