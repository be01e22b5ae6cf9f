/*
 * Measures how far an approximated patch lies from the discretised points that fall in it, and
 * accepts or refuses the patch on that. The points and their order are fixed at construction, and
 * each Evaluate call restarts the maximum from zero, so the distance getters describe the last
 * patch tested. The two options are only stored and handed back; the test does not read them.
 */
#include "QORApproxPlateCrit.h"

#include "GeoPlate/src/utilities/QORPrecondition.h"
#include "engines/QORDiscrPoint.h"
#include "math/QORMathFunctionXY.h"

QORApproxPlateCrit::QORApproxPlateCrit(double iMaxDistance, int iFirst, int iSecond,
                                       const QORList<QORDiscrPoint*>& iPoints, int iOrder)
    : _MaxDistance(iMaxDistance > 0.0 ? iMaxDistance : 0.0),
      _FirstOption(iFirst),
      _SecondOption(iSecond),
      _Points(iPoints),
      _Order(iOrder) {}

QORApproxPlateCrit::~QORApproxPlateCrit() {
  _Points.RemoveAll();
}

int QORApproxPlateCrit::SetFirstOption(int iOption) {
  _FirstOption = iOption;
  return 0;
}

int QORApproxPlateCrit::SetSecondOption(int iOption) {
  _SecondOption = iOption;
  return 0;
}

// The patch's functions live on [−1, 1]²: a point at (u, v) is tested at
// s = (2u − umax − umin)/(umax − umin), t likewise in v. Points on the border of two
// patches are tested by both.
int QORApproxPlateCrit::Evaluate(double, double iUMin, double iUMax, double iVMin, double iVMax,
                                 QORMathFunctionXY** iF, double, double* oU, double* oV) {
  QOR_REQUIRE_NAMED(iF != nullptr, "NULL != iF");
  QORMathFunctionXY* const fx = iF[0];
  QORMathFunctionXY* const fy = iF[1];
  QORMathFunctionXY* const fz = iF[2];
  QOR_REQUIRE_NAMED(fx != nullptr, "NULL != Fx");
  QOR_REQUIRE_NAMED(fy != nullptr, "NULL != Fy");
  QOR_REQUIRE_NAMED(fz != nullptr, "NULL != Fz");
  _MaxDistance = 0.0;
  int accepted = 1;
  // The centre also comes back when the tested points all lie at distance 0, since only a strictly
  // larger distance moves it.
  double bestU = 0.5 * (iUMin + iUMax), bestV = 0.5 * (iVMin + iVMax);
  for (const QORDiscrPoint* point : _Points) {
    if (!point || point->GetOrder() != _Order) continue;
    double u = 0.0, v = 0.0;
    point->GetValue2d(u, v);
    if (u < iUMin || u > iUMax || v < iVMin || v > iVMax) continue;
    // On [2, 4], u = 3.5 gives s = (7 − 4 − 2)/2 = 0.5.
    const double s = (2.0 * u - iUMax - iUMin) / (iUMax - iUMin);
    const double t = (2.0 * v - iVMax - iVMin) / (iVMax - iVMin);
    const QORMathPoint q(fx->Eval(s, t), fy->Eval(s, t), fz->Eval(s, t));
    const double d = point->GetValue3d().DistanceTo(q);
    if (d > _MaxDistance) {
      _MaxDistance = d;
      bestU = u, bestV = v;
    }
    // Reaching the tolerance already refuses the patch, so a point of tolerance 0 refuses it even
    // at distance 0. The loop goes on after a refusal because the maximum must cover the remaining
    // points.
    if (d >= point->GetTolerance()) accepted = 0;
  }
  if (oU) *oU = bestU;
  if (oV) *oV = bestV;
  return accepted;
}
