#pragma once
#include "system/QORExport.h"

class QORGeoFactory;
class QORKnotVector;
class QORMathGridOfPoints;
class QORMathSetOfPoints;
class QORNurbsCurve;
class QORNurbsSurface;

/// The factory's creators of NURBS geometry from raw data.
class QOR_KERNEL_API QORGeoFactoryProtected {
 public:
  /// The interface of iFactory; null for a null factory. It lives as long as the factory.
  static QORGeoFactoryProtected* GetFactoryProtectedInterface(QORGeoFactory* iFactory);

  /// A NURBS curve on iKnots through the poles iPoints (as many as the knot vector has
  /// vertices), rational with iWeights when iRational is 1. The poles are Cartesian: the
  /// points themselves, never multiplied by their weights. iOption is 0.
  /// @throws QORMathInputError on a count that does not fit, non-finite poles or weights
  /// that are not positive.
  QORNurbsCurve* CreateNurbsCurve(const QORKnotVector& iKnots, int iRational,
                                  const QORMathSetOfPoints& iPoints, const double* iWeights,
                                  int iOption = 0);
  /// A NURBS surface on two knot vectors with the nU × nV grid of poles (row i, counted from 0,
  /// holds the nV poles of the i-th U index), rational with iWeights (i·nV + j) when
  /// iRational is 1; Cartesian
  /// poles, as for curves. iOption is 0.
  /// @throws QORMathInputError as CreateNurbsCurve.
  QORNurbsSurface* CreateNurbsSurface(const QORKnotVector& iKnotsU, const QORKnotVector& iKnotsV,
                                      int iRational, const QORMathGridOfPoints& iPoles,
                                      const double* iWeights, int iOption = 0);

 private:
  friend class QORGeoFactory;
  explicit QORGeoFactoryProtected(QORGeoFactory& iFactory) noexcept : _Factory(iFactory) {}
  QORGeoFactory& _Factory;
};
