// A filling interrupted at each of its progress reports in turn: the run ends with
// kInterrupted, the inputs keep every bit, and once the filling is gone the factory holds
// no more than after a whole run whose result nobody took: the inputs and the initial
// plane, which the builder's checker takes out (the sanitizer build adds that nothing
// leaks).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../filling/QORFillingHoles.h"
#include "GeoPlate/src/operators/QORGeoFillingImp.h"
#include "QORBuildPlateDeform.h"
#include "QORGeoFilling.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORPCurve.h"
#include "system/QORHYXProgressBar.h"
#include "system/QORStatus.h"

namespace {

constexpr double kTolG0 = 0.01, kTolG1 = 0.5, kTolG2 = 0.05;
constexpr int kSamples = 16;

// The bits of the inputs: each side's limits and points, and the neighbour on a grid.
std::vector<std::uint64_t> Fingerprint(const qorfill::Hole& iHole) {
  std::vector<std::uint64_t> bits;
  auto add = [&](const QORMathPoint& p) {
    for (double c : {p.GetX(), p.GetY(), p.GetZ()}) bits.push_back(std::bit_cast<std::uint64_t>(c));
  };
  for (const QORPCurve* side : iHole.sides) {
    const QORCrvLimits& lim = side->GetLimits();
    const double low = lim.GetLow().GetParam(), length = lim.GetLength();
    bits.push_back(std::bit_cast<std::uint64_t>(low));
    bits.push_back(std::bit_cast<std::uint64_t>(length));
    for (int k = 0; k <= kSamples; ++k) add(side->EvalPoint(low + length * k / kSamples));
  }
  const QORUVBox& box = iHole.neighbour->GetLimits().GetBox();
  for (int i = 0; i <= kSamples; ++i)
    for (int j = 0; j <= kSamples; ++j)
      add(iHole.neighbour->EvalPoint(
          {box.uMin + box.Width() * i / kSamples, box.vMin + box.Height() * j / kSamples}));
  return bits;
}

struct Case {
  const char* name;
  short order;
  int level;
};

struct Outcome {
  int code = 0;
  int reports = 0;
  bool inputsIntact = false;
  int objectsLeft = 0;  // beyond the inputs, once the filling is deleted
};

constexpr int kNever = 0;

// One filling of the cap whose bar answers false from its iStop-th report on (kNever: a
// whole run).
Outcome Fill(const Case& iCase, int iStop) {
  QORGeoFactory factory;
  const qorfill::Hole hole = qorfill::SphereCap(factory, 100.0, 5, M_PI / 6);
  const std::vector<std::uint64_t> before = Fingerprint(hole);
  const int inputs = factory.GetNumberOfObjects();
  Outcome outcome;
  auto bar = QORHolder<QORHYXProgressBar>::Adopt(new QORHYXProgressBar(
      [&](double, const char*) { return ++outcome.reports < iStop || iStop == kNever; }));
  {
    std::unique_ptr<QORGeoFilling> fill(QORCreateGeoFilling(&factory, nullptr));
    for (QORPCurve* side : hole.sides)
      fill->AddConstraint(side, side->GetLimits(), iCase.order, 1, kTolG0, kTolG1, kTolG2);
    fill->SetLevel(iCase.level);
    static_cast<QORGeoFillingImp*>(fill.get())->GetBuilder()->SetProgressBar(bar.get());
    outcome.code = fill->Run();
  }
  outcome.inputsIntact = Fingerprint(hole) == before;
  outcome.objectsLeft = factory.GetNumberOfObjects() - inputs;
  return outcome;
}

class FillingInterrupted : public ::testing::TestWithParam<Case> {};

TEST_P(FillingInterrupted, AtEachReportEndsWithItsCodeAndLeavesTheInputsAlone) {
  const Outcome whole = Fill(GetParam(), kNever);
  ASSERT_EQ(whole.code, kSuccess);
  ASSERT_TRUE(whole.inputsIntact);
  ASSERT_GT(whole.reports, 0);
  for (int k = 1; k <= whole.reports; ++k) {
    const Outcome o = Fill(GetParam(), k);
    EXPECT_EQ(o.code, kInterrupted) << "interrupted at report " << k << " of " << whole.reports;
    EXPECT_EQ(o.reports, k) << "no report after the interruption";
    EXPECT_TRUE(o.inputsIntact) << "report " << k;
    EXPECT_LE(o.objectsLeft, whole.objectsLeft) << "report " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(SphereCap, FillingInterrupted,
                         ::testing::Values(Case{"G1_level4", 1, 4}, Case{"G0_level0", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
