#pragma once
#include <utility>

#include "binding/QORDictionary.h"
#include "system/QORError.h"
#include "system/QORExport.h"
#include "system/QORMetaObject.h"

/// The meta-object of a tie: the interface it binds (by identifier and meta-object) and
/// the component it binds it to.
class QOR_KERNEL_API QORMetaClass : public QORMetaObject {
 public:
  QORMetaClass(const _GUID& iIID, const char* iName, const QORMetaObject& iInterface,
               const QORMetaObject& iComponent, QORClassKind iKind);
  ~QORMetaClass() override;

  const QORMetaObject& GetComponent() const noexcept { return _Component; }

 private:
  const QORMetaObject& _Component;
};

/// The kernel's bookkeeping of a tie: the object through which an interface is called on
/// a component. The tie holds one reference on its component and counts its own.
struct QORTieData {
  const QORMetaClass* metaClass = nullptr;
  QORBaseUnknown* component = nullptr;
  unsigned long count = 0;
};

/// Sets up the new tie iTie (whose bookkeeping is ioData): makes its component with
/// iMake and hands the tie out in *oInterface with one reference.
/// @return as QORDictionaryCreator; on failure the caller deletes the tie.
QOR_KERNEL_API long Tie_Construct(QORTieData& ioData, void* iTie, void* iOuter, void** oInterface,
                                  const QORMetaClass& iMeta, QORBaseUnknown* (*iMake)());
/// Releases the component.
QOR_KERNEL_API void Tie_Destruct(QORTieData& ioData) noexcept;
/// The tie itself (a new reference) for its own interface, else the component's answer.
QOR_KERNEL_API long Tie_Query(QORTieData& ioData, void* iTie, const _GUID& iIID, void** oObject);
QOR_KERNEL_API unsigned long Tie_AddRef(QORTieData& ioData) noexcept;
/// @return the new count; at 0 the caller deletes the tie.
QOR_KERNEL_API unsigned long Tie_Release(QORTieData& ioData) noexcept;

/// Runs an interface operation on the tie's component: the component is held for the
/// call, and whatever the component throws stops at the interface, which answers
/// iFailure (a kernel error is flushed first).
template <class Component, class Operation>
long Tie_StackCtx_Run(const QORTieData& iData, long iFailure, Operation&& iOperation) noexcept {
  QORHolder<QORBaseUnknown> held = QORHolder<QORBaseUnknown>::Share(iData.component);
  try {
    return std::forward<Operation>(iOperation)(static_cast<Component&>(*held));
  } catch (QORError& error) {
    error.Flush();
  } catch (...) {
  }
  return iFailure;
}
