#pragma once
#include "QORApproxCurve.h"
#include "QORMorvaneExport.h"
#include "operators/QORHYXOperator.h"

class QORGeoFactory;
class QORMathApproxCriterion;
class QORMathApproxCutting;
class QORNurbsSurface;
class QORSurLimits;
class QORSurface;

/// Replaces a surface, inside its limits, by a NURBS surface of the factory within a
/// tolerance, keeping the surface's parameters.
///
///   QORGeoApproxSurface* approx = CreateGeoApproxSurface(factory, surface, limits);  // runs
///   QORNurbsSurface* nurbs = approx->GetResult();
///   double deviation = approx->GetMaxDeviation();
class QOR_MORVANE_API QORGeoApproxSurface : public QORHYXOperator {
 public:
  ~QORGeoApproxSurface() override;
  /// @return 0.
  virtual int SetTolerance(double iTolerance) = 0;
  /// The continuities in U and V, 0 to 2 each (2 at first). @return 0; 1, nothing set.
  virtual int SetContinuity(int iContinuityU, int iContinuityV) = 0;
  /// The degrees in U and V (above 2c + 1 with c the continuity of that direction counted
  /// as 1 when it is 2, and at most 11; 8 at first), the maximal number of patches (at
  /// least 1; 64 at first), the engine's mode (0 to 3) and its number of evaluation copies
  /// (at least 1). Each value is taken on its own. @return the number of refused values.
  virtual int SetDegree(int iDegreeU, int iDegreeV, int iMaxArcs, int iMode, int iCount) = 0;
  /// The surface made by the last successful run, owned by the factory.
  virtual QORNurbsSurface* GetResult() = 0;
  /// The largest distance measured between the surface and the result of the last run,
  /// on a sampling of each patch refined at its peaks (see the guide); the same value as
  /// QORApproxSurface::GetApproxError.
  virtual double GetMaxDeviation() = 0;

 protected:
  explicit QORGeoApproxSurface(QORGeoFactory* iFactory);
};

/// The surface approximation with its limits, criterion, cuttings and flags.
class QOR_MORVANE_API QORApproxSurface : public QORGeoApproxSurface {
 public:
  ~QORApproxSurface() override;
  /// Kept by address; null for the surface's own limits. @return 0.
  virtual int SetLimits(QORSurLimits* iLimits) = 0;
  /// An extra test of every patch; not owned; null for none.
  virtual void SetCriterion(QORMathApproxCriterion* iCriterion) = 0;
  /// The cuttings in U and V (either may be null); not owned, never deleted.
  virtual void SetCuttings(QORMathApproxCutting* iCuttingU, QORMathApproxCutting* iCuttingV) = 0;
  virtual unsigned char GetApproxFlag() = 0;
  /// The maximum deviation, as GetMaxDeviation.
  virtual double GetApproxError() = 0;
  /// The criterion's value after a run with a criterion.
  virtual double GetCriterionError() = 0;

 protected:
  explicit QORApproxSurface(QORGeoFactory* iFactory);
};

/// A new operator on iSurface (not owned), null when it cannot be allocated; run at once
/// when iSkill is QORSkillRunAtCreation.
QOR_MORVANE_API QORApproxSurface* CreateApproxSurface(QORGeoFactory* iFactory, QORSurface* iSurface,
                                                      QORSkillValue iSkill);
/// A new operator with the limits set (by address) and run, whatever the run gave; null
/// when it cannot be allocated.
QOR_MORVANE_API QORGeoApproxSurface* CreateGeoApproxSurface(QORGeoFactory* iFactory,
                                                            QORSurface* iSurface,
                                                            QORSurLimits& iLimits);
/// Deletes the operator; null is ignored.
QOR_MORVANE_API void Remove(QORApproxSurface* iOperator);
