// The surface extension: a NURBS surface rebuilt beyond its free sides. The kept sides are
// compared with the input's by sampling both in space; the four output curves must close
// up end to end on the new surface.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "QORSurfacicGeoUtilities.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORNurbsSurface.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "math/QORMathPlane.h"
#include "math/QORMathPoint.h"
#include "nurbs/QORDmxNurbsBipar.h"
#include "nurbs/QORKnotVector.h"
#include "system/QORList.h"
#include "system/QORSoftwareConfiguration.h"

namespace {

constexpr double kU0 = 0.0, kU1 = 4.0, kV0 = 1.0, kV1 = 3.0;
constexpr double kClose = 1e-6;

struct Model {
  QORGeoFactory factory;
  QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
  QORNurbsSurface* surface = nullptr;
  QORList<QORPCurve*> sides;  // u low, v low, u high, v high
  ~Model() { QORSoftwareConfigurationRelease(config); }
};

// A gently curved bicubic patch with its four boundary curves, listed in iOrder (a side
// number per list position, 0 for a diagonal that lies on no side).
void Build(Model& ioModel, std::vector<int> iOrder = {1, 2, 3, 4}) {
  const QORKnotVector ku(3, 0, 3, kU0, kU1 - kU0), kv(3, 0, 2, kV0, kV1 - kV0);
  const int nU = ku.GetNumberOfVertices(), nV = kv.GetNumberOfVertices();
  std::vector<QORMathPoint> poles;
  for (int i = 0; i < nU; ++i)
    for (int j = 0; j < nV; ++j)
      poles.emplace_back(10.0 * i, 8.0 * j, 1.5 * std::sin(0.9 * i) + 0.8 * std::cos(1.3 * j));
  QORDmxNurbsBipar form(ku, kv, poles.data(), nullptr);
  ioModel.surface = form.ConvertToNurbsSurface(&ioModel.factory);
  for (int side : iOrder) {
    QORPCurve* c = nullptr;
    if (side == 1) c = ioModel.surface->CreateIsoparametric(1, kU0, &ioModel.factory);
    if (side == 3) c = ioModel.surface->CreateIsoparametric(1, kU1, &ioModel.factory);
    if (side == 2) c = ioModel.surface->CreateIsoparametric(2, kV0, &ioModel.factory);
    if (side == 4) c = ioModel.surface->CreateIsoparametric(2, kV1, &ioModel.factory);
    if (side == 0)
      c = ioModel.factory.Create<QORPLine>(ioModel.surface, QORSurParam(kU0, kV0),
                                           QORSurParam(kU1, kV1));
    ioModel.sides.Append(c);
  }
}

QORMathPoint At(const QORCurve& c, double iRatio) {
  const double t0 = c.GetLimits().GetLow().GetParam(), t1 = c.GetLimits().GetHigh().GetParam();
  QORMathPoint p;
  c.EvalAt(t0 + iRatio * (t1 - t0), 0, p, nullptr, nullptr);
  return p;
}

// The largest distance between two curves sampled at the same ratios of their limits.
double Gap(const QORCurve& a, const QORCurve& b) {
  double gap = 0.0;
  for (int k = 0; k <= 50; ++k) gap = std::max(gap, At(a, k / 50.0).DistanceTo(At(b, k / 50.0)));
  return gap;
}

// Each end of each curve meets an end of another curve of the list.
void ExpectClosedChain(const std::vector<const QORPCurve*>& iCurves) {
  for (std::size_t i = 0; i < iCurves.size(); ++i)
    for (double end : {0.0, 1.0}) {
      const QORMathPoint p = At(*iCurves[i], end);
      double best = 1e300;
      for (std::size_t j = 0; j < iCurves.size(); ++j)
        if (j != i)
          for (double other : {0.0, 1.0})
            best = std::min(best, p.DistanceTo(At(*iCurves[j], other)));
      EXPECT_LT(best, kClose) << "curve " << i << " end " << end;
    }
}

TEST(ExtendSurf, FromOneSideKeepsItAndClosesUp) {
  for (int kept = 1; kept <= 4; ++kept) {
    Model m;
    Build(m);
    QORList<QORPCurve*> out;
    QORSurface* extended = QORSurfacicGeoUtilities::ExtendSurf(&m.factory, m.config, m.surface,
                                                               m.sides, out, kept, 0, 1);
    ASSERT_TRUE(extended) << kept;
    ASSERT_EQ(out.Size(), 4);
    // The kept side is a copy on the new surface, in the same place in space.
    ASSERT_TRUE(out[kept]);
    EXPECT_EQ(out[kept]->GetSupport(), extended);
    EXPECT_LT(Gap(*out[kept], *m.sides[kept]), kClose) << kept;
    std::vector<const QORPCurve*> chain;
    for (int i = 1; i <= 4; ++i) {
      ASSERT_TRUE(out[i]) << kept << ' ' << i;
      EXPECT_EQ(out[i]->GetSupport(), extended);
      chain.push_back(out[i]);
    }
    ExpectClosedChain(chain);
    // A new side runs as the input side of its place runs.
    for (int i = 1; i <= 4; ++i) {
      if (i == kept) continue;
      const QORMathVector in = At(*m.sides[i], 1.0) - At(*m.sides[i], 0.0);
      const QORMathVector now = At(*out[i], 1.0) - At(*out[i], 0.0);
      EXPECT_GT(in.Dot(now), 0.0) << kept << ' ' << i;
    }
    // One knot of multiplicity degree - 2 in the middle of each range.
    EXPECT_EQ(extended->GetKnotVectorU()->GetNumberOfVertices(),
              m.surface->GetKnotVectorU()->GetNumberOfVertices() + 1);
  }
}

// Two adjacent kept sides: one free corner, a boundary of two pieces that stays inside the
// parameter box of the new surface.
TEST(ExtendSurf, FromTwoSidesKeepsThemAndClosesUp) {
  struct Pair {
    int first, second;
  };
  for (const Pair& kept : {Pair{3, 4}, Pair{1, 2}, Pair{2, 3}}) {
    Model m;
    Build(m);
    QORList<QORPCurve*> out;
    QORSurface* extended = QORSurfacicGeoUtilities::ExtendSurf(
        &m.factory, m.config, m.surface, m.sides, out, kept.first, kept.second, 1);
    ASSERT_TRUE(extended) << kept.first << kept.second;
    std::vector<const QORPCurve*> chain;
    for (int i = 1; i <= 4; ++i) {
      ASSERT_TRUE(out[i]) << kept.first << kept.second << ' ' << i;
      chain.push_back(out[i]);
      if (i == kept.first || i == kept.second) {
        EXPECT_LT(Gap(*out[i], *m.sides[i]), kClose);
        continue;
      }
      const QORUVBox box = extended->GetLimits().GetBox();
      for (int k = 0; k <= 40; ++k) {
        const double t0 = out[i]->GetLimits().GetLow().GetParam();
        const double t1 = out[i]->GetLimits().GetHigh().GetParam();
        QORMathPoint2D uv;
        out[i]->EvalUVAt(t0 + k * (t1 - t0) / 40, 0, uv, nullptr, nullptr);
        EXPECT_GE(uv[0], box.uMin - 1e-12);
        EXPECT_LE(uv[0], box.uMax + 1e-12);
        EXPECT_GE(uv[1], box.vMin - 1e-12);
        EXPECT_LE(uv[1], box.vMax + 1e-12);
      }
    }
    ExpectClosedChain(chain);
  }
}

// The first kept index names a curve on no side, the second a side: the extrapolator has
// one band, so the boundary is cut into the three pieces of the other sides.
TEST(ExtendSurf, FirstKeptOnNoSideStillCutsThreePieces) {
  Model m;
  Build(m, {0, 1, 2, 3});  // a diagonal first, then sides 1, 2, 3 (side 4 is not listed)
  QORList<QORPCurve*> out;
  QORSurface* extended =
      QORSurfacicGeoUtilities::ExtendSurf(&m.factory, m.config, m.surface, m.sides, out, 1, 2, 1);
  ASSERT_TRUE(extended);
  EXPECT_EQ(out[1], nullptr);  // the diagonal is not kept
  ASSERT_TRUE(out[2]);         // side 1 kept
  EXPECT_LT(Gap(*out[2], *m.sides[2]), kClose);
  ASSERT_TRUE(out[3]);  // side 2, from the kept side's start
  ASSERT_TRUE(out[4]);  // side 3
  // Side 2 leaves the corner (u low, v low) of the kept side; side 3 follows it.
  EXPECT_LT(At(*out[3], 0.0).DistanceTo(At(*out[2], 0.0)), kClose);
  EXPECT_LT(At(*out[3], 1.0).DistanceTo(At(*out[4], 0.0)), kClose);
}

TEST(ExtendSurf, RefusesMissingInputsAndOtherSurfaces) {
  Model m;
  Build(m);
  QORList<QORPCurve*> out;
  out.Append(m.sides[1]);
  EXPECT_EQ(
      QORSurfacicGeoUtilities::ExtendSurf(&m.factory, m.config, m.surface, m.sides, out, 0, 0, 1),
      nullptr);
  EXPECT_EQ(out.Size(), 0);
  EXPECT_EQ(
      QORSurfacicGeoUtilities::ExtendSurf(&m.factory, nullptr, m.surface, m.sides, out, 1, 0, 1),
      nullptr);
  EXPECT_EQ(
      QORSurfacicGeoUtilities::ExtendSurf(nullptr, m.config, m.surface, m.sides, out, 1, 0, 1),
      nullptr);
  const int before = m.factory.GetNumberOfObjects();
  QORPlane* plane = m.factory.CreatePlane(QORMathPlane(), QORSurLimits({kU0, kV0}, {kU1, kV1}));
  EXPECT_EQ(QORSurfacicGeoUtilities::ExtendSurf(&m.factory, m.config, plane, m.sides, out, 1, 0, 1),
            nullptr);
  EXPECT_EQ(out.Size(), 4);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(out[i], nullptr);
  // Bands wider than the net: the extrapolation fails and nothing new stays.
  EXPECT_EQ(
      QORSurfacicGeoUtilities::ExtendSurf(&m.factory, m.config, m.surface, m.sides, out, 1, 0, 40),
      nullptr);
  EXPECT_EQ(m.factory.GetNumberOfObjects(), before + 1);  // the plane
}

}  // namespace
