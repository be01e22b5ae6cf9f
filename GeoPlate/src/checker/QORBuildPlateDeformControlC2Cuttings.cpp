// The C2 cuttings: knot values of the plate where two constraints at a node cannot share
// one surface up to curvature, or at the ends that continue each other tangentially.
#include <algorithm>
#include <cmath>

#include "GeoPlate/src/checker/QORBuildPlateDeformControl.h"
#include "GeoPlate/src/checker/QORContactCurve.h"
#include "GeoPlate/src/checker/QORCurveCurvature.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "QORCContactLocation.h"
#include "QORICContact.h"
#include "QORSurfGeoErrorMessg.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORSurface.h"
#include "math/QORTolerance.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
// The C2 test scales with the surface size L: a1 = 0.1 / L, a2 = 0.001 / L².
constexpr double kFirstScale = 0.1;
constexpr double kSecondScale = 0.001;
// The smallest size, times the resolution; and the floor of the norms of normals.
constexpr double kLeastSize = 1e-06;
constexpr double kLeastNormal = 1e-06;
// Two support normals count as parallel.
constexpr double kParallelNormals = 0.99;
// The plane of two tangents must make less than this with the normals (0.5 × 0.9 × π).
constexpr double kPlaneAngle = 0.45 * M_PI;
// Derivatives and curvature gaps below this over the scale are not tested.
constexpr double kLeastTested = 1.73205e-05;
// Two curvatures of one sign: their product above this over the squared scale.
constexpr double kSameSignProduct = 1e-19;
// The merge distance: twice the larger of a fraction of the range and of the scale.
constexpr double kMergeRangeFraction = 0.0005;
constexpr double kMergeScaleFraction = 0.005;
// Above this level close U values are merged.
constexpr int kMergeLevel = 9;

double MergeDistance(double iLow, double iHigh, double iScale) {
  return 2.0 * std::max(kMergeRangeFraction * (iHigh - iLow), kMergeScaleFraction * iScale);
}

QORMathVector Unit(const QORMathVector& iV, double iFloor) {
  const double norm = iV.Norm();
  return norm > iFloor ? iV / norm : iV;
}

// What one constraint of a node brings to the C2 test.
struct Branch {
  bool present = false;
  bool g1 = false;
  QORMathVector normal, d1, d2;
};

Branch ReadBranch(QORBuildPlateDeformServices& iBuilder, QORCurveConstraint* iC, double iT) {
  Branch b;
  if (!iC || !iC->GetContact()) return b;
  QORICContact* contact = iC->GetContact();
  b.present = true;
  unsigned char g1 = 0;
  iBuilder.IsContactOrderAvailable(contact, 1, &g1);
  b.g1 = g1 != 0;
  if (b.g1) {
    b.normal = Unit(QORContactNormal(contact, iT), kLeastNormal);
  }
  contact->D0Derivative(1, iT, &b.d1);
  contact->D0Derivative(2, iT, &b.d2);
  return b;
}

// The normal that both constraints of a pair impose, when they impose one.
bool ReferenceNormal(const Branch& iA, const Branch& iB, QORMathVector& oNormal) {
  if (iA.g1 && iB.g1) {
    if (std::fabs(iA.normal.Dot(iB.normal)) <= kParallelNormals) return false;
    oNormal = Unit(0.5 * (iA.normal + iB.normal), kLeastNormal);
    return true;
  }
  if (iA.g1) return oNormal = iA.normal, true;
  if (iB.g1) return oNormal = iB.normal, true;
  return false;
}
}  // namespace

unsigned char QORBuildPlateDeformControl::CheckC2AtCrossing(
    const QORMathVector& iD1a, const QORMathVector& iD1b, const QORMathVector& iD2a,
    const QORMathVector& iD2b, double iTolG0, double iA1, double iA2, const QORMathVector& iNormal,
    double iAngle, const QORMathVector* iRefNormal) {
  const double eps = kLeastTested / Tolerance().GetScaleFactor();
  if (iD1a.Norm() < eps || iD1b.Norm() < eps) return 1;
  const QORCurveCurvature a(iD1a, iD2a), b(iD1b, iD2b);
  const QORMathVector dK = b.curvature - a.curvature;
  if (dK.Norm() < eps) return 1;
  const double s = iNormal.Dot(dK);
  const double t = iRefNormal ? iRefNormal->Dot(dK) : 0.0;
  const QORMathVector X = a.tangent.Cross(b.tangent);
  const double sinA = X.Norm();

  // Nearly parallel tangents: the normal curvatures must agree within what a deviation
  // of tG0 over the scale a2 allows.
  if (sinA < std::sqrt(8.0 * iTolG0 * iA1)) {
    const double bound = 64.0 * iTolG0 * iA2 * iA2;
    return std::pow(std::fabs(s), 3) < bound && (!iRefNormal || std::pow(std::fabs(t), 3) < bound);
  }
  const QORMathVector Xn = X / sinA;
  const double c = std::cos(iAngle);
  if (std::fabs(iNormal.Dot(Xn)) <= c) return 0;
  if (iRefNormal && std::fabs(iRefNormal->Dot(Xn)) <= c) return 0;
  // Two curves through one point at the angle A lie on one surface up to curvature when
  // their curvatures in the plane of their tangents fit one second fundamental form.
  const double ka = Xn.Dot(a.curvature), kb = Xn.Dot(b.curvature);
  const double cos2 = 1.0 - sinA * sinA;
  const double scale = Tolerance().GetScaleFactor();
  const double m = ka * kb < kSameSignProduct / (scale * scale)
                       ? std::fabs(ka + kb)
                       : std::max(std::fabs(ka), std::fabs(kb));
  const double lhs = (ka * ka + kb * kb - 2.0 * ka * kb * cos2) / ((1.0 + cos2) * sinA * sinA);
  return lhs <= (m + iA1) * (m + iA1) ? 1 : 0;
}

void QORBuildPlateDeformControl::MergeAndSnap(QORRawColldouble& ioValues, double iDistance,
                                              bool iMerge, const QORKnotVector* iKnots,
                                              const char* iTrace) {
  if (iMerge && !ioValues.IsEmpty()) {
    ioValues.QuickSort();
    QORRawColldouble merged;
    double first = ioValues[1], sum = 0.0;
    int count = 0;
    for (double x : ioValues) {
      if (count > 0 && x - first >= iDistance) {
        merged.Append(sum / count);
        first = x, sum = 0.0, count = 0;
      }
      sum += x;
      ++count;
    }
    merged.Append(sum / count);
    if (Verbose())
      QORHYXOutput::GetOut() << ioValues.Size() << " Size discontinuite C2 detectees mais "
                             << merged.Size() << iTrace << QORendl;
    ioValues = merged;
  }
  if (!iKnots || iKnots->GetNumberOfKnots() <= 2) return;
  // Each inner knot takes the first value close to it.
  for (int k = 2; k <= iKnots->GetNumberOfKnots() - 1; ++k) {
    const double t = iKnots->GetKnot(k);
    for (double& x : ioValues)
      if (std::fabs(t - x) < iDistance) {
        x = t;
        break;
      }
  }
}

int QORBuildPlateDeformControl::ComputeC2Cuttings(
    const QORCurveConstraintList& iList, std::vector<double>& oCutU, std::vector<double>& oCutV,
    std::vector<double>& oKeptU, std::vector<double>& oKeptV, const double* iSize) {
  _InitSurface = _Builder->GetInitialSurface();
  if (!_InitSurface) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (!_NodesUpToDate && UpdateNodes(iList) != kSuccess) return kFailure;
  oCutU.clear(), oCutV.clear(), oKeptU.clear(), oKeptV.clear();
  _CuttingU.RemoveAll();
  _CuttingV.RemoveAll();
  QORRawColldouble keptU, keptV;
  if (_TangentCuttingTest) {
    CollectTangentCuttings(iList);
  } else {
    const double L = iSize ? *iSize : 0.0;
    if (L < Tolerance().GetResolution() * kLeastSize) return kFailure;
    const double a1 = kFirstScale / L, a2 = kSecondScale / (L * L);
    for (const auto& node : _Nodes) {
      const bool ok = IsC2AtNode(iList, *node, a1, a2);
      (ok ? keptU : _CuttingU).Append(node->_UV.GetParamU());
      (ok ? keptV : _CuttingV).Append(node->_UV.GetParamV());
    }
  }
  MergeCuttings();
  oCutU.assign(_CuttingU.begin(), _CuttingU.end());
  oCutV.assign(_CuttingV.begin(), _CuttingV.end());
  oKeptU.assign(keptU.begin(), keptU.end());
  oKeptV.assign(keptV.begin(), keptV.end());
  return kSuccess;
}

// The (u, v) of the ends where a constraint continues its neighbour uniformly; the
// contact's end parameters serve as parameters of the curve on the surface.
void QORBuildPlateDeformControl::CollectTangentCuttings(const QORCurveConstraintList& iList) {
  for (QORCurveConstraint* c : iList) {
    if (!c || !c->GetLocation()) continue;
    QORPCurve* pcurve = nullptr;
    QORCrvLimits limits;
    c->GetLocation()->GetPCurve(&pcurve, &limits);
    if (!pcurve) continue;
    for (const auto& [start, t] :
         {std::pair{1, c->GetStartParam()}, std::pair{0, c->GetEndParam()}}) {
      if (!c->IsUniformAtEnd(static_cast<unsigned char>(start))) continue;
      const QORSurParam uv = pcurve->GetSurParam(QORCrvParam(t));
      _CuttingU.Append(uv.GetParamU());
      _CuttingV.Append(uv.GetParamV());
    }
  }
}

// Whether every pair of constraints through the node can share one surface up to
// curvature, tested against the normal N of the surface to deform at the node.
bool QORBuildPlateDeformControl::IsC2AtNode(const QORCurveConstraintList& iList,
                                            const QORPlateConstraintNode& iNode, double iA1,
                                            double iA2) {
  QORMathVector su, sv;
  _InitSurface->EvalFirstDeriv(iNode._UV, su, sv);
  const QORMathVector cross = su.Cross(sv);
  const QORMathVector N = cross / std::max(cross.Norm(), kLeastNormal);
  const int n = iNode.Size();
  for (int i1 = 1; i1 <= n; ++i1)
    for (int i2 = i1 + 1; i2 <= n; ++i2) {
      const Branch a =
          ReadBranch(*_Builder, ConstraintAt(iList, iNode._Indices[i1]), iNode._Params[i1]);
      const Branch b =
          ReadBranch(*_Builder, ConstraintAt(iList, iNode._Indices[i2]), iNode._Params[i2]);
      if (!a.present || !b.present) continue;
      QORMathVector V;
      const bool hasV = ReferenceNormal(a, b, V);
      if (CheckC2AtCrossing(a.d1, b.d1, a.d2, b.d2, iNode._MaxValue, iA1, iA2, N, kPlaneAngle,
                            hasV ? &V : nullptr) == 0)
        return false;
    }
  return true;
}

// The cuttings closer than the merge distance become one (U above the merge level only)
// and take the value of an inner knot of the surface to deform close to them.
void QORBuildPlateDeformControl::MergeCuttings() {
  double uLow = 1e25, vLow = 1e25, uHigh = -1e25, vHigh = -1e25;
  _InitSurface->GetLimits().GetExtremities(uLow, vLow, uHigh, vHigh);
  const double scale = Tolerance().GetScaleFactor();
  const double DU = MergeDistance(uLow, uHigh, scale), DV = MergeDistance(vLow, vHigh, scale);
  const bool nurbs = _InitSurface->IsAKindOf("QORNurbsSurface") != 0;
  const QORKnotVector* knotsU = nurbs ? _InitSurface->GetKnotVectorU() : nullptr;
  const QORKnotVector* knotsV = nurbs ? _InitSurface->GetKnotVectorV() : nullptr;
  // U values are merged and snapped above the merge level only; V values are snapped at
  // every level.
  const bool merge = _Level > kMergeLevel;
  if (!_CuttingU.IsEmpty() && merge)
    MergeAndSnap(_CuttingU, DU, true, knotsU, "  valeurs U prises ");
  if (!_CuttingV.IsEmpty()) MergeAndSnap(_CuttingV, DV, merge, knotsV, "  valeurs V prises ");
}
