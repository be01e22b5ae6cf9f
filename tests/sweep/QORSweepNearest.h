#pragma once
// The nearest point of a NURBS surface to a point, proven by subdivision: the surface cut
// into Bézier patches at its knots and its limits, each patch lying in the box of its
// poles (weights positive), patches split in two by de Casteljau until every one left
// is farther than the nearest point found, up to a share of its distance. A fill blown
// up into a ribbon passes near its sides only along strips far narrower than any grid's
// cells, where a search from the nodes of a grid stops in another valley.

#include <array>
#include <vector>

#include "QORSweepOracle.h"

namespace qorsweep {

/// One rational Bézier patch: (degreeU + 1) × (degreeV + 1) poles in homogeneous form
/// (w x, w y, w z, w), (i, j) at i·(degreeV + 1) + j, over [u0, u1] × [v0, v1].
struct BezierPatch {
  int degreeU = 0, degreeV = 0;
  double u0 = 0.0, u1 = 1.0, v0 = 0.0, v1 = 1.0;
  std::vector<std::array<double, 4>> poles;
};

/// The Bézier patches of iSurface within its limits; empty when a weight is not positive.
std::vector<BezierPatch> BezierPatches(const NurbsData& iSurface);

/// A point of the surface and its distance to the target.
struct NearestPoint {
  double u = 0.0, v = 0.0, distance = 0.0;
  bool proven = false;  ///< no point of the surface is nearer than (1 − share) · distance
};

/// The nearest point of the patches to iTarget, starting from a point iStart of the
/// surface at iStartDistance; the search proves it to iShare of its distance, or stops
/// after iMostPatches patches have been split.
NearestPoint NearestBySubdivision(const std::vector<BezierPatch>& iPatches, const Vec3& iTarget,
                                  const NearestPoint& iStart, double iShare, int iMostPatches);

}  // namespace qorsweep
