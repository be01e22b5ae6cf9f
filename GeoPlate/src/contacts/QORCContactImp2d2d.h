#pragma once
#include "GeoPlate/src/contacts/QORContactGeometry.h"
#include "QORCContactWithMap.h"

class QORCrvLimits;
class QORGeoFactory;

/// The contact of one edge seen from two faces: its parameter is the first curve's, and
/// it evaluates the support of the second curve at the corresponding point, orders 0 to
/// 2. Without an edge the order is -99 and nothing evaluates.
class QORCContactImp2d2d final : public QORCContactWithMap {
 public:
  /// Fatal without curves, limits, factory or support.
  QORCContactImp2d2d(QORGeoFactory* iFactory, QORPCurve* iPCurve1, const QORCrvLimits* iLim1,
                     QORPCurve* iPCurve2, const QORCrvLimits* iLim2, short iOrder,
                     unsigned char iIsBound, const QORTolerance& iTol, double iTolG0, double iTolG1,
                     double iTolG2, QORSoftwareConfiguration* iConfig);

  int GetParamLimits(double* oStart, double* oEnd) override;
  int IsOrderAvailable(short iOrder, unsigned char* oAvailable) override;
  int GetIsBound(short iOrder, unsigned char* oIsBound) override;
  int D0(double iParam, double* oPoint) override;
  int D1(double iParam, double* oPoint, double* oDu, double* oDv) override;
  int D2(double iParam, double* oPoint, double* oDu, double* oDv, double* oDuu, double* oDvv,
         double* oDuv) override;
  /// Order 1 by the chain rule through the map, checked against the differences of the
  /// base: -10 when they disagree by more than 1e-6 and 0.1 % (the chain rule is kept).
  /// Order 2 by a forward second difference of D0 with the tolerance's step.
  int D0Derivative(int iOrder, double iParam, QORMathVector* oVector) override;
  int GetToleranceG0(double iParam, double* oTol) override;
  int GetToleranceG1(double iParam, double* oTol) override;
  int GetToleranceG2(double iParam, double* oTol) override;
  void SetToleranceG2(const double& iTol) override { _Tol[2] = iTol; }

  /// The code of a contact whose chain-rule tangent disagrees with the differences.
  static constexpr int kTangentMismatch = -10;
  /// The order of a contact whose edge could not be computed.
  static constexpr short kNoEdge = -99;

 private:
  ~QORCContactImp2d2d() override;
  bool CanEvaluate() const;
  /// The jet of the second support at the point corresponding to iParam, and the
  /// parameter s on the second curve.
  void Evaluate(double iParam, int iOrder, QORSupportJet& oJet, double& oS) const;

  QORGeoFactory* _Factory = nullptr;
  QORLockedCurve _Curve1, _Curve2;
  QORLockedSurface _S;
  double _Start = 0.0, _End = 0.0;
  double _Tol[3] = {};
  short _Order = 0;
  unsigned char _IsBound = 0;
  double _Epsilon = 0.0;
};
