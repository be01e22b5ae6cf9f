/*
 * Works out which behaviour level applies: a level forced on one configuration wins, otherwise the
 * process-wide value is read at the time of the call. A later change of that value therefore also
 * reaches unforced configurations that already exist.
 */
#include "system/QORSoftwareConfiguration.h"

#include <cstring>
#include <new>

namespace {
// Plain, not locked: like the rest of the kernel's process-wide state.
int gProcessLevel = QORHYXVersionLevel_Newest;
}  // namespace

QORSoftwareConfiguration::~QORSoftwareConfiguration() = default;

unsigned char QORSoftwareConfiguration::IsAKindOf(const char* iClassName) const {
  return (iClassName && std::strcmp(iClassName, "QORSoftwareConfiguration") == 0) ||
                 QORBaseUnknown::IsAKindOf(iClassName)
             ? 1
             : 0;
}

int QORSoftwareConfiguration::GetLevel() const noexcept {
  // An empty optional means unforced, so a forced 0 stays 0 while the process level is 16.
  return _ForcedLevel.value_or(gProcessLevel);
}

QORSoftwareConfiguration* QORCreateSoftwareConfiguration() {
  return new (std::nothrow) QORSoftwareConfiguration;
}

void QORSoftwareConfigurationAddRef(QORSoftwareConfiguration* iConfiguration) {
  if (iConfiguration) iConfiguration->AddRef();
}

void QORSoftwareConfigurationRelease(QORSoftwareConfiguration* iConfiguration) {
  if (iConfiguration) iConfiguration->Release();
}

int GetHYXLevel(const QORSoftwareConfiguration* iConfiguration, const char*) {
  return iConfiguration ? iConfiguration->GetLevel() : gProcessLevel;
}

void ForceHYXLevelInSoftwareConfiguration(QORSoftwareConfiguration* iConfiguration, int iLevel) {
  if (iConfiguration) iConfiguration->ForceLevel(iLevel);
}

void ForceLWDHYXLevel(int iLevel) {
  // Stored without a range check, and unsynchronised with concurrent GetLevel calls.
  gProcessLevel = iLevel;
}
