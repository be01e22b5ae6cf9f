// Crossings seen on the surface to deform, and the corner cuttings: where two
// constraints continue each other tangentially with different curvatures, the plate's
// knots are cut at the meeting point.
#include <cmath>
#include <memory>

#include "GeoPlate/src/checker/QORBuildPlateDeformControl.h"
#include "GeoPlate/src/checker/QORContactCurve.h"
#include "GeoPlate/src/checker/QORCurveCurvature.h"
#include "GeoPlate/src/checker/QORPointDeviation.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "QORCContactLocation.h"
#include "QORCreateTryDistance.h"
#include "QORICContact.h"
#include "QORSurfGeoErrorMessg.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORPCurve.h"
#include "math/QORTolerance.h"
#include "operators/QORDistanceMin.h"
#include "system/QORHYXOutput.h"
#include "system/QORStatus.h"

namespace {
// Two surface points of one crossing farther apart than this many resolutions are two.
constexpr double kCrossingResolutions = 10.0;
// Tangents closer than this (degrees, folded) continue each other.
constexpr double kCornerAngleDegrees = 0.5;
// Below this speed a curve gives no tangent.
constexpr double kLeastSpeed = 1e-6;
// Curvatures differ when they differ by more than this over the scale.
constexpr double kCurvatureBreak = 0.001;

QORPCurve* PCurveOf(QORCurveConstraint* iC) {
  QORCContactLocation* loc = iC->GetLocation();
  if (!loc) return nullptr;
  QORPCurve* pcurve = nullptr;
  QORCrvLimits limits;
  loc->GetPCurve(&pcurve, &limits);
  return pcurve;
}

}  // namespace

int QORBuildPlateDeformControl::CheckCrossingIn2D(int i, QORCurveConstraint* iA, double iTA,
                                                  double iSA, int j, QORCurveConstraint* iB,
                                                  double iTB, double iSB, double iDistance3D,
                                                  QORSurParam* oUV, unsigned char iCheck3D) {
  if (!iA || !iB || !oUV || !iA->GetContact() || !iB->GetContact())
    return staticErrorPtrNULL(QOR_HERE, kFailure);
  QORPCurve* pcurveA = PCurveOf(iA);
  QORPCurve* pcurveB = PCurveOf(iB);
  if (!pcurveA || !pcurveB) return staticErrorPtrNULL(QOR_HERE, kFailure);
  *oUV = pcurveA->GetSurParam(QORCrvParam(iSA));
  const QORSurParam uvB = pcurveB->GetSurParam(QORCrvParam(iSB));
  const double d = oUV->DistanceTo(uvB);
  if (d <= kCrossingResolutions * Tolerance().GetResolution()) return kSuccess;

  QORHYXOutput::GetOut() << "Wrong Intersection 2d !!  Dist : " << d << QORendl;
  if (iCheck3D &&
      QORContactPoint(iA->GetContact(), iTA).DistanceTo(QORContactPoint(iB->GetContact(), iTB)) <
          iDistance3D) {
    // The curves meet in space but not on the surface, as at a singular point of it:
    // neither imposes itself at that end.
    if (Verbose())
      QORHYXOutput::GetOut() << "OK in 3D between constraints " << i << " and " << j << " !!"
                             << QORendl;
    iA->SetEndDropped(iTA == iA->GetStartParam() ? 1 : 0, 1);
    iB->SetEndDropped(iTB == iB->GetStartParam() ? 1 : 0, 1);
  }
  return kFailure;
}

int QORBuildPlateDeformControl::ComputeCornerCuttings(const QORCurveConstraintList& iList,
                                                      std::vector<double>& oU,
                                                      std::vector<double>& oV) {
  _InitSurface = _Builder->GetInitialSurface();
  if (!_InitSurface) return staticErrorPtrNULL(QOR_HERE, kFailure);
  if (!_NodesUpToDate && UpdateNodes(iList) != kSuccess) return kFailure;
  oU.clear();
  oV.clear();
  _CuttingU.RemoveAll();
  _CuttingV.RemoveAll();
  for (const auto& node : _Nodes) {
    const int n = node->Size();
    for (int a = 1; a <= n; ++a)
      for (int b = a + 1; b <= n; ++b)
        AddCurvatureBreakCutting(ConstraintAt(iList, node->_Indices[a]),
                                 ConstraintAt(iList, node->_Indices[b]), node->_Params[a],
                                 node->_Params[b]);
  }
  oU.assign(_CuttingU.begin(), _CuttingU.end());
  oV.assign(_CuttingV.begin(), _CuttingV.end());
  return kSuccess;
}

int QORBuildPlateDeformControl::AddCurvatureBreakCutting(QORCurveConstraint* iA,
                                                         QORCurveConstraint* iB, double iTA,
                                                         double iTB) {
  if (!iA || !iB || !_InitSurface) return staticErrorPtrNULL(QOR_HERE, 0);
  QORICContact* contactA = iA->GetContact();
  QORICContact* contactB = iB->GetContact();
  if (!contactA || !contactB) return staticErrorPtrNULL(QOR_HERE, 0);

  const double curvatureBreak = kCurvatureBreak / Tolerance().GetScaleFactor();
  QORMathVector d1A, d2A, d1B, d2B;
  contactA->D0Derivative(1, iTA, &d1A);
  contactA->D0Derivative(2, iTA, &d2A);
  contactB->D0Derivative(1, iTB, &d1B);
  contactB->D0Derivative(2, iTB, &d2B);
  if (QORFoldedAngleDegrees(d1A, d1B) >= kCornerAngleDegrees) return 0;  // a corner
  if (d1A.Norm() <= kLeastSpeed || d1B.Norm() <= kLeastSpeed) return 0;
  const double kA = QORCurveCurvature(d1A, d2A).curvature.Norm();
  const double kB = QORCurveCurvature(d1B, d2B).curvature.Norm();
  if (std::fabs(kA - kB) <= curvatureBreak) return 0;

  QORSurParam uv;
  if (!iA->IsPCurveProjected()) {
    // The contact parameter serves as parameter of the curve on the surface.
    QORPCurve* pcurve = PCurveOf(iA);
    if (!pcurve) return staticErrorPtrNULL(QOR_HERE, 0);
    uv = pcurve->GetSurParam(QORCrvParam(iTA));
  } else {
    const QORMathPoint PA = QORContactPoint(contactA, iTA);
    std::unique_ptr<QORDistanceMinPtSur> distance(
        QORCreateTryDistance(_Factory, _Config, PA, _InitSurface, 0, QORSkillRunByCaller));
    if (!distance) return staticErrorPtrNULL(QOR_HERE, 0);
    distance->SetLimits(_InitSurface->GetLimits());
    distance->Run();
    if (!distance->IsConverged()) {
      if (Verbose())
        QORHYXOutput::GetOut() << " pb de projection de point de discontinuites" << QORendl;
      return 0;
    }
    uv = distance->GetSurParam();
  }
  _CuttingU.Append(uv.GetParamU());
  _CuttingV.Append(uv.GetParamV());
  return 1;
}
