#pragma once
#include "QORGeoFillingItfImpl.h"
#include "QORMorvaneExport.h"
#include "binding/QORIJYXGeoFilling.h"

/// The interface QORIJYXGeoFilling over a filling operator.
///
///   QORIJYXSurfacicGeoOpeItfBldr* builder = ...;  // from the dictionary
///   QORIJYXGeoFilling* fill = builder->CreateGeoFilling(factory, nullptr);
///   fill->AddConstraint(side, side->GetLimits(), 1, 1, 0.01, 0.5, 0.05);
///   if (fill->Run() == 0) surface = fill->GetSurface();
///   fill->Release();  // deletes the filling, which the builder's interface owns
class QOR_MORVANE_API QORIJYXGeoFillingImpl final
    : public QORGeoFillingItfImpl<QORIJYXGeoFillingImpl, QORIJYXGeoFilling> {
 public:
  using QORGeoFillingItfImpl::QORGeoFillingItfImpl;

  /// The interface meta-class, built when the library is loaded.
  static const QORHYXItfMetaClass& QORIJYXGeoFilling_MetaClass();
  static const QORHYXItfMetaClass _ItfMetaClass;

 private:
  friend ItfBase;
};
