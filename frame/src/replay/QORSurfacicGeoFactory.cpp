#include "QORSurfacicGeoFactory.h"

#include <cstring>
#include <new>

namespace {
constexpr char kLibraryName[] = "QORMorvane";
constexpr char kReplayableOperator[] = "QORPowerCurveSmooth";

bool IsNamed(const char* iClassName, const char* iName) {
  return iClassName && std::strcmp(iClassName, iName) == 0;
}
}  // namespace

QORSurfacicGeoFactory::~QORSurfacicGeoFactory() = default;

void QORSurfacicGeoFactory::GetSharedlibOfOperator(const char*, char*& oLibrary) {
  oLibrary = new char[sizeof kLibraryName];
  std::memcpy(oLibrary, kLibraryName, sizeof kLibraryName);
}

long QORSurfacicGeoFactory::GetAvailableOperators(QORListValQORString& ioNames) {
  ioNames.Append(kReplayableOperator);
  return 0;
}

unsigned char QORSurfacicGeoFactory::IsAKindOf(const char* iClassName) const {
  return IsNamed(iClassName, "QORSurfacicGeoFactory") ? 1 : QORExtHYXReplay::IsAKindOf(iClassName);
}

QORSurfacicGeoFactoryCreate::~QORSurfacicGeoFactoryCreate() = default;

long QORSurfacicGeoFactoryCreate::CreateInstance(void** oObject) {
  if (!oObject) return 0;
  *oObject = static_cast<QORExtHYXReplay*>(new (std::nothrow) QORSurfacicGeoFactory);
  return 0;
}

QORBaseUnknown* QORSurfacicGeoFactoryCreate::CreateItself() {
  return new (std::nothrow) QORSurfacicGeoFactoryCreate;
}

unsigned char QORSurfacicGeoFactoryCreate::IsAKindOf(const char* iClassName) const {
  return IsNamed(iClassName, "QORSurfacicGeoFactoryCreate") ? 1
                                                            : QORBaseUnknown::IsAKindOf(iClassName);
}
