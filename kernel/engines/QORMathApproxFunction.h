#pragma once
#include "system/QORExport.h"

/// What the approximation engine of one variable asks of the function it approximates.
/// Each value is a point of GetDimension() coordinates.
class QOR_KERNEL_API QORMathApproxFunctionX {
 public:
  virtual ~QORMathApproxFunctionX();
  /// The derivative of order iOrder (0, 1 or 2) at the iNbParams parameters, written to
  /// oValues, dimension doubles per parameter. iInterval holds the low and high bounds of
  /// the approximation; a parameter outside them is refused.
  /// @return 0; 1 when refused (nothing is then written).
  virtual int Eval(const double* iInterval, int iNbParams, const double* iParams, int iOrder,
                   double* oValues) = 0;
  /// The number of coordinates of a value.
  virtual int GetDimension() = 0;
  /// Whether the function can give values of iDimension coordinates.
  virtual bool IsDimensionValid(int iDimension) = 0;
};

/// What the approximation engine of two variables asks of the function it approximates:
/// values and derivatives along iso-parameter lines.
class QOR_KERNEL_API QORMathApproxFunctionXY {
 public:
  virtual ~QORMathApproxFunctionXY();
  /// The kind of evaluation offered: 1, along iso-parameter lines.
  virtual int GetEvaluationKind() = 0;
  /// Eval with the function's own evaluation copy.
  virtual int Eval(const double* iIntervalU, const double* iIntervalV, int iDirection, double iIso,
                   int iNbParams, const double* iParams, int iOrderU, int iOrderV,
                   double* oValues) = 0;
  /// The derivative of orders (iOrderU, iOrderV) along the iso-parameter line u = iIso
  /// (iDirection 1, the parameters running along v) or v = iIso (any other direction, the
  /// parameters along u), dimension doubles per parameter, using evaluation copy iCopy
  /// (from 0). Orders above 2 in one direction are not given; the total order is at most
  /// 4, and 4 only as (2, 2). A parameter or an iso value outside its interval is refused.
  /// @return 0; 1 when refused (nothing is then written).
  virtual int EvalWithCopy(int iCopy, const double* iIntervalU, const double* iIntervalV,
                           int iDirection, double iIso, int iNbParams, const double* iParams,
                           int iOrderU, int iOrderV, double* oValues) = 0;
  virtual int GetDimension() = 0;
  virtual bool IsDimensionValid(int iDimension) = 0;
  /// Whether evaluation copies can be asked for.
  virtual bool HasEvaluationCopies() = 0;
  /// Asks for iNb evaluation copies (at least the current number stays).
  /// @return 0; 1 when refused.
  virtual int SetNumberOfEvaluationCopies(int iNb) = 0;
};
