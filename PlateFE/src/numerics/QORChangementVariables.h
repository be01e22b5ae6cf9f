#pragma once
#include "engines/QORMathPlateCurvPPCArray.h"
#include "engines/QORMathPlatePPCArray.h"
#include "math/QORMathPoint.h"

class QORMathNurbsMultiForm;
class QORMathNurbsBipar;
class QORDmxNurbsBipar;

/// The affine change from user parameters to the solver's: each parameter is multiplied by
/// its scale (Lu, Lv) and, for surfaces, U and V may be exchanged so that the solver's U is
/// the user's V. A derivative of orders (i, j) in user parameters is the solver's derivative
/// divided by DerivativeFactor(i, j).
class QORChangementVariables {
 public:
  /// The exchange is on when iExchange ≥ 1.
  QORChangementVariables(double iLu, double iLv, int iExchange);
  /// A curve: Lv = −1, no exchange.
  explicit QORChangementVariables(double iLu);

  double GetLu() const noexcept { return _Lu; }
  double GetLv() const noexcept { return _Lv; }
  bool IsExchanged() const noexcept { return _Exchange; }

  /// 1 / (Lu^i · Lv^j) for the converted orders (i, j): under exchange they are swapped
  /// back first.
  double DerivativeFactor(int i, int j) const;
  double DerivativeFactor1D(int i) const { return DerivativeFactor(i, 0); }
  /// x · DerivativeFactor(i, j); x itself for i = j = 0.
  double ScaleDerivative(int i, int j, double x) const;
  double ScaleDerivative1D(int i, double x) const;
  /// (oI, oJ) = (j, i) under exchange, (i, j) otherwise.
  void ExchangeOrders(int i, int j, int& oI, int& oJ) const;

  /// iPPC in solver parameters (target unscaled), written into this object's one result
  /// area and returned: the next call overwrites it. A null iPPC is a fatal error.
  const QORMathPlatePinpointConstraint* ConvertPPC(const QORMathPlatePinpointConstraint* iPPC);
  /// A copy of iPPC whose parameter is multiplied by Lu.
  QORMathPlateCurvPinpointConstraint ConvertCurvPPC1D(
      const QORMathPlateCurvPinpointConstraint& iPPC) const;

  /// t := t·Lu. @return 0.
  int ScaleParameter(double& t) const;
  /// User parameters to solver parameters.
  void ScalePoint2D(QORMathPoint2D& ioP) const;
  /// Solver parameters back to user parameters.
  /// @return 0; 1 when a scale is 0 (the point is left unchanged).
  int RetourPoint2D(QORMathPoint2D& ioP) const;

  /// A new one-form curve with its knots times Lu (1/Lu back), owned by the caller; null
  /// for a null curve or one of several forms.
  QORMathNurbsMultiForm* ConvertCurve(const QORMathNurbsMultiForm* iCurve) const;
  QORMathNurbsMultiForm* RetourCurve(const QORMathNurbsMultiForm* iCurve) const;
  /// A new surface in solver parameters (knots scaled, U and V exchanged when asked), owned
  /// by the caller; null for a null surface.
  QORDmxNurbsBipar* ConvertSurface(const QORMathNurbsBipar* iSurf) const;
  /// The inverse of ConvertSurface.
  QORDmxNurbsBipar* RetourSurface(const QORMathNurbsBipar* iSurf) const;

 private:
  QORMathNurbsMultiForm* ScaleCurve(const QORMathNurbsMultiForm* iCurve, double iFactor) const;
  /// A copy of iSurf with its U and V knots scaled by iFactorU and iFactorV, and U and V
  /// exchanged, when asked, before (iExchangeFirst) or after the scaling.
  QORDmxNurbsBipar* TransformSurface(const QORMathNurbsBipar* iSurf, double iFactorU,
                                     double iFactorV, bool iExchangeFirst) const;

  QORMathPlatePinpointConstraint _Converted;
  double _Lu = 1.0;
  double _Lv = -1.0;
  bool _Exchange = false;
};
