/*
 * Checks that the debug switches, static members shared by the whole process, take the values
 * given to their setters, and that one of them is forced to 1.
 */
#include <gtest/gtest.h>

#include "QORFillingDebugOptions.h"

namespace {

TEST(FillingDebugSwitches, SettersStoreTheirArgument) {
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
  // Static switches outlive the test, so these seven go back to 0 before another test in the same
  // process can read them. A setter added above belongs in this list too.
  for (auto set :
       {&QORFillingDebugOptions::SetPlateMode, &QORFillingDebugOptions::SetCombMode,
        &QORFillingDebugOptions::SetCleanCurve, &QORFillingDebugOptions::SetHigherExponent,
        &QORFillingDebugOptions::SetCompareEnergy, &QORFillingDebugOptions::SetForceGeoFillLevel4,
        &QORFillingDebugOptions::SetImposedCutting})
    set(0);
  EXPECT_DOUBLE_EQ(QORFillingDebugOptions::E1Coeff, 1.0);
  EXPECT_DOUBLE_EQ(QORFillingDebugOptions::NormalizationCoef, 0.0);
}

TEST(FillingDebugSwitches, WithInteriorTolBecomesOneWhateverItIsGiven) {
  QORFillingDebugOptions::SetWithInteriorTol(0);
  EXPECT_EQ(QORFillingDebugOptions::_WithInteriorTol, 1);
  // Passing 0 did not clear this switch, so it is still 1 when the test ends.
  QORFillingDebugOptions::SetWithInteriorTol(7);
  EXPECT_EQ(QORFillingDebugOptions::_WithInteriorTol, 1);
}

}  // namespace
