#pragma once
// A curve contact seen as a curve of space, for the measures that walk along a curve.
#include <algorithm>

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

/// The contact's point and its support's derivatives at iT; the second ones null where
/// the contact has none.
inline QORTargetFrame QORContactTarget(QORICContact* iContact, double iT) {
  double p[3] = {}, du[3] = {}, dv[3] = {}, duu[3] = {}, dvv[3] = {}, duv[3] = {};
  if (iContact->D2(iT, p, du, dv, duu, dvv, duv) != 0) {
    std::fill(duu, duu + 3, 0.0), std::fill(dvv, dvv + 3, 0.0), std::fill(duv, duv + 3, 0.0);
    iContact->D1(iT, p, du, dv);
  }
  QORTargetFrame f;
  f.point.SetCoord(p);
  f.Du.SetCoord(du);
  f.Dv.SetCoord(dv);
  f.Duu.SetCoord(duu);
  f.Dvv.SetCoord(dvv);
  f.Duv.SetCoord(duv);
  return f;
}

/// The normal of the contact's support at iT, not normalised, by the supports' rule (on a
/// pole the limit taken with the mixed derivative); null where the support has none.
inline QORMathVector QORContactNormal(QORICContact* iContact, double iT) {
  return QORContactTarget(iContact, iT).Normal().value_or(QORMathVector());
}
