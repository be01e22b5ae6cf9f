// The crossing nodes, and the relaxation zones that make incompatible constraints
// satisfiable: the plate is not asked for two contradictory things at one place.
#include <algorithm>
#include <cmath>
#include <memory>

#include "GeoPlate/src/checker/QORBuildPlateDeformControl.h"
#include "GeoPlate/src/checker/QORContactCurve.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "QORCContactLocation.h"
#include "QORFillingIncompatibility.h"
#include "QORGeoPlateUtilities.h"
#include "QORSurfGeoErrorMessg.h"
#include "geometry/QORPCurve.h"
#include "math/QORTolerance.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
// Two crossings closer than this times the scale on the surface are one node.
constexpr double kSameNode = 1e-12;
// Tolerances at or below these open no zone (G0 times the scale, G2 over its square).
constexpr double kNoZone = 1e-16;
// The G1 and G2 tolerances of the zones that a G0G0 incompatibility opens.
constexpr double kG0G0ZoneG1 = 60.0;
constexpr double kG0G0ZoneG2 = 5.0;
// The G2 tolerance of the zones that a G0G1 or G1G1 incompatibility opens.
constexpr double kTangencyZoneG2 = 1.0;
// From this level on, curvature incompatibilities raise the start G2 tolerances.
constexpr int kLastLevelKeepingG2Start = 3;
// The level at which a ball zone samples the nearer end uniformly.
constexpr int kUniformEndLevel = 3;
// Being negative, it fails the threshold tests of RelaxAroundPoint and RelaxWholeConstraint, so an
// order whose tolerance a plan leaves unset opens no zone.
constexpr double kNoTolerance = -1.0;
}  // namespace

// Adds a crossing to the node at its place on the surface, or to a new node when none is there.
// The result is false, with _Nodes unchanged, when a constraint or its contact is null or
// CheckCrossingIn2D answers nonzero. Both constraints enter the node with the same G0 tolerance.
bool QORBuildPlateDeformControl::RecordCrossingNode(int iIndex1, QORCurveConstraint* iC1,
                                                    double iContactParam1, double iPCurveParam1,
                                                    int iIndex2, QORCurveConstraint* iC2,
                                                    double iContactParam2, double iPCurveParam2,
                                                    double iTolG0) {
  const double sameNode = kSameNode * Tolerance().GetScaleFactor();
  if (!iC1 || !iC2 || !iC1->GetContact() || !iC2->GetContact()) return false;
  QORSurParam uv;
  if (CheckCrossingIn2D(iIndex1, iC1, iContactParam1, iPCurveParam1, iIndex2, iC2, iContactParam2,
                        iPCurveParam2, iTolG0, &uv, _Builder->GetSingularContactMode()) != 0)
    return false;
  const QORMathPoint p1 = QORContactPoint(iC1->GetContact(), iContactParam1);
  const QORMathPoint p2 = QORContactPoint(iC2->GetContact(), iContactParam2);
  // The first node nearer than the limit takes the crossing and keeps its own _UV, so the grouping
  // can depend on the order in which crossings are recorded.
  auto same = std::find_if(_Nodes.begin(), _Nodes.end(),
                           [&](const auto& n) { return n->_UV.DistanceTo(uv) < sameNode; });
  QORPlateConstraintNode* node = nullptr;
  if (same != _Nodes.end()) {
    node = same->get();
  } else {
    // The vector owns the node through a unique_ptr, so the node itself does not move when later
    // crossings make the vector grow.
    _Nodes.push_back(std::make_unique<QORPlateConstraintNode>());
    node = _Nodes.back().get();
    node->_UV = uv;
  }
  node->AddConstraint(iIndex1, iC1->_IsBound, iContactParam1, iPCurveParam1, p1, iTolG0);
  node->AddConstraint(iIndex2, iC2->_IsBound, iContactParam2, iPCurveParam2, p2, iTolG0);
  return true;
}

// Recomputes each node's _UV and curve-on-surface parameters from its stored contact parameters,
// which stay as they are. The first node that cannot be refreshed ends the loop: the nodes before
// it are already rewritten, and _NodesUpToDate is not set.
int QORBuildPlateDeformControl::UpdateNodes(const QORCurveConstraintList& iList) {
  const unsigned char singular = _Builder->GetSingularContactMode();
  for (const auto& node : _Nodes) {
    // Only a crossing of two is refreshed; a node of more ends the update.
    if (node->Size() != 2) return kFailure;
    const int i1 = node->_Indices[1], i2 = node->_Indices[2];
    const double t1 = node->_Params[1], t2 = node->_Params[2];
    QORCurveConstraint* c1 = ConstraintAt(iList, i1);
    QORCurveConstraint* c2 = ConstraintAt(iList, i2);
    if (!c1 || !c2) return staticErrorPtrNULL(QOR_HERE, kFailure);
    const double s1 = _Builder->mapx(1, i1, t1, c1->IsSameSense(), 0);
    const double s2 = _Builder->mapx(1, i2, t2, c2->IsSameSense(), 0);
    QORSurParam uv;
    // The node is written after this check has passed, so one whose crossing is refused keeps its
    // previous position and parameters.
    if (CheckCrossingIn2D(i1, c1, t1, s1, i2, c2, t2, s2, node->_MaxValue, &uv, singular) != 0)
      return kFailure;
    node->_UV = uv;
    node->_OtherValues[1] = s1;
    node->_OtherValues[2] = s2;
  }
  _NodesUpToDate = 1;
  return kSuccess;
}

// Opens G0 zones that reach from the node to the points of each curve lying iDistance away.
// Constraints with a nonzero flag are left alone. It needs the start G0 table, which is null
// before a run, and a node with at least one constraint.
int QORBuildPlateDeformControl::myUpdate(QORPlateConstraintNode* iNode,
                                         const QORCurveConstraintList& iList, double iDistance,
                                         double iTolG0) {
  double* startG0 = _Builder->GetInitialG0Measures();
  if (!iNode || !startG0 || iNode->Size() < 1) return staticErrorPtrNULL(QOR_HERE, kFailure);
  // The entries of a node count from 1. The first constraint's point is the centre for all of
  // them, though each has a point of its own.
  const QORMathPoint centre = iNode->_Points[1];
  for (int k = 1; k <= iNode->Size(); ++k) {
    if (iNode->_Flags[k] != 0) continue;
    const int index = iNode->_Indices[k];
    const double p = iNode->_Params[k];
    QORCurveConstraint* c = ConstraintAt(iList, index);
    if (!c || !c->GetContact()) return staticErrorPtrNULL(QOR_HERE, kFailure);
    double params[2] = {0.0, 0.0};
    QORMathPoint points[2];
    const int nb = QORGeoPlateUtilities::FindPointsAtDistance(
        QORContactCurve(c->GetContact()), p, centre, iDistance, params, points, _Tolerance);
    if (nb == 0) {
      if (Verbose()) QORHYXOutput::GetOut() << " ************* myUpdate:: nb = 0" << QORendl;
      return kSuccess;
    }
    // Each point found gives its own zone with the node's parameter as one end: points at 0.3 and
    // 0.5 around p = 0.4 give [0.3, 0.4] and [0.4, 0.5].
    for (int s = 0; s < nb; ++s) {
      const double lo = std::min(p, params[s]), hi = std::max(p, params[s]);
      // The mapped ends are ordered again because the curve on the surface may run against the
      // contact: if 0.3 and 0.4 map to 0.7 and 0.6, the zone is [0.6, 0.7].
      const double a = _Builder->mapx(1, index, lo, c->IsSameSense(), 0);
      const double b = _Builder->mapx(1, index, hi, c->IsSameSense(), 0);
      c->AddG0RelaxZone(std::min(a, b), std::max(a, b), iTolG0);
      c->AddG0RelaxZoneContact(lo, hi);
      // The zones on both sides share the constraint's one table entry, so it is raised once.
      if (s == 0) RaiseEntry(startG0, index, iTolG0);
    }
  }
  return kSuccess;
}

// iCentre and iRadius are curve-on-surface parameters; mapx in mode 2 gives the matching contact
// parameters, since a zone is stored in both. Each order opens its zone independently of the
// others.
int QORBuildPlateDeformControl::RelaxAroundPoint(QORCurveConstraint* iC, int iIndex, double iRadius,
                                                 double iCentre, double iTolG0, double iTolG1,
                                                 double iTolG2) {
  if (!iC || !iC->GetLocation()) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const double lo = iCentre - iRadius, hi = iCentre + iRadius;
  const double contactLo = _Builder->mapx(2, iIndex, lo, iC->IsSameSense(), 0);
  const double contactHi = _Builder->mapx(2, iIndex, hi, iC->IsSameSense(), 0);
  // With limits 0 and 10, a centre at 3 is 3 from the start and 7 from the end, so the start is
  // set; a centre at 5 is a tie and sets both ends.
  if (_Level == kUniformEndLevel) {
    QORPCurve* pcurve = nullptr;
    QORCrvLimits limits;
    iC->GetLocation()->GetPCurve(&pcurve, &limits);
    const double toStart = std::fabs(iCentre - limits.GetLow().GetParam());
    const double toEnd = std::fabs(iCentre - limits.GetHigh().GetParam());
    if (toStart <= toEnd) iC->SetUniformAtEnd(1, 1);
    if (toEnd <= toStart) iC->SetUniformAtEnd(0, 1);
  }
  const double scale = Tolerance().GetScaleFactor();
  // The G0 threshold grows with the scale, the G1 one is fixed and the G2 one falls with the
  // square of the scale. At a scale of 0.001 they are 1e-19, 1e-16 and 1e-10.
  if (iTolG0 > kNoZone * scale) {
    iC->AddG0RelaxZone(lo, hi, iTolG0);
    iC->AddG0RelaxZoneContact(contactLo, contactHi);
    RaiseEntry(_Builder->GetInitialG0Measures(), iIndex, iTolG0);
  }
  if (iTolG1 > kNoZone) {
    iC->AddG1RelaxZone(lo, hi, iTolG1);
    iC->AddG1RelaxZoneContact(contactLo, contactHi);
  }
  if (iTolG2 > kNoZone / (scale * scale)) {
    // At level 0 the curvature zone is still recorded, but with a tolerance of 0.0 in place of the
    // one passed in.
    iC->AddG2RelaxZone(lo, hi, _Level == 0 ? 0.0 : iTolG2);
    iC->AddG2RelaxZoneContact(contactLo, contactHi);
  }
  return kSuccess;
}

// Relaxes the constraint between its start and end contact parameters, which mapx in mode 1 turns
// into those of the curve on the surface. Unlike RelaxAroundPoint it leaves the start tables to
// its caller and opens a zone for any tolerance above zero.
int QORBuildPlateDeformControl::RelaxWholeConstraint(QORCurveConstraint* iC, int iIndex,
                                                     double iTolG0, double iTolG1, double iTolG2) {
  if (!iC || !iC->GetContact()) return staticErrorPtrNULL(QOR_HERE, kFailure);
  const double t0 = iC->GetStartParam(), t1 = iC->GetEndParam();
  const double s0 = _Builder->mapx(1, iIndex, t0, iC->IsSameSense(), 0);
  const double s1 = _Builder->mapx(1, iIndex, t1, iC->IsSameSense(), 0);
  if (!_LocalToleranceZones) {
    iC->SetUniformAtEnd(1, 1);
    iC->SetUniformAtEnd(0, 1);
  }
  if (iTolG0 > 0.0) {
    iC->AddG0RelaxZone(s0, s1, iTolG0);
    iC->AddG0RelaxZoneContact(t0, t1);
  }
  if (iTolG1 > 0.0) {
    iC->AddG1RelaxZone(s0, s1, iTolG1);
    iC->AddG1RelaxZoneContact(t0, t1);
  }
  if (iTolG2 > 0.0) {
    iC->AddG2RelaxZone(s0, s1, iTolG2);
    iC->AddG2RelaxZoneContact(t0, t1);
  }
  return kSuccess;
}

// What an incompatibility relaxes: which of its two constraints, over which radius, to
// which tolerances, and whether the start tables follow.
struct QORBuildPlateDeformControl::RelaxationPlan {
  int index[2] = {0, 0};
  QORCurveConstraint* constraint[2] = {nullptr, nullptr};
  // Crossing parameters on the curves on the surface, in the same parameter as the radii r.
  double centre[2] = {0.0, 0.0};
  bool both = false;  // both constraints bound
  bool target[2] = {false, false};
  double r[2] = {0.0, 0.0};
  double tol0 = kNoTolerance, tol1 = kNoTolerance, tol2 = kNoTolerance;
  // Matters when the two are not both bound: RelaxPlanned works around the crossing for two bound
  // constraints in any case.
  bool ball = false;  // a zone around the crossing, not the whole constraint
  bool raiseG0 = false, raiseG2 = false;
  double value = 0.0;
};

// Works in two steps: PlanRelaxation fills the plan without touching the constraints, then
// RelaxPlanned acts on each target. A kind that PlanRelaxation does not know changes nothing and
// still counts as success.
int QORBuildPlateDeformControl::ApplyIncompatibility(QORPlateConstraintNode& /*iNode*/,
                                                     QORFillingIncompatibility* iRecord,
                                                     const QORCurveConstraintList& iList) {
  if (!iRecord) return staticErrorPtrNULL(QOR_HERE, kFailure);
  RelaxationPlan plan;
  plan.index[0] = iRecord->GetIndex1(), plan.index[1] = iRecord->GetIndex2();
  plan.constraint[0] = ConstraintAt(iList, plan.index[0]);
  plan.constraint[1] = ConstraintAt(iList, plan.index[1]);
  if (!plan.constraint[0] || !plan.constraint[1]) return staticErrorPtrNULL(QOR_HERE, kFailure);
  plan.centre[0] = iRecord->GetParam1(), plan.centre[1] = iRecord->GetParam2();
  plan.value = iRecord->GetValue();
  if (!PlanRelaxation(*iRecord, plan)) return kSuccess;
  for (int k = 0; k < 2; ++k)
    if (plan.target[k]) RelaxPlanned(plan, k);
  return kSuccess;
}

// The zones of each kind of incompatibility. @return false for an unknown kind.
bool QORBuildPlateDeformControl::PlanRelaxation(const QORFillingIncompatibility& iRecord,
                                                RelaxationPlan& ioPlan) {
  // A bound first and an inner second constraint make relax {false, true}; two bound or two inner
  // ones make it {true, true}.
  const bool b1 = ioPlan.constraint[0]->_IsBound != 0, b2 = ioPlan.constraint[1]->_IsBound != 0;
  const bool both = b1 && b2;
  ioPlan.both = both;
  // Between a bound and an inner constraint only the inner one gives way.
  const bool relax[2] = {!(b1 && !b2), !(b2 && !b1)};
  const double radius[2] = {iRecord.GetParamRadius1(), iRecord.GetParamRadius2()};
  const double value = ioPlan.value;
  const bool distinct = ioPlan.index[1] != ioPlan.index[0];
  auto choose = [&](int k, double iRadius) { ioPlan.target[k] = true, ioPlan.r[k] = iRadius; };
  // Exactly one constraint gives way: radii 0 and 0.2 choose the second with 0.2, while 0.1 and
  // 0.2 choose the first with 0.1.
  auto firstWithRadius = [&] { radius[0] > 0.0 ? choose(0, radius[0]) : choose(1, radius[1]); };
  switch (iRecord.GetType()) {
    case G0G0:
      ioPlan.tol0 = value, ioPlan.tol1 = kG0G0ZoneG1, ioPlan.tol2 = kG0G0ZoneG2;
      if (!_LocalToleranceZones && both) {
        choose(0, radius[0]);
        if (distinct) choose(1, radius[1]);
      } else if (!_LocalToleranceZones) {
        if (relax[0]) choose(0, 0.0);
        if (relax[1]) choose(1, 0.0);
      } else {
        if (relax[0]) choose(0, radius[0]);
        if (relax[1] && distinct) choose(1, radius[1]);
        ioPlan.raiseG0 = true;
      }
      ++_NbG0G0Incompatibilities;
      return true;
    case G0G1:
      ioPlan.tol2 = kTangencyZoneG2;
      // Here the position gives way instead of the tangency: tol1 stays unset, and ball sends the
      // constraint to RelaxAroundPoint although the two are not both bound.
      if (!_LocalToleranceZones && !both) {
        ioPlan.tol0 = value, ioPlan.ball = true;
        if (relax[0]) choose(0, 0.0);
        if (relax[1]) choose(1, 0.0);
      } else {
        ioPlan.tol1 = value;
        firstWithRadius();
      }
      ++_NbG0G1Incompatibilities;
      return true;
    case G1G1:
      // tol0 stays unset, so the position is still held inside these zones while tangency and
      // curvature are loosened.
      ioPlan.tol1 = value, ioPlan.tol2 = kTangencyZoneG2;
      if (relax[0]) choose(0, radius[0]);
      if (relax[1] && distinct) choose(1, radius[1]);
      ++_NbG1G1Incompatibilities;
      return true;
    case G2G0:
      if (!both) {
        ioPlan.tol0 = value, ioPlan.ball = true;
        if (relax[0]) choose(0, 0.0);
        if (relax[1]) choose(1, 0.0);
      } else {
        ioPlan.tol2 = value;
        firstWithRadius();
        // The comparison is strict: level 3 keeps the start G2 entries and level 4 raises them.
        ioPlan.raiseG2 = _Level > kLastLevelKeepingG2Start;
      }
      return true;
    case G2G2:
      ioPlan.tol2 = value;
      choose(0, radius[0]);
      if (distinct) choose(1, radius[1]);
      ioPlan.raiseG2 = _Level > kLastLevelKeepingG2Start;
      ++_NbG2G2Incompatibilities;
      return true;
    default:
      return false;
  }
}

// The zone of constraint k of the plan: around the crossing, or the whole constraint.
void QORBuildPlateDeformControl::RelaxPlanned(const RelaxationPlan& iPlan, int k) {
  const int index = iPlan.index[k];
  if (iPlan.raiseG0) RaiseEntry(_Builder->GetInitialG0Measures(), index, iPlan.value);
  if (iPlan.raiseG2) RaiseEntry(_Builder->GetInitialG2Measures(), index, iPlan.value);
  // The plan's radii and centres count in this branch alone; the other one relaxes from end to end
  // and ignores them.
  if (iPlan.both || iPlan.ball) {
    if (Verbose() && !iPlan.both)
      QORHYXOutput::GetOut() << "\t**** Sur " << index << " TolG0 : " << iPlan.tol0
                             << "  Dans une boule de  : " << iPlan.r[k] << QORendl;
    RelaxAroundPoint(iPlan.constraint[k], index, iPlan.r[k], iPlan.centre[k], iPlan.tol0,
                     iPlan.tol1, iPlan.tol2);
    return;
  }
  if (Verbose())
    QORHYXOutput::GetOut() << "\t**** Sur " << index << " TolG0 : " << iPlan.tol0 << QORendl;
  RelaxWholeConstraint(iPlan.constraint[k], index, iPlan.tol0, iPlan.tol1, iPlan.tol2);
  // RelaxWholeConstraint does not touch the start table, so the entry is raised here;
  // RelaxAroundPoint raises it itself.
  RaiseEntry(_Builder->GetInitialG0Measures(), index, iPlan.tol0);
}
