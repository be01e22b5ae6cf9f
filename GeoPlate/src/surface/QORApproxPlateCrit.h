#pragma once
#include "engines/QORMathApproxCriterion.h"
#include "system/QORList.h"

class QORDiscrPoint;

/// The approximation engine's extra test in the plate-plus-approximation mode: a patch is
/// accepted only when it passes through each discretised point of the criterion's order
/// that lies in it, each closer than its own tolerance.
class QORApproxPlateCrit final : public QORMathApproxCriterion {
 public:
  /// iPoints are copied as pointers: the points stay the caller's, who deletes them after
  /// the approximation. Only points of order iOrder are tested.
  QORApproxPlateCrit(double iMaxDistance, int iFirst, int iSecond,
                     const QORList<QORDiscrPoint*>& iPoints, int iOrder);
  ~QORApproxPlateCrit() override;

  int SetFirstOption(int iOption) override;
  int SetSecondOption(int iOption) override;
  /// Tests the patch [iUMin, iUMax] × [iVMin, iVMax] whose coordinates are iF[0..2] over
  /// [−1, 1]²; the (u, v) of the largest distance (the patch centre when no point lies in
  /// it) go to oU and oV when given. @return 1 when accepted, 0 otherwise.
  int Evaluate(double iValue, double iUMin, double iUMax, double iVMin, double iVMax,
               QORMathFunctionXY** iF, double iOther, double* oU, double* oV) override;
  double GetMaxDistance() override { return _MaxDistance; }
  double GetCriterionValue() override { return GetMaxDistance(); }
  int GetFirstOption() override { return _FirstOption; }
  int GetSecondOption() override { return _SecondOption; }

 private:
  double _MaxDistance = 0.0;
  int _FirstOption = 0;
  int _SecondOption = 0;
  QORList<QORDiscrPoint*> _Points;
  int _Order = 0;
};
