#pragma once
// A curve contact seen as a curve of space, for the measures that walk along a curve.
#include "QORGeoPlateUtilities.h"
#include "QORICContact.h"
#include "math/QORMathPoint.h"

/// The contact's point function over its parameter range.
inline QORCurvePointFunction QORContactCurve(QORICContact* iContact) {
  QORCurvePointFunction curve;
  iContact->GetParamLimits(&curve.start, &curve.end);
  curve.point = [iContact](double iT) {
    double xyz[3] = {0.0, 0.0, 0.0};
    iContact->D0(iT, xyz);
    return QORMathPoint(xyz[0], xyz[1], xyz[2]);
  };
  return curve;
}

/// The contact's point at iT.
inline QORMathPoint QORContactPoint(QORICContact* iContact, double iT) {
  double xyz[3] = {0.0, 0.0, 0.0};
  iContact->D0(iT, xyz);
  return {xyz[0], xyz[1], xyz[2]};
}
