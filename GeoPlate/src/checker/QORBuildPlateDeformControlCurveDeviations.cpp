// A surface judged against the curve constraints: even samples in the contact parameter,
// and the refinement of the constraints that miss between their samples.
#include <algorithm>
#include <cmath>
#include <memory>

#include "GeoPlate/src/checker/QORBuildPlateDeformControl.h"
#include "GeoPlate/src/checker/QORContactCurve.h"
#include "GeoPlate/src/checker/QORPointDeviation.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "QORCContactLocation.h"
#include "QORCreateTryDistance.h"
#include "QORICContact.h"
#include "QORSurfGeoErrorMessg.h"
#include "QORSurfacicGeoUtilities.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORPCurve.h"
#include "math/QORMathConstants.h"
#include "math/QORTolerance.h"
#include "operators/QORDistanceMin.h"
#include "system/QORHYXOutput.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {
constexpr int kSamplesWithRatios = 5;
constexpr int kSamples = 50;
// The curvature floor is this over the reference length (1 from the level below on).
constexpr double kFloorBase = 0.01;
constexpr int kUnitFloorLevel = 10;
constexpr int kMappedParameterLevel = 10;
constexpr int kAbsoluteMeanLevel = 1;
// Normals folded above this (degrees) after passing the right angle: nearly orthogonal.
constexpr double kNearlyOrthogonal = 85.0;
constexpr double kRightAngle = 90.0;
// Ratios below the start G0 tolerance times this over the scale count as nothing.
constexpr double kNegligibleRatio = 1e-6;
constexpr double kFineNegligibleRatio = 1e-9;
constexpr int kNegligibleRatioLevel = 2;
constexpr int kBoundOnlyRatioLevel = 9;
// A ratio table summing to less than this per active constraint is not used.
constexpr double kLeastRatioShare = 0.0005;
constexpr double kRoundingRemainder = 0.49999999;
// Refinement.
constexpr int kDoublingLevel = 9;
constexpr double kMaxFactor = 3.0;
constexpr double kMaxFactorManyConstraints = 2.0;
constexpr int kManyConstraints = 20;
constexpr double kLateFactor = 1.6;
constexpr double kG1Factor = 1.5;

// The curve on the surface under check that a constraint's samples are placed on: its
// own, or a copy carried onto that surface, removed at the end.
class PlacedCurve {
 public:
  PlacedCurve(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig, QORPCurve* iPCurve,
              const QORCrvLimits& iLimits, QORSurface* iSurface)
      : _Factory(iFactory), _Curve(iPCurve), _Limits(iLimits) {
    if (!iPCurve || iPCurve->GetSupport() == iSurface) return;
    QORSurfacicGeoUtilities::ClonePCurve(iFactory, iConfig, iPCurve, iLimits, iSurface, _Copy,
                                         _Limits);
    _Curve = _Copy;
  }
  ~PlacedCurve() {
    if (_Copy) _Factory->Remove(_Copy);
  }
  PlacedCurve(const PlacedCurve&) = delete;
  PlacedCurve& operator=(const PlacedCurve&) = delete;
  QORPCurve* Get() const { return _Curve; }
  const QORCrvLimits& Limits() const { return _Limits; }

 private:
  QORGeoFactory* _Factory;
  QORPCurve* _Curve;
  QORPCurve* _Copy = nullptr;
  QORCrvLimits _Limits;
};
}  // namespace

QORTransverseDeviation QORBuildPlateDeformControl::MeasureAcross(
    const QORPointDeviation& iAt, QORICContact* iContact, double iT, const QORTargetFrame& iFrame,
    const QORMathVector& iSupportNormal, double iFloor, double iEstimateFloor) const {
  // Across the boundary: the direction T × N, tangent to the support and normal to the
  // curve; a support normal that was not computed leaves it null and the measure fails.
  QORMathVector T;
  iContact->D0Derivative(1, iT, &T);
  QORMathVector N = iSupportNormal;
  N.Normalize();
  QORTransverseRule rule;
  rule.relative = _RawCurvatureDeviation == 0;
  rule.floor = iFloor;
  rule.relativeTolerance = _RelativeG2Tolerance;
  rule.estimateFloor = iEstimateFloor;
  const QORTransverseDeviation across = iAt.G2Across(_Tolerance, iFrame, N, T.Cross(N), rule);
  if (!across.Measured() && Verbose())
    QORHYXOutput::GetOut() << (across.status == QORTransverseDeviation::Status::kTargetFailed
                                   ? " Error AnaObj.ProjectVector( DirTrans , X, Y) "
                                   : " Error AnaS.ProjectVector( DirTrans , X, Y) ")
                           << QORendl;
  return across;
}

// The running values of one curve check.
struct QORBuildPlateDeformControl::CurveSampleWalk {
  double* start[3] = {nullptr, nullptr, nullptr};  // the builder's start tolerances
  double bound = 0.0;                              // the G0 bound
  bool outsideOk = true;
  int nearCount = 0;
  double ratioTotal = 0.0;
  double compatible = 0.0, incompatible = 0.0;  // relative curvature estimates
  double curvatureBase = kFloorBase;
};

int QORBuildPlateDeformControl::CheckCurveConstraints(const QORCurveConstraintList& iList,
                                                      QORSurface* iSurf, int iOrder, double* oMaxG0,
                                                      double* oMaxG1, double* oMaxG2, bool* oG0Ok,
                                                      bool* oG1Ok, bool* oG2Ok,
                                                      bool* oG0OkOutsideZones, double* ioRatios,
                                                      bool* oAllNearlyOrthogonal) {
  const QORTolerance& tol = Tolerance();
  _Resolution = std::max(_Resolution, tol.GetResolution());
  *oMaxG0 = *oMaxG1 = *oMaxG2 = 0.0;
  *oG0Ok = *oG1Ok = *oG2Ok = *oG0OkOutsideZones = true;
  // The surface to deform as it is now, without handing it out.
  _InitSurface = _Builder->GetSurfInit();
  CurveSampleWalk w;
  w.start[0] = _Builder->GetInitialG0Measures();
  w.start[1] = _Builder->GetInitialG1Measures();
  w.start[2] = _Builder->GetInitialG2Measures();
  const int inactive = _Builder->GetNbInactiveConstraints();
  w.bound = _Builder->GetG0Bound();
  if (!iSurf || !w.start[0] || !w.start[1] || !w.start[2])
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  const int ns = ioRatios ? kSamplesWithRatios : kSamples;
  if (const int code = UpdateCheckedSurfaceDiagonal(iSurf); code != kSuccess) return code;
  QORGeoLockGuard surfaceLock(iSurf);

  for (int i = 1; i <= iList.Size(); ++i) {
    QORCurveConstraint* c = iList[i];
    if (!c || c->IsIgnored()) continue;
    QORCContactLocation* loc = c->GetLocation();
    QORICContact* contact = c->GetContact();
    if (!loc || !contact) return staticErrorPtrNULL(QOR_HERE, kFailure);
    QORPCurve* pcurve = nullptr;
    QORCrvLimits limits;
    loc->GetPCurve(&pcurve, &limits);
    const double t0 = c->GetStartParam(), t1 = c->GetEndParam();
    const double step = (t1 - t0) / (ns - 1);
    double tolStart = 0.0;
    contact->GetToleranceG0(t0, &tolStart);
    unsigned char has[3] = {0, 0, 0}, g2Bound = 0;
    for (short k = 0; k < 3; ++k) _Builder->IsContactOrderAvailable(contact, k, &has[k]);
    contact->GetIsBound(2, &g2Bound);
    const bool g0 = has[0] && iOrder >= 0, g1 = has[1] && iOrder >= 1;
    const bool g2 = has[2] && iOrder >= 2 && g2Bound;

    const double floor =
        g2 && _KessanCheckerMode == 1 && _RawCurvatureDeviation == 0 ? CurveFloor(c, w) : 0.0;

    unsigned char procFlag = 0;
    loc->GetIsProc(&procFlag);
    const bool procedural = procFlag != 0;
    QORICContact* initial = c->GetInitialContact();
    if (procedural ? !initial : !pcurve) return staticErrorPtrNULL(QOR_HERE, kFailure);
    const PlacedCurve placed(_Factory, _Config, procedural ? nullptr : pcurve, limits, iSurf);
    if (!procedural && !placed.Get()) return staticErrorPtrNULL(QOR_HERE, kFailure);
    QORGeoLockGuard curveLock(placed.Get());
    std::unique_ptr<QORDistanceMinPtCrv> distance;

    double largest[3] = {0.0, 0.0, 0.0};
    QORMathPoint largestAt[3];
    double ratioSum = 0.0;
    bool nearlyOrthogonal = false;
    for (int k = 1; k <= ns; ++k) {
      const double t = k == 1 ? t0 : (k == ns ? t1 : t0 + (k - 1) * step);
      // The tolerances at t raise the start tables, against which G1 and G2 are judged.
      double tol0 = 0.0;
      unsigned char fromContact = 1;
      bool relaxed = false;
      if (g0) {
        tol0 = c->GetToleranceG0(t);
        RaiseEntry(w.start[0], i, tol0);
        relaxed = tol0 > tolStart;
      }
      if (g1) RaiseEntry(w.start[1], i, c->GetToleranceG1(t));
      if (g2) RaiseEntry(w.start[2], i, c->GetToleranceG2(t, &fromContact));

      // ---- where the sample lies on the surface, and what it must meet there
      QORSurParam uv;
      QORMathPoint P;
      if (procedural) {
        const QORMathPoint pi = QORContactPoint(initial, t);
        if (ProjectOnInitialPlane(pi, uv, iSurf) != kSuccess) {
          // Unmeasured: the orders it should have held are not known to hold.
          if (g0) *oG0Ok = false, *oG0OkOutsideZones = false;
          if (g1) *oG1Ok = false;
          if (g2) *oG2Ok = false;
          continue;
        }
        P = QORMathPoint(QORContactPoint(contact, t) - pi);
      } else if (c->IsPCurveProjected()) {
        P = QORContactPoint(contact, t);
        if (!distance) {
          distance.reset(
              QORCreateTryDistance(_Factory, _Config, P, placed.Get(), QORSkillRunByCaller));
          if (!distance) return staticErrorPtrNULL(QOR_HERE, kFailure);
          distance->SetLimits(placed.Limits());
        } else {
          distance->SetPoint(P);
        }
        distance->Run();
        uv = placed.Get()->GetSurParam(distance->GetParam());
      } else {
        // Below the mapped level the contact parameter serves as parameter of the curve.
        const double s =
            _Level >= kMappedParameterLevel ? _Builder->mapx(1, i, t, c->IsSameSense(), 0) : t;
        uv = placed.Get()->GetSurParam(QORCrvParam(s));
        P = QORContactPoint(contact, t);
      }
      const QORPointDeviation at(*iSurf, uv);
      QORMathPoint S = at.GetPoint();
      if (procedural && _InitSurface) S = QORMathPoint(S - _InitSurface->EvalPoint(uv));

      if (g0) {
        const double d0 = S.DistanceTo(P);
        *oMaxG0 = std::max(*oMaxG0, d0);
        if (d0 > largest[0]) largest[0] = d0, largestAt[0] = P;
        if (d0 > tol0) *oG0OkOutsideZones = false;
        if (ioRatios) ratioSum += d0 / tol0;
        if (d0 > w.bound) {
          *oG0Ok = false;
          if (!relaxed) w.outsideOk = false;
        }
      }
      const QORTargetFrame frame = QORContactTarget(contact, t);
      QORMathVector nc;  // zero unless G1 is measured
      if (g1) {
        nc = frame.Normal();
        double a = at.GetNormal().AngleTo(nc);
        if (a > kRightAngle) {
          a = 2.0 * kRightAngle - a;
          if (a > kNearlyOrthogonal) nearlyOrthogonal = true;
        }
        *oMaxG1 = std::max(*oMaxG1, a);
        if (a > largest[1]) largest[1] = a, largestAt[1] = frame.point;
        if (a > w.start[1][i - 1]) *oG1Ok = false;
      }
      if (g2) {
        double threshold = w.start[2][i - 1];
        if (_KessanCheckerMode == 0) {
          const double d2 = at.G2(frame, _Level >= kAbsoluteMeanLevel);
          *oMaxG2 = std::max(*oMaxG2, d2);
          if (d2 > largest[2]) largest[2] = d2, largestAt[2] = frame.point;
          if (d2 > threshold) *oG2Ok = false;
        } else {
          const QORTransverseDeviation across =
              MeasureAcross(at, contact, t, frame, nc, floor, tol.GetEpsilon());
          if (across.Measured()) {
            if (_RawCurvatureDeviation == 0) threshold = across.reference;
            w.incompatible = std::max(w.incompatible, across.estimate);
            if (fromContact == 1) {
              w.compatible = std::max(w.compatible, across.estimate);
              *oMaxG2 = std::max(*oMaxG2, across.deviation);
              if (across.deviation > largest[2])
                largest[2] = across.deviation, largestAt[2] = frame.point;
              if (across.deviation > threshold) *oG2Ok = false;
            }
          }
        }
      }
    }
    if (nearlyOrthogonal) ++w.nearCount;
    c->SetG0MaxDeviation(largest[0]);
    c->SetG0MaxDeviationPoint(largestAt[0]);
    c->SetG1MaxDeviation(largest[1]);
    c->SetG1MaxDeviationPoint(largestAt[1]);
    c->SetG2MaxDeviation(largest[2]);
    c->SetG2MaxDeviationPoint(largestAt[2]);

    if (ioRatios) {
      const double r = CurveRatio(c, i, ratioSum / ns, w);
      ioRatios[i - 1] = r;
      w.ratioTotal += r;
    }
  }

  if (oAllNearlyOrthogonal && w.nearCount == iList.Size()) *oAllNearlyOrthogonal = true;
  NormaliseRatios(iList, ioRatios, w.ratioTotal, inactive);
  *oG0OkOutsideZones = *oG0OkOutsideZones && w.outsideOk;
  TraceCurveCheck(w, ioRatios != nullptr, *oMaxG0, *oMaxG1);
  return kSuccess;
}

double QORBuildPlateDeformControl::CurveFloor(QORCurveConstraint* iConstraint,
                                              CurveSampleWalk& w) const {
  double L = 0.0;
  iConstraint->GetReferenceLength(L);
  if (_Level < kUnitFloorLevel)
    return w.curvatureBase / std::max(std::min(L, QORMathInfinite), _CheckedSurfaceDiagonal);
  w.curvatureBase = 1.0;
  return 1.0 / L;
}

double QORBuildPlateDeformControl::CurveRatio(QORCurveConstraint* iConstraint, int iIndex,
                                              double iMeanRatio, const CurveSampleWalk& w) const {
  double r = iMeanRatio;
  // A ratio far below the start tolerance is noise, not a share of the misfit.
  if (_Level > kNegligibleRatioLevel || _FineG0Threshold == 1) {
    double z = w.start[0][iIndex - 1] * kNegligibleRatio / Tolerance().GetScaleFactor();
    if (_FineG0Threshold == 1 && GetHYXLevel(_Config, "bid") >= QORHYXVersionLevel_Healing_Level35)
      z = kFineNegligibleRatio;
    if (r < z) r = 0.0;
  }
  if (_Level > kBoundOnlyRatioLevel && iConstraint->_IsBound != 1) r = 0.0;
  return r;
}

void QORBuildPlateDeformControl::TraceCurveCheck(const CurveSampleWalk& w, bool iRatios,
                                                 double iMaxG0, double iMaxG1) const {
  if (Verbose() && !iRatios && !w.outsideOk)
    QORHYXOutput::GetOut()
        << " ==== TolG0 non atteinte a l'exterieur des Zones d'incompatiblites G0 " << QORendl;
  if (_KessanCheckerMode && !iRatios && Verbose()) {
    QORHYXOutput::GetOut() << " Estimation Kessan checker Zone Compatible   en % : "
                           << 100.0 * w.compatible << QORendl;
    QORHYXOutput::GetOut() << " Estimation Kessan checker Zone InCompatible en % : "
                           << 100.0 * w.incompatible << QORendl;
  }
  if (Verbose())
    QORHYXOutput::GetOut() << " G0 CsT : " << iMaxG0 << "    G1  : " << iMaxG1 << QORendl;
}

void QORBuildPlateDeformControl::NormaliseRatios(const QORCurveConstraintList& iList,
                                                 double* ioRatios, double iTotal, int iInactive) {
  const int n = iList.Size();
  if (!ioRatios || iTotal <= (n - iInactive) * kLeastRatioShare) {
    _Builder->SetInitialFitCheck(0);
    return;
  }
  if (iTotal <= Tolerance().GetEpsilon()) return;
  for (int i = 1; i <= n; ++i) {
    if (!iList[i] || iList[i]->IsIgnored()) continue;
    double& r = ioRatios[i - 1];
    r /= iTotal;
    if (_Level > kBoundOnlyRatioLevel) {
      // Three decimals, the half rounded up.
      const double thousandths = r * 1000.0, whole = std::floor(thousandths);
      r = (whole + (thousandths - whole > kRoundingRemainder ? 1.0 : 0.0)) * 0.001;
    }
  }
}

bool QORBuildPlateDeformControl::RefineConstraints(const QORCurveConstraintList& iList,
                                                   QORSurface* iSurf, int iOrder, double* oMaxG0,
                                                   double* oMaxG1, double* oMaxG2, int iLoadCount,
                                                   int iMode, int iFilter) {
  if (!iSurf) return staticErrorPtrNULL(QOR_HERE, 0) != 0;
  bool allOk = true;
  double factor = 1.0;
  *oMaxG0 = *oMaxG1 = *oMaxG2 = 0.0;
  double* start[3] = {_Builder->GetInitialG0Measures(), _Builder->GetInitialG1Measures(),
                      _Builder->GetInitialG2Measures()};
  _InitSurface = _Builder->GetInitialSurface();
  _CheckedSurfaceDiagonal = -125.0;
  if (!start[0] || !start[1] || !start[2]) return staticErrorPtrNULL(QOR_HERE, 0) != 0;
  QORGeoLockGuard surfaceLock(iSurf);
  const int active = iList.Size() - _Builder->GetNbInactiveConstraints();
  for (int i = 1; i <= iList.Size(); ++i) {
    QORCurveConstraint* c = iList[i];
    if (!c) return staticErrorPtrNULL(QOR_HERE, 0) != 0;
    if (c->IsIgnored()) continue;
    if (!c->GetContact()) return staticErrorPtrNULL(QOR_HERE, 0) != 0;
    unsigned char g1 = 0;
    _Builder->IsContactOrderAvailable(c->GetContact(), 1, &g1);
    if (EcartContraintesMil(c, iOrder, &start[0][i - 1], &start[1][i - 1], &start[2][i - 1], oMaxG0,
                            oMaxG1, oMaxG2, iSurf, iMode, iFilter))
      continue;
    allOk = false;
    if (iMode == 2 || iFilter == 2) continue;
    const int n = c->GetNbPoints();
    int next = 0;
    if (_Level > kDoublingLevel) {
      factor = 2.0;
      next = 2 * n - 1;
    } else {
      if (_MaxMidRatioG0 > 1.0) {
        const double r0 = _MaxMidRatioG0;
        factor = g1 ? std::log(r0 - 1.0 + 3.3) : 6.0 * std::log(r0 - 1.0 + 7.4);
        if (factor > kMaxFactor)
          factor = active <= kManyConstraints ? kMaxFactor : kMaxFactorManyConstraints;
        if (iLoadCount >= 2 && r0 - 1.0 > 2.0) factor = kLateFactor;
        if (std::floor(n * factor) < n) factor = 2.0;
      } else if (_MaxMidRatioG1 > 1.0) {
        factor = kG1Factor;
      }
      next = static_cast<int>(std::floor(n * factor));
    }
    c->SetNbPoints(next);
    if (Verbose())
      QORHYXOutput::GetOut() << " Raffinement de la contrainte : " << i
                             << " Nombre de point = " << next << QORendl;
  }
  return allOk;
}
