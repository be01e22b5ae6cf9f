/*
 * Computes partial derivatives of the radial plate kernel and of plane monomials. The kernel's
 * derivatives are obtained symbolically, as lists of terms, in tables filled on first use;
 * evaluation then only combines powers and one logarithm. Derivatives is the working routine, and
 * Derivative is a batch of one. The origin, where logarithm and negative powers have no value,
 * takes a separate path that averages over directions.
 */
#include "engines/QORMathPlateFunctionKernel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "system/QORError.h"

namespace QORMathPlateKernel {

namespace {

// c · x^p y^q ρ^s (log ρ)^e.
struct Term {
  // The exponent s may become negative, as each differentiation can lower it by one; e stays 0 or
  // 1, since the kernel starts with a single logarithm and differentiation never adds another.
  double c = 0.0;
  int p = 0, q = 0, s = 0;
  int e = 0;
};
// The terms of one derivative, with the extents of their powers.
struct Expression {
  std::vector<Term> terms;
  int maxP = 0, maxQ = 0, minS = 0, maxS = 0;
  void SetExtents() {
    if (terms.empty()) return;
    // The range of s starts from a real term, not from 0, because all the powers may be positive.
    minS = maxS = terms.front().s;
    for (const Term& t : terms) {
      maxP = std::max(maxP, t.p), maxQ = std::max(maxQ, t.q);
      minS = std::min(minS, t.s), maxS = std::max(maxS, t.s);
    }
  }
};

// d/dx of x^p y^q ρ^s L^e: p x^(p−1)…, 2s x^(p+1) ρ^(s−1) L^e, and 2e x^(p+1) ρ^(s−1) from
// d/dx log ρ = 2x/ρ; likewise in y.
Expression Differentiate(const Expression& iExpression, bool iInX) {
  // Keyed by the exponents, the map merges like terms, and those that cancel are dropped
  // afterwards. For degree 2, ½ρ log ρ gives x log ρ + x in x, and once more log ρ + 2x²/ρ + 1.
  std::map<std::tuple<int, int, int, int>, double> sum;
  auto add = [&](double c, int p, int q, int s, int e) {
    if (c != 0.0) sum[{p, q, s, e}] += c;
  };
  for (const Term& t : iExpression.terms) {
    const int n = iInX ? t.p : t.q;
    const int dp = iInX ? 1 : 0, dq = iInX ? 0 : 1;
    if (n > 0) add(t.c * n, t.p - dp, t.q - dq, t.s, t.e);
    add(t.c * 2.0 * t.s, t.p + dp, t.q + dq, t.s - 1, t.e);
    if (t.e == 1) add(t.c * 2.0, t.p + dp, t.q + dq, t.s - 1, 0);
  }
  Expression result;
  for (const auto& [key, c] : sum)
    if (c != 0.0)
      result.terms.push_back(
          {c, std::get<0>(key), std::get<1>(key), std::get<2>(key), std::get<3>(key)});
  result.SetExtents();
  return result;
}

constexpr int kOrders = kMaxTotalOrder + 1;

// The expressions of every derivative of every kernel, built once.
class Tables {
 public:
  Tables() {
    for (int m = kMinDegree; m <= kMaxDegree; ++m) {
      auto& table = _Tables[m - kMinDegree];
      table[0][0].terms = {{0.5, 0, 0, m - 1, 1}};
      table[0][0].SetExtents();
      for (int a = 0; a < kOrders; ++a)
        for (int b = 0; a + b < kOrders; ++b) {
          if (a == 0 && b == 0) continue;
          // Each entry is derived from a neighbour of one order less. The loops run a, then b,
          // upwards, so that neighbour is already filled.
          table[a][b] =
              b > 0 ? Differentiate(table[a][b - 1], false) : Differentiate(table[a - 1][b], true);
        }
    }
  }
  const Expression& Get(int m, int a, int b) const { return _Tables[m - kMinDegree][a][b]; }

 private:
  std::array<std::array<std::array<Expression, kOrders>, kOrders>, kMaxDegree - kMinDegree + 1>
      _Tables;
};

const Tables& TheTables() {
  // A local static is initialised once, even when several threads arrive together, and is const
  // afterwards.
  static const Tables tables;
  return tables;
}

// The mean of cos^p θ sin^q θ over the circle: (p−1)!!(q−1)!!/(p+q)!! for p, q even, else 0.
double DirectionalMean(int p, int q) {
  // An odd power cancels between opposite directions. For p = q = 2 the mean is 1·1/(4·2) = 1/8.
  if (p % 2 != 0 || q % 2 != 0) return 0.0;
  double mean = 1.0;
  int top = p + q;
  for (int k = p - 1; k > 0; k -= 2) mean *= k;
  for (int k = q - 1; k > 0; k -= 2) mean *= k;
  for (; top > 0; top -= 2) mean /= top;
  return mean;
}

double AtOrigin(const Expression& iExpression) {
  double value = 0.0;
  // Counts ρ as degree 2. For the degree 2 kernel's second derivative in x, log ρ + 2x²/ρ + 1, the
  // logarithm is dropped and the rest gives 2·½ + 1 = 2.
  for (const Term& t : iExpression.terms)
    if (t.p + t.q + 2 * t.s == 0 && t.e == 0) value += t.c * DirectionalMean(t.p, t.q);
  return value;
}

double Power(double x, int n) {
  double r = 1.0;
  for (; n > 0; --n) r *= x;
  return r;
}

}  // namespace

void Derivatives(int iDegree, double iX, double iY, int iCount, const int* iA, const int* iB,
                 double* oValues) {
  QOR_REQUIRE(iDegree >= kMinDegree && iDegree <= kMaxDegree);
  const Tables& tables = TheTables();
  const Expression* e[kMaxDerivativesAtOnce];
  QOR_REQUIRE(iCount >= 0 && iCount <= kMaxDerivativesAtOnce);
  int maxP = 0, maxQ = 0, minS = iDegree - 1, maxS = iDegree - 1;
  for (int k = 0; k < iCount; ++k) {
    QOR_REQUIRE(iA[k] >= 0 && iB[k] >= 0 && iA[k] + iB[k] <= kMaxTotalOrder);
    e[k] = &tables.Get(iDegree, iA[k], iB[k]);
    maxP = std::max(maxP, e[k]->maxP), maxQ = std::max(maxQ, e[k]->maxQ);
    minS = std::min(minS, e[k]->minS), maxS = std::max(maxS, e[k]->maxS);
  }
  const double rho = iX * iX + iY * iY;
  // Also taken when the squares underflow to zero; the logarithm and the inverse of ρ below need a
  // nonzero value.
  if (rho == 0.0) {
    for (int k = 0; k < iCount; ++k) oValues[k] = AtOrigin(*e[k]);
    return;
  }
  // One logarithm and one set of powers for every derivative at the point:
  // x^0..maxP, y^0..maxQ, ρ^minS..maxS.
  const double log = std::log(rho);
  std::array<double, kOrders + 1> xp, yp;
  xp[0] = yp[0] = 1.0;
  for (int n = 1; n <= maxP; ++n) xp[n] = xp[n - 1] * iX;
  for (int n = 1; n <= maxQ; ++n) yp[n] = yp[n - 1] * iY;
  // Each differentiation lowers s by at most one, so with 12 of them at most 13 consecutive powers
  // are needed. Entry 0 holds ρ^minS, hence the shift by minS when a term is read.
  std::array<double, kOrders + 2> rp;
  rp[0] = minS >= 0 ? Power(rho, minS) : Power(1.0 / rho, -minS);
  for (int n = 1; n <= maxS - minS; ++n) rp[n] = rp[n - 1] * rho;
  for (int k = 0; k < iCount; ++k) {
    double value = 0.0;
    for (const Term& t : e[k]->terms) {
      const double term = t.c * xp[t.p] * yp[t.q] * rp[t.s - minS];
      value += t.e ? term * log : term;
    }
    oValues[k] = value;
  }
}

double Derivative(int iDegree, int iA, int iB, double iX, double iY) {
  double value = 0.0;
  Derivatives(iDegree, iX, iY, 1, &iA, &iB, &value);
  return value;
}

void MonomialExponents(int iIndex, int& oP, int& oQ) {
  // Takes off whole degrees of 1, 2, 3... monomials until the index falls within one. Index 4
  // becomes 3, then 1 at degree 2, which gives p = 1, q = 1, that is xy.
  int degree = 0;
  while (iIndex > degree) iIndex -= ++degree;
  oP = degree - iIndex;
  oQ = iIndex;
}

double MonomialDerivative(int iP, int iQ, int iA, int iB, double iX, double iY) {
  // Beyond saving work, this keeps negative exponents from Power, which would return 1 for them.
  // Otherwise the factor is a falling product: two derivatives of x³ give 3·2 = 6 times x.
  if (iA > iP || iB > iQ) return 0.0;
  double factor = 1.0;
  for (int k = 0; k < iA; ++k) factor *= iP - k;
  for (int k = 0; k < iB; ++k) factor *= iQ - k;
  return factor * Power(iX, iP - iA) * Power(iY, iQ - iB);
}

}  // namespace QORMathPlateKernel
