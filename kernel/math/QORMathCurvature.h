#pragma once
#include "math/QORMathPoint.h"

// Curvatures of a surface at a point, from its first derivatives Su, Sv and second
// derivatives Suu, Suv, Svv, in that order. They are signed by the normal
// N = Su × Sv / |Su × Sv|: a sphere whose normal points outwards has negative curvatures.
// A degenerate frame is one whose Su × Sv is negligible beside the frame's size:
// |Su × Sv|² ≤ 1e-24 (|Su|² + |Sv|²)², as at a pole or with parallel derivatives.

/// The mean curvature (k1 + k2) / 2; 0 on a degenerate frame.
QOR_KERNEL_API double MeanCurvature(const QORMathVector& iSu, const QORMathVector& iSv,
                                    const QORMathVector& iSuu, const QORMathVector& iSuv,
                                    const QORMathVector& iSvv) noexcept;
/// The Gaussian curvature k1 k2; 0 on a degenerate frame.
QOR_KERNEL_API double GaussianCurvature(const QORMathVector& iSu, const QORMathVector& iSv,
                                        const QORMathVector& iSuu, const QORMathVector& iSuv,
                                        const QORMathVector& iSvv) noexcept;
/// The normal curvature in the parameter direction (du, dv), II(d) / I(d).
/// @return true; false (oCurvature 0) on a degenerate frame or a null direction.
QOR_KERNEL_API bool NormalCurvature(const QORMathVector& iSu, const QORMathVector& iSv,
                                    const QORMathVector& iSuu, const QORMathVector& iSuv,
                                    const QORMathVector& iSvv, double iDu, double iDv,
                                    double& oCurvature) noexcept;
/// The principal curvatures oK1 ≥ oK2 and their parameter directions, scaled so that
/// du Su + dv Sv is a unit vector. At an umbilic (a plane included), where every direction
/// is principal, the directions are (1, 0) and the one orthogonal to it on the surface.
/// @return 0; 1 on a degenerate frame (curvatures 0, directions (1, 0) and (0, 1)).
QOR_KERNEL_API int PrincipalCurvatures(const QORMathVector& iSu, const QORMathVector& iSv,
                                       const QORMathVector& iSuu, const QORMathVector& iSuv,
                                       const QORMathVector& iSvv, double& oK1, double& oK2,
                                       QORMathVector2D& oDir1, QORMathVector2D& oDir2) noexcept;

/// The Frenet tangent and principal normal of a curve from its first and second
/// derivatives. oTangent is D1 normalised (null when D1 is). oNormal is the unit part of
/// D2 orthogonal to the tangent, turned towards the centre of curvature; it is null where
/// the curve is straight, i.e. where the curvature is at most 1e-12 / iScale (iScale the
/// model's scale factor).
QOR_KERNEL_API void ComputeFrenetBasis(const QORMathVector& iD1, const QORMathVector& iD2,
                                       double iScale, QORMathVector& oTangent,
                                       QORMathVector& oNormal) noexcept;
