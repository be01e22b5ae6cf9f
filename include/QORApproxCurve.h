#pragma once
#include "QORMorvaneExport.h"
#include "operators/QORHYXOperator.h"

class QORCrvLimits;
class QORCurve;
class QORGeoFactory;
class QORMathNurbsMultiForm;
class QORNurbsCurve;

/// Replaces a curve, between two parameters, by a NURBS curve of the factory within a
/// tolerance, keeping the curve's parameter.
///
///   QORApproxCurve* approx = CreateApproxCurve(factory, curve, QORSkillRunByCaller);
///   approx->SetTolerance(1e-3);
///   approx->SetDegree(5, 100, 1);
///   approx->Run();
///   QORNurbsCurve* nurbs = approx->GetResult();  // null when no result was made
///   Remove(approx);
class QOR_MORVANE_API QORApproxCurve : public QORHYXOperator {
 public:
  ~QORApproxCurve() override;
  /// The limits to approximate between, kept by address (the caller's); null for the
  /// curve's own. @return 0.
  virtual int SetLimits(QORCrvLimits* iLimits) = 0;
  /// The continuity between arcs, 0, 1 or 2 (2 at first). @return 0; 1 refused.
  virtual int SetContinuity(int iContinuity) = 0;
  /// @return 0.
  virtual int SetTolerance(double iTolerance) = 0;
  /// The degree (2·continuity + 1 to 14; 8 at first), the maximal number of arcs (at least
  /// 1; 0 at first: a run then takes 2n − 2 for a curve of n distinct knots, 16 for one
  /// without knots) and the mode of the engine (1 to 3). Each value is
  /// taken on its own. @return the number of refused values.
  virtual int SetDegree(int iDegree, int iMaxArcs, int iMode) = 0;
  /// Set when the last run left a usable result, also with a non-zero engine code.
  virtual unsigned char GetApproxFlag() = 0;
  /// The curve made by the last run, owned by the factory; null when it made none.
  virtual QORNurbsCurve* GetResult() = 0;
  /// The largest distance measured between the curve and the result of the last run. Run
  /// answers 0 also when the arcs ran out with the tolerance missed: the result is within
  /// the tolerance only when this is at most the tolerance.
  virtual double GetMaxDeviation() = 0;

 protected:
  explicit QORApproxCurve(QORGeoFactory* iFactory);
};

/// A new operator on iCurve (not owned), null when it cannot be allocated; run at once
/// when iSkill is QORSkillRunAtCreation.
QOR_MORVANE_API QORApproxCurve* CreateApproxCurve(QORGeoFactory* iFactory, QORCurve* iCurve,
                                                  QORSkillValue iSkill);
/// Deletes the operator; null is ignored.
QOR_MORVANE_API void Remove(QORApproxCurve* iOperator);

/// Approximates iCurve with degree 5, at most 100 arcs and mode 1, and hands the result
/// over as a new multi-form that the caller deletes (null when no curve was made). The
/// curve itself stays in the factory.
extern "C" QOR_MORVANE_API void RunApproxCurve(QORGeoFactory* iFactory, QORCurve* iCurve,
                                               double iTolerance, double* oMaxDeviation,
                                               QORMathNurbsMultiForm** oResult);
