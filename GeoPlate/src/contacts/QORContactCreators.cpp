/*
 * Builds the contacts, cloud adapters, locations and power clouds that callers see through
 * abstract types, choosing the concrete class by overload or, for a surface point, by the order
 * asked. The functions keep no state between calls, and the new objects are all made through one
 * helper, so an error thrown by a constructor comes back as a null pointer that the caller has to
 * test. Most overloads only pass their arguments on. Those for a normal, for five vectors and for
 * a surface first derive what the constructor needs.
 */
#include "QORContactCreators.h"

#include <new>

#include "GeoPlate/src/contacts/QORCContactImp2d.h"
#include "GeoPlate/src/contacts/QORCContactImp2d2d.h"
#include "GeoPlate/src/contacts/QORCContactImp3d.h"
#include "GeoPlate/src/contacts/QORCldContacts.h"
#include "GeoPlate/src/contacts/QORContactLocationImp.h"
#include "GeoPlate/src/contacts/QORPContactImp.h"
#include "GeoPlate/src/contacts/QORPowerCloudOfPoints.h"
#include "GeoPlate/src/utilities/QORPrecondition.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORPoint.h"
#include "math/QORMathPlane.h"
#include "math/QORMathSupportNormal.h"
#include "math/QORTolerance.h"
#include "system/QORError.h"
#include "system/QORErrorFrame.h"

namespace {
// Memory that fails, or a kernel error while the contact is made (its edge curve, say),
// is caught here, at the door, and gives null.
template <class T, class... Args>
T* Make(Args&&... iArgs) {
  // The first argument is the answer given when the construction throws. The lambda captures the
  // arguments by reference, which holds because its result is needed before this function can
  // return.
  return QORCallInFrame(static_cast<T*>(nullptr),
                        [&]() -> T* { return new T(std::forward<Args>(iArgs)...); });
}
}  // namespace

QORICContact* CreateContact(QORPCurve* iPCurve, const QORCrvLimits* iLim, short iOrder,
                            unsigned char iIsBound, double iTolG0, double iTolG1, double iTolG2) {
  return Make<QORCContactImp2d>(iPCurve, iLim, iOrder, iIsBound, iTolG0, iTolG1, iTolG2);
}

QORICContact* CreateContact(QORGeoFactory* iFactory, QORPCurve* iPCurve1, const QORCrvLimits* iLim1,
                            QORPCurve* iPCurve2, const QORCrvLimits* iLim2, short iOrder,
                            unsigned char iIsBound, double iTolG0, double iTolG1, double iTolG2,
                            QORSoftwareConfiguration* iConfig) {
  // Without a factory the default tolerance stands in, so this line can run with a null iFactory.
  // The null itself is still passed on to the constructor.
  const QORTolerance& tolerance = iFactory ? iFactory->GetTolerance() : *QORGetDefaultTolerance();
  return Make<QORCContactImp2d2d>(iFactory, iPCurve1, iLim1, iPCurve2, iLim2, iOrder, iIsBound,
                                  tolerance, iTolG0, iTolG1, iTolG2, iConfig);
}

QORICContact* CreateContact(QORGeoFactory* iFactory, QORPCurve* iPCurve1, const QORCrvLimits* iLim1,
                            QORCurve* iCurve2, const QORCrvLimits* iLim2, short iOrder,
                            unsigned char iIsBound, double iTolG0, double iTolG1, double iTolG2,
                            QORSoftwareConfiguration* iConfig) {
  return Make<QORCContactImp2d3d>(iFactory, iConfig, iPCurve1, iLim1, iCurve2, iLim2, iOrder,
                                  iIsBound, iTolG0, iTolG1, iTolG2);
}

QORICContact* CreateContact(QORCurve* iC, const QORCrvLimits* iLim, double iTolG0) {
  return Make<QORCContactImp3d>(iC, iLim, iTolG0);
}

// The bound flag comes before the order here, the reverse of the overloads above that take both.
// Both are small integers, so a call with the two swapped still compiles.
QORICContact* CreateContact(QORCurve* iC, const QORCrvLimits* iLim, QORCurve* iCNormal,
                            unsigned char iIsBound, short iOrder, double iTolG0, double iTolG1,
                            QORPCurve* iPCurve, const QORCrvLimits* iPCurveLim,
                            QORSoftwareConfiguration* iConfig, QORGeoFactory* iFactory) {
  return Make<QORCContactImp3dWithNormal>(iC, iLim, iCNormal, iIsBound, iOrder, iTolG0, iTolG1,
                                          iPCurve, iPCurveLim, iConfig, iFactory);
}

QORIPContact* CreateContact(const QORMathPoint& iPoint, double iTolG0) {
  return Make<QORPContactG0Imp>(iPoint, iTolG0);
}

QORIPContact* CreateContact(const QORMathPoint& iPoint, const QORMathVector& iV1,
                            const QORMathVector& iV2, double iTolG0, unsigned char iG0Imposed,
                            double iTolG1) {
  // The literal 0 goes in the place where the overload taking a normal passes 1 and the surface
  // overload passes its iFlag. It tells given directions from derived ones, so keep the calls
  // distinct.
  return Make<QORPContactG1Imp>(iPoint, iV1, iV2, static_cast<unsigned char>(0), iG0Imposed, iTolG0,
                                iTolG1);
}

QORIPContact* CreateContact(const QORMathPoint& iPoint, const QORMathVector& iNormal, double iTolG0,
                            unsigned char iG0Imposed, double iTolG1) {
  // The contact is built on two directions and not on a normal, so a plane through the point
  // supplies a pair that spans the tangent plane. The caller has no say in how that pair is turned
  // about the normal.
  const QORMathPlane plane(iPoint, iNormal);
  return Make<QORPContactG1Imp>(iPoint, plane.GetFirstDirection(), plane.GetSecondDirection(),
                                static_cast<unsigned char>(1), iG0Imposed, iTolG0, iTolG1);
}

QORIPContact* CreateContact(const QORMathPoint& iPoint, const QORMathVector& iV1,
                            const QORMathVector& iV2, const QORMathVector& iV3,
                            const QORMathVector& iV4, const QORMathVector& iV5, unsigned char iFlag,
                            double iTolG0, unsigned char iG0Imposed, unsigned char iG1Imposed,
                            double iTolG1, double iTolG2, short iMode) {
  // One flag drives both low bits: any nonzero iFlag gives 3, zero gives 0.
  const short flagMask = iFlag ? 3 : 0;
  // The sense is inverted on the way in: a bit is set where the order is not imposed, bit 0 for G0
  // and bit 1 for G1. With G0 imposed and G1 not, the sum is 0 + 2 = 2; with both imposed it is 0.
  const short notImposed = static_cast<short>((iG0Imposed ? 0 : 1) + (iG1Imposed ? 0 : 2));
  return Make<QORPContactG2Imp>(iPoint, iV1, iV2, iV3, iV4, iV5, flagMask, notImposed, iTolG0,
                                iTolG1, iTolG2, iMode);
}

QORIPContact* CreateContact(double iU, double iV, const QORSurface* iSurf, short iOrder,
                            unsigned char iFlag, double iTolG0, double iTolG1, double iTolG2) {
  // A null surface breaks a precondition, unlike a surface that fails to evaluate, which is
  // answered with null further down.
  QOR_REQUIRE_NOT_NULL(iSurf);
  // A surface that throws where it is evaluated gives no contact.
  QORSurfaceFrame frame;
  // Declared outside the lambda because the pole handling below reads the same parameter again.
  QORSurParam param;
  const bool evaluated = QORCallInFrame(false, [&] {
    param = iSurf->GetParam(iU, iV);
    // An order outside 0 to 2 skips the evaluation and leaves the frame unfilled; the switch below
    // then returns null without reading it.
    if (iOrder >= 0 && iOrder <= 2)
      iSurf->EvalFrame(param.GetParamU(), param.GetParamV(), iOrder, frame);
    return true;
  });
  if (!evaluated) return nullptr;
  // On a pole of the surface the tangent plane of the first order is the limit taken with
  // the mixed derivative, where the surface gives it.
  QORSurfaceFrame second;
  // The second-order evaluation fills a frame of its own, so when it throws, the first-order
  // result is still whole and the contact is made from it unchanged.
  if (iOrder == 1 && QORCallInFrame(false, [&] {
        iSurf->EvalFrame(param.GetParamU(), param.GetParamV(), 2, second);
        return true;
      })) {
    // The domain lies below a point past the middle of the limits.
    const QORSurParam low = iSurf->GetLimits().GetLow(), high = iSurf->GetLimits().GetHigh();
    // With limits 0 to 10, u = 8 gives 16 > 10, so the inside lies at -1, towards lower u. The
    // exact middle, u = 5, gives 10 > 10, which is false, and takes +1.
    const int insideU = 2.0 * param.GetParamU() > low.GetParamU() + high.GetParamU() ? -1 : 1;
    const int insideV = 2.0 * param.GetParamV() > low.GetParamV() + high.GetParamV() ? -1 : 1;
    QORMathLimitFrame(frame.Su, frame.Sv, second.Suv, insideU, insideV);
  }
  switch (iOrder) {
    case 0:
      // At order 0 only the position and its tolerance are used; iFlag and the other two
      // tolerances have no effect.
      return Make<QORPContactG0Imp>(frame.S, iTolG0);
    case 1:
      return Make<QORPContactG1Imp>(frame.S, frame.Su, frame.Sv, iFlag,
                                    static_cast<unsigned char>(1), iTolG0, iTolG1);
    case 2:
      // Contacts keep the second derivatives in the order uu, vv, uv.
      return Make<QORPContactG2Imp>(frame.S, frame.Su, frame.Sv, frame.Suu, frame.Svv, frame.Suv,
                                    static_cast<short>(iFlag ? 3 : 0), static_cast<short>(3),
                                    iTolG0, iTolG1, iTolG2, static_cast<short>(0));
    default:
      return nullptr;
  }
}

// The resulting set reports a ratio objective of 1.0, so no ratio is asked for here, while the
// cloud overload below takes one from its caller.
QORICldContact* CreateCldContact(QORIPContact* iContact) {
  return Make<QORCldSinglePointContact>(iContact);
}

QORICldContact* CreateContact(QORIPowerCldPolygon* iCloud, double iRatio) {
  return Make<QORCldPolygonContact>(iCloud, iRatio);
}

QORICldLocation* CreateCldLocation(QORIPowerCldPolygon* iCloud, unsigned char) {
  return Make<QORCldPolygonContactLocation>(iCloud);
}

QORCContactLocation* CreateCContactLocation() {
  return Make<QORCContactLocationImp>();
}

QORPContactLocation* CreatePContactLocation() {
  return Make<QORPContactLocationImp>();
}

QORPowerCldPolygon* CreatePowerCloudOfPoints(int iNb, const double* iXYZ, double iTolG0) {
  return Make<QORPowerCloudOfPoints>(iNb, iXYZ, iTolG0);
}

QORPowerCldPolygon* CreatePowerCloudOfPoints(const QORCloudOfPoints* iCloud, double iTolG0) {
  // The test has to come first, because the point count is read from the cloud before the guarded
  // construction starts.
  if (!iCloud) return nullptr;
  return Make<QORPowerCloudOfPoints>(iCloud->GetNumberOfPoints(), iCloud, iTolG0);
}
