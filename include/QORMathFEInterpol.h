#pragma once
#include <memory>

#include "QORMorvaneExport.h"

class QORMathBeamFE;
class QORMathFunctionX;
class QORSoftwareConfiguration;
class QORTolerance;

/// Interpolates values y0..y(n-1) given at increasing parameters x0..x(n-1) by a smooth
/// function of one variable: a degree-5 B-spline of least bending energy through every
/// value, from the beam solver. On closed data the slopes at the two ends are made equal.
///
///   QORMathFEInterpol interpol(config, n, x, y, 0, tolerance);
///   if (interpol.Run() == 0)
///     std::unique_ptr<QORMathFunctionX> f(interpol.GetFunction());  // f(x_i) = y_i
///
/// The arrays, the configuration and the tolerance are the caller's; they must outlive
/// the run.
class QOR_MORVANE_API QORMathFEInterpol {
 public:
  QORMathFEInterpol(QORSoftwareConfiguration* iConfig, int iNbValues, const double* iParameters,
                    const double* iValues, unsigned char iClosed, const QORTolerance& iTolerance);
  /// Copies the inputs; the copy holds no result until it is run.
  QORMathFEInterpol(const QORMathFEInterpol& iOther);
  QORMathFEInterpol& operator=(const QORMathFEInterpol&) = delete;
  virtual ~QORMathFEInterpol();

  /// Builds the function; a second run replaces the one held.
  /// @return 0 (also when the beam reported a missed tolerance or the second, closing,
  /// solve failed); 666 missing parameters or values, the closing constraints not made,
  /// or no curve from the first solve; 1 fewer than one value, or a constraint array,
  /// the curve or a beam solver not made; 555 parameters the knot vector refuses.
  virtual int Run();
  /// Hands the result over: the caller deletes it; a second call gives null.
  virtual QORMathFunctionX* GetFunction() const;

 private:
  struct Interpolation;  // what a run shares between its steps

  /// The beam settings of the interpolation. @return 0; 666 without beam.
  int SetOption(QORMathBeamFE* iBeam) const;

  QORSoftwareConfiguration* _Config;
  const double* _Parameters;
  const double* _Values;
  mutable std::unique_ptr<QORMathFunctionX> _Function;
  int _NbValues;
  unsigned char _Closed;
  const QORTolerance& _Tolerance;
};
