// The verification of the initial plane against the curve constraints, its orientation
// and the shrinking of its box.
#include <algorithm>
#include <cmath>
#include <memory>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/builder/QORInitialSurfaceHelpers.h"
#include "GeoPlate/src/builder/QORLazyPointSurfaceDistance.h"
#include "GeoPlate/src/checker/QORBuildPlateDeformControl.h"
#include "GeoPlate/src/checker/QORContactCurve.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "GeoPlate/src/utilities/QORPrecondition.h"
#include "QORCContactLocation.h"
#include "QORCreateTryDistance.h"
#include "QORICContact.h"
#include "QORSurfGeoErrorMessg.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "math/QORMathCurvature.h"
#include "math/QORTolerance.h"
#include "operators/QORBuildAveragePlane.h"
#include "operators/QORDistanceMin.h"
#include "system/QORHYXOutput.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {
using qorinitsurf::FoldedAngle;
using qorinitsurf::LocationIsBound;
using qorinitsurf::PointAt;
using qorinitsurf::TangentAt;
constexpr int kVerificationSamples = 20;  // per constraint, the end excluded
constexpr double kOnPlaneShare = 0.1;     // of the G0 tolerance: a sample on the plane
constexpr double kSteepFromBoundaryDegrees = 20.0;
constexpr double kShortCurveResolutions = 5.0;  // a curve shorter than this many resolutions
constexpr double kCornerDegrees = 5.0;
constexpr double kCornerNormalDegrees = 69.9;  // fixed, whatever the caller's limits
constexpr double kFrenetNormalLeast = 1e-6;    // over the scale factor
constexpr double kFar = 1e30;
// Degrees. From level 10, UpdateInitialPlane leaves the plane alone when either angle saved by
// VerifyInitialPlane exceeds this.
constexpr double kOrientedRangeAngleDegrees = 50.01;
// Both are handed to MinimizeUVBOX as its shrink argument: the first from level 10, the second in
// mode 1 at whatever level.
constexpr double kShrinkNewer = 0.950001, kShrinkRun = 0.990001;
constexpr double kMarginResolutions = 100.0;

// One direction stands for the whole surface. A plane gives its own normal; another surface is
// evaluated at the middle of its parameter box, so limits 0..4 by 2..6 give the normal at (2, 4).
QORMathVector NormalOf(const QORSurface& iSurface) {
  if (iSurface.IsAKindOf("QORPlane")) return static_cast<const QORPlane&>(iSurface).GetNormal();
  QORMathVector normal;
  const QORSurLimits& limits = iSurface.GetLimits();
  iSurface.EvalNormal({(limits.GetLow().GetParamU() + limits.GetHigh().GetParamU()) / 2.0,
                       (limits.GetLow().GetParamV() + limits.GetHigh().GetParamV()) / 2.0},
                      normal);
  return normal;
}

// A run of steep samples along a free curve, in contact parameters.
struct SlopeZone {
  // start and end mean something only while open is true; the first steep chord sets both, later
  // ones move end alone.
  bool open = false;
  double start = 0.0, end = 0.0;
};
}  // namespace

// ---------------------------------------------------------------------------------------
// The verdict
// ---------------------------------------------------------------------------------------

void QORBuildPlateDeformImp::VerifyInitialPlane(const PlaneSurvey& iSurvey) {
  // Decides whether the initial surface is kept. The angles measured along the constraints, the
  // short projections and the corners can each refuse it. Only an accepted surface goes on to be
  // reprojected, oriented and shrunk, in that order.
  QOR_REQUIRE_NOT_NULL(_mySurfInit);
  QORHYXOutput& out = QORHYXOutput::GetOut();
  const QORMathVector np = NormalOf(*_mySurfInit);
  ProjectConstraints();
  if (_myVerbose) out << " Verification du plan d'init " << QORendl;
  PlaneAngles angles = MeasurePlaneAngles(np, iSurvey);
  if (_myVerbose) {
    out << " Angle entre les points et le plan " << angles.points << QORendl;
    out << " Angle entre les Normales et le plan " << angles.normals << QORendl;
  }
  // Saved before the verdict because UpdateInitialPlane, called further down, reads both members
  // to decide whether it may touch the plane.
  _myAnglePoints = angles.points, _myAngleNormals = angles.normals;
  // An angle equal to its limit is still accepted.
  bool ok = angles.points <= _myMaxAnglePoints && angles.normals <= _myMaxAngleNormals;
  // Called even when the angles have already refused the plane, since it also records
  // _ProjectionTooSmall and _myTooSmallIndex. The corner test below has no such effect and is
  // skipped once ok is false.
  if (HasTooSmallProjection()) ok = false;
  if (ok && _BoundariesJoined && iSurvey.noG1 && HasSteepCorner(np)) ok = false;
  _myKeepSurfInit = ok ? 1 : 0;
  // Stronger than being kept: the surface is itself the result only if no sample cleared exact. A
  // plane within the angle limits but too far from one sample is kept as a start, not as the
  // result.
  _mySurfInitIsResult = angles.exact && ok ? 1 : 0;
  if (!ok) {
    if (_myVerbose) out << " le plan ne convient pas " << QORendl;
  } else {
    if (_myTotalReprojection) ReprojectAllConstraints(_mySurfInit);
    if (_myVerbose) {
      static const char* const kMethods[] = {
          "calcul du plan par inertie", "calcul  du plan par la methode du flux ",
          "calcul du plan par la methode de l'analyse de la normale "};
      if (iSurvey.method >= 1 && iSurvey.method <= 3)
        out << kMethods[iSurvey.method - 1] << QORendl;
    }
    if (_PlaneOrientationFromSupport) OrientPlaneBySupport();
    // Read after OrientPlaneBySupport, which may have replaced _mySurfInit, and before
    // UpdateInitialPlane, which may change the plane and its box.
    if (_mySurfInit && _mySurfInit->IsAKindOf("QORPlane"))
      _mySupportPlane = static_cast<QORPlane*>(_mySurfInit)->GetMathPlane();
    UpdateInitialPlane(_myPlanePoints, _myPlaneRatio, 0);
  }
  // Stored for a refused plane as well.
  _myPhaseParam = iSurvey.method;
}

// Walks the samples of each constraint and compares each chord between neighbouring samples with
// the chord between their projections; a large angle means the curve climbs away from the surface.
// Keeps the largest point and normal angles over all constraints. The method only ever clears
// exact, so one bad sample settles it.
QORBuildPlateDeformImp::PlaneAngles QORBuildPlateDeformImp::MeasurePlaneAngles(
    const QORMathVector& iNormal, const PlaneSurvey& iSurvey) {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  const double r = Tolerance()->GetResolution(), q = Tolerance()->GetSquaredResolution();
  PlaneAngles angles;
  QORLazyPointSurfaceDistance distance(_Factory, _myConfig, _mySurfInit, _mySurfInit->GetLimits());
  for (int i = 1; i <= _myCurveConstraints.Size(); ++i) {
    QORCurveConstraint* constraint = _myCurveConstraints[i];
    if (!constraint || constraint->IsIgnored()) continue;
    const double t0 = constraint->GetStartParam(), dt = constraint->GetEndParam() - t0;
    QORICContact* contactF = constraint->GetContact();
    QOR_REQUIRE_MADE(contactF != nullptr, "NULL!=ContactF");
    double g = 0.0;
    // Read once at the start of the constraint and applied to all its samples.
    contactF->GetToleranceG0(t0, &g);
    const bool isFree = !LocationIsBound(*constraint);
    const bool crossing =
        isFree && _myChecker && _myChecker->IntersectsOtherConstraints(i, _myCurveConstraints);
    unsigned char g1 = 0;
    contactF->IsOrderAvailable(1, &g1);
    SlopeZone zone;
    QORMathPoint previous, previousImage;
    for (int j = 0; j < kVerificationSamples; ++j) {
      // With t0 = 0 and dt = 10 the samples fall at 0, 0.5, 1 and so on up to 9.5.
      const double t = t0 + j * dt / kVerificationSamples;
      const QORMathPoint p = PointAt(*contactF, t);
      // A sample the distance operator cannot take (no number) has no projection either.
      QORDistanceMinPtSur* dist = distance.Project(p);
      // A failed projection ends this constraint only: the angles found so far count and the next
      // constraint is still measured.
      if (!dist || !dist->IsValid()) {
        out << (j == 0 ? "******ComputeSurfinit : point Pdeb hors surfInit !!!!"
                       : "******ComputeSurfinit : point Pnew hors surfInit !!!!")
            << QORendl;
        angles.exact = false;
        break;
      }
      // With a G0 tolerance of 0.01, a sample more than 0.001 from the surface clears exact.
      if (dist->GetDistance() > kOnPlaneShare * g) angles.exact = false;
      const QORMathPoint image = _mySurfInit->EvalPoint(dist->GetSurParam());
      // The first sample has no predecessor, so it yields no chord, and its contact normal is not
      // compared either.
      if (j >= 1) {
        const QORMathVector chord = p - previous, chordImage = image - previousImage;
        // A chord of null length has no direction; without this test the angle would be
        // meaningless, for instance where the curve runs along the surface normal and its
        // projections coincide.
        if (chord.Norm() > q && chordImage.Norm() > q) {
          const double a = FoldedAngle(chord, chordImage);
          const double tPrevious = t0 + (j - 1) * dt / kVerificationSamples;
          // AngleFromNearestBoundary comes last because it runs a distance computation against the
          // bound constraints; the cheaper tests spare it for most chords.
          const bool steep = isFree && a > _myMaxAnglePoints && !crossing && _level >= 2 &&
                             iSurvey.noG1 &&
                             AngleFromNearestBoundary(previous) < kSteepFromBoundaryDegrees;
          if (steep) {
            // A zone is bounded by the starting samples of its steep chords. If the chords leaving
            // samples 3, 4 and 5 are steep and the one leaving 6 is not, the zone runs from sample
            // 3 to sample 5 and is added on reaching sample 7.
            if (!zone.open)
              zone = {true, tPrevious, tPrevious};
            else
              zone.end = tPrevious;
          } else if (zone.open) {
            AddSlopeZone(i, *constraint, zone.start, zone.end, r);
            zone.open = false;
          }
          // Steep chords count here too: relaxing a zone does not excuse the plane from the angle
          // limit.
          angles.points = std::max(angles.points, a);
        }
        if (g1) {
          const QORMathVector n = QORContactNormal(contactF, t);
          if (n.Norm() > q && iNormal.Norm() > q) {
            angles.normals = std::max(angles.normals, FoldedAngle(n, iNormal));
            // The angle, in degrees, is held to a tenth of the G0 tolerance, a length.
            if (angles.normals > kOnPlaneShare * g) angles.exact = false;
          }
        }
      }
      previous = p, previousImage = image;
    }
  }
  return angles;
}

// Records one run twice on the constraint: its ends converted by mapx, with iValue as the relaxed
// value, and the same ends as plain contact parameters.
void QORBuildPlateDeformImp::AddSlopeZone(int iPosition, QORCurveConstraint& ioConstraint,
                                          double iStart, double iEnd, double iValue) {
  // The slope zones: they hold on the finite-element plate of the recomputation too.
  ioConstraint._ZonesOnFE = 1;
  const unsigned char sameSense = ioConstraint.IsSameSense();
  ioConstraint.AddG0RelaxZone(mapx(1, iPosition, iStart, sameSense, 0),
                              mapx(1, iPosition, iEnd, sameSense, 0), iValue);
  ioConstraint.AddG0RelaxZoneContact(iStart, iEnd);
}

// Looks for very short curves whose two ends project to almost the same point. With a resolution
// of 0.001, a curve of length 0.004 is examined, and it is too small if its projected ends lie
// 0.0005 apart. The search does not stop at the first hit, so _myTooSmallIndex ends up holding the
// last one.
bool QORBuildPlateDeformImp::HasTooSmallProjection() {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  const double r = Tolerance()->GetResolution();
  bool found = false;
  for (int i = 1; i <= _myCurveConstraints.Size(); ++i) {
    QORCurveConstraint* constraint = _myCurveConstraints[i];
    if (!constraint || !(constraint->GetCurveLength() < kShortCurveResolutions * r) ||
        constraint->IsIgnored() || !constraint->GetContact())
      continue;
    QORICContact& contact = *constraint->GetContact();
    QORLazyPointSurfaceDistance distance(_Factory, _myConfig, _mySurfInit,
                                         _mySurfInit->GetLimits());
    QORDistanceMinPtSur* dist = distance.Project(PointAt(contact, constraint->GetStartParam()));
    // Stays negative if either end cannot be projected, which the test against r below then treats
    // as too small.
    double d = -1.0;
    if (dist && dist->IsValid()) {
      // Copied as a point before the second projection, because dist is then reassigned.
      const QORMathPoint first = dist->GetNearestPoint();
      dist = distance.Project(PointAt(contact, constraint->GetEndParam()));
      if (dist && dist->IsValid()) d = first.DistanceTo(dist->GetNearestPoint());
    }
    if (d < r) {
      if (_myVerbose) out << "la projetee de la courbe est trop petite" << QORendl;
      _ProjectionTooSmall = 1;
      _myTooSmallIndex = i;
      found = true;
    }
  }
  return found;
}

// Tests the corner between each bound constraint and the next, the last being paired with the
// first. The cross product of the two tangents is the normal of the corner, compared with that of
// the plane. With tangents (1,0,0) and (0,0,1) the product is (0,-1,0), at 90 degrees from a plane
// normal (0,0,1), so the plane is refused.
bool QORBuildPlateDeformImp::HasSteepCorner(const QORMathVector& iNormal) {
  QORHYXOutput& out = QORHYXOutput::GetOut();
  const double r = Tolerance()->GetResolution(), q = Tolerance()->GetSquaredResolution();
  const int n = _myCurveConstraints.Size();
  for (int i = 1; i <= n; ++i) {
    QORCurveConstraint* a = _myCurveConstraints[i];
    QORCurveConstraint* b = _myCurveConstraints[i == n ? 1 : i + 1];
    if (!a || !b || a->IsIgnored() || a->_IsBound != 1 || b->_IsBound != 1 || !a->GetContact() ||
        !b->GetContact())
      continue;
    // The chain sense selects the end that meets the neighbour: when both senses are 1, the start
    // of a faces the end of b.
    const double ta = a->GetChainSense() == 1 ? a->GetStartParam() : a->GetEndParam();
    const double tb = b->GetChainSense() == 1 ? b->GetEndParam() : b->GetStartParam();
    const double gap = PointAt(*a->GetContact(), ta).DistanceTo(PointAt(*b->GetContact(), tb));
    // A gap is only reported; the corner is still judged.
    if (gap > r && _myVerbose) out << "PbDistance " << gap << QORendl;
    const QORMathVector t1 = TangentAt(*a->GetContact(), ta), t2 = TangentAt(*b->GetContact(), tb);
    // Nearly aligned tangents have a cross product too small to give a reliable direction, so
    // smooth joints are passed over.
    if (!(t1.Norm() > q && t2.Norm() > q) || !(FoldedAngle(t1, t2) > kCornerDegrees)) continue;
    const QORMathVector k = t1.Cross(t2);
    if (!(iNormal.Norm() > q && k.Norm() > q)) continue;
    const double e = FoldedAngle(iNormal, k);
    if (_myVerbose) out << " l'angle entre le produit vectoriel et la normale est " << e << QORendl;
    if (e > kCornerNormalDegrees) {
      if (_myVerbose) out << "PbSurfInit avec le nouveau critere " << QORendl;
      return true;
    }
  }
  return false;
}

// Turns the plane over when its normal opposes the side given by the PCurve of the first
// constraint, taken at its lower limit. Other surfaces are left as they are.
void QORBuildPlateDeformImp::OrientPlaneBySupport() {
  if (!_mySurfInit || !_mySurfInit->IsAKindOf("QORPlane") || _myCurveConstraints.Size() == 0 ||
      !_myCurveConstraints[1])
    return;
  QORHYXOutput& out = QORHYXOutput::GetOut();
  auto* plane = static_cast<QORPlane*>(_mySurfInit);
  const QORMathVector np = plane->GetNormal();
  QORCurveConstraint& first = *_myCurveConstraints[1];
  QORPCurve* pcurve = nullptr;
  QORCrvLimits limits;
  first.GetLocation()->GetPCurve(&pcurve, &limits);
  QORMathVector d1, d2;
  if (pcurve) {
    const double t = limits.GetLow().GetParam();
    d1 = pcurve->EvalFirstDeriv(t);
    d2 = pcurve->EvalSecondDeriv(t);
  }
  const double s = Tolerance()->GetScaleFactor();
  QORMathVector a, b;
  ComputeFrenetBasis(d1, d2, s, a, b);
  // Swapping the factors reverses the product, which brings in the sense of the constraint.
  const QORMathVector side = first.IsSameSense() ? a.Cross(b) : b.Cross(a);
  // Too short a b gives no dependable side, and a zero or positive product needs no turn; the
  // plane stays as it is in both cases.
  if (!(b.Norm() > kFrenetNormalLeast / s) || !(side.Dot(np) < 0.0)) return;
  if (_myVerbose) {
    out << "produit scalaire " << side.Dot(np) << QORendl;
    out << "on inverse la direction du plan" << QORendl;
  }
  // Exchanging the two directions reverses the normal while keeping the origin. The box must be
  // exchanged with them: u 0..10 and v 0..4 become u 0..4 and v 0..10, the same region of space.
  const QORMathPlane turned(plane->GetOrigin(), plane->GetSecondDirection(),
                            plane->GetFirstDirection());
  const QORUVBox old = plane->GetLimits().GetBox();
  QORPlane* replacement =
      _Factory->CreatePlane(turned, QORSurLimits({old.vMin, old.uMin}, {old.vMax, old.uMax}));
  ReplaceSurfInit(replacement);
  _myInitialPlane = turned;
  // Projections made on the former plane no longer match once u and v are exchanged, so they are
  // dropped before being computed again.
  ClearProjections();
  ProjectConstraints();
}

// ---------------------------------------------------------------------------------------
// Steepness near the boundary and the box of the plane
// ---------------------------------------------------------------------------------------

double QORBuildPlateDeformImp::AngleFromNearestBoundary(const QORMathPoint& iPoint) {
  // Finds the closest point on the bound constraints, then returns the angle between the surface
  // normal and the vector from there to iPoint. A small angle means steep: from (0,0,0) to
  // (1,0,10) with normal (0,0,1) it is about 5.7 degrees, under the 20 that MeasurePlaneAngles
  // asks for.
  double best = kFar;
  QORMathPoint nearest;
  QORSurParam where;
  for (QORCurveConstraint* constraint : _myCurveConstraints) {
    if (!constraint || constraint->IsIgnored()) continue;
    QORCContactLocation* LLocation = constraint->GetLocation();
    QOR_REQUIRE_NOT_NULL(LLocation);
    QORPCurve* pcurve = nullptr;
    QORCrvLimits limits;
    LLocation->GetPCurve(&pcurve, &limits);
    // A bound without PCurve has nothing to measure against.
    if (!LocationIsBound(*constraint) || !pcurve) continue;
    std::unique_ptr<QORDistanceMinPtCrv> DistPt(
        QORCreateTryDistance(_Factory, _myConfig, iPoint, pcurve, QORSkillRunByCaller));
    if (!DistPt) continue;  // a point that is no number is near no boundary
    // Set before Run so that only the used part of the PCurve can be nearest.
    DistPt->SetLimits(limits);
    DistPt->Run();
    if (DistPt->GetDistance() < best) {
      best = DistPt->GetDistance();
      nearest = DistPt->GetNearestPoint();
      where = pcurve->GetSurParam(DistPt->GetParam());
    }
  }
  QORMathVector normal(1.0, 0.0, 0.0);
  if (_mySurfInit) _mySurfInit->EvalNormal(where, normal);
  return FoldedAngle(iPoint - nearest, normal);
}

int QORBuildPlateDeformImp::UpdateInitialPlane(QORMathSetOfPoints* iPoints, double iMarginFactor,
                                               int iMode) {
  // Mode 0 starts at level 9 and mode 1 at level 8, so at level 8 the call from VerifyInitialPlane
  // changes nothing.
  if ((iMode == 0 && _level < 9) || (iMode == 1 && _level < 8)) return kSuccess;
  if (_level >= 10 &&
      (_myAngleNormals > kOrientedRangeAngleDegrees || _myAnglePoints > kOrientedRangeAngleDegrees))
    return kSuccess;
  if (!_mySurfInit || !_Factory || !iPoints) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (!_mySurfInit->IsAKindOf("QORPlane")) return kSuccess;
  auto* surface = static_cast<QORPlane*>(_mySurfInit);
  QORMathPlane plane = surface->GetMathPlane();
  double shrink = 1.0;
  if (_level >= 10) shrink = kShrinkNewer;
  // Placed last so that mode 1 overrides the level 10 value.
  if (iMode == 1) shrink = kShrinkRun;
  double minimised[4];  // u min, u max, v min, v max
  unsigned char changed = 0;
  // Works on the local plane, so when nothing changed or the computation failed the surface is
  // untouched, and both cases return success.
  if (QORMathToolUtilities::MinimizeUVBOX(*iPoints, plane, minimised, changed, shrink,
                                          Tolerance()->GetResolution(), 0, iMode) != 0 ||
      !changed)
    return kSuccess;
  if (_myVerbose) QORHYXOutput::GetOut() << " Mise a  jour du plan " << QORendl;
  surface->SetMathPlane(plane);
  QORUVBox box{minimised[0], minimised[1], minimised[2], minimised[3]};
  // For a box of 10 by 4, a factor of 0.1 and a resolution of 0.001, the margin is 0.4 + 0.1 = 0.5
  // on every side. The second term keeps a margin even when the box is flat.
  const double margin = std::min(box.Width(), box.Height()) * iMarginFactor +
                        kMarginResolutions * Tolerance()->GetResolution();
  box = {box.uMin - margin, box.uMax + margin, box.vMin - margin, box.vMax + margin};
  surface->SetLimits(QORSurLimits({box.uMin, box.vMin}, {box.uMax, box.vMax}));
  // Mode 1 puts the longer side along u. The equal margins leave this comparison unaffected, and
  // exchanging the directions also reverses the normal.
  if (iMode == 1 && box.Height() > box.Width()) {
    surface->SetMathPlane(QORMathPlane(surface->GetOrigin(), surface->GetSecondDirection(),
                                       surface->GetFirstDirection()));
    if (GetHYXLevel(_myConfig, "Fill") >= QORHYXVersionLevel_Fill_MinimizeBox_GoodLimits)
      surface->SetLimits(QORSurLimits({box.vMin, box.uMin}, {box.vMax, box.uMax}));
  }
  // The stored projections refer to the old plane. They are cleared but not recomputed here,
  // unlike in OrientPlaneBySupport, so a caller that needs them must project again.
  ClearProjections();
  return kSuccess;
}
