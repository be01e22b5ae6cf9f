// What the pinpoint containers report of their arrays: 0 when nothing moved, 1 when an
// array changed in structure alone, 2 when its values moved (with or without structure).
#include <gtest/gtest.h>

#include "PlateFE/src/containers/QORAllPinpointConstraints.h"
#include "PlateFE/src/containers/QORAllPinpointConstraints1D.h"
#include "QORContainerFixtures.h"
#include "engines/QORMathPlateCurvPPCArray.h"

namespace {

struct Change {
  const char* name;
  bool structure, values;
  int expected;
};

class PinpointStamps : public testing::TestWithParam<Change> {};

TEST_P(PinpointStamps, SurfaceArraysReportWhatMoved) {
  QORAllPinpointConstraints container(3);
  EXPECT_EQ(container.GetUpdateStatus(), 0);  // nothing held
  std::vector<double> tolerances;
  std::vector<QORHolder<QORIMathPlatePPCArray>> arrays;
  for (const auto& pins : {qortest::FirstPins(), qortest::SecondPins()}) {
    arrays.push_back(
        QORHolder<QORIMathPlatePPCArray>::Adopt(qortest::MakeArray(pins, 3, tolerances)));
    ASSERT_EQ(container.AddPPCArray(arrays.back().get(), tolerances.data(), 0), 0);
  }
  EXPECT_EQ(container.GetUpdateStatus(), 0);
  // The second array changes: the first array, unchanged, must not hide it.
  QORIMathPlatePPCArray& changed = *arrays[1];
  const QORMathPlatePinpointConstraint* ppc = nullptr;
  changed.GetPinpointConstraint(1, ppc);
  const QORMathPlatePinpointConstraint copy = *ppc;
  if (GetParam().structure) {
    ASSERT_EQ(changed.SetPinpointConstraint(1, copy), 0);
  }
  if (GetParam().values) {
    ASSERT_EQ(changed.SetTarget(2, {1.0, 2.0, 3.0}), 0);
  }
  EXPECT_EQ(container.GetUpdateStatus(), GetParam().expected);
  EXPECT_EQ(container.GetUpdateStatus(), GetParam().expected);  // the stored stamps stay
}

// A curve array changes only by its pinpoints: its structure stamp alone moves.
TEST(CurvePinpointStamps, ReportAStructureChange) {
  for (const bool structure : {false, true}) {
    QORAllPinpointConstraints1D container(3);
    EXPECT_EQ(container.GetUpdateStatus(), 0);
    auto array = QORHolder<QORIMathPlateCurvPPCArray>::Adopt(CreateCurvePPCArray(2, 3));
    const double value[3] = {1.0, 0.5, -2.0};
    for (int k = 0; k < 2; ++k)
      ASSERT_EQ(array->SetPinpointConstraint(k, {3, 0.25 + 0.5 * k, 0, 1e-3, value}), 0);
    ASSERT_EQ(container.AddCurvPPCArray(array.get(), 0), 0);
    EXPECT_EQ(container.GetUpdateStatus(), 0);
    if (structure) {
      ASSERT_EQ(array->SetPinpointConstraint(1, {3, 0.8, 1, 1e-3, value}), 0);
    }
    EXPECT_EQ(container.GetUpdateStatus(), structure ? 1 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, PinpointStamps,
                         testing::Values(Change{"Nothing", false, false, 0},
                                         Change{"Structure", true, false, 1},
                                         Change{"Values", false, true, 2},
                                         Change{"Both", true, true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
