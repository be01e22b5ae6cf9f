// Where the curve constraints cross on the surface to deform: crossing nodes, keep and
// drop zones around each real meeting, tangent ends, and overlaps reaching an end.
#include <algorithm>
#include <cmath>
#include <memory>

#include "GeoPlate/src/checker/QORBuildPlateDeformControl.h"
#include "GeoPlate/src/checker/QORContactCurve.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "QORCContactLocation.h"
#include "QORGeoPlateUtilities.h"
#include "QORICContact.h"
#include "QORSurfGeoErrorMessg.h"
#include "geometry/QORPCurve.h"
#include "math/QORTolerance.h"
#include "operators/QORIntersectionPCrvPCrv.h"
#include "system/QORHYXOutput.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {
constexpr double kTangentAngle = 0.0017;  // radians
// A 2-D derivative shorter than this times the resolution gives no zone radius.
constexpr double kLeast2DSpeed = 1e-4;
// The zone radius starts at this many parameter steps of the G0 tolerance.
constexpr double kZoneSteps = 100.0;
constexpr double kDefaultG1Tolerance = 0.5;  // degrees, for a contact without G1
// From these levels on, the orders of the constraints take part in the choice of zones.
constexpr int kOrderLevel = 8;
constexpr int kKeepLevel = 3;
constexpr int kBoundFirstLevel = 10;
constexpr char kRule[] = "======================================================";

// What the search reads of one constraint.
struct Side {
  QORCurveConstraint* constraint = nullptr;
  QORPCurve* pcurve = nullptr;
  QORCrvLimits limits;
  double tolG0 = 0.0, tolG1 = kDefaultG1Tolerance;
  int order = 0;
};

enum class Read { kOk, kSkip, kMissing };

int ContactOrder(QORBuildPlateDeformServices& iBuilder, QORICContact* iContact, int iLevel) {
  if (iLevel < kOrderLevel) return 0;
  unsigned char available = 0;
  iBuilder.IsContactOrderAvailable(iContact, 2, &available);
  if (available) return 2;
  iBuilder.IsContactOrderAvailable(iContact, 1, &available);
  return available ? 1 : 0;
}

Read ReadSide(QORCurveConstraint* iC, QORBuildPlateDeformServices& iBuilder, int iLevel,
              Side& oSide) {
  oSide.constraint = iC;
  QORCContactLocation* loc = iC->GetLocation();
  QORICContact* contact = iC->GetContact();
  if (!loc || !contact) return Read::kMissing;
  loc->GetPCurve(&oSide.pcurve, &oSide.limits);
  if (!oSide.pcurve) {
    unsigned char proc = 0;
    loc->GetIsProc(&proc);
    return proc ? Read::kSkip : Read::kMissing;
  }
  const double t0 = iC->GetStartParam();
  contact->GetToleranceG0(t0, &oSide.tolG0);
  unsigned char g1 = 0;
  contact->IsOrderAvailable(1, &g1);
  if (g1) contact->GetToleranceG1(t0, &oSide.tolG1);
  oSide.order = ContactOrder(iBuilder, contact, iLevel);
  return Read::kOk;
}

// The parameter span around p of the curve on the surface that a 3-D length takes.
double ZoneRadius(const Side& iSide, double iP, double iTolG0, const QORTolerance& iTol) {
  double r =
      kZoneSteps * QORGeoPlateUtilities::ComputeParameterStep(iSide.pcurve, iTolG0, &iTol, 0);
  QORMathPoint2D uv;
  QORMathVector2D d;
  iSide.pcurve->EvalUVAt(iP, 1, uv, &d, nullptr);
  const double speed = d.Norm();
  if (speed > kLeast2DSpeed * iTol.GetResolution()) r = std::min(r, iTolG0 / speed);
  return r;
}

void AddZone(QORCurveConstraint* iC, bool iKeep, double iP, double iR) {
  if (iKeep) {
    iC->AddKeepZoneBound(iP - iR);
    iC->AddKeepZoneBound(iP + iR);
  } else {
    iC->AddDropZoneBound(iP - iR);
    iC->AddDropZoneBound(iP + iR);
  }
}

QORMathVector2D Derivative2D(const Side& iSide, double iP) {
  QORMathPoint2D uv;
  QORMathVector2D d;
  iSide.pcurve->EvalUVAt(iP, 1, uv, &d, nullptr);
  return d;
}

void MarkTangentEnds(const Side& iSide, double iP, double iR, unsigned char iTangent) {
  if (std::fabs(iSide.limits.GetLow().GetParam() - iP) <= iR)
    iSide.constraint->SetUniformAtEnd(1, iTangent);
  if (std::fabs(iSide.limits.GetHigh().GetParam() - iP) <= iR)
    iSide.constraint->SetUniformAtEnd(0, iTangent);
}

// Which end of the curve's limits a confusion reaches: 1 its low end, 2 its high end.
int ConfusionEnd(const Side& iSide, double e0, double e1, double& oAt) {
  const double lo = iSide.limits.GetLow().GetParam(), hi = iSide.limits.GetHigh().GetParam();
  for (double e : {e0, e1}) {
    if (e == lo) return oAt = lo, 1;
    if (e == hi) return oAt = hi, 2;
  }
  return 0;
}
}  // namespace

void QORBuildPlateDeformControl::ChooseCrossingZoneKinds(
    unsigned char iBound1, unsigned char iBound2, int iOrder1, int iOrder2, double iTolG0_1,
    double iTolG0_2, double iTolG1_1, double iTolG1_2, int iLevel, unsigned char* oKeep1,
    unsigned char* oKeep2) {
  unsigned char keep1 = 0, keep2 = 1;
  const int o1 = iOrder1, o2 = iOrder2;
  if (iLevel >= kKeepLevel && iLevel < kBoundFirstLevel) {
    keep1 = (iBound1 && iBound2) ? (iLevel >= kOrderLevel && o1 > o2) : 1;
    if (iLevel >= kOrderLevel && o1 > o2) keep2 = 0;
  } else if (iLevel >= kBoundFirstLevel) {
    if ((iBound1 != 0) != (iBound2 != 0)) {
      keep1 = iBound1 != 0, keep2 = iBound2 != 0;
    } else if (o1 >= 2 || o2 >= 2) {
      keep1 = o1 >= 2, keep2 = o2 >= 2;
    } else if (o1 == 1 && o2 == 1) {
      if (iTolG1_2 > iTolG1_1) {
        keep1 = 1, keep2 = iTolG0_1 > iTolG0_2;
      } else {
        keep1 = iTolG0_2 > iTolG0_1;
      }
    } else if (o1 > o2) {
      keep1 = 1, keep2 = iTolG0_1 > iTolG0_2;
    } else if (o1 == 0 && o2 == 1) {
      keep1 = iTolG0_2 > iTolG0_1, keep2 = !keep1;
    } else {
      keep1 = iTolG0_2 > iTolG0_1;
    }
  }
  *oKeep1 = keep1;
  *oKeep2 = keep2;
}

int QORBuildPlateDeformControl::SearchIntersectionsAndIncompatibilities(
    const QORCurveConstraintList& iList) {
  ClearNodes();
  const QORTolerance& T = Tolerance();
  const bool confusions =
      GetHYXLevel(_Config, "bid") >= QORHYXVersionLevel_GeoPlate_ConfusionCurves;
  const unsigned char tangentTest = _TangentAngleTest || _TangentCuttingTest;
  if (Verbose())
    QORHYXOutput::GetOut() << kRule << QORendl
                           << " Recherche des intersections et des incompatibilites  " << QORendl
                           << kRule << QORendl;
  const int n = iList.Size();
  auto active = [&](int k) { return iList[k] && !iList[k]->IsIgnored(); };
  for (int i = 1; i <= n; ++i) {
    if (!active(i)) continue;
    Side a;
    const Read readA = ReadSide(iList[i], *_Builder, _Level, a);
    if (readA == Read::kMissing) return staticErrorPtrNULL(QOR_HERE, kFailure);
    if (readA == Read::kSkip) continue;
    for (int j = i; j <= n; ++j) {
      if (!active(j)) continue;
      Side b;
      const Read readB = ReadSide(iList[j], *_Builder, _Level, b);
      if (readB == Read::kMissing) return staticErrorPtrNULL(QOR_HERE, kFailure);
      if (readB == Read::kSkip) continue;
      std::unique_ptr<QORIntersectionPCrvPCrv> inter(QORCreateIntersection(
          _Factory, _Config, a.pcurve, a.limits, b.pcurve, b.limits, QORSkillRunAtCreation));
      if (!inter) return staticErrorPtrNULL(QOR_HERE, kFailure);
      const double tolG0 = std::max(a.tolG0, b.tolG0);

      if (inter->GetNumberOfPoints() == 0) {
        // Two constraints running together up to an end of each.
        if (!confusions || inter->GetNumberOfConfusions() != 1 || i == j) continue;
        inter->BeginningConfusion();
        double atA = 0.0, atB = 0.0;
        const int endA =
            ConfusionEnd(a, inter->GetCurrentConfusionExtremityParam(0, 1).GetParam(),
                         inter->GetCurrentConfusionExtremityParam(1, 1).GetParam(), atA);
        const int endB =
            ConfusionEnd(b, inter->GetCurrentConfusionExtremityParam(0, 2).GetParam(),
                         inter->GetCurrentConfusionExtremityParam(1, 2).GetParam(), atB);
        if (endA && endB &&
            a.pcurve->EvalPoint(atA).DistanceTo(b.pcurve->EvalPoint(atB)) < T.GetResolution()) {
          QORHYXOutput::GetOut() << "confusion trouvee" << QORendl;
          a.constraint->_CrossingEnd = endA;
          b.constraint->_CrossingEnd = endB;
        }
        continue;
      }

      for (bool more = inter->BeginningPoint(); more; more = inter->NextPoint()) {
        const double pI = inter->GetCurveParam(1).GetParam();
        const double pJ = inter->GetCurveParam(2).GetParam();
        QORICContact* contactI = a.constraint->GetContact();
        QORICContact* contactJ = b.constraint->GetContact();
        double cI = _Builder->mapx(2, i, pI, a.constraint->IsSameSense(), 0);
        double cJ = _Builder->mapx(2, j, pJ, b.constraint->IsSameSense(), 0);
        double d = QORContactPoint(contactI, cI).DistanceTo(QORContactPoint(contactJ, cJ));
        if (d > tolG0) {
          // The exact parameter maps, when the linear ones miss the meeting.
          const double cI1 = _Builder->mapx(2, i, pI, a.constraint->IsSameSense(), 1);
          const double cJ1 = _Builder->mapx(2, j, pJ, b.constraint->IsSameSense(), 1);
          const double d1 =
              QORContactPoint(contactI, cI1).DistanceTo(QORContactPoint(contactJ, cJ1));
          if (d1 < tolG0) cI = cI1, cJ = cJ1, d = d1;
        }
        RecordCrossingNode(i, a.constraint, cI, pI, j, b.constraint, cJ, pJ, tolG0);
        if (!(d < tolG0)) continue;

        const double rI = ZoneRadius(a, pI, tolG0, T);
        unsigned char keepI = 0, keepJ = 1;
        ChooseCrossingZoneKinds(static_cast<unsigned char>(a.constraint->_IsBound),
                                static_cast<unsigned char>(b.constraint->_IsBound), a.order,
                                b.order, a.tolG0, b.tolG0, a.tolG1, b.tolG1, _Level, &keepI,
                                &keepJ);
        AddZone(a.constraint, keepI, pI, rI);
        const double rJ = _Builder->GetLevel() > 0 ? ZoneRadius(b, pJ, tolG0, T) : rI;
        AddZone(b.constraint, keepJ, pJ, rJ);
        if (tangentTest) {
          double angle = std::fabs(Derivative2D(a, pI).GetAngleTo(Derivative2D(b, pJ)));
          if (angle > M_PI) angle -= M_PI;
          const unsigned char tangent = std::fabs(angle) < kTangentAngle ? 1 : 0;
          MarkTangentEnds(a, pI, rI, tangent);
          MarkTangentEnds(b, pJ, rJ, tangent);
        }
      }
    }
  }
  _NodesUpToDate = 1;
  return kSuccess;
}

unsigned char QORBuildPlateDeformControl::IntersectsOtherConstraints(
    int iIndex, const QORCurveConstraintList& iList) {
  QORCurveConstraint* c = ConstraintAt(iList, iIndex);
  if (!c || c->IsIgnored()) return 0;
  QORCContactLocation* loc = c->GetLocation();
  if (!loc) return static_cast<unsigned char>(staticErrorPtrNULL(QOR_HERE, 1));
  QORPCurve* pcurve = nullptr;
  QORCrvLimits limits;
  loc->GetPCurve(&pcurve, &limits);
  auto isProc = [](QORCContactLocation* iLoc) {
    unsigned char proc = 0;
    iLoc->GetIsProc(&proc);
    return proc != 0;
  };
  if (!pcurve) return isProc(loc) ? 0 : static_cast<unsigned char>(staticErrorPtrNULL(QOR_HERE, 1));
  unsigned char result = 0;
  for (int k = 1; k <= iList.Size(); ++k) {
    QORCurveConstraint* other = iList[k];
    if (!other) continue;
    QORCContactLocation* otherLoc = other->GetLocation();
    if (!otherLoc) return static_cast<unsigned char>(staticErrorPtrNULL(QOR_HERE, 1));
    unsigned char bound = 1;
    otherLoc->GetIsBound(&bound);
    if (!bound) continue;
    QORPCurve* otherPCurve = nullptr;
    QORCrvLimits otherLimits;
    otherLoc->GetPCurve(&otherPCurve, &otherLimits);
    if (!otherPCurve) {
      if (isProc(otherLoc)) continue;
      return static_cast<unsigned char>(staticErrorPtrNULL(QOR_HERE, 1));
    }
    std::unique_ptr<QORIntersectionPCrvPCrv> inter(QORCreateIntersection(
        _Factory, _Config, pcurve, limits, otherPCurve, otherLimits, QORSkillRunAtCreation));
    if (!inter) return static_cast<unsigned char>(staticErrorPtrNULL(QOR_HERE, 1));
    if (inter->GetNumberOfPoints() > 0) result = 1;
  }
  return result;
}
