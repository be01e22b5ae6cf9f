/*
 * Evaluates a surface's frame and normal once, at construction, and derives curvatures and
 * projections from that stored frame. The sign fixed there relates Su × Sv to the surface's own
 * normal, and GetCurvatureAlongDirection reuses it to agree with the mean curvature.
 */
#include "geometry/QORLocalAnalysis2D.h"

#include "math/QORMathCurvature.h"
#include "system/QORError.h"

QORLocalAnalysis2D::QORLocalAnalysis2D(const QORSurface* iSurface, const QORSurParam& iParam) {
  constexpr int kAnalysisInputError = 0x30011;
  if (!iSurface)
    QORMathInputError(kAnalysisInputError, "analysis of a null surface").Throw(QOR_HERE);
  iSurface->EvalFrame(iParam.GetParamU(), iParam.GetParamV(), 2, _Frame);
  iSurface->EvalNormal(iParam, _Normal);
  const QORMathVector cross = _Frame.Su.Cross(_Frame.Sv);
  _Sign = cross.Dot(_Normal) < 0.0 ? -1.0 : 1.0;
  const QORSurfaceFrame& f = _Frame;
  _Mean = _Sign * MeanCurvature(f.Su, f.Sv, f.Suu, f.Suv, f.Svv);
  // The Gaussian curvature is a product of two principal curvatures, so flipping the normal leaves
  // it unchanged and it takes no _Sign.
  _Gauss = GaussianCurvature(f.Su, f.Sv, f.Suu, f.Suv, f.Svv);
}

bool QORLocalAnalysis2D::ProjectVector(const QORMathVector& iDirection, double& oX,
                                       double& oY) const {
  // The normal equations of min |X Su + Y Sv − d|².
  const double a = _Frame.Su.SquareNorm(), b = _Frame.Su.Dot(_Frame.Sv), c = _Frame.Sv.SquareNorm();
  const double p = iDirection.Dot(_Frame.Su), q = iDirection.Dot(_Frame.Sv), det = a * c - b * b;
  oX = oY = 0.0;
  // det equals a c sin² of the angle between Su and Sv, so the test bounds that sine at 1e-12
  // whatever their lengths.
  if (!(det > 1e-24 * a * c) || a == 0.0 || c == 0.0) return false;
  oX = (c * p - b * q) / det;
  oY = (a * q - b * p) / det;
  return true;
}

double QORLocalAnalysis2D::GetCurvatureAlongDirection(double iX, double iY) const {
  const QORSurfaceFrame& f = _Frame;
  double curvature = 0.0;
  if (!NormalCurvature(f.Su, f.Sv, f.Suu, f.Suv, f.Svv, iX, iY, curvature)) return 0.0;
  return _Sign * curvature;
}
