// The meta-objects and destructors of the interfaces that hosts hold, and the kernel's
// beam-solver creator.
#include "binding/QORDictionary.h"
#include "binding/QORICreateInstance.h"
#include "binding/QORIHYXDomainBinder.h"
#include "binding/QORIJYXGeoFilling.h"
#include "binding/QORIJYXPowerCurveSmooth.h"
#include "binding/QORIJYXSurfacicGeoOpeItfBldr.h"
#include "binding/QORIKYXGeoFilling.h"

QORICreateInstance::~QORICreateInstance() = default;
QORIHYXDomainBinder::~QORIHYXDomainBinder() = default;
QORIJYXSurfacicGeoOpeItfBldr::~QORIJYXSurfacicGeoOpeItfBldr() = default;
QORIKYXSurfacicGeoOpeItfBldr::~QORIKYXSurfacicGeoOpeItfBldr() = default;
QORIJYXOperator::~QORIJYXOperator() = default;
QORIJYXGeoFilling::~QORIJYXGeoFilling() = default;
QORIKYXGeoFilling::~QORIKYXGeoFilling() = default;
QORIJYXPowerCurveSmooth::~QORIJYXPowerCurveSmooth() = default;

const QORMetaObject& QORICreateInstance::MetaObject() {
  static const QORMetaObject& meta = QORRetrieveInterfaceMetaObject(
      "QORICreateInstance", IID_QORICreateInstance, nullptr, sizeof(QORICreateInstance));
  return meta;
}

const QORMetaObject& QORIHYXDomainBinder::MetaObject() {
  static const QORMetaObject& meta = QORRetrieveInterfaceMetaObject(
      "QORIHYXDomainBinder", IID_QORIHYXDomainBinder, nullptr, sizeof(QORIHYXDomainBinder));
  return meta;
}

const QORMetaObject& QORIJYXSurfacicGeoOpeItfBldr::MetaObject() {
  static const QORMetaObject& meta = QORRetrieveInterfaceMetaObject(
      "QORIJYXSurfacicGeoOpeItfBldr", IID_QORIJYXSurfacicGeoOpeItfBldr, nullptr,
      sizeof(QORIJYXSurfacicGeoOpeItfBldr));
  return meta;
}

const QORMetaObject& QORIKYXSurfacicGeoOpeItfBldr::MetaObject() {
  static const QORMetaObject& meta = QORRetrieveInterfaceMetaObject(
      "QORIKYXSurfacicGeoOpeItfBldr", IID_QORIKYXSurfacicGeoOpeItfBldr, nullptr,
      sizeof(QORIKYXSurfacicGeoOpeItfBldr));
  return meta;
}

QORMathBeamFE* CreateBeamFE(int iDegree, int iEnergyOrder) {
  const QORDictionaryEntry* entry =
      QORLookUpDictionary(kQORObjectBuilderLateType, IID_QORIJYXSurfacicGeoOpeItfBldr);
  void* builder = nullptr;
  if (!entry || entry->creator(nullptr, &builder) != kQueryOk) return nullptr;
  QORHolder<QORIJYXSurfacicGeoOpeItfBldr> held = QORHolder<QORIJYXSurfacicGeoOpeItfBldr>::Adopt(
      static_cast<QORIJYXSurfacicGeoOpeItfBldr*>(builder));
  return held->CreateBeamFE(iDegree, iEnergyOrder);
}
