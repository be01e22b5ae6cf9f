#pragma once
#include "system/QORExport.h"

class QORTolerance;

/// A function of one variable with derivatives to order 3.
class QOR_KERNEL_API QORMathFunctionX {
 public:
  virtual ~QORMathFunctionX();

  virtual double Eval(const double& iX) const = 0;
  virtual double EvalFirstDeriv(const double& iX) const = 0;
  virtual double EvalSecondDeriv(const double& iX) const = 0;
  virtual double EvalThirdDeriv(const double& iX) const = 0;
  /// The value and the derivatives up to iMaxOrder (0 to 3) at iX, in oValues[0..iMaxOrder].
  /// The base calls the single evaluations; forms override it to share their work.
  virtual void EvalUpTo(const double& iX, int iMaxOrder, double* oValues) const;

  /// A new function that interpolates the iCount pairs (abscissae strictly monotone)
  /// by a C2 cubic spline. The tables are copied; the caller owns the result, which is
  /// null on bad input.
  /// The spline has not-a-knot ends, so that its first derivative keeps third-order
  /// accuracy at the ends too; with 3 pairs it is the parabola, with 2 the line. Outside
  /// the abscissae it extends its end pieces. Two abscissae closer than iTolerance, or a
  /// value that is not finite, is bad input.
  static QORMathFunctionX* CreateCubicInterpolation(int iCount, const double* iAbscissae,
                                                    const double* iValues, double iTolerance);
  /// The same with the parametric epsilon of iTolerance.
  static QORMathFunctionX* CreateCubicInterpolation(int iCount, const double* iAbscissae,
                                                    const double* iValues,
                                                    const QORTolerance& iTolerance);

  /// Gauss-Legendre quadrature of the function over [iLow, iHigh] with iPoints points
  /// per sub-interval and iSubIntervals equal sub-intervals (each at least 1): exact for
  /// polynomials of degree 2·iPoints − 1. A reversed interval changes the sign.
  double GaussLegendre(double iLow, double iHigh, int iPoints, int iSubIntervals) const;
};

/// The product f·g of two borrowed functions.
class QOR_KERNEL_API QORMathProdX final : public QORMathFunctionX {
 public:
  QORMathProdX(const QORMathFunctionX& iF, const QORMathFunctionX& iG) : _F(iF), _G(iG) {}
  double Eval(const double& iX) const override;
  double EvalFirstDeriv(const double& iX) const override;
  double EvalSecondDeriv(const double& iX) const override;
  double EvalThirdDeriv(const double& iX) const override;

 private:
  const QORMathFunctionX& _F;
  const QORMathFunctionX& _G;
};

/// The quotient f/g of two borrowed functions; where |g| is below the tolerance the
/// quotient is taken as 0.
class QOR_KERNEL_API QORMathFractionX final : public QORMathFunctionX {
 public:
  QORMathFractionX(const QORMathFunctionX& iF, const QORMathFunctionX& iG, double iTolerance)
      : _F(iF), _G(iG), _Tolerance(iTolerance) {}
  double Eval(const double& iX) const override;
  double EvalFirstDeriv(const double& iX) const override;
  double EvalSecondDeriv(const double& iX) const override;
  double EvalThirdDeriv(const double& iX) const override;

 private:
  /// Derivative iOrder (1 to 3) of f/g, from Leibniz's rule applied to f = h·g.
  double Derivative(double iX, int iOrder) const;

  const QORMathFunctionX& _F;
  const QORMathFunctionX& _G;
  double _Tolerance;
};
