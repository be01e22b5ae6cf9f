// The deviations of the curves that could not be projected on the surface to deform: the
// checker skips them, yet they were asked, and the surface handed out is judged along
// them too, from the nearest point of each sample.
#include <algorithm>
#include <cmath>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/builder/QORLazyPointSurfaceDistance.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "QORICContact.h"
#include "geometry/QORSurface.h"

namespace {
// As many samples as the checker takes along a curve without ratio table.
constexpr int kSamples = 50;
// The nearest-point search starts from the nearest node of a grid of this many intervals
// a direction over the surface's limits: a fill far from the curve has several local
// minima of the distance, and only the global one is its deviation.
constexpr int kSeedGrid = 24;

// Whether iParam lies within the limits of iSurf: a foot outside them is on no surface
// handed out.
bool Inside(const QORSurface& iSurf, const QORSurParam& iParam) {
  const QORUVBox& box = iSurf.GetLimits().GetBox();
  const double u = iParam.GetParamU(), v = iParam.GetParamV();
  return u >= box.uMin && u <= box.uMax && v >= box.vMin && v <= box.vMax;
}

QORSurParam NearestGridNode(const QORSurface& iSurf, const QORMathPoint& iPoint) {
  const QORUVBox& box = iSurf.GetLimits().GetBox();
  QORSurParam best(box.uMin, box.vMin);
  double bestDistance = -1.0;
  for (int i = 0; i <= kSeedGrid; ++i)
    for (int j = 0; j <= kSeedGrid; ++j) {
      const QORSurParam node(box.uMin + box.Width() * i / kSeedGrid,
                             box.vMin + box.Height() * j / kSeedGrid);
      const double d = iSurf.EvalPoint(node).DistanceTo(iPoint);
      if (bestDistance < 0.0 || d < bestDistance) bestDistance = d, best = node;
    }
  return best;
}

// The normal curvature II(d) / I(d) of a surface with derivatives Su, Sv, Suu, Suv, Svv in
// the tangent direction nearest to d, n being its unit normal (either side). False when
// the frame is degenerate.
bool NormalCurvature(const QORMathVector& su, const QORMathVector& sv, const QORMathVector& suu,
                     const QORMathVector& suv, const QORMathVector& svv, const QORMathVector& d,
                     const QORMathVector& n, double& oK) {
  const double e = su.Dot(su), f = su.Dot(sv), g = sv.Dot(sv), det = e * g - f * f;
  if (!(det > 0.0)) return false;
  const double pu = d.Dot(su), pv = d.Dot(sv);
  const double a = (g * pu - f * pv) / det, b = (e * pv - f * pu) / det;
  const double first = a * a * e + 2.0 * a * b * f + b * b * g;
  if (!(first > 0.0)) return false;
  oK = (a * a * suu.Dot(n) + 2.0 * a * b * suv.Dot(n) + b * b * svv.Dot(n)) / first;
  return true;
}

struct SampleGaps {
  double g0 = 0.0, g1 = 0.0, g2 = 0.0;
  bool g2Measured = false;
};

QORMathVector Vec(const double* p) {
  return {p[0], p[1], p[2]};
}
}  // namespace

void QORBuildPlateDeformImp::MeasureUnprojected(QORSurface* iSurf, int iOrder, double ioDev[3],
                                                bool ioOk[4]) {
  QORLazyPointSurfaceDistance distance(_Factory, _myConfig, iSurf, iSurf->GetLimits());
  for (int position : _myMarkedConstraints) {
    if (position < 1 || position > _myCurveConstraints.Size()) continue;
    QORCurveConstraint* c = _myCurveConstraints[position];
    if (!c || !c->IsIgnored() || !c->GetContact()) continue;
    QORICContact* contact = c->GetContact();
    unsigned char g1 = 0, g2 = 0;
    contact->IsOrderAvailable(1, &g1);
    contact->IsOrderAvailable(2, &g2);
    const bool measureG1 = g1 && iOrder >= 1, measureG2 = g2 && iOrder >= 2;
    const double t0 = c->GetStartParam(), t1 = c->GetEndParam();
    SampleGaps worst;
    QORMathPoint where[3];
    for (int k = 0; k < kSamples; ++k) {
      const double t = t0 + (t1 - t0) * k / (kSamples - 1);
      double p[3], du[3], dv[3], duu[3], duv[3], dvv[3];
      if (contact->D0(t, p) != 0) continue;
      const QORMathPoint target(p[0], p[1], p[2]);
      const QORSurParam seed = NearestGridNode(*iSurf, target);
      QORDistanceMinPtSur* projection = distance.Project(target, &seed);
      QORSurParam foot = seed;
      if (projection && projection->IsValid() && Inside(*iSurf, projection->GetSurParam()) &&
          iSurf->EvalPoint(projection->GetSurParam()).DistanceTo(target) <
              iSurf->EvalPoint(seed).DistanceTo(target))
        foot = projection->GetSurParam();
      const double d0 = iSurf->EvalPoint(foot).DistanceTo(target);
      if (d0 > worst.g0) worst.g0 = d0, where[0] = target;
      double tol0 = 0.0;
      contact->GetToleranceG0(t, &tol0);
      if (d0 > _myG0Bound) ioOk[0] = false;
      if (d0 > tol0) ioOk[3] = false;
      if (!measureG1 && !measureG2) continue;
      const int derivatives =
          measureG2 ? contact->D2(t, p, du, dv, duu, dvv, duv) : contact->D1(t, p, du, dv);
      if (derivatives != 0) continue;
      QORMathVector n;
      const QORMathVector nc = Vec(du).Cross(Vec(dv));
      if (!iSurf->EvalNormal(foot, n) || nc.Norm() <= 0.0) continue;
      if (measureG1) {
        double a = n.AngleTo(nc);
        if (a > 90.0) a = 180.0 - a;
        if (a > worst.g1) worst.g1 = a, where[1] = target;
        if (a > _myStartTolerances[1][position - 1]) ioOk[1] = false;
      }
      if (!measureG2) continue;
      // The curvature gap across the curve, both normals on the neighbour's side.
      QORMathVector tangent;
      if (contact->D0Derivative(1, t, &tangent) != 0) continue;
      const QORMathVector unit = nc * (1.0 / nc.Norm());
      const QORMathVector across = tangent.Cross(unit);
      QORMathVector su, sv, suu, suv, svv;
      iSurf->EvalFirstDeriv(foot, su, sv);
      iSurf->EvalSecondDeriv(foot, suu, suv, svv);
      // Each curvature is signed by its own surface's normal, the fill's turned to the
      // neighbour's side.
      const QORMathVector own = n * (n.Dot(unit) < 0.0 ? -1.0 / n.Norm() : 1.0 / n.Norm());
      double kc = 0.0, ks = 0.0;
      if (!NormalCurvature(Vec(du), Vec(dv), Vec(duu), Vec(duv), Vec(dvv), across, unit, kc) ||
          !NormalCurvature(su, sv, suu, suv, svv, across, own, ks))
        continue;
      const double d2 = std::fabs(ks - kc);
      worst.g2Measured = true;
      if (d2 > worst.g2) worst.g2 = d2, where[2] = target;
      if (d2 > _myStartTolerances[2][position - 1]) ioOk[2] = false;
    }
    c->SetG0MaxDeviation(worst.g0);
    c->SetG0MaxDeviationPoint(where[0]);
    ioDev[0] = std::max(ioDev[0], worst.g0);
    if (measureG1) {
      c->SetG1MaxDeviation(worst.g1);
      c->SetG1MaxDeviationPoint(where[1]);
      ioDev[1] = std::max(ioDev[1], worst.g1);
    }
    if (measureG2) {
      c->SetG2MaxDeviation(worst.g2);
      c->SetG2MaxDeviationPoint(where[2]);
      ioDev[2] = std::max(ioDev[2], worst.g2);
    }
  }
}
