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

unsigned char QORBuildPlateDeformControl::Chainage(QORCurveConstraintList& ioList,
                                                   QORRawCollint& ioListOfBound,
                                                   QORRawCollint& ioIndexMap) {
  PositionMapScope positions(ioIndexMap);
  const unsigned char closedCheck = _Builder->IsClosedBoundaryCheckOn();
  const unsigned char search = _Builder->GetIntersectionSearch();
  const int n = ioList.Size();
  const int nb = ioListOfBound.Size();
  if (nb < 1) {
    _Builder->SetChainingGap(0.0);
    return 0;
  }

  // ---- the sense of the first boundary constraint
  QORCurveConstraint* first = ConstraintAt(ioList, ioListOfBound[1]);
  QORCurveConstraint* second = ConstraintAt(ioList, ioListOfBound[nb == 1 ? 1 : 2]);
  QORCurveConstraint* last = ConstraintAt(ioList, ioListOfBound[nb]);
  if (!first || !second || !last) return staticErrorPtrNULL(QOR_HERE, 0);
  auto meets = [&](QORCurveConstraint* iB) {
    int side = 0;
    double distance = kNoDistance;
    return TestJunction(first, iB, &side, &distance, 0, nullptr) != 0;
  };
  if (search || nb == 1 || (second != last && meets(second))) {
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

  // ---- each boundary constraint followed by the one it meets
  int firstBound = 0;
  for (int i = 1; i <= n && firstBound == 0; ++i) {
    QORCurveConstraint* c = ioList[i];
    if (c && c->GetLocation() && IsBound(c->GetLocation())) firstBound = i;
  }
  int joined = 0;
  bool stop = false;
  unsigned char found = 0;
  double gap = 0.0;
  for (int i = 1; i <= n && !stop; ++i) {
    QORCurveConstraint* A = ioList[i];
    if (!A || !A->GetLocation()) return staticErrorPtrNULL(QOR_HERE, 0);
    if (!IsBound(A->GetLocation())) continue;
    found = 0;
    gap = kNoDistance;
    const int next = search ? 0 : NextBoundConstraint(ioList, i);
    const int jFirst = search ? 1 : next, jLast = search ? n : next;
    int j = jFirst, side = 0;
    double params[3] = {0.0, 0.0, 0.0};
    for (; j >= 1 && j <= jLast && !found; ++j) {
      QORCurveConstraint* B = ioList[j];
      if (!B || !B->GetLocation()) return staticErrorPtrNULL(QOR_HERE, 0);
      if (j == i || !IsBound(B->GetLocation())) continue;
      found = TestJunction(A, B, &side, &gap, search ? 0 : 1, params);
      if (found) break;
    }
    if (!found) {
      stop = true;
      continue;
    }
    int positionB = j;
    if (j > i + 1) {
      ioList.Swap(j, i + 1);
      if (ioIndexMap.Size() == n) ioIndexMap.Swap(j, i + 1);
      positionB = i + 1;
    }
    if (i < n) ioList[i + 1]->SetChainSense(side);
    ++joined;
    if (j == firstBound && joined != nb && closedCheck) {
      _Builder->MarkSeveralClosedBoundaries();
      stop = true;
      found = 0;
    }
    if (!search) {
      QORCurveConstraint* B = ioList[positionB];
      const double t1 = _Builder->mapx(1, i, params[0], A->IsSameSense(), 0);
      const double t2 = _Builder->mapx(1, positionB, params[1], B->IsSameSense(), 0);
      RecordCrossingNode(i, A, params[0], t1, positionB, B, params[1], t2, params[2]);
    }
  }

  // The smallest distance met by the last boundary constraint handled: at a closed
  // chain, the closing junction.
  _Builder->SetChainingGap(gap);
  QORHYXOutput::GetOut() << (found == 1 ? "les courbes sont jointives"
                                        : "les courbes ne sont pas jointives ")
                         << QORendl;
  QORRawCollint bounds;
  for (int i = 1; i <= n; ++i) {
    QORCurveConstraint* c = ioList[i];
    if (c && c->GetLocation() && IsBound(c->GetLocation())) bounds.Append(i);
  }
  if (bounds.Size() != nb && Verbose())
    QORHYXOutput::GetOut() << " Chainage :: Suspect SizeBounds!=iListOfBound.Size() " << QORendl;
  ioListOfBound = bounds;
  return found;
}
