#pragma once
#include <memory>

#include "QORMorvaneExport.h"

class QORCrvLimits;
class QORGeoFactory;
class QORMathPolynomX;
template <class T>
class QORList;
class QORPCurve;
class QORPlane;
class QORSoftwareConfiguration;
class QORSurface;
class QORSurLimits;
class QORSurParam;

/// Small geometric questions about surfaces and curves on surfaces. No state.
///
/// Sides of a parameter box are 1 (u low), 2 (v low), 3 (u high), 4 (v high), 0 for none.
/// The isoparametric curve of kind 1 is the curve of constant u, kind 2 that of constant v.
/// Kernel errors (QORError) are caught where a function says so; other errors pass on.
class QOR_MORVANE_API QORSurfacicGeoUtilities {
 public:
  /// Measures the two isoparametric curves through iParam (between iLimits' bounds in
  /// the running direction when given, else over their own limits). A kind-1 failure
  /// stops: the kind-2 length then stays the upper length bound.
  /// @return 0 both at least ioMinLength long; 1 a curve too short, degenerate to a point
  /// or not made; 666 for a null surface or factory (outputs untouched).
  static int CheckLgIso(QORSurface* iSurface, const QORSurParam& iParam, QORGeoFactory* iFactory,
                        QORSoftwareConfiguration* iConfig, double& ioMinLength, double& oLengthIso1,
                        double& oLengthIso2, QORSurLimits* iLimits);

  /// A copy of iCurve carried onto iTarget, in iFactory (the caller removes it), with the
  /// limits of the same parameter values. oCurve is not reset: set it to null before the
  /// call and read null after it as a failure. A null factory does nothing.
  static void ClonePCurve(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig,
                          QORPCurve* iCurve, const QORCrvLimits& iLimits, QORSurface* iTarget,
                          QORPCurve*& oCurve, QORCrvLimits& oLimits);

  /// The ratio of the lengths of the isoparametric curves along v to those along u, on
  /// 11 curves per direction over iLimits; in [1/29, 29].
  /// iLengthMode 0 measures each parameter line whole, otherwise between its ends;
  /// iSumMode 0 compares the extreme significant lengths, otherwise the sums.
  /// @return the anisotropy; 1.0 on a null input or when the parameter line cannot be made.
  static double ComputeAnisotropie(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig,
                                   const QORSurface* iSurface, const QORSurLimits* iLimits,
                                   unsigned char iLengthMode, short iSumMode);

  /// How far the surface may be offset on each side: the least radius of curvature that
  /// turns to that side, else 1000 times the factory's model length (negated below).
  /// @return 0 (0.0 for both on a null surface); 1 on a kernel error in the analysis
  /// (outputs 0.0); 666 for a null factory (outputs untouched).
  static int ComputeOffsetMax(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig,
                              QORSurface* iSurface, double& oPositive, double& oNegative);

  /// The side of the box [iLow, iHigh] that the curve runs along, by exact comparison of
  /// its ends' (u, v); 0 when none (traced), and silently for a null curve.
  static int GetIsoId(QORPCurve* iCurve, QORSurParam& iLow, QORSurParam& iHigh);

  /// The polynomial of degree na + nb + 1 with the na + 1 values (value, first, second
  /// derivative) iAtA at a and the nb + 1 values iAtB at b; na and nb from 0 to 2.
  /// @return the polynomial, the caller's; null when a = b makes the system singular.
  static std::unique_ptr<QORMathPolynomX> HermiteInterpolate(double a, double b, int na, int nb,
                                                             const double* iAtA,
                                                             const double* iAtB);

  /// A plane of iFactory through the control points of a NURBS surface when they all lie
  /// within the resolution of their average plane, over their box in it; null otherwise,
  /// for another kind of surface, or for a null argument.
  static QORPlane* IsPlaneSurf(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig,
                               QORSurface* iSurface);

  /// A new NURBS surface of iFactory (the caller's) made from the NURBS surface iSurface:
  /// the poles of iDepth + 1 rows along the kept sides stay, the others are computed again
  /// by the band extrapolator (one side: least bending energy; two adjacent sides: a plate
  /// pull at the free corner). iInSides holds the four curves on iSurface that bound it
  /// (1 to 4, some may be null); iFirst and iSecond are indices into it (iSecond 0 for
  /// none). oOutSides is emptied and gets four entries, index for index: a copy of each
  /// kept side on the new surface, and for each other side a curve on the new surface
  /// along one smooth boundary curve, running as the input side runs. Every curve is
  /// the caller's.
  /// @return the new surface; null for a missing input, a first index 0, a surface that
  /// is not a NURBS surface or a failed extrapolation (nothing is then left in iFactory).
  static QORSurface* ExtendSurf(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig,
                                QORSurface* iSurface, QORList<QORPCurve*>& iInSides,
                                QORList<QORPCurve*>& oOutSides, int iFirst, int iSecond,
                                int iDepth);

  /// Unlocks the surface, surviving a kernel error (an unlock too many).
  /// @return 1 unlocked; 0 for a null surface or on a kernel error.
  static unsigned char SafeUnlock(QORSurface* iSurface);
};
