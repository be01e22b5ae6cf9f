/*
 * Sums the squared third derivatives of a surface's three coordinate functions into one scalar
 * density that can be integrated over (u, v). Both constructors go through TakeSurface, which
 * references the surface, takes its coordinate functions and passes its knots to the base class as
 * break lines; the destructor undoes the first two. Eval reads the functions through plain
 * pointers, so they must stay taken as long as the object lives.
 */
#include "GeoPlate/src/surface/QOREquationSumSqrDerivSur.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "PlateFE/src/numerics/QORFEAssert.h"
#include "geometry/QORSurface.h"
#include "nurbs/QORKnotVector.h"

namespace {
constexpr int kComputedOrder = 3;
// The weights of the third derivatives uuu, uuv, uvv, vvv.
constexpr double kBinomial[4] = {1.0, 3.0, 3.0, 1.0};
}  // namespace

QOREquationSumSqrDerivSur::QOREquationSumSqrDerivSur(const QORTolerance& iTolerance,
                                                     QORSurface* iSurface, int iOrder)
    : QORMathBasisFunctionXY(iTolerance, 1, 1),
      _Surf(iSurface),
      _Order(std::clamp(iOrder, 0, kComputedOrder)) {
  QOR_REQUIRE_AS(_Surf != nullptr, "NULL!=_Surf");
  TakeSurface();
}

// The copied surface pointer holds nothing by itself: without TakeSurface here, two destructors
// would give back what was taken once.
QOREquationSumSqrDerivSur::QOREquationSumSqrDerivSur(const QOREquationSumSqrDerivSur& iOther)
    : QORMathBasisFunctionXY(iOther), _Surf(iOther._Surf), _Order(iOther._Order) {
  TakeSurface();
}

void QOREquationSumSqrDerivSur::TakeSurface() {
  _Surf->AddRef();
  _Surf->TakeCoordinateFunctions(_X, _Y, _Z);
  // The third derivatives of a spline surface jump across its inner knots: the
  // integration keeps its cells on one side of each. A surface that takes its knots from
  // an inner one has them there.
  const QORSurface* inner =
      _Surf->IsATypeOf(QORGeoType::kInnerKnotSurface) ? _Surf->GetInnerSurface() : nullptr;
  // A surface of that kind whose inner surface is null falls back on its own knot vectors.
  const QORSurface* knotted = inner != nullptr ? inner : _Surf;
  // A null knot vector gives an empty list, so that direction gets no break lines.
  const auto valuesOf = [](const QORKnotVector* iKnots) {
    std::vector<double> values;
    if (iKnots) values.assign(iKnots->GetKnots(), iKnots->GetKnots() + iKnots->GetNumberOfKnots());
    return values;
  };
  SetBreakLines(valuesOf(knotted->GetKnotVectorU()), valuesOf(knotted->GetKnotVectorV()));
}

QOREquationSumSqrDerivSur::~QOREquationSumSqrDerivSur() {
  if (_Surf) {
    // The functions go back before the reference, since Release may destroy the surface.
    _Surf->GiveBackCoordinateFunctions();
    _Surf->Release();
  }
  _X = _Y = _Z = nullptr;
  _Surf = nullptr;
}

int QOREquationSumSqrDerivSur::IsAKindOf(const char* iClassName) const {
  if (!iClassName) return 0;
  return std::strcmp(iClassName, "QOREquationSumSqrDerivSur") == 0 ||
         std::strcmp(iClassName, "QORMathFunctionXY") == 0;
}

double QOREquationSumSqrDerivSur::Eval(const double& iU, const double& iV) const {
  if (_Order != kComputedOrder) return 0.0;
  QOR_REQUIRE_AS(_X != nullptr, "NULL!=_X");
  QOR_REQUIRE_AS(_Y != nullptr, "NULL!=_Y");
  QOR_REQUIRE_AS(_Z != nullptr, "NULL!=_Z");
  double density = 0.0;
  for (const QORMathFunctionXY* f : {_X, _Y, _Z}) {
    double d[4];
    f->EvalAllThirdDerivs(iU, iV, d[0], d[1], d[2], d[3]);
    // Derivatives 1, 2, 0, 1 of one coordinate add 1 + 3·4 + 0 + 1 = 14.
    for (int k = 0; k < 4; ++k) density += kBinomial[k] * d[k] * d[k];
  }
  return density;
}

QORMathFunctionXY* QOREquationSumSqrDerivSur::Duplicate() const {
  return new QOREquationSumSqrDerivSur(*this);
}
