// G1 and G2 compatibility of the constraints that cross at one node. A smooth surface
// through all of them exists only if their tangents lie in one plane (G1) and their
// normal curvatures come from one second fundamental form (G2).
#include <algorithm>
#include <cmath>
#include <vector>

#include "GeoPlate/src/checker/QORBuildPlateDeformControl.h"
#include "GeoPlate/src/checker/QORCurveCurvature.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "QORICContact.h"
#include "QORSurfGeoErrorMessg.h"
#include "math/QORMathMxNMatrix.h"
#include "math/QORMathNxNFullSymMatrix.h"
#include "math/QORMathPlane.h"
#include "math/QORTolerance.h"
#include "system/QORHYXOutput.h"
#include "system/QORSoftwareConfiguration.h"
#include "system/QORStatus.h"

namespace {
// Below this speed (an absolute length) a constraint gives no tangent.
constexpr double kLeastSpeed = 1.73205e-05;
constexpr double kRightAngle = 90.0;
constexpr double kCoplanarDegrees = 1.0;
// Singular values below this fraction of the largest are cut from a fit.
constexpr double kSingularCut = 1e-10;
// The smallest usable surface size, times the scale.
constexpr double kLeastSurfaceSize = 1e-9;
constexpr double kG2DeviationScale = 0.015625;  // 1/64

// min |A x − b| by the normal equations AᵀA x = Aᵀb, solved through their singular value
// decomposition truncated where a singular value falls below kSingularCut times the
// largest (that one and all after it are cut).
// @return false, x untouched, when σ1² is below the squared-value epsilon.
bool TruncatedLeastSquares(const QORMathMxNMatrix& iA, const std::vector<double>& iB,
                           double iSquareEpsilon, std::vector<double>& oX) {
  const int m = iA.GetNumberOfColumns();
  const QORMathMxNMatrix S = iA.TransGramProduct();
  std::vector<double> r(m);
  iA.MultiplyTranspose(iB.data(), r.data());
  std::vector<double> sigma(m);
  QORMathMxNMatrix U(m, m), V(m, m);
  S.SVD(sigma.data(), U, V);
  if (sigma[0] * sigma[0] < iSquareEpsilon) return false;
  oX.assign(m, 0.0);
  for (int s = 0; s < m && (s == 0 || sigma[s] / sigma[0] > kSingularCut); ++s) {
    double ur = 0.0;
    for (int k = 0; k < m; ++k) ur += U.GetValue(k, s) * r[k];
    for (int k = 0; k < m; ++k) oX[k] += V.GetValue(k, s) * ur / sigma[s];
  }
  return true;
}

// Which eigenvalue of the tangents' second-moment matrix gives the normal of their plane:
// the smallest. The older rule reads the values in the solver's order as they come.
int NormalEigenIndex(const double iLambda[3], bool iNewer) {
  if (iNewer) {
    int idx = iLambda[2] > iLambda[1] ? 1 : 2;
    if (iLambda[idx] > iLambda[0]) idx = 0;
    return idx;
  }
  if (iLambda[0] - iLambda[1] >= 0.0) return iLambda[1] == iLambda[2] ? 2 : 1;
  return iLambda[0] < iLambda[2] ? 0 : 2;
}
}  // namespace

unsigned char QORBuildPlateDeformControl::ComputeNodeDerivatives(
    QORPlateConstraintNode* iNode, const QORCurveConstraintList& iList) {
  if (!iNode || !_InitSurface) return static_cast<unsigned char>(staticErrorPtrNULL(QOR_HERE, 0));
  if (iNode->_Vectors1.GetNumberOfVectors() != iNode->Size()) iNode->ResetVectors();
  for (int k = 1; k <= iNode->Size(); ++k) {
    QORCurveConstraint* c = ConstraintAt(iList, iNode->_Indices[k]);
    if (!c || !c->GetContact()) return static_cast<unsigned char>(staticErrorPtrNULL(QOR_HERE, 0));
    QORMathVector d1, d2;
    c->GetContact()->D0Derivative(1, iNode->_Params[k], &d1);
    c->GetContact()->D0Derivative(2, iNode->_Params[k], &d2);
    if (d1.Norm() <= kLeastSpeed) continue;
    const QORCurveCurvature curve(d1, d2);
    iNode->_Vectors1.SetVector(curve.tangent, k - 1);
    iNode->_Vectors2.SetVector(curve.curvature, k - 1);
  }
  return 1;
}

unsigned char QORBuildPlateDeformControl::CheckG1AtNode(QORPlateConstraintNode* iNode,
                                                        QORMathVector& oNormal,
                                                        QORMathVector& oDirU, QORMathVector& oDirV,
                                                        double& oDeltaAngle) {
  oDeltaAngle = 0.0;
  if (!iNode) return 0;
  const int n = iNode->Size();
  if (n < 3) return 1;
  if (iNode->_Vectors1.GetNumberOfVectors() != n) iNode->ResetVectors();
  QORMathNxNFullSymMatrix M(3);
  for (int k = 0; k < n; ++k) {
    const QORMathVector& t = iNode->_Vectors1.GetVector(k);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c <= r; ++c) M.SetValue(r, c, M.GetValue(r, c) + t[r] * t[c]);
  }
  double lambda[3], vectors[9];
  M.EvalEigenVal(QORGetDefaultTolerance()->GetEpsilon(), lambda, vectors);
  const bool newer =
      GetHYXLevel(_Config, "bid") >= QORHYXVersionLevel_BuildDeform_ImproveInternalIncomp;
  const int idx = NormalEigenIndex(lambda, newer);
  oNormal = QORMathVector(vectors[idx], vectors[3 + idx], vectors[6 + idx]);
  for (int k = 0; k < n; ++k)
    oDeltaAngle = std::max(oDeltaAngle,
                           std::fabs(kRightAngle - iNode->_Vectors1.GetVector(k).AngleTo(oNormal)));
  if (oDeltaAngle <= kCoplanarDegrees) {
    QORMathPlane(iNode->_Points[1], oNormal).GetDirections(oDirU, oDirV);
    return 1;
  }
  if (Verbose())
    QORHYXOutput::GetOut() << "***** non Compatible  G1G1 , deltaAangle : " << oDeltaAngle
                           << QORendl;
  return 0;
}

unsigned char QORBuildPlateDeformControl::CheckG2AtNode(QORPlateConstraintNode* iNode,
                                                        const QORMathVector& iNormal,
                                                        const QORMathVector& iDirU,
                                                        const QORMathVector& iDirV,
                                                        double& ioDeltaCurv) {
  if (!iNode) return 0;
  const double scale = Tolerance().GetScaleFactor();
  const double L = _Builder->ComputeUVBoxSize();
  if (L < scale * kLeastSurfaceSize) return 0;
  ioDeltaCurv = 0.0;
  const int n = iNode->Size();
  if (n < 3) return 0;
  if (iNode->_Vectors1.GetNumberOfVectors() != n) iNode->ResetVectors();
  // kn = x0 a² + 2 x1 a b + x2 b²: the second fundamental form in the tangent's
  // coordinates (a, b) on the plane's directions.
  QORMathMxNMatrix A(n, 3);
  std::vector<double> kn(n);
  for (int k = 0; k < n; ++k) {
    const QORMathVector& t = iNode->_Vectors1.GetVector(k);
    const double a = t.Dot(iDirU), b = t.Dot(iDirV);
    A.SetValue(k, 0, a * a);
    A.SetValue(k, 1, 2.0 * a * b);
    A.SetValue(k, 2, b * b);
    kn[k] = iNode->_Vectors2.GetVector(k).Dot(iNormal);
  }
  std::vector<double> x;
  if (!TruncatedLeastSquares(A, kn, Tolerance().GetSquareEpsilon(), x)) return 0;
  bool compatible = true;
  const double bound = 1.0 / (L * scale);
  for (int k = 0; k < n; ++k) {
    const double e = std::fabs(x[0] * A.GetValue(k, 0) + x[1] * A.GetValue(k, 1) +
                               x[2] * A.GetValue(k, 2) - kn[k]);
    ioDeltaCurv = std::max(ioDeltaCurv, e);
    if (e * e > bound) compatible = false;
  }
  // The misfit as a length: L⁴ e³ / 64, e a curvature gap and L the surface's size.
  ioDeltaCurv = std::pow(L, 4) * std::pow(ioDeltaCurv, 3) * kG2DeviationScale;
  if (!compatible && Verbose())
    QORHYXOutput::GetOut() << "***** non Compatible  G2G2 ==> oDeltaCurv : " << ioDeltaCurv
                           << QORendl;
  return compatible ? 1 : 0;
}

double QORBuildPlateDeformControl::ComputeQuadricDeviation(const QORMathSetOfPoints& iPoints,
                                                           int iCount, const QORMathPoint& iOrigin,
                                                           const QORMathVector& iDirU,
                                                           const QORMathVector& iDirV) {
  const int m = _XScaleCompliant ? 5 : 6;
  if (iCount < 1) return 0.0;
  QORMathMxNMatrix A(iCount, m);
  std::vector<double> h(iCount);
  for (int k = 0; k < iCount; ++k) {
    const QORMathPoint& p = iPoints.GetPoint(k);
    const QORMathVector op = p - iOrigin;
    const double x = op.Dot(iDirU), y = op.Dot(iDirV);
    h[k] = p.DistanceTo(iOrigin + x * iDirU + y * iDirV);  // unsigned height
    const double row[6] = {x * x, y * y, x * y, x, y, 1.0};
    for (int c = 0; c < m; ++c) A.SetValue(k, c, row[c]);
  }
  std::vector<double> q;
  if (!TruncatedLeastSquares(A, h, Tolerance().GetSquareEpsilon(), q)) return 0.0;
  double errMax = 0.0;
  for (int k = 0; k < iCount; ++k) {
    double fit = 0.0;
    for (int c = 0; c < m; ++c) fit += q[c] * A.GetValue(k, c);
    errMax = std::max(errMax, std::fabs(fit - h[k]));
  }
  if (Verbose()) QORHYXOutput::GetOut() << "\t\t\t errMax " << errMax << QORendl;
  return errMax;
}
