#pragma once
// Analytic surfaces shared by the tests, each with its exact normal, curvatures and,
// where it has one, its exact distance; and polygons of parameter lines drawn on them.

#include <memory>
#include <optional>
#include <vector>

#include "geometry/QORGeoFactory.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORSurface.h"

class QORNurbsSurface;

namespace qortest {

/// A surface given by formulas, with the oracles of its geometry.
class AnalyticSurface : public QORSurface {
 public:
  /// The outward unit normal, along Su × Sv, by its own formula.
  virtual QORMathVector ExactNormal(double u, double v) const = 0;
  /// Mean and Gaussian curvature, signed by the normal Su × Sv (a sphere has H = −1/R).
  virtual double MeanCurvature(double u, double v) const = 0;
  virtual double GaussianCurvature(double u, double v) const = 0;
  /// The distance from iPoint to the whole surface within its limits, when a formula
  /// gives it.
  virtual std::optional<double> ExactDistance(const QORMathPoint& iPoint) const = 0;
  /// S(u, v) + d N(u, v): for |d| below the least radius of curvature, its nearest point
  /// is (u, v) and its distance |d|.
  QORMathPoint PointAtDistance(double u, double v, double d) const;

 protected:
  using QORSurface::QORSurface;
};

/// Centre c, radius R: S = c + R (cos v cos u, cos v sin u, sin v), u ∈ [0, 2π],
/// v ∈ [−π/2, π/2]; the poles are where Su vanishes.
class Sphere final : public AnalyticSurface {
 public:
  explicit Sphere(double iRadius = 10.0, QORMathPoint iCentre = {});
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override;
  QORMathVector ExactNormal(double u, double v) const override;
  double MeanCurvature(double, double) const override { return -1.0 / _R; }
  double GaussianCurvature(double, double) const override { return 1.0 / (_R * _R); }
  std::optional<double> ExactDistance(const QORMathPoint& p) const override;
  double Radius() const { return _R; }

 private:
  double _R;
  QORMathPoint _C;
};

/// Axis z, radius R: S = (R cos u, R sin u, v), u ∈ [0, 2π], v ∈ [0, H].
class Cylinder final : public AnalyticSurface {
 public:
  Cylinder(double iRadius = 5.0, double iHeight = 20.0);
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override;
  QORMathVector ExactNormal(double u, double v) const override;
  double MeanCurvature(double, double) const override { return -0.5 / _R; }
  double GaussianCurvature(double, double) const override { return 0.0; }
  std::optional<double> ExactDistance(const QORMathPoint& p) const override;

 private:
  double _R, _H;
};

/// Major radius a, minor radius b: S = ((a + b cos v) cos u, (a + b cos v) sin u, b sin v),
/// u, v ∈ [0, 2π]. The distance from a point has several local minima.
class Torus final : public AnalyticSurface {
 public:
  Torus(double iMajor = 10.0, double iMinor = 3.0);
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override;
  QORMathVector ExactNormal(double u, double v) const override;
  double MeanCurvature(double u, double v) const override;
  double GaussianCurvature(double u, double v) const override;
  std::optional<double> ExactDistance(const QORMathPoint& p) const override;

 private:
  double _A, _B;
};

/// The saddle z = c (u² − v²) over [−L, L]²: no closed-form distance.
class Saddle final : public AnalyticSurface {
 public:
  Saddle(double iC = 0.05, double iHalfSide = 10.0);
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override;
  QORMathVector ExactNormal(double u, double v) const override;
  double MeanCurvature(double u, double v) const override;
  double GaussianCurvature(double u, double v) const override;
  std::optional<double> ExactDistance(const QORMathPoint&) const override { return std::nullopt; }

 private:
  double _C;
};

/// A surface collapsed to one point, for the failure paths.
class CollapsedSurface final : public QORSurface {
 public:
  CollapsedSurface() : QORSurface(QORSurLimits({0.0, 0.0}, {1.0, 1.0})) {}
  void EvalFrame(double, double, int, QORSurfaceFrame& f) const override {
    f = QORSurfaceFrame();
    f.S = QORMathPoint(1.0, 2.0, 3.0);
  }
};

/// The octant x, y, z >= 0 of the sphere of radius R about the origin as a rational
/// biquadratic NURBS surface over [0, 1]²: u runs from the x axis to the y axis, v from
/// the equator to the pole, and the row of poles at v = 1 all sit on the pole (0, 0, R),
/// as in a sphere of a modeller. In the factory.
QORNurbsSurface* MakeSphereOctant(QORGeoFactory& ioFactory, double R);

/// The same octant by its own formula: the rational quadratic quarter circle
/// q(t) = ((1 − t)² (1, 0) + √2 t (1 − t) (1, 1) + t² (0, 1)) / ((1 − t)² + √2 t (1 − t) + t²)
/// in u for (x, y) and in v for (r, z): S = R (r x, r y, z).
QORMathPoint SphereOctantPoint(double R, double u, double v);

/// A closed polygon of parameter lines through the corners, in the factory.
std::vector<QORPLine*> MakePolygon(QORGeoFactory& ioFactory, QORSurface* iSurface,
                                   const std::vector<QORSurParam>& iCorners);

}  // namespace qortest
