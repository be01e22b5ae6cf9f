#pragma once
#include "QORMorvaneExport.h"
#include "binding/QORIHYXDomainBinder.h"

/// The extension through which the kernel finds the library that serves the domain
/// "AIXGEOPLATE" (the domain of the plate-surface attribute).
class AIXGEOPLATEExt final : public QORIHYXDomainBinder {
 public:
  /// The class's meta-object, retrieved on first use.
  static const QORMetaObject& MetaObject();
  const QORMetaObject* GetMetaObject() const override { return &MetaObject(); }

  /// "AIXGEOPLATE".
  const char* GetDomainName() const override;

 private:
  ~AIXGEOPLATEExt() override;
};

/// The dictionary's creator of the extension.
QOR_MORVANE_API long CreateBOAQORIHYXDomainBinderAIXGEOPLATEExt(void* iOuter, void** oInterface);
