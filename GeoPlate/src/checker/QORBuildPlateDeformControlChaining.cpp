// The chaining of the boundary curves: each boundary constraint followed by the one its
// junction end meets, the last coming back to the first.
#include <algorithm>
#include <cmath>

#include "GeoPlate/src/checker/QORBuildPlateDeformControl.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "QORCContactLocation.h"
#include "QORICContact.h"
#include "QORSurfGeoErrorMessg.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORPCurve.h"
#include "math/QORTolerance.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
// The junction zones and the tangency test of the surface points: this times the scale.
constexpr double kJunctionZoneHalfWidth = 1e-6;
// On the supports, ends closer than this many factory resolutions meet.
constexpr double kSupportJunctionResolutions = 10.0;
constexpr double kNoDistance = 1.0e30;

bool IsBound(QORCContactLocation* iLoc) {
  unsigned char bound = 0;
  iLoc->GetIsBound(&bound);
  return bound == 1;
}

double StartToleranceG0(QORCurveConstraint* iC) {
  double tol = 0.0;
  iC->GetContact()->GetToleranceG0(iC->GetStartParam(), &tol);
  return tol;
}

// The point of a curve on a surface at one of its limits.
QORMathPoint PCurveEnd(QORCContactLocation* iLoc, bool iAtEnd) {
  QORPCurve* pcurve = nullptr;
  QORCrvLimits limits;
  iLoc->GetPCurve(&pcurve, &limits);
  return pcurve->EvalPoint((iAtEnd ? limits.GetEndParam() : limits.GetStartParam()).GetParam());
}

bool HasPCurve(QORCContactLocation* iLoc) {
  QORPCurve* pcurve = nullptr;
  QORCrvLimits limits;
  iLoc->GetPCurve(&pcurve, &limits);
  return pcurve != nullptr;
}

// The (u, v) and (du, dv) of the location's curve on the surface at t.
void PCurveUV(QORCContactLocation* iLoc, double iT, QORMathPoint2D& oUV, QORMathVector2D& oD) {
  QORPCurve* pcurve = nullptr;
  QORCrvLimits limits;
  iLoc->GetPCurve(&pcurve, &limits);
  pcurve->EvalUVAt(iT, 1, oUV, &oD, nullptr);
}

// The inverse of a permutation of 1 .. n, in place; anything else is left as it is.
void InvertPermutation(QORRawCollint& ioMap) {
  const int n = ioMap.Size();
  QORRawCollint inverse;
  for (int i = 1; i <= n; ++i) inverse.Append(0);
  for (int i = 1; i <= n; ++i) {
    const int v = ioMap[i];
    if (v < 1 || v > n || inverse[v] != 0) return;
    inverse[v] = i;
  }
  ioMap = inverse;
}

// Inside the chaining the map leads from a position to the caller's index, so that its
// entries travel with the constraints; outside it leads the other way.
class PositionMapScope {
 public:
  explicit PositionMapScope(QORRawCollint& ioMap) : _Map(ioMap) { InvertPermutation(_Map); }
  ~PositionMapScope() { InvertPermutation(_Map); }
  PositionMapScope(const PositionMapScope&) = delete;
  PositionMapScope& operator=(const PositionMapScope&) = delete;

 private:
  QORRawCollint& _Map;
};
}  // namespace

int QORBuildPlateDeformControl::NextBoundConstraint(const QORCurveConstraintList& iList, int i) {
  const int n = iList.Size();
  auto bound = [&](int j, bool& oMissing) {
    QORCurveConstraint* c = iList[j];
    oMissing = !c || !c->GetLocation();
    return !oMissing && IsBound(c->GetLocation());
  };
  bool missing = false;
  for (int j = i + 1; j <= n; ++j) {
    if (bound(j, missing)) return j;
    if (missing) return staticErrorPtrNULL(QOR_HERE, 0);
  }
  if (i < 2) return 0;
  for (int j = 1; j <= i - 1; ++j) {
    if (bound(j, missing)) return j;
    if (missing) return staticErrorPtrNULL(QOR_HERE, 0);
  }
  return 0;
}

// One junction test: the end of A that the chain leaves by, both ends of B, and what
// was measured between them.
struct QORBuildPlateDeformControl::Junction {
  QORCurveConstraint* A;
  QORCurveConstraint* B;
  QORICContact* contactA;
  QORICContact* contactB;
  QORCContactLocation* locA;
  QORCContactLocation* locB;
  double eps = 0.0;               // half width of the zones; (u, v) bound of a tangency
  double tolA = 0.0, tolB = 0.0;  // G0 tolerances at the starts of the contacts
  double tol = 0.0;               // ends closer than this meet
  int senseA = 0;
  double pA = 0.0;                 // A's junction end
  double sB = 0.0, eB = 0.0;       // B's start and end
  double pB = 0.0;                 // B's end met
  unsigned char g1A = 0, g1B = 0;  // tangency available on each contact
  double d0 = 0.0, d1 = 0.0;       // from A's junction end to B's start and end
};

unsigned char QORBuildPlateDeformControl::TestJunction(QORCurveConstraint* iA,
                                                       QORCurveConstraint* iB, int* oEndOfB,
                                                       double* ioMinDistance, unsigned char iApply,
                                                       double* oParams) {
  if (!iA || !iB || !oEndOfB || !ioMinDistance) return staticErrorPtrNULL(QOR_HERE, 0);
  Junction j{iA, iB, iA->GetContact(), iB->GetContact(), iA->GetLocation(), iB->GetLocation()};
  if (!j.contactA || !j.contactB || !j.locA || !j.locB) return staticErrorPtrNULL(QOR_HERE, 0);
  const bool tangentTest = _TangentAngleTest || _TangentCuttingTest;
  if ((tangentTest || _ChainingOnSupports) && (!HasPCurve(j.locA) || !HasPCurve(j.locB)))
    return staticErrorPtrNULL(QOR_HERE, 0);

  ReadJunctionEnds(j);
  if (iApply && oParams) oParams[2] = j.tol;
  MeasureJunction(j);
  *ioMinDistance = std::min({*ioMinDistance, j.d0, j.d1});
  if (j.d0 < j.tol) {
    *oEndOfB = 0, j.pB = j.sB;
  } else if (j.d1 < j.tol) {
    *oEndOfB = 1, j.pB = j.eB;
  } else {
    return 0;
  }
  if (iApply) {
    MarkJunctionZones(j);
    if (oParams) oParams[0] = j.pA, oParams[1] = j.pB;
  }
  if (tangentTest) MarkJunctionTangency(j, *oEndOfB);
  return 1;
}

// The tolerances, A's junction end by its chain sense, and B's two ends.
void QORBuildPlateDeformControl::ReadJunctionEnds(Junction& ioJ) {
  ioJ.eps = Tolerance().GetScaleFactor() * kJunctionZoneHalfWidth;
  ioJ.tolA = StartToleranceG0(ioJ.A), ioJ.tolB = StartToleranceG0(ioJ.B);
  ioJ.tol = std::max(ioJ.tolA, ioJ.tolB);
  ioJ.senseA = ioJ.A->GetChainSense();
  ioJ.pA = ioJ.senseA == 0 ? ioJ.A->GetEndParam() : ioJ.A->GetStartParam();
  ioJ.sB = ioJ.B->GetStartParam(), ioJ.eB = ioJ.B->GetEndParam();
  _Builder->IsContactOrderAvailable(ioJ.contactA, 1, &ioJ.g1A);
  _Builder->IsContactOrderAvailable(ioJ.contactB, 1, &ioJ.g1B);
}

// The distances from A's junction end to B's ends: between the contacts' points, or on
// the supports between the ends of the curves on them, within a few resolutions.
void QORBuildPlateDeformControl::MeasureJunction(Junction& ioJ) const {
  QORMathPoint PA, PB0, PB1;
  if (_ChainingOnSupports) {
    PA = PCurveEnd(ioJ.locA, ioJ.senseA == 0);
    PB0 = PCurveEnd(ioJ.locB, false);
    PB1 = PCurveEnd(ioJ.locB, true);
    ioJ.tol = kSupportJunctionResolutions * _Factory->GetResolution();
  } else {
    double xyz[3] = {0.0, 0.0, 0.0};  // a contact without geometry writes nothing
    ioJ.contactA->D0(ioJ.pA, xyz);
    PA.SetCoord(xyz);
    ioJ.contactB->D0(ioJ.sB, xyz);
    PB0.SetCoord(xyz);
    ioJ.contactB->D0(ioJ.eB, xyz);
    PB1.SetCoord(xyz);
  }
  ioJ.d0 = PA.DistanceTo(PB0), ioJ.d1 = PA.DistanceTo(PB1);
}

// The constraint with the finer position keeps its samples at the junction, unless it
// loses the tangency the other imposes.
void QORBuildPlateDeformControl::MarkJunctionZones(const Junction& iJ) const {
  const bool coarserB = _Builder->GetChainingEndTest() && iJ.tolB > iJ.tolA;
  const bool aDrops = (_Level <= 4 && !coarserB) || (iJ.tolB <= iJ.tolA && (!iJ.g1A || iJ.g1B));
  QORCurveConstraint* dropping = aDrops ? iJ.A : iJ.B;
  QORCurveConstraint* keeping = aDrops ? iJ.B : iJ.A;
  const double pDrop = aDrops ? iJ.pA : iJ.pB, pKeep = aDrops ? iJ.pB : iJ.pA;
  dropping->AddDropZoneContactBound(pDrop - iJ.eps);
  dropping->AddDropZoneContactBound(pDrop + iJ.eps);
  keeping->AddKeepZoneContactBound(pKeep - iJ.eps);
  keeping->AddKeepZoneContactBound(pKeep + iJ.eps);
}

// The two ends continue each other when they meet on the surface too and both their
// tangents in space and on the surface are parallel; each end met is marked either way.
void QORBuildPlateDeformControl::MarkJunctionTangency(const Junction& iJ, int iEndOfB) const {
  QORMathVector TA, TB;
  const int ra = iJ.contactA->D0Derivative(1, iJ.pA, &TA);
  const int rb = iJ.contactB->D0Derivative(1, iJ.pB, &TB);
  // The contact parameters serve as parameters of the curves on the surface here.
  QORMathPoint2D uvA, uvB;
  QORMathVector2D dA, dB;
  PCurveUV(iJ.locA, iJ.pA, uvA, dA);
  PCurveUV(iJ.locB, iJ.pB, uvB, dB);
  if (ra != 0 || rb != 0) return;
  const unsigned char tangent =
      uvA.DistanceTo(uvB) < iJ.eps && AreTangent(dA.GetAngleTo(dB)) && AreTangent(TA.GetAngleTo(TB))
          ? 1
          : 0;
  iJ.A->SetUniformAtEnd(iJ.senseA != 0 ? 1 : 0, tangent);
  iJ.B->SetUniformAtEnd(iEndOfB == 0 ? 1 : 0, tangent);
}

// The running state of one chaining.
struct QORBuildPlateDeformControl::ChainWalk {
  QORCurveConstraintList& list;
  QORRawCollint& indexMap;
  bool search = false;       // every constraint tried, not only the next boundary
  bool closedCheck = false;  // a chain closing before its end marks several boundaries
  int n = 0, nb = 0;         // constraints, boundary constraints
  int firstBound = 0;        // position of the first boundary constraint
  int joined = 0;
  unsigned char found = 0;  // of the last boundary constraint handled
  double gap = 0.0;         // its smallest distance met
  bool stop = false;
};

unsigned char QORBuildPlateDeformControl::Chainage(QORCurveConstraintList& ioList,
                                                   QORRawCollint& ioListOfBound,
                                                   QORRawCollint& ioIndexMap) {
  PositionMapScope positions(ioIndexMap);
  ChainWalk w{ioList, ioIndexMap};
  w.closedCheck = _Builder->IsClosedBoundaryCheckOn() != 0;
  w.search = _Builder->GetIntersectionSearch() != 0;
  w.n = ioList.Size();
  w.nb = ioListOfBound.Size();
  if (w.nb < 1) {
    _Builder->SetChainingGap(0.0);
    return 0;
  }
  if (!ChooseFirstSense(w, ioListOfBound)) return staticErrorPtrNULL(QOR_HERE, 0);
  if (const QORRawCollint bounds = BoundPositions(ioList); bounds.Size() > 0)
    w.firstBound = bounds[1];
  for (int i = 1; i <= w.n && !w.stop; ++i)
    if (!JoinNextBoundary(w, i)) return staticErrorPtrNULL(QOR_HERE, 0);

  // The smallest distance met by the last boundary constraint handled: at a closed
  // chain, the closing junction.
  _Builder->SetChainingGap(w.gap);
  QORHYXOutput::GetOut() << (w.found == 1 ? "les courbes sont jointives"
                                          : "les courbes ne sont pas jointives ")
                         << QORendl;
  QORRawCollint bounds = BoundPositions(ioList);
  if (bounds.Size() != w.nb && Verbose())
    QORHYXOutput::GetOut() << " Chainage :: Suspect SizeBounds!=iListOfBound.Size() " << QORendl;
  ioListOfBound = bounds;
  return w.found;
}

QORRawCollint QORBuildPlateDeformControl::BoundPositions(const QORCurveConstraintList& iList) {
  QORRawCollint bounds;
  for (int i = 1; i <= iList.Size(); ++i) {
    QORCurveConstraint* c = iList[i];
    if (c && c->GetLocation() && IsBound(c->GetLocation())) bounds.Append(i);
  }
  return bounds;
}

// The sense of the first boundary constraint: the one that meets the second, else the
// reverse when it meets the last.
bool QORBuildPlateDeformControl::ChooseFirstSense(const ChainWalk& w,
                                                  const QORRawCollint& iListOfBound) {
  const int nb = w.nb;
  QORCurveConstraint* first = ConstraintAt(w.list, iListOfBound[1]);
  QORCurveConstraint* second = ConstraintAt(w.list, iListOfBound[nb == 1 ? 1 : 2]);
  QORCurveConstraint* last = ConstraintAt(w.list, iListOfBound[nb]);
  if (!first || !second || !last) return false;
  auto meets = [&](QORCurveConstraint* iB) {
    int side = 0;
    double distance = kNoDistance;
    return TestJunction(first, iB, &side, &distance, 0, nullptr) != 0;
  };
  if (w.search || nb == 1 || (second != last && meets(second))) {
    first->SetChainSense(0);
  } else if (meets(last)) {
    first->SetChainSense(1);
  } else {
    first->SetChainSense(1);
    if (second != last && meets(second)) {
      first->SetChainSense(1);
    } else if (meets(last)) {
      first->SetChainSense(0);
    } else {
      first->SetChainSense(0);
      if (Verbose()) QORHYXOutput::GetOut() << " Sens de la premiere courbe indefini " << QORendl;
    }
  }
  return true;
}

// Boundary constraint i followed by the one it meets, brought to position i + 1.
bool QORBuildPlateDeformControl::JoinNextBoundary(ChainWalk& w, int i) {
  QORCurveConstraint* A = w.list[i];
  if (!A || !A->GetLocation()) return false;
  if (!IsBound(A->GetLocation())) return true;
  w.found = 0;
  w.gap = kNoDistance;
  int j = 0, side = 0;
  double params[3] = {0.0, 0.0, 0.0};
  if (!FindJunction(w, i, j, side, params)) return false;
  if (!w.found) {
    w.stop = true;
    return true;
  }
  int positionB = j;
  if (j > i + 1) {
    w.list.Swap(j, i + 1);
    if (w.indexMap.Size() == w.n) w.indexMap.Swap(j, i + 1);
    positionB = i + 1;
  }
  if (i < w.n) w.list[i + 1]->SetChainSense(side);
  ++w.joined;
  if (j == w.firstBound && w.joined != w.nb && w.closedCheck) {
    _Builder->MarkSeveralClosedBoundaries();
    w.stop = true;
    w.found = 0;
  }
  if (!w.search) {
    QORCurveConstraint* B = w.list[positionB];
    const double t1 = _Builder->mapx(1, i, params[0], A->IsSameSense(), 0);
    const double t2 = _Builder->mapx(1, positionB, params[1], B->IsSameSense(), 0);
    RecordCrossingNode(i, A, params[0], t1, positionB, B, params[1], t2, params[2]);
  }
  return true;
}

// The boundary constraint that meets A at position i: the next one, or any with the
// search. @return false on a missing object.
bool QORBuildPlateDeformControl::FindJunction(ChainWalk& w, int i, int& oJ, int& oSide,
                                              double* oParams) {
  QORCurveConstraint* A = w.list[i];
  const int next = w.search ? 0 : NextBoundConstraint(w.list, i);
  const int jFirst = w.search ? 1 : next, jLast = w.search ? w.n : next;
  for (int j = jFirst; j >= 1 && j <= jLast; ++j) {
    QORCurveConstraint* B = w.list[j];
    if (!B || !B->GetLocation()) return false;
    if (j == i || !IsBound(B->GetLocation())) continue;
    w.found = TestJunction(A, B, &oSide, &w.gap, w.search ? 0 : 1, oParams);
    if (w.found) {
      oJ = j;
      return true;
    }
  }
  return true;
}
