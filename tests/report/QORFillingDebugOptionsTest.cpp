#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "QORFillingDebugOptions.h"

namespace {

constexpr const char* kIntegerVariables[] = {"QORFillingPlateMode", "QORFillingCombMode",
                                             "QORFillingCleanCurve", "QORFillingHigherExponent",
                                             "QORFillingCompareEnergy"};

// Each test sets the environment it needs and leaves it clean.
class FillingDebugSwitches : public testing::Test {
 protected:
  void TearDown() override {
    unsetenv("QOR_DEBUG");
    unsetenv("QORHYXReplay");
    for (const char* name : kIntegerVariables) unsetenv(name);
    QORFillingDebugOptions::ReadEnvironment();
  }

  static void SetAll() {
    int value = 1;
    for (const char* name : kIntegerVariables) setenv(name, std::to_string(value++).c_str(), 1);
    setenv("QORHYXReplay", "/tmp/replay", 1);
  }

  static int Sum() {
    return QORFillingDebugOptions::PlateMode + QORFillingDebugOptions::CombMode +
           QORFillingDebugOptions::CleanCurve + QORFillingDebugOptions::HigherExponent +
           QORFillingDebugOptions::CompareEnergy;
  }
};

TEST_F(FillingDebugSwitches, EnvironmentIgnoredWithoutDebugging) {
  SetAll();
  unsetenv("QOR_DEBUG");
  QORFillingDebugOptions::SetPlateMode(3);  // a value set before the read is overwritten
  QORFillingDebugOptions::ReadEnvironment();
  EXPECT_EQ(Sum(), 0);
  EXPECT_EQ(QORFillingDebugOptions::HYXReplay, nullptr);
}

TEST_F(FillingDebugSwitches, EachSwitchReadsItsOwnVariable) {
  SetAll();
  setenv("QOR_DEBUG", "1", 1);
  QORFillingDebugOptions::ReadEnvironment();
  EXPECT_EQ(QORFillingDebugOptions::PlateMode, 1);
  EXPECT_EQ(QORFillingDebugOptions::CombMode, 2);
  EXPECT_EQ(QORFillingDebugOptions::CleanCurve, 3);
  EXPECT_EQ(QORFillingDebugOptions::HigherExponent, 4);
  EXPECT_EQ(QORFillingDebugOptions::CompareEnergy, 5);
  ASSERT_NE(QORFillingDebugOptions::HYXReplay, nullptr);
  // The switch holds its own copy of the text.
  setenv("QORHYXReplay", "changed", 1);
  EXPECT_STREQ(QORFillingDebugOptions::HYXReplay, "/tmp/replay");
}

// The read happens when the library is loaded: a fresh process started with the
// variables set sees them before anyone calls ReadEnvironment.
TEST_F(FillingDebugSwitches, ReadWhenTheLibraryIsLoaded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // re-executes the program
  SetAll();
  setenv("QOR_DEBUG", "1", 1);
  EXPECT_EXIT(
      std::_Exit(QORFillingDebugOptions::PlateMode * 10 + QORFillingDebugOptions::CompareEnergy),
      testing::ExitedWithCode(15), "");
}

TEST_F(FillingDebugSwitches, UnsetOrNonIntegerVariablesGiveZero) {
  setenv("QOR_DEBUG", "1", 1);
  setenv("QORFillingCombMode", "abc", 1);
  QORFillingDebugOptions::ReadEnvironment();
  EXPECT_EQ(Sum(), 0);
  EXPECT_EQ(QORFillingDebugOptions::HYXReplay, nullptr);
}

TEST_F(FillingDebugSwitches, SettersStoreTheirArgument) {
  QORFillingDebugOptions::SetPlateMode(2);
  QORFillingDebugOptions::SetCombMode(-1);
  QORFillingDebugOptions::SetCleanCurve(7);
  QORFillingDebugOptions::SetHigherExponent(1);
  QORFillingDebugOptions::SetCompareEnergy(9);
  QORFillingDebugOptions::SetForceGeoFillLevel4(1);
  QORFillingDebugOptions::SetImposedCutting(5);
  EXPECT_EQ(QORFillingDebugOptions::PlateMode, 2);
  EXPECT_EQ(QORFillingDebugOptions::CombMode, -1);
  EXPECT_EQ(QORFillingDebugOptions::CleanCurve, 7);
  EXPECT_EQ(QORFillingDebugOptions::HigherExponent, 1);
  EXPECT_EQ(QORFillingDebugOptions::CompareEnergy, 9);
  EXPECT_EQ(QORFillingDebugOptions::ForceGeoFillLevel4, 1);
  EXPECT_EQ(QORFillingDebugOptions::ImposedCuttingToFE, 5);
  QORFillingDebugOptions::SetForceGeoFillLevel4(0);
  QORFillingDebugOptions::SetImposedCutting(0);
  EXPECT_DOUBLE_EQ(QORFillingDebugOptions::E1Coeff, 1.0);
  EXPECT_DOUBLE_EQ(QORFillingDebugOptions::NormalizationCoef, 0.0);
}

TEST_F(FillingDebugSwitches, WithInteriorTolBecomesOneWhateverItIsGiven) {
  QORFillingDebugOptions::SetWithInteriorTol(0);
  EXPECT_EQ(QORFillingDebugOptions::_WithInteriorTol, 1);
  QORFillingDebugOptions::SetWithInteriorTol(7);
  EXPECT_EQ(QORFillingDebugOptions::_WithInteriorTol, 1);
}

}  // namespace
