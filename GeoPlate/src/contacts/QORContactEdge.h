#pragma once
// The edge of two curves as the contacts see it: the kernel's edge-curve computation,
// run in the factory for the time it takes to read its edge curve.
#include <functional>

class QORCrvLimits;
class QORCurve;
class QOREdgeCurve;
class QORGeoFactory;
class QORSoftwareConfiguration;

/// Runs the edge-curve computation of iFirst over iLim1 and iSecond over iLim2 in
/// iFactory and hands its edge curve to iUse, or null when the curves do not make one
/// edge; then removes the edge curve and the computation from the factory. A missing
/// computation is fatal ("AssertionFailed:NULL!=ECComputation") when iRequired, and
/// otherwise counts as no edge.
void QORWithEdgeCurve(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig, QORCurve* iFirst,
                      const QORCrvLimits& iLim1, QORCurve* iSecond, const QORCrvLimits& iLim2,
                      bool iRequired, const std::function<void(QOREdgeCurve*)>& iUse);
