#pragma once
#include "binding/QORInterfaceIds.h"
#include "system/QORExport.h"
#include "system/QORMetaObject.h"

/// Makes objects of a late type: what the dictionary's tie of a creator component offers.
/// The interface counts its own references.
class QOR_KERNEL_API QORICreateInstance {
 public:
  virtual long QueryInterface(const _GUID& iIID, void** oObject) = 0;
  virtual unsigned long AddRef() = 0;
  /// The last release deletes the interface.
  virtual unsigned long Release() = 0;
  /// *oObject = a new object (one reference, the caller's); null when it cannot be made.
  /// A null oObject makes nothing. @return 0, or a failure code.
  virtual long CreateInstance(void** oObject) = 0;

  static const QORMetaObject& MetaObject();

 protected:
  virtual ~QORICreateInstance();
};
