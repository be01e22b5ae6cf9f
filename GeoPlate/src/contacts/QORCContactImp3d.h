#pragma once
#include "GeoPlate/src/contacts/QORContactGeometry.h"
#include "QORCContactDerivative.h"
#include "operators/QORMapX.h"

class QORCrvLimits;
class QORGeoFactory;
class QORSoftwareConfiguration;

/// The surface passes through a space curve: order 0 only, in the curve's parameter.
class QORCContactImp3d final : public QORCContactDerivative {
 public:
  /// Fatal without a curve or limits.
  QORCContactImp3d(QORCurve* iC, const QORCrvLimits* iLim, double iTolG0);

  int GetParamLimits(double* oStart, double* oEnd) override;
  int IsOrderAvailable(short iOrder, unsigned char* oAvailable) override;
  /// Always 1.
  int GetIsBound(short iOrder, unsigned char* oIsBound) override;
  int D0(double iParam, double* oPoint) override;
  int D1(double, double*, double*, double*) override;
  int D2(double, double*, double*, double*, double*, double*, double*) override;
  /// The curve's own derivatives.
  int D0Derivative(int iOrder, double iParam, QORMathVector* oVector) override;
  int GetToleranceG0(double iParam, double* oTol) override;
  int GetToleranceG1(double, double*) override;
  int GetToleranceG2(double, double*) override;

 private:
  ~QORCContactImp3d() override = default;
  QORLockedCurve _C;
  double _Start = 0.0, _End = 0.0;
  double _TolG0 = 0.0;
};

/// The position of a space curve of one edge in the parameter of a curve on a surface
/// of that edge, through the edge's parameter map. It keeps G1 and G2 tolerances but
/// evaluates no support: D1 and D2 answer 666. Without an edge its order is -99.
class QORCContactImp2d3d final : public QORCContactDerivative {
 public:
  /// Fatal without curves, limits or factory.
  QORCContactImp2d3d(QORGeoFactory* iFactory, QORSoftwareConfiguration* iConfig,
                     QORPCurve* iPCurve1, const QORCrvLimits* iLim1, QORCurve* iCurve2,
                     const QORCrvLimits* iLim2, short iOrder, unsigned char iIsBound, double iTolG0,
                     double iTolG1, double iTolG2);

  int GetParamLimits(double* oStart, double* oEnd) override;
  int IsOrderAvailable(short iOrder, unsigned char* oAvailable) override;
  int GetIsBound(short iOrder, unsigned char* oIsBound) override;
  int D0(double iParam, double* oPoint) override;
  int D1(double, double*, double*, double*) override;
  int D2(double, double*, double*, double*, double*, double*, double*) override;
  /// With s(t) the map: order 1 s'·C'(s), order 2 s'²·C''(s) + s''·C'(s); order 0 writes
  /// nothing. 666 when the map gives no function.
  int D0Derivative(int iOrder, double iParam, QORMathVector* oVector) override;
  int GetToleranceG0(double iParam, double* oTol) override;
  int GetToleranceG1(double iParam, double* oTol) override;
  int GetToleranceG2(double iParam, double* oTol) override;
  void SetToleranceG2(const double& iTol) override { _Tol[2] = iTol; }

 private:
  ~QORCContactImp2d3d() override;
  bool CanEvaluate() const { return _PCurve1.Get() && _MapX && _Curve2.HasFunctions(); }
  double Map(double iParam) const;

  QORGeoFactory* _Factory = nullptr;
  double _Start = 0.0, _End = 0.0;
  double _Tol[3] = {};
  short _Order = 0;
  unsigned char _IsBound = 0;
  QORLockedCurve _PCurve1, _Curve2;
  std::unique_ptr<QORMapX> _MapX;
};

/// A space curve and a second curve, parameterised like it, whose point at s is the
/// normal of the support at C(s): orders 0 and 1. An optional curve on a surface gives
/// the contact parameter, through the edge's map.
class QORCContactImp3dWithNormal final : public QORCContactDerivative {
 public:
  /// Fatal without the curve, the normal curve or limits. The curve on a surface is held
  /// only with a factory.
  QORCContactImp3dWithNormal(QORCurve* iC, const QORCrvLimits* iLim, QORCurve* iCNormal,
                             unsigned char iIsBound, short iOrder, double iTolG0, double iTolG1,
                             QORPCurve* iPCurve, const QORCrvLimits* iPCurveLim,
                             QORSoftwareConfiguration* iConfig, QORGeoFactory* iFactory);

  int GetParamLimits(double* oStart, double* oEnd) override;
  int IsOrderAvailable(short iOrder, unsigned char* oAvailable) override;
  int GetIsBound(short iOrder, unsigned char* oIsBound) override;
  int D0(double iParam, double* oPoint) override;
  /// The point and two orthonormal directions of the support plane: the plane normal to
  /// the given normal made orthogonal to the curve's tangent. 666 on missing data.
  int D1(double iParam, double* oPoint, double* oDu, double* oDv) override;
  int D2(double, double*, double*, double*, double*, double*, double*) override;
  /// Derivatives in the space curve's own parameter at the mapped parameter.
  int D0Derivative(int iOrder, double iParam, QORMathVector* oVector) override;
  int GetToleranceG0(double iParam, double* oTol) override;
  int GetToleranceG1(double iParam, double* oTol) override;
  int GetToleranceG2(double, double*) override;
  /// True only for "QORCContactImp3dWithNormal".
  unsigned char IsAKindOf(const char* iClassName) const override;

 private:
  ~QORCContactImp3dWithNormal() override;
  double Map(double iParam) const;

  QORLockedCurve _C, _CNormal;
  double _Start = 0.0, _End = 0.0;
  double _TolG0 = 0.0, _TolG1 = 0.0;
  short _Order = 0;
  unsigned char _IsBound = 0;
  QORLockedCurve _PCurve;
  std::unique_ptr<QORMapX> _MapX;
};
