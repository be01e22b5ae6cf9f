/*
 * Adds the displacement component of a plate function to the matching coordinate function of the
 * initial surface, at equal derivative orders. The constructor takes a reference on the surface,
 * then borrows its coordinate functions; evaluation reads them, and the destructor gives them back
 * before releasing that reference.
 */
#include "QORPlateSurfaceFunction.h"

#include "GeoPlate/src/utilities/QORPrecondition.h"
#include "engines/QORMathPlateFunction.h"
#include "geometry/QORSurface.h"

QORPlateSurfaceFunction::QORPlateSurfaceFunction(QORSurface* iSurfInit,
                                                 const QORMathPlateFunction* iPlateFunc,
                                                 int iCoordinate)
    : _PlateFunc(iPlateFunc), _Coordinate(iCoordinate) {
  QOR_REQUIRE_NOT_NULL(iSurfInit);
  QOR_REQUIRE(iCoordinate >= 1 && iCoordinate <= 3);
  _SurfInit = iSurfInit;
  _SurfInit->AddRef();
  _SurfInit->TakeCoordinateFunctions(_SurfInitFX, _SurfInitFY, _SurfInitFZ);
  // A caller may keep the function after the surface that made it is gone.
  if (_PlateFunc) const_cast<QORMathPlateFunction*>(_PlateFunc)->AddRef();
}

QORPlateSurfaceFunction::~QORPlateSurfaceFunction() {
  if (_PlateFunc) const_cast<QORMathPlateFunction*>(_PlateFunc)->Release();
  _PlateFunc = nullptr;
  _SurfInitFX = _SurfInitFY = _SurfInitFZ = nullptr;
  if (_SurfInit) {
    // Goes before Release, which may drop the last reference and end the surface.
    _SurfInit->GiveBackCoordinateFunctions();
    _SurfInit->Release();
    _SurfInit = nullptr;
  }
}

double QORPlateSurfaceFunction::EvalDerivative(double iX, double iY, int iI, int iJ) const {
  // The constructor accepts a null plate function, but evaluation does not.
  QOR_REQUIRE_NOT_NULL(_PlateFunc);
  QOR_REQUIRE_NOT_NULL(_SurfInitFX);
  QOR_REQUIRE_NOT_NULL(_SurfInitFY);
  QOR_REQUIRE_NOT_NULL(_SurfInitFZ);
  QOR_REQUIRE(iI >= 0 && iJ >= 0 && iI + iJ <= 3);
  const QORMathVector d = _PlateFunc->EvalDerivative(iX, iY, iI, iJ);
  const QORMathFunctionXY* const coordinates[3] = {_SurfInitFX, _SurfInitFY, _SurfInitFZ};
  // Coordinates count from 1: y, coordinate 2, reads coordinates[1] and d[1].
  const int k = _Coordinate - 1;
  return (coordinates[k]->*QORMathFunctionXY::EvaluatorOf(iI, iJ))(iX, iY) + d[k];
}

// The copy takes its own references and borrowing, so either may be destroyed first.
QORMathFunctionXY* QORPlateSurfaceFunction::Duplicate() const {
  return new QORPlateSurfaceFunction(_SurfInit, _PlateFunc, _Coordinate);
}
