#pragma once
// The radial kernel of the analytic plate and the polynomials beside it, with their partial
// derivatives. Internal to the kernel's engines.
//
// The kernel of order m is φ(x, y) = r^(2m−2) log r = ½ ρ^k log ρ, ρ = x² + y², k = m − 1.
// Each partial derivative is a sum of terms c · x^p y^q ρ^s (log ρ)^e, derived once for
// every order and kept in tables.

namespace QORMathPlateKernel {

/// Plate degrees (the order m) that the tables hold.
inline constexpr int kMinDegree = 2;
inline constexpr int kMaxDegree = 8;
/// The highest total order of a derivative of φ that the plate takes: two conditions of
/// order m − 2, or one of them and an evaluation of order 3 in u and 3 in v.
inline constexpr int kMaxTotalOrder = 2 * (kMaxDegree - 2);

/// The highest derivative order of a condition that the kernel of order m admits: the
/// energy space of order m in the plane holds the derivatives of order up to m − 2.
constexpr int MaxConditionOrder(int iDegree) {
  return iDegree - 2;
}

/// ∂x^iA ∂y^iB φ at (x, y), for the kernel of order iDegree (iA + iB ≤ kMaxTotalOrder).
/// At the origin, where a derivative of order 2m − 2 or above is not defined, it gives
/// the finite part: the logarithm and the negative powers dropped, the terms of degree 0
/// averaged over the directions.
double Derivative(int iDegree, int iA, int iB, double iX, double iY);
/// The most derivatives that Derivatives takes at once.
inline constexpr int kMaxDerivativesAtOnce = 32;
/// oValues[k] := ∂x^iA[k] ∂y^iB[k] φ at (x, y) for k < iCount (at most
/// kMaxDerivativesAtOnce), sharing the logarithm and the powers of the point.
void Derivatives(int iDegree, double iX, double iY, int iCount, const int* iA, const int* iB,
                 double* oValues);

/// The number of monomials x^p y^q of degree below m, in the order of degree, then of
/// falling p: 1, x, y, x², xy, y², ...
constexpr int NumberOfMonomials(int iDegree) {
  return iDegree * (iDegree + 1) / 2;
}
/// The exponents of monomial iIndex.
void MonomialExponents(int iIndex, int& oP, int& oQ);
/// ∂x^iA ∂y^iB (x^iP y^iQ) at (x, y).
double MonomialDerivative(int iP, int iQ, int iA, int iB, double iX, double iY);

}  // namespace QORMathPlateKernel
