#pragma once
#include <optional>

#include "system/QORBaseUnknown.h"
#include "system/QORExport.h"

/// The version levels, oldest first. Each names a change of behaviour; code gates a
/// change with `GetHYXLevel(configuration, name) >= QORHYXVersionLevel_X`. Level 0 is
/// the behaviour before every change. The filling pins itself just below the mean-plane
/// method, so that method comes last and the filling's own level just before it: the
/// filling then keeps every other change.
enum QORHYXVersionLevel : int {
  QORHYXVersionLevel_MarshMallow_Mapping1 = 1,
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
  /// The newest level: that of a configuration nobody forced.
  QORHYXVersionLevel_Newest = QORHYXVersionLevel_IntersectionCrvCrv_MeanPlaneMethod
};

/// The version selector handed to operators. Counted: QORCreateSoftwareConfiguration
/// gives the first reference, QORSoftwareConfigurationAddRef and ..Release move it.
///
/// A configuration's level is the one forced on it, else the process-wide level, which
/// is the newest until ForceLWDHYXLevel changes it.
class QOR_KERNEL_API QORSoftwareConfiguration : public QORBaseUnknown {
 public:
  QORSoftwareConfiguration() = default;

  const char* IsA() const override { return "QORSoftwareConfiguration"; }
  unsigned char IsAKindOf(const char* iClassName) const override;

  /// The level of this configuration.
  int GetLevel() const noexcept;
  void ForceLevel(int iLevel) noexcept { _ForcedLevel = iLevel; }

 protected:
  ~QORSoftwareConfiguration() override;

 private:
  std::optional<int> _ForcedLevel;
};

/// A new configuration at the process-wide level; null when memory is exhausted.
QOR_KERNEL_API QORSoftwareConfiguration* QORCreateSoftwareConfiguration();
/// Null is accepted and ignored by both.
QOR_KERNEL_API void QORSoftwareConfigurationAddRef(QORSoftwareConfiguration* iConfiguration);
QOR_KERNEL_API void QORSoftwareConfigurationRelease(QORSoftwareConfiguration* iConfiguration);

/// The level of iConfiguration for the version iName. Every version shares the
/// configuration's level, so any name is accepted, a null one too. A null configuration
/// answers the process-wide level.
QOR_KERNEL_API int GetHYXLevel(const QORSoftwareConfiguration* iConfiguration, const char* iName);

/// Forces the level of one configuration (null: nothing).
QOR_KERNEL_API void ForceHYXLevelInSoftwareConfiguration(QORSoftwareConfiguration* iConfiguration,
                                                         int iLevel);
/// Forces the process-wide level: that of a null configuration and of every configuration
/// not forced itself. QORHYXVersionLevel_Newest puts the start value back.
QOR_KERNEL_API void ForceLWDHYXLevel(int iLevel);
