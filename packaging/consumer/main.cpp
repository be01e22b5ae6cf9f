// Fills a four-sided hole in a sphere with tangency (G1) through the installed package,
// and measures the result against the sphere's own formula: the distance from sampled
// boundary points to the fill, and the angle between the two normals there.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

#include "QORGeoFilling.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"

namespace {

constexpr double kRadius = 40.0;
constexpr double kHalfSide = 0.3;              // of the hole, in radians of the sphere
constexpr double kTolG0 = 0.01, kTolG1 = 0.5;  // distance, degrees

// S(u, v) = R (cos v cos u, cos v sin u, sin v): u the longitude, v the latitude.
class Sphere final : public QORSurface {
 public:
  Sphere()
      : QORSurface(QORSurLimits({0.0, -std::numbers::pi / 2},
                                {2 * std::numbers::pi, std::numbers::pi / 2})) {}
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override {
    const double cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v);
    f = QORSurfaceFrame();
    f.S = QORMathPoint(kRadius * cv * cu, kRadius * cv * su, kRadius * sv);
    if (order < 1) return;
    f.Su = {-kRadius * cv * su, kRadius * cv * cu, 0.0};
    f.Sv = {-kRadius * sv * cu, -kRadius * sv * su, kRadius * cv};
    if (order < 2) return;
    f.Suu = {-kRadius * cv * cu, -kRadius * cv * su, 0.0};
    f.Suv = {kRadius * sv * su, -kRadius * sv * cu, 0.0};
    f.Svv = {-kRadius * cv * cu, -kRadius * cv * su, -kRadius * sv};
  }
};

// The parameters of the fill nearest to p: the best of a grid, then Newton steps on
// (S - p)·Su = (S - p)·Sv = 0.
QORSurParam Foot(const QORSurface& s, const QORMathPoint& p) {
  const QORUVBox& b = s.GetLimits().GetBox();
  constexpr int kGrid = 24;
  double u = b.uMin, v = b.vMin, best = HUGE_VAL;
  for (int i = 0; i <= kGrid; ++i)
    for (int j = 0; j <= kGrid; ++j) {
      const double gu = b.uMin + b.Width() * i / kGrid, gv = b.vMin + b.Height() * j / kGrid;
      const double d = s.EvalPoint({gu, gv}).DistanceTo(p);
      if (d < best) best = d, u = gu, v = gv;
    }
  for (int step = 0; step < 20; ++step) {
    QORSurfaceFrame f;
    s.EvalFrame(u, v, 2, f);
    const QORMathVector r = f.S - p;
    const double a = f.Su.Dot(f.Su) + r.Dot(f.Suu), c = f.Su.Dot(f.Sv) + r.Dot(f.Suv);
    const double e = f.Sv.Dot(f.Sv) + r.Dot(f.Svv), det = a * e - c * c;
    if (std::fabs(det) < 1e-300) break;
    const double gu = r.Dot(f.Su), gv = r.Dot(f.Sv);
    u = std::clamp(u - (e * gu - c * gv) / det, b.uMin, b.uMax);
    v = std::clamp(v - (a * gv - c * gu) / det, b.vMin, b.vMax);
  }
  return {u, v};
}

}  // namespace

int main() {
  auto sphere = QORHolder<Sphere>::Adopt(new Sphere());
  QORGeoFactory factory;
  const QORSurParam corners[5] = {{0.5 - kHalfSide, 0.5 - kHalfSide},
                                  {0.5 + kHalfSide, 0.5 - kHalfSide},
                                  {0.5 + kHalfSide, 0.5 + kHalfSide},
                                  {0.5 - kHalfSide, 0.5 + kHalfSide},
                                  {0.5 - kHalfSide, 0.5 - kHalfSide}};
  std::vector<QORPLine*> sides;
  for (int k = 0; k < 4; ++k)
    sides.push_back(factory.CreatePLine(sphere.get(), corners[k], corners[k + 1]));

  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  for (QORPLine* side : sides)
    fill->AddConstraint(side, side->GetLimits(), 1, 1, kTolG0, kTolG1, 0.05);
  fill->SetLevel(4);  // the newest method (a new filling is at 0); the sides are C2
  const int code = fill->Run();
  const QORNurbsSurface* result = fill->GetSurface();
  if (code != 0 || !result) {
    std::printf("filling failed: Run = %d\n", code);
    return 1;
  }

  double gap = 0.0, angle = 0.0;
  constexpr int kPerSide = 25;
  for (const QORPLine* side : sides)
    for (int i = 0; i <= kPerSide; ++i) {
      const QORCrvLimits& lim = side->GetLimits();
      const double t = lim.GetLow().GetParam() + lim.GetLength() * i / kPerSide;
      const QORSurParam uv = side->GetSurParam(QORCrvParam(t));
      const QORMathPoint p = sphere->EvalPoint(uv);
      const QORSurParam foot = Foot(*result, p);
      gap = std::max(gap, result->EvalPoint(foot).DistanceTo(p));
      QORMathVector n;
      if (!result->EvalNormal(foot, n)) return 1;
      const double a = n.AngleTo((p - QORMathPoint(0, 0, 0)) * (1.0 / kRadius));
      angle = std::max(angle, std::min(a, 180.0 - a));
    }
  std::printf(
      "G1 fill of a sphere cap: reported G0 %.3g G1 %.3g deg, measured G0 %.3g G1 %.3g deg\n",
      fill->GetG0MaxDeviation(), fill->GetG1MaxDeviation(), gap, angle);
  return gap <= kTolG0 && angle <= kTolG1 ? 0 : 1;
}
