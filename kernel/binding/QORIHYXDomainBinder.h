#pragma once
#include "binding/QORInterfaceIds.h"
#include "system/QORBaseUnknown.h"
#include "system/QORExport.h"
#include "system/QORMetaObject.h"

/// Names the domain that a library serves: the kernel finds the library of a domain
/// through the extension of this interface registered under the domain's late type.
class QOR_KERNEL_API QORIHYXDomainBinder : public QORBaseUnknown {
 public:
  /// The domain's name; the text lives as long as the library.
  virtual const char* GetDomainName() const = 0;

  static const QORMetaObject& MetaObject();

 protected:
  ~QORIHYXDomainBinder() override;
};
