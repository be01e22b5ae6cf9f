#pragma once
// Curvature across a curve, constraints moved onto another surface to deform, and the
// tangent of a curve pinpoint.
#include "engines/QORMathPlateCurvPPCArray.h"
#include "engines/QORMathPlateG1Constraints.h"
#include "engines/QORMathPlateLXYZCArray.h"
#include "math/QORMathFunctionXY.h"

/// G2 across a curve along which G1 holds: the normal curvature in one direction.
/// The direction is projected on the tangent plane of T and written as the unit vector
/// p S'u + q S'v; oPPC gets the two pinpoints Du, Dv of the core, oLXYZ one constraint of
/// one row (p², 2pq, q²) on the pinpoints (2, 0), (1, 1), (0, 2) with targets eij n.
/// ioTolerances[1] and [2] receive the first-order tolerances and [3] t2; [0] is the
/// caller's. The crossing angle and the level mode are not used.
/// @return 0; 1 on a degenerate frame or direction (outputs null).
QOR_KERNEL_API int CreateTransverseConstraints(
    const QORMathPoint2D& iUV, const QORMathPlateD1& iS1, const QORMathPlateD1& iT1,
    const QORMathPlateD2& iS2, const QORMathPlateD2& iT2, const QORMathVector& iDirection,
    double iTolG1, double iTolG2, double* ioTolerances, double iCrossingAngle, int iLevelMode,
    QORIMathPlatePPCArray*& oPPC, QORIMathPlateLXYZCArray*& oLXYZ);

/// A new array for deforming the constant surface iOrigin instead of F = (Fx, Fy, Fz):
/// each target of orders (i, j) gains that derivative of F at its (u, v), and a target
/// of order (0, 0) loses the origin. Derivatives up to a total order of 3. The input is
/// the caller's. Null for a null input.
QOR_KERNEL_API QORIMathPlatePPCArray* TranslateConstraint(const QORMathFunctionXY* iFx,
                                                          const QORMathFunctionXY* iFy,
                                                          const QORMathFunctionXY* iFz,
                                                          const QORMathPoint& iOrigin,
                                                          QORIMathPlatePPCArray* iArray);
/// The same for each constraint of a linear-scalar array; the coefficients are kept.
QOR_KERNEL_API QORIMathPlateLScalarCArray* TranslateConstraint(const QORMathFunctionXY* iFx,
                                                               const QORMathFunctionXY* iFy,
                                                               const QORMathFunctionXY* iFz,
                                                               const QORMathPoint& iOrigin,
                                                               QORIMathPlateLScalarCArray* iArray);

/// The tangent of a curve at t turned onto a direction: one pinpoint of order iOrder (1)
/// holding the correction ±|D| u − D, u the unit direction and the sign that of D·u, so
/// that D plus the correction runs along the direction with the length of D. Its
/// tolerance is |D| × iAngle (radians). Null for a null direction.
QOR_KERNEL_API QORIMathPlateCurvPPCArray* CreateCurvePPCArray(double iParameter,
                                                              const QORMathVector& iDerivative,
                                                              const QORMathVector& iDirection,
                                                              int iOrder, double iAngle);
