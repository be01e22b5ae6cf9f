#pragma once
#include "QORMorvaneExport.h"
#include "system/QORBaseUnknown.h"

class QORMathVector;

/// What the surface being built must meet along one curve: its position (order 0), the
/// tangent plane of a support (order 1) and the support's curvature (order 2), each with
/// a tolerance. It is evaluated at a contact parameter t within GetParamLimits.
///
/// Points and vectors are three doubles. Second derivatives come in the order Suu, Svv,
/// Suv. Results: 0 success; 666 for an operation the kind does not offer; 1 for missing
/// data or a null output where the kind checks it.
class QOR_MORVANE_API QORICContact : public QORBaseUnknown {
 public:
  virtual int GetParamLimits(double* oStart, double* oEnd) = 0;
  /// *oAvailable = 1 when the contact imposes order iOrder.
  virtual int IsOrderAvailable(short iOrder, unsigned char* oAvailable) = 0;
  /// The flag given at creation, whatever the order.
  virtual int GetIsBound(short iOrder, unsigned char* oIsBound) = 0;
  virtual int D0(double iParam, double* oPoint) = 0;
  /// The point and the support's first partial derivatives.
  virtual int D1(double iParam, double* oPoint, double* oDu, double* oDv) = 0;
  /// The point, Su, Sv, Suu, Svv, Suv.
  virtual int D2(double iParam, double* oPoint, double* oDu, double* oDv, double* oDuu,
                 double* oDvv, double* oDuv) = 0;
  /// The iOrder-th derivative of the contact point in the contact parameter (0: the point).
  virtual int D0Derivative(int iOrder, double iParam, QORMathVector* oVector) = 0;
  virtual int GetNbKnots() const = 0;
  virtual const double* GetKnots() const = 0;
  /// Tolerances are constant along a contact: iParam is not used. G1 is in degrees.
  virtual int GetToleranceG0(double iParam, double* oTol) = 0;
  virtual int GetToleranceG1(double iParam, double* oTol) = 0;
  virtual int GetToleranceG2(double iParam, double* oTol) = 0;
  virtual void SetToleranceG2(const double& iTol) = 0;
  /// The length of the contact curve over its range.
  virtual double GetLength() = 0;
  virtual void SetToleranceG0(const double& iTol) = 0;

 protected:
  ~QORICContact() override = default;
};
