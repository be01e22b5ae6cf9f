/*
 * Sorts two corners into a box, each coordinate separately: (5, 1) and (2, 4) give u 2..5, v 1..4.
 */
#include "geometry/QORGeoParams.h"

#include <algorithm>

QORSurLimits::QORSurLimits(const QORSurParam& iFirst, const QORSurParam& iSecond) noexcept {
  _Box.uMin = std::min(iFirst.GetParamU(), iSecond.GetParamU());
  _Box.uMax = std::max(iFirst.GetParamU(), iSecond.GetParamU());
  _Box.vMin = std::min(iFirst.GetParamV(), iSecond.GetParamV());
  _Box.vMax = std::max(iFirst.GetParamV(), iSecond.GetParamV());
}
