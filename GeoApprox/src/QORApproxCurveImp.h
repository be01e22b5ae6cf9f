#pragma once
#include "QORApproxCurve.h"

/// The curve approximation operator over the kernel's engine of one variable.
class QORApproxCurveImp final : public QORApproxCurve {
 public:
  QORApproxCurveImp(QORGeoFactory* iFactory, QORCurve* iCurve);
  ~QORApproxCurveImp() override;

  const QORHYXVirtualMetaClass& GetMetaClass() const override;
  /// @return 33 without curve, factory or protected factory; otherwise 0, whether or not
  /// a curve was made (GetResult tells).
  int Run() override;

  int SetLimits(QORCrvLimits* iLimits) override;
  int SetContinuity(int iContinuity) override;
  int SetTolerance(double iTolerance) override;
  int SetDegree(int iDegree, int iMaxArcs, int iMode) override;
  unsigned char GetApproxFlag() override { return _ApproxFlag; }
  QORNurbsCurve* GetResult() override { return _Result; }
  double GetMaxDeviation() override { return _MaxDeviation; }

 private:
  // The body of Run, which runs it under the error frame.
  int RunUnframed();
  QORCurve* _Curve;
  QORCrvLimits* _Limits = nullptr;
  int _Continuity = 2;
  int _Degree = 8;
  int _MaxArcs = 0;
  int _Mode = 1;
  double _Tolerance = 0.001;
  double _MaxDeviation = 0.0;
  unsigned char _ApproxFlag = 0;
  QORNurbsCurve* _Result = nullptr;
};
