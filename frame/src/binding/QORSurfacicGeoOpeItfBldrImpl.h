#pragma once
#include "binding/QORIJYXSurfacicGeoOpeItfBldr.h"

/// The builders through which the kernel makes this library's operators: registered
/// under the late type "QORHYXObjectBuilder" for their two interfaces. They hold nothing;
/// every creation returns an independent object.
class QORIJYXSurfacicGeoOpeItfBldrImpl final : public QORIJYXSurfacicGeoOpeItfBldr {
 public:
  /// The class's meta-object, retrieved on first use.
  static const QORMetaObject& MetaObject();
  const QORMetaObject* GetMetaObject() const override { return &MetaObject(); }

  QORIJYXGeoFilling* CreateGeoFilling(QORGeoFactory* iFactory, QORSurface* iInitSurface) override;
  QORMathBeamFE* CreateBeamFE(int iDegree, int iEnergyOrder) override;
  QORPowerCldPolygon* CreatePowerCloudOfPoints(int iNb, const double* iXYZ, double iTolG0) override;
  QORPowerCldPolygon* CreatePowerCloudOfPoints(const QORCloudOfPoints* iCloud,
                                               double iTolG0) override;
  QORIJYXPowerCurveSmooth* CreatePowerCurveSmoothOp(QORGeoFactory* iFactory,
                                                    QORMathSetOfPointsND* iPoints,
                                                    double iTolerance, int iDegree,
                                                    int iNbMaxOfArcs,
                                                    QORSoftwareConfiguration* iConfig) override;

 private:
  ~QORIJYXSurfacicGeoOpeItfBldrImpl() override;
};

class QORIKYXSurfacicGeoOpeItfBldrImpl final : public QORIKYXSurfacicGeoOpeItfBldr {
 public:
  static const QORMetaObject& MetaObject();
  const QORMetaObject* GetMetaObject() const override { return &MetaObject(); }

  QORIKYXGeoFilling* CreateGeoFilling(QORGeoFactory* iFactory, QORSurface* iInitSurface) override;

 private:
  ~QORIKYXSurfacicGeoOpeItfBldrImpl() override;
};

/// The dictionary's creators of the two builders.
long CreateBOAQORIJYXSurfacicGeoOpeItfBldrQORIJYXSurfacicGeoOpeItfBldrImpl(void* iOuter,
                                                                           void** oInterface);
long CreateBOAQORIKYXSurfacicGeoOpeItfBldrQORIKYXSurfacicGeoOpeItfBldrImpl(void* iOuter,
                                                                           void** oInterface);
