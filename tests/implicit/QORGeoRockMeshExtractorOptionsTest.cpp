#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "PlateFE/src/implicit/QORGeoRockMeshExtractorImp.h"
#include "QORGeoRockMeshExtractor.h"
#include "QORImplicitMeshChecks.h"
#include "engines/QORMathImplicit3DFunc.h"
#include "math/QORMathBox.h"
#include "math/QORMathTransformation.h"

// The options of the rock extractor, each checked against what it must change: the
// outside points against their distance to the rock, the transformation against its
// scales, the mesh against its box.
namespace {

constexpr double kHalfRock = 3.0;  // granite between z = -3 and z = 3
constexpr double kTop = 20.0;

// Distance from p to the nearest inner segment, the vertical granite run of a borehole.
double DistanceToRock(const QORMathPoint& p, const std::vector<QORMathPoint>& axes) {
  double best = std::numeric_limits<double>::max();
  for (const QORMathPoint& a : axes) {
    const double z = std::clamp(p.GetZ(), -kHalfRock, kHalfRock);
    best = std::min(best, p.DistanceTo(QORMathPoint(a.GetX(), a.GetY(), z)));
  }
  return best;
}

// Four boreholes through a flat slab at (+-10, +-10) and one at (40, 0) that misses it.
struct Slab {
  QORGeoRockMeshExtractorImp x{nullptr};
  std::vector<QORMathPoint> axes;  // (x, y, 0) of the boreholes that cross the granite

  Slab() {
    for (double px : {-10.0, 10.0})
      for (double py : {-10.0, 10.0}) {
        const QORMathPoint p[4] = {
            {px, py, kTop}, {px, py, kHalfRock}, {px, py, -kHalfRock}, {px, py, -kTop}};
        QORUnicodeString rocks[4] = {"sand", "granite", "clay", "clay"};
        EXPECT_EQ(x.AddBorehole(p, rocks, 4, 1, 1, true), 0);
        axes.emplace_back(px, py, 0.0);
      }
    const QORMathPoint miss[2] = {{40.0, 0.0, kTop}, {40.0, 0.0, -kTop}};
    QORUnicodeString sand[2] = {"sand", "sand"};
    EXPECT_EQ(x.AddBorehole(miss, sand, 2, 1, 1, true), 0);
    QORUnicodeString granite = "granite";
    x.SetRocksToExtract(&granite, 1);
  }
};

// Each contact sends one outside point along its borehole, 0.61 of half the inner run
// beyond it, at minus that reach. With fewer than nine, well-spread samples of the other
// rocks farther than the threshold join them at minus their distance.
TEST(GeoRockMeshExtractorOptions, ThresholdLengthDecidesWhichSamplesGoOutside) {
  const double reach = 0.61 * kHalfRock;
  for (const double threshold : {1e3, 0.0}) {
    SCOPED_TRACE(threshold);
    Slab slab;
    ASSERT_EQ(slab.x.SetThresholdLength(threshold), 0);
    ASSERT_EQ(slab.x.Run(), 0);
    QORListValQORMathPoint out;
    ASSERT_EQ(slab.x.GetOutPoints(out), 0);
    ASSERT_GE(out.Size(), 8);
    QORMathImplicit3DFunc* f = slab.x.GetImplicitFunction();
    ASSERT_NE(f, nullptr);
    for (int i = 1; i <= 8; ++i) {
      const QORMathPoint& p = out[i];
      EXPECT_NEAR(std::abs(p.GetZ()), kHalfRock + reach, 1e-12);
      EXPECT_NEAR(DistanceToRock(p, slab.axes), reach, 1e-12);
      EXPECT_NEAR(f->Eval(p), -reach, 1e-3);  // the field interpolates its data
    }
    // 1.5 x the mean inner run bounds the threshold from below.
    const double bound = std::max(threshold, 1.5 * 2.0 * kHalfRock);
    for (int i = 9; i <= out.Size(); ++i) {
      const double d = DistanceToRock(out[i], slab.axes);
      EXPECT_GT(d, bound);
      EXPECT_NEAR(f->Eval(out[i]), -d, 1e-3 * d);
    }
    if (threshold > 100.0)
      EXPECT_EQ(out.Size(), 8);
    else
      EXPECT_GT(out.Size(), 8);  // at least the far borehole's samples
  }
}

// M = R diag(B / A, B, 1): whatever the rotation, the columns of M have those lengths,
// and the scaling is about the centre of the contacts, which stays in place.
TEST(GeoRockMeshExtractorOptions, AnisotropyScalesAboutTheContacts) {
  struct Row {
    double a, b, angle;
    double ratio;  // B / A, or the default 1 when A is negligible
  };
  for (const Row& row : {Row{2.0, 4.0, 30.0, 2.0}, Row{0.0, 3.0, 0.0, 1.0}}) {
    SCOPED_TRACE(row.a);
    Slab slab;
    ASSERT_EQ(slab.x.SetAnisotropy(row.a, row.b, row.angle, 0.0, 0.0, 0.5), 0);
    double a, b, a1, a2, a3, ax;
    ASSERT_EQ(slab.x.GetAnisotropy(a, b, a1, a2, a3, ax), 0);
    EXPECT_EQ(a, row.a);
    EXPECT_EQ(b, row.b);
    EXPECT_EQ(a1, row.angle);
    EXPECT_EQ(ax, 0.5);
    ASSERT_EQ(slab.x.SelectPoints(0.0), 0);
    for (const bool afterRun : {false, true}) {
      SCOPED_TRACE(afterRun);
      if (afterRun) {
        ASSERT_EQ(slab.x.Run(), 0);
      }
      QORMathTransformation t;
      EXPECT_EQ(slab.x.GetTransformation(t), afterRun ? 0 : 666);
      const double scales[3] = {row.ratio, row.b, 1.0};
      for (int c = 0; c < 3; ++c) {
        double norm2 = 0.0;
        for (int r = 0; r < 3; ++r) norm2 += t.GetMatrixCoef(r, c) * t.GetMatrixCoef(r, c);
        EXPECT_NEAR(std::sqrt(norm2), scales[c], 1e-12);
      }
      // Before the run, the centre of the eight contacts; after it, the kernel's own.
      QORMathPoint centre(0.0, 0.0, 0.0);
      double size = 0.0;
      if (afterRun) {
        ASSERT_EQ(slab.x.GetSizeAndCenter(size, centre), 0);
      }
      EXPECT_LT((t * centre).DistanceTo(centre), 1e-12);
    }
  }
}

// A value tolerance goes to the kernel, which refuses one that is not positive.
TEST(GeoRockMeshExtractorOptions, ValueToleranceBoundsTheResidualOrIsRefused) {
  {
    Slab slab;
    ASSERT_EQ(slab.x.SetValueTolerance(-1.0), 0);
    EXPECT_EQ(slab.x.Run(), 1);
  }
  Slab slab;
  ASSERT_EQ(slab.x.SetValueTolerance(1e-6), 0);
  ASSERT_EQ(slab.x.Run(), 0);
  QORListValQORMathPoint ends;
  ASSERT_EQ(slab.x.GetEndPoints(ends), 0);
  ASSERT_EQ(ends.Size(), 8);
  for (const QORMathPoint& p : ends)
    EXPECT_LE(std::abs(slab.x.GetImplicitFunction()->Eval(p)), 1e-6);
}

// The mesh of the zero level stays inside the box it is given, narrower than the slab's
// own mesh, which reaches beyond the boreholes.
TEST(GeoRockMeshExtractorOptions, BoxBoundsTheMesh) {
  const QORMathBox box({-8.0, -8.0, -10.0}, {8.0, 8.0, 10.0});
  for (const bool boxed : {true, false}) {
    SCOPED_TRACE(boxed);
    Slab slab;
    if (boxed) {
      ASSERT_EQ(slab.x.SetBox(box), 0);
    }
    ASSERT_EQ(slab.x.Run(), 0);
    ASSERT_EQ(slab.x.Extract(), 0);
    QORListValQORMathPoint v;
    QORRawCollint t;
    ASSERT_EQ(slab.x.GetImplicitFunction()->GetMesh(v, t), 0);
    ASSERT_GT(t.Size(), 0);
    QORMathBox reached;
    for (const QORMathPoint& p : v) reached.Add(p);
    const QORMathPoint lo = reached.GetLow(), hi = reached.GetHigh();
    if (boxed) {
      for (int a = 0; a < 3; ++a) {
        EXPECT_GE(lo[a], box.GetLow()[a] - 1e-9);
        EXPECT_LE(hi[a], box.GetHigh()[a] + 1e-9);
      }
    } else {
      EXPECT_GT(hi.GetX(), 10.0);
      EXPECT_LT(lo.GetX(), -10.0);
    }
  }
}

// Option I is kept before the kernel exists and given to it at once afterwards.
TEST(GeoRockMeshExtractorOptions, OptionIReachesTheKernel) {
  Slab slab;
  slab.x.SetOptionI(3);
  EXPECT_EQ(slab.x.GetOptionI(), 3);
  ASSERT_EQ(slab.x.ActivateOptionF(true), 0);
  ASSERT_EQ(slab.x.ActivateOptionG(false), 0);
  ASSERT_EQ(slab.x.Run(), 0);
  EXPECT_EQ(slab.x.GetOptionI(), 3);  // now read from the kernel
  slab.x.SetOptionI(5);
  EXPECT_EQ(slab.x.GetOptionI(), 5);
  // The exported creator gives the same object, with nothing set.
  const std::unique_ptr<QORGeoRockMeshExtractor> fresh(
      QORGeoRockMeshExtractor::GeoRockMeshExtractor(nullptr));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetOptionI(), 0);
  QORMathTransformation t;
  EXPECT_EQ(fresh->GetTransformation(t), 666);  // no kernel, no anisotropy
}

}  // namespace
