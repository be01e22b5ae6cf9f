#pragma once
#include "QORMorvaneExport.h"
#include "operators/QORDmxImproveFilletSurfaces.h"

class QORGeoFactory;
class QORSoftwareConfiguration;

/// A new fillet-connection improvement working in iFactory with iConfig (both borrowed,
/// both may be null: a run without a factory does nothing and gives 0), its settings at
/// their defaults: tolerances 0.001, 0.5 degrees, 0.05; continuities 1, 1, 1; orders 6
/// and 6; 20 spans along u and 1 along v; a second run allowed; contact mode 0; nothing
/// imposed at the connections. The caller deletes it. @return null when memory fails.
QOR_MORVANE_API QORDmxImproveFilletSurfaces* QORCreateDmxFSImproveFilletSurfaces(
    QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig);
