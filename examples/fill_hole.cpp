// Fills a five-sided hole in a sphere of radius 50 with tangency (G1), reads the surface,
// its deviations and its incompatibilities, and checks the fill against the sphere's own
// formula: 200 samples on each side, projected on the fill by a search of their own.
// Exits with 1 when a sample misses a tolerance by more than twice, or when there is no
// surface.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "QORGeoFilling.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "nearest_point.h"

namespace {

constexpr double kRadius = 50.0;
constexpr int kSides = 5;
constexpr double kHoleRadius = 0.5;  // in the sphere's parameters, about (0, 0)
constexpr double kTolG0 = 0.01;      // a distance
constexpr double kTolG1 = 0.5;       // degrees
constexpr double kTolG2 = 0.05;      // a curvature gap, unused at G1
constexpr int kSamplesPerSide = 200;

// The neighbour: S(u, v) = R (cos v cos u, cos v sin u, sin v), outward normal S / R.
class Sphere final : public QORSurface {
 public:
  Sphere() : QORSurface(QORSurLimits({-M_PI, -M_PI / 2}, {M_PI, M_PI / 2})) {}
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override {
    const double cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v);
    const double R = kRadius;
    f = QORSurfaceFrame();
    f.S = QORMathPoint(R * cv * cu, R * cv * su, R * sv);
    if (order < 1) return;
    f.Su = {-R * cv * su, R * cv * cu, 0.0};
    f.Sv = {-R * sv * cu, -R * sv * su, R * cv};
    if (order < 2) return;
    f.Suu = {-R * cv * cu, -R * cv * su, 0.0};
    f.Suv = {R * sv * su, -R * sv * cu, 0.0};
    f.Svv = {-R * cv * cu, -R * cv * su, -R * sv};
  }
};

QORSurParam Corner(int k) {
  const double a = M_PI / kSides + 2.0 * M_PI * k / kSides;
  return {kHoleRadius * std::cos(a), kHoleRadius * std::sin(a)};
}

struct Gaps {
  double g0 = 0.0, g1 = 0.0;  // a distance, degrees
};

// The largest gaps between the fill and the sphere along the sides, the sphere's point
// and normal taken from its formula.
Gaps Measure(const QORSurface& iFill, const std::vector<QORPLine*>& iSides, const Sphere& iSphere) {
  Gaps gaps;
  for (const QORPLine* side : iSides) {
    const QORCrvLimits& lim = side->GetLimits();
    for (int k = 0; k < kSamplesPerSide; ++k) {
      const double t = lim.GetLow().GetParam() + lim.GetLength() * (k + 0.5) / kSamplesPerSide;
      const QORMathPoint p = iSphere.EvalPoint(side->GetSurParam(QORCrvParam(t)));
      const QORMathVector outward = (p - QORMathPoint(0.0, 0.0, 0.0)) * (1.0 / kRadius);
      const QORSurParam foot = NearestPoint(iFill, p);
      gaps.g0 = std::max(gaps.g0, iFill.EvalPoint(foot).DistanceTo(p));
      QORMathVector n;
      if (!iFill.EvalNormal(foot, n)) {
        gaps.g1 = 90.0;  // no normal where one is needed
        continue;
      }
      const double a = n.AngleTo(outward);  // degrees; the fill's side does not matter
      gaps.g1 = std::max(gaps.g1, std::min(a, 180.0 - a));
    }
  }
  return gaps;
}

}  // namespace

int main() {
  QORGeoFactory factory;  // every curve and surface below lives in it
  Sphere* sphere = factory.Create<Sphere>();
  std::vector<QORPLine*> sides;  // the boundary: parameter lines on the sphere
  for (int k = 0; k < kSides; ++k)
    sides.push_back(factory.CreatePLine(sphere, Corner(k), Corner(k + 1)));

  // [readme]
  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  for (QORPLine* side : sides)  // a boundary (1) on its neighbour, met in tangency (order 1)
    fill->AddConstraint(side, side->GetLimits(), 1, 1, kTolG0, kTolG1, kTolG2);
  fill->SetLevel(4);                              // the newest method; it asks C2 curves
  const int code = fill->Run();                   // 0: a surface is built
  QORNurbsSurface* surface = fill->GetSurface();  // in the factory, the caller's now
  if (code != 0 || !surface) return 1;
  // A 0 does not say that the tolerances hold: the deviations, measured on the result, do.
  const double g0 = fill->GetG0MaxDeviation(), g1 = fill->GetG1MaxDeviation();  // degrees
  const bool held = g0 <= kTolG0 && g1 <= kTolG1;
  // [readme end]

  std::printf("five-sided G1 hole in a sphere of radius %g: Run = %d\n", kRadius, code);
  std::printf("reported: G0 %.3g  G1 %.3g degrees  (%s)\n", g0, g1,
              held ? "within the tolerances" : "a tolerance is missed");
  for (int i = 1; i <= kSides; ++i)
    std::printf("  side %d: G0 %.3g  G1 %.3g degrees\n", i, fill->GetG0MaxDeviation(i),
                fill->GetG1MaxDeviation(i));

  // Incompatibilities between constraints, with the chain positions of the pair.
  fill->BeginningIncompatibility();
  int first = 0, second = 0;
  double t1 = 0.0, t2 = 0.0, value = 0.0;
  FillingIncompatibilityType kind{};
  std::printf("incompatibilities: %d\n", fill->GetNumberOfIncompatibilities());
  while (fill->GetNextIncompatibility(first, second, t1, t2, kind, value))
    std::printf("  kind %d between %d (at %g) and %d (at %g): %g\n", static_cast<int>(kind), first,
                t1, second, t2, value);

  const int spansU = surface->GetKnotVectorU()->GetNumberOfArcs();
  const int spansV = surface->GetKnotVectorV()->GetNumberOfArcs();
  const Gaps measured = Measure(*surface, sides, *sphere);
  std::printf("surface: %d x %d spans\n", spansU, spansV);
  std::printf("measured against the sphere, %d samples: G0 %.3g  G1 %.3g degrees\n",
              kSides * kSamplesPerSide, measured.g0, measured.g1);

  fill.reset();  // the fill and its builder go; the surface stays, the caller's
  const bool fair = measured.g0 <= 2.0 * kTolG0 && measured.g1 <= 2.0 * kTolG1;
  std::printf("%s\n", fair ? "ok" : "FAILED: a sample misses a tolerance by more than twice");
  factory.Remove(surface);  // done with it
  return fair ? 0 : 1;
}
