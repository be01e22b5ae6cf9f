#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "system/QORSoftwareConfiguration.h"

namespace {

// Every level, in the order the gates rely on.
constexpr int kLevels[] = {
    QORHYXVersionLevel_MarshMallow_Mapping1,
    QORHYXVersionLevel_MarshMallow_Level11,
    QORHYXVersionLevel_ExtendPCCM_Level1,
    QORHYXVersionLevel_ProjectionCrvSur_AdmissibleProj,
    QORHYXVersionLevel_GeoPlate_InvalidGetSurParam,
    QORHYXVersionLevel_GeoPlate_ConfusionCurves,
    QORHYXVersionLevel_GeoPlate_NewLimitsProj,
    QORHYXVersionLevel_GeoPlate_InitSurface_OK,
    QORHYXVersionLevel_GeoPlateIncompG0G0InnerCrvXscaleCompliant,
    QORHYXVersionLevel_BuildDeform_ImproveInternalIncomp,
    QORHYXVersionLevel_Healing_Level35,
    QORHYXVersionLevel_P2S_2DFiltering1,
    QORHYXVersionLevel_Fill_NewMinimizeBox,
    QORHYXVersionLevel_Fill_MinimizeBox_GoodLimits,
    QORHYXVersionLevel_Fill_PowerFillLevel8,
    QORHYXVersionLevel_IntersectionCrvCrv_MeanPlaneMethod,
};

class SoftwareConfiguration : public testing::Test {
 protected:
  void TearDown() override { ForceLWDHYXLevel(QORHYXVersionLevel_Newest); }
};

TEST_F(SoftwareConfiguration, LevelsAreOrderedWithTheFillingsPairLast) {
  EXPECT_TRUE(std::is_sorted(std::begin(kLevels), std::end(kLevels), std::less_equal<>()));
  EXPECT_EQ(std::adjacent_find(std::begin(kLevels), std::end(kLevels)), std::end(kLevels));
  EXPECT_GT(kLevels[0], 0);  // 0 is the behaviour before every change
  EXPECT_EQ(QORHYXVersionLevel_Fill_PowerFillLevel8,
            QORHYXVersionLevel_IntersectionCrvCrv_MeanPlaneMethod - 1);
  EXPECT_EQ(QORHYXVersionLevel_Newest, QORHYXVersionLevel_IntersectionCrvCrv_MeanPlaneMethod);
}

TEST_F(SoftwareConfiguration, NewConfigurationHasTheNewestLevelForAnyName) {
  QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
  ASSERT_NE(config, nullptr);
  for (const char* name : {"Bid", "bid", "", "HYX_Versionning_IntersectionCrvCrv_MeanPlaneMethod",
                           static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(GetHYXLevel(config, name), QORHYXVersionLevel_Newest);
    EXPECT_EQ(GetHYXLevel(nullptr, name), QORHYXVersionLevel_Newest);
  }
  QORSoftwareConfigurationRelease(config);
}

TEST_F(SoftwareConfiguration, ForcingOneConfigurationLeavesTheOthers) {
  QORSoftwareConfiguration* forced = QORCreateSoftwareConfiguration();
  QORSoftwareConfiguration* other = QORCreateSoftwareConfiguration();
  ForceHYXLevelInSoftwareConfiguration(forced, QORHYXVersionLevel_ExtendPCCM_Level1);
  ForceHYXLevelInSoftwareConfiguration(nullptr, 0);  // accepted, does nothing
  EXPECT_EQ(GetHYXLevel(forced, "bid"), QORHYXVersionLevel_ExtendPCCM_Level1);
  EXPECT_EQ(GetHYXLevel(other, "bid"), QORHYXVersionLevel_Newest);

  // The process-wide level moves every configuration not forced itself.
  ForceLWDHYXLevel(QORHYXVersionLevel_Healing_Level35);
  EXPECT_EQ(GetHYXLevel(other, "bid"), QORHYXVersionLevel_Healing_Level35);
  EXPECT_EQ(GetHYXLevel(nullptr, "bid"), QORHYXVersionLevel_Healing_Level35);
  EXPECT_EQ(GetHYXLevel(forced, "bid"), QORHYXVersionLevel_ExtendPCCM_Level1);
  QORSoftwareConfigurationRelease(forced);
  QORSoftwareConfigurationRelease(other);
}

// The filling pins itself one level below the mean-plane method, or to its level-8
// setting, and raises a lower level to the admissible projection: in each case it keeps
// every change but the mean-plane method.
TEST_F(SoftwareConfiguration, TheFillingsPinsKeepEveryOtherChange) {
  for (int pin : {QORHYXVersionLevel_IntersectionCrvCrv_MeanPlaneMethod - 1,
                  static_cast<int>(QORHYXVersionLevel_Fill_PowerFillLevel8)}) {
    QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
    if (GetHYXLevel(config, "HYX_Versionning_IntersectionCrvCrv_MeanPlaneMethod") >=
        QORHYXVersionLevel_IntersectionCrvCrv_MeanPlaneMethod) {
      ForceHYXLevelInSoftwareConfiguration(config, pin);
      ForceLWDHYXLevel(pin);
    }
    EXPECT_LT(GetHYXLevel(config, "bid"), QORHYXVersionLevel_IntersectionCrvCrv_MeanPlaneMethod);
    for (int level : kLevels) {
      if (level != QORHYXVersionLevel_IntersectionCrvCrv_MeanPlaneMethod) {
        EXPECT_GE(GetHYXLevel(config, "bid"), level);
      }
    }
    EXPECT_GE(GetHYXLevel(config, ""), QORHYXVersionLevel_ProjectionCrvSur_AdmissibleProj);
    QORSoftwareConfigurationRelease(config);
    ForceLWDHYXLevel(QORHYXVersionLevel_Newest);
  }
}

TEST_F(SoftwareConfiguration, CountedFromOne) {
  QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
  EXPECT_EQ(config->GetRefCount(), 1u);
  QORSoftwareConfigurationAddRef(config);
  EXPECT_EQ(config->GetRefCount(), 2u);
  QORSoftwareConfigurationRelease(config);
  EXPECT_EQ(config->GetRefCount(), 1u);
  EXPECT_TRUE(config->IsAKindOf("QORSoftwareConfiguration"));
  EXPECT_TRUE(config->IsAKindOf("QORBaseUnknown"));
  QORSoftwareConfigurationRelease(config);  // the last: the leak check sees it go
  QORSoftwareConfigurationAddRef(nullptr);
  QORSoftwareConfigurationRelease(nullptr);
}

}  // namespace
