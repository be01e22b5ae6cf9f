#pragma once
// The creators of contacts, locations and clouds. Each returns a new object whose first
// reference the caller owns (give it back with Release), or null when memory fails.
#include "QORMorvaneExport.h"

class QORCContactLocation;
class QORCloudOfPoints;
class QORCrvLimits;
class QORCurve;
class QORGeoFactory;
class QORICContact;
class QORICldContact;
class QORICldLocation;
class QORIPContact;
class QORIPowerCldPolygon;
class QORMathPoint;
class QORMathVector;
class QORPCurve;
class QORPContactLocation;
class QORPowerCldPolygon;
class QORSoftwareConfiguration;
class QORSurface;

// ------------------------------------------------------------------ curve contacts

/// Along a curve on its own support, orders 0 to |iOrder| (a negative order swaps u and v).
QOR_MORVANE_API QORICContact* CreateContact(QORPCurve* iPCurve, const QORCrvLimits* iLim,
                                            short iOrder, unsigned char iIsBound, double iTolG0,
                                            double iTolG1, double iTolG2);
/// Along an edge seen from two faces: the first curve's parameter, the second's support.
/// Fatal without a factory.
QOR_MORVANE_API QORICContact* CreateContact(QORGeoFactory* iFactory, QORPCurve* iPCurve1,
                                            const QORCrvLimits* iLim1, QORPCurve* iPCurve2,
                                            const QORCrvLimits* iLim2, short iOrder,
                                            unsigned char iIsBound, double iTolG0, double iTolG1,
                                            double iTolG2, QORSoftwareConfiguration* iConfig);
/// The position of a space curve in the parameter of a curve on a surface of its edge.
QOR_MORVANE_API QORICContact* CreateContact(QORGeoFactory* iFactory, QORPCurve* iPCurve1,
                                            const QORCrvLimits* iLim1, QORCurve* iCurve2,
                                            const QORCrvLimits* iLim2, short iOrder,
                                            unsigned char iIsBound, double iTolG0, double iTolG1,
                                            double iTolG2, QORSoftwareConfiguration* iConfig);
/// Through a space curve (G0).
QOR_MORVANE_API QORICContact* CreateContact(QORCurve* iC, const QORCrvLimits* iLim, double iTolG0);
/// A space curve with the support's normal given by a second curve (G0, G1).
QOR_MORVANE_API QORICContact* CreateContact(QORCurve* iC, const QORCrvLimits* iLim,
                                            QORCurve* iCNormal, unsigned char iIsBound,
                                            short iOrder, double iTolG0, double iTolG1,
                                            QORPCurve* iPCurve, const QORCrvLimits* iPCurveLim,
                                            QORSoftwareConfiguration* iConfig,
                                            QORGeoFactory* iFactory);

// ------------------------------------------------------------------ point contacts

/// The position of a point.
QOR_MORVANE_API QORIPContact* CreateContact(const QORMathPoint& iPoint, double iTolG0);
/// Position (when iG0Imposed) and first derivatives Su, Sv.
QOR_MORVANE_API QORIPContact* CreateContact(const QORMathPoint& iPoint, const QORMathVector& iV1,
                                            const QORMathVector& iV2, double iTolG0,
                                            unsigned char iG0Imposed, double iTolG1);
/// Position (when iG0Imposed) and the tangent plane normal to iNormal.
QOR_MORVANE_API QORIPContact* CreateContact(const QORMathPoint& iPoint,
                                            const QORMathVector& iNormal, double iTolG0,
                                            unsigned char iG0Imposed, double iTolG1);
/// Second derivatives (Su, Sv, Suu, Svv, Suv), with position and first order when imposed.
QOR_MORVANE_API QORIPContact* CreateContact(const QORMathPoint& iPoint, const QORMathVector& iV1,
                                            const QORMathVector& iV2, const QORMathVector& iV3,
                                            const QORMathVector& iV4, const QORMathVector& iV5,
                                            unsigned char iFlag, double iTolG0,
                                            unsigned char iG0Imposed, unsigned char iG1Imposed,
                                            double iTolG1, double iTolG2, short iMode);
/// The contact of order 0, 1 or 2 of a surface at (iU, iV); null for another order. The
/// order-2 contact imposes its second derivatives only. Fatal without a surface.
QOR_MORVANE_API QORIPContact* CreateContact(double iU, double iV, const QORSurface* iSurf,
                                            short iOrder, unsigned char iFlag, double iTolG0,
                                            double iTolG1, double iTolG2);

// ----------------------------------------------------- clouds, their contacts, locations

/// One point contact as a set of one point.
QOR_MORVANE_API QORICldContact* CreateCldContact(QORIPContact* iContact);
/// The points of a cloud; iRatio is the fraction of free points to hold.
QOR_MORVANE_API QORICldContact* CreateContact(QORIPowerCldPolygon* iCloud, double iRatio);
/// Where the points of a cloud lie; iFlag is not used.
QOR_MORVANE_API QORICldLocation* CreateCldLocation(QORIPowerCldPolygon* iCloud,
                                                   unsigned char iFlag);
QOR_MORVANE_API QORCContactLocation* CreateCContactLocation();
QOR_MORVANE_API QORPContactLocation* CreatePContactLocation();
/// iNb points of three coordinates each (null: all at the origin).
QOR_MORVANE_API QORPowerCldPolygon* CreatePowerCloudOfPoints(int iNb, const double* iXYZ,
                                                             double iTolG0);
/// The points of a kernel cloud; null for a null cloud.
QOR_MORVANE_API QORPowerCldPolygon* CreatePowerCloudOfPoints(const QORCloudOfPoints* iCloud,
                                                             double iTolG0);
