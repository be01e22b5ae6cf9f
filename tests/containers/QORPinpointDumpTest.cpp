// The dump file of the pinpoint container: its bytes, its counter, and the trace line
// when the fixed folder is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>

#include <unistd.h>

#include "PlateFE/src/containers/QORAllPinpointConstraints.h"
#include "engines/QORMathPlatePPCArray.h"
#include "support/QORTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Runs the test in a fresh working folder of its own process, since the dump name is
// relative to it and the tests of this program run in parallel processes.
class PinpointDump : public testing::Test {
 protected:
  fs::path previous = fs::current_path();
  fs::path root =
      fs::temp_directory_path() / ("qor_dump_" + std::to_string(::getpid()) + "_" +
                                   std::to_string(reinterpret_cast<std::uintptr_t>(this)));

  void SetUp() override {
    fs::remove_all(root);
    fs::create_directories(root);
    fs::current_path(root);
  }
  void TearDown() override {
    fs::current_path(previous);
    fs::remove_all(root);
  }

  // A container asking for its dump, holding one array of the two pinpoints below.
  static std::unique_ptr<QORAllPinpointConstraints> Loaded() {
    auto c = std::make_unique<QORAllPinpointConstraints>(3);
    c->_DumpCsts = 1;
    auto array = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(2));
    array->SetPinpointConstraint(0, {{0.5, 0.25}, {1.0, 2.0, 3.0}, 0, 0});
    array->SetPinpointConstraint(1, {{-0.125, 1.0}, {0.0, -0.5, 1e-3}, 1, 2});
    const double tolerances[2] = {0.001, 0.25};
    EXPECT_EQ(c->AddPPCArray(array.get(), tolerances, 0), 0);
    return c;
  }

  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The numbers k of the files e:/tmp/PPCArray_k.txt present.
  std::vector<int> Dumps() const {
    std::vector<int> k;
    for (const auto& e : fs::directory_iterator(root / "e:" / "tmp")) {
      const std::string n = e.path().filename().string();
      k.push_back(std::stoi(n.substr(9, n.size() - 13)));
    }
    std::sort(k.begin(), k.end());
    return k;
  }
};

TEST_F(PinpointDump, WritesEveryPinpointAsHeldWithItsTolerance) {
  fs::create_directories(root / "e:" / "tmp");
  qortest::TraceCapture trace;
  Loaded().reset();
  const std::vector<int> k = Dumps();
  ASSERT_EQ(k.size(), 1u);
  const std::string name = "e:/tmp/PPCArray_" + std::to_string(k[0]) + ".txt";
  EXPECT_EQ(trace.Text(), "Ecriture de " + name + "\n");
  EXPECT_EQ(Read(root / name),
            "ppc->leng : 2\n"
            "ppc->Ord : 0  0\n"
            "ppc->2d  = 0.500000000000000  0.250000000000000\n"
            "ppc->del  = 1.000000000000000  2.000000000000000  3.000000000000000\n"
            "ppc->Tol = 0.001000000000000\n"
            "ppc->Ord : 1  2\n"
            "ppc->2d  = -0.125000000000000  1.000000000000000\n"
            "ppc->del  = 0.000000000000000  -0.500000000000000  0.001000000000000\n"
            "ppc->Tol = 0.250000000000000\n");
}

// A target of 1e300 prints 316 characters at 15 decimals: the line is cut to the 255 the
// line buffer holds, and nothing past the buffer reaches the file.
TEST_F(PinpointDump, ALineLongerThanItsBufferIsCut) {
  fs::create_directories(root / "e:" / "tmp");
  {
    QORAllPinpointConstraints c(3);
    c._DumpCsts = 1;
    auto array = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(1));
    array->SetPinpointConstraint(0, {{0.5, 0.25}, {1e300, 0.0, 0.0}, 0, 0});
    const double tolerance = 0.001;
    EXPECT_EQ(c.AddPPCArray(array.get(), &tolerance, 0), 0);
  }
  const std::vector<int> k = Dumps();
  ASSERT_EQ(k.size(), 1u);
  std::ostringstream big;
  big << std::fixed << std::setprecision(15) << 1e300;
  const std::string full = "ppc->del  = " + big.str() + "  0.000000000000000  0.000000000000000\n";
  ASSERT_GT(full.size(), 255u);
  EXPECT_EQ(Read(root / ("e:/tmp/PPCArray_" + std::to_string(k[0]) + ".txt")),
            "ppc->leng : 1\n"
            "ppc->Ord : 0  0\n"
            "ppc->2d  = 0.500000000000000  0.250000000000000\n" +
                full.substr(0, 255) + "ppc->Tol = 0.001000000000000\n");
}

TEST_F(PinpointDump, CountsTheDumpsOfTheProcessAndSkipsEmptyOrUnaskedContainers) {
  fs::create_directories(root / "e:" / "tmp");
  Loaded().reset();
  {
    QORAllPinpointConstraints empty(3);
    empty._DumpCsts = 1;
  }
  {
    auto unasked = Loaded();
    unasked->_DumpCsts = 0;
  }
  Loaded().reset();
  const std::vector<int> k = Dumps();
  ASSERT_EQ(k.size(), 2u);
  EXPECT_EQ(k[1], k[0] + 1);
}

TEST_F(PinpointDump, AMissingFolderCostsOneTraceLine) {
  qortest::TraceCapture trace;
  Loaded().reset();
  const std::string text = trace.Text();
  EXPECT_EQ(text.rfind(" ERROR : creation du fichier e:/tmp/PPCArray_", 0), 0u) << text;
  EXPECT_EQ(text.back(), '\n');
  EXPECT_FALSE(fs::exists(root / "e:"));
}

}  // namespace
