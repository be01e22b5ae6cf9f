#pragma once
// Dense references for the solver tests: full symmetric matrices, their products, a plain
// Gaussian elimination, and a reproducible generator.
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace linalgtest {

class Uniform {
 public:
  explicit Uniform(std::uint64_t iSeed) : _State(iSeed) {}
  double operator()() {  // in (−1, 1)
    std::uint64_t z = (_State += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return 2.0 * (static_cast<double>(z >> 11) * 0x1.0p-53) - 1.0;
  }
  int Below(int iBound) { return static_cast<int>((operator()() + 1.0) * 0.5 * iBound) % iBound; }

 private:
  std::uint64_t _State;
};

/// A dense square matrix, row-major.
struct Dense {
  int n = 0;
  std::vector<double> a;
  explicit Dense(int iN = 0) : n(iN), a(static_cast<std::size_t>(iN) * iN, 0.0) {}
  double& operator()(int i, int j) { return a[static_cast<std::size_t>(i) * n + j]; }
  double operator()(int i, int j) const { return a[static_cast<std::size_t>(i) * n + j]; }
};

inline std::vector<double> Multiply(const Dense& iA, const std::vector<double>& iX) {
  std::vector<double> y(iA.n, 0.0);
  for (int i = 0; i < iA.n; ++i)
    for (int j = 0; j < iA.n; ++j) y[i] += iA(i, j) * iX[j];
  return y;
}

inline double MaxAbs(const std::vector<double>& iX) {
  double m = 0.0;
  for (double v : iX) m = std::max(m, std::abs(v));
  return m;
}

inline double MaxAbs(const Dense& iA) {
  return MaxAbs(iA.a);
}

/// ‖A x − b‖∞ / (‖A‖∞ ‖x‖∞ + ‖b‖∞): of the order of the rounding unit for a backward-
/// stable solve, whatever the conditioning.
inline double RelativeResidual(const Dense& iA, const std::vector<double>& iX,
                               const std::vector<double>& iB) {
  const std::vector<double> ax = Multiply(iA, iX);
  double r = 0.0, rowNorm = 0.0;
  for (int i = 0; i < iA.n; ++i) {
    r = std::max(r, std::abs(ax[i] - iB[i]));
    double s = 0.0;
    for (int j = 0; j < iA.n; ++j) s += std::abs(iA(i, j));
    rowNorm = std::max(rowNorm, s);
  }
  return r / (rowNorm * MaxAbs(iX) + MaxAbs(iB));
}

/// Gaussian elimination with partial pivoting, written plainly.
inline std::vector<double> GaussSolve(Dense iA, std::vector<double> iB) {
  const int n = iA.n;
  for (int k = 0; k < n; ++k) {
    int p = k;
    for (int i = k + 1; i < n; ++i)
      if (std::abs(iA(i, k)) > std::abs(iA(p, k))) p = i;
    for (int j = 0; j < n; ++j) std::swap(iA(k, j), iA(p, j));
    std::swap(iB[k], iB[p]);
    for (int i = k + 1; i < n; ++i) {
      const double l = iA(i, k) / iA(k, k);
      for (int j = k; j < n; ++j) iA(i, j) -= l * iA(k, j);
      iB[i] -= l * iB[k];
    }
  }
  for (int i = n - 1; i >= 0; --i) {
    double s = iB[i];
    for (int j = i + 1; j < n; ++j) s -= iA(i, j) * iB[j];
    iB[i] = s / iA(i, i);
  }
  return iB;
}

}  // namespace linalgtest
