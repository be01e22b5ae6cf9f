#pragma once
#include "QORHYXOperatorItfImpl.h"
#include "QORMorvaneExport.h"
#include "QORPowerCurveSmooth.h"
#include "binding/QORIJYXPowerCurveSmooth.h"

/// The interface QORIJYXPowerCurveSmooth over a curve-smoothing operator: its operations
/// forwarded unchanged.
class QOR_MORVANE_API QORIJYXPowerCurveSmoothImpl final
    : public QORHYXOperatorItfImpl<QORIJYXPowerCurveSmoothImpl, QORIJYXPowerCurveSmooth,
                                   QORPowerCurveSmooth> {
 public:
  using ItfBase::ItfBase;

  void SetFreeExtremities(unsigned char iFirst, unsigned char iLast) override {
    Forward([&](QORPowerCurveSmooth& op) { op.SetFreeExtremities(iFirst, iLast); });
  }
  void SetParameters(const double* iParameters) override {
    Forward([&](QORPowerCurveSmooth& op) { op.SetParameters(iParameters); });
  }
  QORNurbsCurve* GetResult() override {
    return Forward([](QORPowerCurveSmooth& op) { return op.GetResult(); });
  }
  double GetMaxDeviation() override {
    return Forward([](QORPowerCurveSmooth& op) { return op.GetMaxDeviation(); });
  }
  double GetMeanDeviation() override {
    return Forward([](QORPowerCurveSmooth& op) { return op.GetMeanDeviation(); });
  }
  double GetPercentOk() override {
    return Forward([](QORPowerCurveSmooth& op) { return op.GetPercentOk(); });
  }
  void GetMaxDeviationPoints(double oOnInput[3], double oOnResult[3]) override {
    Forward([&](QORPowerCurveSmooth& op) { op.GetMaxDeviationPoints(oOnInput, oOnResult); });
  }
  void SetTangencyTolerance(double iDegrees) override {
    Forward([&](QORPowerCurveSmooth& op) { op.SetTangencyTolerance(iDegrees); });
  }
  double GetMaxTangencyDeviation() override {
    return Forward([](QORPowerCurveSmooth& op) { return op.GetMaxTangencyDeviation(); });
  }

  static const QORHYXItfMetaClass _ItfMetaClass;

 private:
  friend ItfBase;
};
