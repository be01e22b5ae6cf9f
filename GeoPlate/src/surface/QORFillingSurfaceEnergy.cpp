#include "QORFillingSurfaceEnergy.h"

#include <cmath>
#include <memory>
#include <new>

#include "GeoPlate/src/surface/QOREquationSumSqrDerivSur.h"
#include "geometry/QORGeoFactory.h"
#include "geometry/QORSurface.h"
#include "math/QORMathInterval.h"
#include "system/QORErrorFrame.h"

namespace {
constexpr int kDensityOrder = 3;
}  // namespace

QORFillingSurfaceEnergy::QORFillingSurfaceEnergy(const QORSurface* iSurface,
                                                 const QORSurParam& iFirstCorner,
                                                 const QORSurParam& iSecondCorner,
                                                 double iRelativeTolerance)
    : _RelativeTolerance(iRelativeTolerance),
      _FirstCorner(iFirstCorner),
      _SecondCorner(iSecondCorner),
      _Surface(iSurface) {}

void QORFillingSurfaceEnergy::Run() {
  if (_FirstCorner == _SecondCorner) {
    _Energy = 0.0;
    _Reached = true;
    return;
  }
  if (!_Surface || !_Surface->GetFactory()) return;
  // Corners or a tolerance that are not finite give no energy: the last one stays.
  for (double value : {_FirstCorner.GetParamU(), _FirstCorner.GetParamV(),
                       _SecondCorner.GetParamU(), _SecondCorner.GetParamV(), _RelativeTolerance})
    if (!std::isfinite(value)) return;
  // The density takes a reference and the coordinate functions, which changes the
  // surface's counters only, never its geometry.
  auto* surface = const_cast<QORSurface*>(_Surface);
  std::unique_ptr<QOREquationSumSqrDerivSur> SumDeriv(new (std::nothrow) QOREquationSumSqrDerivSur(
      _Surface->GetFactory()->GetTolerance(), surface, kDensityOrder));
  if (!SumDeriv) return;  // out of memory: no energy, the last one stays
  const QORMathInterval u(_FirstCorner.GetParamU(), _SecondCorner.GetParamU());
  const QORMathInterval v(_FirstCorner.GetParamV(), _SecondCorner.GetParamV());
  // A kernel error in the integration gives no energy either.
  QORCallInFrame([&] {
    bool reached = true;
    _Energy = SumDeriv->IntegrateRelative(u, v, _RelativeTolerance, reached);
    _Reached = reached;
  });
}
