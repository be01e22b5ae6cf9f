#pragma once
#include <algorithm>
#include <cmath>

#include "nurbs/QORKnotVector.h"

/// The one split of errors over knot arcs: adds iValue to the arc of parameter iT, in
/// halves to the two arcs that meet at an inner knot nearer than iH, and raises the arc
/// maxima (when given) to iRatio. ioArc is the current arc (from 1), kept from one
/// parameter to the next so that sorted parameters seldom search; ioErr[a − 1] is arc a.
inline void QORFEAddToArcs(const QORKnotVector& iKnots, double iT, double iH, double iValue,
                           double iRatio, int& ioArc, double* ioErr, double* ioMax) {
  const double* k = iKnots.GetKnots();
  const int arcs = iKnots.GetNumberOfKnots() - 1;
  if (ioArc < 1 || ioArc > arcs || iT < k[ioArc - 1] || iT > k[ioArc])
    iKnots.ConvertGlobalToLocalParameter(iT, ioArc);
  const int a = ioArc;
  auto add = [&](int iArc, double iPart) {
    ioErr[iArc - 1] += iPart;
    if (ioMax) ioMax[iArc - 1] = std::max(ioMax[iArc - 1], iRatio);
  };
  if (a > 1 && std::fabs(iT - k[a - 1]) < iH) {
    add(a, iValue / 2.0);
    add(a - 1, iValue / 2.0);
  } else if (a < arcs && std::fabs(iT - k[a]) < iH) {
    add(a, iValue / 2.0);
    add(a + 1, iValue / 2.0);
  } else {
    add(a, iValue);
  }
}
