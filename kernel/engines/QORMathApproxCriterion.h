#pragma once
#include "system/QORExport.h"

class QORMathFunctionXY;

/// An extra test of the approximation engine of two variables: every patch it proposes
/// must also be accepted here, or it is cut.
class QOR_KERNEL_API QORMathApproxCriterion {
 public:
  virtual ~QORMathApproxCriterion();
  virtual int SetFirstOption(int iOption) = 0;
  virtual int SetSecondOption(int iOption) = 0;
  /// Tests the patch [iUMin, iUMax] × [iVMin, iVMax], whose coordinates are iF[0..2] over
  /// the local square [−1, 1]². iValue and iOther are not used by the engine's criteria.
  /// The worst (u, v) go to oU and oV when given.
  /// @return 1 when the patch is accepted, 0 otherwise.
  virtual int Evaluate(double iValue, double iUMin, double iUMax, double iVMin, double iVMax,
                       QORMathFunctionXY** iF, double iOther, double* oU, double* oV) = 0;
  /// The largest distance found by the last evaluation.
  virtual double GetMaxDistance() = 0;
  /// The value of the criterion that the engine reports: the largest distance.
  virtual double GetCriterionValue() = 0;
  /// The largest ratio of the patch's sides that the criterion accepts; 0 sets none.
  virtual double GetUVMaxRatioValue();
  virtual int GetFirstOption() = 0;
  virtual int GetSecondOption() = 0;
};
