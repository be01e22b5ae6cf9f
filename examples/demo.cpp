// The library's main example: a five-sided hole in a torus, filled with tangency (G1).
// It prints the deviations, reported and measured, and writes the fill and its
// neighbourhood on the torus as one OBJ mesh (fill.obj), two groups: "fill", "neighbour",
// with the surfaces' own normals (`vn`), fine enough for reflection stripes:
//   docs/images/render_obj.py --stripes fill.obj fill.png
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

constexpr double kMajor = 50.0, kMinor = 20.0;
constexpr int kSides = 5;
constexpr double kHoleRadius = 0.5;  // in the torus's parameters
constexpr double kCentreU = M_PI / 2, kCentreV = M_PI / 4;

// S = ((a + b cos v) cos u, (a + b cos v) sin u, b sin v).
class Torus final : public QORSurface {
 public:
  Torus() : QORSurface(QORSurLimits({0.0, 0.0}, {2.0 * M_PI, 2.0 * M_PI})) {}
  void EvalFrame(double u, double v, int order, QORSurfaceFrame& f) const override {
    const double cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v);
    const double w = kMajor + kMinor * cv;
    f = QORSurfaceFrame();
    f.S = QORMathPoint(w * cu, w * su, kMinor * sv);
    if (order < 1) return;
    f.Su = {-w * su, w * cu, 0.0};
    f.Sv = {-kMinor * sv * cu, -kMinor * sv * su, kMinor * cv};
    if (order < 2) return;
    f.Suu = {-w * cu, -w * su, 0.0};
    f.Suv = {kMinor * sv * su, -kMinor * sv * cu, 0.0};
    f.Svv = {-kMinor * cv * cu, -kMinor * cv * su, -kMinor * sv};
  }
};

QORSurParam Corner(int k) {
  const double a = M_PI / kSides + 2.0 * M_PI * k / kSides;
  return {kCentreU + kHoleRadius * std::cos(a), kCentreV + kHoleRadius * std::sin(a)};
}

// A point of a mesh and the surface's unit normal there.
struct MeshVertex {
  QORMathPoint point;
  QORMathVector normal;
};

MeshVertex At(const QORSurface& iSurf, const QORSurParam& iUV, double iSide) {
  QORMathVector n;
  iSurf.EvalNormal(iUV, n);
  return {iSurf.EvalPoint(iUV), iSide * n};
}

// Quads between rings of vertices, iPerRing to a closed ring, from the inside out.
void WriteRings(std::FILE* out, int& ioVertex, const std::vector<MeshVertex>& iRings,
                int iPerRing) {
  const int first = ioVertex, rings = static_cast<int>(iRings.size()) / iPerRing;
  for (const MeshVertex& m : iRings) {
    std::fprintf(out, "v %.6f %.6f %.6f\n", m.point.GetX(), m.point.GetY(), m.point.GetZ());
    std::fprintf(out, "vn %.6f %.6f %.6f\n", m.normal.GetX(), m.normal.GetY(), m.normal.GetZ());
  }
  ioVertex += static_cast<int>(iRings.size());
  for (int r = 0; r + 1 < rings; ++r)
    for (int k = 0; k < iPerRing; ++k) {
      const int a = first + r * iPerRing + k, b = first + r * iPerRing + (k + 1) % iPerRing;
      const int c = b + iPerRing, d = a + iPerRing;
      std::fprintf(out, "f %d//%d %d//%d %d//%d %d//%d\n", a, a, b, b, c, c, d, d);
    }
}

}  // namespace

int main() {
  auto torus = QORHolder<Torus>::Adopt(new Torus());
  QORGeoFactory factory;
  std::vector<QORPLine*> sides;
  for (int k = 0; k < kSides; ++k)
    sides.push_back(factory.CreatePLine(torus.get(), Corner(k), Corner(k + 1)));

  std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
  for (QORPLine* side : sides) fill->AddConstraint(side, side->GetLimits(), 1, 1, 0.01, 0.5, 0.05);
  fill->SetLevel(4);  // the newest method (a new filling is at 0); the sides are C2
  const int code = fill->Run();
  QORNurbsSurface* result = fill->GetSurface();
  std::printf("five-sided G1 hole in a torus (%.0f, %.0f): Run = %d\n", kMajor, kMinor, code);
  if (code != 0 || !result) return 1;
  std::printf("reported: G0 %.3g   G1 %.3g degrees\n", fill->GetG0MaxDeviation(),
              fill->GetG1MaxDeviation());

  // Measured: boundary samples of the torus projected on the fill.
  double g0 = 0.0, g1 = 0.0, facing = 0.0;
  constexpr int kPerSide = 40;
  std::vector<QORSurParam> boundary, feet;  // on the torus and on the fill, around the hole
  for (QORPLine* side : sides)
    for (int i = 0; i < kPerSide; ++i) {
      const QORCrvLimits& lim = side->GetLimits();
      const QORSurParam uv =
          side->GetSurParam(QORCrvParam(lim.GetLow().GetParam() + lim.GetLength() * i / kPerSide));
      const QORMathPoint p = torus->EvalPoint(uv);
      const QORSurParam foot = NearestPoint(*result, p);
      boundary.push_back(uv);
      feet.push_back(foot);
      g0 = std::max(g0, result->EvalPoint(foot).DistanceTo(p));
      QORMathVector nf, nt;
      if (result->EvalNormal(foot, nf) && torus->EvalNormal(uv, nt)) {
        const double a = nf.AngleTo(nt);
        g1 = std::max(g1, a > 90.0 ? 180.0 - a : a);
        facing += nf.Dot(nt);
      }
    }
  std::printf("measured: G0 %.3g   G1 %.3g degrees over %d boundary samples\n", g0, g1,
              static_cast<int>(boundary.size()));

  std::FILE* out = std::fopen("fill.obj", "w");
  if (!out) return 1;
  const int perRing = static_cast<int>(boundary.size());
  constexpr int kRings = 24;
  constexpr double kOuter = 1.6;
  int vertex = 1;
  // The fill: rings from the centre of the hole to its boundary, straight in the fill's
  // parameters; its normals turned to the torus's side.
  std::fprintf(out, "g fill\n");
  const QORSurParam centre = NearestPoint(*result, torus->EvalPoint({kCentreU, kCentreV}));
  const double side = facing < 0.0 ? -1.0 : 1.0;
  std::vector<MeshVertex> rings;
  for (int r = 0; r < kRings; ++r)
    for (const QORSurParam& foot : feet) {
      const double s = std::max(1e-3, static_cast<double>(r) / (kRings - 1));
      rings.push_back(At(*result,
                         {centre.GetParamU() + s * (foot.GetParamU() - centre.GetParamU()),
                          centre.GetParamV() + s * (foot.GetParamV() - centre.GetParamV())},
                         side));
    }
  WriteRings(out, vertex, rings, perRing);
  // The neighbourhood: the torus around the hole, out to kOuter times its size.
  std::fprintf(out, "g neighbour\n");
  rings.clear();
  for (int r = 0; r < kRings; ++r)
    for (const QORSurParam& uv : boundary) {
      const double s = 1.0 + (kOuter - 1.0) * r / (kRings - 1);
      rings.push_back(At(
          *torus,
          {kCentreU + s * (uv.GetParamU() - kCentreU), kCentreV + s * (uv.GetParamV() - kCentreV)},
          1.0));
    }
  WriteRings(out, vertex, rings, perRing);
  std::fclose(out);
  std::printf("wrote fill.obj\n");
  return 0;
}
