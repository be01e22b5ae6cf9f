#pragma once
#include "math/QORMathPoint.h"
#include "system/QORBaseUnknown.h"
#include "system/QORExport.h"

/// A pinpoint constraint of a curve: the derivative of the given order at parameter t must
/// equal the value, within the pinpoint's own tolerance. The value has at most 3
/// components (the dimension).
class QOR_KERNEL_API QORMathPlateCurvPinpointConstraint {
 public:
  QORMathPlateCurvPinpointConstraint() = default;
  /// iValue holds iDimension values (at most 3 are kept).
  QORMathPlateCurvPinpointConstraint(int iDimension, double iParameter, int iOrder,
                                     double iTolerance, const double* iValue) noexcept;

  int GetDimension() const noexcept { return _Dimension; }
  double GetParameter() const noexcept { return _Parameter; }
  void SetParameter(double iParameter) noexcept { _Parameter = iParameter; }
  int GetOrder() const noexcept { return _Order; }
  double GetTolerance() const noexcept { return _Tolerance; }
  /// The three components of the value, 0 for those beyond the dimension.
  /// @return 0.
  int GetValue(double oValue[3]) const noexcept;

 private:
  int _Dimension = 0;
  double _Parameter = 0.0;
  int _Order = 0;
  double _Tolerance = 0.0;
  double _Value[3] = {};
};

/// A counted array of curve pinpoints, from 0, all of one dimension. Stamps as for
/// surfaces: replacing a pinpoint moves the structure stamp alone.
class QOR_KERNEL_API QORIMathPlateCurvPPCArray : public QORBaseUnknown {
 public:
  /// @return 0.
  virtual int GetNumberOfPinpointConstraints(int& oCount) const = 0;
  /// The array's own pinpoint i.
  /// @return 0; 1 (null) when absent.
  virtual int GetPinpointConstraint(int i,
                                    const QORMathPlateCurvPinpointConstraint*& oPPC) const = 0;
  /// @return 0.
  virtual int GetValueStamp(int& oStamp) const = 0;
  /// @return 0.
  virtual int GetStructureStamp(int& oStamp) const = 0;
  /// Copies iPPC into place i.
  /// @return 0; 1 when i is out of range.
  virtual int SetPinpointConstraint(int i, const QORMathPlateCurvPinpointConstraint& iPPC) = 0;
  virtual int GetDimension() const = 0;

  const char* IsA() const override { return "QORIMathPlateCurvPPCArray"; }
  unsigned char IsAKindOf(const char* iClassName) const override;

 protected:
  ~QORIMathPlateCurvPPCArray() override;
};

/// A new array of iCount pinpoints to be set, of dimension iDimension (1 to 3); null on
/// bad counts.
QOR_KERNEL_API QORIMathPlateCurvPPCArray* CreateCurvePPCArray(int iCount, int iDimension);
/// A new three-dimensional array of one position pinpoint.
QOR_KERNEL_API QORIMathPlateCurvPPCArray* CreateCurvePPCArray(double iParameter,
                                                              const QORMathPoint& iValue,
                                                              double iTolerance);
