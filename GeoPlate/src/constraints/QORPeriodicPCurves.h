#pragma once
// Curves projected on a surface periodic in u or v, brought into one period.
#include "system/QORList.h"

class QORCurveConstraint;
class QORGeoFactory;
class QORSoftwareConfiguration;
class QORSurface;

/// Each projected curve on iSurface is moved by whole periods so that its middle lies
/// within half a period of the first one's: the sides of a hole around the seam then
/// meet each other in (u, v), and their box is the hole's. A moved curve replaces the
/// projected one in its location (the old one leaves iFactory) with its parameters, and
/// the identity map to its curve. Without a period nothing is done.
void QORAlignProjectionsOnPeriod(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig,
                                 QORSurface* iSurface, const QORList<QORCurveConstraint*>& iList);
