// Plate mode 1: the analytic result approximated by a NURBS surface that must also pass
// through the discretised constraints.
#include "GeoPlate/src/builder/QORBuildPlateDeformImpApprox.h"

#include <algorithm>
#include <memory>

#include "GeoApprox/src/QORApproxSurfaceCx2.h"
#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/checker/QORBuildPlateDeformServices.h"
#include "GeoPlate/src/checker/QORContactCurve.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "GeoPlate/src/constraints/QORICldConstraint.h"
#include "GeoPlate/src/surface/QORApproxPlateCrit.h"
#include "QORApproxSurface.h"
#include "QORCContactLocation.h"
#include "QORICContact.h"
#include "QORICldContact.h"
#include "QORICldLocation.h"
#include "QORSurfGeoErrorMessg.h"
#include "engines/QORDiscrPoint.h"
#include "engines/QORMathApproxCutting.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "math/QORMathSupportNormal.h"
#include "math/QORTolerance.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {

// ---- the curve samples and mid points

struct CurveSamples {
  // Borrowed from the caller's list, not copied, so the constraint has to outlive this view of it.
  QORCurveConstraint& c;
  int order;
  bool keepFiltered;

  // Order 0 reads the G0 flags and every other value the G1 flags, so the caller filters out
  // orders beyond 1 before using this.
  bool Flagged(int j) const { return order == 0 ? c.GetG0Flag(j) != 0 : c.GetG1Flag(j) != 0; }
  // keepFiltered only waives the minimal-step filter; a sample that is not projected is dropped
  // whatever the option.
  bool Kept(int j) const { return (keepFiltered || !c.IsPasMini(j)) && c.IsProjected(j); }
};

// The contact at t: its point (order 0) or the cross product of its first derivatives
// (order 1), with the constraint's tolerance of that order there.
std::unique_ptr<QORDiscrPoint> ContactTarget(QORCurveConstraint& c, QORICContact& contact, double t,
                                             int order, const QORSurParam& uv) {
  double p[3] = {0, 0, 0};
  QORMathPoint value;
  double tolerance = 0.0;
  if (order == 0) {
    contact.D0(t, p);
    value = QORMathPoint(p[0], p[1], p[2]);
    tolerance = c.GetToleranceG0(t);
  } else {
    // The normal travels in the same three coordinates as a position, so only the order stored
    // with the point tells a reader how to interpret them.
    const QORMathVector n = QORContactNormal(&contact, t);
    value = QORMathPoint(n[0], n[1], n[2]);
    tolerance = c.GetToleranceG1(t);
  }
  return std::make_unique<QORDiscrPoint>(value, uv.GetParamU(), uv.GetParamV(), order, tolerance);
}

// Walks the 1-based samples and turns each flagged and kept one into a target. A missing (u, v)
// stops the walk at once, and the targets already appended stay in the list.
int AddSamples(const CurveSamples& s, QORICContact& contact, QORList<QORDiscrPoint*>& oPoints) {
  for (int j = 1; j <= s.c.GetNbSamples(); ++j) {
    if (!s.Flagged(j) || !s.Kept(j)) continue;
    const QORSurParam* uv = s.c.GetSampleUV(j);
    if (!uv) return staticErrorPtrNULL(QOR_HERE, kFailure);
    // The list holds raw pointers, so release() passes ownership to whoever owns oPoints; here
    // that is either the caller or an ApproximationRun.
    oPoints.Append(ContactTarget(s.c, contact, s.c._ContactParams[j], s.order, *uv).release());
  }
  return kSuccess;
}

// Between samples j and j + 1, at the mid parameter of the PCurve mapped to the contact.
void AddMidPoints(const CurveSamples& s, QORBuildPlateDeformServices& ioBuilder, int iIndex,
                  QORICContact& contact, QORList<QORDiscrPoint*>& oPoints) {
  const unsigned char sameSense = s.c.IsSameSense();
  // Mid point j lies between samples j and j + 1, so the last sample starts none: 5 samples give j
  // = 1 to 4, or fewer when fewer mid points are stored.
  for (int j = 1; j < s.c.GetNbSamples() && j <= s.c.GetNbMidPoints(); ++j) {
    // Both neighbours must be usable, as a mid point next to a rejected sample would constrain a
    // stretch of curve that was left out.
    if (!s.c.GetG0Flag(j) || !s.c.GetG0Flag(j + 1) || !s.Kept(j) || !s.Kept(j + 1)) continue;
    unsigned char flag = 0;
    const QORSurParam* mid = s.c.GetMidPoint(j, flag);
    if (!mid || !flag) continue;
    // The middle is taken on the PCurve and then mapped, because the contact has its own
    // parameter: PCurve values 0.2 and 0.4 give m = 0.3, and mapx turns that into t.
    const double m = 0.5 * (s.c._PCurveParams[j] + s.c._PCurveParams[j + 1]);
    const double t = ioBuilder.mapx(2, iIndex, m, sameSense, 0);
    oPoints.Append(ContactTarget(s.c, contact, t, 0, *mid).release());
  }
}

int DiscretiseCurves(QORBuildPlateDeformServices& ioBuilder,
                     const QORList<QORCurveConstraint*>& iCurves, int iOrder, bool iKeepFiltered,
                     QORList<QORDiscrPoint*>& oPoints) {
  for (int i = 1; i <= iCurves.Size(); ++i) {
    QORCurveConstraint* c = iCurves[i];
    if (!c) return staticErrorPtrNULL(QOR_HERE, kFailure);
    // Tested before the contact is fetched, so an ignored constraint without a contact is no
    // error. It still uses up its index i, which mapx needs to designate the right curve.
    if (c->IsIgnored()) continue;
    QORICContact* contact = c->GetContact();
    if (!contact) return staticErrorPtrNULL(QOR_HERE, kFailure);
    const CurveSamples samples{*c, iOrder, iKeepFiltered};
    if (iOrder == 0 || iOrder == 1)
      if (AddSamples(samples, *contact, oPoints) != kSuccess) return kFailure;
    QORCContactLocation* location = c->GetLocation();
    if (!location) return staticErrorPtrNULL(QOR_HERE, kFailure);
    if (iOrder == 0) AddMidPoints(samples, ioBuilder, i, *contact, oPoints);
  }
  return kSuccess;
}

// ---- the points of clouds and point constraints

// Point k of the cloud, when its (u, v) is defined, its order available, it is not
// excluded and its (u, v) is to be reset. oCode accumulates the codes of the calls.
std::unique_ptr<QORDiscrPoint> CloudTarget(QORICldConstraint& c, QORICldContact& contact,
                                           QORICldLocation& location, int k, int order, int& oCode,
                                           bool& oEnd) {
  double u = 0.0, v = 0.0;
  unsigned char defined = 0;
  // A failing GetUV ends the whole traversal of the clouds, whereas an undefined (u, v) just below
  // only skips this point.
  if (const int code = location.GetUV(k, u, v, defined); code != 0) {
    oCode += code;
    oEnd = true;
    return nullptr;
  }
  if (!defined) return nullptr;
  unsigned char available = 0, excluded = 0, reset = 0;
  const int a = contact.IsOrderAvailable(k, static_cast<short>(order), &available);
  const int b = c.GetIsExcluded(k, &excluded);
  const int r = c.GetUVToReset(k, &reset);
  oCode += a + b + r;
  // A refused point and a failed query both give no target, but only the failure leaves a nonzero
  // oCode, which stops the caller's loops.
  if (a != 0 || b != 0 || r != 0 || !available || excluded || !reset) return nullptr;
  if (order != 0 && order != 1) return nullptr;
  QORMathPoint point;
  double tolerance = 0.0;
  if (order == 0) {
    oCode += contact.D0(k, &point) + contact.GetToleranceG0(k, &tolerance);
  } else {
    QORMathVector du, dv, duu, dvv, duv;
    // D2 is tried first for the sake of duv, the only second derivative used below. Its failure is
    // not added to oCode, so contacts offering only first derivatives still give a normal.
    if (contact.D2(k, &point, &du, &dv, &duu, &dvv, &duv) != 0) {
      // Clears whatever the failed call may have left, so that the normal then rests on du and dv
      // alone.
      duv = QORMathVector();
      oCode += contact.D1(k, &point, &du, &dv);
    }
    oCode += contact.GetToleranceG1(k, &tolerance);
    QORMathVector n;
    if (!QORMathSupportNormal(du, dv, duv, n)) n = QORMathVector();
    // Replaces the position that D1 or D2 wrote into point: for order 1 the target is the normal.
    point = QORMathPoint(n[0], n[1], n[2]);
  }
  return std::make_unique<QORDiscrPoint>(point, u, v, order, tolerance);
}

int DiscretiseClouds(const QORList<QORICldConstraint*>& iClouds, int iOrder,
                     QORList<QORDiscrPoint*>& oPoints) {
  int code = 0;
  bool end = false;
  // Constraints are numbered from 1 but the points inside a cloud from 0. The first nonzero code
  // ends both loops, and empty lists return 0.
  for (int i = 1; i <= iClouds.Size() && code == 0 && !end; ++i) {
    QORICldConstraint* c = iClouds[i];
    if (!c) return staticErrorPtrNULL(QOR_HERE, kFailure);
    const int n = c->GetNumberOfPoints();
    QORICldContact* contact = c->GetContact();
    QORICldLocation* location = c->GetLocation();
    if (!contact || !location) return staticErrorPtrNULL(QOR_HERE, kFailure);
    for (int k = 0; k < n && code == 0 && !end; ++k)
      if (auto point = CloudTarget(*c, *contact, *location, k, iOrder, code, end))
        oPoints.Append(point.release());
  }
  return code;
}

}  // namespace

int DiscretiseForApprox(QORBuildPlateDeformServices* iBuilder,
                        const QORList<QORCurveConstraint*>& iCurves,
                        const QORList<QORICldConstraint*>& iClouds, int iOrder,
                        QORList<QORDiscrPoint*>& oPoints, int iKeepFiltered) {
  if (!iBuilder) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // Curves come first, so their failure leaves the clouds untouched and their points come after
  // those of the curves.
  if (DiscretiseCurves(*iBuilder, iCurves, iOrder, iKeepFiltered != 0, oPoints) != kSuccess)
    return kFailure;
  return DiscretiseClouds(iClouds, iOrder, oPoints);
}

// ---- the approximation of the analytic result

namespace {

/// What one approximation owns until it ends, whatever the exit.
struct ApproximationRun {
  QORApproxSurface* op = nullptr;
  std::unique_ptr<QORMathApproxCutting> cuttings[2];
  std::unique_ptr<QORApproxPlateCrit> criterion;
  QORList<QORDiscrPoint*> points;
  // The body runs before the members are destroyed, so the operator goes while the cuttings,
  // criterion and points it was given still exist. The points need an explicit delete because the
  // list holds plain pointers.
  ~ApproximationRun() {
    Remove(op);
    for (QORDiscrPoint* p : points) delete p;
  }
};

std::unique_ptr<QORMathApproxCutting> PreferredCutting(QORSoftwareConfiguration* iConfig,
                                                       const std::vector<double>& iKnots,
                                                       double iScale) {
  std::unique_ptr<QORMathApproxCutting> cutting(
      CreatePrefCutting(iConfig, static_cast<int>(iKnots.size()), iKnots.data(), false));
  // A null cutting is passed on as it is, for the caller to hand to the operator.
  if (cutting) cutting->SetScale(iScale);
  return cutting;
}

}  // namespace

int QORBuildPlateDeformImp::ApproximatePlateResult(int iTarget, int iWithCriterion,
                                                   int iContinuityU, int iContinuityV, int iDegreeU,
                                                   int iDegreeV, int iNbArcs,
                                                   int iDiscretisationOption) {
  // Declared before anything can fail, so that each return below frees what has been created up to
  // then.
  ApproximationRun run;
  run.op = CreateApproxSurface(_Factory, _myPlateResult, QORSkillRunByCaller);
  if (!run.op) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // The plate's result is smooth at the scale of its patches, and what is handed out is
  // measured against the constraints afterwards.
  if (auto* approx = dynamic_cast<QORApproxSurfaceCx2*>(run.op))
    approx->MeasureEachPatchOnItsOwnGrid();
  // A single arc has no inner joint where continuity could be imposed, so the requested values are
  // replaced by 0.
  if (iNbArcs == 1)
    run.op->SetContinuity(0, 0);
  else
    run.op->SetContinuity(iContinuityU, iContinuityV);
  run.op->SetDegree(iDegreeU, iDegreeV, iNbArcs, 0, 1);

  const QORTolerance& tolerance = *Tolerance();
  // Knots in one direction are enough to create both cuttings: with 3 knots in U and none in V,
  // the V cutting is made from a count of 0.
  if (!_ImposedKnotsU.empty() || !_ImposedKnotsV.empty()) {
    if (_myVerbose)
      QORHYXOutput::GetOut() << _ImposedKnotsU.size() << " discontinuites C2 detectees \n";
    run.cuttings[0] = PreferredCutting(_myConfig, _ImposedKnotsU, tolerance.GetScaleFactor());
    run.cuttings[1] = PreferredCutting(_myConfig, _ImposedKnotsV, tolerance.GetScaleFactor());
    // The operator receives bare pointers while the run keeps ownership, so the cuttings have to
    // stay alive through Run().
    run.op->SetCuttings(run.cuttings[0].get(), run.cuttings[1].get());
  }

  if (iWithCriterion == 1) {
    if (!_Factory || !_myChecker) return staticErrorPtrNULL(QOR_HERE, kFailure);
    // Order 0 asks for positions only; normals do not enter this criterion. The points must be
    // collected before the criterion is built on them.
    DiscretiseForApprox(this, _myCurveConstraints, _myCldConstraints, 0, run.points,
                        iDiscretisationOption);
    // The resolution is a floor: with a resolution of 0.001, a measured deviation of 0 gives
    // 0.001, while one of 0.02 is kept.
    const double within = std::max(_myPointMaxDev[0], tolerance.GetResolution());
    run.criterion = std::make_unique<QORApproxPlateCrit>(within, 0, 0, run.points, 0);
    run.op->SetCriterion(run.criterion.get());
  }

  // A run that fails may still have made its surface: nobody will take it.
  if (run.op->Run() != kSuccess) {
    if (_Factory) _Factory->Remove(run.op->GetResult());
    return kFailure;
  }
  if (_myVerbose) QORHYXOutput::GetOut() << "erreur d'approx " << run.op->GetApproxError() << "\n";
  // Fetched while the operator exists, since the run removes it on return; the surface itself
  // lives on with its new holder.
  QORNurbsSurface* result = run.op->GetResult();
  // Target 0 makes the result the new initial surface; any other value stores it as the NURBS
  // result.
  if (iTarget == 0) {
    ReplaceSurfInit(result);
  } else {
    // Has to precede the assignment, which overwrites the only pointer this method has to the
    // previous result.
    RemoveNurbsResultUnlessTaken();
    _myNurbsResult = result;
  }
  // Without a criterion, _CriterionError keeps the value it had before this call.
  if (run.criterion) {
    _CriterionError = run.op->GetCriterionError();
    if (_myVerbose) QORHYXOutput::GetOut() << " erreur sur le critere  " << _CriterionError << "\n";
  }
  return kSuccess;
}
