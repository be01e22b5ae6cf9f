/*
 * Builds a two-pole curve running linearly from one point to the other, and a constant one when
 * both points coincide; the knot vector is checked before the curve is made from it.
 */
#include "PlateFE/src/solvers/QORBeamSegment.h"

#include "math/QORMathSetOfPoints.h"
#include "math/QORTolerance.h"
#include "nurbs/QORKnotVector.h"
#include "nurbs/QORMathNurbsMultiForm.h"
#include "system/QORError.h"

std::unique_ptr<QORMathNurbsMultiForm> QORMakeBeamSegment(QORSoftwareConfiguration* iConfig,
                                                          const QORTolerance& iTolerance,
                                                          double iStart, double iEnd,
                                                          const QORMathPoint& iFrom,
                                                          const QORMathPoint& iTo) {
  std::unique_ptr<QORError> error;
  const double ends[2] = {iStart, iEnd};
  // At degree 1, multiplicity 2 at both ends clamps the curve to its end poles: 4 knots counted
  // with multiplicity, minus 1, minus 1, leave 2 poles.
  const int mults[2] = {2, 2};
  const QORKnotVector knots(error, iTolerance.GetParametricEpsilon(), 1, 0, 2, ends, mults, 0);
  if (error) {
    error->Flush();
    return nullptr;
  }
  QORMathSetOfPoints poles(2);
  poles.SetPoint(iFrom, 0);
  poles.SetPoint(iTo, 1);
  return std::make_unique<QORMathNurbsMultiForm>(iConfig, &poles, 0, &knots, 3, 1, nullptr,
                                                 &iTolerance);
}
