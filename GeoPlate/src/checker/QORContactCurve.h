#pragma once
// A curve contact seen as a curve of space, for the measures that walk along a curve.
#include "GeoPlate/src/checker/QORPointDeviation.h"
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

/// The contact's point and its support's derivatives at iT.
inline QORTargetFrame QORContactTarget(QORICContact* iContact, double iT) {
  double p[3], du[3], dv[3], duu[3], dvv[3], duv[3];
  iContact->D2(iT, p, du, dv, duu, dvv, duv);
  QORTargetFrame f;
  f.point.SetCoord(p);
  f.Du.SetCoord(du);
  f.Dv.SetCoord(dv);
  f.Duu.SetCoord(duu);
  f.Dvv.SetCoord(dvv);
  f.Duv.SetCoord(duv);
  return f;
}
