#pragma once
#include "QORMorvaneExport.h"
#include "operators/QORHYXOperator.h"

class QORGeoFactory;
class QORMathSetOfPointsND;
class QORNurbsCurve;
class QORSoftwareConfiguration;

/// Fits a fair B-spline curve to an ordered set of points of dimension 2 or 3, within a
/// distance tolerance, optionally with imposed end tangents (a
/// QORMathSetOfPointsNDTwoTangents), and reports how closely it follows the points.
///
///   QORPowerCurveSmooth* smooth = CreatePowerCurveSmoothOp(factory, &points, 0.01, 5, 100,
///                                                          nullptr);
///   if (smooth->Run() == 0) {
///     QORNurbsCurve* curve = smooth->GetResult();  // now the caller's, in the factory
///     double worst = smooth->GetMaxDeviation();
///   }
///   delete smooth;  // a result never taken is removed from the factory
///
/// Run: 0; 1 for fewer than 2 points, coinciding points or a failed solve; the number of
/// constraints the solver refused; 100 when the deviations could not be measured (the
/// curve is kept). A result that misses the tolerance is kept and reported by the
/// deviations. A second Run adds its constraints to those of the first.
class QOR_MORVANE_API QORPowerCurveSmooth : public QORHYXOperator {
 public:
  ~QORPowerCurveSmooth() override;

  static const QORHYXVirtualMetaClass& ClassMetaClass();
  const QORHYXVirtualMetaClass& GetMetaClass() const override;

  /// A non-zero value holds that end only to the tolerance instead of 1e-5; zero leaves
  /// the end as it was.
  virtual void SetFreeExtremities(unsigned char iFirst, unsigned char iLast) = 0;
  /// The curve parameter of each point (as many values as points), in place of the
  /// chord lengths; null is ignored.
  virtual void SetParameters(const double* iParameters) = 0;
  /// Hands the result over: the caller owns it (it stays in the factory); null before
  /// Run and after the first call.
  virtual QORNurbsCurve* GetResult() = 0;
  /// The largest and the mean distance from a point to the result; -1 before Run.
  virtual double GetMaxDeviation() = 0;
  virtual double GetMeanDeviation() = 0;
  /// The share of the points within the tolerance, in percent; 0 before Run.
  virtual double GetPercentOk() = 0;
  /// The point of largest deviation and its nearest point on the result.
  virtual void GetMaxDeviationPoints(double oOnInput[3], double oOnResult[3]) = 0;
  /// The angular tolerance of the end tangents, in degrees (0.005 when not set).
  virtual void SetTangencyTolerance(double iDegrees) = 0;
  /// The largest angle, in degrees, between an imposed end tangent and the result's,
  /// over all runs; -1 before.
  virtual double GetMaxTangencyDeviation() = 0;

 protected:
  explicit QORPowerCurveSmooth(QORGeoFactory* iFactory);
};

/// A new operator over iPoints (the caller's; they must outlive it) with the distance
/// tolerance, the degree (1 at least; below 3 the result has one arc) and the largest
/// number of arcs; a null configuration makes a new one. Null when it cannot be
/// allocated. The caller deletes it.
QOR_MORVANE_API QORPowerCurveSmooth* CreatePowerCurveSmoothOp(QORGeoFactory* iFactory,
                                                              QORMathSetOfPointsND* iPoints,
                                                              double iTolerance, int iDegree,
                                                              int iNbMaxOfArcs,
                                                              QORSoftwareConfiguration* iConfig);

/// Re-creates an operator from its input record (see QORHYXOperator::WriteInput), its
/// objects read into the stream's factory; the operator owns the point set it read.
/// Null when the record is refused. The caller deletes the operator.
QOR_MORVANE_API QORHYXOperator* QORLoadQORPowerCurveSmooth(QORHYXStream& iStream);
