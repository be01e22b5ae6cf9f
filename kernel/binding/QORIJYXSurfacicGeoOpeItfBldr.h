#pragma once
#include "binding/QORInterfaceIds.h"
#include "system/QORBaseUnknown.h"
#include "system/QORExport.h"
#include "system/QORMetaObject.h"

class QORCloudOfPoints;
class QORGeoFactory;
class QORIJYXGeoFilling;
class QORIJYXPowerCurveSmooth;
class QORIKYXGeoFilling;
class QORMathBeamFE;
class QORMathSetOfPointsND;
class QORPowerCldPolygon;
class QORSoftwareConfiguration;
class QORSurface;

/// The late type under which the libraries register their operator builders.
inline constexpr char kQORObjectBuilderLateType[] = "QORHYXObjectBuilder";

/// Makes the surfacic operators of the library that serves it. An interface returned
/// holds one reference and owns its operator: its last Release deletes it. The beam
/// solver and the clouds are plain objects of the caller.
class QOR_KERNEL_API QORIJYXSurfacicGeoOpeItfBldr : public QORBaseUnknown {
 public:
  /// A filling in iFactory on the support iInitSurface (may be null); null on failure.
  virtual QORIJYXGeoFilling* CreateGeoFilling(QORGeoFactory* iFactory,
                                              QORSurface* iInitSurface) = 0;
  /// A beam solver (delete it); null on failure.
  virtual QORMathBeamFE* CreateBeamFE(int iDegree, int iEnergyOrder) = 0;
  /// A cloud of iNb points (three coordinates each) with the G0 tolerance; null on failure.
  virtual QORPowerCldPolygon* CreatePowerCloudOfPoints(int iNb, const double* iXYZ,
                                                       double iTolG0) = 0;
  /// A cloud over a kernel cloud; null for a null cloud or on failure.
  virtual QORPowerCldPolygon* CreatePowerCloudOfPoints(const QORCloudOfPoints* iCloud,
                                                       double iTolG0) = 0;
  /// A curve smoothing over iPoints (the caller's; they must outlive it); null on failure.
  virtual QORIJYXPowerCurveSmooth* CreatePowerCurveSmoothOp(QORGeoFactory* iFactory,
                                                            QORMathSetOfPointsND* iPoints,
                                                            double iTolerance, int iDegree,
                                                            int iNbMaxOfArcs,
                                                            QORSoftwareConfiguration* iConfig) = 0;

  static const QORMetaObject& MetaObject();

 protected:
  ~QORIJYXSurfacicGeoOpeItfBldr() override;
};

/// The second builder: the filling behind its second interface.
class QOR_KERNEL_API QORIKYXSurfacicGeoOpeItfBldr : public QORBaseUnknown {
 public:
  /// As QORIJYXSurfacicGeoOpeItfBldr::CreateGeoFilling.
  virtual QORIKYXGeoFilling* CreateGeoFilling(QORGeoFactory* iFactory,
                                              QORSurface* iInitSurface) = 0;

  static const QORMetaObject& MetaObject();

 protected:
  ~QORIKYXSurfacicGeoOpeItfBldr() override;
};

/// A new beam solver of degree iDegree and energy order iEnergyOrder, made by the builder
/// of the library that serves QORIJYXSurfacicGeoOpeItfBldr; owned by the caller (delete).
/// Null when no such library is loaded or the solver cannot be made.
QOR_KERNEL_API QORMathBeamFE* CreateBeamFE(int iDegree, int iEnergyOrder);
