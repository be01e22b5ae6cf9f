#pragma once
#include <vector>

#include "system/QORExport.h"

class QORKnotVector;
class QORSoftwareConfiguration;
class QORMathInterval;

/// Where an interval of a parameter may be cut: the approximation engines and the knot
/// placements ask it for the values at which a new arc begins.
class QOR_KERNEL_API QORMathApproxCutting {
 public:
  virtual ~QORMathApproxCutting();
  /// One cutting value of [iA, iB], written to *oValue.
  virtual void ValuesAll(double iA, double iB, double* oValue) = 0;
  /// iNb cutting values of [iA, iB], ascending, written to oValues[0 .. iNb − 1].
  /// @return false when they cannot be given (the values are then not to be used).
  virtual bool Values(double iA, double iB, int iNb, double* oValues) = 0;
  /// The model scale, by which the cutting's length thresholds grow.
  /// @return 0, or 1 when the scale is refused (not a positive finite value; 1 is kept).
  virtual int SetScale(double iScale) = 0;
};

/// A cutting that follows a distribution of weights along the parameter: the weights are
/// added first, then the values share the cumulated weight equally.
class QOR_KERNEL_API QORMathApproxCuttingByWeightDistribution : public QORMathApproxCutting {
 public:
  ~QORMathApproxCuttingByWeightDistribution() override;
  /// Every weight back to 0.
  virtual void ResetWeights() = 0;
  /// iWeight spread evenly over the whole range.
  virtual void AddUniformWeight(double iWeight) = 0;
  /// iWeight added at the parameter iT.
  virtual void AddWeight(double iT, double iWeight) = 0;
  /// The sum of all the weights.
  virtual double GetTotalWeight() = 0;
  /// A cutting of preferred values, consulted after the placement; not owned.
  virtual void SetPreferredCutting(QORMathApproxCutting* iCutting) = 0;
};

/// A cutting in halves: the values divide the interval into equal parts. The caller
/// deletes it.
QOR_KERNEL_API QORMathApproxCutting* CreateDichoCutting();

/// A cutting at preferred values. ValuesAll takes the listed value strictly inside the
/// interval nearest to its centre (the lower of two equally near), or the centre when
/// the interval holds none; a listed value comes back bit for bit. The values are copied
/// (the list may hold the end knots, and in any order). With iAwayFromEnds, a value within
/// the scale × 1e-12 of an end of the interval counts as that end and is not taken.
/// iConfiguration may be null. The caller deletes the cutting.
/// @return null when iNb is 0 or below, or iValues is null.
QOR_KERNEL_API QORMathApproxCutting* CreatePrefCutting(QORSoftwareConfiguration* iConfiguration,
                                                       int iNb, const double* iValues,
                                                       bool iAwayFromEnds);

/// A cutting at values of two preferred lists, that keeps the two parts of a cut interval
/// within iRatio of each other (longer over shorter; iRatio of 0 or below sets no bound).
/// Among the listed values strictly inside the interval that keep that ratio it takes
/// first a value present in both lists (within iTolerance; the second list's value is
/// returned), else a value of the second list, else one of the first; among equals the
/// nearest to the centre (the lower of two equally near); without any, the centre. A
/// listed value comes back bit for bit. When iInterval is given, listed values outside it
/// are dropped. The lists are copied; iConfiguration may be null. The caller deletes it.
QOR_KERNEL_API QORMathApproxCutting* CreatePrefAndRecCutting(
    QORSoftwareConfiguration* iConfiguration, int iNbFirst, const double* iFirst, int iNbSecond,
    const double* iSecond, double iRatio, const QORMathInterval* iInterval, double iTolerance);

/// The knot values of iKnots where the curve or surface they carry is least smooth, in
/// the order of the knots: where it is at most C1 (degree − multiplicity < 2) into
/// oAtMostC1, and at most C2 (< 3) into oAtMostC2, which thus holds the first list. These
/// are the values where an approximation prefers to cut.
QOR_KERNEL_API void SplitKnotsBySmoothness(const QORKnotVector& iKnots,
                                           std::vector<double>& oAtMostC1,
                                           std::vector<double>& oAtMostC2);
