#pragma once
// Internal to the kernel's quadratures.
#include <vector>

namespace qormath {

/// The n-point Gauss-Legendre rule on [−1, 1]: exact for polynomials of degree 2n − 1.
struct GaussRule {
  std::vector<double> nodes;    // increasing
  std::vector<double> weights;  // summing to 2
};

inline constexpr int kCachedGaussRules = 64;

/// The rule of 1 to kCachedGaussRules points, computed once and kept.
const GaussRule& GetGaussRule(int iPoints);
/// The rule of n ≥ 1 points, computed anew.
GaussRule ComputeGaussRule(int iPoints);

}  // namespace qormath
