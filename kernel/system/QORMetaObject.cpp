#include "system/QORMetaObject.h"

#include <cstring>
#include <map>
#include <memory>
#include <string_view>

namespace {

// One meta-object per class name, for the life of the process.
std::map<std::string, std::unique_ptr<QORMetaObject>, std::less<>>& Registry() {
  static std::map<std::string, std::unique_ptr<QORMetaObject>, std::less<>> registry;
  return registry;
}

const QORMetaObject& FindOrMake(const char* iName, QORClassKind iKind, const QORMetaObject* iBase,
                                const char* iLateType, const char* iFramework, std::size_t iSize,
                                std::optional<_GUID> iInterface) {
  const std::string_view name = iName ? iName : "";
  auto& registry = Registry();
  if (auto found = registry.find(name); found != registry.end()) return *found->second;
  auto made =
      std::make_unique<QORMetaObject>(std::string(name), iKind, iBase, iLateType ? iLateType : "",
                                      iFramework ? iFramework : "", iSize, iInterface);
  return *registry.emplace(std::string(name), std::move(made)).first->second;
}

}  // namespace

QORMetaObject::QORMetaObject(std::string iName, QORClassKind iKind, const QORMetaObject* iBase,
                             std::string iLateType, std::string iFramework, std::size_t iSize,
                             std::optional<_GUID> iInterface)
    : _Name(std::move(iName)),
      _Kind(iKind),
      _Base(iBase),
      _LateType(std::move(iLateType)),
      _Framework(std::move(iFramework)),
      _Size(iSize),
      _Interface(iInterface) {}

QORMetaObject::~QORMetaObject() = default;

unsigned char QORMetaObject::IsAKindOf(const char* iName) const noexcept {
  if (!iName) return 0;
  for (const QORMetaObject* meta = this; meta; meta = meta->_Base)
    if (meta->_Name == iName) return 1;
  return 0;
}

bool QORMetaObject::Implements(const _GUID& iIID) const noexcept {
  for (const QORMetaObject* meta = this; meta; meta = meta->_Base)
    if (meta->_Interface && *meta->_Interface == iIID) return true;
  return false;
}

const QORMetaObject& QORMetaObject::BaseUnknown() {
  static const QORMetaObject& meta =
      FindOrMake("QORBaseUnknown", QORClassKind::Class, nullptr, "QORBaseUnknown", "Kernel",
                 sizeof(QORBaseUnknown), std::nullopt);
  return meta;
}

const QORMetaObject& fct_RetrieveMetaObject(const char* iName, QORClassKind iKind,
                                            const QORMetaObject* iBase, const char* iLateType,
                                            const char* iFramework, std::size_t iSize) {
  return FindOrMake(iName, iKind, iBase ? iBase : &QORMetaObject::BaseUnknown(), iLateType,
                    iFramework, iSize, std::nullopt);
}

const QORMetaObject& QORRetrieveInterfaceMetaObject(const char* iName, const _GUID& iIID,
                                                    const QORMetaObject* iBase, std::size_t iSize) {
  return FindOrMake(iName, QORClassKind::Interface, iBase ? iBase : &QORMetaObject::BaseUnknown(),
                    iName, "Kernel", iSize, iIID);
}
