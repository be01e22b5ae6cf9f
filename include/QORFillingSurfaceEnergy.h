#pragma once
#include "QORMorvaneExport.h"
#include "geometry/QORGeoParams.h"

class QORSurface;

/// The bending energy of a surface over a rectangle of its parameter plane: the integral
/// of |Suuu|² + 3|Suuv|² + 3|Suvv|² + |Svvv|², the weighted sum of the squared third
/// derivatives. It compares surfaces, for instance the results of two fillings: it is
/// zero for a surface of degree at most 2 in each parameter together and unchanged by a
/// rigid motion.
///
///   QORFillingSurfaceEnergy energy(surface, low, high, 1e-6);
///   energy.Run();
///   double e = energy.GetEnergy();
///
/// The surface is borrowed and must live through Run; it needs a factory, whose tolerance
/// the integration uses. The corners keep their order: the low corner first gives a
/// positive energy.
class QOR_MORVANE_API QORFillingSurfaceEnergy {
 public:
  QORFillingSurfaceEnergy(const QORSurface* iSurface, const QORSurParam& iFirstCorner,
                          const QORSurParam& iSecondCorner, double iRelativeTolerance);
  QORFillingSurfaceEnergy(const QORFillingSurfaceEnergy&) = default;
  QORFillingSurfaceEnergy& operator=(const QORFillingSurfaceEnergy&) = default;

  /// Integrates to the relative tolerance. Equal corners give 0; without a surface or
  /// without its factory, or with corners or a tolerance that are not finite, the energy keeps
  /// its last value.
  void Run();
  /// The energy of the last Run; 0 before any.
  double GetEnergy() const noexcept { return _Energy; }
  /// Whether the error estimate of the integration of the last Run that computed an
  /// energy met the relative tolerance; false when its work limit ended it first, the
  /// energy then being the best estimate reached. The estimate is not a bound: a feature
  /// that none of the starting Gauss points touches is not seen. True before any Run.
  bool ReachedTolerance() const noexcept { return _Reached; }

 private:
  double _Energy = 0.0;
  double _RelativeTolerance = 0.0;
  QORSurParam _FirstCorner;
  QORSurParam _SecondCorner;
  const QORSurface* _Surface = nullptr;
  bool _Reached = true;
};
