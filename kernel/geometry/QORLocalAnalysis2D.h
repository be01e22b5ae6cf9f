#pragma once
#include "geometry/QORGeoParams.h"
#include "geometry/QORSurface.h"
#include "math/QORMathPoint.h"

/// The differential geometry of a surface at one parameter: normal, curvatures and the
/// tangent plane. Curvatures are signed by the surface's own normal (a sphere whose
/// normal points outwards has H = −1/R).
class QOR_KERNEL_API QORLocalAnalysis2D {
 public:
  /// @throws QORMathInputError on a null surface.
  QORLocalAnalysis2D(const QORSurface* iSurface, const QORSurParam& iParam);

  /// The unit normal; null where the surface has none.
  const QORMathVector& GetNormal() const noexcept { return _Normal; }
  double GetMeanCurvature() const noexcept { return _Mean; }
  double GetGaussianCurvature() const noexcept { return _Gauss; }
  /// The tangential part of iDirection as X Su + Y Sv.
  /// @return false where Su and Sv span no plane (X = Y = 0).
  bool ProjectVector(const QORMathVector& iDirection, double& oX, double& oY) const;
  /// The normal curvature II(X, Y) / I(X, Y) along X Su + Y Sv; 0 for a null direction
  /// or where the surface has no normal.
  double GetCurvatureAlongDirection(double iX, double iY) const;

 private:
  QORSurfaceFrame _Frame;
  QORMathVector _Normal;
  double _Sign = 1.0;  // +1 when the own normal lies along Su × Sv
  double _Mean = 0.0, _Gauss = 0.0;
};
