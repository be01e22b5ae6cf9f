#include "math/QORMathGaussRule.h"

#include <array>
#include <cmath>

#include "math/QORMathConstants.h"
#include "system/QORError.h"

namespace qormath {

namespace {

constexpr int kMaxNewtonSteps = 100;

}  // namespace

// The n nodes are the roots of P_n, found by Newton from Tricomi's estimate
// cos(π (i + 3/4) / (n + 1/2)); P_n and P_n' come from the three-term recurrence
// k P_k = (2k − 1) x P_{k−1} − (k − 1) P_{k−2}. The weights are 2 / ((1 − x²) P_n'(x)²).
GaussRule ComputeGaussRule(int n) {
  GaussRule rule{std::vector<double>(n), std::vector<double>(n)};
  for (int i = 0; i < (n + 1) / 2; ++i) {
    double x = std::cos(QORPI * (i + 0.75) / (n + 0.5));
    double derivative = 1.0;
    for (int it = 0; it < kMaxNewtonSteps; ++it) {
      double p0 = 1.0, p1 = x;
      for (int k = 2; k <= n; ++k) {
        const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      derivative = n * (x * p1 - p0) / (x * x - 1.0);
      const double step = p1 / derivative;
      x -= step;
      if (std::fabs(step) <= 1e-16) break;
    }
    const double w = 2.0 / ((1.0 - x * x) * derivative * derivative);
    rule.nodes[i] = -x;
    rule.nodes[n - 1 - i] = x;
    rule.weights[i] = rule.weights[n - 1 - i] = w;
  }
  if (n % 2 == 1) rule.nodes[n / 2] = 0.0;
  return rule;
}

const GaussRule& GetGaussRule(int iPoints) {
  static const std::array<GaussRule, kCachedGaussRules + 1> cache = [] {
    std::array<GaussRule, kCachedGaussRules + 1> rules;
    for (int k = 1; k <= kCachedGaussRules; ++k) rules[k] = ComputeGaussRule(k);
    return rules;
  }();
  QOR_REQUIRE(iPoints >= 1 && iPoints <= kCachedGaussRules);
  return cache[iPoints];
}

}  // namespace qormath
