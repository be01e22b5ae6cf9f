#pragma once
// Tangency (G1) and curvature (G2) conditions turned into constraints on the derivatives
// of a deformation D of a surface S, so that S + D meets a target T.
//
// With n and m the unit normals of T and S, the first order moves each derivative of S
// along m into the tangent plane of T:
//   Di = −m (n·Si)/(m·n),            so that n·(Si + Di) = 0;
// the second order writes S'i = Si + Di = λi Tu + μi Tv and gives T's second fundamental
// form in the parameters of S,
//   bij = n·(λiλj Tuu + (λiμj + λjμi) Tuv + μiμj Tvv),  eij = bij − n·Sij,
//   Dij = eij m/(m·n),               so that n·(Sij + Dij) = bij,
// along m as the first order: over a plane S the five values are the derivatives of the
// height of T above S.
// Neither depends on the parameterisation of T nor on the sign of n.
#include "engines/QORMathPlateLScalarCArray.h"
#include "engines/QORMathPlatePPCArray.h"
#include "math/QORMathPoint.h"
#include "system/QORExport.h"

/// The first derivatives (Du, Dv) of a surface or deformation at a point.
struct QOR_KERNEL_API QORMathPlateD1 {
  QORMathVector Du, Dv;
};
/// The second derivatives (Duu, Duv, Dvv).
struct QOR_KERNEL_API QORMathPlateD2 {
  QORMathVector Duu, Duv, Dvv;
};

/// The pinpoint values and tolerances of one point.
struct QOR_KERNEL_API QORMathPlateG1G2 {
  QORMathPlateD1 first;   ///< Du, Dv
  QORMathPlateD2 second;  ///< Duu, Duv, Dvv; with the G2 part only
  QORMathVector normal;   ///< n, the target's unit normal
  double tolerances[5] = {};
};

/// The core: first order, and the second when iS2 and iT2 are given. t1 is the G1
/// tolerance in radians, t2 the G2 tolerance; tolerances t1·a/2, t1·b/2 and
/// 0.333·t2·(a², ab, b²) with a = |S'u × S'v|/|S'v|, b = |S'u × S'v|/|S'u|.
/// @return false when a normal or m·n vanishes (or T's frame, for the second order).
QOR_KERNEL_API bool QORComputeG1G2(const QORMathPlateD1& iS1, const QORMathPlateD1& iT1,
                                   const QORMathPlateD2* iS2, const QORMathPlateD2* iT2,
                                   double iTolG1, double iTolG2, QORMathPlateG1G2& oResult);

/// The two pinpoints Du (order 1, 0) and Dv (0, 1) at (u, v); oTolerances (may be null)
/// receives their two tolerances. iDirection and iFlag are not used. Null when degenerate.
QOR_KERNEL_API QORIMathPlatePPCArray* CreatePPCArray(const QORMathPoint2D& iUV,
                                                     const QORMathPlateD1& iS1,
                                                     const QORMathPlateD1& iT1,
                                                     const QORMathVector* iDirection, double iTolG1,
                                                     double* oTolerances, int iFlag);
/// The five pinpoints u, v, uu, uv, vv with Dij = eij m/(m·n), and their tolerances.
QOR_KERNEL_API QORIMathPlatePPCArray* CreatePPCArray(
    const QORMathPoint2D& iUV, const QORMathPlateD1& iS1, const QORMathPlateD1& iT1,
    const QORMathPlateD2& iS2, const QORMathPlateD2& iT2, const QORMathVector* iDirection,
    double iTolG1, double iTolG2, double* oTolerances, int iFlag);

/// Tangency left free in the tangent plane: two linear-scalar constraints of one pinpoint
/// each, orders (1, 0) and (0, 1), Γ = n and targets −(n·Si) n, so that n·(Si + Di) = 0.
/// Writes tolerances 0 and 1 (t1·a/2, t1·b/2) when oTolerances is not null. iScale and
/// iMode are not used. Null on failure.
QOR_KERNEL_API QORIMathPlateLScalarCArray* CreateFreeGToCCArray(const QORMathPoint2D& iUV,
                                                                const QORMathPlateD1& iS1,
                                                                const QORMathPlateD1& iT1,
                                                                double iTolG1, double* oTolerances,
                                                                double iScale, int iMode);
/// Curvature with free tangency: the pinpoints Du, Dv of the core in oPPC, and three
/// linear-scalar constraints of orders (2, 0), (1, 1), (0, 2) with Γ = n and targets
/// eij n in oLSC. Writes no tolerance. Both null on failure.
QOR_KERNEL_API void CreateFreeGToCCArray(const QORMathPoint2D& iUV, const QORMathPlateD1& iS1,
                                         const QORMathPlateD1& iT1, const QORMathPlateD2& iS2,
                                         const QORMathPlateD2& iT2, QORIMathPlatePPCArray*& oPPC,
                                         QORIMathPlateLScalarCArray*& oLSC, double iScale,
                                         int iMode);

class QOR_KERNEL_API QORMathPlateUtilities {
 public:
  /// The tolerances of the two first-order pinpoints that take (Su, Sv) to (S'u, S'v),
  /// for the angle iAngle in radians: iAngle·a/2 and iAngle·b/2. iFlag is not used.
  /// @return 0; 1 when S'u or S'v vanishes.
  static int ComputeTolC1(const QORMathVector& iSu, const QORMathVector& iSv,
                          const QORMathVector& iNewSu, const QORMathVector& iNewSv,
                          double* oTolerances, double iAngle, int iFlag);
};
