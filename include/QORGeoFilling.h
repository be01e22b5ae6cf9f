#pragma once
#include "QORFillingIncompatibility.h"
#include "QORMorvaneExport.h"
#include "operators/QORHYXOperator.h"

class QORCrvLimits;
class QORCurve;
class QORGeoFactory;
class QORNurbsSurface;
class QORPCurve;
class QORPlane;
class QORPoint;
class QORPointOnSurface;
class QORSurface;

/// Fills a hole: one NURBS surface bounded by curves on the neighbouring surfaces (or in
/// space), meeting them with position (G0), tangency (G1) or curvature (G2) continuity,
/// and passing through inner points and curves.
///
///   QORGeoFilling* fill = QORCreateGeoFilling(factory, nullptr);
///   for (const Side& side : sides)  // a curve on each neighbour, G1
///     fill->AddConstraint(side.pcurve, side.limits, 1, 1, 0.01, 0.5, 0.05);
///   fill->SetLevel(4);
///   if (fill->Run() == 0) surface = fill->GetSurface();
///   delete fill;
///
/// Tolerances: G0 a distance (0 or less: the factory's default), G1 an angle in degrees,
/// G2 a curvature gap; only G0 has a default (a G1 or G2 tolerance of 0 or less cannot
/// be met: Run answers 3, or 0 with the miss in the deviations). A null point or curve
/// is a broken precondition: the process ends. Curve indices count from 1 in the order
/// of addition, points from 1 in theirs. The result surfaces belong to the caller's
/// factory.
///
/// Levels: 0 to 5 choose the algorithm, from the plainest to the most careful (4 and 5
/// ask curves that are at least C2 over their limits, else they refuse the input). A new
/// filling is at level 0.
class QOR_MORVANE_API QORGeoFilling : public QORHYXOperator {
 public:
  ~QORGeoFilling() override;
  QORGeoFilling(const QORGeoFilling&) = delete;
  QORGeoFilling& operator=(const QORGeoFilling&) = delete;

  static const QORHYXVirtualMetaClass& ClassMetaClass();
  const QORHYXVirtualMetaClass& GetMetaClass() const override;

  /// @return 0 done (the deviations tell what was reached); 100 refused at level 4 or 5;
  /// else the failure code of the plate-deformation builder (1, 2, 3, 4, 100, 200 at levels
  /// 3 and up, -110). Several closed boundaries are not refused: one surface fills them
  /// all; 300 only after IsInitialPlaneAcceptable at level 5 switched the closed-boundary
  /// check on and the level was lowered below 5.
  int Run() override = 0;

  /// A point the surface passes through. @return the point's index; 1 when refused at
  /// level 4 or 5; a negative code of the builder (-3 also for a point or a tolerance that
  /// is not finite, as for the curves below).
  virtual int AddConstraint(const QORPoint* iPoint, double iTolG0) = 0;
  /// A curve on a support, met with order iOrder (0 G0, 1 G1, 2 G2); iIsBound for a
  /// boundary. @return the curve's index; 1 when refused at level 4 or 5; a negative code:
  /// -3 for a tolerance, a limit or a point of the curve that is not finite.
  virtual int AddConstraint(const QORPCurve* iPCurve, const QORCrvLimits& iLimits, short iOrder,
                            unsigned char iIsBound, double iTolG0, double iTolG1,
                            double iTolG2) = 0;
  /// A space curve met in position. @return as above.
  virtual int AddConstraint(const QORCurve* iCurve, const QORCrvLimits& iLimits,
                            unsigned char iIsBound, double iTolG0) = 0;
  /// Maximum number of spans of the result (256 at first).
  virtual void SetMaxNumberOfSpans(int iNbSpans) = 0;
  /// Continuity of the result (2 at first).
  virtual void SetContinuity(int iContinuity) = 0;
  /// The level, 0 to 5 (a negative one is 2).
  virtual void SetLevel(int iLevel) = 0;
  virtual void SetC2CuttingsForNotClosedBoundaries() = 0;
  /// oPlane: the initial plane (a new plane of the factory) with the angles of the points
  /// and of the normals against it, in degrees.
  /// @return 1 the plane can serve, or refused at level 4 or 5; 0 it is steep; -1 a surface
  /// was given at creation; 2 a projection is too small or several closed boundaries; 999.
  virtual int IsInitialPlaneAcceptable(QORPlane*& oPlane, double& oAnglePoints,
                                       double& oAngleNormals) = 0;
  /// Curve i now lies on iPCurve, a curve on the surface given at creation.
  /// @return 0; 1 refused (null, another surface, level 4 or 5); 2 no such curve.
  virtual int Link(int i, const QORPCurve* iPCurve) = 0;
  virtual int GetNumberOfIncompatibilities() = 0;
  virtual void BeginningIncompatibility() = 0;
  /// The incompatibility at the cursor, which then advances; 0 when none is left.
  virtual unsigned char GetNextIncompatibility(int& oIndex1, int& oIndex2, double& oParam1,
                                               double& oParam2, FillingIncompatibilityType& oType,
                                               double& oValue) = 0;
  /// The result as a NURBS surface of the factory; null without result.
  virtual QORNurbsSurface* GetSurface() = 0;
  /// The curve on the result of curve constraint i; null without location.
  virtual QORPCurve* GetPCurve(int i) = 0;
  /// Point constraint i on the result, a new point of the factory; null without result.
  virtual QORPointOnSurface* GetPointOnSurface(int i) = 0;
  /// The deviations of curve i, and over the whole result.
  virtual double GetG0MaxDeviation(int i) = 0;
  virtual double GetG0MaxDeviation() = 0;
  virtual double GetG1MaxDeviation(int i) = 0;
  virtual double GetG1MaxDeviation() = 0;
  virtual double GetG2MaxDeviation(int i) = 0;
  virtual double GetG2MaxDeviation() = 0;
  virtual void SetOrientation(unsigned char iOrientation) = 0;
  /// -1 no G2 asked; 0 G2 loaded; 1 dropped for a steep surface; 2 dropped for an
  /// incompatibility.
  virtual int G2ConstraintsLoaded() = 0;

 protected:
  explicit QORGeoFilling(QORGeoFactory* iFactory);
};

/// A new filling in the factory, on the support iInitSurface (may be null); null when
/// memory is exhausted. Delete it with delete.
QOR_MORVANE_API QORGeoFilling* QORCreateGeoFilling(QORGeoFactory* iFactory,
                                                   QORSurface* iInitSurface);
