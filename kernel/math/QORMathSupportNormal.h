#pragma once
#include "math/QORMathPoint.h"

/// The normal of a surface at a point from its derivatives there, not normalised: Su × Sv,
/// or, where one first derivative vanishes beside the other derivatives (a pole, the apex
/// of a cone), the limit of Su × Sv from inside the domain. There Su(u, v0 + h) ≈ h Suv,
/// so the limit is iInsideV Suv × Sv (iInsideU Su × Suv where Sv vanishes), iInside the
/// sense (+1 or −1) in which the domain lies from the point along that parameter. Both
/// floors are relative to the size of the derivatives, never absolute.
/// Derivatives that are not finite give Su × Sv as it is, not finite, so that whatever
/// is measured with it fails instead of being skipped.
/// @return false where there is none: derivatives all null, first derivatives parallel.
QOR_KERNEL_API bool QORMathSupportNormal(const QORMathVector& iDu, const QORMathVector& iDv,
                                         const QORMathVector& iDuv, QORMathVector& oNormal,
                                         int iInsideU = 1, int iInsideV = 1);

/// The first derivatives turned so that their cross product alone gives that normal:
/// where one vanishes and the normal is the limit taken with the mixed derivative, the
/// vanishing one is turned along the mixed one (to the domain's side), its length kept
/// but at least the floor below which it vanishes beside the others. For the makers that
/// take a frame of first derivatives alone; elsewhere the frame is left as it is.
/// @return whether it was turned.
QOR_KERNEL_API bool QORMathLimitFrame(QORMathVector& ioDu, QORMathVector& ioDv,
                                      const QORMathVector& iDuv, int iInsideU = 1,
                                      int iInsideV = 1);

/// Whether Du × Dv itself gives no normal here: a first derivative vanishes beside the
/// others (a pole, the apex of a cone, also where the pole of a NURBS surface leaves a
/// rounding of coinciding poles as its derivative), or the two are parallel. The normal is
/// then at best the limit above, and no curvature can be read from these derivatives.
/// Derivatives that are not finite are not a pole.
QOR_KERNEL_API bool QORMathIsDegenerateFrame(const QORMathVector& iDu, const QORMathVector& iDv,
                                             const QORMathVector& iDuv);

/// A first derivative this small beside the others vanishes; two vectors whose cross
/// product is this small beside the product of their lengths are parallel.
inline constexpr double kQORMathVanishingDerivative = 1e-10;
