#include "system/QORHYXVirtual.h"

#include <cstring>

bool QORHYXVirtualMetaClass::IsAKindOf(const QORHYXVirtualMetaClass& iOther) const noexcept {
  for (const QORHYXVirtualMetaClass* meta = this; meta; meta = meta->_Base)
    if (meta == &iOther) return true;
  return false;
}

bool QORHYXVirtualMetaClass::IsAKindOf(const char* iName) const noexcept {
  if (!iName) return false;
  for (const QORHYXVirtualMetaClass* meta = this; meta; meta = meta->_Base)
    if (meta->_Name && std::strcmp(meta->_Name, iName) == 0) return true;
  return false;
}

const QORHYXVirtualMetaClass& QORHYXVirtual::ClassMetaClass() {
  static const QORHYXVirtualMetaClass meta("QORHYXVirtual", nullptr, sizeof(QORHYXVirtual));
  return meta;
}

const QORHYXVirtualMetaClass& QORHYXVirtual::GetMetaClass() const {
  return ClassMetaClass();
}

QORHYXVirtual::~QORHYXVirtual() = default;

std::size_t QORHYXVirtual::GetDynamicMemoryBytes() const {
  return 0;
}

std::size_t QORHYXVirtual::GetStaticMemoryBytes() const {
  return GetMetaClass().GetSize();
}
