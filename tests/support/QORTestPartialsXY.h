#pragma once
// A coordinate function written as its table of partial derivatives.
#include "math/QORMathFunctionXY.h"

namespace qortest {

/// A function of (u, v) whose every evaluation is Derived::D(i, j, u, v), the partial
/// derivative of order i in u and j in v (up to the third order); Duplicate copies Derived.
template <class Derived>
class PartialsXY : public QORMathFunctionXY {
 public:
  double Eval(const double& u, const double& v) const override { return Self().D(0, 0, u, v); }
  double EvalFirstDerivX(const double& u, const double& v) const override {
    return Self().D(1, 0, u, v);
  }
  double EvalFirstDerivY(const double& u, const double& v) const override {
    return Self().D(0, 1, u, v);
  }
  double EvalSecondDerivX2(const double& u, const double& v) const override {
    return Self().D(2, 0, u, v);
  }
  double EvalSecondDerivXY(const double& u, const double& v) const override {
    return Self().D(1, 1, u, v);
  }
  double EvalSecondDerivY2(const double& u, const double& v) const override {
    return Self().D(0, 2, u, v);
  }
  double EvalThirdDerivX3(const double& u, const double& v) const override {
    return Self().D(3, 0, u, v);
  }
  double EvalThirdDerivX2Y(const double& u, const double& v) const override {
    return Self().D(2, 1, u, v);
  }
  double EvalThirdDerivXY2(const double& u, const double& v) const override {
    return Self().D(1, 2, u, v);
  }
  double EvalThirdDerivY3(const double& u, const double& v) const override {
    return Self().D(0, 3, u, v);
  }
  QORMathFunctionXY* Duplicate() const override { return new Derived(Self()); }

 private:
  const Derived& Self() const { return static_cast<const Derived&>(*this); }
};

}  // namespace qortest
