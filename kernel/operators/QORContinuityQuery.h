#pragma once
#include "geometry/QORCurve.h"

/// The continuity of curves.
class QOR_KERNEL_API QORContinuityQuery {
 public:
  /// The lowest order k such that the curve is C^k at every parameter strictly inside
  /// iLimits (its own when empty): degree − multiplicity at its inner knots and, on a
  /// curve on a NURBS surface, at the knot lines of the surface it crosses. A curve
  /// without knots anywhere answers kSmooth.
  static int GetMinContinuity(const QORCurve* iCurve, const QORCrvLimits& iLimits);
  static constexpr int kSmooth = 99;
};
