/*
 * Sets up a plate builder on real geometry and opens its private state to the tests. A test adds
 * curves or clouds through the fixture, runs the builder or one of its steps, then reads the
 * outcome through the probe, which goes straight to the builder's members and so sees or changes
 * them without any computation. The fixture's helpers wrap geometry in a contact and a location,
 * hand both to the builder and drop their own references. Curves made by the fixture's factory
 * stay with that factory, so tests keep plain pointers to them.
 */
#pragma once
// A builder with its factory and the tests' view of its initial-surface state.
#include <memory>
#include <vector>

#include "GeoPlate/src/builder/QORBuildPlateDeformImp.h"
#include "GeoPlate/src/constraints/QORCurveConstraint.h"
#include "GeoPlate/src/constraints/QORICldConstraint.h"
#include "QORCContactLocation.h"
#include "QORContactCreators.h"
#include "QORICContact.h"
#include "QORICldContact.h"
#include "QORICldLocation.h"
#include "QORIPowerCldPolygon.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORLine.h"
#include "geometry/QORPCurve.h"
#include "geometry/QORPlane.h"
#include "system/QORSoftwareConfiguration.h"

/// Reads and sets the builder's state where no operation shows it.
struct QORInitialSurfaceProbe {
  static QORSurface* SurfInit(const QORBuildPlateDeformImp& b) { return b._mySurfInit; }
  // Stores the pointer alone: no PCurve is projected and no flag changes, so a test that needs
  // curves on this surface sets their PCurves itself.
  static void SetSurfInit(QORBuildPlateDeformImp& b, QORSurface* s) { b._mySurfInit = s; }
  static int SurfInitIsResult(const QORBuildPlateDeformImp& b) { return b._mySurfInitIsResult; }
  static unsigned char PlaneAccepted(const QORBuildPlateDeformImp& b) { return b._myKeepSurfInit; }
  static QORMathSetOfPoints* PlanePoints(const QORBuildPlateDeformImp& b) {
    return b._myPlanePoints;
  }
  static const QORMathPlane& InitialPlane(const QORBuildPlateDeformImp& b) {
    return b._myInitialPlane;
  }
  static QORMathPlateFE* PlateFE(const QORBuildPlateDeformImp& b) { return b._myPlateFE; }
  static QORSurface* NurbsResult(const QORBuildPlateDeformImp& b) { return b._myNurbsResult; }
  // Angles are in degrees. They let a test choose a branch without building steep geometry: at
  // level 10, UpdateInitialPlane shrinks the box with 0 and leaves it alone with 55.
  static void SetAngles(QORBuildPlateDeformImp& b, double iPoints, double iNormals) {
    b._myAnglePoints = iPoints, b._myAngleNormals = iNormals;
  }
  static double AnglePoints(const QORBuildPlateDeformImp& b) { return b._myAnglePoints; }
  static double AngleNormals(const QORBuildPlateDeformImp& b) { return b._myAngleNormals; }
  static unsigned char ProjectionsValid(const QORBuildPlateDeformImp& b) {
    return b._myValidProjection;
  }
  static int PhaseOfLoading(const QORBuildPlateDeformImp& b) { return b._myToleranceMode; }
  static int NbPointConstraints(const QORBuildPlateDeformImp& b) { return b._myNbClds; }
  static int NbConstraintPoints(const QORBuildPlateDeformImp& b) { return b._myNbCloudPoints; }
  static int PointsSeen(const QORBuildPlateDeformImp& b) { return b._myPointSeen; }
  static int PointsProjected(const QORBuildPlateDeformImp& b) { return b._myPointProjected; }
  // The builder's own list, not a copy, and counted from 1: the first curve added is Curves(b)[1].
  static QORList<QORCurveConstraint*>& Curves(QORBuildPlateDeformImp& b) {
    return b._myCurveConstraints;
  }
  static QORList<QORICldConstraint*>& Clouds(QORBuildPlateDeformImp& b) {
    return b._myCldConstraints;
  }
  // Sets the flag without looking at the curves, for tests that call ComputeSurfinit directly.
  static void SetJoined(QORBuildPlateDeformImp& b, unsigned char iJoined) {
    b._BoundariesJoined = iJoined;
  }
};

namespace qortest {

// The order of the members matters: their initialisers run from top to bottom, deform needs the
// factory and the configuration, and builder refers to the object deform points to.
struct BuilderFixture {
  QORGeoFactory factory;
  QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
  QORBuildPlateDeform* deform = CreateDeform(&factory, config);
  // The cast is unchecked and relies on CreateDeform making a QORBuildPlateDeformImp.
  QORBuildPlateDeformImp& builder = *static_cast<QORBuildPlateDeformImp*>(deform);

  ~BuilderFixture() {
    // The builder goes before the configuration it was created with; the factory, being a member,
    // is destroyed only after this body and so outlives both.
    RemoveDeform(deform);
    QORSoftwareConfigurationRelease(config);
  }

  /// A space curve, G0, bound or free. @return the caller's index.
  int AddCurve(QORCurve* iCurve, unsigned char iBound = 1, double iTolG0 = 0.01) {
    const QORCrvLimits limits = iCurve->GetLimits();
    QORICContact* contact = CreateContact(iCurve, &limits, iTolG0);
    QORCContactLocation* location = CreateCContactLocation();
    location->SetCurve(iCurve, &limits);
    location->SetIsBound(&iBound);
    const int index = builder.AddCurveConstraint(location, contact, nullptr);
    // Only the references taken at creation are given up here; the constraint's location is still
    // read by tests afterwards, through the builder.
    location->Release();
    contact->Release();
    return index;
  }

  /// The segment from a to b as a space curve.
  int AddLine(const QORMathPoint& a, const QORMathPoint& b, unsigned char iBound = 1,
              double iTolG0 = 0.01) {
    return AddCurve(factory.CreateLine(a, b), iBound, iTolG0);
  }

  /// A curve on its support with orders 0 to iOrder. @return the caller's index.
  int AddPCurve(QORPCurve* iPCurve, short iOrder, unsigned char iBound = 1) {
    const QORCrvLimits limits = iPCurve->GetLimits();
    // The first two tolerances are the gap, 0.01, and the angle in degrees, 0.5, that tests
    // compare the fill against. The curve given here lies on its own support; the location has no
    // PCurve on the initial surface until a projection or a test sets one.
    QORICContact* contact = CreateContact(iPCurve, &limits, iOrder, iBound, 0.01, 0.5, 0.05);
    QORCContactLocation* location = CreateCContactLocation();
    location->SetCurve(iPCurve, &limits);
    location->SetIsBound(&iBound);
    const int index = builder.AddCurveConstraint(location, contact, nullptr);
    location->Release();
    contact->Release();
    return index;
  }

  /// A polygon of G0 segments through the corners.
  void AddPolygon(const std::vector<QORMathPoint>& iCorners) {
    // The modulo closes the polygon: with 4 corners, k = 3 joins corner 3 to corner 0. An empty
    // list adds nothing.
    for (std::size_t k = 0; k < iCorners.size(); ++k)
      AddLine(iCorners[k], iCorners[(k + 1) % iCorners.size()]);
  }

  /// A cloud of points with their (u, v). @return the cloud (held by the builder).
  QORIPowerCldPolygon* AddCloud(const std::vector<QORMathPoint>& iPoints,
                                const std::vector<QORSurParam>& iUV) {
    std::vector<double> xyz;
    for (const QORMathPoint& p : iPoints) xyz.insert(xyz.end(), {p.GetX(), p.GetY(), p.GetZ()});
    auto* cloud = dynamic_cast<QORIPowerCldPolygon*>(
        CreatePowerCloudOfPoints(static_cast<int>(iPoints.size()), xyz.data(), 0.01));
    // Points count from 0 here, unlike the constraint lists. iUV must not be longer than iPoints;
    // if it is shorter, the last points get no (u, v) from this loop.
    for (std::size_t k = 0; k < iUV.size(); ++k)
      cloud->SetUV(static_cast<int>(k), iUV[k].GetParamU(), iUV[k].GetParamV());
    QORICldContact* contact = CreateContact(cloud, 1.0);
    QORICldLocation* location = CreateCldLocation(cloud, 0);
    builder.AddCldConstraint(location, contact, nullptr);
    location->Release();
    contact->Release();
    cloud->Release();  // the contact and the location hold it
    // The caller gets a borrowed pointer: it must not release it, nor use it once the builder has
    // gone.
    return cloud;
  }
};

}  // namespace qortest
