/*
 * Drives QORGeoIsoMeshExtractor from samples of a sphere to a triangle mesh, and through its
 * records and debug files. The usual path is to build the extractor, choose a kernel if wanted,
 * call Run, then Extract at a level, then GetOutput. Records are written with Stream after Run and
 * read back by CreateGeoIsoMeshExtractor, whole, cut short or foreign. Several tests compare the
 * captured trace text, so the moment a capture starts or is cleared matters. Environment variables
 * and the recorder switch are shared by the whole process and are undone after use.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "QORGeoIsoMeshExtractor.h"
#include "QORImplicitMeshChecks.h"
#include "math/QORMathBox.h"
#include "math/QORMathTransformation.h"
#include "support/QORTestSupport.h"
#include "system/QORCX_NHYX.h"
#include "system/QORMathStream.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::unique_ptr<QORGeoIsoMeshExtractor> MakeSphere(double radius = 10.0, int n = 300) {
  // The samples live only until this function returns, so the tests use the extractor after these
  // arrays are freed.
  qortest::Samples s = qortest::SphereSamples({0, 0, 0}, radius, n);
  return std::unique_ptr<QORGeoIsoMeshExtractor>(QORGeoIsoMeshExtractor::GeoIsoMeshExtractor(
      s.points.data(), s.values.data(), s.Count(), nullptr));
}

qortest::MeshTopology Mesh(QORGeoIsoMeshExtractor& x) {
  QORListValQORMathPoint v;
  QORRawCollint t;
  // EXPECT is used because a gtest ASSERT returns without a value and cannot stand in a function
  // that returns one.
  EXPECT_EQ(x.GetOutput(v, t), 0);
  return qortest::Analyse(v, t);
}

// Sets an environment variable for the life of the object.
struct ScopedEnv {
  // Only the pointer is kept, so the text must outlive the object; the tests pass string literals.
  const char* name;
  explicit ScopedEnv(const char* iName) : name(iName) { setenv(iName, "1", 1); }
  ~ScopedEnv() { unsetenv(name); }
};

TEST(GeoIsoMeshExtractor, MixedKernelMeshesASphere) {
  auto x = MakeSphere();
  ASSERT_EQ(x->SetMixedKernel(4.0), 0);
  EXPECT_TRUE(x->IsMixedKernel());
  qortest::TraceCapture trace;
  ASSERT_EQ(x->Run(), 0);
  EXPECT_NE(trace.Text().find(" Creation of mixed Kernel with Cf Normalisation = "),
            std::string::npos);
  ASSERT_EQ(x->Extract(0.0), 0);
  const auto m = Mesh(*x);
  EXPECT_TRUE(m.closed);
  // A closed surface with Euler number 2 is a single sphere-like shell, without handles. The
  // volume below is compared with that of radius 10, about 4189, to within 1%.
  EXPECT_EQ(m.euler, 2);
  EXPECT_NEAR(m.volume / (4.0 / 3.0 * kPi * 1000.0), 1.0, 0.01);
}

TEST(GeoIsoMeshExtractor, EnvironmentForcesTheKernel) {
  {
    // Set before the kernel is chosen: the call below asks for the asymptotic kernel, yet the
    // variable turns it into the mixed one.
    ScopedEnv mixed("QORImplicit_MixedKernel");
    auto x = MakeSphere();
    qortest::TraceCapture trace;
    ASSERT_EQ(x->SetAsymptoticKernel(5.0, 0.0), 0);
    EXPECT_TRUE(x->IsMixedKernel());
    EXPECT_EQ(trace.Text(), "Force MixedKernel\n");
    // Both variables are now set, and Run reports the asymptotic kernel. The enclosing block
    // unsets both, so that the second half of the test sees the caller's own choice.
    ScopedEnv asymptotic("QORImplicit_AsymptoticKernel");
    trace.Clear();
    ASSERT_EQ(x->Run(), 0);
    // rfind with position 0 is a test for a prefix, which works only because the trace was cleared
    // after the earlier message.
    EXPECT_EQ(trace.Text().rfind(
                  "Force AsymptoticKernel\n Load of asymptotic Kernel with Cf Normalisation = ", 0),
              0u);
  }
  auto x = MakeSphere();
  ASSERT_EQ(x->SetAsymptoticKernel(-1.0, 3.0), 0);  // no range: Cf = 0.001
  EXPECT_FALSE(x->IsMixedKernel());
  // The capture starts after the kernel is set, so the text compared in full comes from Run alone.
  // Its final 3 is the second argument given above.
  qortest::TraceCapture trace;
  x->Run();
  EXPECT_EQ(trace.Text(), " Load of asymptotic Kernel with Cf Normalisation = 0.001 CParameter3\n");
}

TEST(GeoIsoMeshExtractor, RefusesOrdersAndPassesTheAnisotropyRatio) {
  auto x = MakeSphere();
  qortest::TraceCapture trace;
  EXPECT_EQ(x->SetKernelOrder(4), 100);
  EXPECT_NE(trace.Text().find(" Bad input order"), std::string::npos);
  // A first value of 0 leaves the first coefficient at 1 and the second at 2. With 4 and 2 the
  // first becomes 2 / 4 = 0.5.
  ASSERT_EQ(x->SetAnisotropy(0.0, 2.0, 0, 0, 0, 0), 0);
  QORMathTransformation t;
  ASSERT_EQ(x->GetTransformation(t), 0);
  EXPECT_DOUBLE_EQ(t.GetMatrixCoef(0, 0), 1.0);
  EXPECT_DOUBLE_EQ(t.GetMatrixCoef(1, 1), 2.0);
  ASSERT_EQ(x->SetAnisotropy(4.0, 2.0, 0, 0, 0, 0), 0);
  ASSERT_EQ(x->GetTransformation(t), 0);
  EXPECT_DOUBLE_EQ(t.GetMatrixCoef(0, 0), 0.5);
  EXPECT_EQ(x->SetDefaultOptions(-1.0), 0);
  EXPECT_EQ(x->SetOptionD(3), 0);
  EXPECT_EQ(x->ActivateOptionG(true), 0);
}

TEST(GeoIsoMeshExtractor, RecordReadBackMeshesAlike) {
  auto x = MakeSphere(8.0, 200);
  ASSERT_EQ(x->SetKernelOrder(3), 0);
  ASSERT_EQ(x->SetBox(QORMathBox({-10, -10, -10}, {10, 10, 10})), 0);
  ASSERT_EQ(x->Run(), 0);
  QORMathStream stream;
  // The record is taken after Run but before Extract, so it is written before any mesh has been
  // extracted. The copy must therefore run and extract for itself.
  ASSERT_EQ(x->Stream(stream, 0), 0);
  ASSERT_EQ(x->Extract(0.0), 0);
  QORListValQORMathPoint v1, v2;
  QORRawCollint t1, t2;
  x->GetOutput(v1, t1);
  std::unique_ptr<QORGeoIsoMeshExtractor> y(
      QORGeoIsoMeshExtractor::CreateGeoIsoMeshExtractor(stream));
  ASSERT_NE(y, nullptr);
  EXPECT_FALSE(y->IsMixedKernel());
  // The order lives in the kernel extractor's record; this level keeps its default 2
  // and therefore leaves the kernel's order alone.
  ASSERT_EQ(y->Run(), 0);
  ASSERT_EQ(y->Extract(0.0), 0);
  y->GetOutput(v2, t2);
  // Points and triangles are compared exactly, without a tolerance: the copy must repeat the same
  // mesh in the same order.
  EXPECT_EQ(v1, v2);
  EXPECT_EQ(t1, t2);
}

// Cut inside the tag, the record is no record: null. Cut after it, the extractor exists
// but its kernel extractor could not be read, and it answers 666.
TEST(GeoIsoMeshExtractor, ACutRecordGivesNullOrAnEmptyExtractor) {
  auto x = MakeSphere(8.0, 60);
  ASSERT_EQ(x->SetMixedKernel(3.0), 0);
  ASSERT_EQ(x->Run(), 0);
  QORMathStream whole;
  ASSERT_EQ(x->Stream(whole, 0), 0);
  const std::vector<std::uint8_t>& bytes = whole.GetBytes();
  // A string is stored as a 4-byte length and its text, here 4 + 25 = 29 bytes. Cuts 0 to 28 give
  // null, and 29 is the first to give an object.
  const std::size_t tagBytes = 4 + std::string("QORGeoIsoMeshExtractorImp").size();
  // The full length is left out of the loop, so even a record lacking just its last byte must
  // answer 666. The entire record is read after the loop as the counterpart that succeeds.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    QORMathStream part(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + cut));
    std::unique_ptr<QORGeoIsoMeshExtractor> y(
        QORGeoIsoMeshExtractor::CreateGeoIsoMeshExtractor(part));
    if (cut < tagBytes) {
      EXPECT_EQ(y, nullptr) << "cut at " << cut;
    } else {
      ASSERT_NE(y, nullptr) << "cut at " << cut;
      EXPECT_EQ(y->Run(), 666) << "cut at " << cut;
    }
  }
  QORMathStream entire(bytes);
  std::unique_ptr<QORGeoIsoMeshExtractor> y(
      QORGeoIsoMeshExtractor::CreateGeoIsoMeshExtractor(entire));
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->Run(), 0);
}

TEST(GeoIsoMeshExtractor, ForeignOrLaterRecords) {
  QORMathStream foreign;
  foreign.WriteString("QORSomething", "");
  foreign.WriteShort(0, "");
  EXPECT_EQ(QORGeoIsoMeshExtractor::CreateGeoIsoMeshExtractor(foreign), nullptr);
  // The position is 4 + 12 = 16: the tag has been consumed, but the short that follows it has not.
  EXPECT_EQ(foreign.Tell(), 4 + std::string("QORSomething").size());  // just after the tag
  QORMathStream empty;
  EXPECT_EQ(QORGeoIsoMeshExtractor::CreateGeoIsoMeshExtractor(empty), nullptr);
  QORMathStream later;
  later.WriteString("QORGeoIsoMeshExtractorImp", "");
  // This short is the version that follows the tag. With 1 here the reader still returns an
  // object, but one whose calls mostly answer 666.
  later.WriteShort(1, "");
  std::unique_ptr<QORGeoIsoMeshExtractor> x(
      QORGeoIsoMeshExtractor::CreateGeoIsoMeshExtractor(later));
  ASSERT_NE(x, nullptr);  // an object without kernel extractor
  QORListValQORMathPoint v;
  QORRawCollint t;
  double size = 0;
  QORMathPoint centre;
  QORMathTransformation tr;
  QORMathStream out;
  const double levels[2] = {0, 1};
  // A braced list is evaluated from left to right, so the calls run in the order written, all
  // before the loop compares any code. SetOptionD, ActivateOptionG and GetOptionI answer 0 even on
  // this empty object.
  const struct {
    const char* name;
    int code, expected;
  } answers[] = {{"Run", x->Run(), 666},
                 {"SetAnisotropy", x->SetAnisotropy(1, 1, 0, 0, 0, 0), 666},
                 {"SetValueTolerance", x->SetValueTolerance(1), 666},
                 {"SetDefaultOptions", x->SetDefaultOptions(1), 666},
                 {"SetOptionB", x->SetOptionB(1), 666},
                 {"SetOptionC", x->SetOptionC(1), 666},
                 {"SetClosureMode", x->SetClosureMode(0), 666},
                 {"SetOptionD", x->SetOptionD(1), 0},
                 {"Extract", x->Extract(0), 666},  // nothing to mesh: never a success
                 {"GetOutput", x->GetOutput(v, t), 666},
                 {"ExtractIsoThickness", x->ExtractIsoThickness(levels), 666},
                 {"SetThresholdLength", x->SetThresholdLength(1), 666},
                 {"SetBox", x->SetBox(QORMathBox()), 666},
                 {"ActivateOptionF", x->ActivateOptionF(true), 666},
                 {"ActivateOptionG", x->ActivateOptionG(true), 0},
                 {"GetSizeAndCenter", x->GetSizeAndCenter(size, centre), 666},
                 {"GetTransformation", x->GetTransformation(tr), 666},
                 {"GetOptionI", x->GetOptionI(), 0},
                 {"Stream", x->Stream(out, 0), 666}};
  for (const auto& a : answers) EXPECT_EQ(a.code, a.expected) << a.name;
  EXPECT_EQ(x->GetImplicitFunction(), nullptr);
  EXPECT_EQ(x->GetValueTolerance(), 0.0);
  EXPECT_FALSE(x->IsOptionH());
}

TEST(GeoIsoMeshExtractor, DebugFilesWhenTheRecorderAsks) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qor_iso_debug";
  // Files left by an earlier run would upset the counts at the end, so the directory starts empty.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  QORCX_NHYX::SetRecordDirectory(dir.c_str());
  QORCX_NHYX::SwitchOn("Bid");
  {
    // The block ends the extractor's life before its files are read.
    auto x = MakeSphere(10.0, 100);
    qortest::TraceCapture trace;
    ASSERT_EQ(x->Run(), 0);
    ASSERT_EQ(x->Extract(0.5), 0);
    const double levels[2] = {-0.5, 0.5};
    ASSERT_EQ(x->ExtractIsoThickness(levels), 0);
    const std::string text = trace.Text();
    EXPECT_NE(text.find("Stream of debug hyxm at " + dir.string() + "/QORGeoIsoMeshExtractor_"),
              std::string::npos);
    EXPECT_NE(text.find("Stream of debug hyx (bis) at "), std::string::npos);
  }
  QORCX_NHYX::SwitchOff("Bid");
  int first = 0, second = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path());
    std::stringstream content;
    content << in.rdbuf();
    // Directory order is unspecified, so the two kinds of file are told apart by name.
    if (entry.path().filename().string().find("Generate_") != std::string::npos) {
      ++second;
      // One file logs both extractions in call order, with the closure mode noted after the first.
      EXPECT_EQ(content.str(),
                "Extract isovalue : 0.5\nMode closure : 0\nExtract IsoThickness : -0.5  0.5\n");
    } else {
      ++first;
      // No kernel was chosen in this test, so the bi-harmonic heading shows the default.
      EXPECT_EQ(content.str().rfind(" Bi Harmonic Kernel \n", 0), 0u);
    }
  }
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
