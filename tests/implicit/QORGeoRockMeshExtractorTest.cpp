#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "PlateFE/src/implicit/QORGeoRockMeshExtractorImp.h"
#include "QORGeoRockMeshExtractor.h"
#include "QORImplicitMeshChecks.h"
#include "engines/QORMathImplicit3DFunc.h"
#include "math/QORMathTransformation.h"
#include "support/QORTestSupport.h"
#include "system/QORCX_NHYX.h"

namespace {

// A vertical borehole from iTop down to iBottom at (x, y), crossing the rock between
// the heights iRockTop and iRockBottom (none when iRockTop <= iRockBottom).
struct Borehole {
  std::vector<QORMathPoint> points;
  std::vector<QORUnicodeString> rocks;
  void Add(double x, double y, double z, const char* rock) {
    points.emplace_back(x, y, z), rocks.emplace_back(rock);
  }
};

Borehole Vertical(double x, double y, double top, double bottom, double rockTop,
                  double rockBottom) {
  Borehole b;
  if (rockTop <= rockBottom || rockTop <= bottom || rockBottom >= top) {
    b.Add(x, y, top, "sand"), b.Add(x, y, bottom, "sand");
    return b;
  }
  b.Add(x, y, top, "sand");
  b.Add(x, y, rockTop, "granite");
  if (rockBottom > bottom) b.Add(x, y, rockBottom, "clay");
  b.Add(x, y, bottom, rockBottom > bottom ? "clay" : "granite");
  return b;
}

using Layer = std::function<void(double x, double y, double& top, double& bottom)>;

// Boreholes on a square grid of iN x iN over [-iHalf, iHalf]^2; the one at iShort ends
// inside the rock (its last end open).
std::unique_ptr<QORGeoRockMeshExtractorImp> Survey(const Layer& layer, int n, double half,
                                                   std::vector<Borehole>& holes,
                                                   int shortHole = -1) {
  auto x = std::make_unique<QORGeoRockMeshExtractorImp>(nullptr);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double px = -half + 2 * half * i / (n - 1), py = -half + 2 * half * j / (n - 1);
      double top = 0, bottom = 0;
      layer(px, py, top, bottom);
      const int index = i * n + j;
      const bool ends = index == shortHole;
      Borehole b = Vertical(px, py, 40.0, ends ? 0.5 * (top + bottom) : -40.0, top, bottom);
      EXPECT_EQ(x->AddBorehole(b.points.data(), b.rocks.data(), static_cast<int>(b.points.size()),
                               1, ends ? 0 : 1, true),
                0);
      holes.push_back(std::move(b));
    }
  QORUnicodeString granite = "granite";
  x->SetRocksToExtract(&granite, 1);
  return x;
}

// The field along every borehole: 0 at its closed contacts, positive inside the rock and
// negative outside, away from the contacts.
void ExpectSignsAlong(QORGeoRockMeshExtractorImp& x, const std::vector<Borehole>& holes,
                      double margin) {
  QORMathImplicit3DFunc* f = x.GetImplicitFunction();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetName(), "granite");
  for (const Borehole& b : holes) {
    for (std::size_t s = 0; s + 1 < b.points.size(); ++s) {
      const QORMathPoint &p = b.points[s], &q = b.points[s + 1];
      const double length = p.DistanceTo(q);
      if (b.rocks[s] == "granite" && s > 0) {
        EXPECT_NEAR(f->Eval(p), 0.0, 1e-4);
      }
      for (int step = 0; margin + step < length - margin; ++step) {
        const double t = margin + step;
        const QORMathPoint at = p + (t / length) * (q - p);
        const double v = f->Eval(at);
        if (b.rocks[s] == "granite")
          EXPECT_GT(v, 0.0) << at.GetX() << " " << at.GetY() << " " << at.GetZ();
        else
          EXPECT_LT(v, 0.0) << at.GetX() << " " << at.GetY() << " " << at.GetZ();
      }
    }
  }
}

TEST(GeoRockMeshExtractor, TiltedSlabHasItsContactsAtZero) {
  const Layer slab = [](double x, double, double& top, double& bottom) {
    top = 0.2 * x + 5.0, bottom = 0.2 * x - 5.0;
  };
  std::vector<Borehole> holes;
  auto x = Survey(slab, 5, 30.0, holes, 7);
  ASSERT_EQ(x->Run(), 0);
  ExpectSignsAlong(*x, holes, 2.0);
  QORListValQORMathPoint ends;
  qortest::TraceCapture trace;
  ASSERT_EQ(x->GetEndPoints(ends), 0);
  EXPECT_EQ(trace.Text(), " Nb open extremites  = 1\n");  // the short borehole's end
  EXPECT_EQ(ends.Size(), 2 * 25 - 1);
}

TEST(GeoRockMeshExtractor, LensGivesAClosedMesh) {
  const Layer lens = [](double x, double y, double& top, double& bottom) {
    const double rho2 = (x * x + y * y) / (20.0 * 20.0);
    top = rho2 < 1 ? 6.0 * std::sqrt(1 - rho2) : 0.0;
    bottom = -top;
  };
  std::vector<Borehole> holes;
  auto x = Survey(lens, 7, 30.0, holes, 24);  // the centre one ends inside
  ASSERT_EQ(x->SetClosureMode(1), 0);
  ASSERT_EQ(x->Run(), 0);
  ExpectSignsAlong(*x, holes, 2.0);
  ASSERT_EQ(x->Extract(), 0);
  QORListValQORMathPoint v;
  QORRawCollint t;
  ASSERT_EQ(x->GetImplicitFunction()->GetMesh(v, t), 0);
  const auto m = qortest::Analyse(v, t);
  EXPECT_TRUE(m.closed);
  EXPECT_TRUE(m.oriented);
  EXPECT_EQ(m.shells, 1);
  EXPECT_EQ(m.euler, 2);
  EXPECT_GT(m.volume, 0.0);  // facing out of the rock
}

TEST(GeoRockMeshExtractor, AutomaticAnisotropyFindsAFlatBodysNormal) {
  const QORMathVector normal = QORMathVector(0.2, 0.0, -1.0) / std::sqrt(1.04);
  const Layer slab = [](double x, double, double& top, double& bottom) {
    top = 0.2 * x + 3.0, bottom = 0.2 * x - 3.0;
  };
  std::vector<Borehole> holes;
  auto x = Survey(slab, 6, 40.0, holes);
  ASSERT_EQ(x->SetAutoAnisotropy(4.0), 0);
  ASSERT_EQ(x->SelectPoints(4.0), 0);
  QORMathTransformation t;
  EXPECT_EQ(x->GetTransformation(t), 666);  // filled all the same before Run
  // The third column of M is the direction left unscaled: the smallest, the normal.
  const QORMathVector third(t.GetMatrixCoef(0, 2), t.GetMatrixCoef(1, 2), t.GetMatrixCoef(2, 2));
  // Within a quarter of a degree: the contacts lie 3 above and below the mid-plane
  // vertically, not along its normal, which tilts the inertia a little.
  EXPECT_GT(std::abs(third.Dot(normal)), std::cos(0.25 * 3.14159265358979 / 180.0));
  double a, b, a1, a2, a3, ax;
  x->GetAnisotropy(a, b, a1, a2, a3, ax);
  EXPECT_NEAR(b, 4.0, 1e-12);  // capped
  ASSERT_NE(x->GetInverseAnisotropy(), nullptr);
}

// A thick rock beside boreholes that miss it: the first field bulges into their clay and
// sand, and the refinement adds the worst samples as outside points.
TEST(GeoRockMeshExtractor, RefinementLowersTheWrongPoints) {
  QORGeoRockMeshExtractorImp x(nullptr);
  const auto add = [&x](double px, double py, double top, double bottom) {
    Borehole b = Vertical(px, py, 40.0, -40.0, top, bottom);
    ASSERT_EQ(x.AddBorehole(b.points.data(), b.rocks.data(), static_cast<int>(b.points.size()), 1,
                            1, true),
              0);
  };
  add(0, 0, 20, -20);
  for (const auto& [px, py] : {std::pair{4.0, 0.0}, {-4.0, 0.0}, {0.0, 4.0}, {0.0, -4.0}})
    add(px, py, 0, 0);
  for (const auto& [px, py] : {std::pair{30.0, 30.0}, {-30.0, 30.0}, {30.0, -30.0}, {-30.0, -30.0}})
    add(px, py, 2, -2);
  QORUnicodeString granite = "granite";
  x.SetRocksToExtract(&granite, 1);
  qortest::TraceCapture trace;
  ASSERT_EQ(x.Run(), 0);
  const std::string text = trace.Text();
  const std::size_t first = text.find("NbWrong before = "), last = text.rfind("NbWrong after = ");
  ASSERT_NE(first, std::string::npos);  // it did refine
  ASSERT_NE(last, std::string::npos);
  EXPECT_LT(std::atoi(text.c_str() + last + 16), std::atoi(text.c_str() + first + 17));
  QORListValQORMathPoint wrong;
  x.GetWrongPoints(wrong);
  // The points still wrong are those the last check found; each lies outside the rock.
  for (const QORMathPoint& p : wrong) EXPECT_GT(x.DistanceToInSegments(p), 0.0);
}

TEST(GeoRockMeshExtractor, FunctionIsFetchedAgainAfterEachRun) {
  const Layer slab = [](double, double, double& top, double& bottom) { top = 5.0, bottom = -5.0; };
  std::vector<Borehole> holes;
  auto x = Survey(slab, 3, 20.0, holes);
  EXPECT_EQ(x->GetImplicitFunction(), nullptr);
  ASSERT_EQ(x->Run(), 0);
  QORMathImplicit3DFunc* first = x->GetImplicitFunction();
  ASSERT_NE(first, nullptr);
  const double before = first->Eval({0, 0, 0});
  Borehole extra = Vertical(0, 0, 40, -40, 10, -10);
  ASSERT_EQ(x->AddBorehole(extra.points.data(), extra.rocks.data(), 4, 1, 1, true), 0);
  ASSERT_EQ(x->Run(), 0);
  QORMathImplicit3DFunc* second = x->GetImplicitFunction();
  EXPECT_NE(second, first);
  EXPECT_EQ(first->Eval({0, 0, 0}), before);  // still alive, still the earlier field
  QORUnicodeString none = "basalt";
  auto y = std::make_unique<QORGeoRockMeshExtractorImp>(nullptr);
  y->SetRocksToExtract(&none, 1);
  EXPECT_EQ(y->Run(), 100);  // "There aren't EndPoints !"
  EXPECT_EQ(y->GetImplicitFunction(), nullptr);
}

TEST(GeoRockMeshExtractor, RefusesWhatWouldBeLostOrUnsound) {
  auto x = std::make_unique<QORGeoRockMeshExtractorImp>(nullptr);
  std::vector<QORMathPoint> many(40000);
  std::vector<QORUnicodeString> rocks(40000, "sand");
  EXPECT_EQ(x->AddBorehole(many.data(), rocks.data(), 40000, 1, 1, false), 111);
  Borehole twice;
  twice.Add(0, 0, 0, "sand"), twice.Add(0, 0, -1, "clay"), twice.Add(0, 0, -2, "sand");
  EXPECT_EQ(x->AddBorehole(twice.points.data(), twice.rocks.data(), 3, 1, 1, true), 111);
  EXPECT_EQ(x->SetClosureMode(2), 1);
  EXPECT_EQ(x->SetKernelOrder(5), 100);
  for (double r : {0.0, 1.0}) EXPECT_EQ(x->SetRatioForSpacingDistance(r), 0);
  EXPECT_EQ(x->SetRatioForSpacingDistance(1.5), 100);

  // A one-point borehole has no segment: it does not enter the characteristic length.
  Borehole one;
  one.Add(5, 5, 5, "sand");
  ASSERT_EQ(x->AddBorehole(one.points.data(), one.rocks.data(), 1, 1, 1, true), 0);
  x->ComputeCharacteristicLength();
  EXPECT_EQ(x->GetCharacteristicLength(), -100.0);
  Borehole layer = Vertical(0, 0, 10, -10, 2, -2);
  ASSERT_EQ(x->AddBorehole(layer.points.data(), layer.rocks.data(), 4, 1, 1, true), 0);
  x->ComputeCharacteristicLength();
  EXPECT_DOUBLE_EQ(x->GetCharacteristicLength(), std::max(0.3 * 4.0, 4.0 / 200.0));

  // A layer of no thickness: the distance stays finite.
  Borehole flat;
  flat.Add(0, 0, 10, "sand"), flat.Add(0, 0, 0, "granite"), flat.Add(0, 0, 0, "clay"),
      flat.Add(0, 0, -10, "clay");
  auto y = std::make_unique<QORGeoRockMeshExtractorImp>(nullptr);
  ASSERT_EQ(y->AddBorehole(flat.points.data(), flat.rocks.data(), 4, 1, 1, true), 0);
  QORUnicodeString granite = "granite";
  y->SetRocksToExtract(&granite, 1);
  ASSERT_EQ(y->SelectPoints(0.0), 0);
  EXPECT_DOUBLE_EQ(y->DistanceToInSegments({3, 4, 0}), 5.0);

  // A zero cap makes the anisotropy singular: distances are then taken as they are.
  auto z = std::make_unique<QORGeoRockMeshExtractorImp>(nullptr);
  Borehole a = Vertical(0, 0, 10, -10, 2, -2), b = Vertical(10, 0, 10, -10, 3, -1);
  z->AddBorehole(a.points.data(), a.rocks.data(), 4, 1, 1, true);
  z->AddBorehole(b.points.data(), b.rocks.data(), 4, 1, 1, true);
  z->SetRocksToExtract(&granite, 1);
  z->SetAutoAnisotropy(0.0);
  ASSERT_EQ(z->SelectPoints(0.0), 0);
  EXPECT_EQ(z->GetInverseAnisotropy(), nullptr);
}

// The rock reaching a borehole's last point: its contacts stay paired within it. A rock
// that begins at the last point itself makes no contact.
TEST(GeoRockMeshExtractor, ARockToTheEndIsClosedByTheLastPoint) {
  auto x = std::make_unique<QORGeoRockMeshExtractorImp>(nullptr);
  Borehole toEnd, through, atEnd;
  toEnd.Add(0, 0, 10, "sand"), toEnd.Add(0, 0, 0, "granite"), toEnd.Add(0, 0, -8, "granite");
  through = Vertical(20, 0, 10, -10, 1, -3);
  atEnd.Add(40, 0, 10, "sand"), atEnd.Add(40, 0, 0, "sand"), atEnd.Add(40, 0, -8, "granite");
  x->AddBorehole(toEnd.points.data(), toEnd.rocks.data(), 3, 1, 0, true);
  x->AddBorehole(through.points.data(), through.rocks.data(), 4, 1, 1, true);
  x->AddBorehole(atEnd.points.data(), atEnd.rocks.data(), 3, 1, 1, true);
  QORUnicodeString granite = "granite";
  x->SetRocksToExtract(&granite, 1);
  ASSERT_EQ(x->SelectPoints(0.0), 0);
  QORListValQORMathPoint closed;
  closed.Append(QORMathPoint(9, 9, 9));  // replaced, as every getter's list
  qortest::TraceCapture trace;
  x->GetEndPoints(closed);
  EXPECT_EQ(trace.Text(), " Nb open extremites  = 1\n");  // the open last point
  ASSERT_EQ(closed.Size(), 3);
  EXPECT_EQ(closed[1], QORMathPoint(0, 0, 0));
  EXPECT_EQ(closed[2], QORMathPoint(20, 0, 1));
  EXPECT_EQ(closed[3], QORMathPoint(20, 0, -3));
  // The inner segment of the first borehole is its own: a point beside it is 1 away.
  EXPECT_NEAR(x->DistanceToInSegments({1, 0, -4}), 1.0, 1e-12);
}

TEST(GeoRockMeshExtractor, EnvironmentSetsTheIterations) {
  struct Case {
    const char* value;
    int iterations;
  };
  for (const Case& c : {Case{"20", 11}, Case{"-3", 0}, Case{"4", 4}}) {
    setenv("QORImplicit_NbMaxIter", c.value, 1);
    qortest::TraceCapture trace;
    QORGeoRockMeshExtractorImp x(nullptr);
    EXPECT_EQ(x.GetNbMaxIter(), c.iterations);
    EXPECT_EQ(trace.Text(), "NbMaxIter = QORImplicit_NbMaxIter = " +
                                std::to_string(std::max(0, std::atoi(c.value))) + "\n");
  }
  unsetenv("QORImplicit_NbMaxIter");
  setenv("QORImplicit_RatioForSpacingDistance", "1", 1);  // 1 is refused from the environment
  EXPECT_EQ(QORGeoRockMeshExtractorImp(nullptr).GetRatioForSpacingDistance(), 1.0);
  setenv("QORImplicit_RatioForSpacingDistance", "0.25", 1);
  EXPECT_EQ(QORGeoRockMeshExtractorImp(nullptr).GetRatioForSpacingDistance(), 0.25);
  unsetenv("QORImplicit_RatioForSpacingDistance");
  setenv("QORImplicit_DistanceWithAnisotropy", "1", 1);
  {
    qortest::TraceCapture trace;
    QORGeoRockMeshExtractorImp x(nullptr);
    EXPECT_EQ(trace.Text(), "QORImplicit_DistanceWithAnisotropy\n");
  }
  unsetenv("QORImplicit_DistanceWithAnisotropy");
}

// The mixed kernel is the kernel's asymptotic one; QORImplicit_MixedKernel builds the
// computed element instead. Both give a sound field.
TEST(GeoRockMeshExtractor, MixedKernelIsTheAsymptoticOneUnlessForced) {
  const Layer slab = [](double, double, double& top, double& bottom) { top = 4.0, bottom = -4.0; };
  for (const bool forced : {false, true}) {
    SCOPED_TRACE(forced ? "forced" : "asymptotic");
    if (forced) setenv("QORImplicit_MixedKernel", "1", 1);
    std::vector<Borehole> holes;
    auto x = Survey(slab, 3, 20.0, holes);
    ASSERT_EQ(x->SetMixedKernel(30.0), 0);
    qortest::TraceCapture trace;
    ASSERT_EQ(x->Run(), 0);
    const std::string text = trace.Text();
    EXPECT_EQ(text.find("Force MixedKernel\n") != std::string::npos, forced);
    EXPECT_EQ(text.find("QORMarshmallowSolElem : MaxRadius = 2000,  Degree = 3, NbKnots = 92\n") !=
                  std::string::npos,
              forced);
    EXPECT_NE(text.find(" Creation of mixed Kernel with Cf Normalisation = "), std::string::npos);
    ExpectSignsAlong(*x, holes, 2.0);
    unsetenv("QORImplicit_MixedKernel");
  }
}

}  // namespace

namespace {

TEST(GeoRockMeshExtractor, OneBoreholeGivesACodeOrASoundField) {
  QORGeoRockMeshExtractorImp x(nullptr);
  Borehole b = Vertical(0, 0, 10, -10, 2, -2);
  ASSERT_EQ(x.AddBorehole(b.points.data(), b.rocks.data(), 4, 1, 1, true), 0);
  QORUnicodeString granite = "granite";
  x.SetRocksToExtract(&granite, 1);
  const int code = x.Run();
  EXPECT_GE(code, 0);
  if (code == 0) {
    ASSERT_NE(x.GetImplicitFunction(), nullptr);
    for (double z : {-8.0, 0.0, 5.0, 20.0})
      EXPECT_TRUE(std::isfinite(x.GetImplicitFunction()->Eval({3.0, 1.0, z})));
  }
}

TEST(GeoRockMeshExtractor, DebugFileAndPointsPerSegmentFromTheEnvironment) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qor_rock_debug";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  QORCX_NHYX::SetRecordDirectory(dir.c_str());
  QORCX_NHYX::SwitchOn("Bid");
  setenv("QORImplicit_NbPoints", "3", 1);
  {
    const Layer slab = [](double, double, double& top, double& bottom) {
      top = 4.0, bottom = -4.0;
    };
    std::vector<Borehole> holes;
    auto x = Survey(slab, 3, 20.0, holes);
    qortest::TraceCapture trace;
    ASSERT_EQ(x->Run(), 0);
    EXPECT_NE(trace.Text().find("NbP = QORImplicit_NbPoints = 3\n"), std::string::npos);
    EXPECT_NE(
        trace.Text().find("Stream of debug hyxm at " + dir.string() + "/QORGeoRockMeshExtractor_"),
        std::string::npos);
    EXPECT_NE(trace.Text().find("granite\n"), std::string::npos);  // the rocks to extract
    QORListValQORMathPoint in;
    x->GetInPoints(in);
    EXPECT_GE(in.Size(), 3 * 9);  // three per inner segment
  }
  unsetenv("QORImplicit_NbPoints");
  QORCX_NHYX::SwitchOff("Bid");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    ++files;
    std::ifstream in(entry.path());
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(
        content.str().rfind(
            " Bi Harmonic Kernel \n Anisotropy Mode = NONE\nRatioForSpacingDistance = 1\n", 0),
        0u);
    EXPECT_NE(content.str().find("BoreId_9 "), std::string::npos);
    EXPECT_NE(content.str().find(" List of Rock To extract\n"), std::string::npos);
  }
  EXPECT_EQ(files, 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
