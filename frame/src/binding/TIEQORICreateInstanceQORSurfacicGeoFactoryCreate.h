#pragma once
#include "QORMorvaneExport.h"
#include "binding/QORICreateInstance.h"
#include "binding/QORTie.h"

/// The tie through which the kernel calls QORICreateInstance on the replay factory's
/// creator component, QORSurfacicGeoFactoryCreate.
class TIEQORICreateInstanceQORSurfacicGeoFactoryCreate final : public QORICreateInstance {
 public:
  TIEQORICreateInstanceQORSurfacicGeoFactoryCreate() = default;

  /// The tie's meta-class, built on first use.
  static const QORMetaClass& MetaClass();

  long QueryInterface(const _GUID& iIID, void** oObject) override;
  unsigned long AddRef() override;
  unsigned long Release() override;
  /// The component's CreateInstance, in the tie's call context.
  long CreateInstance(void** oObject) override;

 private:
  friend long CreateTIEQORICreateInstanceQORSurfacicGeoFactoryCreate(void*, void**);
  ~TIEQORICreateInstanceQORSurfacicGeoFactoryCreate() override;

  QORTieData _Tie;
};

/// The dictionary's creator of the tie.
QOR_MORVANE_API long CreateTIEQORICreateInstanceQORSurfacicGeoFactoryCreate(void* iOuter,
                                                                            void** oInterface);
