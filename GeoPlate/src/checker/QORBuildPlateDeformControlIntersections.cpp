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
// Two directions closer than this (radians) are tangent.
constexpr double kTangentAngle = 0.0017;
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

bool IsActive(const QORCurveConstraintList& iList, int k) {
  return iList[k] && !iList[k]->IsIgnored();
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

// Two constraints running together up to an end of each: both ends are marked, when
// they meet in space.
void MarkConfusion(const Side& iA, const Side& iB, QORIntersectionPCrvPCrv& ioInter,
                   const QORTolerance& T) {
  ioInter.BeginningConfusion();
  double atA = 0.0, atB = 0.0;
  const int endA = ConfusionEnd(iA, ioInter.GetCurrentConfusionExtremityParam(0, 1).GetParam(),
                                ioInter.GetCurrentConfusionExtremityParam(1, 1).GetParam(), atA);
  const int endB = ConfusionEnd(iB, ioInter.GetCurrentConfusionExtremityParam(0, 2).GetParam(),
                                ioInter.GetCurrentConfusionExtremityParam(1, 2).GetParam(), atB);
  if (endA && endB &&
      iA.pcurve->EvalPoint(atA).DistanceTo(iB.pcurve->EvalPoint(atB)) < T.GetResolution()) {
    QORHYXOutput::GetOut() << "confusion trouvee" << QORendl;
    iA.constraint->_CrossingEnd = endA;
    iB.constraint->_CrossingEnd = endB;
  }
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

bool QORBuildPlateDeformControl::AreTangent(double iAngle) {
  double angle = std::fabs(iAngle);
  if (angle > M_PI) angle -= M_PI;
  return angle < kTangentAngle;
}

// One search: what every pair reads, and the pair under test.
struct QORBuildPlateDeformControl::CrossingSearch {
  const QORTolerance& T;
  bool confusions = false;  // overlaps reaching an end are looked for
  bool tangentTest = false;
  int i = 0, j = 0;  // positions of the pair in the list, i <= j
  Side a{}, b{};
  double tolG0 = 0.0;  // of the pair: the larger of the two
};

int QORBuildPlateDeformControl::SearchIntersectionsAndIncompatibilities(
    const QORCurveConstraintList& iList) {
  ClearNodes();
  CrossingSearch s{Tolerance()};
  s.confusions = GetHYXLevel(_Config, "bid") >= QORHYXVersionLevel_GeoPlate_ConfusionCurves;
  s.tangentTest = _TangentAngleTest || _TangentCuttingTest;
  if (Verbose())
    QORHYXOutput::GetOut() << kRule << QORendl
                           << " Recherche des intersections et des incompatibilites  " << QORendl
                           << kRule << QORendl;
  for (s.i = 1; s.i <= iList.Size(); ++s.i) {
    if (!IsActive(iList, s.i)) continue;
    s.a = Side{};
    const Read read = ReadSide(iList[s.i], *_Builder, _Level, s.a);
    if (read == Read::kMissing) return staticErrorPtrNULL(QOR_HERE, kFailure);
    if (read == Read::kSkip) continue;
    if (!IntersectWithLater(s, iList)) return staticErrorPtrNULL(QOR_HERE, kFailure);
  }
  _NodesUpToDate = 1;
  return kSuccess;
}

// A curve on the surface may cross itself: the pair (i, i) is tested too.
bool QORBuildPlateDeformControl::IntersectWithLater(CrossingSearch& ioSearch,
                                                    const QORCurveConstraintList& iList) {
  CrossingSearch& s = ioSearch;
  for (s.j = s.i; s.j <= iList.Size(); ++s.j) {
    if (!IsActive(iList, s.j)) continue;
    s.b = Side{};
    const Read read = ReadSide(iList[s.j], *_Builder, _Level, s.b);
    if (read == Read::kMissing) return false;
    if (read == Read::kSkip) continue;
    std::unique_ptr<QORIntersectionPCrvPCrv> inter(QORCreateIntersection(
        _Factory, _Config, s.a.pcurve, s.a.limits, s.b.pcurve, s.b.limits, QORSkillRunAtCreation));
    if (!inter) return false;
    s.tolG0 = std::max(s.a.tolG0, s.b.tolG0);
    if (inter->GetNumberOfPoints() == 0) {
      if (s.confusions && inter->GetNumberOfConfusions() == 1 && s.i != s.j)
        MarkConfusion(s.a, s.b, *inter, s.T);
      continue;
    }
    for (bool more = inter->BeginningPoint(); more; more = inter->NextPoint())
      ApplyCrossing(s, inter->GetCurveParam(1).GetParam(), inter->GetCurveParam(2).GetParam());
  }
  return true;
}

// Every crossing makes or completes a node; only where the two contacts really meet
// does it open zones and mark tangent ends.
void QORBuildPlateDeformControl::ApplyCrossing(const CrossingSearch& iSearch, double pI,
                                               double pJ) {
  const CrossingSearch& s = iSearch;
  double cI = 0.0, cJ = 0.0;
  const double d = MeetingDistance(s, pI, pJ, cI, cJ);
  RecordCrossingNode(s.i, s.a.constraint, cI, pI, s.j, s.b.constraint, cJ, pJ, s.tolG0);
  if (d < s.tolG0) OpenCrossingZones(s, pI, pJ);
}

// The contact parameters of the crossing and the distance between the contacts' points
// there: by the linear parameter maps, or by the exact ones when only they bring the
// points within the pair's tolerance.
double QORBuildPlateDeformControl::MeetingDistance(const CrossingSearch& iSearch, double pI,
                                                   double pJ, double& oCI, double& oCJ) const {
  const CrossingSearch& s = iSearch;
  QORICContact* contactI = s.a.constraint->GetContact();
  QORICContact* contactJ = s.b.constraint->GetContact();
  oCI = _Builder->mapx(2, s.i, pI, s.a.constraint->IsSameSense(), 0);
  oCJ = _Builder->mapx(2, s.j, pJ, s.b.constraint->IsSameSense(), 0);
  double d = QORContactPoint(contactI, oCI).DistanceTo(QORContactPoint(contactJ, oCJ));
  if (d > s.tolG0) {
    const double cI1 = _Builder->mapx(2, s.i, pI, s.a.constraint->IsSameSense(), 1);
    const double cJ1 = _Builder->mapx(2, s.j, pJ, s.b.constraint->IsSameSense(), 1);
    const double d1 = QORContactPoint(contactI, cI1).DistanceTo(QORContactPoint(contactJ, cJ1));
    if (d1 < s.tolG0) oCI = cI1, oCJ = cJ1, d = d1;
  }
  return d;
}

// One constraint keeps its samples around the crossing and the other drops them, over
// the parameter span that the pair's tolerance takes on each curve.
void QORBuildPlateDeformControl::OpenCrossingZones(const CrossingSearch& iSearch, double pI,
                                                   double pJ) {
  const CrossingSearch& s = iSearch;
  const double rI = ZoneRadius(s.a, pI, s.tolG0, s.T);
  unsigned char keepI = 0, keepJ = 1;
  ChooseCrossingZoneKinds(static_cast<unsigned char>(s.a.constraint->_IsBound),
                          static_cast<unsigned char>(s.b.constraint->_IsBound), s.a.order,
                          s.b.order, s.a.tolG0, s.b.tolG0, s.a.tolG1, s.b.tolG1, _Level, &keepI,
                          &keepJ);
  AddZone(s.a.constraint, keepI, pI, rI);
  const double rJ = _Builder->GetLevel() > 0 ? ZoneRadius(s.b, pJ, s.tolG0, s.T) : rI;
  AddZone(s.b.constraint, keepJ, pJ, rJ);
  if (s.tangentTest) {
    const unsigned char tangent =
        AreTangent(Derivative2D(s.a, pI).GetAngleTo(Derivative2D(s.b, pJ))) ? 1 : 0;
    MarkTangentEnds(s.a, pI, rI, tangent);
    MarkTangentEnds(s.b, pJ, rJ, tangent);
  }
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
