/*
 * Runs an edge-curve computation between two curves and lends its result to a callback, which is
 * called once with the edge or with null. The edge is gone from the factory soon after the
 * callback returns, so the callback must copy what it needs.
 */
#include "GeoPlate/src/contacts/QORContactEdge.h"

#include <memory>

#include "GeoPlate/src/utilities/QORPrecondition.h"
#include "geometry/QORGeoFactory.h"
#include "operators/QOREdgeCurve.h"

void QORWithEdgeCurve(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig, QORCurve* iFirst,
                      const QORCrvLimits& iLim1, QORCurve* iSecond, const QORCrvLimits& iLim2,
                      bool iRequired, const std::function<void(QOREdgeCurve*)>& iUse) {
  auto remove = [iFactory](QOREdgeCurveComputation* iOperator) { iFactory->Remove(iOperator); };
  // The holder removes the computation on each way out, also when Run or iUse throws, and after
  // the edge has been removed.
  std::unique_ptr<QOREdgeCurveComputation, decltype(remove)> computation(
      QORCreateEdgeCurveComputation(iFactory, iConfig, iFirst, iSecond), remove);
  QOREdgeCurveComputation* const ECComputation = computation.get();
  if (iRequired) QOR_REQUIRE_NOT_NULL(ECComputation);
  if (!ECComputation) {
    iUse(nullptr);
    return;
  }
  ECComputation->SetLimits(iLim1, iLim2);
  ECComputation->Run();
  QOREdgeCurve* const edge = ECComputation->GetEdgeCurve();
  iUse(edge);
  if (edge) iFactory->Remove(edge);
}
