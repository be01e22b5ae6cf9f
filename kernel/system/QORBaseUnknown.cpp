#include "system/QORBaseUnknown.h"

#include <cstring>

QORBaseUnknown::~QORBaseUnknown() = default;

unsigned long QORBaseUnknown::Release() noexcept {
  const unsigned long count = --_RefCount;
  if (count == 0) delete this;
  return count;
}

long QORBaseUnknown::QueryInterface(const _GUID&, void** oObject) {
  if (oObject) *oObject = nullptr;
  return kQueryNoInterface;
}

const QORMetaObject* QORBaseUnknown::GetMetaObject() const {
  return nullptr;
}

const char* QORBaseUnknown::IsA() const {
  return "QORBaseUnknown";
}

unsigned char QORBaseUnknown::IsAKindOf(const char* iClassName) const {
  return iClassName && std::strcmp(iClassName, "QORBaseUnknown") == 0 ? 1 : 0;
}
