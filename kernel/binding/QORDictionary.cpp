#include "binding/QORDictionary.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

std::vector<QORDictionaryEntry>& Entries() {
  static std::vector<QORDictionaryEntry> entries;
  return entries;
}

bool Serves(const QORDictionaryEntry& iEntry, const char* iLateType, const _GUID& iIID) {
  return std::strcmp(iEntry.classMeta->GetLateType(), iLateType) == 0 &&
         *iEntry.interfaceMeta->GetInterfaceId() == iIID;
}

}  // namespace

void QORFillDictionary(const QORMetaObject& iClass, const QORMetaObject& iInterface,
                       QORDictionaryCreator iCreator, int iAdd) {
  QOR_REQUIRE(iInterface.GetInterfaceId() != nullptr);
  auto& entries = Entries();
  std::erase_if(entries, [&](const QORDictionaryEntry& e) {
    return Serves(e, iClass.GetLateType(), *iInterface.GetInterfaceId());
  });
  if (iAdd) entries.push_back({&iClass, &iInterface, iCreator});
}

const QORDictionaryEntry* QORLookUpDictionary(const char* iLateType, const _GUID& iIID) {
  if (!iLateType) return nullptr;
  for (const QORDictionaryEntry& entry : Entries())
    if (Serves(entry, iLateType, iIID)) return &entry;
  return nullptr;
}

std::size_t QORDictionarySize() {
  return Entries().size();
}

long ToCreateBOA(void* iOuter, void** oInterface, const QORMetaObject& iClass, const _GUID& iIID,
                 QORBaseUnknown* (*iMake)()) {
  if (!oInterface) return kCreateFailed;
  *oInterface = nullptr;
  if (iOuter) return kCreateNoAggregation;
  if (!iClass.Implements(iIID)) return kQueryNoInterface;
  QORBaseUnknown* object = iMake();
  if (!object) return kCreateFailed;
  const long code = object->QueryInterface(iIID, oInterface);
  object->Release();
  return code;
}
