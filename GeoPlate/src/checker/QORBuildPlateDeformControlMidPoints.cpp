// Deviations of a surface between the discretisation samples of a curve constraint: the
// plate was loaded at the samples, so the worst deviations lie between them.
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
  bool procedural = false;
  bool midMode = true;
  int filter = 0;
  QORSurParam lastUV;
  std::unique_ptr<QORDistanceMinPtSur> distance;
  double largest[3] = {0.0, 0.0, 0.0};
  double estimate = 0.0;  // largest relative curvature estimate
};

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
  QORCContactLocation* loc = iConstraint->GetLocation();
  if (!loc || !w.contact) return static_cast<unsigned char>(staticErrorPtrNULL(QOR_HERE, 0));
  QORCrvLimits limits;
  loc->GetPCurve(&w.pcurve, &limits);
  unsigned char proc = 0;
  loc->GetIsProc(&proc);
  w.procedural = proc != 0;
  if (!w.pcurve && !w.procedural)
    return static_cast<unsigned char>(staticErrorPtrNULL(QOR_HERE, 0));
  w.midMode = iMode != 2;
  w.filter = iFilter;

  _MaxMidRatioG0 = _MaxMidRatioG1 = _MaxMidRatioG2 = 0.0;
  const int n = iConstraint->GetNbSamples();
  const int last = w.midMode ? n - 1 : n;
  const double curvatureScale = tol.GetEpsilon() / tol.GetScaleFactor();
  const bool g2Bound = ContactIsBound(w.contact, 2);
  for (int i = 1; i <= last; ++i) {
    const int j = w.midMode ? i + 1 : i;
    const bool g0 = iOrder >= 0 && iConstraint->GetG0Flag(i) && iConstraint->GetG0Flag(j);
    const bool g1 = iOrder >= 1 && iConstraint->GetG1Flag(i) && iConstraint->GetG1Flag(j);
    const bool g2 =
        iOrder >= 2 && iConstraint->GetG2Flag(i) && iConstraint->GetG2Flag(j) && g2Bound;

    double floor = 0.0;
    if (g2 && _KessanCheckerMode == 1 && _RawCurvatureDeviation == 0) {
      double L = 0.0;
      iConstraint->GetReferenceLength(L);
      if (_Level < kUnitFloorLevel) {
        L = std::max(std::min(L, QORMathInfinite), _CheckedSurfaceDiagonal);
        floor = kOldFloorFactor / L;
      } else {
        floor = 1.0 / L;
      }
    }

    // Which samples take part, after the minimal-step filter.
    bool measured = true;
    if (iFilter == 0 || iFilter == 2) {
      const bool removed = iConstraint->IsPasMini(i) || iConstraint->IsPasMini(j);
      measured = iFilter == 0 ? !removed : removed;
    }
    measured = measured && iConstraint->IsProjected(i) && iConstraint->IsProjected(j);
    const double half = w.midMode ? 0.5 : 1.0;
    const double tpc = w.midMode
                           ? half * (iConstraint->_PCurveParams[i] + iConstraint->_PCurveParams[j])
                           : iConstraint->_PCurveParams[i];
    const double tc = w.midMode
                          ? half * (iConstraint->_ContactParams[i] + iConstraint->_ContactParams[j])
                          : iConstraint->_ContactParams[i];

    // ---- the reference point and the surface parameter
    QORMathPoint target, onSurface;
    QORSurParam uv = w.lastUV;
    bool haveUV = false;
    if (measured) {
      if (w.procedural) {
        QORICContact* initial = iConstraint->GetInitialContact();
        if (!initial) return static_cast<unsigned char>(staticErrorPtrNULL(QOR_HERE, 0));
        const QORMathPoint pi = QORContactPoint(initial, tc);
        // Without a plane to project on, the sample stays unmeasured.
        if (ProjectOnInitialPlane(pi, uv, nullptr) != kSuccess) {
          measured = false;
        } else {
          // Displacements: of the target from the initial contact, of the surface from
          // the surface to deform.
          target = QORMathPoint(QORContactPoint(w.contact, tc) - pi);
          onSurface = QORMathPoint(iSurface->EvalPoint(uv) - _InitSurface->EvalPoint(uv));
          haveUV = true;
        }
      } else if (iConstraint->IsPCurveProjected()) {
        target = QORContactPoint(w.contact, tc);
        if (!w.distance) {
          w.distance.reset(QORCreateTryDistance(_Factory, _Config, target, _InitSurface, 0,
                                                QORSkillRunByCaller));
          if (!w.distance) return static_cast<unsigned char>(staticErrorPtrNULL(QOR_HERE, 0));
          w.distance->SetLimits(_InitSurface->GetLimits());
        }
        try {
          w.distance->SetPoint(target, w.pcurve->GetSurParam(QORCrvParam(tpc)));
          w.distance->Run();
          if (GetHYXLevel(_Config, "bid") >= QORHYXVersionLevel_GeoPlate_InvalidGetSurParam &&
              !w.distance->IsConverged()) {
            w.distance->SetRetryOption(1);
            w.distance->Run();
          }
          uv = w.distance->GetSurParam();
          haveUV = true;
        } catch (const QORError&) {
          QORHYXOutput::GetOut()
              << " *** EcartContraintesMil : Projection of Point On SurfInit Failed !!!" << QORendl;
          measured = false;
        }
      } else {
        uv = w.pcurve->GetSurParam(QORCrvParam(tpc));
        target = QORContactPoint(w.contact, tc);
        haveUV = true;
      }
    }
    if (haveUV) w.lastUV = uv;

    if (measured) {
      const QORPointDeviation at(*iSurface, uv);
      if (!w.procedural) onSurface = at.GetPoint();
      if (g0) {
        double tol0 = iConstraint->GetToleranceG0(tc);
        if (w.midMode)
          tol0 = std::max(iConstraint->GetToleranceG0(iConstraint->_ContactParams[i]),
                          iConstraint->GetToleranceG0(iConstraint->_ContactParams[j]));
        const double d0 = onSurface.DistanceTo(target);
        *ioTolG0 = std::max(*ioTolG0, tol0);
        _MaxMidRatioG0 = std::max(_MaxMidRatioG0, d0 / tol0);
        *ioMaxG0 = std::max(*ioMaxG0, d0);
        w.largest[0] = std::max(w.largest[0], d0);
      }
      const QORTargetFrame frame = QORContactTarget(w.contact, tc);
      QORMathVector supportNormal;  // zero unless G1 is measured
      if (g1) {
        const double tol1 = iConstraint->GetToleranceG1(tc);
        supportNormal = frame.Normal();
        QORMathVector reference = supportNormal;
        if (!ContactIsBound(w.contact, 1)) {
          reference = QORMathVector(1.0, 0.0, 0.0);
          _InitSurface->EvalNormal(uv, reference);
        }
        const double a1 = at.G1(reference);
        *ioTolG1 = std::max(*ioTolG1, tol1);
        _MaxMidRatioG1 = std::max(_MaxMidRatioG1, a1 / tol1);
        *ioMaxG1 = std::max(*ioMaxG1, a1);
        w.largest[1] = std::max(w.largest[1], a1);
      }
      if (g2) {
        unsigned char fromContact = 1;
        const double tol2 = iConstraint->GetToleranceG2(tc, &fromContact);
        double d2 = 0.0, normaliser = tol2;
        bool skip = false;
        if (_KessanCheckerMode == 0) {
          d2 = at.G2(frame, _Level >= kAbsoluteMeanLevel);
        } else if (fromContact == 0) {
          skip = true;  // a G2 relaxation zone gave the tolerance
        } else {
          normaliser = *ioTolG2;
          const QORTransverseDeviation across =
              MeasureAcross(at, w.contact, tc, frame, supportNormal, floor, curvatureScale);
          if (!across.Measured()) {
            skip = true;
          } else {
            d2 = across.deviation;
            if (_RawCurvatureDeviation == 0) normaliser = across.reference;
            w.estimate = std::max(w.estimate, across.estimate);
          }
        }
        if (!skip) {
          *ioTolG2 = std::max(*ioTolG2, normaliser);
          _MaxMidRatioG2 = std::max(_MaxMidRatioG2, d2 / normaliser);
          *ioMaxG2 = std::max(*ioMaxG2, d2);
          w.largest[2] = std::max(w.largest[2], d2);
        }
      }
    }
    if (w.midMode)
      iConstraint->AddMidPoint(measured && !w.procedural ? new QORSurParam(uv) : nullptr,
                               measured ? 1 : 0);
  }
  w.distance.reset();
  if (_KessanCheckerMode && Verbose())
    QORHYXOutput::GetOut() << " Estimation Kessan checker en % : " << 100.0 * w.estimate << QORendl;
  iConstraint->SetG0MidDeviation(w.largest[0]);
  iConstraint->SetG1MidDeviation(w.largest[1]);
  iConstraint->SetG2MidDeviation(w.largest[2]);
  return _MaxMidRatioG0 <= 1.0 && _MaxMidRatioG1 <= 1.0 && _MaxMidRatioG2 <= 1.0 ? 1 : 0;
}

int QORBuildPlateDeformControl::ProjectOnInitialPlane(const QORMathPoint& iPoint,
                                                      QORSurParam& oParam, QORSurface* iSurface) {
  QORSurface* surface = _InitSurface ? _InitSurface : iSurface;
  if (!surface) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (!surface->IsAKindOf("QORPlane"))
    return SurfGeoErrorMessg(" la surface initiale n'est pas un plan ", kFailure, QOR_HERE);
  oParam = static_cast<QORPlane*>(surface)->Projection(iPoint);
  return kSuccess;
}
