#pragma once
#include "QORMorvaneExport.h"

class QORCrvLimits;
class QORCrvParam;
class QORCurve;
class QORMathPoint;
class QORSoftwareConfiguration;

/// Cutting curves into chords, and distances to segments.
class QOR_MORVANE_API QORSurfacicDistanceUtilities {
 public:
  /// Cuts the curve between its limits into points such that the curve stays within
  /// iChordalError of each chord and no chord is longer than max(iReference, iMaxStep);
  /// a circle is cut into equal arcs. iSamples (3 to 9, else 5) points test each chord;
  /// the end is reached within iMinLength, which must be above 0.
  ///
  /// oPoints and oParams are new arrays (new[]) that the caller deletes; whatever they
  /// hold on entry is deleted first. The box corners (may be null) are those of the
  /// points widened by the chordal error; oLength is the length of the polyline.
  /// @return 0; 1 null input, no next point or no memory for the result; 2 no memory
  /// for the work arrays; 3 too many points.
  static int DiscretiseCurveChordalErrorNew(QORSoftwareConfiguration* iConfig, QORCurve* iCurve,
                                            QORCrvLimits* iLimits, double iChordalError,
                                            int iSamples, double iMaxStep, int& oNbPoints,
                                            QORMathPoint*& oPoints, QORCrvParam*& oParams,
                                            double* oBoxLow, double* oBoxHigh, double& oLength,
                                            double iMinLength, double iReference);
  /// The squared distance from P to the segment [A, B] (three doubles each).
  static double Dist2_Point_Segment(const double* iP, const double* iA, const double* iB);
  /// The same, and the parameter t of the projection of P on the line AB (unclamped).
  static double Dist2_Point_Segment(const double* iP, const double* iA, const double* iB,
                                    double& oT);
};
