#pragma once
// The data of the analytic-plate tests: a smooth field, points spread over a box, and the
// pinpoint arrays made of them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engines/QORMathPlatePPCArray.h"

namespace qorplatetest {

// A smooth field and its partial derivatives ∂u^a ∂v^b, exact.
inline QORMathVector Field(double u, double v, int a, int b) {
  // x = sin(u) e^(0.5 v), y = cos(0.7 v)(1 + u), z = e^(0.3 u − 0.2 v)
  const double su = a % 4 == 0   ? std::sin(u)
                    : a % 4 == 1 ? std::cos(u)
                    : a % 4 == 2 ? -std::sin(u)
                                 : -std::cos(u);
  const double x = su * std::pow(0.5, b) * std::exp(0.5 * v);
  const double cv = b % 4 == 0   ? std::cos(0.7 * v)
                    : b % 4 == 1 ? -std::sin(0.7 * v)
                    : b % 4 == 2 ? -std::cos(0.7 * v)
                                 : std::sin(0.7 * v);
  const double y = std::pow(0.7, b) * cv * (a == 0 ? 1 + u : a == 1 ? 1.0 : 0.0);
  const double z = std::pow(0.3, a) * std::pow(-0.2, b) * std::exp(0.3 * u - 0.2 * v);
  return {x, y, z};
}

// Points spread over [0, 2] × [−1, 0.5] without pattern (a fixed low-discrepancy walk).
inline QORMathPoint2D Spread(int k) {
  const double g = 0.7548776662466927, h = 0.5698402909980532;
  return {2.0 * std::fmod(0.5 + g * k, 1.0), -1.0 + 1.5 * std::fmod(0.5 + h * k, 1.0)};
}

inline QORHolder<QORIMathPlatePPCArray> Pins(
    const std::vector<QORMathPlatePinpointConstraint>& iPins) {
  auto a = QORHolder<QORIMathPlatePPCArray>::Adopt(CreatePPCArray(static_cast<int>(iPins.size())));
  for (int i = 0; i < static_cast<int>(iPins.size()); ++i) a->SetPinpointConstraint(i, iPins[i]);
  return a;
}

inline QORMathPlatePinpointConstraint PinOf(const QORMathPoint2D& uv, int a, int b) {
  return {uv, Field(uv[0], uv[1], a, b), a, b};
}

// The field's derivatives of orders (a, b) at the points iFirst to iLast − 1, appended.
inline void AddFieldPins(std::vector<QORMathPlatePinpointConstraint>& ioPins, int iFirst, int iLast,
                         int a, int b) {
  ioPins.reserve(ioPins.size() + static_cast<std::size_t>(std::max(iLast - iFirst, 0)));
  for (int k = iFirst; k < iLast; ++k) ioPins.push_back(PinOf(Spread(k), a, b));
}

}  // namespace qorplatetest
