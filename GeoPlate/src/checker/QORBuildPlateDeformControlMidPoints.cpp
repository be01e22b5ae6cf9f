// Deviations of a surface between the discretisation samples of a curve constraint: the
// plate was loaded at the samples, so the worst deviations lie between them.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "GeoPlate/src/checker/QORBuildPlateDeformControl.h"
#include "GeoPlate/src/checker/QORContactCurve.h"
#include "GeoPlate/src/checker/QORPointDeviation.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "QORCContactLocation.h"
#include "QORCreateTryDistance.h"
#include "QORICContact.h"
#include "QORSurfGeoErrorMessg.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "math/QORMathConstants.h"
#include "math/QORTolerance.h"
#include "operators/QORDistanceMin.h"
#include "system/QORError.h"
#include "system/QORHYXOutput.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {
// Below this level the curvature floor is a hundredth of the reference length's inverse.
constexpr int kUnitFloorLevel = 10;
constexpr double kOldFloorFactor = 0.01;
constexpr int kAbsoluteMeanLevel = 1;

// The flag starts at 0, so a contact that leaves it unwritten counts as unbound, as does a value
// other than 1.
bool ContactIsBound(QORICContact* iContact, short iOrder) {
  unsigned char bound = 0;
  iContact->GetIsBound(iOrder, &bound);
  return bound == 1;
}
}  // namespace

// The running state of one mid-point measure.
struct QORBuildPlateDeformControl::MidPointWalk {
  QORCurveConstraint* constraint = nullptr;
  QORICContact* contact = nullptr;
  QORPCurve* pcurve = nullptr;
  QORSurface* surface = nullptr;  // the surface under check
  bool procedural = false;
  // True puts a sample halfway between each two neighbours; false puts one at each discretisation
  // sample itself.
  bool midMode = true;
  // 0 leaves out samples with a minimal-step neighbour, 2 takes only those, and other values
  // filter nothing.
  int filter = 0;
  double curvatureScale = 0.0;
  double* tol[3] = {nullptr, nullptr, nullptr};  // the tolerances raised by the samples
  double* max[3] = {nullptr, nullptr, nullptr};  // the running largest deviations
  // Changed only by a sample that was really located, so a failed projection cannot disturb it.
  QORSurParam lastUV;
  // Made at the first sample that needs a projection, then reused with a new point for the later
  // ones.
  std::unique_ptr<QORDistanceMinPtSur> distance;
  // Largest deviations of this call alone, by order, whereas the max pointers may already hold
  // larger values from the caller.
  double largest[3] = {0.0, 0.0, 0.0};
  double estimate = 0.0;  // largest relative curvature estimate
};

// Where one sample lies, and what it must meet there.
struct QORBuildPlateDeformControl::MidSample {
  int i = 0, j = 0;  // the discretisation samples it lies between (or at, i)
  double tpc = 0.0;  // the parameter on the p-curve
  double tc = 0.0;   // the contact parameter
  bool measured = true;
  QORSurParam uv;
  QORMathPoint target, onSurface;
};

// Walks the samples in order: each is placed, located on the surface, then measured in G0, G1 and
// G2. Returns 1 when the worst ratio of each order is at most 1. A 0 means either an exceeded
// tolerance or a measure that could not be done, so the result alone does not tell them apart.
unsigned char QORBuildPlateDeformControl::EcartContraintesMil(QORCurveConstraint* iConstraint,
                                                              int iOrder, double* ioTolG0,
                                                              double* ioTolG1, double* ioTolG2,
                                                              double* ioMaxG0, double* ioMaxG1,
                                                              double* ioMaxG2, QORSurface* iSurface,
                                                              int iMode, int iFilter) {
  if (!iConstraint || !_InitSurface || !iSurface)
    return static_cast<unsigned char>(staticErrorPtrNULL(QOR_HERE, 0));
  const QORTolerance& tol = Tolerance();
  _Resolution = std::max(_Resolution, tol.GetResolution());
  // An empty box is a failed measure, not a satisfied constraint.
  if (UpdateCheckedSurfaceDiagonal(iSurface) != kSuccess) return 0;
  MidPointWalk w;
  w.constraint = iConstraint;
  w.contact = iConstraint->GetContact();
  w.surface = iSurface;
  QORCContactLocation* loc = iConstraint->GetLocation();
  if (!loc || !w.contact) return static_cast<unsigned char>(staticErrorPtrNULL(QOR_HERE, 0));
  QORCrvLimits limits;
  loc->GetPCurve(&w.pcurve, &limits);
  unsigned char proc = 0;
  loc->GetIsProc(&proc);
  w.procedural = proc != 0;
  // A procedural location may lack a p-curve, because its samples are located by projection on the
  // initial plane instead.
  if (!w.pcurve && !w.procedural)
    return static_cast<unsigned char>(staticErrorPtrNULL(QOR_HERE, 0));
  w.midMode = iMode != 2;
  w.filter = iFilter;
  // These are the caller's own variables, raised in place and never reset here, so calls sharing
  // them accumulate over several constraints.
  w.tol[0] = ioTolG0, w.tol[1] = ioTolG1, w.tol[2] = ioTolG2;
  w.max[0] = ioMaxG0, w.max[1] = ioMaxG1, w.max[2] = ioMaxG2;

  _MaxMidRatioG0 = _MaxMidRatioG1 = _MaxMidRatioG2 = 0.0;
  const int n = iConstraint->GetNbSamples();
  // Five samples give four midpoints, or five positions when measuring at the samples. In mid
  // mode, fewer than two samples leave the loop empty and the ratios at zero.
  const int last = w.midMode ? n - 1 : n;
  w.curvatureScale = tol.GetEpsilon() / tol.GetScaleFactor();
  const bool g2Bound = ContactIsBound(w.contact, 2);
  for (int i = 1; i <= last; ++i) {
    MidSample sample;
    sample.i = i;
    sample.j = w.midMode ? i + 1 : i;
    const int j = sample.j;
    // A midpoint is held to an order only if both neighbours carry its flag. Outside mid mode j
    // equals i, and the two tests are the same.
    const bool g0 = iOrder >= 0 && iConstraint->GetG0Flag(i) && iConstraint->GetG0Flag(j);
    const bool g1 = iOrder >= 1 && iConstraint->GetG1Flag(i) && iConstraint->GetG1Flag(j);
    const bool g2 =
        iOrder >= 2 && iConstraint->GetG2Flag(i) && iConstraint->GetG2Flag(j) && g2Bound;
    const double floor =
        g2 && _KessanCheckerMode == 1 && _RawCurvatureDeviation == 0 ? MidPointFloor(w) : 0.0;

    PlaceMidSample(w, sample);
    // False means a missing object and ends the whole measure. A projection that fails for one
    // sample returns true with measured cleared, and the walk goes on.
    if (!LocateMidSample(w, sample)) return 0;

    if (sample.measured) {
      const QORPointDeviation at(*iSurface, sample.uv);
      // For a procedural location onSurface already holds a displacement, to be compared with a
      // target that is also a displacement; writing the point here would mix the two.
      if (!w.procedural) sample.onSurface = at.GetPoint();
      if (g0) MeasureMidG0(w, sample);
      const QORTargetFrame frame = QORContactTarget(w.contact, sample.tc);
      QORMathVector supportNormal;  // zero unless G1 is measured
      if (g1) supportNormal = MeasureMidG1(w, sample, at, frame);
      if (g2) MeasureMidG2(w, sample, at, frame, supportNormal, floor);
    }
    // An entry is added for each interval, even an unmeasured one, so that the entries stay
    // aligned with the intervals.
    if (w.midMode)
      iConstraint->AddMidPoint(
          sample.measured && !w.procedural ? new QORSurParam(sample.uv) : nullptr,
          sample.measured ? 1 : 0);
  }
  w.distance.reset();
  if (_KessanCheckerMode && Verbose())
    QORHYXOutput::GetOut() << " Estimation Kessan checker en % : " << 100.0 * w.estimate << QORendl;
  iConstraint->SetG0MidDeviation(w.largest[0]);
  iConstraint->SetG1MidDeviation(w.largest[1]);
  iConstraint->SetG2MidDeviation(w.largest[2]);
  return _MaxMidRatioG0 <= 1.0 && _MaxMidRatioG1 <= 1.0 && _MaxMidRatioG2 <= 1.0 ? 1 : 0;
}

// The curvature floor is an inverse length. With a reference length of 50 and a surface diagonal
// of 200, the older levels give 0.01 / 200 = 0.00005 and the later ones 1 / 50 = 0.02. The older
// form reads the diagonal, which must therefore be updated before the walk starts.
double QORBuildPlateDeformControl::MidPointFloor(const MidPointWalk& w) const {
  double L = 0.0;
  w.constraint->GetReferenceLength(L);
  if (_Level < kUnitFloorLevel) {
    L = std::max(std::min(L, QORMathInfinite), _CheckedSurfaceDiagonal);
    return kOldFloorFactor / L;
  }
  return 1.0 / L;
}

void QORBuildPlateDeformControl::PlaceMidSample(const MidPointWalk& w, MidSample& ioSample) const {
  QORCurveConstraint* c = w.constraint;
  const int i = ioSample.i, j = ioSample.j;
  // Which samples take part, after the minimal-step filter.
  if (w.filter == 0 || w.filter == 2) {
    // One neighbour with a minimal step is enough to class the whole interval as removed.
    const bool removed = c->IsPasMini(i) || c->IsPasMini(j);
    ioSample.measured = w.filter == 0 ? !removed : removed;
  }
  // Both neighbours must have been projected, whatever the filter decided, since the midpoint is
  // built from the parameters of both.
  ioSample.measured = ioSample.measured && c->IsProjected(i) && c->IsProjected(j);
  const double half = w.midMode ? 0.5 : 1.0;
  // The two parameters are averaged independently, neither being mapped from the other: p-curve
  // values 0.2 and 0.4 give 0.3, whatever the contact values are.
  ioSample.tpc =
      w.midMode ? half * (c->_PCurveParams[i] + c->_PCurveParams[j]) : c->_PCurveParams[i];
  ioSample.tc =
      w.midMode ? half * (c->_ContactParams[i] + c->_ContactParams[j]) : c->_ContactParams[i];
}

// Finds the surface parameter and the target by one of three routes: plane projection for a
// procedural location, distance minimisation for a projected p-curve, or direct evaluation of the
// p-curve.
bool QORBuildPlateDeformControl::LocateMidSample(MidPointWalk& w, MidSample& ioSample) {
  // A sample left unlocated keeps the parameter of the last located one.
  ioSample.uv = w.lastUV;
  if (!ioSample.measured) return true;
  bool located = false;
  if (w.procedural) {
    QORICContact* initial = w.constraint->GetInitialContact();
    if (!initial) {
      staticErrorPtrNULL(QOR_HERE, 0);
      return false;
    }
    const QORMathPoint pi = QORContactPoint(initial, ioSample.tc);
    // Without a plane to project on, the sample stays unmeasured.
    if (ProjectOnInitialPlane(pi, ioSample.uv, nullptr) != kSuccess) {
      ioSample.measured = false;
    } else {
      // Displacements: of the target from the initial contact, of the surface from
      // the surface to deform.
      ioSample.target = QORMathPoint(QORContactPoint(w.contact, ioSample.tc) - pi);
      // The G0 distance then compares two movements: a target moved by 3 and a surface moved by
      // 2.9 in the same direction deviate by 0.1.
      ioSample.onSurface =
          QORMathPoint(w.surface->EvalPoint(ioSample.uv) - _InitSurface->EvalPoint(ioSample.uv));
      located = true;
    }
  } else if (w.constraint->IsPCurveProjected()) {
    ioSample.target = QORContactPoint(w.contact, ioSample.tc);
    if (!w.distance) {
      w.distance.reset(QORCreateTryDistance(_Factory, _Config, ioSample.target, _InitSurface, 0,
                                            QORSkillRunByCaller));
      if (!w.distance) {
        staticErrorPtrNULL(QOR_HERE, 0);
        return false;
      }
      w.distance->SetLimits(_InitSurface->GetLimits());
    }
    try {
      // The p-curve's parameter accompanies the point, but the one kept is the result of the
      // projection on the surface to deform.
      w.distance->SetPoint(ioSample.target, w.pcurve->GetSurParam(QORCrvParam(ioSample.tpc)));
      w.distance->Run();
      // At most one second run is made, with the retry option on, and only from this level.
      if (GetHYXLevel(_Config, "bid") >= QORHYXVersionLevel_GeoPlate_InvalidGetSurParam &&
          !w.distance->IsConverged()) {
        w.distance->SetRetryOption(1);
        w.distance->Run();
      }
      ioSample.uv = w.distance->GetSurParam();
      located = true;
    } catch (const QORError&) {
      QORHYXOutput::GetOut()
          << " *** EcartContraintesMil : Projection of Point On SurfInit Failed !!!" << QORendl;
      // Only this sample is given up; being unmeasured, it adds nothing to the tolerances, maxima
      // or ratios.
      ioSample.measured = false;
    }
  } else {
    ioSample.uv = w.pcurve->GetSurParam(QORCrvParam(ioSample.tpc));
    ioSample.target = QORContactPoint(w.contact, ioSample.tc);
    located = true;
  }
  if (located) w.lastUV = ioSample.uv;
  return true;
}

void QORBuildPlateDeformControl::MeasureMidG0(MidPointWalk& w, const MidSample& iSample) {
  QORCurveConstraint* c = w.constraint;
  double tol0 = c->GetToleranceG0(iSample.tc);
  // Between two samples the looser of their tolerances holds.
  if (w.midMode)
    tol0 = std::max(c->GetToleranceG0(c->_ContactParams[iSample.i]),
                    c->GetToleranceG0(c->_ContactParams[iSample.j]));
  const double d0 = iSample.onSurface.DistanceTo(iSample.target);
  *w.tol[0] = std::max(*w.tol[0], tol0);
  // The ratio is tracked apart from the deviation because tolerances vary along the curve: 0.02
  // against 0.04 gives 0.5, while the smaller 0.015 against 0.01 gives 1.5 and fails.
  _MaxMidRatioG0 = std::max(_MaxMidRatioG0, d0 / tol0);
  *w.max[0] = std::max(*w.max[0], d0);
  w.largest[0] = std::max(w.largest[0], d0);
}

// Returns the support's normal, not the reference used for the angle, because MeasureMidG2 needs
// the former. It is a zero vector when the support has none.
QORMathVector QORBuildPlateDeformControl::MeasureMidG1(MidPointWalk& w, const MidSample& iSample,
                                                       const QORPointDeviation& iAt,
                                                       const QORTargetFrame& iFrame) {
  // Unlike G0, the tolerance is read at the sample itself, not taken as the looser of the
  // neighbours' values.
  const double tol1 = w.constraint->GetToleranceG1(iSample.tc);
  const std::optional<QORMathVector> normal = iFrame.Normal();
  const QORMathVector supportNormal = normal.value_or(QORMathVector());
  // An unbound G1 is judged against the surface to deform; a bound one measures nothing
  // where the support has no normal.
  QORMathVector reference = supportNormal;
  if (!ContactIsBound(w.contact, 1)) {
    reference = QORMathVector(1.0, 0.0, 0.0);
    _InitSurface->EvalNormal(iSample.uv, reference);
  } else if (!normal) {
    return supportNormal;
  }
  const double a1 = iAt.G1(reference);
  *w.tol[1] = std::max(*w.tol[1], tol1);
  _MaxMidRatioG1 = std::max(_MaxMidRatioG1, a1 / tol1);
  *w.max[1] = std::max(*w.max[1], a1);
  w.largest[1] = std::max(w.largest[1], a1);
  return supportNormal;
}

// The checker mode decides both the deviation and what divides it: the contact's tolerance in mode
// 0, otherwise the running tolerance or a measured reference curvature.
void QORBuildPlateDeformControl::MeasureMidG2(MidPointWalk& w, const MidSample& iSample,
                                              const QORPointDeviation& iAt,
                                              const QORTargetFrame& iFrame,
                                              const QORMathVector& iSupportNormal, double iFloor) {
  unsigned char fromContact = 1;
  const double tol2 = w.constraint->GetToleranceG2(iSample.tc, &fromContact);
  double d2 = 0.0, normaliser = tol2;
  if (_KessanCheckerMode == 0) {
    d2 = iAt.G2(iFrame, _Level >= kAbsoluteMeanLevel);
  } else if (fromContact == 0) {
    return;  // a G2 relaxation zone gave the tolerance
  } else {
    // With raw deviations this running value stays the divisor, so the update below leaves the
    // tolerance unchanged.
    normaliser = *w.tol[2];
    const QORTransverseDeviation across =
        MeasureAcross(iAt, w.contact, iSample.tc, iFrame, iSupportNormal, iFloor, w.curvatureScale);
    // Leaving here keeps an unmeasurable sample out of the estimate as well as the maxima.
    if (!across.Measured()) return;
    d2 = across.deviation;
    // The ratio becomes relative: a deviation of 0.002 against a reference of 0.02 counts as 0.1.
    // The caller's G2 tolerance is then raised to that reference if it was smaller.
    if (_RawCurvatureDeviation == 0) normaliser = across.reference;
    w.estimate = std::max(w.estimate, across.estimate);
  }
  *w.tol[2] = std::max(*w.tol[2], normaliser);
  _MaxMidRatioG2 = std::max(_MaxMidRatioG2, d2 / normaliser);
  *w.max[2] = std::max(*w.max[2], d2);
  w.largest[2] = std::max(w.largest[2], d2);
}

int QORBuildPlateDeformControl::ProjectOnInitialPlane(const QORMathPoint& iPoint,
                                                      QORSurParam& oParam, QORSurface* iSurface) {
  // The surface to deform takes precedence; the argument serves only when there is none.
  QORSurface* surface = _InitSurface ? _InitSurface : iSurface;
  if (!surface) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (!surface->IsAKindOf("QORPlane"))
    return SurfGeoErrorMessg(" la surface initiale n'est pas un plan ", kFailure, QOR_HERE);
  // The cast relies on the type test just above, which must stay before it.
  oParam = static_cast<QORPlane*>(surface)->Projection(iPoint);
  return kSuccess;
}
