#pragma once
#include "geometry/QORPCurve.h"

/// The tight (u, v) box of a curve on a surface over iLimits (its own when empty): its
/// ends and every inner extremum of u(t) and v(t), each bracketed on a fine sampling of
/// every knot arc and polished to machine precision. The two integers are 0.
/// @return 0; 1 on a null curve.
QOR_KERNEL_API int QORExactUVBox(const QORPCurve* iCurve, const QORCrvLimits& iLimits,
                                 QORUVBox& oBox, int iUnused1 = 0, int iUnused2 = 0);
