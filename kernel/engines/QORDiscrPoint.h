#pragma once
#include "math/QORMathPoint.h"
#include "system/QORExport.h"

/// A target that an approximation criterion tests: a parameter (u, v), a value in space,
/// the derivative order the value stands for (0 a position, 1 a normal) and the tolerance
/// within which the approximation must reach it. Made and freed by new and delete.
class QOR_KERNEL_API QORDiscrPoint {
 public:
  QORDiscrPoint() = default;
  QORDiscrPoint(const QORMathPoint& iValue3d, double iU, double iV, int iOrder,
                double iTolerance) noexcept
      : _Value3d(iValue3d), _U(iU), _V(iV), _Tolerance(iTolerance), _Order(iOrder) {}

  const QORMathPoint& GetValue3d() const noexcept { return _Value3d; }
  void SetValue3d(const QORMathPoint& iValue) noexcept { _Value3d = iValue; }
  /// The parameter (u, v).
  void GetValue2d(double& oU, double& oV) const noexcept {
    oU = _U;
    oV = _V;
  }
  void SetValue2d(double iU, double iV) noexcept {
    _U = iU;
    _V = iV;
  }
  double GetTolerance() const noexcept { return _Tolerance; }
  void SetTolerance(double iTolerance) noexcept { _Tolerance = iTolerance; }
  int GetOrder() const noexcept { return _Order; }
  void SetOrder(int iOrder) noexcept { _Order = iOrder; }

 private:
  QORMathPoint _Value3d;
  double _U = 0.0;
  double _V = 0.0;
  double _Tolerance = 0.0;
  int _Order = 0;
};
