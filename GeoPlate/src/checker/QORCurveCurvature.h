#pragma once
// The differential geometry of a curve at a point, as the crossing analyses need it.
#include "math/QORMathPoint.h"

/// The unit tangent and the curvature vector of a curve from its first and second
/// derivatives: T = D1 / |D1| and K = ((T × D2) × T) / |D1|², the part of D2 normal to T
/// over the squared speed. |K| is the curvature |D1 × D2| / |D1|³.
struct QORCurveCurvature {
  QORMathVector tangent;
  QORMathVector curvature;
  double speed = 0.0;  ///< |D1|

  QORCurveCurvature(const QORMathVector& iD1, const QORMathVector& iD2) : speed(iD1.Norm()) {
    if (speed <= 0.0) return;
    tangent = iD1 / speed;
    curvature = tangent.Cross(iD2).Cross(tangent) / (speed * speed);
  }
};
