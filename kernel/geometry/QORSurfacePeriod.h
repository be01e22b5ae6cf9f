#pragma once
#include "geometry/QORSurface.h"

/// The period of iSurface in u (iDirection 1) or in v (2): the extent of its limits in
/// that direction when the surface closes on itself there with its tangent, and beyond its
/// limits repeats what lies inside (a sphere or a cylinder around its axis); 0 otherwise,
/// also for a closed NURBS surface, which does not repeat beyond its knots.
QOR_KERNEL_API double QORSurfacePeriod(const QORSurface& iSurface, int iDirection);

/// iParam moved by whole periods to lie nearest iNear; iParam itself without a period.
QOR_KERNEL_API double QORNearestPeriodic(double iParam, double iNear, double iPeriod);
