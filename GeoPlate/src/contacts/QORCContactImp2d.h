#pragma once
#include "GeoPlate/src/contacts/QORContactGeometry.h"
#include "QORCContactDerivative.h"

class QORCrvLimits;

/// The contact along one curve on its own support: the support at (u(t), v(t)), orders
/// 0 to the order given. The contact parameter is the curve's. A negative order swaps
/// the roles of u and v in D1 and D2, which reverses the normal Du × Dv.
///
/// Without geometry or an output an evaluation writes nothing and answers 0.
class QORCContactImp2d final : public QORCContactDerivative {
 public:
  QORCContactImp2d(QORPCurve* iPCurve, const QORCrvLimits* iLim, short iOrder,
                   unsigned char iIsBound, double iTolG0, double iTolG1, double iTolG2);

  int GetParamLimits(double* oStart, double* oEnd) override;
  int IsOrderAvailable(short iOrder, unsigned char* oAvailable) override;
  int GetIsBound(short iOrder, unsigned char* oIsBound) override;
  int D0(double iParam, double* oPoint) override;
  int D1(double iParam, double* oPoint, double* oDu, double* oDv) override;
  int D2(double iParam, double* oPoint, double* oDu, double* oDv, double* oDuu, double* oDvv,
         double* oDuv) override;
  /// By the chain rule: C' = Su u' + Sv v', C'' = Suu u'² + 2 Suv u'v' + Svv v'² + Su u'' + Sv v''.
  int D0Derivative(int iOrder, double iParam, QORMathVector* oVector) override;
  int GetToleranceG0(double iParam, double* oTol) override;
  int GetToleranceG1(double iParam, double* oTol) override;
  int GetToleranceG2(double iParam, double* oTol) override;
  void SetToleranceG2(const double& iTol) override { _Tol[2] = iTol; }
  /// True only for "QORCContactImp2d".
  unsigned char IsAKindOf(const char* iClassName) const override;

  /// The unit normal of the support at the contact point: the surface's own where it is
  /// exact, else from the coordinate functions. @return 0.
  int EvalNormal(double iParam, double* oNormal);

 private:
  ~QORCContactImp2d() override = default;
  bool HasGeometry() const { return _Curve.HasParamFunctions() && _Support.HasFunctions(); }
  void UV(double iT, double& oU, double& oV) const;
  /// The support's derivatives up to iOrder at the PCurve's point of iT.
  QORSupportJet JetAt(double iT, int iOrder) const;

  QORLockedCurve _Curve;
  QORLockedSurface _Support;
  double _Start = 0.0, _End = 0.0;
  double _Tol[3] = {};
  short _Order = 0;
  unsigned char _Swapped = 0;
  unsigned char _IsBound = 0;
};
