#include "math/QORMathPlane.h"

#include <cmath>

namespace {

// A unit vector perpendicular to the unit vector iN: the cross product with the axis
// least aligned with iN, so that it never degenerates.
QORMathVector AnyPerpendicular(const QORMathVector& iN) noexcept {
  const double ax = std::fabs(iN.GetX()), ay = std::fabs(iN.GetY()), az = std::fabs(iN.GetZ());
  QORMathVector axis{1.0, 0.0, 0.0};
  if (ay <= ax && ay <= az)
    axis = {0.0, 1.0, 0.0};
  else if (az <= ax && az <= ay)
    axis = {0.0, 0.0, 1.0};
  QORMathVector p = axis.Cross(iN);
  p.Normalize();
  return p;
}

}  // namespace

QORMathPlane::QORMathPlane(const QORMathPoint& iOrigin, const QORMathVector& iNormal) noexcept
    : _Origin(iOrigin) {
  QORMathVector n = iNormal;
  if (n.Normalize() == 0.0) return;
  // first × second = n with first ⟂ n: second = n × first.
  _First = AnyPerpendicular(n);
  _Second = n.Cross(_First);
  _Second.Normalize();
  _Normal = n;
}

QORMathPlane::QORMathPlane(const QORMathPoint& iOrigin, const QORMathVector& iFirst,
                           const QORMathVector& iSecond) noexcept
    : _Origin(iOrigin), _First(iFirst), _Second(iSecond) {
  UpdateNormal();
}

void QORMathPlane::SetDirections(const QORMathVector& iFirst,
                                 const QORMathVector& iSecond) noexcept {
  _First = iFirst;
  _Second = iSecond;
  UpdateNormal();
}

void QORMathPlane::UpdateNormal() noexcept {
  _Normal = _First.Cross(_Second);
  _Normal.Normalize();
}

// With oblique directions a, b the projection p − o = u a + v b + w n gives the normal
// equations [a·a a·b; a·b b·b] (u, v) = (a·d, b·d), d = p − o.
void QORMathPlane::Projection(const QORMathPoint& iPoint, double& oU, double& oV) const noexcept {
  const QORMathVector d = iPoint - _Origin;
  const double aa = _First.SquareNorm(), ab = _First.Dot(_Second), bb = _Second.SquareNorm();
  const double ad = _First.Dot(d), bd = _Second.Dot(d);
  const double det = aa * bb - ab * ab;
  constexpr double kParallel = 1e-24;  // relative: sin² of the angle between the directions
  if (det > kParallel * aa * bb) {
    oU = (bb * ad - ab * bd) / det;
    oV = (aa * bd - ab * ad) / det;
    return;
  }
  oU = aa > 0.0 ? ad / aa : 0.0;
  oV = 0.0;
}

QORMathPoint QORMathPlane::Project(const QORMathPoint& iPoint) const noexcept {
  if (_Normal.SquareNorm() == 0.0) {
    double u = 0.0, v = 0.0;
    Projection(iPoint, u, v);
    return EvalPoint(u, v);
  }
  return iPoint - SignedDistanceTo(iPoint) * _Normal;
}
