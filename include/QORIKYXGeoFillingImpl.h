#pragma once
#include "QORGeoFillingItfImpl.h"
#include "QORMorvaneExport.h"
#include "binding/QORIKYXGeoFilling.h"

/// The interface QORIKYXGeoFilling over a filling operator.
///
///   QORIJYXSurfacicGeoOpeItfBldr* builder = ...;  // from the dictionary
///   QORIKYXGeoFilling* fill = builder->CreateGeoFilling(factory, nullptr);
///   fill->AddConstraint(side, side->GetLimits(), 1, 1, 0.01, 0.5, 0.05);
///   if (fill->Run() == 0) surface = fill->GetSurface();
///   fill->Release();  // deletes the filling, which the builder's interface owns
class QOR_MORVANE_API QORIKYXGeoFillingImpl final
    : public QORGeoFillingItfImpl<QORIKYXGeoFillingImpl, QORIKYXGeoFilling> {
 public:
  using QORGeoFillingItfImpl::QORGeoFillingItfImpl;

  static const QORHYXItfMetaClass _ItfMetaClass;

 private:
  friend ItfBase;
};
