#pragma once
#include <span>

#include "math/QORMathInterval.h"
#include "system/QORExport.h"

/// A function of two variables, X being u and Y being v, with derivatives to total
/// order 3.
class QOR_KERNEL_API QORMathFunctionXY {
 public:
  virtual ~QORMathFunctionXY();

  virtual double Eval(const double& iX, const double& iY) const = 0;
  virtual double EvalFirstDerivX(const double& iX, const double& iY) const = 0;
  virtual double EvalFirstDerivY(const double& iX, const double& iY) const = 0;
  virtual double EvalSecondDerivX2(const double& iX, const double& iY) const = 0;
  virtual double EvalSecondDerivXY(const double& iX, const double& iY) const = 0;
  virtual double EvalSecondDerivY2(const double& iX, const double& iY) const = 0;
  virtual double EvalThirdDerivX3(const double& iX, const double& iY) const = 0;
  virtual double EvalThirdDerivX2Y(const double& iX, const double& iY) const = 0;
  virtual double EvalThirdDerivXY2(const double& iX, const double& iY) const = 0;
  virtual double EvalThirdDerivY3(const double& iX, const double& iY) const = 0;
  virtual void EvalAllThirdDerivs(const double& iX, const double& iY, double& oUUU, double& oUUV,
                                  double& oUVV, double& oVVV) const;

  /// One of the ten evaluators above.
  using Evaluator = double (QORMathFunctionXY::*)(const double&, const double&) const;
  /// The evaluator of the derivative of orders iI in X and iJ in Y (Eval for (0, 0)), for
  /// iI, iJ ≥ 0 and iI + iJ ≤ 3; null for any other orders.
  static Evaluator EvaluatorOf(int iI, int iJ);

  /// How many derivatives come with the value in Eval(x, y, option, values).
  enum EvalOption : int {
    kValue = 0,       ///< f
    kUpToFirst = 1,   ///< f, fx, fy
    kUpToSecond = 2,  ///< f, fx, fy, fxx, fxy, fyy
    kUpToThird = 3    ///< f, fx, fy, fxx, fxy, fyy, fxxx, fxxy, fxyy, fyyy
  };
  /// The value and the derivatives up to iOption in oValues, in the order of EvalOption.
  /// The base calls the single evaluations; forms override it to share their work.
  virtual void Eval(const double& iX, const double& iY, int iOption, double* oValues) const;

  /// A new copy, which the caller owns.
  virtual QORMathFunctionXY* Duplicate() const = 0;
  virtual const char* IsA() const { return "QORMathFunctionXY"; }
  virtual int IsAKindOf(const char* iClassName) const;
  /// Whether the function offers the optional service iOption; the base offers none.
  virtual int IsOption(int iOption) const;

  /// What a double integration gives: the value, its estimated error, and whether that
  /// error met the relative tolerance asked (false: the work limit ended the refinement
  /// first, and the value is the best reached, not one within the tolerance).
  struct Integral {
    double value = 0.0;
    double error = 0.0;
    bool reached = true;
  };

  /// The double integral of the function over iX × iY, each interval keeping the order of
  /// its bounds (a reversed interval changes the sign). Globally adaptive: the cell of
  /// largest error estimate is split in four (a cell's estimate: the difference of two
  /// Gauss rules, and once split, its share of the change of value the split made) until
  /// the estimated error is at most iRelativeTolerance times the magnitude of the
  /// integral, or negligible (1e-15) beside the integral of |f|, or the work limit is
  /// reached. A zero integrand ends at once on 0.
  /// This is the value of IntegrateRelativeEstimate.
  virtual double IntegrateRelative(const QORMathInterval& iX, const QORMathInterval& iY,
                                   double iRelativeTolerance) const;
  /// The same, and in oReached whether the error estimate met the tolerance before the
  /// work limit; the estimate is not a bound, a feature that no starting Gauss point
  /// touches is not seen.
  double IntegrateRelative(const QORMathInterval& iX, const QORMathInterval& iY,
                           double iRelativeTolerance, bool& oReached) const;
  /// The same integration with its error estimate and whether it reached the tolerance.
  virtual Integral IntegrateRelativeEstimate(const QORMathInterval& iX, const QORMathInterval& iY,
                                             double iRelativeTolerance) const;

 protected:
  /// The same integration, started from the cells between the ascending cut values
  /// iCutsX and iCutsY, which run from the low to the high value of each interval (at
  /// least two each); the order of the bounds of iX and iY then gives the sign.
  Integral IntegrateRelativeFrom(const QORMathInterval& iX, const QORMathInterval& iY,
                                 double iRelativeTolerance, std::span<const double> iCutsX,
                                 std::span<const double> iCutsY) const;
};
