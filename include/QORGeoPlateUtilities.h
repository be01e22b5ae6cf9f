#pragma once
#include <functional>

#include "QORMorvaneExport.h"

class QORCurve;
class QORCurveConstraint;
class QORIMathPlatePPCArray;
class QORMathPoint;
class QORMathVector;
class QORTolerance;

/// The curve as the measures see it: its parameter bounds and its point at a parameter.
/// Curves and curve contacts both come down to it.
struct QOR_MORVANE_API QORCurvePointFunction {
  double start = 0.0, end = 0.0;
  std::function<QORMathPoint(double)> point;
};

/// Stateless measures of curves and surfaces, and operations on pinpoint arrays. A null
/// tolerance means the kernel's default.
class QOR_MORVANE_API QORGeoPlateUtilities {
 public:
  /// The central difference (P(t + h) − P(t − h)) / 2h, h = |end − start| × 1e-6 × scale.
  /// @return 0; 1 for a null curve.
  static int EvalFirstDerivByDifference(QORCurve* iCurve, double iT, QORMathVector& oDeriv,
                                        const QORTolerance* iTol);
  static void EvalFirstDerivByDifference(const QORCurvePointFunction& iCurve, double iT,
                                         QORMathVector& oDeriv, const QORTolerance* iTol);
  /// Newton's method on |P(t) − Q|² = d² from iStart (never clamped).
  /// @return 1 found (oParam, oPoint written); 0 not found.
  static unsigned char SolveDistanceNewton(const QORMathPoint& iCentre, const double& iDistance,
                                           QORCurve* iCurve, const double& iStart, double& oParam,
                                           QORMathPoint& oPoint, const QORTolerance* iTol);
  static unsigned char SolveDistanceNewton(const QORMathPoint& iCentre, const double& iDistance,
                                           const QORCurvePointFunction& iCurve,
                                           const double& iStart, double& oParam,
                                           QORMathPoint& oPoint, const QORTolerance* iTol);
  /// The points at distance d from Q on each side of t (the inner side only at an end).
  /// @return the number of solutions written, 0 to 2.
  static int FindPointsAtDistance(QORCurve* iCurve, const double& iT, const QORMathPoint& iCentre,
                                  const double& iDistance, double* oParams, QORMathPoint* oPoints,
                                  const QORTolerance* iTol);
  static int FindPointsAtDistance(const QORCurvePointFunction& iCurve, const double& iT,
                                  const QORMathPoint& iCentre, const double& iDistance,
                                  double* oParams, QORMathPoint* oPoints, const QORTolerance* iTol);
  /// The parameter span that a 3-D length takes on the curve, from chords over the first
  /// two thirds of it; at most a quarter of the range unless iNoCap. -1e8 for a null curve.
  static double ComputeParameterStep(QORCurve* iCurve, double iLength, const QORTolerance* iTol,
                                     unsigned char iNoCap);
  /// The normal curvature in the direction of T's components along Su and Sv, signed by
  /// the normal Su × Sv. @return 0; 1 when degenerate (curvature 0).
  static int ComputeNormalCurvature(const QORTolerance* iTol, const QORMathVector& iSu,
                                    const QORMathVector& iSv, const QORMathVector& iSuu,
                                    const QORMathVector& iSuv, const QORMathVector& iSvv,
                                    const QORMathVector& iDirection, double& oCurvature);
  /// Piecewise-linear interpolation; outside the table, the last value.
  static double InterpolateInTable(double iX, int iCount, const double* iAbscissas,
                                   const double* iValues);
  /// The destination's pinpoints take the source's values. @return 0; 1 on failure.
  static int CopyValues(QORIMathPlatePPCArray* iSource, QORIMathPlatePPCArray* ioDestination);
  /// A new array of iCount pinpoints: the first array's pinpoint 0, then the second's 0 to
  /// iCount − 2, handed with the tolerances and the level to the curve constraint. Both
  /// inputs are released (once the new array exists).
  /// @return 0; the number of missing pinpoints (nothing handed over); 1 on a null input.
  static int JoinPPCArrays(QORCurveConstraint* iConstraint, int iCount,
                           QORIMathPlatePPCArray* iFirst, QORIMathPlatePPCArray* iSecond,
                           const double* iTolerances, int iLevel);
};
