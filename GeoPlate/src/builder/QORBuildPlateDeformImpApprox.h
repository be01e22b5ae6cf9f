#pragma once
// The targets of the approximation of an analytic plate result.
#include "system/QORList.h"

class QORBuildPlateDeformServices;
class QORCurveConstraint;
class QORDiscrPoint;
class QORICldConstraint;

/// Appends to oPoints (not emptied first) one new discrete point, the caller's, for every
/// used sample of every active curve constraint, every stored mid point between two used
/// samples (positions only) and every usable point of every cloud or point constraint.
/// iOrder 0 gives positions with their G0 tolerances, 1 normals Du × Dv (not normalised)
/// with their G1 tolerances; any other order gives none. iKeepFiltered keeps the samples
/// that the minimal-step filter removed. iBuilder maps PCurve parameters to contacts.
/// @return 0; 1 (reported) for a missing builder, entry, contact, location or sample
/// parameter, the points made so far staying in oPoints; for the clouds, the sum of the
/// codes of their calls, which stops them.
int DiscretiseForApprox(QORBuildPlateDeformServices* iBuilder,
                        const QORList<QORCurveConstraint*>& iCurves,
                        const QORList<QORICldConstraint*>& iClouds, int iOrder,
                        QORList<QORDiscrPoint*>& oPoints, int iKeepFiltered);
