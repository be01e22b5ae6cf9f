/*
 * Small value types for points and vectors, in space and in a parameter plane, with arithmetic
 * that keeps the two kinds apart. Two templates hold the coordinates and their accessors, and the
 * tagged classes derived from them add the metric operations. The free operators then set the
 * algebra: a difference of points is a vector, and a point moved by a vector is a point. Lengths,
 * distances and normalisation go through the square norm or square distance, and angles through
 * the cross and dot products. Comparisons are exact, with no tolerance.
 */
#pragma once
#include <cmath>

#include "system/QORExport.h"
#include "system/QORList.h"

// Declared ahead because the point class names the vector in its conversion and its += and -=,
// while the vector class in turn needs the complete point class.
class QORMathVector;

/// The three coordinates of a point or a vector of space and their accessors. The tag
/// keeps points and vectors apart: neither converts to the other through this base.
template <class Tag>
class QORMathCoordinates3 {
 public:
  constexpr QORMathCoordinates3() noexcept = default;
  constexpr QORMathCoordinates3(double iX, double iY, double iZ) noexcept
      : _x(iX), _y(iY), _z(iZ) {}

  constexpr double GetX() const noexcept { return _x; }
  constexpr double GetY() const noexcept { return _y; }
  constexpr double GetZ() const noexcept { return _z; }
  constexpr void SetX(double iX) noexcept { _x = iX; }
  constexpr void SetY(double iY) noexcept { _y = iY; }
  constexpr void SetZ(double iZ) noexcept { _z = iZ; }
  constexpr void GetCoord(double& oX, double& oY, double& oZ) const noexcept {
    oX = _x, oY = _y, oZ = _z;
  }
  // The 3 in the parameter is not enforced, since an array parameter is a pointer: the caller must
  // supply room for three doubles.
  constexpr void GetCoord(double oXYZ[3]) const noexcept {
    oXYZ[0] = _x, oXYZ[1] = _y, oXYZ[2] = _z;
  }
  constexpr void SetCoord(double iX, double iY, double iZ) noexcept { _x = iX, _y = iY, _z = iZ; }
  constexpr void SetCoord(const double iXYZ[3]) noexcept {
    _x = iXYZ[0], _y = iXYZ[1], _z = iXYZ[2];
  }
  /// Coordinate 0, 1 or 2.
  constexpr double operator[](int i) const noexcept { return i == 0 ? _x : (i == 1 ? _y : _z); }
  // Gives a reference into the object, so p[1] = 4.0 writes _y. The index is not checked: a value
  // other than 0 or 1 selects _z.
  constexpr double& operator[](int i) noexcept { return i == 0 ? _x : (i == 1 ? _y : _z); }

  // Compares coordinate by coordinate with the rules of double: 0.0 equals -0.0, and a NaN
  // coordinate makes an object unequal even to itself.
  friend constexpr bool operator==(const QORMathCoordinates3&,
                                   const QORMathCoordinates3&) = default;

 protected:
  // These three doubles must stay the whole content of a point or a vector. Another data member or
  // a virtual function would break the size and layout assertions in QORMathPoint.cpp.
  double _x = 0.0;
  double _y = 0.0;
  double _z = 0.0;
};

/// A point of space. Zero by default; usable in plain arrays.
class QOR_KERNEL_API QORMathPoint : public QORMathCoordinates3<QORMathPoint> {
 public:
  constexpr QORMathPoint() noexcept = default;
  constexpr QORMathPoint(double iX, double iY, double iZ) noexcept
      : QORMathCoordinates3(iX, iY, iZ) {}
  // Explicit, so a vector becomes a point only where the code spells it out, for instance to turn
  // a weighted sum back into a point.
  inline explicit QORMathPoint(const QORMathVector& iVector) noexcept;

  // Enough for comparing distances, without the cost of a root. From (1, 2, 3) to (3, 5, 9) the
  // differences are 2, 3 and 6, giving 4 + 9 + 36 = 49, and DistanceTo gives 7.
  constexpr double SquareDistanceTo(const QORMathPoint& iOther) const noexcept {
    const double dx = iOther._x - _x, dy = iOther._y - _y, dz = iOther._z - _z;
    return dx * dx + dy * dy + dz * dz;
  }
  double DistanceTo(const QORMathPoint& iOther) const noexcept {
    return std::sqrt(SquareDistanceTo(iOther));
  }

  inline QORMathPoint& operator+=(const QORMathVector& iVector) noexcept;
  inline QORMathPoint& operator-=(const QORMathVector& iVector) noexcept;
  friend constexpr bool operator==(const QORMathPoint&, const QORMathPoint&) = default;
};

/// A vector of space. Zero by default; usable in plain arrays.
class QOR_KERNEL_API QORMathVector : public QORMathCoordinates3<QORMathVector> {
 public:
  constexpr QORMathVector() noexcept = default;
  constexpr QORMathVector(double iX, double iY, double iZ) noexcept
      : QORMathCoordinates3(iX, iY, iZ) {}
  constexpr explicit QORMathVector(const QORMathPoint& iPoint) noexcept
      : QORMathCoordinates3(iPoint.GetX(), iPoint.GetY(), iPoint.GetZ()) {}

  constexpr double Dot(const QORMathVector& iOther) const noexcept {
    return _x * iOther._x + _y * iOther._y + _z * iOther._z;
  }
  // Right-handed, so the order of the operands matters: (1, 0, 0) × (0, 1, 0) is (0, 0, 1), and
  // swapping them reverses the sign. Parallel vectors or a null operand give a null result. The
  // length is the product of the norms times the sine of the angle, not 1, even for unit operands
  // that are oblique.
  constexpr QORMathVector Cross(const QORMathVector& iOther) const noexcept {
    return {_y * iOther._z - _z * iOther._y, _z * iOther._x - _x * iOther._z,
            _x * iOther._y - _y * iOther._x};
  }
  // The squares leave the range of double well before the coordinates do: 1e200 squares to
  // infinity and 1e-200 to 0, and Norm inherits both results.
  constexpr double SquareNorm() const noexcept { return Dot(*this); }
  double Norm() const noexcept { return std::sqrt(SquareNorm()); }
  /// Makes the vector unit; a null vector is left as it is.
  /// @return the norm before normalisation.
  double Normalize() noexcept {
    // Taken once before the coordinates change, as dividing _x first would alter the norm used for
    // the others. (3, 0, 4) has norm 5 and becomes (0.6, 0, 0.8), with 5 returned.
    const double norm = Norm();
    // The commas make the three divisions one statement under the test. A NaN norm fails the test
    // too and leaves the coordinates alone.
    if (norm > 0.0) _x /= norm, _y /= norm, _z /= norm;
    return norm;
  }

  /// The angle to iOther in degrees, 0 to 180; the vectors need not be unit. With a
  /// null vector the angle is 0.
  double AngleTo(const QORMathVector& iOther) const noexcept;
  /// The same angle in radians.
  double GetAngleTo(const QORMathVector& iOther) const noexcept;

  constexpr QORMathVector& operator+=(const QORMathVector& v) noexcept {
    _x += v._x, _y += v._y, _z += v._z;
    return *this;
  }
  constexpr QORMathVector& operator-=(const QORMathVector& v) noexcept {
    _x -= v._x, _y -= v._y, _z -= v._z;
    return *this;
  }
  // The factor is taken by value, so v *= v[0] scales the three coordinates by the old _x,
  // although _x is the first to change.
  constexpr QORMathVector& operator*=(double s) noexcept {
    _x *= s, _y *= s, _z *= s;
    return *this;
  }
  // A zero divisor is not tested: under IEEE arithmetic the coordinates become infinite or NaN.
  // Normalize has its own test for a null vector.
  constexpr QORMathVector& operator/=(double s) noexcept {
    _x /= s, _y /= s, _z /= s;
    return *this;
  }
  friend constexpr bool operator==(const QORMathVector&, const QORMathVector&) = default;
};

// Defined here because the bodies need the complete vector class; inline lets several sources
// include the header without duplicate definitions.
inline QORMathPoint::QORMathPoint(const QORMathVector& v) noexcept
    : QORMathCoordinates3(v.GetX(), v.GetY(), v.GetZ()) {}
inline QORMathPoint& QORMathPoint::operator+=(const QORMathVector& v) noexcept {
  _x += v.GetX(), _y += v.GetY(), _z += v.GetZ();
  return *this;
}
inline QORMathPoint& QORMathPoint::operator-=(const QORMathVector& v) noexcept {
  _x -= v.GetX(), _y -= v.GetY(), _z -= v.GetZ();
  return *this;
}

// Runs from b to a: the first operand is the end and the second the start.
constexpr QORMathVector operator-(const QORMathPoint& a, const QORMathPoint& b) noexcept {
  return {a.GetX() - b.GetX(), a.GetY() - b.GetY(), a.GetZ() - b.GetZ()};
}
constexpr QORMathPoint operator+(const QORMathPoint& p, const QORMathVector& v) noexcept {
  return {p.GetX() + v.GetX(), p.GetY() + v.GetY(), p.GetZ() + v.GetZ()};
}
constexpr QORMathPoint operator-(const QORMathPoint& p, const QORMathVector& v) noexcept {
  return {p.GetX() - v.GetX(), p.GetY() - v.GetY(), p.GetZ() - v.GetZ()};
}
constexpr QORMathVector operator+(const QORMathVector& a, const QORMathVector& b) noexcept {
  return {a.GetX() + b.GetX(), a.GetY() + b.GetY(), a.GetZ() + b.GetZ()};
}
constexpr QORMathVector operator-(const QORMathVector& a, const QORMathVector& b) noexcept {
  return {a.GetX() - b.GetX(), a.GetY() - b.GetY(), a.GetZ() - b.GetZ()};
}
constexpr QORMathVector operator-(const QORMathVector& a) noexcept {
  return {-a.GetX(), -a.GetY(), -a.GetZ()};
}
constexpr QORMathVector operator*(double s, const QORMathVector& v) noexcept {
  return {s * v.GetX(), s * v.GetY(), s * v.GetZ()};
}
constexpr QORMathVector operator*(const QORMathVector& v, double s) noexcept {
  return s * v;
}
constexpr QORMathVector operator/(const QORMathVector& v, double s) noexcept {
  return {v.GetX() / s, v.GetY() / s, v.GetZ() / s};
}
/// Weighted sums of points, as in barycentric combinations: s * P is the vector s * (P - O).
constexpr QORMathVector operator*(double s, const QORMathPoint& p) noexcept {
  // The result is a vector because a scaled point depends on the choice of origin. A sum whose
  // weights add up to 1 no longer does: with A = (4, 0, 0) and B = (0, 8, 0), 0.25 * A + 0.75 * B
  // is (1, 6, 0), still typed as a vector, which the explicit QORMathPoint constructor turns into
  // a point.
  return {s * p.GetX(), s * p.GetY(), s * p.GetZ()};
}

/// The two coordinates (u, v) of a point or a vector of a parameter plane.
template <class Tag>
class QORMathCoordinates2 {
 public:
  constexpr QORMathCoordinates2() noexcept = default;
  constexpr QORMathCoordinates2(double iU, double iV) noexcept : _u(iU), _v(iV) {}

  // X and Y are the accessor names for u and v, matching those of the coordinates in space.
  constexpr double GetX() const noexcept { return _u; }
  constexpr double GetY() const noexcept { return _v; }
  constexpr void SetX(double iU) noexcept { _u = iU; }
  constexpr void SetY(double iV) noexcept { _v = iV; }
  constexpr void GetCoord(double& oU, double& oV) const noexcept { oU = _u, oV = _v; }
  constexpr void SetCoord(double iU, double iV) noexcept { _u = iU, _v = iV; }
  constexpr double operator[](int i) const noexcept { return i == 0 ? _u : _v; }
  // As in space, the index is not checked: anything but 0 selects _v.
  constexpr double& operator[](int i) noexcept { return i == 0 ? _u : _v; }

  friend constexpr bool operator==(const QORMathCoordinates2&,
                                   const QORMathCoordinates2&) = default;

 protected:
  double _u = 0.0;
  double _v = 0.0;
};

/// A point of a parameter plane, (u, v).
class QOR_KERNEL_API QORMathPoint2D : public QORMathCoordinates2<QORMathPoint2D> {
 public:
  constexpr QORMathPoint2D() noexcept = default;
  constexpr QORMathPoint2D(double iU, double iV) noexcept : QORMathCoordinates2(iU, iV) {}
  constexpr double SquareDistanceTo(const QORMathPoint2D& o) const noexcept {
    const double du = o._u - _u, dv = o._v - _v;
    return du * du + dv * dv;
  }
  double DistanceTo(const QORMathPoint2D& o) const noexcept {
    return std::sqrt(SquareDistanceTo(o));
  }
  friend constexpr bool operator==(const QORMathPoint2D&, const QORMathPoint2D&) = default;
};

/// A vector of a parameter plane, (du, dv).
class QOR_KERNEL_API QORMathVector2D : public QORMathCoordinates2<QORMathVector2D> {
 public:
  constexpr QORMathVector2D() noexcept = default;
  constexpr QORMathVector2D(double iU, double iV) noexcept : QORMathCoordinates2(iU, iV) {}
  constexpr double Dot(const QORMathVector2D& o) const noexcept { return _u * o._u + _v * o._v; }
  /// The scalar cross product u1 v2 - v1 u2.
  constexpr double Cross(const QORMathVector2D& o) const noexcept { return _u * o._v - _v * o._u; }
  constexpr double SquareNorm() const noexcept { return Dot(*this); }
  double Norm() const noexcept { return std::sqrt(SquareNorm()); }
  /// The length, as the calling code names it.
  double GetLength() const noexcept { return Norm(); }
  double Normalize() noexcept {
    const double norm = Norm();
    // A null vector keeps its coordinates, and the returned 0 lets the caller detect it.
    if (norm > 0.0) _u /= norm, _v /= norm;
    return norm;
  }
  /// The signed angle from this vector to iOther in radians, in (-pi, pi]; 0 with a
  /// null vector.
  double GetAngleTo(const QORMathVector2D& iOther) const noexcept {
    // Needed because atan2 heeds the sign of zero: from (0, 0) to (-1, -1) the cross product is 0
    // and the dot product -0, for which atan2 would give pi instead of 0.
    if (SquareNorm() == 0.0 || iOther.SquareNorm() == 0.0) return 0.0;
    // The cross product carries the sign: from (1, 0) to (0, 1) it is 1 with a zero dot product,
    // giving pi/2, and the opposite order gives -pi/2. The angle in space uses the norm of the
    // cross product and so has no sign.
    return std::atan2(Cross(iOther), Dot(iOther));
  }
  constexpr QORMathVector2D& operator+=(const QORMathVector2D& v) noexcept {
    _u += v._u, _v += v._v;
    return *this;
  }
  constexpr QORMathVector2D& operator-=(const QORMathVector2D& v) noexcept {
    _u -= v._u, _v -= v._v;
    return *this;
  }
  constexpr QORMathVector2D& operator*=(double s) noexcept {
    _u *= s, _v *= s;
    return *this;
  }
  friend constexpr bool operator==(const QORMathVector2D&, const QORMathVector2D&) = default;
};

constexpr QORMathVector2D operator-(const QORMathPoint2D& a, const QORMathPoint2D& b) noexcept {
  return {a.GetX() - b.GetX(), a.GetY() - b.GetY()};
}
constexpr QORMathPoint2D operator+(const QORMathPoint2D& p, const QORMathVector2D& v) noexcept {
  return {p.GetX() + v.GetX(), p.GetY() + v.GetY()};
}
constexpr QORMathPoint2D operator-(const QORMathPoint2D& p, const QORMathVector2D& v) noexcept {
  return {p.GetX() - v.GetX(), p.GetY() - v.GetY()};
}
constexpr QORMathVector2D operator+(const QORMathVector2D& a, const QORMathVector2D& b) noexcept {
  return {a.GetX() + b.GetX(), a.GetY() + b.GetY()};
}
constexpr QORMathVector2D operator-(const QORMathVector2D& a, const QORMathVector2D& b) noexcept {
  return {a.GetX() - b.GetX(), a.GetY() - b.GetY()};
}
constexpr QORMathVector2D operator-(const QORMathVector2D& a) noexcept {
  return {-a.GetX(), -a.GetY()};
}
constexpr QORMathVector2D operator*(double s, const QORMathVector2D& v) noexcept {
  return {s * v.GetX(), s * v.GetY()};
}
// Forwards to the other order, so both give identical results.
constexpr QORMathVector2D operator*(const QORMathVector2D& v, double s) noexcept {
  return s * v;
}

using QORListValQORMathPoint = QORList<QORMathPoint>;
