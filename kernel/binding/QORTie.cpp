/*
 * Keeps the reference bookkeeping of ties, the objects that stand between a caller and a
 * component. Tie_Construct makes the component and starts the count at 1, Tie_Query passes
 * identifiers that are not the tie's own to the component, and Tie_Destruct gives up the tie's one
 * component reference. Tie_Release only reports the count; deleting the tie is left to its caller.
 */
#include "binding/QORTie.h"

QORMetaClass::QORMetaClass(const _GUID& iIID, const char* iName, const QORMetaObject& iInterface,
                           const QORMetaObject& iComponent, QORClassKind iKind)
    : QORMetaObject(iName ? iName : "", iKind, &iInterface, iComponent.GetLateType(),
                    iComponent.GetFramework(), 0, iIID),
      _Component(iComponent) {}

QORMetaClass::~QORMetaClass() = default;

long Tie_Construct(QORTieData& ioData, void* iTie, void* iOuter, void** oInterface,
                   const QORMetaClass& iMeta, QORBaseUnknown* (*iMake)()) {
  if (!oInterface) return kCreateFailed;
  *oInterface = nullptr;
  // Refused before iMake runs, so this path leaves no component to release.
  if (iOuter) return kCreateNoAggregation;
  ioData.metaClass = &iMeta;
  ioData.component = iMake();
  if (!ioData.component) return kCreateFailed;
  ioData.count = 1;
  *oInterface = iTie;
  return kQueryOk;
}

void Tie_Destruct(QORTieData& ioData) noexcept {
  if (ioData.component) ioData.component->Release();
  // Nulled so that a second call releases nothing.
  ioData.component = nullptr;
}

long Tie_Query(QORTieData& ioData, void* iTie, const _GUID& iIID, void** oObject) {
  if (!oObject) return kQueryNoInterface;
  if (ioData.metaClass->Implements(iIID)) {
    Tie_AddRef(ioData);
    *oObject = iTie;
    return kQueryOk;
  }
  return ioData.component->QueryInterface(iIID, oObject);
}

unsigned long Tie_AddRef(QORTieData& ioData) noexcept {
  return ++ioData.count;
}

unsigned long Tie_Release(QORTieData& ioData) noexcept {
  return --ioData.count;
}
