#include "system/QORBaseUnknown.h"

#include "system/QORMetaObject.h"

QORBaseUnknown::~QORBaseUnknown() = default;

unsigned long QORBaseUnknown::Release() noexcept {
  const unsigned long count = --_RefCount;
  if (count == 0) delete this;
  return count;
}

long QORBaseUnknown::QueryInterface(const _GUID& iIID, void** oObject) {
  if (!oObject) return kQueryNoInterface;
  // An interface of a counted class is a base along its single chain: the object itself.
  const QORMetaObject* meta = GetMetaObject();
  if (!meta || !meta->Implements(iIID)) {
    *oObject = nullptr;
    return kQueryNoInterface;
  }
  AddRef();
  *oObject = this;
  return kQueryOk;
}

const QORMetaObject* QORBaseUnknown::GetMetaObject() const {
  return nullptr;
}

const char* QORBaseUnknown::IsA() const {
  const QORMetaObject* meta = GetMetaObject();
  return meta ? meta->GetName() : "QORBaseUnknown";
}

unsigned char QORBaseUnknown::IsAKindOf(const char* iClassName) const {
  const QORMetaObject* meta = GetMetaObject();
  return (meta ? *meta : QORMetaObject::BaseUnknown()).IsAKindOf(iClassName);
}
