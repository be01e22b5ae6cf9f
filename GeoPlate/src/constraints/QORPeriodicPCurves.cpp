/*
 * Shifts projected curves on a periodic surface by whole periods until their middles in (u, v)
 * gather around one reference. A single pass over the list takes the first eligible curve as that
 * reference. Each later one is measured against it, copied with a shift if it lies in another
 * period, and swapped into its constraint's location. A curve whose copy is refused keeps its
 * place.
 */
#include "GeoPlate/src/constraints/QORPeriodicPCurves.h"

#include <memory>
#include <optional>

#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "QORCContactLocation.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORSurfacePeriod.h"
#include "operators/QORCloneAndMovePCurve.h"
#include "operators/QORMapX.h"
#include "system/QORError.h"

namespace {
// The middle is taken at half the parameter range, which need not be half the length.
QORSurParam Middle(const QORPCurve& iCurve, const QORCrvLimits& iLimits) {
  return iCurve.GetSurParam(
      QORCrvParam(0.5 * (iLimits.GetLow().GetParam() + iLimits.GetHigh().GetParam())));
}

// A copy of iCurve on its support moved by (du, dv); null when the kernel refuses it. An
// error of the support's evaluation goes on to the caller.
QORPCurve* Shifted(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig, QORPCurve* iCurve,
                   const QORCrvLimits& iLimits, double du, double dv) {
  try {
    std::unique_ptr<QORCloneAndMovePCurve> clone(
        QORCreateCloneAndMovePCurve(iFactory, iConfig, iCurve, iLimits, iCurve->GetSupport(), 0.0));
    clone->Begin();
    clone->SetParamShift(du, dv);
    clone->Run();
    clone->End();
    return clone->GetResult();
  } catch (QORMathInputError& error) {
    error.Flush();
    return nullptr;
  }
}
}  // namespace

void QORAlignProjectionsOnPeriod(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig,
                                 QORSurface* iSurface, const QORList<QORCurveConstraint*>& iList) {
  if (!iFactory || !iSurface) return;
  const double period[2] = {QORSurfacePeriod(*iSurface, 1), QORSurfacePeriod(*iSurface, 2)};
  if (period[0] <= 0.0 && period[1] <= 0.0) return;
  std::optional<QORSurParam> reference;
  for (QORCurveConstraint* c : iList) {
    if (!c || c->IsIgnored() || !c->IsPCurveProjected() || !c->GetLocation()) continue;
    QORPCurve* pcurve = nullptr;
    QORCrvLimits limits;
    c->GetLocation()->GetPCurve(&pcurve, &limits);
    if (!pcurve || pcurve->GetSupport() != iSurface) continue;
    const QORSurParam middle = Middle(*pcurve, limits);
    // The reference is set once, so the result depends on the order of the list.
    if (!reference) {
      reference = middle;
      continue;
    }
    // With a u period of 10, a reference at 1 and a middle at 9.5, the nearest equivalent is -0.5
    // and du is -10.
    const double du = QORNearestPeriodic(middle.GetParamU(), reference->GetParamU(), period[0]) -
                      middle.GetParamU();
    const double dv = QORNearestPeriodic(middle.GetParamV(), reference->GetParamV(), period[1]) -
                      middle.GetParamV();
    if (du == 0.0 && dv == 0.0) continue;
    QORPCurve* moved = Shifted(iFactory, iConfig, pcurve, limits, du, dv);
    if (!moved) continue;
    c->GetLocation()->SetPCurve(moved, &limits);
    // A map ties the curve to one PCurve, so it is rebuilt on the moved one; a constraint without
    // a map gets none.
    if (QORMapX* map = c->GetMapX()) {
      delete map;
      QORCurve* curve = nullptr;
      QORCrvLimits curveLimits;
      c->GetLocation()->GetCurve(&curve, &curveLimits);
      c->SetMapX(curve ? new QORAffineMapX(curve, moved) : nullptr);
    }
    // The old PCurve is removed last, once the location and the map have its replacement.
    iFactory->Remove(pcurve);
  }
}
