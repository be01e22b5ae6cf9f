// A result surface measured against every constraint: the curve constraints, and the
// point and cloud constraints with the share of points each cloud holds.
#include <algorithm>
#include <optional>

#include "GeoPlate/src/checker/QORBuildPlateDeformControl.h"
#include "GeoPlate/src/checker/QORPointDeviation.h"
#include "GeoPlate/src/constraints/QORICldConstraint.h"
#include "GeoPlate/src/contacts/QORCldContacts.h"
#include "QORICldContact.h"
#include "QORICldLocation.h"
#include "QORIPowerCldPolygon.h"
#include "QORSurfGeoErrorMessg.h"
#include "geometry/QORSurface.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
// Stands in for a deviation that could not be measured. It is large enough to dominate the maxima,
// so a failure cannot pass for a good fit.
constexpr double kFailedCheck = 1e25;
constexpr int kAbsoluteMeanLevel = 1;

// One point of a cloud measured on the surface: what applies, its tolerances and its
// deviations. code is the first nonzero answer of a contact or location operation.
struct CloudPoint {
  // Each array is indexed by continuity order: 0 for G0, 1 for G1, 2 for G2. An order that does
  // not apply keeps a deviation of 0.0.
  bool order[3] = {false, false, false};
  double tolerance[3] = {0.0, 0.0, 0.0};
  double deviation[3] = {0.0, 0.0, 0.0};
  // Set once the point has a defined UV, before its deviations are computed, so it can be true
  // together with a nonzero code.
  bool measured = false;
  int code = 0;
};

// Asks in turn for the orders, the tolerances, the UV and the derivatives, and stops at the first
// failure it cannot work around. A caller must read both measured and code: a point without a
// defined UV comes back unmeasured with code 0, which is a skip and not an error.
CloudPoint MeasureCloudPoint(QORICldContact* iContact, QORICldLocation* iLocation, int j,
                             const QORSurface& iSurface, int iOrder, int iLevel,
                             bool iWithTolerances) {
  CloudPoint p;
  for (short k = 0; k < 3 && p.code == 0; ++k) {
    unsigned char available = 0;
    p.code = iContact->IsOrderAvailable(j, k, &available);
    // An order counts when the contact offers it and the caller asks for it: iOrder = 1 leaves
    // order[2] false even on a contact with curvature.
    p.order[k] = available && iOrder >= k;
  }
  if (iWithTolerances) {
    if (p.code == 0 && p.order[0]) p.code = iContact->GetToleranceG0(j, &p.tolerance[0]);
    if (p.code == 0 && p.order[1]) p.code = iContact->GetToleranceG1(j, &p.tolerance[1]);
    if (p.code == 0 && p.order[2]) p.code = iContact->GetToleranceG2(j, &p.tolerance[2]);
  }
  double u = 0.0, v = 0.0;
  unsigned char defined = 0;
  if (p.code == 0) p.code = iLocation->GetUV(j, u, v, defined);
  if (p.code != 0 || !defined) return p;
  p.measured = true;
  QORMathPoint target;
  p.code = iContact->D0(j, &target);
  if (p.code != 0) return p;
  const QORPointDeviation at(iSurface, iSurface.GetParam(u, v));
  if (p.order[0]) p.deviation[0] = at.G0(target);
  if (p.order[1] || p.order[2]) {
    QORTargetFrame frame;
    QORMathPoint point;
    // The second derivatives also for G1 where the contact has them: on a pole of the
    // support its normal is taken with the mixed one.
    p.code = iContact->D2(j, &point, &frame.Du, &frame.Dv, &frame.Duu, &frame.Dvv, &frame.Duv);
    // Where curvature is not asked, first derivatives are enough, so a failed D2 falls back to D1.
    // Duv is cleared first so that the normal is not built from a value the failed call may have
    // left.
    if (p.code != 0 && !p.order[2]) {
      frame.Duv = QORMathVector();
      p.code = iContact->D1(j, &point, &frame.Du, &frame.Dv);
    }
    if (p.code != 0) return p;
    if (p.order[1]) {
      // A support without a normal there holds no tangency: never a measured 0.
      const std::optional<QORMathVector> normal = frame.Normal();
      p.deviation[1] = normal ? at.G1(*normal) : kFailedCheck;
    }
    if (p.order[2]) p.deviation[2] = at.G2(frame, iLevel >= kAbsoluteMeanLevel);
  }
  return p;
}
}  // namespace

// Merges two families of constraints: the maxima are the larger of both, and a flag holds when it
// holds in both. The clouds have no relaxation zones here, so their G0 verdict also enters
// oG0OkOutsideZones.
int QORBuildPlateDeformControl::CheckResult(const QORCurveConstraintList& iCurves,
                                            const QORCldConstraintList& iClouds, QORSurface* iSurf,
                                            int iOrder, double* oMaxG0, double* oMaxG1,
                                            double* oMaxG2, bool* oG0Ok, bool* oG1Ok, bool* oG2Ok,
                                            bool* oG0OkOutsideZones, bool* oAllNearlyOrthogonal) {
  *oG0Ok = *oG1Ok = *oG2Ok = *oG0OkOutsideZones = true;
  if (oAllNearlyOrthogonal) *oAllNearlyOrthogonal = false;
  // These start values are neutral, so a family with nothing to check leaves the merged result to
  // the other.
  double curve[3] = {0.0, 0.0, 0.0}, cloud[3] = {0.0, 0.0, 0.0};
  bool curveOk[3] = {true, true, true}, cloudOk[3] = {true, true, true};
  bool outside = true;
  int c1 = 0, c2 = 0;
  // Inactive constraints are still in the list: three curves of which three are inactive leave
  // nothing to measure.
  if (iCurves.Size() - _Builder->GetNbInactiveConstraints() >= 1) {
    c1 = CheckCurveConstraints(iCurves, iSurf, iOrder, &curve[0], &curve[1], &curve[2], &curveOk[0],
                               &curveOk[1], &curveOk[2], &outside, nullptr, oAllNearlyOrthogonal);
    if (c1 != 0) {
      // A failed measure holds nothing, outside the zones neither.
      std::fill(curve, curve + 3, kFailedCheck);
      std::fill(curveOk, curveOk + 3, false);
      outside = false;
    }
  }
  if (!iClouds.IsEmpty()) {
    if (c1 == 0)
      c2 = CheckCloudPolygons(iClouds, iSurf, iOrder, &cloud[0], &cloud[1], &cloud[2], &cloudOk[0],
                              &cloudOk[1], &cloudOk[2]);
    // A failed curve check also marks the clouds as failed, since they were then not measured.
    if (c1 + c2 != 0) {
      std::fill(cloud, cloud + 3, kFailedCheck);
      std::fill(cloudOk, cloudOk + 3, false);
    }
  }
  *oMaxG0 = std::max(curve[0], cloud[0]);
  *oMaxG1 = std::max(curve[1], cloud[1]);
  *oMaxG2 = std::max(curve[2], cloud[2]);
  *oG0Ok = curveOk[0] && cloudOk[0];
  *oG1Ok = curveOk[1] && cloudOk[1];
  *oG2Ok = curveOk[2] && cloudOk[2];
  *oG0OkOutsideZones = outside && cloudOk[0];
  // The clouds are checked only after c1 came back 0, so at most one term is nonzero and the sum
  // is that code unchanged.
  return c1 + c2;
}

// G0 is judged per cloud by the share of points held, whereas a single point beyond its tolerance
// fails G1 or G2. Besides its outputs it updates the polygons' out-of-tolerance marks and hands
// the builder a ratio.
int QORBuildPlateDeformControl::CheckCloudPolygons(const QORCldConstraintList& iClouds,
                                                   QORSurface* iSurf, int iOrder, double* oMaxG0,
                                                   double* oMaxG1, double* oMaxG2, bool* oRatioOk,
                                                   bool* oG1Ok, bool* oG2Ok) {
  if (!iSurf) return staticErrorPtrNULL(QOR_HERE, kFailure);
  *oMaxG0 = *oMaxG1 = *oMaxG2 = 0.0;
  *oRatioOk = *oG1Ok = *oG2Ok = true;
  int code = 0, measuredTotal = 0, heldTotal = 0;
  double bestRatio = 0.0;
  for (int c = 1; c <= iClouds.Size() && code == 0; ++c) {
    QORICldConstraint* constraint = iClouds[c];
    if (!constraint) return staticErrorPtrNULL(QOR_HERE, kFailure);
    const int n = constraint->GetNumberOfPoints();
    QORICldContact* contact = constraint->GetContact();
    QORICldLocation* location = constraint->GetLocation();
    // An empty cloud may lack a contact and a location; neither is used when n is 0.
    if (n > 0 && (!contact || !location)) return staticErrorPtrNULL(QOR_HERE, kFailure);
    QORIPowerCldPolygon* polygon = nullptr;
    if (n > 0 && location->IsAKindOf("QORCldPolygonContactLocation"))
      polygon = static_cast<QORCldPolygonContactLocation*>(location)->GetPolygon();
    int measured = 0, out = 0;
    for (int j = 0; j < n && code == 0; ++j) {
      unsigned char filtered = 0;
      contact->GetIsFiltered(j, &filtered);
      // A filtered point enters neither the measured nor the held count, so it does not weigh on
      // the ratio.
      if (filtered) continue;
      const CloudPoint p = MeasureCloudPoint(contact, location, j, *iSurf, iOrder, _Level, true);
      code = p.code;
      if (!p.measured) continue;
      ++measured;
      if (code != 0) break;
      if (p.order[0]) {
        *oMaxG0 = std::max(*oMaxG0, p.deviation[0]);
        // A deviation equal to the tolerance is held.
        const bool isOut = p.deviation[0] > p.tolerance[0];
        if (isOut) ++out;
        // The mark follows this surface: a point held now is no longer out.
        if (polygon) polygon->SetIsOutOfTolerance(j, isOut ? 1 : 0);
      }
      if (p.order[1]) {
        *oMaxG1 = std::max(*oMaxG1, p.deviation[1]);
        if (p.deviation[1] > p.tolerance[1]) *oG1Ok = false;
      }
      if (p.order[2]) {
        *oMaxG2 = std::max(*oMaxG2, p.deviation[2]);
        if (p.deviation[2] > p.tolerance[2]) *oG2Ok = false;
      }
    }
    // With 10 points measured and 2 out the ratio is 0.8, which misses an objective of 0.9. With
    // none measured it is 0 / 1 = 0, so a positive objective fails; an empty cloud has objective
    // 0.0 and passes.
    const double ratio = static_cast<double>(measured - out) / std::max(measured, 1);
    const double objective = n > 0 ? contact->GetRatioObjective() : 0.0;
    if (objective > ratio) *oRatioOk = false;
    // Keeps the best cloud's ratio, not the worst or the global one: ratios 0.8 and 0.5 give the
    // builder 0.8.
    bestRatio = std::max(bestRatio, ratio);
    measuredTotal += measured;
    heldTotal += measured - out;
    if (Verbose() && iClouds.Size() == 1)
      QORHYXOutput::GetOut() << " cld: " << c << ": ratioOk  : " << ratio
                             << " :ratioObj : " << objective << QORendl;
  }
  if (Verbose())
    QORHYXOutput::GetOut() << " Ratio Global des Points tenus  : "
                           << static_cast<double>(heldTotal) / std::max(measuredTotal, 1)
                           << QORendl;
  _Builder->SetRatioMax(bestRatio);
  return code;
}

// Measures the points whose UV is marked for reset and that are neither filtered nor excluded. The
// maxima are raised from the values passed in, so the caller must initialise them. No tolerance is
// read and no verdict given.
int QORBuildPlateDeformControl::VerifPoint(const QORCldConstraintList& iClouds, QORSurface* iSurf,
                                           int iOrder, double* ioMaxG0, double* ioMaxG1,
                                           double* ioMaxG2) {
  if (Verbose()) QORHYXOutput::GetOut() << " \t ===== VerifPoint " << QORendl;
  if (!iSurf) return staticErrorPtrNULL(QOR_HERE, kFailure);
  int code = 0;
  for (int c = 1; c <= iClouds.Size() && code == 0; ++c) {
    QORICldConstraint* constraint = iClouds[c];
    if (!constraint) return staticErrorPtrNULL(QOR_HERE, kFailure);
    const int n = constraint->GetNumberOfPoints();
    QORICldContact* contact = constraint->GetContact();
    QORICldLocation* location = constraint->GetLocation();
    if (!contact || !location) return staticErrorPtrNULL(QOR_HERE, kFailure);
    for (int j = 0; j < n && code == 0; ++j) {
      unsigned char filtered = 0, excluded = 0, toReset = 0;
      contact->GetIsFiltered(j, &filtered);
      constraint->GetIsExcluded(j, &excluded);
      constraint->GetUVToReset(j, &toReset);
      if (filtered || excluded || !toReset) continue;
      const CloudPoint p = MeasureCloudPoint(contact, location, j, *iSurf, iOrder, _Level, false);
      if (p.measured) {
        // G0 is computed before the derivatives are asked for, so it counts even if they fail; G1
        // and G2 need code 0.
        if (p.order[0]) *ioMaxG0 = std::max(*ioMaxG0, p.deviation[0]);
        if (p.code == 0 && p.order[1]) *ioMaxG1 = std::max(*ioMaxG1, p.deviation[1]);
        if (p.code == 0 && p.order[2]) *ioMaxG2 = std::max(*ioMaxG2, p.deviation[2]);
      }
      // Taken over after the maxima are updated; a nonzero value then ends both loops.
      code = p.code;
    }
  }
  return code;
}
