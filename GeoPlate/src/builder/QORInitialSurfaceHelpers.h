#pragma once
// Small geometric reads shared by the builder's projection and initial-surface files.
#include "GeoPlate/src/checker/QORPointDeviation.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "QORCContactLocation.h"
#include "QORICContact.h"
#include "math/QORMathPoint.h"

namespace qorinitsurf {

/// The contact's point at t.
inline QORMathPoint PointAt(QORICContact& iContact, double t) {
  double xyz[3] = {0.0, 0.0, 0.0};
  iContact.D0(t, xyz);
  return {xyz[0], xyz[1], xyz[2]};
}

/// The contact curve's tangent at t.
inline QORMathVector TangentAt(QORICContact& iContact, double t) {
  QORMathVector tangent;
  iContact.D0Derivative(1, t, &tangent);
  return tangent;
}

/// The angle of two directions whose sense does not matter, in degrees, in 0 to 90.
inline double FoldedAngle(const QORMathVector& a, const QORMathVector& b) {
  return QORFoldedAngleDegrees(a, b);
}

/// Whether the constraint's location lies on a support.
inline bool LocationIsBound(const QORCurveConstraint& iConstraint) {
  unsigned char bound = 0;
  if (iConstraint.GetLocation()) iConstraint.GetLocation()->GetIsBound(&bound);
  return bound != 0;
}

}  // namespace qorinitsurf
