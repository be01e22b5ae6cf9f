#pragma once
// Analytic coordinate functions for the tests of tests/math: sums of separable terms
// c · f(u) · g(v), each factor a power or a shifted cosine, with exact derivatives.
#include <cmath>
#include <memory>
#include <vector>

#include "math/QORMathConstants.h"
#include "math/QORMathFunctionXY.h"
#include "math/QORMathPoint.h"
#include "support/QORTestPartialsXY.h"

namespace qormathtest {

struct Factor {
  enum Kind { kPower, kCosine } kind = kPower;
  double a = 0.0;      // the power, or the frequency
  double phase = 0.0;  // cos(a x + phase)

  static Factor Power(double p) { return {kPower, p, 0.0}; }
  static Factor Cos(double freq = 1.0) { return {kCosine, freq, 0.0}; }
  static Factor Sin(double freq = 1.0) { return {kCosine, freq, -0.5 * QORPI}; }

  double Derivative(int k, double x) const {
    if (kind == kCosine) return std::pow(a, k) * std::cos(a * x + phase + 0.5 * QORPI * k);
    double c = 1.0;
    for (int i = 0; i < k; ++i) c *= a - i;
    return c == 0.0 ? 0.0 : c * std::pow(x, a - k);
  }
};

struct Term {
  double c;
  Factor u, v;
};

class SeparableXY final : public qortest::PartialsXY<SeparableXY> {
 public:
  explicit SeparableXY(std::vector<Term> iTerms) : _Terms(std::move(iTerms)) {}
  double D(int i, int j, double u, double v) const {
    double s = 0.0;
    for (const Term& t : _Terms) s += t.c * t.u.Derivative(i, u) * t.v.Derivative(j, v);
    return s;
  }

 private:
  std::vector<Term> _Terms;
};

/// The three coordinate functions of a surface.
struct Surface {
  SeparableXY x, y, z;

  QORMathVector D(int i, int j, double u, double v) const {
    return {x.D(i, j, u, v), y.D(i, j, u, v), z.D(i, j, u, v)};
  }
};

using F = Factor;

/// (R cos u cos v, R sin u cos v, R sin v): normal Su × Sv outwards, poles at v = ±π/2.
inline Surface Sphere(double r) {
  return {SeparableXY({{r, F::Cos(), F::Cos()}}), SeparableXY({{r, F::Sin(), F::Cos()}}),
          SeparableXY({{r, F::Power(0), F::Sin()}})};
}
/// (R cos u, R sin u, v): normal Su × Sv outwards.
inline Surface Cylinder(double r) {
  return {SeparableXY({{r, F::Cos(), F::Power(0)}}), SeparableXY({{r, F::Sin(), F::Power(0)}}),
          SeparableXY({{1.0, F::Power(0), F::Power(1)}})};
}
/// The graph z = f(u, v) given by its terms.
inline Surface Graph(std::vector<Term> iZ) {
  return {SeparableXY({{1.0, F::Power(1), F::Power(0)}}),
          SeparableXY({{1.0, F::Power(0), F::Power(1)}}), SeparableXY(std::move(iZ))};
}

}  // namespace qormathtest
