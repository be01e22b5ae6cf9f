#pragma once
#include "binding/QORIJYXOperator.h"

class QORNurbsCurve;

/// The curve-smoothing operator's interface: its operations, forwarded to it unchanged
/// (see the operator's own documentation for their contracts).
class QOR_KERNEL_API QORIJYXPowerCurveSmooth : public QORIJYXOperator {
 public:
  ~QORIJYXPowerCurveSmooth() override;

  virtual void SetFreeExtremities(unsigned char iFirst, unsigned char iLast) = 0;
  virtual void SetParameters(const double* iParameters) = 0;
  /// Hands the result over to the caller.
  virtual QORNurbsCurve* GetResult() = 0;
  virtual double GetMaxDeviation() = 0;
  virtual double GetMeanDeviation() = 0;
  virtual double GetPercentOk() = 0;
  virtual void GetMaxDeviationPoints(double oOnInput[3], double oOnResult[3]) = 0;
  virtual void SetTangencyTolerance(double iDegrees) = 0;
  virtual double GetMaxTangencyDeviation() = 0;
};
