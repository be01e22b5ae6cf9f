/*
 * Supplies the replay factory, which names one replayable operator and the library that holds it,
 * and the creator component that makes such factories. Both classes describe themselves through a
 * meta-object retrieved once, on first use, and kept by reference.
 */
#include "QORSurfacicGeoFactory.h"

#include <cstring>
#include <new>

namespace {
constexpr char kLibraryName[] = "QORMorvane";
constexpr char kReplayableOperator[] = "QORPowerCurveSmooth";

}  // namespace

QORSurfacicGeoFactory::~QORSurfacicGeoFactory() = default;

void QORSurfacicGeoFactory::GetSharedlibOfOperator(const char*, char*& oLibrary) {
  // sizeof counts the terminating zero, so 11 bytes are copied for the 10 letters. The caller owns
  // the array and releases it with delete[].
  oLibrary = new char[sizeof kLibraryName];
  std::memcpy(oLibrary, kLibraryName, sizeof kLibraryName);
}

long QORSurfacicGeoFactory::GetAvailableOperators(QORListValQORString& ioNames) {
  ioNames.Append(kReplayableOperator);
  return 0;
}

const QORMetaObject& QORSurfacicGeoFactory::MetaObject() {
  static const QORMetaObject& meta = fct_RetrieveMetaObject(
      "QORSurfacicGeoFactory", QORClassKind::Class, &QORExtHYXReplay::MetaObject(), "QORNull",
      "Morvane", sizeof(QORSurfacicGeoFactory));
  return meta;
}

QORSurfacicGeoFactoryCreate::~QORSurfacicGeoFactoryCreate() = default;

long QORSurfacicGeoFactoryCreate::CreateInstance(void** oObject) {
  // The cast below matters because a void pointer carries no type: readers must take the address
  // back as QORExtHYXReplay.
  if (!oObject) return 0;
  *oObject = static_cast<QORExtHYXReplay*>(new (std::nothrow) QORSurfacicGeoFactory);
  return 0;
}

QORBaseUnknown* QORSurfacicGeoFactoryCreate::CreateItself() {
  return new (std::nothrow) QORSurfacicGeoFactoryCreate;
}

const QORMetaObject& QORSurfacicGeoFactoryCreate::MetaObject() {
  static const QORMetaObject& meta = fct_RetrieveMetaObject(
      "QORSurfacicGeoFactoryCreate", QORClassKind::Component, &QORMetaObject::BaseUnknown(),
      "QORSurfacicGeoFactory", "Morvane", sizeof(QORSurfacicGeoFactoryCreate));
  return meta;
}
