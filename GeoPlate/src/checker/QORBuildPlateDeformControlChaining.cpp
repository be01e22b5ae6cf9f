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
// Two tangents closer than this (radians) continue each other.
constexpr double kTangentAngle = 0.0017;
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

unsigned char QORBuildPlateDeformControl::TestJunction(QORCurveConstraint* iA,
                                                       QORCurveConstraint* iB, int* oEndOfB,
                                                       double* ioMinDistance, unsigned char iApply,
                                                       double* oParams) {
  if (!iA || !iB || !oEndOfB || !ioMinDistance) return staticErrorPtrNULL(QOR_HERE, 0);
  QORICContact* contactA = iA->GetContact();
  QORICContact* contactB = iB->GetContact();
  QORCContactLocation* locA = iA->GetLocation();
  QORCContactLocation* locB = iB->GetLocation();
  if (!contactA || !contactB || !locA || !locB) return staticErrorPtrNULL(QOR_HERE, 0);
  const bool tangentTest = _TangentAngleTest || _TangentCuttingTest;
  if ((tangentTest || _ChainingOnSupports) && (!HasPCurve(locA) || !HasPCurve(locB)))
    return staticErrorPtrNULL(QOR_HERE, 0);

  const double eps = Tolerance().GetScaleFactor() * kJunctionZoneHalfWidth;
  const double tolA = StartToleranceG0(iA), tolB = StartToleranceG0(iB);
  double tol = std::max(tolA, tolB);
  if (iApply && oParams) oParams[2] = tol;

  const int senseA = iA->GetChainSense();
  const double pA = senseA == 0 ? iA->GetEndParam() : iA->GetStartParam();
  const double sB = iB->GetStartParam(), eB = iB->GetEndParam();
  unsigned char g1A = 0, g1B = 0;
  _Builder->IsContactOrderAvailable(contactA, 1, &g1A);
  _Builder->IsContactOrderAvailable(contactB, 1, &g1B);

  QORMathPoint PA, PB0, PB1;
  if (_ChainingOnSupports) {
    PA = PCurveEnd(locA, senseA == 0);
    PB0 = PCurveEnd(locB, false);
    PB1 = PCurveEnd(locB, true);
    tol = kSupportJunctionResolutions * _Factory->GetResolution();
  } else {
    double xyz[3];
    contactA->D0(pA, xyz);
    PA.SetCoord(xyz);
    contactB->D0(sB, xyz);
    PB0.SetCoord(xyz);
    contactB->D0(eB, xyz);
    PB1.SetCoord(xyz);
  }
  const double d0 = PA.DistanceTo(PB0), d1 = PA.DistanceTo(PB1);
  *ioMinDistance = std::min({*ioMinDistance, d0, d1});

  double pB = 0.0;
  if (d0 < tol) {
    *oEndOfB = 0, pB = sB;
  } else if (d1 < tol) {
    *oEndOfB = 1, pB = eB;
  } else {
    return 0;
  }

  if (iApply) {
    // The constraint with the finer position keeps its samples at the junction, unless
    // it loses the tangency the other imposes.
    const bool coarserB = _Builder->GetChainingEndTest() && tolB > tolA;
    const bool aDrops = (_Level <= 4 && !coarserB) || (tolB <= tolA && (!g1A || g1B));
    QORCurveConstraint* dropping = aDrops ? iA : iB;
    QORCurveConstraint* keeping = aDrops ? iB : iA;
    const double pDrop = aDrops ? pA : pB, pKeep = aDrops ? pB : pA;
    dropping->AddDropZoneContactBound(pDrop - eps);
    dropping->AddDropZoneContactBound(pDrop + eps);
    keeping->AddKeepZoneContactBound(pKeep - eps);
    keeping->AddKeepZoneContactBound(pKeep + eps);
    if (oParams) oParams[0] = pA, oParams[1] = pB;
  }

  if (tangentTest) {
    QORMathVector TA, TB;
    const int ra = contactA->D0Derivative(1, pA, &TA);
    const int rb = contactB->D0Derivative(1, pB, &TB);
    // The contact parameters serve as parameters of the curves on the surface here.
    QORMathPoint2D uvA, uvB;
    QORMathVector2D dA, dB;
    PCurveUV(locA, pA, uvA, dA);
    PCurveUV(locB, pB, uvB, dB);
    if (ra == 0 && rb == 0) {
      auto reduced = [](double a) { return a > M_PI ? a - M_PI : a; };
      const double a3 = reduced(std::fabs(TA.GetAngleTo(TB)));
      const double a2 = reduced(std::fabs(dA.GetAngleTo(dB)));
      const unsigned char tangent =
          uvA.DistanceTo(uvB) < eps && a2 < kTangentAngle && a3 < kTangentAngle ? 1 : 0;
      iA->SetUniformAtEnd(senseA != 0 ? 1 : 0, tangent);
      iB->SetUniformAtEnd(*oEndOfB == 0 ? 1 : 0, tangent);
    }
  }
  return 1;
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
