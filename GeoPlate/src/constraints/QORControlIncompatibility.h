#pragma once
#include "QORFillingIncompatibility.h"
#include "geometry/QORGeoParams.h"
#include "math/QORMathPoint.h"
#include "system/QORList.h"

class QORCContactImp2d;
class QORCurveConstraint;
class QORICContact;
class QORPCurve;
class QORTolerance;

/// Measures the meeting point of two curve constraints (gap, tangent-plane deviations,
/// normal angle and twist, curvature gaps) and classifies the measures into
/// incompatibility records, with the zones the checker relaxes on each side.
/// Angles in degrees. Constraint k of the pair is 1 or 2.
class QORControlIncompatibility {
 public:
  QORControlIncompatibility(int iLevel, double iRefLength, int iMaxOrder, const QORTolerance* iTol);
  ~QORControlIncompatibility() = default;
  QORControlIncompatibility(const QORControlIncompatibility&) = delete;
  QORControlIncompatibility& operator=(const QORControlIncompatibility&) = delete;

  int SetConstraints(QORCurveConstraint* iC1, int iIndex1, double iContactParam1,
                     double iPCurveParam1, QORCurveConstraint* iC2, int iIndex2,
                     double iContactParam2, double iPCurveParam2);
  int SetOptions(unsigned char iPerOrderG2, unsigned char iKeepG2Tolerances,
                 double iRelativeG2Factor);
  void SetDirectSpans() { _DirectSpans = 1; }
  /// Measures the pair. @return 0, or the code of a failed constraint evaluation.
  int Evaluate();
  /// One record per failed test: G0G0, G0G1, G1G1, G2G2, G2G0. @return 0; 1 without a pair.
  int ComputeIncompatibilities();
  /// A copy of the records since the last Evaluate; the caller owns them.
  void GetIncompatibilities(QORList<QORFillingIncompatibility*>& oList) const { oList = _Records; }
  void GetAngles(double& oAngle1, double& oAngle2) const;

 private:
  struct Side {
    QORCurveConstraint* constraint = nullptr;
    int index = 0;
    double contactParam = 0.0, pcurveParam = 0.0;
    QORPCurve* pcurve = nullptr;
    double tol[3] = {};  // G0, G1, G2; the per-order variants make the G2 one relative
    unsigned char order[3] = {};
    QORMathPoint point;
    QORSurParam uv;
    QORMathVector Su, Sv, Suu, Svv, Suv;
    int isBound = 1;
    QORCContactImp2d* exact = nullptr;
    double tangentDeviation = 0.0;  // degrees
    double curveCurvature = 0.0;    // curve against surface
    double curvatureGap = 0.0;
  };
  struct PairTolerances;
  // The five tests of ComputeIncompatibilities, each emitting its record when it fails.
  void TestG0G0(const PairTolerances& iTol);
  void TestG0G1(const PairTolerances& iTol);
  void TestG1G1(const PairTolerances& iTol);
  void TestG2G2(const PairTolerances& iTol);
  void TestG2G0(const PairTolerances& iTol);
  void Reset();
  int EvaluateSide(Side& ioSide, const Side& iOther);
  QORMathVector Normal(Side& iSide) const;
  void NormalsAndTwist();
  void TangentPlaneDeviation(int k);
  void CurvatureGap();
  int CurvatureGapPerOrder();
  int CurveAgainstSurface(int k);
  double TolG0() const;
  double InfluenceLength(int k, int iOrder, double iMeasure);
  void Emit(int iType, double iValue, double iRadius1, double iRadius2, unsigned char iNoCap);
  bool Verbose() const { return _Verbose != 0; }

  Side _Side[2];
  const QORTolerance* _Tol;
  int _Level;
  double _ReferenceLength;
  int _MaxOrder;
  double _Gap = 0.0, _NormalAngle = 0.0, _Twist = 0.0;
  QORMathVector _T;
  unsigned char _Evaluated = 0;
  double _SearchFactor = 0.0;
  unsigned char _PerOrderG2 = 0, _KeepG2Tolerances = 1;
  double _RelativeG2Factor = 0.05;
  unsigned char _DirectSpans = 0;
  int _Verbose = 0;
  QORList<QORFillingIncompatibility*> _Records;
};
