// What the library does when it is loaded, in the order of this file (the static objects
// of one file are initialised in the order they are defined): the domain extension enters
// the dictionary; the filling debug switches are read from the environment, only when
// debugging is available; the plate-surface attribute gets its identifier; the replay
// factory's creator enters the dictionary; the interface meta-classes and the two
// builders follow, each builder after the meta-classes of the interfaces it makes.
// The dictionary entries and the meta-classes go when the library is unloaded.
#include <string>

#include "AIXGEOPLATEExt.h"
#include "GeoPlate/src/surface/QORPlateSurfaceData.h"
#include "QORFillingDebugOptions.h"
#include "QORGeoFilling.h"
#include "QORIJYXGeoFillingImpl.h"
#include "QORIJYXPowerCurveSmoothImpl.h"
#include "QORIKYXGeoFillingImpl.h"
#include "QORPowerCurveSmooth.h"
#include "QORSurfacicGeoFactory.h"
#include "QORSurfacicGeoOpeItfBldrImpl.h"
#include "TIEQORICreateInstanceQORSurfacicGeoFactoryCreate.h"
#include "binding/QORDictionary.h"
#include "system/QORDebug.h"

namespace {

// A dictionary entry for as long as the library is loaded.
class DictionaryEntry {
 public:
  DictionaryEntry(const QORMetaObject& iClass, const QORMetaObject& iInterface,
                  QORDictionaryCreator iCreator)
      : _Class(iClass), _Interface(iInterface) {
    QORFillDictionary(iClass, iInterface, iCreator, 1);
  }
  ~DictionaryEntry() { QORFillDictionary(_Class, _Interface, nullptr, 0); }
  DictionaryEntry(const DictionaryEntry&) = delete;
  DictionaryEntry& operator=(const DictionaryEntry&) = delete;

 private:
  const QORMetaObject& _Class;
  const QORMetaObject& _Interface;
};

// An integer switch takes its variable's value when debugging is available; otherwise it
// is 0 and the environment is not read.
bool ReadSwitch(int& oSwitch, const char* iVariable) {
  oSwitch = QORHYXDebugAvailable() ? QORMathDebug::_integerGetEnv(iVariable) : 0;
  return true;
}

// The text switch keeps its own copy: the environment may change after the read. Null
// when the variable is unset or debugging is not available.
bool ReadSwitch(const char*& oSwitch, const char* iVariable) {
  static std::string text;
  oSwitch = nullptr;
  if (QORHYXDebugAvailable() && QORMathDebug::_isSetEnv(iVariable)) {
    text = QORMathDebug::_stringGetEnv(iVariable);
    oSwitch = text.c_str();
  }
  return true;
}

// The domain extension.
const DictionaryEntry kDomainExtension(AIXGEOPLATEExt::MetaObject(),
                                       QORIHYXDomainBinder::MetaObject(),
                                       &CreateBOAQORIHYXDomainBinderAIXGEOPLATEExt);

// The debug switches.
const bool kPlateMode = ReadSwitch(QORFillingDebugOptions::PlateMode, "QORFillingPlateMode");
const bool kCombMode = ReadSwitch(QORFillingDebugOptions::CombMode, "QORFillingCombMode");
const bool kCleanCurve = ReadSwitch(QORFillingDebugOptions::CleanCurve, "QORFillingCleanCurve");
const bool kHYXReplay = ReadSwitch(QORFillingDebugOptions::HYXReplay, "QORHYXReplay");
const bool kHigherExponent =
    ReadSwitch(QORFillingDebugOptions::HigherExponent, "QORFillingHigherExponent");
const bool kCompareEnergy =
    ReadSwitch(QORFillingDebugOptions::CompareEnergy, "QORFillingCompareEnergy");

// The plate-surface attribute.
const short kPlateSurfaceAttribute = QORPlateSurfaceData::QORHYXAttrIdSecureInit();

// The replay factory's creator.
const DictionaryEntry kReplayFactoryCreator(
    QORSurfacicGeoFactoryCreate::MetaObject(), QORICreateInstance::MetaObject(),
    &CreateTIEQORICreateInstanceQORSurfacicGeoFactoryCreate);

}  // namespace

// The first filling interface.
const QORHYXItfMetaClass QORIJYXGeoFillingImpl::_ItfMetaClass(
    IID_QORIJYXGeoFilling, QORIJYXOperatorImpl::QORIJYXOperator_MetaClass(),
    QORGeoFilling::ClassMetaClass(), &QORIJYXGeoFillingImpl::MakeRootItf,
    &QORIJYXGeoFillingImpl::MakeLinkedItf);

// The curve-smoothing interface.
const QORHYXItfMetaClass QORIJYXPowerCurveSmoothImpl::_ItfMetaClass(
    IID_QORIJYXPowerCurveSmooth, QORIJYXOperatorImpl::QORIJYXOperator_MetaClass(),
    QORPowerCurveSmooth::ClassMetaClass(), &QORIJYXPowerCurveSmoothImpl::MakeRootItf,
    &QORIJYXPowerCurveSmoothImpl::MakeLinkedItf);

namespace {
// The first builder.
const DictionaryEntry kFirstBuilder(
    QORIJYXSurfacicGeoOpeItfBldrImpl::MetaObject(), QORIJYXSurfacicGeoOpeItfBldr::MetaObject(),
    &CreateBOAQORIJYXSurfacicGeoOpeItfBldrQORIJYXSurfacicGeoOpeItfBldrImpl);
}  // namespace

// The second filling interface.
const QORHYXItfMetaClass QORIKYXGeoFillingImpl::_ItfMetaClass(
    IID_QORIKYXGeoFilling, QORIJYXOperatorImpl::QORIJYXOperator_MetaClass(),
    QORGeoFilling::ClassMetaClass(), &QORIKYXGeoFillingImpl::MakeRootItf,
    &QORIKYXGeoFillingImpl::MakeLinkedItf);

namespace {
// The second builder.
const DictionaryEntry kSecondBuilder(
    QORIKYXSurfacicGeoOpeItfBldrImpl::MetaObject(), QORIKYXSurfacicGeoOpeItfBldr::MetaObject(),
    &CreateBOAQORIKYXSurfacicGeoOpeItfBldrQORIKYXSurfacicGeoOpeItfBldrImpl);
}  // namespace

const QORHYXItfMetaClass& QORIJYXGeoFillingImpl::QORIJYXGeoFilling_MetaClass() {
  return _ItfMetaClass;
}
