#pragma once
#include "QORMorvaneExport.h"
#include "system/QORBaseUnknown.h"

class QORMathPoint;
class QORMathVector;

/// What the surface being built must meet at one point: its position (G0), its first
/// derivatives or tangent plane (G1), its second derivatives (G2), with tolerances (G1
/// in degrees) and flags of the orders imposed. Vectors are Su, Sv, then Suu, Svv, Suv.
/// Results: 0, or 666 for what the contact does not hold.
class QOR_MORVANE_API QORIPContact : public QORBaseUnknown {
 public:
  virtual short IsOrderAvailable(short iOrder, unsigned char* oAvailable) = 0;
  virtual short GetOrderFlag(short iOrder, unsigned char* oFlag) = 0;
  /// The level at which the point's pinpoints are loaded.
  virtual short GetMode() = 0;
  virtual short D0(QORMathPoint& oPoint) = 0;
  virtual short D1(QORMathPoint& oPoint, QORMathVector& oV1, QORMathVector& oV2) = 0;
  virtual short D2(QORMathPoint& oPoint, QORMathVector& oV1, QORMathVector& oV2, QORMathVector& oV3,
                   QORMathVector& oV4, QORMathVector& oV5) = 0;
  virtual short GetToleranceG0(double* oTol) = 0;
  virtual short GetToleranceG1(double* oTol) = 0;
  virtual short GetToleranceG2(double* oTol) = 0;

 protected:
  ~QORIPContact() override = default;
};
