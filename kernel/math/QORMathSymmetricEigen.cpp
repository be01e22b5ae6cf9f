#include "math/QORMathSymmetricEigen.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace qormath {

namespace {

constexpr int kMaxSweeps = 100;

// One Jacobi rotation in the plane (p, q) that zeroes a(p, q) (Rutishauser's form:
// t = tan θ the smaller root of t² + 2τt − 1 = 0, τ = (a_qq − a_pp) / (2 a_pq)).
void Rotate(int n, double* a, double* v, int p, int q) {
  const double apq = a[p * n + q];
  const double tau = (a[q * n + q] - a[p * n + p]) / (2.0 * apq);
  const double t = (tau >= 0.0 ? 1.0 : -1.0) / (std::fabs(tau) + std::sqrt(1.0 + tau * tau));
  const double c = 1.0 / std::sqrt(1.0 + t * t), s = t * c;
  for (int k = 0; k < n; ++k) {  // columns p and q: A ← A J
    const double akp = a[k * n + p], akq = a[k * n + q];
    a[k * n + p] = c * akp - s * akq;
    a[k * n + q] = s * akp + c * akq;
  }
  for (int k = 0; k < n; ++k) {  // rows p and q: A ← Jᵀ A
    const double apk = a[p * n + k], aqk = a[q * n + k];
    a[p * n + k] = c * apk - s * aqk;
    a[q * n + k] = s * apk + c * aqk;
  }
  a[p * n + q] = a[q * n + p] = 0.0;
  for (int k = 0; k < n; ++k) {  // V ← V J
    const double vkp = v[k * n + p], vkq = v[k * n + q];
    v[k * n + p] = c * vkp - s * vkq;
    v[k * n + q] = s * vkp + c * vkq;
  }
}

}  // namespace

bool SymmetricEigen(int iN, double* ioA, double iPrecision, double* oValues, double* oVectors) {
  const int n = iN;
  std::vector<double> v(static_cast<std::size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) v[i * n + i] = 1.0;
  double norm2 = 0.0;
  for (int i = 0; i < n * n; ++i) norm2 += ioA[i] * ioA[i];
  const double threshold = iPrecision * std::sqrt(norm2);
  bool converged = false;
  for (int sweep = 0; sweep < kMaxSweeps && !converged; ++sweep) {
    converged = true;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) {
        if (!(std::fabs(ioA[p * n + q]) > threshold)) continue;
        converged = false;
        Rotate(n, ioA, v.data(), p, q);
      }
  }
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int i, int j) { return ioA[i * n + i] < ioA[j * n + j]; });
  for (int k = 0; k < n; ++k) {
    oValues[k] = ioA[order[k] * n + order[k]];
    for (int r = 0; r < n; ++r) oVectors[r * n + k] = v[r * n + order[k]];
  }
  return converged;
}

}  // namespace qormath
