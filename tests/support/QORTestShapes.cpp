/*
 * Gives test surfaces whose points, derivatives, normals, curvatures and distances come from
 * closed formulas, to serve as exact references. Each EvalFrame clears the frame and fills it
 * order by order, returning early once the requested order is reached. ExactNormal works from its
 * own formula and does not need a frame, which keeps it defined where the derivatives degenerate.
 * The end of the file builds a rational NURBS octant together with a separate closed form of the
 * same points, and closed polygons of lines on a surface.
 */
#include "QORTestShapes.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/QORNurbsSurface.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORKnotVector.h"

namespace qortest {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kHalfPi = 0.5 * std::numbers::pi;

// A negative d goes to the side opposite the normal. On a sphere of radius 2, d = 0.5 gives a
// point 2.5 from the centre.
QORMathPoint AnalyticSurface::PointAtDistance(double u, double v, double d) const {
  return EvalPoint({u, v}) + d * ExactNormal(u, v);
}

// ---------------------------------------------------------------- sphere
Sphere::Sphere(double iRadius, QORMathPoint iCentre)
    : AnalyticSurface(QORSurLimits({0.0, -kHalfPi}, {kTwoPi, kHalfPi})), _R(iRadius), _C(iCentre) {}

void Sphere::EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const {
  const double cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v), R = _R;
  // Clearing first means that entries above the requested order never keep values from an earlier
  // call.
  f = QORSurfaceFrame();
  f.S = _C + QORMathVector(R * cv * cu, R * cv * su, R * sv);
  if (order < 1) return;
  // At the poles cos(v) is 0 and Su vanishes, so a normal taken from Su × Sv would fail there;
  // ExactNormal does not.
  f.Su = {-R * cv * su, R * cv * cu, 0.0};
  f.Sv = {-R * sv * cu, -R * sv * su, R * cv};
  if (order < 2) return;
  f.Suu = {-R * cv * cu, -R * cv * su, 0.0};
  f.Suv = {R * sv * su, -R * sv * cu, 0.0};
  f.Svv = {-R * cv * cu, -R * cv * su, -R * sv};
  if (order < 3) return;
  f.Suuu = {R * cv * su, -R * cv * cu, 0.0};
  f.Suuv = {R * sv * cu, R * sv * su, 0.0};
  f.Suvv = {R * cv * su, -R * cv * cu, 0.0};
  f.Svvv = {R * sv * cu, R * sv * su, -R * cv};
}

QORMathVector Sphere::ExactNormal(double u, double v) const {
  return {std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v)};
}

// Measures to the full sphere, inside or outside; the centre itself gives the radius.
std::optional<double> Sphere::ExactDistance(const QORMathPoint& p) const {
  return std::abs(p.DistanceTo(_C) - _R);
}

// ---------------------------------------------------------------- cylinder
Cylinder::Cylinder(double iRadius, double iHeight)
    : AnalyticSurface(QORSurLimits({0.0, 0.0}, {kTwoPi, iHeight})), _R(iRadius), _H(iHeight) {}

void Cylinder::EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const {
  const double cu = std::cos(u), su = std::sin(u), R = _R;
  f = QORSurfaceFrame();
  f.S = {R * cu, R * su, v};
  if (order < 1) return;
  f.Su = {-R * su, R * cu, 0.0};
  f.Sv = {0.0, 0.0, 1.0};
  if (order < 2) return;
  // The remaining second and third derivatives are zero and stay as the reset left them, because S
  // is linear in v and its v part does not depend on u.
  f.Suu = {-R * cu, -R * su, 0.0};
  if (order < 3) return;
  f.Suuu = {R * su, -R * cu, 0.0};
}

QORMathVector Cylinder::ExactNormal(double u, double) const {
  return {std::cos(u), std::sin(u), 0.0};
}

std::optional<double> Cylinder::ExactDistance(const QORMathPoint& p) const {
  const double radial = std::hypot(p.GetX(), p.GetY()) - _R;
  // The surface is an open tube without end discs, so beyond an end the nearest point lies on the
  // rim. With radius 2 and height 5, the point (5, 0, 9) has radial 3 and axial 4, hence distance
  // 5. Inside the tube radial is negative, which hypot ignores.
  const double axial = p.GetZ() < 0.0 ? -p.GetZ() : (p.GetZ() > _H ? p.GetZ() - _H : 0.0);
  return std::hypot(radial, axial);
}

// ---------------------------------------------------------------- torus
Torus::Torus(double iMajor, double iMinor)
    : AnalyticSurface(QORSurLimits({0.0, 0.0}, {kTwoPi, kTwoPi})), _A(iMajor), _B(iMinor) {}

void Torus::EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const {
  const double cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v);
  // w is the distance from the axis to the point, largest at v = 0 and smallest at v = π.
  const double a = _A, b = _B, w = a + b * cv;
  f = QORSurfaceFrame();
  f.S = {w * cu, w * su, b * sv};
  if (order < 1) return;
  f.Su = {-w * su, w * cu, 0.0};
  f.Sv = {-b * sv * cu, -b * sv * su, b * cv};
  if (order < 2) return;
  f.Suu = {-w * cu, -w * su, 0.0};
  f.Suv = {b * sv * su, -b * sv * cu, 0.0};
  f.Svv = {-b * cv * cu, -b * cv * su, -b * sv};
  if (order < 3) return;
  f.Suuu = {w * su, -w * cu, 0.0};
  f.Suuv = {b * sv * cu, b * sv * su, 0.0};
  f.Suvv = {b * cv * su, -b * cv * cu, 0.0};
  f.Svvv = {b * sv * cu, b * sv * su, -b * cv};
}

QORMathVector Torus::ExactNormal(double u, double v) const {
  return {std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v)};
}

// Positive on the outer half, negative on the inner. For radii 3 and 1 it is 1/4 at v = 0 and -1/2
// at v = π.
double Torus::GaussianCurvature(double, double v) const {
  return std::cos(v) / (_B * (_A + _B * std::cos(v)));
}

// The sign follows the outward normal, so the outer side is negative: radii 3 and 1 give -5/8 at v
// = 0, the mean of -1 and -1/4.
double Torus::MeanCurvature(double, double v) const {
  return -(_A + 2.0 * _B * std::cos(v)) / (2.0 * _B * (_A + _B * std::cos(v)));
}

std::optional<double> Torus::ExactDistance(const QORMathPoint& p) const {
  // The inner hypot gives the distance from the axis, the outer one the distance to the centre
  // circle of the tube. For radii 3 and 1, the point (0, 0, 4) gives 5 - 1 = 4.
  return std::abs(std::hypot(std::hypot(p.GetX(), p.GetY()) - _A, p.GetZ()) - _B);
}

// ---------------------------------------------------------------- saddle
Saddle::Saddle(double iC, double iHalfSide)
    : AnalyticSurface(QORSurLimits({-iHalfSide, -iHalfSide}, {iHalfSide, iHalfSide})), _C(iC) {}

void Saddle::EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const {
  f = QORSurfaceFrame();
  f.S = {u, v, _C * (u * u - v * v)};
  if (order < 1) return;
  f.Su = {1.0, 0.0, 2.0 * _C * u};
  f.Sv = {0.0, 1.0, -2.0 * _C * v};
  if (order < 2) return;
  // Suv and the third derivatives are zero for this quadratic, so the reset values stand for them
  // at order 3 as well.
  f.Suu = {0.0, 0.0, 2.0 * _C};
  f.Svv = {0.0, 0.0, -2.0 * _C};
}

QORMathVector Saddle::ExactNormal(double u, double v) const {
  // This is Su × Sv before scaling; its z component of 1 means that it can never be zero.
  QORMathVector n(-2.0 * _C * u, 2.0 * _C * v, 1.0);
  n.Normalize();
  return n;
}

double Saddle::GaussianCurvature(double u, double v) const {
  const double fx = 2.0 * _C * u, fy = -2.0 * _C * v, g = 1.0 + fx * fx + fy * fy;
  return (2.0 * _C * -2.0 * _C) / (g * g);
}

double Saddle::MeanCurvature(double u, double v) const {
  const double fx = 2.0 * _C * u, fy = -2.0 * _C * v, g = 1.0 + fx * fx + fy * fy;
  // The usual formula for a graph z = f(u, v) without its mixed term, as the mixed derivative is
  // 0. The result vanishes where |u| = |v|.
  return ((1.0 + fy * fy) * 2.0 * _C + (1.0 + fx * fx) * -2.0 * _C) / (2.0 * std::pow(g, 1.5));
}

// ---------------------------------------------------------------- NURBS sphere octant
QORNurbsSurface* MakeSphereOctant(QORGeoFactory& ioFactory, double R) {
  const double knots[2] = {0.0, 1.0};
  // Multiplicity 3 at both ends in degree 2 leaves a single Bézier arc with three poles per
  // direction.
  const int multiplicities[2] = {3, 3};
  const QORKnotVector quadratic(2, 0, 2, knots, multiplicities);
  // The cosine of half the arc's 90 degrees, the middle weight that makes a quadratic rational arc
  // an exact quarter circle.
  const double w = std::numbers::sqrt2 / 2.0;
  const double x[3] = {1.0, 1.0, 0.0}, y[3] = {0.0, 1.0, 1.0}, weight[3] = {1.0, w, 1.0};
  std::vector<QORMathPoint> poles;
  std::vector<double> weights;
  for (int i = 0; i < 3; ++i)      // along u: (x, y)
    for (int j = 0; j < 3; ++j) {  // along v: (r, z) = (x[j], y[j])
      // For j = 2, x[j] is 0, so the three poles along u meet at (0, 0, R) and the edge v = 1
      // collapses to a point.
      poles.emplace_back(R * x[j] * x[i], R * x[j] * y[i], R * y[j]);
      weights.push_back(weight[i] * weight[j]);
    }
  return ioFactory.Create<QORNurbsSurface>(
      QORDmxNurbsBipar(quadratic, quadratic, poles.data(), weights.data()));
}

QORMathPoint SphereOctantPoint(double R, double u, double v) {
  // Evaluates the rational quarter circle directly: c is the middle Bernstein term times its
  // weight, 2t(1 - t)·√2/2. At t = 0.5 both a and b come to 0.7071, the point at 45 degrees.
  const auto quarter = [](double t, double& a, double& b) {
    const double c = std::numbers::sqrt2 * t * (1.0 - t);
    const double w = (1.0 - t) * (1.0 - t) + c + t * t;
    a = ((1.0 - t) * (1.0 - t) + c) / w;
    b = (c + t * t) / w;
  };
  double x = 0.0, y = 0.0, r = 0.0, z = 0.0;
  quarter(u, x, y);
  quarter(v, r, z);
  return {R * r * x, R * r * y, R * z};
}

std::vector<QORPLine*> MakePolygon(QORGeoFactory& ioFactory, QORSurface* iSurface,
                                   const std::vector<QORSurParam>& iCorners) {
  std::vector<QORPLine*> sides;
  // The modulo closes the outline by joining the last corner to the first: three corners give
  // sides 0-1, 1-2 and 2-0. An empty list gives no sides.
  for (std::size_t i = 0; i < iCorners.size(); ++i)
    sides.push_back(
        ioFactory.CreatePLine(iSurface, iCorners[i], iCorners[(i + 1) % iCorners.size()]));
  return sides;
}

}  // namespace qortest
