#pragma once
#include <functional>
#include <memory>
#include <span>

#include "QORMorvaneExport.h"

class QORCurve;
class QORCurveConstraint;
class QORDmxNurbsBipar;
class QORGeoFactory;
class QORMathNurbsBipar;
class QORMathPlane;
class QORMathSetOfPoints;
class QORMathSetOfVectors;
class QORNurbsSurface;
class QORSoftwareConfiguration;
class QORSurface;
class QORSurLimits;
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
class QORGeoPlateUtilities {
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

  // Support conversion and exterior correction.

  /// A NURBS surface of iFactory approximating iSupport over iLimits within the factory's
  /// resolution: degrees at least 5, at most iMaxSpans spans (iKnotMode 1: a whole number
  /// of spans per arc of the support's knot vectors, 2: at least 3 per arc), run again
  /// with the spans the first result used when it missed the resolution.
  /// @return 0 (oNurbs null when the approximation gave no result); 1 for a null factory
  /// or support, or an operator that cannot be made.
  static int ConvertSupportToNurbs(int iDegU, int iDegV, int iMaxSpans, const QORSurLimits& iLimits,
                                   QORSurface* iSupport, int iKnotMode, QORGeoFactory* iFactory,
                                   QORSoftwareConfiguration* iConfig, QORSurface*& oNurbs);
  /// The NURBS form of iSurface cut to the box wherever the box lies inside its knot range
  /// by more than a margin (a hundredth of the range, or the square root of the length
  /// epsilon with iExactMargin), with the knots made too close to a new end merged.
  /// A side of the box outside the range is traced and left at the surface's end.
  /// @return the form, the caller's; null for a null surface.
  static std::unique_ptr<QORDmxNurbsBipar> ExteriorCorrection(QORSoftwareConfiguration* iConfig,
                                                              QORNurbsSurface* iSurface,
                                                              double uMin, double uMax, double vMin,
                                                              double vMax, int& oNbMerges,
                                                              const unsigned char& iExactMargin,
                                                              const QORTolerance* iTol);
  /// Drops the second knot (iAtStart) or the second-to-last knot of the U (iDirU) or V knot
  /// vector when it lies within a thousandth of the knot range of the end, re-expressing
  /// the form on the shorter knot vector.
  /// @return 1 when a knot was removed, else 0. @throws QORError when the new knot vector
  /// cannot be built.
  static int MergeEndKnots(QORSoftwareConfiguration* iConfig, int iAtStart, int iDirU,
                           QORMathNurbsBipar* ioBipar);

  // Point-set and contour tests.

  /// Marks the points of flag 0 that coincide with a partner within (tolU, tolV): flag 0
  /// coincides, 1 kept; other flags are left and not examined. A partner of point i is
  /// another point j with |Δu| ≤ tolU and |Δv| ≤ tolV whose label fits: label 0 takes
  /// only j > i, a positive label only another label, a negative one any point.
  /// (uMin, uMax, vMin, vMax) is the box of the points.
  /// @return 0; 1 for a null array.
  static int MarkCoincidentPoints(int iCount, const double* iU, const double* iV, double uMin,
                                  double uMax, double vMin, double vMax, const int* iLabels,
                                  unsigned char* ioFlags, double tolU, double tolV);
  /// Whether two edges of the closed polygon iContour, projected on iPlane, cross strictly
  /// inside both (adjacent edges and the closing edge against the first excepted); then
  /// oDistance is the distance from the crossing to the nearest of iOthers (projected
  /// too), 0 without them. iMode 0 bounds each edge by its length in parameter, others
  /// by 1. A debug factory, when given, receives the crossing and a drawing of the contour.
  /// @return 0.
  static int CheckContourCrossing(const QORMathPlane& iPlane, const QORMathSetOfPoints& iContour,
                                  std::span<const QORMathPoint> iOthers, double& oDistance,
                                  unsigned char& oIntersects, const QORTolerance* iTol,
                                  QORGeoFactory* iDebugFactory, int iMode);
  /// The smallest angle, in degrees folded into 0 to 90 and at most 90, between iNormal
  /// and the vectors. @return 1 when it is at least iThresholdDegrees (always without
  /// vectors), else 0.
  static unsigned char CheckMinAngleToNormal(const QORMathVector& iNormal,
                                             const QORMathSetOfVectors& iVectors,
                                             double iThresholdDegrees, double& oAngleMin);
};
