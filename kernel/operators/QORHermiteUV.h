#pragma once
#include <span>

#include "math/QORMathPoint.h"
#include "nurbs/QORMathNurbsMultiForm.h"

/// The C1 cubic B-spline in (u, v) through iUV at the parameters iParams with the
/// derivatives iDuv there: knots of multiplicity 3 at each parameter (4 at the ends), and
/// on a span [t_i, t_i+1] of length h the Bézier poles p_i, p_i + h p'_i / 3,
/// p_i+1 − h p'_i+1 / 3, p_i+1. The three spans have the same size, two or more.
QOR_KERNEL_API QORMathNurbsMultiForm QORHermiteCubicUV(std::span<const double> iParams,
                                                       std::span<const QORMathPoint2D> iUV,
                                                       std::span<const QORMathVector2D> iDuv);
