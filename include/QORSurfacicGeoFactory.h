#pragma once
#include "QORMorvaneExport.h"
#include "operators/QORExtHYXReplay.h"

/// The library's replay factory: it names the curve-smoothing operator as the one it
/// rebuilds and this library as the home of its loader.
///
///   QORHolder<QORExtHYXReplay> replay = ...;  // from an operator's IsRecordable
///   char* library = nullptr;
///   replay->GetSharedlibOfOperator("QORPowerCurveSmooth", library);  // "QORMorvane"
///   delete[] library;
class QOR_MORVANE_API QORSurfacicGeoFactory final : public QORExtHYXReplay {
 public:
  QORSurfacicGeoFactory() = default;

  /// oLibrary = a new buffer holding "QORMorvane", whatever the operator (null
  /// included); the caller frees it with delete[].
  void GetSharedlibOfOperator(const char* iOperatorName, char*& oLibrary) override;
  /// Appends "QORPowerCurveSmooth" (once per call). @return 0.
  long GetAvailableOperators(QORListValQORString& ioNames) override;

  /// The class's meta-object (over QORExtHYXReplay's, late type "QORNull"), retrieved on
  /// first use; IsA and IsAKindOf answer from it.
  static const QORMetaObject& MetaObject();
  /// The class's identifier in the dictionary.
  static const char* ClassId() { return MetaObject().GetClassId(); }
  const QORMetaObject* GetMetaObject() const override { return &MetaObject(); }

 private:
  ~QORSurfacicGeoFactory() override;
};

/// The component through which the kernel's dictionary creates replay factories.
class QOR_MORVANE_API QORSurfacicGeoFactoryCreate : public QORBaseUnknown {
 public:
  QORSurfacicGeoFactoryCreate() = default;
  /// A copy is a new component with its own count: the component has no state.
  QORSurfacicGeoFactoryCreate(const QORSurfacicGeoFactoryCreate&) : QORBaseUnknown() {}
  QORSurfacicGeoFactoryCreate& operator=(const QORSurfacicGeoFactoryCreate&) { return *this; }

  /// *oObject = a new QORSurfacicGeoFactory (one reference, the caller's), null when it
  /// cannot be allocated. A null oObject creates nothing. @return 0 in every case.
  long CreateInstance(void** oObject);
  /// A new component, null when it cannot be allocated.
  static QORBaseUnknown* CreateItself();

  /// The component's meta-object (late type "QORSurfacicGeoFactory"), retrieved on first
  /// use; the registration at load, IsA and IsAKindOf share it.
  static const QORMetaObject& MetaObject();
  static const char* ClassId() { return MetaObject().GetClassId(); }
  const QORMetaObject* GetMetaObject() const override { return &MetaObject(); }

 protected:
  ~QORSurfacicGeoFactoryCreate() override;
};
